#include <gtest/gtest.h>

#include <cmath>

#include "core/browser_store.hpp"
#include "tests/support/fake_engine.hpp"
#include "tests/support/test_env.hpp"

using namespace morvela;
using morvela::test::FakeEngineFactory;

class NavigationTest : public test::CoreEnv {
protected:
    // The defaults and the fake factory are in place before the store is created, so the store
    // starts with the readiness setup marked as done and its first page gets a fake engine.
    void SetUp() override {
        CoreEnv::SetUp();
        defaults->set("enhancedReadinessConfigured", true);
        engines.install();
        store = BrowserStore::create({hostsFile});
    }
    void TearDown() override {
        store.reset();
        // The remover outlives a single test, and one test installs a lambda that refers to its
        // own locals; clearing it keeps that lambda out of later tests.
        setWebsiteDataRemover(nullptr);
        CoreEnv::TearDown();
    }
    // The last address the active tab's engine was asked to load, or "".
    std::string lastLoad() {
        if (engines.built.empty()) return "";
        // Walks the newest engine's log backwards, so the latest load wins. The newest engine
        // stands in for the active tab's, which holds as long as a test does not go back to an
        // older tab.
        for (auto it = engines.built.back()->calls.rbegin(); it != engines.built.back()->calls.rend(); ++it) {
            if (it->rfind("load ", 0) == 0) return it->substr(5);
        }
        return "";
    }
    // Puts the store in the blocked state directly, with the feature switched on and one override
    // for gmail.com. The block is not limited to that host: the test using it is refused
    // other.example.
    void blockHosts() {
        store->settings->enhancedReadinessEnabled = true;
        store->hostsIntegrity->suspiciousOverrides = {HostsOverride{1, "203.0.113.1", "gmail.com"}};
    }
    FakeEngineFactory engines;
    std::shared_ptr<BrowserStore> store;
};

TEST_F(NavigationTest, NavigateTurnsTypedTextIntoAnAddressOrASearch) {
    // Expected searches come from the same searchURL the cases are compared with, so the table
    // pins when a search is chosen, not how its address is spelled.
    const auto search = [](const char* q) { return searchURL(SessionProvider::google, q).absoluteString(); };
    // Surrounding whitespace is trimmed, localhost gets http where other bare hosts get https, and
    // a port does not count as a scheme. A colon alone makes no address ("note: buy milk"), nor
    // does a dot after a space ("hello world.com").
    const std::pair<const char*, std::string> cases[] = {
        {"example.com", "https://example.com"},
        {"  example.com/a \n", "https://example.com/a"},
        {"localhost:8080", "http://localhost:8080"},
        {"example.com:8443/x", "https://example.com:8443/x"},
        {"https://example.com/", "https://example.com/"},
        {"note: buy milk", search("note: buy milk")},
        {"hello", search("hello")},
        {"hello world.com", search("hello world.com")},
    };
    for (const auto& [typed, expected] : cases) {
        store->navigate(std::string(typed));
        EXPECT_EQ(lastLoad(), expected) << typed;
        EXPECT_EQ(store->addressText.get(), expected) << typed;
        auto tab = store->activeTab();
        EXPECT_FALSE(tab->isStartPage.get());
        EXPECT_EQ(tab->url->absoluteString(), expected);
        EXPECT_EQ(tab->statusText.get(), "Loading…");
    }
    EXPECT_EQ(store->pendingAIPrompt.get(), "");  // a search engine leaves the prompt alone
}

TEST_F(NavigationTest, NavigateUsesTheAddressFieldAndIgnoresBlankText) {
    // Without an argument navigate() takes its text from addressText, then writes the completed
    // address back to it.
    store->addressText = std::string("example.org");
    store->navigate();
    EXPECT_EQ(lastLoad(), "https://example.org");
    const auto loads = engines.built.back()->calls.size();
    store->navigate(std::string("  \n\t "));
    EXPECT_EQ(engines.built.back()->calls.size(), loads);
    EXPECT_EQ(store->addressText.get(), "https://example.org");
}

TEST_F(NavigationTest, StartAddressShowsTheStartPageAndAIProvidersKeepTheQuestion) {
    store->sessionSearch->provider = SessionProvider::chatgpt;
    store->navigate(std::string("is this site safe?"));
    EXPECT_EQ(store->pendingAIPrompt.get(), "is this site safe?");
    EXPECT_EQ(lastLoad(), searchURL(SessionProvider::chatgpt, "is this site safe?").absoluteString());

    store->sessionSearch->provider = SessionProvider::google;
    store->navigate(std::string("weather"));
    // The google search neither sets nor clears the prompt, so the chatgpt question is still
    // there; going to the start page is what empties it.
    EXPECT_EQ(store->pendingAIPrompt.get(), "is this site safe?");

    store->navigate(std::string("morvela://start"));
    auto tab = store->activeTab();
    EXPECT_TRUE(tab->isStartPage.get());
    EXPECT_EQ(tab->residentEngine, nullptr);
    EXPECT_EQ(store->addressText.get(), "");
    EXPECT_EQ(store->pendingAIPrompt.get(), "");
}

TEST_F(NavigationTest, OpenLoadsBookmarkedAddressesUnchanged) {
    // The tab is captured before opening, so the later checks show that open() reuses this tab
    // instead of adding one.
    auto tab = store->activeTab();
    ASSERT_TRUE(tab->isStartPage.get());
    store->addressText = std::string("typed");
    store->open("https://bookmarked.example/path");
    EXPECT_FALSE(tab->isStartPage.get());
    EXPECT_EQ(lastLoad(), "https://bookmarked.example/path");
    // Unlike navigate(), open() leaves the address field as the user left it.
    EXPECT_EQ(store->addressText.get(), "typed");

    store->open("ftp://files.example/x");  // the user's own address: any scheme
    EXPECT_EQ(lastLoad(), "ftp://files.example/x");
    const auto calls = engines.built.back()->calls.size();
    store->open("");
    store->open("not an address");
    EXPECT_EQ(engines.built.back()->calls.size(), calls);

    store->open("morvela://start");
    EXPECT_TRUE(tab->isStartPage.get());
}

TEST_F(NavigationTest, TheHostsBlockRefusesNavigationOpeningAndNewTabs) {
    store->navigate(std::string("example.com"));
    blockHosts();
    // This is a copy of the whole log, not a reference, so later calls cannot change it too. The
    // navigation before the block gives built.back() an engine to read.
    const auto calls = engines.built.back()->calls;
    const auto tabs = store->tabs->size();
    store->navigate(std::string("other.example"));
    store->open("https://other.example/");
    store->addTab(Url::parse("https://other.example/"));
    EXPECT_EQ(engines.built.back()->calls, calls);
    EXPECT_EQ(store->tabs->size(), tabs);
}

TEST_F(NavigationTest, ToggleBookmarkUsesTheActiveTabsTitleAndAddress) {
    store->navigate(std::string("example.com"));
    store->activeTab()->title = std::string("Example");
    store->toggleBookmark();
    ASSERT_EQ(store->bookmarks->items->size(), 1u);
    EXPECT_EQ(store->bookmarks->items->front().title, "Example");
    EXPECT_EQ(store->bookmarks->items->front().url, "https://example.com");
    // The address is already bookmarked, so the second toggle removes it.
    store->toggleBookmark();
    EXPECT_TRUE(store->bookmarks->items->empty());

    store->closeTab(store->activeTab());
    store->toggleBookmark();  // no active tab: nothing
    EXPECT_TRUE(store->bookmarks->items->empty());
}

TEST_F(NavigationTest, CompleteReadinessSetupClampsTheIntervalAndOpensATabOnlyWhenNeeded) {
    // The interval is held to 5 to 60 minutes: 3 becomes 5 and 120 becomes 60. NAN needs its own
    // case because its comparisons are false, so an ordinary clamp would pass it through; it must
    // end as 5.
    const std::pair<double, double> cases[] = {{3, 5}, {120, 60}, {30, 30}, {NAN, 5}};
    for (const auto& [given, stored] : cases) {
        store->completeReadinessSetup(false, given);
        EXPECT_EQ(store->settings->hostsMonitorIntervalMinutes.get(), stored) << given;
        EXPECT_EQ(defaults->number("hostsMonitorIntervalMinutes"), stored);
    }
    EXPECT_TRUE(store->settings->enhancedReadinessConfigured.get());
    EXPECT_EQ(store->tabs->size(), 1u);  // tabs exist: none added

    // Closing the only tab leaves the store with none, the one state here in which finishing the
    // setup opens a start page.
    store->closeTab(store->activeTab());
    ASSERT_TRUE(store->tabs->empty());
    store->completeReadinessSetup(true, 15);
    EXPECT_TRUE(store->settings->enhancedReadinessEnabled.get());
    ASSERT_EQ(store->tabs->size(), 1u);
    EXPECT_TRUE(store->activeTab()->isStartPage.get());
}

TEST_F(NavigationTest, FindReportsTheOutcomeInTheInterfaceLanguage) {
    store->navigate(std::string("example.com"));
    store->findText = std::string("needle");
    // The fake's answer is set before the search, since the result text is checked right after
    // find() returns.
    engines.built.back()->findAnswer = true;
    store->find(false);
    EXPECT_EQ(store->findResult.get(), "Match found");
    EXPECT_EQ(engines.built.back()->calls.back(), "find needle");

    // The new language applies to the next result without rebuilding the store. The argument true
    // searches backwards, logged as "find back needle".
    store->settings->browserLanguage = std::string("ru");
    engines.built.back()->findAnswer = false;
    store->find(true);
    EXPECT_EQ(store->findResult.get(), "Совпадений нет");
    EXPECT_EQ(engines.built.back()->calls.back(), "find back needle");

    store->closeTab(store->activeTab());
    store->find(false);  // no active tab: the previous result stays
    EXPECT_EQ(store->findResult.get(), "Совпадений нет");
}

TEST_F(NavigationTest, ClearBrowsingDataRemovesExactlyTheChosenKinds) {
    std::vector<std::vector<WebsiteDataType>> removed;
    std::function<void()> pendingDone;
    // Records the requested types and keeps the completion callback, so the test decides when the
    // removal ends.
    setWebsiteDataRemover([&](const std::vector<WebsiteDataType>& types, std::function<void()> done) {
        removed.push_back(types);
        pendingDone = std::move(done);
    });
    store->navigate(std::string("example.com"));
    store->toggleBookmark();
    store->history->add("x", *Url::parse("https://example.com/"));

    int doneCount = 0;
    // The first and last flags cover history and bookmarks, which the store clears itself. With no
    // website data chosen the remover is not called and the completion runs at once.
    store->clearBrowsingData(true, false, false, true, [&] { ++doneCount; });
    EXPECT_TRUE(store->history->items->empty());
    EXPECT_TRUE(store->bookmarks->items->empty());
    EXPECT_TRUE(removed.empty());  // no website data asked for
    EXPECT_EQ(doneCount, 1);

    using T = WebsiteDataType;
    store->clearBrowsingData(false, false, true, false, [&] { ++doneCount; });
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0], (std::vector<T>{T::diskCache, T::memoryCache, T::offlineWebApplicationCache}));
    EXPECT_EQ(doneCount, 1);  // waits for the web engine
    pendingDone();
    EXPECT_EQ(doneCount, 2);

    // The second flag adds cookies and the storage types ahead of the third flag's caches; vector
    // equality makes that order part of the check. A null completion is accepted.
    store->clearBrowsingData(false, true, true, false, nullptr);
    EXPECT_EQ(removed[1], (std::vector<T>{T::cookies, T::localStorage, T::sessionStorage,
                                          T::indexedDBDatabases, T::diskCache, T::memoryCache,
                                          T::offlineWebApplicationCache}));
}

TEST_F(NavigationTest, ClosingTheLastTabClosesThisStoresOwnWindow) {
    // A second live store with its own callback shows that closing a tab reaches the callback of
    // the store that held it.
    auto other = BrowserStore::create();
    int mine = 0, theirs = 0;
    store->closeWindow = [&] { ++mine; };
    other->closeWindow = [&] { ++theirs; };
    store->closeTab(store->activeTab());
    EXPECT_EQ(mine, 1);
    EXPECT_EQ(theirs, 0);
}

// The application loads its web engine when something first needs it, and only once: a window on
// the start page needs none, the first page (or the first engine service) does.
class WebEngineLoaderTest : public test::CoreEnv {
protected:
    // Factory and services start empty, unlike in NavigationTest, so whatever needs an engine
    // first has to trigger the loader.
    void SetUp() override {
        CoreEnv::SetUp();
        defaults->set("enhancedReadinessConfigured", true);
        BrowserEngine::setFactory(nullptr);
        setEngineServices({});
    }
    void TearDown() override {
        store.reset();
        setWebEngineLoader(nullptr);
        setEngineServices({});
        BrowserEngine::setFactory(nullptr);
        CoreEnv::TearDown();
    }
    FakeEngineFactory engines;
    std::shared_ptr<BrowserStore> store;
    int loads = 0;
};

TEST_F(WebEngineLoaderTest, LoadsOnceWhenTheFirstPageOrServiceNeedsIt) {
    int prepared = 0;
    // Acts like a successful load: it installs both the engine factory and the services, which
    // later requests then find in place.
    setWebEngineLoader([&] {
        ++loads;
        engines.install();
        EngineServices services;
        services.prepare = [&] { ++prepared; };
        setEngineServices(services);
    });
    store = BrowserStore::create({hostsFile});
    ASSERT_EQ(store->tabs->size(), 1u);
    EXPECT_TRUE(store->activeTab()->isStartPage.get());
    EXPECT_EQ(loads, 0);

    store->navigate(std::string("example.com"));
    EXPECT_EQ(loads, 1);
    ASSERT_EQ(engines.built.size(), 1u);
    EXPECT_EQ(engines.built.back()->calls.back(), "load https://example.com");

    // The second page gets its own engine, hence two built, but the services call and the data
    // removal after it must not run the loader again.
    store->addTab(*Url::parse("https://example.org/"));
    engineServices().prepare();
    removeWebsiteData({WebsiteDataType::cookies}, [] {});
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(engines.built.size(), 2u);
    EXPECT_EQ(prepared, 1);
}

TEST_F(WebEngineLoaderTest, AnEngineThatFailsToLoadIsNotTriedAgainAndTabsStayWithoutOne) {
    // This loader counts its runs but installs nothing, which is how a failed load looks to the
    // store.
    setWebEngineLoader([&] { ++loads; });
    store = BrowserStore::create({hostsFile});
    store->navigate(std::string("example.com"));
    EXPECT_FALSE(engineServices().prepare);
    bool done = false;
    // With no engine to remove anything, the completion still runs before the call returns, so a
    // caller is not left waiting. Navigation, the services lookup and this removal together leave
    // the count at one attempt.
    removeWebsiteData({WebsiteDataType::cookies}, [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(store->activeTab()->residentEngine, nullptr);
}
