// The settings window and the enhanced-readiness setup, presented over a real browser window:
// the settings window writes each change at once, the readiness form only through its main
// button, and the first setup cannot be dismissed until it is confirmed.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <fstream>

#include "core/session_search.hpp"
#include "core/settings_store.hpp"
#include "platform/files.hpp"
#include "protection/gtk/screen_protection_controls.hpp"
#include "tests/ui/real_input.hpp"
#include "tests/ui/ui_harness.hpp"
#include "ui/sheets/about_view.hpp"
#include "ui/sheets/browser_settings_view.hpp"
#include "ui/sheets/file_launch.hpp"
#include "ui/sheets/clear_data_view.hpp"
#include "ui/sheets/readiness_settings_view.hpp"
#include "ui/sheets/veritaglass_settings_view.hpp"

using namespace morvela;
using namespace morvela::test;

namespace {

// Fixture for sheets shown over a browser window. The open helpers set the store's sheet value,
// let the window react, and hand back the content as the view type the test expects. Tests then
// drive the controls and compare the settings store with what was written to the test defaults.
class SettingsSheetsTest : public WindowTest {
protected:
    // The settings store is shared between tests, so the values changed here are put back for the
    // next one. Resetting the file opener also drops a lambda that refers to a local vector of a
    // finished test.
    void TearDown() override {
        WindowTest::TearDown();
        auto s = SettingsStore::shared();
        s->homePage = "";
        s->searchEngine = "google";
        SessionSearch::resetSharedForTesting();
        s->blockPopups = true;
        s->enhancedReadinessConfigured = true;
        s->hostsMonitorIntervalMinutes = 15.0;
        setFileOpener(nullptr);
    }

    template <class View>
    View* presented(BrowserView& view) {
        // The sheet appears in answer to the store's change, so the loop has to run before the
        // window is asked for it. The result is null both when no sheet is open and when its
        // content is another view.
        settle(view);
        auto* sheet = view.sheetWindow();
        return sheet ? dynamic_cast<View*>(&sheet->content()) : nullptr;
    }

    BrowserSettingsView& openSettings(BrowserView& view) {
        view.store()->sheet = PresentedSheet::browserSettings;
        auto* settings = presented<BrowserSettingsView>(view);
        // A fatal gtest assertion cannot be used in a function that returns a value, so a missing
        // sheet is reported by an exception, which fails the test.
        if (!settings) throw std::runtime_error("no settings window");
        return *settings;
    }

    // The readiness setup that a window of a fresh installation opens by itself.
    ReadinessSettingsView* firstSetup(BrowserView& view) {
        // Nothing here asks for the sheet: the helper waits for the window to request it and
        // returns null if that does not happen in time.
        if (!waitUntil([&] { return view.store()->sheet.get() == PresentedSheet::readinessSettings; })) return nullptr;
        return presented<ReadinessSettingsView>(view);
    }

    ReadinessSettingsView& openReadiness(BrowserView& view) {
        view.store()->sheet = PresentedSheet::readinessSettings;
        auto* readiness = presented<ReadinessSettingsView>(view);
        if (!readiness) throw std::runtime_error("no readiness sheet");
        return *readiness;
    }

    // Reads what was really written to the defaults, not the value in memory. A key that was never
    // written gives a null JSON value, so a comparison fails cleanly instead of throwing.
    static nlohmann::json stored(const std::string& key) {
        return testDefaults()->object(key).value_or(nlohmann::json());
    }
};

// Escape as the key controller of the sheet's window receives it.
void pressEscape(Gtk::Window& window) {
    // The list of controllers belongs to the caller and is released at the end. Emitting the
    // signal directly needs no keyboard focus, so it works on displays where no real key can be
    // sent.
    GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(window.gobj()));
    for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
        auto* controller = static_cast<GtkEventController*>(g_list_model_get_item(controllers, i));
        if (GTK_IS_EVENT_CONTROLLER_KEY(controller)) {
            gboolean handled = FALSE;
            g_signal_emit_by_name(controller, "key-pressed", GDK_KEY_Escape, 0u, GdkModifierType(0), &handled);
        }
        // Each item fetched from the list comes with its own reference, which has to be given back
        // whether or not it was a key controller.
        g_object_unref(controller);
    }
    g_object_unref(controllers);
}

// The user drags the slider to `value`.
void dragSlider(Gtk::Scale& slider, double value) {
    // Emits the signal GTK sends when a user moves a slider, carrying the raw value. The form's
    // own handler therefore gets to round it, as it would during a real drag.
    gboolean handled = FALSE;
    g_signal_emit_by_name(slider.gobj(), "change-value", GTK_SCROLL_JUMP, value, &handled);
}

}  // namespace

// Walks through all sections of the settings window in English, closes it from an embedded view,
// then reopens it and switches the language while it is open.
TEST_F(SettingsSheetsTest, SettingsWindowSectionsFollowTheSidebarAndTheLanguage) {
    auto& view = window();
    auto& settings = openSettings(view);
    auto* sheet = view.sheetWindow();
    int w = 0, h = 0;
    sheet->get_default_size(w, h);
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 760);
    EXPECT_EQ(sheet->get_default_widget(), &settings.doneButton());

    // Always opens on the first section, its entry highlighted.
    EXPECT_EQ(settings.section(), 0);
    EXPECT_EQ(settings.productName(), "Morvela");
    EXPECT_EQ(settings.headingText(), "Language & Search");
    // Checks every entry, not only the first, so a second highlighted entry would also fail.
    for (int i = 0; i < BrowserSettingsView::sectionCount; ++i) EXPECT_EQ(settings.entryHighlighted(i), i == 0);
    EXPECT_EQ(settings.formLabels(),
              (std::vector<std::string>{"Application language", "Home page", "Search engine"}));
    EXPECT_EQ(settings.pickerOptions(settings.languagePicker()), (std::vector<std::string>{"English", "Русский"}));
    // The session's own nine providers, so what is picked is what the browser searches with.
    EXPECT_EQ(settings.pickerOptions(settings.searchEnginePicker()),
              (std::vector<std::string>{"Google", "Bing", "Yandex", "Baidu", "Yahoo", "ChatGPT", "Gemini", "Claude",
                                        "Grok"}));

    // Every section but the analysis-engine settings has its title as heading.
    const auto en = BrowserSettingsView::names("en");
    EXPECT_EQ(en, (std::vector<std::string>{"Language & Search", "Appearance", "Privacy & Security", "Downloads",
                                            "Veritaglass", "AI Workspace", "About Morvela"}));
    // Clicking an entry must move the section, the highlight and the heading together. The
    // Veritaglass section is the exception: its heading stays empty.
    for (int i = 0; i < BrowserSettingsView::sectionCount; ++i) {
        click(settings.sidebarEntry(i));
        EXPECT_EQ(settings.section(), i);
        EXPECT_TRUE(settings.entryHighlighted(i));
        EXPECT_EQ(settings.headingText(), i == BrowserSettingsView::veritaglassSection ? "" : en[i]) << i;
    }
    click(settings.sidebarEntry(BrowserSettingsView::aboutSection));
    auto* about = dynamic_cast<AboutView*>(settings.embeddedView());
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->compact());
    // The embedded view is itself the section's content, with no wrapper between them.
    EXPECT_EQ(settings.sectionContent(), about);
    saveSnapshot(*sheet, "settings-window-about");

    click(settings.sidebarEntry(BrowserSettingsView::veritaglassSection));
    saveSnapshot(*sheet, "settings-window-veritaglass");
    auto* engineSettings = dynamic_cast<VeritaglassSettingsView*>(settings.embeddedView());
    ASSERT_NE(engineSettings, nullptr);
    EXPECT_EQ(settings.sectionContent(), engineSettings);
    // Its own closing actions close the whole settings window.
    click(engineSettings->cancelButton());
    // The sheet counts as dismissed as soon as the button is clicked, but the store's sheet value
    // is checked only after the loop has run.
    EXPECT_TRUE(sheet->dismissed());
    settle(view);
    EXPECT_EQ(view.store()->sheet.get(), std::nullopt);

    // Reopened: the first section again. Choosing "Русский" switches every text at once.
    auto& again = openSettings(view);
    EXPECT_EQ(again.section(), 0);
    again.languagePicker().set_selected(1);
    // Read before the loop runs, which proves that picking a language writes it immediately; the
    // visible texts are compared after settling.
    EXPECT_EQ(stored("browserLanguage"), "ru");
    settle(view);
    EXPECT_EQ(view.sheetWindow()->get_title(), "Настройки");
    // The same view object is used before and after the switch, so the texts have to change in
    // place. A view rebuilt on a language change would leave this reference dangling.
    EXPECT_EQ(again.headingText(), "Язык и поиск");
    EXPECT_EQ(BrowserSettingsView::names("ru"),
              (std::vector<std::string>{"Язык и поиск", "Внешний вид", "Конфиденциальность", "Загрузки",
                                        "Veritaglass", "ИИ-пространство", "О Morvela"}));
    EXPECT_EQ(again.formLabels(),
              (std::vector<std::string>{"Язык приложения", "Домашняя страница", "Поисковая система"}));
    EXPECT_EQ(again.doneButton().get_label(), "Готово");
    EXPECT_EQ(again.languagePicker().get_selected(), 1u);
    saveSnapshot(*view.sheetWindow(), "settings-window-russian");
    click(again.sidebarEntry(2));
    EXPECT_EQ(again.clearDataButton().get_label(), "Очистить данные…");
    EXPECT_EQ(again.popupsSwitch().get_label(), "Блокировать нежелательные всплывающие окна");
    // Searching backwards from position 0 is a prefix test. The part after the colon depends on
    // the protection's state and is only printed if the test fails.
    EXPECT_EQ(again.screenProtectionButton().title().rfind("Защита экрана: ", 0), 0u)
        << again.screenProtectionButton().title();
    saveSnapshot(*view.sheetWindow(), "settings-window-privacy");
    click(again.sidebarEntry(3));
    EXPECT_EQ(again.downloadsText(), "Загрузки сохраняются в папку «Загрузки» Linux.");
    EXPECT_EQ(again.showDownloadsButton().get_label(), "Открыть папку загрузок");
    // The language changes back while the Downloads section is open, so its text must follow
    // without a new click and the section must stay selected.
    view.store()->settings->browserLanguage = "en";
    settle(view);
    EXPECT_EQ(again.downloadsText(), "Downloads are saved to your Linux Downloads folder.");
    EXPECT_EQ(again.headingText(), "Downloads");
}

// Changes one control after another and compares the stored value right after each, then checks
// that closing keeps everything and that redraws write nothing themselves.
TEST_F(SettingsSheetsTest, EveryControlStoresItsSettingAtOnceAndClosingKeepsThem) {
    auto& view = window();
    auto& settings = openSettings(view);
    auto store = view.store();

    // Each intermediate value of the home page is stored, with no confirmation.
    std::string typed;
    // Sets each prefix of the address in turn: "h", "ht" and so on up to the full text. Each must
    // be in the store and in the defaults before the next one follows.
    for (char c : std::string("https://a.example/")) {
        typed += c;
        settings.homePageField().set_text(typed);
        EXPECT_EQ(store->settings->homePage.get(), typed);
        EXPECT_EQ(stored("homePage"), typed);
    }
    settle(view);
    // After the redraw the field must still hold the full text, not an older stored prefix.
    EXPECT_EQ(settings.homePageField().get_text(), "https://a.example/");

    struct Engine {
        guint index;
        const char* value;
    };
    // The indexes follow the order of the picker's options, so 2 is Yandex and 8 is Grok. Index 0
    // is not tried first because Google is already selected then and picking it would change
    // nothing. Yahoo comes last, and its value is checked again after the window closes.
    for (auto [index, value] : {Engine{2, "yandex"}, Engine{8, "grok"}, Engine{0, "google"}, Engine{1, "bing"},
                                Engine{4, "yahoo"}}) {
        settings.searchEnginePicker().set_selected(index);
        EXPECT_EQ(stored("searchEngine"), value);
        // The next session starts with exactly the provider picked.
        SessionSearch::resetSharedForTesting();
        // The shared session was dropped just before, so this call builds a new one, which must
        // take its provider from the stored setting.
        EXPECT_EQ(rawValue(SessionSearch::shared()->provider.get()), value);
    }
    SessionSearch::resetSharedForTesting();

    click(settings.sidebarEntry(1));
    EXPECT_TRUE(view.bookmarksBar().get_visible());
    // The value is stored at once, but the bar in the browser window disappears only when the loop
    // has run.
    settings.bookmarksSwitch().set_active(false);
    EXPECT_EQ(stored("showBookmarks"), false);
    settle(view);
    EXPECT_FALSE(view.bookmarksBar().get_visible());

    click(settings.sidebarEntry(2));
    settings.popupsSwitch().set_active(false);
    EXPECT_EQ(stored("blockPopups"), false);

    // A change made elsewhere shows in the control without being written back by the redraw.
    const int writes = testDefaults()->writes;
    store->settings->showBookmarks = true;
    settle(view);
    // The one extra write is the assignment above. If showing the new value in the switch stored
    // it again, the count would rise further.
    EXPECT_EQ(testDefaults()->writes, writes + 1);
    // Opening the section that holds the switch is a second chance for an unwanted write, so the
    // count is compared once more after the next settle.
    click(settings.sidebarEntry(1));
    EXPECT_TRUE(settings.bookmarksSwitch().get_active());
    settle(view);
    EXPECT_EQ(testDefaults()->writes, writes + 1);

    // "Done" only closes: every change stays.
    click(settings.doneButton());
    // The window goes away after settling; the stored values are then read from the store, not
    // from the closed view.
    settle(view);
    EXPECT_EQ(view.sheetWindow(), nullptr);
    EXPECT_EQ(store->settings->homePage.get(), "https://a.example/");
    EXPECT_EQ(store->settings->searchEngine.get(), "yahoo");
    EXPECT_FALSE(store->settings->blockPopups.get());

    // A stored value that names no provider (an older release offered "duckduckgo") shows
    // Google, the provider the session really uses for it, and is not rewritten by the redraw.
    store->settings->searchEngine = "duckduckgo";
    auto& reopened = openSettings(view);
    // The picker falls back to index 0 for an unknown name, while the defaults keep the old text.
    // Opening the window must therefore not store what the picker shows.
    EXPECT_EQ(reopened.searchEnginePicker().get_selected(), 0u);
    EXPECT_EQ(reopened.homePageField().get_text(), "https://a.example/");
    EXPECT_EQ(stored("searchEngine"), "duckduckgo");
}

// The settings window and the clear-data sheet share the store's single sheet value, so the first
// has to be gone before the second is requested.
TEST_F(SettingsSheetsTest, ClearBrowsingDataClosesTheSettingsFirstAndOpensTheSheetOnTheNextTurn) {
    auto& view = window();
    auto& settings = openSettings(view);
    // Kept in a variable because the window is examined after it has been dismissed, when the view
    // may no longer report it as its sheet.
    auto* settingsWindow = view.sheetWindow();
    click(settings.sidebarEntry(2));
    click(settings.clearDataButton());
    // Gone at once; nothing else is asked for yet.
    EXPECT_TRUE(settingsWindow->dismissed());
    EXPECT_FALSE(settingsWindow->get_visible());
    EXPECT_EQ(view.store()->sheet.get(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return view.store()->sheet.get() == PresentedSheet::clearData; }));
    auto* clear = presented<ClearDataView>(view);
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(view.sheetWindow()->get_visible());
}

// Points the user's download directory at a folder that does not exist at first, and clicks the
// button once before and once after creating it.
TEST_F(SettingsSheetsTest, ShowDownloadsFolderOpensAnExistingFolderOnly) {
    auto& view = window();
    auto& settings = openSettings(view);
    std::vector<std::string> opened;
    // Records the paths instead of starting a file manager. The lambda refers to a local vector,
    // so it must not stay installed after the test.
    setFileOpener([&](const std::string& path) { opened.push_back(path); });

    // The path goes through the configuration directory and back out, so that directory has to
    // exist for the path to resolve. The opener must receive this exact text, with the ".." still
    // in it.
    const std::string folder = files::configHome() + "/../settings-test-downloads";
    files::makeDirectories(files::configHome());
    const std::string dirs = files::configHome() + "/user-dirs.dirs";
    {
        // The block closes the stream, so the whole line is on disk before the button makes the
        // program read the file.
        std::ofstream out(dirs);
        out << "XDG_DOWNLOAD_DIR=\"" << folder << "\"\n";
    }
    click(settings.sidebarEntry(3));
    click(settings.showDownloadsButton());
    // A missing folder must not reach the opener.
    EXPECT_TRUE(opened.empty());

    ASSERT_TRUE(files::makeDirectories(folder));
    click(settings.showDownloadsButton());
    EXPECT_EQ(opened, std::vector<std::string>{folder});
    // The settings window stays open.
    settle(view);
    ASSERT_NE(view.sheetWindow(), nullptr);
    EXPECT_FALSE(view.sheetWindow()->dismissed());
    // Without this, later tests would still read this download directory from the configuration.
    // The folder is empty, which is what lets remove delete it.
    std::filesystem::remove(dirs);
    std::filesystem::remove(folder);
}

// Clicks the workspace button inside the settings and checks that the settings window is still
// there and not dismissed afterwards.
TEST_F(SettingsSheetsTest, WorkspaceSectionPresentsTheWorkspace) {
    auto& view = window();
    auto& settings = openSettings(view);

    click(settings.sidebarEntry(BrowserSettingsView::workspaceSection));
    EXPECT_EQ(settings.workspaceButton().get_label(), "Open AI Workspace");
    click(settings.workspaceButton());
    settle(view);
    EXPECT_FALSE(view.sheetWindow()->dismissed());
}

TEST(ReadinessTexts, StatusLineAndInterval) {
    // One combination of the monitor's state and the line it should produce; no status means that
    // the form shows no line.
    struct Case {
        std::optional<std::string> error;
        std::size_t redirects;
        bool enabled, checked;
        std::string language;
        std::optional<ReadinessStatus> status;
    };
    using K = ReadinessStatus::Kind;
    // The rows fix the priority. A read error wins even with 2 redirects found, and redirects are
    // reported even when the feature is off and no check is recorded. The clean message needs both
    // the feature enabled and a completed check, so either one missing gives no line.
    for (const auto& c : std::vector<Case>{
             {"Permission denied", 2, true, true, "ru", ReadinessStatus{K::readError, "Permission denied"}},
             {std::nullopt, 2, false, false, "en", ReadinessStatus{K::redirects, "Unauthorized hosts redirects detected: 2"}},
             {std::nullopt, 12, true, true, "ru", ReadinessStatus{K::redirects, "Обнаружены перенаправления hosts: 12"}},
             {std::nullopt, 0, true, true, "en", ReadinessStatus{K::clean, "No protected-domain redirects detected."}},
             {std::nullopt, 0, true, true, "ru", ReadinessStatus{K::clean, "Перенаправления защищённых доменов не обнаружены."}},
             {std::nullopt, 0, true, false, "en", std::nullopt},
             {std::nullopt, 0, false, true, "en", std::nullopt}}) {
        EXPECT_EQ(readinessStatus(c.error, c.redirects, c.enabled, c.checked, c.language), c.status)
            << c.redirects << c.enabled << c.checked;
    }
    // Minutes are cut, not rounded, so 17.9 reads "17 minutes". An unknown language such as "xx"
    // falls back to the English wording.
    for (auto [minutes, language, text] : std::vector<std::tuple<double, std::string, std::string>>{
             {15.0, "en", "15 minutes"}, {17.9, "en", "17 minutes"}, {30.0, "ru", "30 мин."},
             {60.0, "ru", "60 мин."}, {5.0, "xx", "5 minutes"}}) {
        EXPECT_EQ(readinessIntervalText(minutes, language), text);
    }
}

// Follows the forced first setup from its opening to its confirmation, then shows that later
// openings behave like an ordinary sheet.
TEST_F(SettingsSheetsTest, FirstSetupOpensByItselfAndOnlyContinueClosesIt) {
    auto settingsStore = SettingsStore::shared();
    // Set before window() is called, so the window starts with an unconfigured store and asks for
    // the setup.
    settingsStore->enhancedReadinessConfigured = false;
    settingsStore->hostsMonitorIntervalMinutes = 15.0;
    auto& view = window();
    auto store = view.store();
    auto* readiness = firstSetup(view);
    ASSERT_NE(readiness, nullptr);
    auto* sheet = view.sheetWindow();
    EXPECT_EQ(sheet->get_default_widget(), &readiness->mainButton());
    EXPECT_EQ(readiness->headingText(), "Enhanced Readiness");
    EXPECT_EQ(readiness->switchText(), "Enable enhanced readiness");
    EXPECT_FALSE(readiness->enabledSwitch().get_active());
    // The slider is disabled while the switch is off, but it still shows the stored interval.
    EXPECT_FALSE(readiness->intervalSlider().get_sensitive());
    EXPECT_EQ(readiness->intervalSlider().get_value(), 15.0);
    EXPECT_EQ(readiness->intervalText(), "15 minutes");
    EXPECT_EQ(readiness->scaleTexts(), (std::vector<std::string>{"5 min", "60 min"}));
    EXPECT_EQ(readiness->mainButton().get_label(), "Continue");
    EXPECT_FALSE(readiness->checkNowButton().get_visible());
    EXPECT_EQ(readiness->statusKind(), std::nullopt);
    saveSnapshot(*sheet, "readiness-first-setup");

    // Neither Escape nor the window manager's close can dismiss it.
    EXPECT_FALSE(sheet->get_deletable());
    pressEscape(*sheet);
    sheet->close();
    settle(view);
    // Comparing the pointer shows that this is still the same sheet, not one closed and opened
    // again by the store.
    EXPECT_EQ(view.sheetWindow(), sheet);
    EXPECT_FALSE(sheet->dismissed());
    EXPECT_TRUE(sheet->get_visible());
    EXPECT_EQ(store->sheet.get(), PresentedSheet::readinessSettings);
    EXPECT_FALSE(settingsStore->enhancedReadinessConfigured.get());

    // A window left without a tab gets a start page when the switch is saved off.
    store->tabs = {};
    store->activeTabID = std::nullopt;
    click(readiness->mainButton());
    EXPECT_TRUE(settingsStore->enhancedReadinessConfigured.get());
    EXPECT_EQ(stored("enhancedReadinessConfigured"), true);
    // The switch was never turned on, so confirming stores an explicit false and also marks the
    // setup as done.
    EXPECT_EQ(stored("enhancedReadinessEnabled"), false);
    EXPECT_EQ(stored("hostsMonitorIntervalMinutes"), 15.0);
    settle(view);
    EXPECT_EQ(view.sheetWindow(), nullptr);
    EXPECT_EQ(store->sheet.get(), std::nullopt);
    ASSERT_EQ(store->tabs->size(), 1u);
    EXPECT_TRUE(store->tabs->front()->isStartPage.get());

    // Later openings say "Save" and close by the usual gestures, saving nothing.
    auto& later = openReadiness(view);
    EXPECT_EQ(later.mainButton().get_label(), "Save");
    EXPECT_TRUE(view.sheetWindow()->get_deletable());
    // Changes the form before dismissing it, so the check at the end proves that the change was
    // thrown away and not merely absent.
    later.enabledSwitch().set_active(true);
    pressEscape(*view.sheetWindow());
    settle(view);
    EXPECT_EQ(view.sheetWindow(), nullptr);
    EXPECT_FALSE(settingsStore->enhancedReadinessEnabled.get());
}

// Uses real key events because the point is which widget receives each key: the focused check box
// or the sheet's default button.
TEST_F(SettingsSheetsTest, ReturnPressesContinueWhileTheCheckBoxHasTheFocus) {
    // On a display without the X test extension no key can be sent, so the test is skipped instead
    // of failing.
    if (!realInputAvailable()) GTEST_SKIP() << "needs an X display with the test extension";
    auto settingsStore = SettingsStore::shared();
    settingsStore->enhancedReadinessConfigured = false;
    auto& view = window();
    auto store = view.store();
    auto* readiness = firstSetup(view);
    ASSERT_NE(readiness, nullptr);
    auto* sheet = view.sheetWindow();
    // Sent keys go to whatever has the focus, so the window is focused first and then the check
    // box inside it.
    ASSERT_TRUE(focusWindow(*sheet));
    ASSERT_TRUE(readiness->enabledSwitch().grab_focus());

    // Space is the check box's own key; Return is the sheet's and presses "Continue".
    pressKey(GDK_KEY_space);
    // Key events travel through the X server and arrive later, so each effect is waited for.
    // Seeing the box ticked before Return is sent keeps the two keys' effects apart.
    ASSERT_TRUE(waitUntil([&] { return readiness->enabledSwitch().get_active(); }));
    pressKey(GDK_KEY_Return);
    ASSERT_TRUE(waitUntil([&] { return settingsStore->enhancedReadinessConfigured.get(); }));
    // True is stored only if Return saved the form with the box still ticked; had Return toggled
    // the box, this would be false.
    EXPECT_EQ(stored("enhancedReadinessEnabled"), true);
    settle(view);
    EXPECT_EQ(view.sheetWindow(), nullptr);
    EXPECT_EQ(store->sheet.get(), std::nullopt);
}

// Edits the form and closes it without saving, then edits it again and saves, counting the writes
// to the defaults along the way.
TEST_F(SettingsSheetsTest, ReadinessFormIsStoredOnlyByItsMainButton) {
    auto settingsStore = SettingsStore::shared();
    // 17 lies between two positions of the slider, so the test can see whether the form keeps the
    // stored number or rounds it on opening.
    settingsStore->hostsMonitorIntervalMinutes = 17.0;
    auto& view = window();
    auto& form = openReadiness(view);
    // Off the slider's steps: shown with its own number until the slider moves.
    EXPECT_EQ(form.intervalText(), "17 minutes");

    // The switch enables the slider at once but changes nothing saved.
    const int writes = testDefaults()->writes;
    form.enabledSwitch().set_active(true);
    settle(view);
    EXPECT_TRUE(form.intervalSlider().get_sensitive());
    EXPECT_FALSE(form.checkNowButton().get_visible());
    EXPECT_EQ(form.statusKind(), std::nullopt);
    // 32.4 becomes 30 and 58 becomes 60, so a dragged value goes to the nearer step, downwards or
    // upwards.
    dragSlider(form.intervalSlider(), 32.4);
    EXPECT_EQ(form.formIntervalMinutes(), 30.0);
    EXPECT_EQ(form.intervalText(), "30 minutes");
    dragSlider(form.intervalSlider(), 58.0);
    EXPECT_EQ(form.intervalText(), "60 minutes");
    EXPECT_EQ(testDefaults()->writes, writes);

    // Closed by the window manager: nothing saved; reopened on the saved values.
    view.sheetWindow()->close();
    settle(view);
    EXPECT_EQ(view.sheetWindow(), nullptr);
    EXPECT_EQ(testDefaults()->writes, writes);
    // Reopening has to start from the saved values: the switch is off and the interval is 17
    // again, not the 60 dragged before closing.
    auto& again = openReadiness(view);
    EXPECT_FALSE(again.enabledSwitch().get_active());
    EXPECT_EQ(again.intervalText(), "17 minutes");

    again.enabledSwitch().set_active(true);
    dragSlider(again.intervalSlider(), 45.0);
    // Both values are written during the click, before the loop runs; the sheet is gone after
    // settling.
    click(again.mainButton());
    EXPECT_EQ(stored("enhancedReadinessEnabled"), true);
    EXPECT_EQ(stored("hostsMonitorIntervalMinutes"), 45.0);
    settle(view);
    EXPECT_EQ(view.sheetWindow(), nullptr);
}

// Opens and saves the form once for each stored interval, in Russian, to compare what is shown
// with what is written back.
TEST_F(SettingsSheetsTest, ReadinessSaveClampsTheIntervalAndSpeaksRussian) {
    auto settingsStore = SettingsStore::shared();
    auto& view = window();
    // The interval before opening, its text in the form, and the interval expected after saving
    // without touching the slider.
    struct Case {
        double stored;
        std::string shown;
        double saved;
    };
    settingsStore->browserLanguage = "ru";
    // Saving limits the interval to 5 to 60 minutes, so 3 is stored as 5 and 75 as 60, though the
    // form shows the original number until then. 17.9 shows as 17 but is saved as 17.9, so the cut
    // affects only the text.
    for (const auto& c : std::vector<Case>{{3.0, "3 мин.", 5.0}, {75.0, "75 мин.", 60.0}, {30.0, "30 мин.", 30.0},
                                           {17.9, "17 мин.", 17.9}}) {
        // Stored before the form opens, because the form takes its values from the settings at
        // that moment.
        settingsStore->hostsMonitorIntervalMinutes = c.stored;
        auto& form = openReadiness(view);
        EXPECT_EQ(form.intervalText(), c.shown);
        EXPECT_EQ(form.scaleTexts(), (std::vector<std::string>{"5 мин.", "60 мин."}));
        EXPECT_EQ(form.headingText(), "Режим повышенной боеготовности");
        EXPECT_EQ(form.switchText(), "Включить повышенную боеготовность");
        EXPECT_EQ(form.mainButton().get_label(), "Сохранить");
        click(form.mainButton());
        EXPECT_EQ(stored("hostsMonitorIntervalMinutes"), c.saved) << c.stored;
        settle(view);
        // Stops the test if the sheet is still open, since the next row needs a newly opened form.
        ASSERT_EQ(view.sheetWindow(), nullptr);
    }
}

// Sets the monitor's published values by hand, one state after another, and reads the status line
// of a form that stays open throughout.
TEST_F(SettingsSheetsTest, ReadinessStatusLineFollowsTheMonitor) {
    auto settingsStore = SettingsStore::shared();
    auto& view = window();
    auto store = view.store();
    auto& monitor = *store->hostsIntegrity;
    settingsStore->enhancedReadinessEnabled = true;
    // Lets the effects of switching the feature on run first, so that clearing the last check
    // below is not overwritten by them.
    settle(view);
    monitor.lastChecked = std::nullopt;
    auto& form = openReadiness(view);
    ASSERT_TRUE(form.checkNowButton().get_visible());
    // No completed check yet: no line.
    EXPECT_EQ(form.statusKind(), std::nullopt);

    // An error is shown with its own text, even though no check has been completed.
    monitor.readError = std::string("Failed to open file “/etc/hosts”: Permission denied");
    settle(view);
    EXPECT_EQ(form.statusKind(), ReadinessStatus::Kind::readError);
    EXPECT_EQ(form.statusText(), "Failed to open file “/etc/hosts”: Permission denied");

    // The error has to be cleared as well, because it takes precedence over any redirects found.
    monitor.readError = std::nullopt;
    // Two overrides give the count of 2 in the line. The last check is still empty here, so
    // redirects are shown without waiting for one.
    monitor.suspiciousOverrides = {{12, "10.0.0.1", "mail.google.com"}, {13, "::1", "outlook.office.com"}};
    settle(view);
    EXPECT_EQ(form.statusText(), "Unauthorized hosts redirects detected: 2");

    // "Check now" reads the window's (clean) hosts file again and the sheet stays open.
    monitor.suspiciousOverrides = {};
    // Returns the form to the state without a line, so the message that appears later can only
    // come from the button's own check.
    monitor.lastChecked = std::nullopt;
    settle(view);
    EXPECT_EQ(form.statusKind(), std::nullopt);
    click(form.checkNowButton());
    settle(view);
    // The button has to record a finished check, with no error and no overrides; together these
    // produce the clean message.
    EXPECT_TRUE(monitor.lastChecked->has_value());
    ASSERT_NE(view.sheetWindow(), nullptr);
    EXPECT_EQ(monitor.readError.get(), std::nullopt);
    EXPECT_TRUE(monitor.suspiciousOverrides->empty());
    EXPECT_EQ(form.statusText(), "No protected-domain redirects detected.");
    // The open form follows a language change too, without being presented again.
    settingsStore->browserLanguage = "ru";
    settle(view);
    EXPECT_EQ(form.checkNowButton().get_label(), "Проверить сейчас");
}
