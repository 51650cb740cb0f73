// The bars of the browser window acting on the store: security chips, bookmarks, find, progress
// and status.
#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "tests/ui/ui_harness.hpp"
#include "ui/sheets/module_detail_view.hpp"
#include "ui/window/security_bar.hpp"
#include "ui/window/status_bar.hpp"
#include "ui/window/ui_text.hpp"

using namespace morvela;
using namespace morvela::test;

namespace {
// Drives a browser window through the WindowTest fixture and checks that its security, bookmarks,
// find, progress and status bars agree with the store. Data flows both ways: a test changes the
// store or a tab, calls settle so that the window catches up, and reads the widgets back; clicks
// and window actions go in the other direction and are checked in the store or in the calls
// recorded by the engines. Without the settle step a widget may still show the earlier state. The
// helper here builds the module results that feed the chips and dots, leaving percentage and
// tracker count empty unless given.
ModuleResult result(LightStatus status, std::string summary = {}, std::optional<int> percent = {},
                    std::optional<int> trackers = {}) {
    ModuleResult r;
    r.status = status;
    r.summary = std::move(summary);
    r.percent = percent;
    r.trackerRequestCount = trackers;
    return r;
}
}  // namespace

TEST_F(WindowTest, ChipNumbersAndAddressTexts) {
    struct Number {
        SecurityModule module;
        ModuleResult result;
        std::string text;
    };
    // For surveillance the tracker count wins over the percentage: 40 with 3 trackers gives "3",
    // and 40 alone gives "40%". Phishing ignores the count, so 5 trackers without a percentage
    // give an empty text. A pending result with neither number is empty too.
    for (const auto& c : std::vector<Number>{
             {SecurityModule::surveillance, result(LightStatus::red, "", 40, 3), "3"},
             {SecurityModule::surveillance, result(LightStatus::red, "", 40), "40%"},
             {SecurityModule::phishing, result(LightStatus::green, "", {}, 5), ""},
             {SecurityModule::phishing, result(LightStatus::green, "", 12), "12%"},
             {SecurityModule::scam, result(LightStatus::pending), ""}}) {
        EXPECT_EQ(chipNumber(c.module, c.result), c.text) << rawValue(c.module);
    }
    struct Address {
        std::string ip, language, text;
    };
    // The two placeholders are translated, while a real address passes through unchanged.
    // "Detecting…" is reworded even in English, where the chip names what it is detecting;
    // "Unavailable" differs from the stored text in Russian only.
    for (const auto& c : std::vector<Address>{{"Detecting…", "en", "Detecting IP…"},
                                              {"Detecting…", "ru", "Определение IP…"},
                                              {"Unavailable", "en", "Unavailable"},
                                              {"Unavailable", "ru", "Недоступно"},
                                              {"203.0.113.7", "ru", "203.0.113.7"}}) {
        EXPECT_EQ(ipChipText(c.ip, c.language), c.text) << c.ip << " " << c.language;
    }
}

TEST_F(WindowTest, ChipsShowTheActiveTabsResultsAndATapRescans) {
    auto& view = window();
    auto store = view.store();
    auto& bar = view.securityBar();
    auto first = addPageTab(view, "https://one.example/");
    first->analysis.modify([](PageAnalysisResult& a) {
        a.modules[SecurityModule::phishing] = result(LightStatus::red, "Login form posts elsewhere", 80);
        a.modules[SecurityModule::surveillance] = result(LightStatus::yellow, "", 40, 3);
        // Removing the entry, rather than setting it to pending, prepares the missing-entry check
        // below. Erasing a key that is not there does nothing, so it does not matter what a new
        // tab starts with.
        a.modules.erase(SecurityModule::cyberRisks);
    });
    // The new tab becomes the active one, so the results given to the first tab now belong to a
    // background tab.
    auto second = addPageTab(view, "https://two.example/");
    second->analysis.modify([](PageAnalysisResult& a) {
        a.modules[SecurityModule::phishing] = result(LightStatus::green, "Nothing suspicious");
    });
    settle(view);

    // The chips show the active (second) tab.
    EXPECT_EQ(bar.chip(SecurityModule::phishing).status(), LightStatus::green);
    EXPECT_EQ(bar.chip(SecurityModule::phishing).get_tooltip_text(), "Nothing suspicious");
    // The first tab holds 3 trackers and this one was given no number, so an empty text shows that
    // nothing leaks over from the background tab.
    EXPECT_EQ(bar.chip(SecurityModule::surveillance).numberText(), "");

    // Selecting the first tab shows its results at once.
    store->select(first);
    settle(view);
    auto& phishing = bar.chip(SecurityModule::phishing);
    EXPECT_EQ(phishing.status(), LightStatus::red);
    // The class is looked up on the first child of the chip's first child, so this line depends on
    // how the chip nests its widgets and has to change with that layout.
    EXPECT_TRUE(phishing.get_first_child()->get_first_child()->has_css_class("status-red"));
    EXPECT_EQ(phishing.nameText(), "Phish");
    EXPECT_EQ(phishing.numberText(), "80%");
    // This result has both 40 percent and 3 trackers; the count is the one shown.
    EXPECT_EQ(bar.chip(SecurityModule::surveillance).numberText(), "3");
    // A missing entry shows the empty pending result, with the raw value as tool tip.
    EXPECT_EQ(bar.chip(SecurityModule::cyberRisks).status(), LightStatus::pending);
    EXPECT_EQ(bar.chip(SecurityModule::cyberRisks).get_tooltip_text(), "CyberRisks");
    // The AI modules without a verified key say so.
    EXPECT_EQ(bar.chip(SecurityModule::aiPage).status(), LightStatus::disabled);
    EXPECT_NE(bar.chip(SecurityModule::aiPage).get_tooltip_text().find("AI analysis is disabled"),
              std::string::npos);

    // A tap runs the module again on the active tab; the manual scan ends in its detail sheet.
    click(bar.chip(SecurityModule::phishing));
    // Nothing waits between the click and this check, so the scan flag has to be up by the time
    // the click returns. The outcome comes later and is waited for on the next line.
    EXPECT_TRUE(store->analysisInProgress.get());
    ASSERT_TRUE(waitUntil([&] { return store->detailModule.get().has_value(); }));
    EXPECT_EQ(*store->detailModule.get(), SecurityModule::phishing);
    // The whole call list is searched because the scan may surround this call with others. The
    // engine built earliest is the one examined, as the tap happened on the page tab opened first.
    EXPECT_NE(std::find(engines.built.front()->calls.begin(), engines.built.front()->calls.end(), "evaluate"),
              engines.built.front()->calls.end());
    settle(view);
    ASSERT_NE(view.detailSheetWindow(), nullptr);
    // Dismissing the window must also clear detailModule. The field and the window describe the
    // same state, so both are checked after settling.
    view.detailSheetWindow()->dismiss();
    settle(view);
    EXPECT_FALSE(store->detailModule.get().has_value());
    EXPECT_EQ(view.detailSheetWindow(), nullptr);

    // On the start page a tap changes nothing.
    store->addTab();
    settle(view);
    click(bar.chip(SecurityModule::scam));
    // On a page tab this flag was already up right after the click, so finding it down here means
    // that no scan was started, not that one is about to start.
    EXPECT_FALSE(store->analysisInProgress.get());
}

// The dots are judged by the pixels drawn in the focused window, not by their style classes: a
// class can sit on the dot while the window still draws another colour.
TEST_F(WindowTest, StatusDotsAreDrawnInTheirTrafficLightColours) {
    auto& view = window();
    auto store = view.store();
    auto& bar = view.securityBar();
    struct Case {
        SecurityModule module;
        std::optional<LightStatus> status;  // none: no result yet
        // The colour name expected from hue(), compared with the pixel that was drawn.
        std::string hue;
    };
    // Green, yellow and red appear on one ordinary module apiece. A missing entry and a pending
    // one must both come out grey, though they reach the chip in different ways.
    const std::vector<Case> cases{
        {SecurityModule::phishing, LightStatus::green, "green"},
        {SecurityModule::scam, LightStatus::yellow, "yellow"},
        {SecurityModule::cyberRisks, LightStatus::red, "red"},
        {SecurityModule::psyOps, std::nullopt, "grey"},
        {SecurityModule::noCode, LightStatus::pending, "grey"},
        // Without a verified key the AI modules are disabled whatever the tab holds.
        {SecurityModule::aiPage, LightStatus::green, "grey"},
    };
    auto tab = addPageTab(view, "https://example.org/");
    tab->analysis.modify([&](PageAnalysisResult& a) {
        for (const auto& c : cases) {
            // A case without a status erases the entry, so the bar has to supply the fallback
            // result itself.
            if (c.status) a.modules[c.module] = result(*c.status, "Checked", 5);
            else a.modules.erase(c.module);
        }
    });
    settle(view);
    // GTK gives an unfocused window the backdrop state, whose style can change colours, so focus
    // has to be in place before a pixel is read.
    ASSERT_TRUE(focusWindow(view));
    for (const auto& c : cases) {
        auto& chip = bar.chip(c.module);
        const auto colour = drawnColourAt(chip.dot());
        // The colour is optional; stopping here keeps the next line from dereferencing an empty
        // one.
        ASSERT_TRUE(colour) << rawValue(c.module);
        EXPECT_EQ(colour->hue(), c.hue) << rawValue(c.module) << " chip dot drawn " << *colour;
    }

    // The detail sheet's large dot, in the sheet's own focused window.
    for (const auto& c : cases) {
        if (c.module == SecurityModule::aiPage) continue;
        // Setting the field opens the detail sheet directly, without the scan that a tap on the
        // chip would run first.
        store->detailModule = c.module;
        settle(view);
        auto* sheet = view.detailSheetWindow();
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(focusWindow(*sheet));
        // A cast to a reference throws std::bad_cast if the sheet holds another view, so the test
        // fails here instead of reading the wrong widget.
        auto& detail = dynamic_cast<ModuleDetailView&>(sheet->content());
        // The sheet may need several turns to show this module. Reading the dot earlier could pick
        // up a colour that belongs to another state.
        ASSERT_TRUE(waitUntil([&] {
            settle(view);
            return detail.module() == c.module;
        })) << rawValue(c.module);
        const auto colour = drawnColourAt(detail.dot());
        ASSERT_TRUE(colour) << rawValue(c.module);
        EXPECT_EQ(colour->hue(), c.hue) << rawValue(c.module) << " detail dot drawn " << *colour;
        sheet->dismiss();
        // The window must be gone before the next case, or detailSheetWindow() could still return
        // the sheet that is closing.
        ASSERT_TRUE(waitUntil([&] {
            settle(view);
            return view.detailSheetWindow() == nullptr;
        }));
    }
}

TEST_F(WindowTest, ScreenSharingAndAddressChipsFollowTheirServices) {
    auto& view = window();
    auto store = view.store();
    auto& bar = view.securityBar();
    // The harness's lookup answers 203.0.113.7.
    ASSERT_TRUE(waitUntil([&] {
        // Settling inside the predicate brings the chip up to date before its text is read again.
        settle(view);
        return bar.ipChipText() == "203.0.113.7";
    }));
    EXPECT_EQ(bar.ipChipIcon(), ui::icon::network);

    // Editing the info in place keeps the address and changes just the VPN flag, so the new icon
    // and the orange class can be put down to that flag.
    store->networkIdentity->info.modify([](UserTelemetryInfo& i) { i.isVPN = true; });
    settle(view);
    EXPECT_EQ(bar.ipChipIcon(), ui::icon::networkVPN);
    EXPECT_TRUE(bar.ipChip().has_css_class("morvela-orange"));
    // The placeholder is stored in English whatever the language; the Russian text expected below
    // comes from translation at display time.
    store->networkIdentity->info.modify([](UserTelemetryInfo& i) {
        i.isVPN = false;
        i.ipAddress = "Unavailable";
    });
    store->settings->browserLanguage = "ru";
    settle(view);
    EXPECT_EQ(bar.ipChipText(), "Недоступно");
    EXPECT_EQ(bar.screenChipText(), "Экран чист");
    store->settings->browserLanguage = "en";

    // Writing the status stands in for a scan of the running programs. The chip shows the tool's
    // name, not the longer description.
    store->remoteDesktop->status = RemoteDesktopStatus{true, "TeamViewer", "TeamViewer is running."};
    settle(view);
    EXPECT_EQ(bar.screenChipText(), "TeamViewer");
    EXPECT_EQ(bar.screenChipIcon(), ui::icon::recording);
    EXPECT_TRUE(bar.screenChip().has_css_class("morvela-red"));

    // The three clicks follow one another without a settle. They all write the same field, so a
    // later request replaces an earlier one instead of queueing behind it.
    click(bar.screenChip());
    EXPECT_EQ(store->sheet.get(), PresentedSheet::remoteDesktop);
    click(bar.ipChip());
    EXPECT_EQ(store->sheet.get(), PresentedSheet::networkInfo);
    click(bar.settingsButton());
    EXPECT_EQ(store->sheet.get(), PresentedSheet::veritaglassSettings);
    // The sheet named last is the one presented.
    settle(view);
    ASSERT_NE(view.sheetWindow(), nullptr);
    EXPECT_EQ(view.sheetWindow()->get_title(), "Veritaglass Settings");
    store->sheet = std::nullopt;
    settle(view);
    // Puts the info back to its detecting state, undoing the values made up above.
    store->networkIdentity->info = UserTelemetryInfo::detecting();
}

TEST_F(WindowTest, BookmarksBarListsOpensAndDeletes) {
    auto& view = window();
    auto store = view.store();
    // The hint and the menu counts below need an empty list to start from.
    store->bookmarks->clear();
    settle(view);
    auto& bar = view.bookmarksBar();
    EXPECT_TRUE(bar.hintShown());
    EXPECT_EQ(bar.hintText(), "Add bookmarks with Ctrl+D");
    EXPECT_TRUE(bar.menus().empty());
    // A widget has height 0 until it is laid out, so the reference height is taken after that.
    ASSERT_TRUE(waitUntil([&] { return bar.get_height() > 0; }));
    const int barHeight = bar.get_height();
    EXPECT_EQ(barHeight, 27);  // 28 with its divider

    addPageTab(view, "https://a.example/");
    // Two bookmarks get the same title on purpose: they must stay separate entries, told apart by
    // address.
    store->activeTab()->title = "Same";
    // The action works on the active tab, which is why a page tab is added and titled before each
    // use.
    view.activate_action("win.toggle-bookmark");
    addPageTab(view, "https://b.example/");
    store->activeTab()->title = "Same";
    view.activate_action("win.toggle-bookmark");
    addPageTab(view, "https://c.example/");
    store->activeTab()->title = "Third";
    view.activate_action("win.toggle-bookmark");
    settle(view);
    EXPECT_FALSE(bar.hintShown());
    ASSERT_EQ(bar.menus().size(), 3u);
    // With equal titles on the first two buttons, the tool tip is what tells them apart, so it has
    // to carry the address.
    EXPECT_EQ(bar.menus()[0]->get_tooltip_text(), "https://a.example/");
    EXPECT_EQ(bar.menus()[1]->get_tooltip_text(), "https://b.example/");
    EXPECT_EQ(menuLabels(bar.menus()[0]->menu()),
              (std::vector<std::string>{"Open", "Open in New Tab", "--", "Delete"}));
    // The bookmark buttons fit the bar: it keeps its height once it holds bookmarks.
    ASSERT_TRUE(waitUntil([&] {
        settle(view);
        return bar.menus()[0]->get_height() > 0;
    }));
    EXPECT_EQ(bar.get_height(), barHeight);
    EXPECT_LE(bar.menus()[0]->get_height(), barHeight);
    EXPECT_FALSE(saveSnapshot(bar, "bookmarks-bar").empty());

    // "Open" loads it in the active tab; "Open in New Tab" adds a tab.
    const auto tabsBefore = store->tabs->size();
    // The engine built last belongs to the third page, whose tab is active, so that engine
    // receives the load of the first bookmark.
    bar.menus()[0]->openHere();
    EXPECT_EQ(engines.built.back()->calls.back(), "load https://a.example/");
    bar.menus()[0]->openInNewTab();
    EXPECT_EQ(store->tabs->size(), tabsBefore + 1);
    EXPECT_EQ(store->activeTab()->url->absoluteString(), "https://a.example/");

    // Deleting the second keeps the first and the third, in order, in the file too.
    bar.menus()[1]->remove();
    // The bar is read again after settling, because the removal changes the list of menus: what
    // was at index 2 moves to index 1.
    settle(view);
    ASSERT_EQ(bar.menus().size(), 2u);
    EXPECT_EQ(bar.menus()[0]->item().url, "https://a.example/");
    EXPECT_EQ(bar.menus()[1]->item().url, "https://c.example/");
    // Reading the file back shows that the removal was saved. Searching for host names keeps the
    // check independent of the file's exact layout.
    const auto file = files::readWhole(store->bookmarks->file);
    ASSERT_TRUE(file.has_value());
    EXPECT_NE(file->find("a.example"), std::string::npos);
    EXPECT_EQ(file->find("b.example"), std::string::npos);
    EXPECT_NE(file->find("c.example"), std::string::npos);

    // The window menu's switch hides the bar.
    view.activate_action("win.show-bookmarks");
    settle(view);
    EXPECT_FALSE(bar.get_visible());
    // The switch is kept in the settings and the bar's visibility follows it, so both are checked;
    // the second activation turns it on again.
    EXPECT_FALSE(store->settings->showBookmarks.get());
    view.activate_action("win.show-bookmarks");
    settle(view);
    EXPECT_TRUE(bar.get_visible());
    store->bookmarks->clear();
}

TEST_F(WindowTest, FindBarSearchesTheActiveTab) {
    auto& view = window();
    auto store = view.store();
    auto& find = view.findBar();
    addPageTab(view, "https://example.org/");
    // The engine built last belongs to the tab just added; the searches below must reach this one.
    auto engine = engines.built.back();
    EXPECT_FALSE(find.get_visible());
    view.activate_action("win.find");
    settle(view);
    ASSERT_TRUE(find.get_visible());

    find.field().set_text("needle");
    // The typed text reaches the store without Return and without a settle.
    EXPECT_EQ(store->findText.get(), "needle");
    pressReturn(find.field());
    settle(view);
    EXPECT_EQ(engine->calls.back(), "find needle");
    EXPECT_EQ(find.resultText(), "No matches");
    // Until this is set the test engine reports no match. From here on a search succeeds, so the
    // shown outcome must change with the engine's answer.
    engine->findAnswer = true;
    click(find.previousButton());
    settle(view);
    EXPECT_EQ(engine->calls.back(), "find back needle");
    EXPECT_EQ(find.resultText(), "Match found");
    click(find.nextButton());
    EXPECT_EQ(engine->calls.back(), "find needle");

    // Closing keeps the text and the outcome for the next time.
    click(find.closeButton());
    settle(view);
    EXPECT_FALSE(find.get_visible());
    view.activate_action("win.find");
    settle(view);
    EXPECT_EQ(find.field().get_text(), "needle");
    EXPECT_EQ(find.resultText(), "Match found");
}

TEST_F(WindowTest, ProgressStripShowsTheScanAndCancelHidesIt) {
    auto& view = window();
    auto store = view.store();
    // No scan is running: the strip has to appear from these two store fields alone. The message
    // contains a bare ampersand, which Pango markup does not accept, so it must come through as
    // plain text.
    store->analysisMessage = "Analyzing Scam & Classifieds Fraud…";
    store->analysisInProgress = true;
    settle(view);
    ASSERT_TRUE(view.analysisProgress().get_visible());
    EXPECT_EQ(view.analysisProgress().messageText(), "Analyzing Scam & Classifieds Fraud…");
    click(view.analysisProgress().cancelButton());
    settle(view);
    // The button clears the flag in the store, and the strip then hides because of the flag.
    EXPECT_FALSE(store->analysisInProgress.get());
    EXPECT_FALSE(view.analysisProgress().get_visible());
}

TEST_F(WindowTest, StatusBarTextsAndTheMemoryBudgetMenu) {
    // 1288490189 bytes divided by 1024 three times is just over 1.2, hence "1.2 GB". Russian
    // translates the words but keeps the units.
    EXPECT_EQ(memoryLine(1288490189ull, 2048, 3, "en"), "RAM ≥ 1.2 GB · budget 2048 MB · sleeping 3");
    EXPECT_EQ(memoryLine(1288490189ull, 2048, 3, "ru"), "ОЗУ ≥ 1.2 GB · бюджет 2048 MB · спят 3");
    EXPECT_EQ(formatMemory(0), "0 bytes");
    EXPECT_EQ(formatMemory(512 * 1024), "512 KB");
    // 3 * 1024 * 1024 / 2 is 1572864 bytes, one and a half megabytes; the fraction is shown here,
    // while 512 KB has none.
    EXPECT_EQ(formatMemory(3 * 1024 * 1024 / 2), "1.5 MB");
    EXPECT_EQ(trackerEventsTitle(1, "en"), "1 tracker events");
    EXPECT_EQ(trackerEventsTitle(1, "ru"), "Событий трекеров: 1");

    auto& view = window();
    auto store = view.store();
    auto& bar = view.statusBar();
    auto tab = addPageTab(view, "https://example.org/");
    tab->statusText = "Loading…";
    tab->downloadedBytes = 0;
    // 1536 / 1024 is 1.5, hence "1.5 KB". Zero traffic reads "0 B", unlike the "0 bytes" of
    // formatMemory, so the two texts have separate rules.
    tab->uploadedBytes = 1536;
    settle(view);
    EXPECT_EQ(bar.statusText(), "Loading…");
    EXPECT_EQ(bar.trafficText(), "↓ 0 B  ↑ 1.5 KB");
    EXPECT_FALSE(bar.trackerButton().get_visible());
    EXPECT_EQ(bar.productText(), "Morvela · WebKit");

    TelemetryTransmission t;
    t.trackerName = "Example Analytics";
    // One transmission is enough to bring up the button. It turns red only once a refusal of
    // cookies is recorded on the tab as well.
    tab->transmissions = {t};
    settle(view);
    ASSERT_TRUE(bar.trackerButton().get_visible());
    EXPECT_EQ(bar.trackerButton().get_label(), "1 tracker events");
    EXPECT_FALSE(bar.trackerButton().has_css_class("morvela-red"));
    tab->cookieConsentDenied = true;
    settle(view);
    EXPECT_TRUE(bar.trackerButton().has_css_class("morvela-red"));
    click(bar.trackerButton());
    EXPECT_EQ(store->sheet.get(), PresentedSheet::telemetry);
    store->sheet = std::nullopt;

    // Without an active tab: "Ready", and no events or traffic.
    store->activeTabID = std::nullopt;
    settle(view);
    EXPECT_EQ(bar.statusText(), "Ready");
    EXPECT_FALSE(bar.trackerButton().get_visible());
    EXPECT_EQ(bar.trafficText(), "");

    // The budget menu: a check mark on the current budget, in every window.
    auto& governor = *store->memory;
    governor.setLimitMB(2048);
    settle(view);
    EXPECT_EQ(menuLabels(bar.memoryMenu()),
              (std::vector<std::string>{"512 MB", "1024 MB", "2048 MB ✓", "4096 MB", "8192 MB", "--",
                                        "Reclaim inactive tabs now"}));
    // Index 4 is the 8192 MB entry. Its action carries the megabytes as an integer, the same type
    // the Variant below has to have.
    EXPECT_EQ(menuActions(bar.memoryMenu())[4], "memory.budget(8192)");
    auto& other = window();
    bar.activate_action("memory.budget", Glib::Variant<int>::create(8192));
    // The limit changes at once; only the menus and the button text need the settling that
    // follows.
    EXPECT_EQ(governor.limitMB(), 8192);
    settle(view);
    settle(other);
    // The choice was made in the first window, yet this one must move its check mark too, because
    // both windows show one budget.
    EXPECT_EQ(menuLabels(other.statusBar().memoryMenu())[4], "8192 MB ✓");
    EXPECT_EQ(menuLabels(bar.memoryMenu())[2], "2048 MB");
    EXPECT_NE(bar.memoryButton().get_label().find("budget 8192 MB"), std::string::npos);
    EXPECT_NE(bar.memoryButton().get_tooltip_text().find("Soft memory budget."), std::string::npos);

    // Reclaiming asks the governor for a pass under pressure; it ends by itself.
    bar.activate_action("memory.reclaim");
    EXPECT_TRUE(waitUntil([&] { return !governor.busy.get(); }));
    // Returns the budget to the value set at the start of this part, so the larger one does not
    // stay behind.
    governor.setLimitMB(2048);
}
