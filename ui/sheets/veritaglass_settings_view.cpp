/*
 * Shows the form for automatic analysis, the AI access token and the AI switch, and passes edits
 * to a VeritaglassSettingsModel. Control handlers call the model; its `changed` signal and the
 * settings' own streams lead back to render(), which redraws every control from the model and the
 * settings. The rendering_ flag breaks the loop this would create, because setting a control in
 * code fires the same signals as the user does. Mapping the view calls the model's appear() and
 * unmapping calls its close(), so the form's life follows its visibility, not its construction.
 */
#include "ui/sheets/veritaglass_settings_view.hpp"

#include <gtk/gtk.h>

#include "core/app_language.hpp"
#include "core/browser_store.hpp"
#include "ui/sheets/settings_controls.hpp"
#include "ui/window/ui_text.hpp"
#include "ui/window/widget_helpers.hpp"

namespace morvela {

namespace {

// Russian forms of this view's texts that are written once in English.
const ui::RussianTable& russianTexts() {
    static const ui::RussianTable table = {
        {"Veritaglass Settings", "Настройки Veritaglass"},
        {"Automatic analysis", "Автоматический анализ"},
        {"Personal AI access token", "Личный токен доступа к ИИ"},
        {"Remove Key", "Удалить ключ"},
        {"Cancel", "Отмена"},
        {"Save", "Сохранить"},
    };
    return table;
}

std::string text(const std::string& language, std::string_view english) {
    return ui::text(language, english, russianTexts());
}

// GTK's password field still offers "Show Text" in its context menu (the text widget's
// "misc.toggle-visibility" action), and a shown text can be copied or cut out. The stored token
// must never leave the field in clear text: the action is off, any reveal is undone at once, and
// copying and cutting do nothing.
void keepMasked(Gtk::PasswordEntry& entry) {
    // The password entry is a wrapper: the editing, the menu action and the clipboard signals
    // belong to the inner GtkText, its editable delegate, so everything is attached there. The
    // handlers take a GtkText, hence the type check.
    GtkWidget* text = GTK_WIDGET(gtk_editable_get_delegate(GTK_EDITABLE(entry.gobj())));
    if (!GTK_IS_TEXT(text)) return;
    gtk_widget_action_set_enabled(text, "misc.toggle-visibility", FALSE);
    // Hiding the text again changes the property and so notifies a second time; that nested call
    // finds visibility already off and ends there.
    g_signal_connect(text, "notify::visibility", G_CALLBACK(+[](GtkText* t, GParamSpec*, gpointer) {
                         if (gtk_text_get_visibility(t)) gtk_text_set_visibility(t, FALSE);
                     }),
                     nullptr);
    // GtkText does the copying in the signal's default handler, which runs after handlers
    // connected like this one, so stopping the emission here keeps the text off the clipboard.
    // Cutting below works the same way.
    g_signal_connect(text, "copy-clipboard",
                     G_CALLBACK(+[](GtkText* t, gpointer) { g_signal_stop_emission_by_name(t, "copy-clipboard"); }),
                     nullptr);
    g_signal_connect(text, "cut-clipboard",
                     G_CALLBACK(+[](GtkText* t, gpointer) { g_signal_stop_emission_by_name(t, "cut-clipboard"); }),
                     nullptr);
}

}  // namespace

// Builds the widgets and connects their handlers first, then subscribes to the model and the
// settings, and draws once at the end. Handlers that write to the model from a toggle or an edit
// must begin with the rendering_ check, or a redraw would be taken for user input.
VeritaglassSettingsView::VeritaglassSettingsView(const std::shared_ptr<BrowserStore>& store)
    : settings_(store->settings), model_(VeritaglassSettingsModel::create(store->settings)) {
    set_spacing(14);
    set_margin(22);
    set_halign(Gtk::Align::FILL);

    title_.add_css_class("title-2");
    title_.set_xalign(0);
    autoHeading_.add_css_class("heading");
    autoHeading_.set_xalign(0);
    providerHeading_.add_css_class("heading");
    providerHeading_.set_xalign(0);
    providerHeading_.set_wrap(true);

    // Two equal columns, filled row by row in module order.
    moduleGrid_.set_column_homogeneous(true);
    moduleGrid_.set_column_spacing(6);
    moduleGrid_.set_row_spacing(6);
    moduleGrid_.set_hexpand(true);
    // The remainder of i by 2 gives the column and the quotient the row: module 0 goes to column
    // 0, row 0, and module 3 to column 1, row 1.
    for (std::size_t i = 0; i < kAllSecurityModules.size(); ++i) {
        const SecurityModule module = kAllSecurityModules[i];
        auto check = std::make_unique<Gtk::CheckButton>();
        check->set_halign(Gtk::Align::START);
        check->set_size_request(10, -1);
        check->signal_toggled().connect([this, module] {
            if (rendering_) return;
            model_->setModule(module, moduleSwitch(module).get_active());
            render();  // a refused AI module goes back off
        });
        moduleGrid_.attach(*check, static_cast<int>(i % 2), static_cast<int>(i / 2));
        // Stored under the module's enum value, while the grid place follows its position in
        // kAllSecurityModules. The button is attached first because the move leaves `check` empty;
        // the toggle handler finds it again through moduleSwitch().
        modules_[static_cast<int>(module)] = std::move(check);
    }

    // A masked field without the peek icon: a saved token is never shown back in clear text.
    keyEntry_.set_show_peek_icon(false);
    keepMasked(keyEntry_);
    // Return in the field activates the window's default widget.
    keyEntry_.property_activates_default() = true;
    keyEntry_.set_hexpand(true);
    // Each edit goes to the model at once, so the buttons' sensitivity can follow the unsaved
    // text; nothing is saved from here.
    keyEntry_.signal_changed().connect([this] {
        if (rendering_) return;
        model_->editKey(keyEntry_.get_text());
    });
    ui::styleNote(keyNote_);

    testSpinner_.set_visible(false);
    testContent_.append(testSpinner_);
    testContent_.append(testLabel_);
    test_.set_child(testContent_);
    test_.signal_clicked().connect([this] { testConnection(); });
    statusLabel_.add_css_class("morvela-caption");
    statusLabel_.set_use_markup(false);
    statusLabel_.set_wrap(true);
    statusLabel_.set_xalign(0);
    statusLabel_.set_hexpand(true);  // wraps only once the row's width is used up
    statusLine_.set_hexpand(true);
    statusLine_.append(statusImage_);
    statusLine_.append(statusLabel_);
    statusLine_.set_valign(Gtk::Align::CENTER);
    testRow_.set_valign(Gtk::Align::CENTER);
    testRow_.append(test_);
    testRow_.append(statusLine_);

    aiSwitch_.signal_toggled().connect([this] {
        if (rendering_) return;
        model_->setEnableAI(aiSwitch_.get_active());
    });
    ui::styleNote(aiNote_);

    buttonSpacer_.set_hexpand(true);
    save_.add_css_class("suggested-action");
    // Unlike Cancel and Save, removing the key leaves the form open.
    remove_.signal_clicked().connect([this] { model_->removeKey(); });
    cancel_.signal_clicked().connect([this] { close(); });
    // The model is asked again on the click, since the button's sensitivity only reflects the last
    // render(). save() must come before close(): dismissing hides the sheet, which unmaps this
    // view and closes the model.
    save_.signal_clicked().connect([this] {
        if (!model_->canSave()) return;
        model_->save();
        close();
    });
    buttonRow_.set_valign(Gtk::Align::CENTER);
    buttonRow_.append(remove_);
    buttonRow_.append(buttonSpacer_);
    buttonRow_.append(cancel_);
    buttonRow_.append(save_);

    append(title_);
    append(autoHeading_);
    append(moduleGrid_);
    append(divider_);
    append(providerHeading_);
    append(keyEntry_);
    append(keyNote_);
    append(testRow_);
    append(aiSwitch_);
    append(aiNote_);
    append(buttonRow_);

    // Each time the view is shown (a new sheet, or its section of the settings window coming
    // back) the form starts again from what the keyring and the settings hold.
    signal_map().connect([this] { model_->appear(); });
    // Closed (or its section of the settings window left): a test still running writes nothing.
    signal_unmap().connect([this] { model_->close(); });
    // The settings streams skip their first value because the render() below draws the initial
    // state. They keep the form current when the language, the AI provider switch or the automatic
    // scans change elsewhere.
    subscriptions_.add(model_->changed.connect([this] { render(); }));
    subscriptions_.add(dropFirst(settings_->browserLanguage.source())([this](const std::string&) { render(); }));
    subscriptions_.add(dropFirst(settings_->aiProviderEnabled.source())([this](const bool&) { render(); }));
    subscriptions_.add(
        dropFirst(settings_->autoScan.source())([this](const std::set<SecurityModule>&) { render(); }));
    render();
}

// The callbacks hold a bare `this`, so they are disconnected before the widgets they would redraw
// are destroyed.
VeritaglassSettingsView::~VeritaglassSettingsView() { subscriptions_.clear(); }

std::string VeritaglassSettingsView::title(const std::string& language) const {
    return text(language, "Veritaglass Settings");
}

// The browser view is not used: everything drawn comes from the settings and the model.
void VeritaglassSettingsView::update(BrowserView&) { render(); }

void VeritaglassSettingsView::refresh() { render(); }

void VeritaglassSettingsView::testConnection() {
    if (!model_->canTest()) return;
    model_->testConnection();
}

// `dismiss` is set by SheetWindow, so it can be empty when the view is embedded elsewhere; closing
// then does nothing.
void VeritaglassSettingsView::close() {
    if (dismiss) dismiss();
}

// Reads what is drawn, not the model, so a hidden status line gives an empty string.
std::string VeritaglassSettingsView::statusText() const {
    return statusLine_.get_visible() ? std::string(statusLabel_.get_text()) : std::string();
}

// Depends on the class that render() puts on the status line; the name must be the same in both
// places.
bool VeritaglassSettingsView::statusLooksSuccessful() const { return statusLine_.has_css_class("text-status-green"); }

// Redraws the whole form from current state. A call made while one is running returns at once, so
// changes signalled by the setters below neither recurse nor write back to the model.
void VeritaglassSettingsView::render() {
    if (rendering_) return;
    rendering_ = true;
    const std::string language = settings_->browserLanguage.get();
    const auto& m = *model_;

    ui::setText(title_, text(language, "Veritaglass Settings"));
    ui::setText(autoHeading_, text(language, "Automatic analysis"));
    // Read once so that all module switches in this pass are drawn from the same answer.
    const bool ready = VeritaglassSettingsModel::keyReady();
    const auto& scans = settings_->autoScan.get();
    for (SecurityModule module : kAllSecurityModules) {
        auto& check = moduleSwitch(module);
        ui::setLabel(check, fullLabel(module, language));
        // The drawn state depends on the stored set and on key readiness together, so it need not
        // equal membership in `scans`.
        ui::setActive(check, autoScanSwitchShownOn(module, scans, ready));
    }

    ui::setText(providerHeading_,
                tr(language, "AI provider (required for AI analysis)", "ИИ-провайдер (обязателен для ИИ-анализа)"));
    // The text is replaced only when it differs. A redraw can follow each keystroke, and rewriting
    // the field every time would disturb the cursor while the user types.
    if (keyEntry_.get_text().raw() != m.apiKey()) keyEntry_.set_text(m.apiKey());
    const std::string placeholder = text(language, "Personal AI access token");
    if (keyEntry_.property_placeholder_text().get_value().raw() != placeholder) {
        keyEntry_.property_placeholder_text() = placeholder;
    }
    ui::setText(keyNote_,
                tr(language,
                   "The key is stored in the system keyring. AI Page copies the entire page (Ctrl+A, Ctrl+C); "
                   "AI Section copies only the current selection. Text is sent only after the token is tested "
                   "and AI analysis is enabled. Credential pages are never sent.",
                   "Ключ хранится в системной связке ключей. «ИИ всей страницы» копирует всю страницу "
                   "(Ctrl+A, Ctrl+C), а «ИИ фрагмента» — только текущее выделение. Текст отправляется лишь "
                   "после проверки токена и включения ИИ-анализа. Страницы с полями пароля и кодов не "
                   "отправляются."));

    // One flag drives the spinner and the label, while the button's sensitivity is the model's
    // separate decision.
    const bool testing = m.testingConnection();
    testSpinner_.set_visible(testing);
    testSpinner_.set_spinning(testing);
    ui::setText(testLabel_, testing ? tr(language, "Testing…", "Проверка…")
                                    : tr(language, "Test Connection", "Проверить подключение"));
    test_.set_sensitive(m.canTest());

    const std::string status = aiConnectionStatusText(m.connectionStatus(), language);
    // An empty status hides the icon and the label together, so the warning icon chosen below for
    // an unsuccessful state is not seen without a text.
    statusLine_.set_visible(!status.empty());
    ui::setText(statusLabel_, status);
    const bool good = m.connectionSucceeded();
    // The two classes are set as opposites, so a result that changes from failure to success does
    // not keep its red.
    ui::setClass(statusLine_, "text-status-green", good);
    ui::setClass(statusLine_, "morvela-red", !good);
    statusImage_.set_from_icon_name(good ? ui::icon::screenClean : ui::icon::warning);

    ui::setLabel(aiSwitch_, tr(language, "Enable AI analysis", "Включить ИИ-анализ"));
    ui::setActive(aiSwitch_, m.enableAI());
    // The switch shows the model's value even while it cannot be changed; sensitivity and state
    // are set independently.
    aiSwitch_.set_sensitive(m.canEnableAI());
    ui::setText(aiNote_,
                tr(language,
                   "Both a successful connection test and this switch are required. Without them, AI Page and "
                   "AI Section remain inactive.",
                   "Нужны и успешная проверка подключения, и этот переключатель. Без них режимы анализа всей "
                   "страницы и выделенного фрагмента неактивны."));

    ui::setLabel(remove_, text(language, "Remove Key"));
    ui::setLabel(cancel_, text(language, "Cancel"));
    ui::setLabel(save_, text(language, "Save"));
    save_.set_sensitive(m.canSave());
    // Cleared only after the last control is set; any setter placed below this line would reach
    // the handlers as if the user had acted.
    rendering_ = false;
}

}  // namespace morvela
