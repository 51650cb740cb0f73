/*
 * Tests the browser window's store with fake engines and a scheduler that is turned by hand. A
 * store is created from the defaults and files a test has prepared; then its observable values are
 * changed and the effects read back. Some effects are immediate and others wait for the next turn,
 * so a check placed before runPending() is as much part of a test as the one after it. Services
 * are shared between stores, and tests call resetShared() where a new store must start from
 * changed defaults. StartupGate adds a second delay, for work held until the first frame.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "core/browser_store.hpp"
#include "platform/files.hpp"
#include "platform/startup.hpp"
#include "tests/support/fake_engine.hpp"
#include "tests/support/test_env.hpp"

using namespace morvela;
using morvela::test::FakeEngineFactory;

class BrowserStoreTest : public test::CoreEnv {
protected:
    void SetUp() override {
        CoreEnv::SetUp();
        // Must happen before a test creates a store, so that every engine a tab asks for is a fake
        // one that records its calls.
        engines.install();
    }
    // Returns the last tab, which is the new one only if the store accepted it. While the hosts
    // block is active addTab() does nothing, so this helper is not for that state.
    std::shared_ptr<BrowserTab> addPageTab(BrowserStore& s, const std::string& address) {
        s.addTab(*Url::parse(address));
        return s.tabs->back();
    }
    FakeEngineFactory engines;
};

TEST_F(BrowserStoreTest, StartUpOpensOneStartPageTabAndAsksForReadinessOnTheNextTurn) {
    auto store = BrowserStore::create();
    ASSERT_EQ(store->tabs->size(), 1u);
    auto tab = store->activeTab();
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->isStartPage.get());
    EXPECT_EQ(tab->statusText.get(), "Ready");
    EXPECT_EQ(store->addressText.get(), "");
    // A start page is drawn without a web engine; one is built only when a tab gets an address.
    EXPECT_TRUE(engines.built.empty());
    // All services are connected at once because the gate is open here; with the gate held the
    // count is 11.
    EXPECT_EQ(store->serviceSubscriptionCount(), 12u);
    ASSERT_EQ(store->memory->stores.size(), 1u);
    // The memory service keeps only a weak pointer, so being listed there does not keep a closed
    // window's store alive.
    EXPECT_EQ(store->memory->stores[0].store.lock(), store);

    EXPECT_EQ(store->sheet.get(), std::nullopt);  // not at once
    scheduler->runPending();
    EXPECT_EQ(store->sheet.get(), PresentedSheet::readinessSettings);
}

TEST_F(BrowserStoreTest, ConfiguredReadinessPresentsNothingAndAReleasedStoreIgnoresLateWork) {
    defaults->set("enhancedReadinessConfigured", true);
    auto store = BrowserStore::create();
    scheduler->runPending();
    EXPECT_EQ(store->sheet.get(), std::nullopt);

    // Back to the first-run state, so that the second store does queue its sheet before it is
    // released.
    defaults->set("enhancedReadinessConfigured", false);
    resetShared();
    auto second = BrowserStore::create();
    std::weak_ptr<BrowserStore> weak = second;
    second.reset();
    // The queued block must not own the store, or it would still be alive here.
    EXPECT_TRUE(weak.expired());
    scheduler->runPending();  // the queued sheet block finds no store
}

TEST_F(BrowserStoreTest, AIModulesLeaveTheAutomaticSetWithoutAKey) {
    struct Case {
        nlohmann::json stored;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {nlohmann::json::array({"Phishing", "AiPage"}), {"Phishing"}},
        {nlohmann::json::array({"AiSection"}), {}},
        {nlohmann::json::array(), {}},
    };
    for (const auto& c : cases) {
        defaults->set("autoScanModules", c.stored);
        resetShared();
        // Counted before the store exists, so that the write made during its creation shows up as
        // an increase.
        const int writes = defaults->writes;
        auto store = BrowserStore::create();
        EXPECT_EQ(defaults->stringArray("autoScanModules"), c.expected);
        EXPECT_GT(defaults->writes, writes);  // written back even when nothing changed
    }
}

// The browser's own start holds back what the first frame does not need; the window gets its
// start-page tab at once and the rest follows, in start-up order, once the frame is drawn.
TEST_F(BrowserStoreTest, WorkHeldForTheFirstFrameRunsInOrderAfterIt) {
    // Opens the gate again however the test ends, also when an ASSERT returns early. In the normal
    // case release() has already been called by then, so the second call must do no harm.
    struct Gate {
        Gate() { StartupGate::hold(); }
        ~Gate() { StartupGate::release(); }
    } gate;
    defaults->set("autoScanModules", nlohmann::json::array({"Phishing", "AiPage"}));
    int lookups = 0;
    // Counts the requests and never answers them, so no network is needed and no late reply can
    // change the store.
    NetworkIdentityService::setFetcherForTesting(
        [&](const std::string&, Duration, std::function<void(NetworkIdentityService::Reply)>) { ++lookups; });
    resetShared();
    auto store = BrowserStore::create();
    ASSERT_EQ(store->tabs->size(), 1u);
    EXPECT_TRUE(store->activeTab()->isStartPage.get());
    EXPECT_EQ(store->serviceSubscriptionCount(), 11u);  // the readiness subscription waits
    // Removing the AI modules is held back too: the stored list still has both entries.
    EXPECT_EQ(defaults->stringArray("autoScanModules"), (std::vector<std::string>{"Phishing", "AiPage"}));
    scheduler->runPending();
    EXPECT_EQ(store->sheet.get(), std::nullopt);  // the first-run sheet waits for the frame too
    EXPECT_EQ(lookups, 0);  // the public-address lookup waits

    // The held work runs inside this call, so the subscription and the cleaned list can be checked
    // at once. The sheet and the address lookup are only queued by it and need one more turn.
    StartupGate::release();
    EXPECT_EQ(store->serviceSubscriptionCount(), 12u);
    EXPECT_EQ(defaults->stringArray("autoScanModules"), std::vector<std::string>{"Phishing"});
    scheduler->runPending();
    EXPECT_EQ(store->sheet.get(), PresentedSheet::readinessSettings);
    EXPECT_EQ(lookups, 1);
}

TEST_F(BrowserStoreTest, ServiceChangesAreForwardedOnTheNextTurnAndTabChangesAtOnce) {
    defaults->set("enhancedReadinessConfigured", true);
    auto store = BrowserStore::create();
    // Clears what start-up has queued, so that the counter below sees only this test's changes.
    scheduler->runPending();
    int announced = 0;
    auto sub = store->objectWillChange.connect([&] { ++announced; });

    // Assigning an empty list to an empty list still announces a change; these two assignments
    // give the count of 2.
    store->bookmarks->items = {};
    store->history->items = {};
    EXPECT_EQ(announced, 0);
    scheduler->runPending();
    EXPECT_EQ(announced, 2);  // one block per announcement, nothing merged

    // No runPending() here: a tab's change reaches the store's listeners inside the assignment,
    // taking the count from 2 to 3.
    store->activeTab()->title = "x";
    EXPECT_EQ(announced, 3);

    // This pointer keeps the tab alive after it is closed, so that its title can still be changed
    // below.
    auto closed = store->activeTab();
    // Opened first so that closing the other tab does not leave the window empty.
    store->addTab();
    store->closeTab(closed);
    announced = 0;
    closed->title = "gone";
    EXPECT_EQ(announced, 0);  // a closed tab is no longer forwarded
}

TEST_F(BrowserStoreTest, LanguageReapplicationSkipsTheCurrentValueAndRunsOnTheNextTurn) {
    defaults->set("enhancedReadinessConfigured", true);
    auto store = BrowserStore::create();
    auto start = store->activeTab();
    auto page = addPageTab(*store, "https://news.example/");
    // A title of its own, in contrast to `fresh`, which keeps the default one; only default titles
    // are translated.
    page->title = "Daily News";
    page->statusText = "Could not connect";
    auto fresh = addPageTab(*store, "https://b.example/");
    TelemetryTransmission t;
    t.trackerName = "Tracker";
    // One recorded transmission, which should still be counted after the analysis results have
    // been reset.
    page->transmissions = {t};
    page->analysis.modify([](auto& a) { a.modules[SecurityModule::scam].status = LightStatus::red; });
    store->findResult = "Match found";
    store->analysisInProgress = true;
    store->detailModule = SecurityModule::scam;
    // Drains the announcements queued so far, so that the next turns show only the effect of the
    // language.
    scheduler->runPending();

    SettingsStore::shared()->browserLanguage = "en";  // unchanged: nothing happens
    scheduler->runPending();
    EXPECT_EQ(store->findResult.get(), "Match found");

    SettingsStore::shared()->browserLanguage = "ru";
    EXPECT_EQ(start->title.get(), "Start");  // not at once
    scheduler->runPending();
    EXPECT_EQ(start->title.get(), "Старт");
    EXPECT_EQ(fresh->title.get(), "Новая вкладка");
    EXPECT_EQ(page->title.get(), "Daily News");
    // Unlike the title, the status is replaced whatever it said, here an old connection error.
    EXPECT_EQ(page->statusText.get(), "Готово");
    EXPECT_EQ(store->findResult.get(), "");
    EXPECT_FALSE(store->analysisInProgress.get());
    EXPECT_EQ(store->detailModule.get(), std::nullopt);
    EXPECT_EQ(page->analysis->result(SecurityModule::scam).status, LightStatus::pending);
    // The results are rebuilt, not just emptied: scam falls back from red to pending, while
    // surveillance is counted again from the tab's one transmission. The tab without any gets the
    // plain pending result.
    EXPECT_EQ(page->analysis->result(SecurityModule::surveillance).trackerRequestCount, 1);
    EXPECT_EQ(fresh->analysis->result(SecurityModule::surveillance), ModuleResult::emptyPending());
}

TEST_F(BrowserStoreTest, TabOperations) {
    defaults->set("enhancedReadinessConfigured", true);
    auto store = BrowserStore::create();
    int windowCloses = 0;
    store->closeWindow = [&] { ++windowCloses; };
    auto t0 = store->activeTab();
    auto t1 = addPageTab(*store, "https://one.example/");
    auto t2 = addPageTab(*store, "https://two.example/");
    EXPECT_EQ(store->activeTab(), t2);
    EXPECT_EQ(store->addressText.get(), "https://two.example/");
    // Three tabs but two engines, because the first tab is a start page.
    EXPECT_EQ(engines.built.size(), 2u);
    EXPECT_EQ(engines.built[0]->calls, (std::vector<std::string>{"load https://one.example/"}));

    // The active tab is at index 2 of 3, so a step of 1 points past the end and is ignored. The
    // step of -2 below lands exactly on index 0.
    store->selectRelative(1);  // no wrap-around
    EXPECT_EQ(store->activeTab(), t2);
    store->selectRelative(-2);
    EXPECT_EQ(store->activeTab(), t0);
    EXPECT_EQ(store->addressText.get(), "");

    store->select(t1);
    // Closing index 1 moves the tab at index 2 into its place, and that one is selected.
    store->closeTab(t1);  // the following tab becomes active
    EXPECT_EQ(engines.built[0]->calls.back(), "shutdown");
    EXPECT_EQ(store->activeTab(), t2);
    // The test's own pointer is still valid, but the tab is no longer in the list, so the call
    // must not shut anything down or change the selection.
    store->closeTab(t1);  // not there any more: nothing
    store->closeTab(t0);  // not active: selection stays
    EXPECT_EQ(store->activeTab(), t2);
    EXPECT_EQ(windowCloses, 0);
    store->closeTab(t2);
    EXPECT_TRUE(store->tabs->empty());
    EXPECT_EQ(store->activeTab(), nullptr);
    // The window is asked to close once, and only when its last tab has gone.
    EXPECT_EQ(windowCloses, 1);
}

TEST_F(BrowserStoreTest, HostsFindingsStopEveryTabAndAnEmptyListReopensAStartPage) {
    defaults->set("enhancedReadinessConfigured", true);
    auto store = BrowserStore::create({hostsFile});
    auto page = addPageTab(*store, "https://mail.example/");
    page->isLoading = true;
    SettingsStore::shared()->enhancedReadinessEnabled = true;
    // The findings are set directly on the service. The store reacts within the assignment, so the
    // checks below need no turn of the scheduler.
    store->hostsIntegrity->suspiciousOverrides = {HostsOverride{3, "203.0.113.9", "gmail.com"}};
    EXPECT_TRUE(store->hostsBlockActive());
    EXPECT_EQ(engines.built.back()->calls.back(), "stop");
    // The block covers every tab, including the start page, which has no engine to stop.
    for (const auto& t : store->tabs.get()) {
        EXPECT_FALSE(t->isLoading.get());
        EXPECT_EQ(t->statusText.get(), "Blocked by hosts integrity protection");
    }
    const auto count = store->tabs->size();
    store->addTab();  // refused while the block holds
    EXPECT_EQ(store->tabs->size(), count);

    // Goes through a copy, since closeTab() removes elements from the list it would otherwise be
    // walking.
    for (const auto& t : std::vector(store->tabs.get())) store->closeTab(t);
    // Lifting the block with no tabs left opens a start page at once, so the window does not stay
    // empty.
    store->hostsIntegrity->suspiciousOverrides = {};
    ASSERT_EQ(store->tabs->size(), 1u);
    EXPECT_TRUE(store->activeTab()->isStartPage.get());
}

// The store checks the hosts file it is given; one that redirects a trusted domain at start-up
// leaves the window without a tab until a clean check.
TEST_F(BrowserStoreTest, StartUpWithTheHostsBlockAlreadyActiveOpensNoTab) {
    defaults->set("enhancedReadinessConfigured", true);
    defaults->set("enhancedReadinessEnabled", true);
    resetShared();
    // The second line sends a trusted domain to another address, which is what the check looks
    // for.
    ASSERT_TRUE(files::writeAtomically(hostsFile, "127.0.0.1 localhost\n203.0.113.9 gmail.com\n"));
    auto store = BrowserStore::create({hostsFile});
    EXPECT_EQ(store->hostsIntegrity->hostsPath(), hostsFile);
    EXPECT_TRUE(store->hostsBlockActive());
    EXPECT_TRUE(store->tabs->empty());
    EXPECT_EQ(store->activeTab(), nullptr);
    // Three ways of opening a page are tried, and each must be refused without creating a tab or
    // an engine.
    store->navigate(std::string("example.com"));
    store->open("https://example.com/");
    store->addTab();
    EXPECT_TRUE(store->tabs->empty());
    EXPECT_TRUE(engines.built.empty());

    ASSERT_TRUE(files::writeAtomically(hostsFile, "127.0.0.1 localhost\n"));
    // The check runs synchronously, and its clean result both lifts the block and opens the start
    // page.
    store->hostsIntegrity->checkNow();
    ASSERT_EQ(store->tabs->size(), 1u);
    EXPECT_TRUE(store->activeTab()->isStartPage.get());
    // Without a file of its own a store checks the system's (not read here: readiness is off).
    store->settings->enhancedReadinessEnabled = false;
    EXPECT_EQ(BrowserStore::create()->hostsIntegrity->hostsPath(), "/etc/hosts");
}

// At the browser's own start the hosts file is read only after the first frame, so the window has
// opened its start page by then. A check that finds a redirect drops that page, as if the check had
// come first; a page the user opened meanwhile is never dropped; a clean file changes nothing.
TEST_F(BrowserStoreTest, TheFirstHostsCheckAfterTheFirstFrameDropsOnlyAnUntouchedStartPage) {
    defaults->set("enhancedReadinessConfigured", true);
    defaults->set("enhancedReadinessEnabled", true);
    // `openPageFirst` tells whether the user navigates before the gate opens; `tabsAfter` and
    // `blocked` are the state expected once the check has run.
    struct Case {
        const char* hosts;
        bool openPageFirst;
        size_t tabsAfter;
        bool blocked;
    };
    const Case cases[] = {
        {"127.0.0.1 localhost\n203.0.113.9 gmail.com\n", false, 0, true},
        {"127.0.0.1 localhost\n203.0.113.9 gmail.com\n", true, 1, true},
        {"127.0.0.1 localhost\n", false, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hosts);
        ASSERT_TRUE(files::writeAtomically(hostsFile, c.hosts));
        resetShared();
        // Emptied for each case, so that the later check for no engines is not upset by the page
        // opened in another case.
        engines.built.clear();
        // Must come before the store is created, which would otherwise read the hosts file
        // straight away.
        StartupGate::hold();
        auto store = BrowserStore::create({hostsFile});
        ASSERT_EQ(store->tabs->size(), 1u);
        EXPECT_TRUE(store->activeTab()->isStartPage.get());
        EXPECT_FALSE(store->hostsBlockActive());  // not read before the first frame
        // Navigates in the existing tab, so the count stays at 1, but the tab is no longer a start
        // page and must survive the check.
        if (c.openPageFirst) store->navigate(std::string("example.com"));

        // Runs the held hosts check inside the call; its result can be read on the next line.
        StartupGate::release();
        EXPECT_EQ(store->hostsBlockActive(), c.blocked);
        EXPECT_EQ(store->tabs->size(), c.tabsAfter);
        if (c.tabsAfter == 0) {
            EXPECT_EQ(store->activeTab(), nullptr);
            EXPECT_TRUE(engines.built.empty());
            // A clean check later opens the start page.
            ASSERT_TRUE(files::writeAtomically(hostsFile, "127.0.0.1 localhost\n"));
            store->hostsIntegrity->checkNow();
            ASSERT_EQ(store->tabs->size(), 1u);
            EXPECT_TRUE(store->activeTab()->isStartPage.get());
        } else {
            EXPECT_NE(store->activeTab(), nullptr);
            // In the second case the tab holds the user's page, in the third it is still the start
            // page.
            EXPECT_EQ(store->activeTab()->isStartPage.get(), !c.openPageFirst);
        }
    }
}

TEST_F(BrowserStoreTest, ActiveTabIsNoneForAnUnknownID) {
    auto store = BrowserStore::create();
    // An id that belongs to no tab must give none, not fall back to the first or last one.
    store->activeTabID = std::string("00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(store->activeTab(), nullptr);
}

TEST_F(BrowserStoreTest, LoadsBookmarksAndHistoryAtStartUp) {
    const std::string dir = files::dataHome() + "/Morvela";
    ASSERT_TRUE(files::makeDirectories(dir));
    // Written before the store is created, since both lists are read at that point.
    ASSERT_TRUE(files::writeAtomically(
        dir + "/bookmarks.json",
        R"([{"id":"1B4E28BA-2FA1-11D2-883F-B9A761BDE3FB","title":"Ex","url":"https:\/\/example.com\/","addedAt":700000000.5}])"));
    ASSERT_TRUE(files::writeAtomically(dir + "/history.json", "not json"));
    auto store = BrowserStore::create();
    ASSERT_EQ(store->bookmarks->items->size(), 1u);
    EXPECT_EQ(store->bookmarks->items->front().url, "https://example.com/");
    // An unreadable history only empties its own list; the bookmarks beside it load as usual.
    EXPECT_TRUE(store->history->items->empty());
}

TEST(FormatBytes, Table) {
    // Russian uses a decimal comma, so this shows that the output keeps its point whatever the
    // locale. setlocale() returns null when the locale is not installed, and the table is then
    // checked in the current one.
    const char* ru = std::setlocale(LC_ALL, "ru_RU.UTF-8");
    // The unit is chosen before rounding: 1048575 is still below a megabyte, and 1048575 / 1024 =
    // 1023.999 is then shown as 1024.0 KB. Negative numbers are below 1024 and stay in bytes.
    // INT64_MAX divided by 2^30 rounds to 2^33 = 8589934592.
    const std::pair<int64_t, std::string> cases[] = {
        {0, "0 B"},          {-5, "-5 B"},           {1023, "1023 B"},
        {1024, "1.0 KB"},    {1536, "1.5 KB"},       {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"}, {1073741823, "1024.0 MB"}, {1073741824, "1.00 GB"},
        {INT64_MAX, "8589934592.00 GB"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(BrowserStore::formatBytes(n), text) << n;
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    if (ru) std::setlocale(LC_ALL, "C");
}
