// The hosts alarm, the menu bar and window menu with their accelerators, and the interface
// language switching every text of the window.
#include <gtest/gtest.h>

#include "tests/ui/ui_harness.hpp"
#include "ui/window/browser_commands.hpp"

using namespace morvela;
using namespace morvela::test;

namespace {

const std::vector<HostsOverride> kRedirects = {{12, "10.0.0.1", "mail.google.com"},
                                               {13, "::1", "outlook.office.com"}};

bool actionEnabled(BrowserView& view, const std::string& name) {
    auto action = view.lookup_action(name);
    return action && action->get_enabled();
}

bool sameAccelerator(const std::string& a, const std::string& b) {
    guint ka = 0, kb = 0;
    GdkModifierType ma, mb;
    return gtk_accelerator_parse(a.c_str(), &ka, &ma) && gtk_accelerator_parse(b.c_str(), &kb, &mb) &&
           ka == kb && ma == mb;
}

// The window commands that reach the web or act on the page beneath the alarm, and those that
// keep working while it is shown.
const std::vector<std::string> kBlockedCommands = {
    "new-tab", "open-location", "back", "forward", "reload", "home", "toggle-bookmark", "history",
    "workspace", "scan", "find", "zoom-in", "zoom-out", "zoom-reset", "print", "devtools"};
const std::vector<std::string> kOpenCommands = {
    "close-tab", "downloads", "clear-data", "browser-settings", "veritaglass-settings", "about",
    "show-bookmarks", "cut", "copy", "paste", "select-all"};

// Presses `chords` on the focused window, then Ctrl+J, which opens the downloads sheet even under
// the alarm: once that sheet is asked for, every earlier key has been handled.
bool pressThenMark(BrowserView& view, const std::vector<std::string>& chords) {
    for (const auto& chord : chords) {
        if (!pressKeys(chord)) return false;
    }
    if (!pressKeys("<Control>j")) return false;
    const bool marked = waitUntil([&] { return view.store()->sheet.get() == PresentedSheet::downloads; });
    view.store()->sheet = std::nullopt;
    settle(view);
    return marked;
}

void expectCommandsBlocked(BrowserView& view, bool blocked) {
    for (const auto& name : kBlockedCommands) EXPECT_EQ(actionEnabled(view, name), !blocked) << name;
    for (const auto& name : kOpenCommands) EXPECT_TRUE(actionEnabled(view, name)) << name;
    for (const char* name : {"new-window", "quit"}) {
        auto action = testApp()->lookup_action(name);
        EXPECT_TRUE(action && action->get_enabled()) << name;
    }
}

Glib::RefPtr<Gio::MenuModel> menuBarModel() {
    auto app = testApp();
    // The menu bar is rebuilt on the next turn after a language or readiness change.
    drainEvents();
    return app->get_menubar();
}

}  // namespace

TEST_F(WindowTest, HostsAlarmCoversAndBlocksTheWindow) {
    auto& view = window();
    auto store = view.store();
    auto tab = addPageTab(view, "https://example.org/");

    // Findings alone do nothing while enhanced readiness is off.
    store->hostsIntegrity->suspiciousOverrides = kRedirects;
    settle(view);
    EXPECT_FALSE(view.hostsAlarmShown());
    store->hostsIntegrity->suspiciousOverrides = {};

    store->settings->enhancedReadinessEnabled = true;
    settle(view);
    store->hostsIntegrity->suspiciousOverrides = kRedirects;
    settle(view);
    ASSERT_TRUE(view.hostsAlarmShown());
    auto& alarm = view.hostsAlarm();
    EXPECT_EQ(alarm.titleText(), "Browser blocked");
    EXPECT_NE(alarm.messageText().find("the computer may be infected"), std::string::npos);
    EXPECT_EQ(alarm.messageText().find("Mac"), std::string::npos);
    EXPECT_EQ(alarm.entryTexts(), (std::vector<std::string>{"/etc/hosts:12  10.0.0.1  mail.google.com",
                                                            "/etc/hosts:13  ::1  outlook.office.com"}));

    // Everything beneath is out of reach: insensitive, no address focus, Return checks again.
    EXPECT_FALSE(view.column().get_sensitive());
    EXPECT_EQ(view.get_default_widget(), &alarm.checkAgainButton());
    view.activate_action("win.open-location");
    settle(view);
    EXPECT_FALSE(focusInside(view.navigationBar().addressField()));
    EXPECT_EQ(tab->statusText.get(), "Blocked by hosts integrity protection");
    const auto tabs = store->tabs->size();
    view.activate_action("win.new-tab");
    EXPECT_EQ(store->tabs->size(), tabs);
    EXPECT_FALSE(actionEnabled(view, "toggle-readiness"));
    EXPECT_FALSE(actionEnabled(view, "readiness-settings"));
    // The menu bar above the alarm is as blocked as the window beneath it, its shortcuts too.
    expectCommandsBlocked(view, true);
    ASSERT_TRUE(focusWindow(view));
    ASSERT_TRUE(pressThenMark(view, {"<Control>t", "<Control>l"}));
    EXPECT_EQ(store->tabs->size(), tabs);
    EXPECT_FALSE(focusInside(view.navigationBar().addressField()));

    // The alarm itself has a place in the picture of the window.
    EXPECT_FALSE(saveSnapshot(view, "hosts-alarm").empty());

    store->settings->browserLanguage = "ru";
    settle(view);
    EXPECT_EQ(alarm.titleText(), "Работа браузера заблокирована");
    EXPECT_EQ(alarm.revealButton().get_label(), "Показать файл hosts");
    EXPECT_EQ(alarm.entryTexts()[0], "/etc/hosts:12  10.0.0.1  mail.google.com");
    store->settings->browserLanguage = "en";
    settle(view);

    // "Reveal" shows the file the window checks; "Check again" reads it, and a clean file lifts
    // the alarm.
    std::string revealed;
    setFileRevealer([&](const std::string& path) { revealed = path; });
    click(alarm.revealButton());
    EXPECT_EQ(revealed, testHostsFile());
    setFileRevealer(nullptr);
    click(alarm.checkAgainButton());
    settle(view);
    EXPECT_TRUE(store->hostsIntegrity->suspiciousOverrides->empty());
    EXPECT_FALSE(view.hostsAlarmShown());
    expectCommandsBlocked(view, false);

    // Switching readiness off removes the alarm whatever the findings.
    store->hostsIntegrity->suspiciousOverrides = kRedirects;
    settle(view);
    ASSERT_TRUE(view.hostsAlarmShown());
    store->settings->enhancedReadinessEnabled = false;
    settle(view);
    EXPECT_FALSE(view.hostsAlarmShown());
    EXPECT_TRUE(view.column().get_sensitive());
    EXPECT_TRUE(actionEnabled(view, "toggle-readiness"));
    expectCommandsBlocked(view, false);
}

// A window opened while the hosts file already redirects a trusted domain has no tab at all:
// the alarm covers it, nothing opens one, and a clean check gives it its start page.
TEST_F(WindowTest, WindowOpenedWhileTheHostsBlockHoldsHasNoTabUntilACleanCheck) {
    writeTestHosts("127.0.0.1 localhost\n10.0.0.1 gmail.com\n");
    SettingsStore::shared()->enhancedReadinessEnabled = true;
    auto& view = window();
    auto store = view.store();
    ASSERT_TRUE(view.hostsAlarmShown());
    EXPECT_TRUE(store->tabs->empty());
    EXPECT_EQ(store->activeTab(), nullptr);
    EXPECT_TRUE(view.tabStrip().buttons().empty());
    EXPECT_EQ(view.webContent().visiblePage(), "blank");
    EXPECT_EQ(view.hostsAlarm().entryTexts(),
              (std::vector<std::string>{"/etc/hosts:2  10.0.0.1  gmail.com"}));
    expectCommandsBlocked(view, true);
    EXPECT_FALSE(saveSnapshot(view, "hosts-alarm-at-start").empty());

    // Nothing the user does reaches a tab: shortcuts, the new-tab command, the address field.
    ASSERT_TRUE(focusWindow(view));
    ASSERT_TRUE(pressThenMark(view, {"<Control>t", "<Control>w"}));
    store->navigate(std::string("example.org"));
    settle(view);
    EXPECT_TRUE(store->tabs->empty());
    EXPECT_TRUE(engines.built.empty());
    EXPECT_EQ(testApp()->get_windows().size(), 1u);

    // The user cleans the file and presses "Check again": the start page opens.
    writeTestHosts("127.0.0.1 localhost\n");
    ASSERT_TRUE(pointerClick(view.hostsAlarm().checkAgainButton()));
    ASSERT_TRUE(waitUntil([&] {
        settle(view);
        return !view.hostsAlarmShown();
    }));
    ASSERT_EQ(store->tabs->size(), 1u);
    EXPECT_TRUE(store->activeTab()->isStartPage.get());
    EXPECT_EQ(view.webContent().visiblePage(), "start");
    expectCommandsBlocked(view, false);
}

TEST_F(WindowTest, MenuBarTitlesAndAcceleratorsInBothLanguages) {
    auto& view = window();
    auto settings = view.store()->settings;
    struct Command {
        std::string action, accel, en, ru;
    };
    const std::vector<Command> commands = {
        {"app.new-window", "<Control>n", "New Window", "Новое окно"},
        {"win.new-tab", "<Control>t", "New Tab", "Новая вкладка"},
        {"win.close-tab", "<Control>w", "Close Tab", "Закрыть вкладку"},
        {"app.quit", "<Control>q", "Quit", "Выйти"},
        {"win.cut", "<Control>x", "Cut", "Вырезать"},
        {"win.copy", "<Control>c", "Copy", "Копировать"},
        {"win.paste", "<Control>v", "Paste", "Вставить"},
        {"win.select-all", "<Control>a", "Select All", "Выделить всё"},
        {"win.find", "<Control>f", "Find in Page…", "Найти на странице…"},
        {"win.open-location", "<Control>l", "Open Location…", "Открыть адрес…"},
        {"win.back", "<Control>bracketleft", "Back", "Назад"},
        {"win.forward", "<Control>bracketright", "Forward", "Вперёд"},
        {"win.reload", "<Control>r", "Reload", "Обновить"},
        {"win.home", "<Shift><Control>Home", "Home", "Домой"},
        {"win.toggle-bookmark", "<Control>d", "Bookmark This Page", "Добавить страницу в закладки"},
        {"win.history", "<Control>y", "History", "История"},
        {"win.downloads", "<Control>j", "Downloads", "Загрузки"},
    };
    for (const auto& c : commands) {
        auto accels = testApp()->get_accels_for_action(c.action);
        ASSERT_FALSE(accels.empty()) << c.action;
        EXPECT_TRUE(sameAccelerator(accels[0], c.accel)) << c.action << " " << accels[0];
    }

    auto expectedBar = [&](const std::string& l) {
        std::vector<std::string> out;
        auto title = [&](const Command& c) { return l == "ru" ? c.ru : c.en; };
        // File ends with Quit; Edit holds the pasteboard group before "Find in Page…".
        out.push_back(l == "ru" ? "Файл" : "File");
        out.push_back("[");
        for (int i = 0; i < 3; ++i) out.push_back(title(commands[i]));
        out.insert(out.end(), {"--", title(commands[3]), "]"});
        out.push_back(l == "ru" ? "Правка" : "Edit");
        out.push_back("[");
        for (int i = 4; i < 8; ++i) out.push_back(title(commands[i]));
        out.insert(out.end(), {"--", title(commands[8]), "]"});
        out.push_back(l == "ru" ? "Навигация" : "Navigate");
        out.push_back("[");
        for (int i = 9; i < 14; ++i) out.push_back(title(commands[i]));
        out.push_back("]");
        out.push_back(l == "ru" ? "Закладки" : "Bookmarks");
        out.push_back("[");
        for (int i = 14; i < 17; ++i) out.push_back(title(commands[i]));
        out.push_back("]");
        out.push_back("Veritaglass");
        out.push_back("[");
        for (auto m : kAllSecurityModules) out.push_back(fullLabel(m, l));
        out.push_back("--");
        out.push_back(l == "ru" ? "Включить повышенную боеготовность" : "Enable Enhanced Readiness");
        out.push_back(l == "ru" ? "Настройки повышенной боеготовности…" : "Enhanced Readiness Settings…");
        out.push_back("]");
        return out;
    };
    EXPECT_EQ(menuLabels(menuBarModel()), expectedBar("en"));
    const auto actions = menuActions(menuBarModel());
    EXPECT_NE(std::find(actions.begin(), actions.end(), "win.scan::Surveillance"), actions.end());

    settings->browserLanguage = "ru";
    settle(view);
    EXPECT_EQ(menuLabels(menuBarModel()), expectedBar("ru"));

    // Choosing the readiness switch marks it configured and turns it on; the title follows.
    settings->browserLanguage = "en";
    settings->enhancedReadinessConfigured = false;
    view.activate_action("win.toggle-readiness");
    EXPECT_TRUE(settings->enhancedReadinessConfigured.get());
    EXPECT_TRUE(settings->enhancedReadinessEnabled.get());
    auto labels = menuLabels(menuBarModel());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Disable Enhanced Readiness"), labels.end());
    view.activate_action("win.toggle-readiness");
    EXPECT_FALSE(settings->enhancedReadinessEnabled.get());

    // A module item scans that module on the active tab.
    addPageTab(view, "https://example.org/");
    view.activate_action("win.scan", Glib::Variant<Glib::ustring>::create("NoCode"));
    EXPECT_TRUE(view.store()->analysisInProgress.get());
    EXPECT_EQ(view.store()->analysisMessage.get(), "Analyzing No-code & Stack Detection…");
    ASSERT_TRUE(waitUntil([&] { return view.store()->detailModule.get() == SecurityModule::noCode; }));
}

TEST_F(WindowTest, WindowMenuEntriesAndCommands) {
    auto& view = window();
    auto store = view.store();
    const std::vector<std::string> en = {
        "AI Workspace", "--", "New Tab", "New Window", "--", "Show Bookmarks Bar", "Bookmark This Tab",
        "Downloads", "History", "Clear Browsing Data…", "Find in Page…", "--", "Zoom", "[", "Zoom In",
        "Zoom Out", "Actual Size", "]", "Print…", "Developer Tools", "--", "Browser Settings…",
        "Veritaglass Settings…", "--", "Enable Enhanced Readiness", "Enhanced Readiness Settings…",
        "About Morvela"};
    EXPECT_EQ(menuLabels(view.windowMenu()), en);
    const std::vector<std::pair<std::string, std::string>> accels = {
        {"win.new-tab", "<Control>t"},         {"app.new-window", "<Control>n"},
        {"win.toggle-bookmark", "<Control>d"}, {"win.downloads", "<Control>j"},
        {"win.history", "<Control>y"},         {"win.clear-data", "<Shift><Control>BackSpace"},
        {"win.find", "<Control>f"},            {"win.zoom-in", "<Control>plus"},
        {"win.zoom-out", "<Control>minus"},    {"win.zoom-reset", "<Control>0"},
        {"win.print", "<Control>p"},           {"win.browser-settings", "<Control>comma"}};
    for (const auto& [action, accel] : accels) {
        auto got = testApp()->get_accels_for_action(action);
        ASSERT_FALSE(got.empty()) << action;
        EXPECT_TRUE(sameAccelerator(got[0], accel)) << action << " " << got[0];
    }

    store->settings->browserLanguage = "ru";
    settle(view);
    auto ru = menuLabels(view.windowMenu());
    EXPECT_EQ(ru[2], "Новая вкладка");
    EXPECT_EQ(ru[24], "Включить повышенную боеготовность");
    EXPECT_EQ(ru[25], "Настройки повышенной боеготовности…");
    store->settings->browserLanguage = "en";
    settle(view);

    // Sheet entries set the store's sheet.
    const std::vector<std::pair<std::string, PresentedSheet>> sheets = {
        {"downloads", PresentedSheet::downloads},     {"history", PresentedSheet::history},
        {"clear-data", PresentedSheet::clearData},    {"browser-settings", PresentedSheet::browserSettings},
        {"veritaglass-settings", PresentedSheet::veritaglassSettings},
        {"readiness-settings", PresentedSheet::readinessSettings}, {"about", PresentedSheet::about}};
    for (const auto& [action, sheet] : sheets) {
        view.activate_action("win." + action);
        EXPECT_EQ(store->sheet.get(), sheet) << action;
    }
    store->sheet = std::nullopt;

    // Zoom steps go to the active tab's engine, which clamps and stores them.
    auto tab = addPageTab(view, "https://example.org/");
    auto engine = engines.built.back();
    view.activate_action("win.zoom-in");
    EXPECT_EQ(engine->calls.back(), "setZoom 1.10");
    tab->zoom = 1.3;
    view.activate_action("win.zoom-out");
    EXPECT_EQ(engine->calls.back(), "setZoom 1.20");
    view.activate_action("win.zoom-reset");
    EXPECT_EQ(engine->calls.back(), "setZoom 1.00");
    // Without a web view, print and developer tools do nothing.
    view.activate_action("win.print");
    view.activate_action("win.devtools");

    // "New Window" opens a window with its own store; this one is unchanged.
    const auto windows = testApp()->get_windows().size();
    view.activate_action("app.new-window");
    ASSERT_EQ(testApp()->get_windows().size(), windows + 1);
    auto* other = dynamic_cast<BrowserView*>(testApp()->get_windows().front());
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other->store(), store);
    EXPECT_EQ(other->store()->tabs->size(), 1u);
}

TEST_F(WindowTest, LanguageSwitchRetitlesTheWindow) {
    auto& view = window();
    auto store = view.store();
    auto tab = addPageTab(view, "https://example.org/");
    tab->analysis.modify([](PageAnalysisResult& a) {
        a.modules[SecurityModule::scam].status = LightStatus::red;
    });
    store->addTab();
    settle(view);
    EXPECT_EQ(view.navigationBar().addressField().get_placeholder_text(), "Search or enter address");

    store->settings->browserLanguage = "ru";
    ASSERT_TRUE(waitUntil([&] {
        settle(view);
        return view.tabStrip().buttons()[0]->titleText() == "Старт";
    }));
    EXPECT_EQ(view.navigationBar().addressField().get_placeholder_text(), "Введите запрос или адрес");
    EXPECT_EQ(view.statusBar().statusText(), "Готово");
    EXPECT_EQ(view.securityBar().chip(SecurityModule::phishing).nameText(), "Фишинг");
    EXPECT_EQ(view.securityBar().screenChipText(), "Экран чист");
    EXPECT_EQ(view.bookmarksBar().hintText(), "Добавляйте закладки клавишами Ctrl+D");
    EXPECT_EQ(view.webContent().startPage().sessionDefaultText().rfind("По умолчанию в сессии: ", 0), 0u);
    EXPECT_EQ(menuLabels(menuBarModel())[0], "Файл");
    EXPECT_EQ(menuLabels(view.windowMenu())[2], "Новая вкладка");
    // The analyses start again in the new language.
    EXPECT_EQ(tab->analysis->result(SecurityModule::scam).status, LightStatus::pending);
    EXPECT_FALSE(saveSnapshot(view, "russian-interface").empty());

    store->settings->browserLanguage = "en";
    ASSERT_TRUE(waitUntil([&] {
        settle(view);
        return view.tabStrip().buttons()[0]->titleText() == "Start";
    }));
    EXPECT_EQ(menuLabels(menuBarModel())[0], "File");
}
