#include "ui/sheets/browser_settings_view.hpp"

#include <gdkmm/display.h>
#include <glib.h>
#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include "core/app_language.hpp"
#include "core/browser_store.hpp"
#include "core/session_search.hpp"
#include "platform/files.hpp"
#include "protection/gtk/screen_protection_controls.hpp"
#include "ui/sheets/about_view.hpp"
#include "ui/sheets/file_launch.hpp"
#include "ui/sheets/veritaglass_settings_view.hpp"
#include "ui/window/browser_view.hpp"
#include "ui/window/ui_text.hpp"
#include "workspace/gtk/halcyra_workspace_view.hpp"

namespace morvela {

namespace {

// Russian forms of the texts this window looks up by their English wording. Language names
// are shown in their own language whatever the interface language is.
const ui::RussianTable kRussian = {
    {"Morvela", "Morvela"},
    {"Done", "Готово"},
    {"Application language", "Язык приложения"},
    {"English", "English"},
    {"Русский", "Русский"},
    {"Home page", "Домашняя страница"},
    {"Search engine", "Поисковая система"},
    {"Show bookmarks bar", "Показывать панель закладок"},
    {"Block unsolicited pop-up windows", "Блокировать нежелательные всплывающие окна"},
};

std::string text(const std::string& language, std::string_view english) {
    return ui::text(language, english, kRussian);
}

// A picker's options: the label (looked up) and the value it stores.
struct Option {
    const char* label;
    const char* value;
};
constexpr std::array<Option, 2> kLanguages{{{"English", "en"}, {"Русский", "ru"}}};

template <std::size_t N>
guint optionIndex(const std::array<Option, N>& options, const std::string& value) {
    for (std::size_t i = 0; i < N; ++i) {
        if (value == options[i].value) return static_cast<guint>(i);
    }
    // A stored value that no option names shows no choice rather than a wrong one.
    return GTK_INVALID_LIST_POSITION;
}

template <std::size_t N>
std::vector<Glib::ustring> optionLabels(const std::array<Option, N>& options, const std::string& language) {
    std::vector<Glib::ustring> labels;
    for (const auto& o : options) labels.emplace_back(text(language, o.label));
    return labels;
}

// The search engine picker offers the session's own providers, under the same names in both
// languages. A stored value that names none of them shows the provider the session starts with
// in its place, so the picker never claims a choice the browser does not follow.
std::vector<Glib::ustring> providerLabels() {
    std::vector<Glib::ustring> labels;
    for (const auto p : kAllSessionProviders) labels.emplace_back(displayName(p));
    return labels;
}

guint providerIndex(const std::string& stored) {
    const SessionProvider p = sessionProviderFromRaw(stored).value_or(SessionProvider::google);
    for (std::size_t i = 0; i < kAllSessionProviders.size(); ++i) {
        if (kAllSessionProviders[i] == p) return static_cast<guint>(i);
    }
    return GTK_INVALID_LIST_POSITION;
}

// The sidebar's look has no counterpart in the window's bars, so it lives with the window.
void installSettingsStyle() {
    static bool installed = false;
    auto display = Gdk::Display::get_default();
    if (installed || !display) return;
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(R"css(
.morvela-settings-sidebar { background-color: alpha(@theme_fg_color, 0.06); }
.morvela-settings-entry { padding: 8px; border-radius: 6px; background: none; box-shadow: none; }
.morvela-settings-entry.selected { background-color: alpha(@theme_selected_bg_color, 0.15); }
)css");
    Gtk::StyleContext::add_provider_for_display(display, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    installed = true;
}

// Where a section's own content starts: everything leading-aligned, as in a form.
void prepareSection(Gtk::Widget& w) {
    w.set_halign(Gtk::Align::FILL);
    w.set_valign(Gtk::Align::START);
}

}  // namespace

std::vector<std::string> BrowserSettingsView::names(const std::string& language) {
    return {tr(language, "Language & Search", "Язык и поиск"),
            tr(language, "Appearance", "Внешний вид"),
            tr(language, "Privacy & Security", "Конфиденциальность"),
            tr(language, "Downloads", "Загрузки"),
            "Veritaglass",
            tr(language, "AI Workspace", "ИИ-пространство"),
            tr(language, "About Morvela", "О Morvela")};
}

BrowserSettingsView::BrowserSettingsView(BrowserView& view)
    : view_(view),
      store_(view.store()),
      bookmarks_([this](bool on) {
          if (auto s = store_.lock()) s->settings->showBookmarks = on;
      }),
      popups_([this](bool on) {
          if (auto s = store_.lock()) s->settings->blockPopups = on;
      }) {
    installSettingsStyle();

    // Sidebar: its background reaches the window's edges, its items keep 16 points from them.
    sidebar_.add_css_class("morvela-settings-sidebar");
    sidebar_.set_size_request(210, -1);
    sidebar_.set_hexpand(false);  // the detail pane takes all the width left
    sidebar_.set_vexpand(true);
    sidebarItems_.set_margin(16);
    product_.add_css_class("morvela-sheet-title");
    product_.set_xalign(0);
    product_.set_margin_bottom(8);  // with the stack's spacing: 16 points below the name
    sidebarItems_.append(product_);
    for (int i = 0; i < sectionCount; ++i) {
        auto* entry = Gtk::make_managed<Gtk::Button>();
        entry->add_css_class("flat");
        entry->add_css_class("morvela-settings-entry");
        auto* label = Gtk::make_managed<Gtk::Label>();
        label->set_xalign(0);
        label->set_wrap(true);
        entry->set_child(*label);
        entry->signal_clicked().connect([this, i] { selectSection(i); });
        sidebarItems_.append(*entry);
        entries_[i] = entry;
    }
    sidebar_.append(sidebarItems_);

    // Detail pane.
    detail_.set_margin(20);
    detail_.set_hexpand(true);
    detail_.set_vexpand(true);
    heading_.add_css_class("morvela-sheet-title");
    heading_.set_xalign(0);
    heading_.set_margin_bottom(6);  // with the pane's spacing: 12 points below the heading
    detail_.append(heading_);
    holder_.set_hexpand(true);
    detail_.append(holder_);
    detailSpacer_.set_vexpand(true);
    detail_.append(detailSpacer_);
    doneSpacer_.set_hexpand(true);
    done_.add_css_class("suggested-action");
    done_.signal_clicked().connect([this] {
        if (dismiss) dismiss();
    });
    doneRow_.append(doneSpacer_);
    doneRow_.append(done_);
    detail_.append(doneRow_);

    split_.append(sidebar_);
    split_.append(detail_);
    split_.set_vexpand(true);
    append(split_);

    // Section 0: language, home page, search engine.
    form_.set_row_spacing(10);
    form_.set_column_spacing(12);
    languageOptions_ = Gtk::StringList::create({});
    searchEngineOptions_ = Gtk::StringList::create(providerLabels());
    language_.set_model(languageOptions_);
    searchEngine_.set_model(searchEngineOptions_);
    homePage_.set_hexpand(true);
    int row = 0;
    for (auto [label, control] : {std::pair<Gtk::Label*, Gtk::Widget*>{&languageLabel_, &language_},
                                  {&homePageLabel_, &homePage_},
                                  {&searchEngineLabel_, &searchEngine_}}) {
        label->set_xalign(1);
        control->set_halign(control == &homePage_ ? Gtk::Align::FILL : Gtk::Align::START);
        form_.attach(*label, 0, row);
        form_.attach(*control, 1, row);
        ++row;
    }
    language_.property_selected().signal_changed().connect([this] {
        const guint i = language_.get_selected();
        auto s = store_.lock();
        if (syncing_ || !s || i >= kLanguages.size()) return;
        s->settings->browserLanguage = kLanguages[i].value;
    });
    // Every edit is stored at once; there is nothing to confirm.
    homePage_.signal_changed().connect([this] {
        auto s = store_.lock();
        if (syncing_ || !s) return;
        s->settings->homePage = homePage_.get_text().raw();
    });
    searchEngine_.property_selected().signal_changed().connect([this] {
        const guint i = searchEngine_.get_selected();
        auto s = store_.lock();
        if (syncing_ || !s || i >= kAllSessionProviders.size()) return;
        s->settings->searchEngine = std::string(rawValue(kAllSessionProviders[i]));
    });
    prepareSection(form_);

    // Section 1.
    appearance_.append(bookmarks_);
    prepareSection(appearance_);

    // Section 2.
    screenProtection_ = std::make_unique<ScreenProtectionButton>(view.language(), /*compact=*/false);
    for (Gtk::Widget* w : {static_cast<Gtk::Widget*>(&popups_), static_cast<Gtk::Widget*>(&clearData_),
                           static_cast<Gtk::Widget*>(screenProtection_.get())}) {
        w->set_halign(Gtk::Align::START);
        privacy_.append(*w);
    }
    clearData_.signal_clicked().connect([this] { clearBrowsingData(); });
    prepareSection(privacy_);

    // Section 3.
    downloadsNote_.set_wrap(true);
    downloadsNote_.set_xalign(0);
    showDownloads_.set_halign(Gtk::Align::START);
    showDownloads_.signal_clicked().connect([this] { showDownloadsFolder(); });
    downloads_.append(downloadsNote_);
    downloads_.append(showDownloads_);
    prepareSection(downloads_);

    // Section 5.
    openWorkspace_.set_halign(Gtk::Align::START);
    openWorkspace_.signal_clicked().connect([this] {
        workspace_ = true;
        presentWorkspace();
    });
    workspaceBox_.append(openWorkspace_);
    prepareSection(workspaceBox_);

    showSectionContent();
}

BrowserSettingsView::~BrowserSettingsView() {
    if (shownContent_) holder_.remove(*shownContent_);
    shownContent_ = nullptr;
    embedded_.reset();
}

std::string BrowserSettingsView::title(const std::string& language) const {
    return tr(language, "Settings", "Настройки");
}

bool BrowserSettingsView::entryHighlighted(int index) const {
    return entries_[index]->has_css_class("selected");
}

std::string BrowserSettingsView::headingText() const {
    return heading_.get_visible() ? std::string(heading_.get_text()) : std::string();
}

std::vector<std::string> BrowserSettingsView::formLabels() const {
    return {languageLabel_.get_text(), homePageLabel_.get_text(), searchEngineLabel_.get_text()};
}

std::vector<std::string> BrowserSettingsView::pickerOptions(const Gtk::DropDown& picker) const {
    std::vector<std::string> out;
    auto list = std::dynamic_pointer_cast<Gtk::StringList>(
        const_cast<Gtk::DropDown&>(picker).get_model());
    if (!list) return out;
    for (guint i = 0; i < list->get_n_items(); ++i) out.push_back(list->get_string(i));
    return out;
}

void BrowserSettingsView::selectSection(int index) {
    if (index < 0 || index >= sectionCount || index == section_) return;
    section_ = index;
    showSectionContent();
    redraw();
    if (embedded_) embedded_->update(view_);
}

void BrowserSettingsView::showSectionContent() {
    if (shownContent_) holder_.remove(*shownContent_);
    shownContent_ = nullptr;
    embedded_.reset();
    Gtk::Widget* content = nullptr;
    switch (section_) {
        case 0: content = &form_; break;
        case 1: content = &appearance_; break;
        case 2: content = &privacy_; break;
        case 3: content = &downloads_; break;
        case veritaglassSection:
            // Built afresh each time, with the same empty form as the sheet of its own.
            embedded_ = std::make_unique<VeritaglassSettingsView>(view_.store());
            break;
        case workspaceSection: content = &workspaceBox_; break;
        case aboutSection: embedded_ = std::make_unique<AboutView>(/*compact=*/true); break;
        default: break;
    }
    if (embedded_) {
        // Its own closing actions close the presentation it is shown in: this whole window.
        embedded_->dismiss = [this] {
            if (dismiss) dismiss();
        };
        content = embedded_.get();
    }
    if (content) {
        holder_.append(*content);
        shownContent_ = content;
    }
}

void BrowserSettingsView::update(BrowserView& view) {
    redraw();
    if (embedded_) embedded_->update(view);
}

void BrowserSettingsView::redraw() {
    auto s = store_.lock();
    if (!s) return;
    const SettingsStore& settings = *s->settings;
    const std::string l = settings.browserLanguage.get();
    const auto titles = names(l);

    ui::setText(product_, text(l, "Morvela"));
    for (int i = 0; i < sectionCount; ++i) {
        auto* label = dynamic_cast<Gtk::Label*>(entries_[i]->get_child());
        if (label) ui::setText(*label, titles[i]);
        ui::setClass(*entries_[i], "selected", i == section_);
    }
    // The analysis-engine settings bring their own title.
    heading_.set_visible(section_ != veritaglassSection);
    ui::setText(heading_, titles[section_]);
    ui::setLabel(done_, text(l, "Done"));

    syncing_ = true;
    if (l != shownLanguage_) {
        shownLanguage_ = l;
        languageOptions_->splice(0, languageOptions_->get_n_items(), optionLabels(kLanguages, l));
    }
    ui::setText(languageLabel_, text(l, "Application language"));
    ui::setText(homePageLabel_, text(l, "Home page"));
    ui::setText(searchEngineLabel_, text(l, "Search engine"));
    const guint lang = optionIndex(kLanguages, l);
    if (language_.get_selected() != lang) language_.set_selected(lang);
    const guint engine = providerIndex(settings.searchEngine.get());
    if (searchEngine_.get_selected() != engine) searchEngine_.set_selected(engine);
    if (homePage_.get_text().raw() != settings.homePage.get()) homePage_.set_text(settings.homePage.get());
    syncing_ = false;

    bookmarks_.show(settings.showBookmarks.get(), text(l, "Show bookmarks bar"));
    popups_.show(settings.blockPopups.get(), text(l, "Block unsolicited pop-up windows"));
    ui::setLabel(clearData_, tr(l, "Clear browsing data…", "Очистить данные…"));
    screenProtection_->setLanguage(l);
    ui::setText(downloadsNote_, tr(l, "Downloads are saved to your Linux Downloads folder.",
                                   "Загрузки сохраняются в папку «Загрузки» Linux."));
    ui::setLabel(showDownloads_, tr(l, "Show Downloads Folder", "Открыть папку загрузок"));
    ui::setLabel(openWorkspace_, tr(l, "Open AI Workspace", "Открыть ИИ-пространство"));
}

void BrowserSettingsView::clearBrowsingData() {
    auto weak = store_;
    if (dismiss) dismiss();
    // On the next turn, once the settings window has gone, so the two are never shown together.
    Glib::signal_idle().connect_once([weak] {
        if (auto s = weak.lock()) s->sheet = PresentedSheet::clearData;
    });
}

void BrowserSettingsView::showDownloadsFolder() {
    const std::string folder = files::downloadsDirectory();
    // Without a Downloads folder there is nothing to show.
    if (folder.empty() || !g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR)) return;
    // The file manager shows it; whether that works is not reported.
    openLocalFile(folder);
}

void BrowserSettingsView::presentWorkspace() {
    // Over this window, for the page of the window's active tab, in the interface language; the
    // sheet wraps itself in the privacy shield. The flag goes back when it closes.
    presentHalcyraWorkspace(*this, store_, view_.language(), [this] { workspace_ = false; });
}

}  // namespace morvela
