/*
 * Takes one tab at a time through creation, navigation, sleep, waking and the return to the start
 * page, with fake engines in place of real ones. A tab starts without an engine; engine() or
 * resume() builds one through the installed factory, whose built list lets a test read that
 * engine's call log afterwards. Tests set the tab's fields by hand, call one transition, then
 * compare the fields with the log, because the order of engine calls matters as much as the final
 * state.
 */
#include <gtest/gtest.h>

#include "core/browser_store.hpp"
#include "tests/support/fake_engine.hpp"
#include "tests/support/test_env.hpp"

using namespace morvela;
using morvela::test::FakeEngineFactory;

class BrowserTabTest : public test::CoreEnv {
protected:
    void SetUp() override {
        // The environment goes up first, then the fake factory and the setting, and the store
        // last, so both are in place before any tab can exist.
        CoreEnv::SetUp();
        engines.install();
        defaults->set("enhancedReadinessConfigured", true);
        store = BrowserStore::create();
    }
    void TearDown() override {
        // Tabs are locals of the test body and are gone by now, so the fixture gives up its store
        // before the environment is taken down.
        store.reset();
        CoreEnv::TearDown();
    }
    std::shared_ptr<BrowserTab> makeTab(const std::string& address) {
        // The parse result is dereferenced unchecked, so the address has to be one that parses.
        return BrowserTab::create(*Url::parse(address), store);
    }
    FakeEngineFactory engines;
    std::shared_ptr<BrowserStore> store;
};

TEST_F(BrowserTabTest, CreationTextsFollowTheLanguage) {
    auto start = makeTab("morvela://start");
    EXPECT_EQ(start->title.get(), "Start");
    EXPECT_TRUE(start->isStartPage.get());
    EXPECT_EQ(start->statusText.get(), "Ready");
    EXPECT_EQ(start->residentEngine, nullptr);
    EXPECT_EQ(start->analysis->modules.size(), 8u);

    // The language is changed between creations: each tab takes its texts from the setting in
    // force when it is made.
    SettingsStore::shared()->browserLanguage = "ru";
    auto page = makeTab("https://example.com/");
    EXPECT_EQ(page->title.get(), "Новая вкладка");
    EXPECT_EQ(page->statusText.get(), "Готово");
    EXPECT_FALSE(page->isStartPage.get());
    EXPECT_EQ(page->analysis->url, "https://example.com/");
    EXPECT_EQ(makeTab("morvela://start")->title.get(), "Старт");

    SettingsStore::shared()->browserLanguage = "";
    EXPECT_EQ(makeTab("https://example.com/")->title.get(), "New Tab");
}

TEST_F(BrowserTabTest, ResetForNavigationClearsPerPageState) {
    auto tab = makeTab("https://a.example/");
    tab->title = "A";
    tab->isLoading = true;
    tab->downloadedBytes = 10;
    tab->uploadedBytes = 5;
    tab->cookieConsentDenied = true;
    tab->selectedText = "sel";
    tab->transmissions = {TelemetryTransmission{}};
    // Saved beforehand because the reset gives the tab an analysis with a new job; only the old ID
    // can show that it changed.
    const auto oldJob = tab->analysis->jobID;
    tab->resetForNavigation(*Url::parse("https://b.example/"));
    EXPECT_EQ(tab->url->absoluteString(), "https://b.example/");
    EXPECT_NE(tab->analysis->jobID, oldJob);
    EXPECT_TRUE(tab->transmissions->empty());
    EXPECT_FALSE(tab->cookieConsentDenied.get());
    EXPECT_TRUE(tab->selectedText->empty());
    EXPECT_EQ(tab->downloadedBytes.get(), 0);
    EXPECT_EQ(tab->uploadedBytes.get(), 0);
    EXPECT_EQ(tab->statusText.get(), "Loading…");
    // The title and the loading flag are not cleared with the rest: both keep the values set
    // above, while the status text changes.
    EXPECT_EQ(tab->title.get(), "A");
    EXPECT_TRUE(tab->isLoading.get());
}

TEST_F(BrowserTabTest, SuspendKeepsThePageAndResumeReloadsWithZoom) {
    auto tab = makeTab("https://a.example/");
    // Counts the engines before this tab has any. engine() below adds one and resume() adds
    // another, hence the "engine + 2" check; starting from 0 that is 2.
    auto engine = engines.built.size();
    ASSERT_NE(tab->engine(), nullptr);
    auto first = engines.built.back();
    tab->zoom = 1.5;
    tab->statusText = "Ready";
    tab->downloadedBytes = 42;
    tab->canGoBack = true;
    tab->transmissions = {TelemetryTransmission{}};
    tab->selectedText = "x";
    tab->suspend();
    // Sleeping ends the page's process too, after the engine stopped listening to it.
    EXPECT_EQ((std::vector<std::string>(first->calls.end() - 2, first->calls.end())),
              (std::vector<std::string>{"shutdown", "release"}));
    EXPECT_EQ(tab->residentEngine, nullptr);
    EXPECT_TRUE(tab->isSuspended.get());
    EXPECT_FALSE(tab->canGoBack.get());
    EXPECT_TRUE(tab->transmissions->empty());
    EXPECT_TRUE(tab->selectedText->empty());
    // Byte counts and zoom survive sleep, unlike in resetForNavigation(), which sets the counts to
    // 0.
    EXPECT_EQ(tab->downloadedBytes.get(), 42);
    EXPECT_EQ(tab->zoom.get(), 1.5);

    tab->resume();
    EXPECT_FALSE(tab->isSuspended.get());
    ASSERT_EQ(engines.built.size(), engine + 2);
    // This is the whole log of the new engine: zoom is applied before the load, and no media call
    // appears because media was not disabled.
    EXPECT_EQ(engines.built.back()->calls, (std::vector<std::string>{"zoom 1.50", "load https://a.example/"}));

    const auto callsBefore = engines.built.back()->calls.size();
    tab->resume();  // awake: nothing happens
    EXPECT_EQ(engines.built.back()->calls.size(), callsBefore);
}

TEST_F(BrowserTabTest, WakingWithMediaBlockedLoadsOnlyAfterTheBlockerIsInPlace) {
    auto tab = makeTab("https://a.example/");
    tab->mediaDisabled = true;
    tab->suspend();
    tab->resume();
    auto e = engines.built.back();
    // The flag drops to false on waking and returns to true when the completion runs, so it tells
    // whether the blocker is in place, not whether it was asked for.
    EXPECT_FALSE(tab->mediaDisabled.get());
    EXPECT_EQ(e->calls, (std::vector<std::string>{"zoom 1.00", "media 1"}));
    // Running the stored completion by hand plays the part of the blocker becoming ready; only
    // then is the load sent.
    e->pendingMedia.front()();
    EXPECT_TRUE(tab->mediaDisabled.get());
    EXPECT_EQ(e->calls.back(), "load https://a.example/");

    // Put to sleep while waiting: the late completion loads nothing.
    tab->suspend();
    // The flag is true again, so this waking also waits for the blocker, and the next suspend()
    // comes before its completion.
    tab->resume();
    auto second = engines.built.back();
    tab->suspend();
    second->pendingMedia.front()();
    EXPECT_EQ(second->calls.back(), "release");
}

TEST_F(BrowserTabTest, ShowStartPageDropsTheEngine) {
    auto tab = makeTab("https://a.example/");
    tab->engine();
    tab->isLoading = true;
    tab->canGoForward = true;
    tab->showStartPage();
    // The log ends with "shutdown", without the "release" that suspend() adds after it.
    EXPECT_EQ(engines.built.back()->calls.back(), "shutdown");
    EXPECT_EQ(tab->residentEngine, nullptr);
    EXPECT_TRUE(tab->isStartPage.get());
    EXPECT_EQ(tab->title.get(), "Start");
    EXPECT_EQ(tab->statusText.get(), "Ready");
    EXPECT_FALSE(tab->isLoading.get());
    EXPECT_FALSE(tab->canGoForward.get());
    EXPECT_EQ(tab->url->absoluteString(), "morvela://start");
}
