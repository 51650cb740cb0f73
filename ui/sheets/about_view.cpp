/*
 * Builds a centred column of icon, name, tagline, description, version and document buttons, and
 * fills it with text in the interface language. The constructor lays out the widgets once and
 * fills them in English; after that, update() passes the window's language to show(), which
 * rewrites every text and checks the icon again. Version, document folder and icon name come from
 * the AppBundle given at construction, so a caller can substitute its own. The document buttons
 * open local HTML files from that folder.
 */
#include "ui/sheets/about_view.hpp"

#include <gtkmm/icontheme.h>

#include <filesystem>

#include "core/app_language.hpp"
#include "core/sheet_texts.hpp"
#include "ui/sheets/file_launch.hpp"
#include "ui/window/browser_view.hpp"
#include "ui/sheets/settings_controls.hpp"
#include "ui/window/ui_text.hpp"
#include "ui/window/widget_helpers.hpp"

#ifndef MORVELA_UI_RESOURCE_DIR
// Used when the build defines no folder; "." is resolved against the process's working directory.
#define MORVELA_UI_RESOURCE_DIR "."
#endif
#ifndef MORVELA_VERSION
#define MORVELA_VERSION "0"
#endif
#ifndef MORVELA_BUILD_NUMBER
#define MORVELA_BUILD_NUMBER "0"
#endif

namespace morvela {

namespace {

// The left column must match the literals passed to text() in show() and title() exactly, so
// reword both together.
const ui::RussianTable kRussian = {
    {"About Morvela", "О программе Morvela"},
    {"Morvela", "Morvela"},
    {"Native browser for Linux · WebKitGTK", "Нативный браузер для Linux · WebKitGTK"},
    {"Veritaglass security analysis, private browsing controls, and live telemetry visibility.",
     "Анализ безопасности Veritaglass, управление приватностью просмотра и наглядная телеметрия "
     "в реальном времени."},
    {"Privacy Policy", "Политика конфиденциальности"},
    {"Terms of Use", "Условия использования"},
};

std::string text(const std::string& language, std::string_view english) {
    return ui::text(language, english, kRussian);
}

constexpr int kPadding = 28;

}  // namespace

AppBundle AppBundle::main() {
    // Both inner lists are pairs starting with a string, which makes nlohmann build an object; an
    // element of another shape would turn it into an array.
    return AppBundle{nlohmann::json{{"CFBundleShortVersionString", MORVELA_VERSION},
                                    {"CFBundleVersion", MORVELA_BUILD_NUMBER}},
                     MORVELA_UI_RESOURCE_DIR, "com.ambertholm.morvela"};
}

AboutView::AboutView(bool compact, AppBundle bundle) : compact_(compact), bundle_(std::move(bundle)) {
    // GTK keeps margins outside the size request, hence the subtraction below: 420 wide becomes
    // 420 - 2 * 28 = 364, and a height of 300 becomes 244, or 250 becomes 194 when compact.
    set_margin(kPadding);
    // The minimum frame includes the padding; embedded, the settings window gets the same.
    set_size_request(width() - 2 * kPadding, height() - 2 * kPadding);

    content_.set_halign(Gtk::Align::CENTER);
    content_.set_valign(Gtk::Align::CENTER);
    content_.set_vexpand(true);
    content_.set_hexpand(true);

    icon_.set_pixel_size(76);
    name_.add_css_class("title-1");
    description_.set_wrap(true);
    description_.set_justify(Gtk::Justification::CENTER);
    description_.set_max_width_chars(52);
    description_.add_css_class("dim-label");
    version_.add_css_class("morvela-caption");
    // With markup off, characters such as "&" or "<" in a text appear literally.
    for (auto* label : {&name_, &tagline_, &description_, &version_}) {
        label->set_use_markup(false);
        label->set_halign(Gtk::Align::CENTER);
    }
    privacy_.signal_clicked().connect([this] { openLegalDocument("Privacy-Policy"); });
    terms_.signal_clicked().connect([this] { openLegalDocument("Terms-of-Use"); });
    documents_.set_halign(Gtk::Align::CENTER);
    documents_.set_valign(Gtk::Align::CENTER);
    documents_.append(privacy_);
    documents_.append(terms_);
    close_.add_css_class("suggested-action");
    close_.set_halign(Gtk::Align::CENTER);
    close_.signal_clicked().connect([this] {
        // Close has no effect until a host has set dismiss.
        if (dismiss) dismiss();
    });

    content_.append(icon_);
    content_.append(name_);
    content_.append(tagline_);
    content_.append(description_);
    content_.append(version_);
    content_.append(documents_);
    // When compact, the button still exists and gets its label but has no parent, which is why
    // defaultWidget() returns null then.
    if (!compact_) content_.append(close_);
    append(content_);
    show("en");
}

void AboutView::update(BrowserView& view) { show(view.language()); }

void AboutView::show(const std::string& language) {
    bool hasIcon = false;
    // Without a display or an icon name, hasIcon stays false and the image is hidden instead of
    // showing a missing-icon placeholder.
    if (auto display = get_display(); display && !bundle_.iconName.empty()) {
        hasIcon = Gtk::IconTheme::get_for_display(display)->has_icon(bundle_.iconName);
    }
    // Repeated calls leave an icon that is already set untouched.
    if (hasIcon && icon_.get_icon_name().raw() != bundle_.iconName) icon_.set_from_icon_name(bundle_.iconName);
    icon_.set_visible(hasIcon);

    ui::setText(name_, text(language, "Morvela"));
    ui::setText(tagline_, text(language, "Native browser for Linux · WebKitGTK"));
    ui::setText(description_,
                text(language, "Veritaglass security analysis, private browsing controls, and live "
                               "telemetry visibility."));
    ui::setText(version_, tr(language, "Version ", "Версия ") + appVersion());
    ui::setLabel(privacy_, text(language, "Privacy Policy"));
    ui::setLabel(terms_, text(language, "Terms of Use"));
    ui::setLabel(close_, text(language, "Close"));
}

std::string AboutView::title(const std::string& language) const { return text(language, "About Morvela"); }

std::string AboutView::appVersion() const { return appVersionText(bundle_.info); }

// The name comes without its extension: "Terms-of-Use" becomes "Terms-of-Use.html" in the resource
// folder.
void AboutView::openLegalDocument(const std::string& name) const {
    const std::filesystem::path path = std::filesystem::path(bundle_.resourceDirectory) / (name + ".html");
    std::error_code error;
    // The error_code overload reports failure as false instead of throwing, so a missing file, a
    // directory or an unreadable path ends here quietly.
    if (!std::filesystem::is_regular_file(path, error)) return;
    openLocalFile(std::filesystem::absolute(path, error).string());
}

}  // namespace morvela
