#include <gtest/gtest.h>

#include "core/browser_store.hpp"
#include "core/memory_governor.hpp"
#include "tests/support/fake_engine.hpp"
#include "tests/support/test_env.hpp"

using namespace morvela;
using morvela::test::FakeEngine;

namespace {

constexpr uint64_t kMiB = 1'048'576;

// A fake engine that can hold its discard answer back until the test releases it, and that
// writes its tab's address into a shared log when it is shut down (the order tabs fell asleep).
class HeldEngine : public FakeEngine {
public:
    bool hold = false;
    std::vector<std::function<void(bool)>> held;
    std::shared_ptr<std::vector<std::string>> shutdownLog;

    void canDiscardPage(std::function<void(bool)> reply) override {
        if (!hold) return FakeEngine::canDiscardPage(std::move(reply));
        calls.push_back("canDiscard");
        held.push_back(std::move(reply));
    }
    void shutdown() override {
        FakeEngine::shutdown();
        if (auto t = tab.lock()) shutdownLog->push_back(t->url->absoluteString());
    }
};

DownloadItem download(DownloadState state) {
    DownloadItem d;
    d.state = state;
    return d;
}

}  // namespace

class MemoryGovernorTest : public test::CoreEnv {
protected:
    void SetUp() override {
        CoreEnv::SetUp();
        defaults->set("enhancedReadinessConfigured", true);
        BrowserEngine::setFactory([this](const std::shared_ptr<BrowserStore>&,
                                         const std::shared_ptr<BrowserTab>& tab) {
            auto e = std::make_shared<HeldEngine>();
            e->tab = tab;
            e->hold = holdAnswers;
            e->shutdownLog = shutdownLog;
            return e;
        });
    }
    void TearDown() override {
        stores.clear();
        governor.reset();
        BrowserEngine::setFactory(nullptr);
        CoreEnv::TearDown();
    }

    // A governor on the test's defaults that measures `measured` and listens to a pressure
    // source the test can fire; every store created afterwards registers with it.
    std::shared_ptr<MemoryGovernor> makeGovernor(bool monitoring = false) {
        MemoryGovernor::Dependencies deps;
        deps.measure = [this] {
            ++measurements;
            return measured;
        };
        deps.pressure = [this](MemoryPressureHandler handler) {
            auto m = std::make_unique<ManualMemoryPressureMonitor>(std::move(handler));
            pressure = m.get();
            return m;
        };
        deps.returnFreeHeap = [this] { ++heapReturns; };
        governor = MemoryGovernor::create(*defaults, monitoring, std::move(deps));
        MemoryGovernor::setSharedForTesting(governor);
        return governor;
    }

    // A window with its start-page tab followed by web tabs "http://<name>.test/<i>"; the last
    // one is active. Every tab gets the same access time unless a test says otherwise.
    std::shared_ptr<BrowserStore> window(const std::string& name, int webTabs) {
        auto s = BrowserStore::create();
        for (int i = 0; i < webTabs; ++i) {
            s->addTab(*Url::parse("http://" + name + ".test/" + std::to_string(i)));
        }
        stores.push_back(s);
        return s;
    }
    static std::shared_ptr<BrowserTab> web(const BrowserStore& s, int i) { return s.tabs.get()[1 + i]; }
    static std::shared_ptr<HeldEngine> engineOf(const BrowserTab& t) {
        return std::dynamic_pointer_cast<HeldEngine>(t.residentEngine);
    }
    static int askedCount(const std::shared_ptr<HeldEngine>& e) {
        return e ? static_cast<int>(std::count(e->calls.begin(), e->calls.end(), "canDiscard")) : 0;
    }
    void reclaim(bool underPressure) {
        governor->reclaim(underPressure);
        scheduler->runPending();
    }
    // Answers every held question, also those the answers lead to, until none is left.
    void answerEverything(bool discardable) {
        for (bool any = true; any;) {
            any = false;
            for (const auto& s : stores) {
                for (const auto& t : s->tabs.get()) {
                    auto e = engineOf(*t);
                    while (e && !e->held.empty()) {
                        auto reply = std::move(e->held.front());
                        e->held.erase(e->held.begin());
                        reply(discardable);
                        any = true;
                    }
                }
            }
            scheduler->runPending();
        }
    }
    std::vector<std::string> asleep() const {
        std::vector<std::string> out;
        for (const auto& s : stores) {
            for (const auto& t : s->tabs.get()) {
                if (t->isSuspended.get()) out.push_back(t->url->absoluteString());
            }
        }
        return out;
    }

    bool holdAnswers = false;
    uint64_t measured = 10 * kMiB;
    int measurements = 0;
    int heapReturns = 0;
    ManualMemoryPressureMonitor* pressure = nullptr;
    std::shared_ptr<std::vector<std::string>> shutdownLog = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<MemoryGovernor> governor;
    std::vector<std::shared_ptr<BrowserStore>> stores;
};

TEST_F(MemoryGovernorTest, StoredBudgetIsReadWithDefaultAndClampsAndNotWrittenBack) {
    struct Case {
        std::optional<nlohmann::json> stored;
        int expected;
    };
    using J = nlohmann::json;
    const Case cases[] = {
        {std::nullopt, 2048}, {J(0), 2048},       {J(100), 512},   {J(-5), 512},
        {J(511), 512},        {J(512), 512},      {J(1500.9), 1500}, {J(8192), 8192},
        {J(8193), 8192},      {J(1e9), 8192},     {J("4096"), 2048},  // not a number: the default
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored->dump() : "absent");
        if (c.stored) {
            defaults->set("memoryBudgetMB", *c.stored);
        } else {
            defaults->remove("memoryBudgetMB");
        }
        const int writes = defaults->writes;
        auto g = makeGovernor();
        EXPECT_EQ(g->limitMB(), c.expected);
        EXPECT_EQ(defaults->writes, writes);
        EXPECT_EQ(g->measuredBytes.get(), measured);  // the initial measurement
        EXPECT_FALSE(g->busy.get());
    }
}

TEST_F(MemoryGovernorTest, SettingTheBudgetClampsWritesAndRunsExactlyOnePass) {
    auto g = makeGovernor();
    const int before = measurements;
    g->setLimitMB(300);
    EXPECT_EQ(g->limitMB(), 512);
    EXPECT_EQ(defaults->number("memoryBudgetMB"), 512);
    EXPECT_EQ(measurements, before);  // the pass runs on the next turn
    scheduler->runPending();
    EXPECT_EQ(measurements, before + 1);  // one pass, which found nothing to do

    g->setLimitMB(100000);
    EXPECT_EQ(g->limitMB(), 8192);
    EXPECT_EQ(defaults->number("memoryBudgetMB"), 8192);
}

TEST(MemoryGovernorRules, AllowanceAndThreshold) {
    const std::pair<int, int> allowance[] = {{512, 2}, {1024, 4}, {2048, 8}, {4096, 16}, {8192, 32}, {100, 1}};
    for (auto [limit, awake] : allowance) EXPECT_EQ(MemoryGovernor::awakeAllowance(limit), awake) << limit;
    EXPECT_EQ(MemoryGovernor::thresholdBytes(2048), 2048ull * kMiB * 85 / 100);
    EXPECT_EQ(MemoryGovernor::thresholdBytes(8192), 7301444403ull);  // no 32-bit overflow
}

TEST_F(MemoryGovernorTest, WithinTheAllowanceNothingHappensAndOneMoreTabPutsTheOldestToSleep) {
    makeGovernor();
    auto w = window("a", 8);  // plus its start page, which never counts as awake
    const auto base = scheduler->now();
    for (int i = 0; i < 8; ++i) web(*w, i)->lastAccessed = base + std::chrono::seconds(10 + i);
    web(*w, 5)->lastAccessed = base;  // the least recently used

    int before = measurements;
    reclaim(false);
    EXPECT_EQ(measurements, before + 1);  // measured once, not again
    EXPECT_TRUE(asleep().empty());
    for (int i = 0; i < 8; ++i) EXPECT_EQ(askedCount(engineOf(*web(*w, i))), 0);

    w->addTab(*Url::parse("http://a.test/8"));  // nine awake, the new one active
    engineOf(*web(*w, 5))->discardAnswer = false;  // the oldest refuses: the next oldest goes
    before = measurements;
    reclaim(false);
    EXPECT_EQ(asleep(), std::vector<std::string>{"http://a.test/0"});
    EXPECT_EQ(governor->sleepingCount.get(), 1);
    EXPECT_EQ(askedCount(engineOf(*web(*w, 1))), 0);  // stopped once the rules held
    EXPECT_EQ(measurements, before + 2);              // before and after the walk
    EXPECT_FALSE(governor->busy.get());
}

TEST_F(MemoryGovernorTest, CandidateRules) {
    makeGovernor();
    struct Case {
        const char* name;
        std::function<void(BrowserStore&, BrowserTab&)> change;
        bool sleeps;
    };
    const Case cases[] = {
        {"plain background tab", [](BrowserStore&, BrowserTab&) {}, true},
        {"keep awake", [](BrowserStore&, BrowserTab& t) { t.keepAwake = true; }, false},
        {"loading", [](BrowserStore&, BrowserTab& t) { t.isLoading = true; }, false},
        {"analysis running", [](BrowserStore& s, BrowserTab&) { s.analysisInProgress = true; }, false},
        {"download running",
         [](BrowserStore& s, BrowserTab&) {
             s.downloads->items = {download(DownloadState::finished), download(DownloadState::inProgress)};
         },
         false},
        {"only ended downloads",
         [](BrowserStore& s, BrowserTab&) {
             s.downloads->items = {download(DownloadState::failed)};
         },
         true},
        {"page refuses", [](BrowserStore&, BrowserTab& t) { engineOf(t)->discardAnswer = false; }, false},
        {"no engine", [](BrowserStore&, BrowserTab& t) { t.residentEngine.reset(); }, false},
        {"active", [](BrowserStore& s, BrowserTab& t) { s.select(t.shared_from_this()); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stores.clear();
        auto w = window("w", 2);
        auto tab = web(*w, 0);
        c.change(*w, *tab);
        reclaim(true);
        EXPECT_EQ(tab->isSuspended.get(), c.sleeps);
        EXPECT_FALSE(w->tabs.get()[0]->isSuspended.get());  // the start page
        EXPECT_FALSE(w->activeTab()->isSuspended.get());
    }

    // A window without an active tab excludes none of its tabs; a sleeping tab is not asked again.
    stores.clear();
    auto w = window("w", 2);
    w->activeTabID = std::nullopt;
    reclaim(true);
    EXPECT_TRUE(web(*w, 0)->isSuspended.get());
    EXPECT_TRUE(web(*w, 1)->isSuspended.get());
    EXPECT_EQ(governor->sleepingCount.get(), 2);
    shutdownLog->clear();
    reclaim(true);
    EXPECT_TRUE(shutdownLog->empty());
    EXPECT_EQ(governor->sleepingCount.get(), 2);
}

TEST_F(MemoryGovernorTest, AtTheThresholdEveryCandidateSleepsOldestFirstInAStableOrder) {
    makeGovernor();
    auto a = window("a", 10);
    auto b = window("b", 10);
    const auto t = scheduler->now();
    for (auto& s : {a, b}) {
        for (const auto& tab : s->tabs.get()) tab->lastAccessed = t;
    }
    web(*b, 1)->lastAccessed = t - std::chrono::seconds(1);
    measured = MemoryGovernor::thresholdBytes(governor->limitMB());  // exactly at 85 %

    reclaim(false);
    // Equal times keep window registration order, then tab order; each active tab stays.
    std::vector<std::string> expected{"http://b.test/1"};
    for (int i = 0; i < 9; ++i) expected.push_back("http://a.test/" + std::to_string(i));
    for (int i = 0; i < 9; ++i) {
        if (i != 1) expected.push_back("http://b.test/" + std::to_string(i));
    }
    EXPECT_EQ(*shutdownLog, expected);
    EXPECT_FALSE(web(*a, 9)->isSuspended.get());
    EXPECT_FALSE(web(*b, 9)->isSuspended.get());
    EXPECT_EQ(governor->sleepingCount.get(), 18);
}

TEST_F(MemoryGovernorTest, BelowTheThresholdThePassStopsOnceTheAllowanceHolds) {
    defaults->set("memoryBudgetMB", 512);  // two tabs may stay awake
    makeGovernor();
    auto w = window("w", 5);
    const auto t = scheduler->now();
    for (int i = 0; i < 5; ++i) web(*w, i)->lastAccessed = t + std::chrono::seconds(i);
    measured = MemoryGovernor::thresholdBytes(512) - 1;

    reclaim(false);
    EXPECT_EQ(asleep(), (std::vector<std::string>{"http://w.test/0", "http://w.test/1", "http://w.test/2"}));
    EXPECT_EQ(askedCount(engineOf(*web(*w, 3))), 0);
}

TEST_F(MemoryGovernorTest, TimerAndPressureStartPassesAndStopWithTheGovernor) {
    makeGovernor(true);
    auto w = window("w", 3);
    const std::size_t timersWithGovernor = scheduler->timerCount();

    int before = measurements;
    scheduler->advance(std::chrono::seconds(3));
    EXPECT_EQ(measurements, before + 1);  // a tick: within the rules, nothing sleeps
    EXPECT_TRUE(asleep().empty());

    ASSERT_NE(pressure, nullptr);
    pressure->signal();
    scheduler->runPending();
    EXPECT_EQ(asleep(), (std::vector<std::string>{"http://w.test/0", "http://w.test/1"}));

    // The timer and the pressure handler hold the governor weakly.
    const auto handler = pressure;
    for (auto& s : stores) s->memory.reset();
    governor.reset();
    MemoryGovernor::resetSharedForTesting();
    EXPECT_EQ(scheduler->timerCount(), timersWithGovernor - 1);
    before = measurements;
    scheduler->advance(std::chrono::seconds(6));
    EXPECT_EQ(measurements, before);
    (void)handler;  // destroyed with the governor; nothing can fire it any more
}

// Closing tabs and putting them to sleep free memory; the heap is walked once the freeing has
// been quiet for the whole spell, once however many tabs went.
TEST_F(MemoryGovernorTest, FreedMemoryGoesBackToTheSystemOnceFreeingHasBeenQuiet) {
    constexpr auto quiet = MemoryGovernor::kReturnFreedMemoryAfterQuiet;
    makeGovernor();
    auto w = window("a", 9);  // one more awake tab than the default budget allows
    w->closeTab(web(*w, 8));
    scheduler->advance(quiet - Duration(1));
    w->closeTab(web(*w, 7));  // the spell starts again
    scheduler->advance(quiet - Duration(1));
    EXPECT_EQ(heapReturns, 0);
    scheduler->advance(Duration(1));
    EXPECT_EQ(heapReturns, 1);
    scheduler->advance(quiet * 3);
    EXPECT_EQ(heapReturns, 1);

    for (int i = 7; i < 11; ++i) w->addTab(*Url::parse("http://a.test/more" + std::to_string(i)));
    reclaim(false);  // over the allowance: the oldest tabs fall asleep
    ASSERT_FALSE(asleep().empty());
    EXPECT_EQ(heapReturns, 1);
    scheduler->advance(quiet);
    EXPECT_EQ(heapReturns, 2);

    // A walk still to come is dropped with the governor.
    w->closeTab(web(*w, 0));
    for (auto& s : stores) s->memory.reset();
    governor.reset();
    MemoryGovernor::resetSharedForTesting();
    scheduler->advance(quiet * 2);
    EXPECT_EQ(heapReturns, 2);
}

TEST_F(MemoryGovernorTest, ARequestDuringAPendingAnswerIsDroppedWithoutMeasuring) {
    holdAnswers = true;
    makeGovernor();
    auto w = window("w", 3);
    governor->reclaim(true);
    auto first = engineOf(*web(*w, 0));
    ASSERT_EQ(first->held.size(), 1u);
    EXPECT_TRUE(governor->busy.get());

    const int before = measurements;
    bool doneAtOnce = false;
    governor->reclaim(true, [&] { doneAtOnce = true; });
    EXPECT_TRUE(doneAtOnce);
    EXPECT_EQ(measurements, before);
    EXPECT_EQ(askedCount(first), 1);

    first->held[0](true);
    EXPECT_TRUE(web(*w, 0)->isSuspended.get());
    auto second = engineOf(*web(*w, 1));
    ASSERT_EQ(second->held.size(), 1u);  // the walk went on to the next candidate
    second->held[0](false);
    second->held[0](true);  // a second answer changes nothing
    EXPECT_FALSE(web(*w, 1)->isSuspended.get());
    EXPECT_FALSE(governor->busy.get());
    EXPECT_EQ(measurements, before + 1);  // the measurement after the walk
}

TEST_F(MemoryGovernorTest, ATabChangedWhileItsPageIsAskedStaysAwake) {
    holdAnswers = true;
    makeGovernor();
    struct Case {
        const char* name;
        std::function<void(BrowserStore&, const std::shared_ptr<BrowserTab>&)> change;
    };
    const Case cases[] = {
        {"navigated", [](BrowserStore&, const std::shared_ptr<BrowserTab>& t) {
             t->resetForNavigation(*Url::parse("http://elsewhere.test/"));
         }},
        {"selected", [](BrowserStore& s, const std::shared_ptr<BrowserTab>& t) { s.select(t); }},
        {"started loading", [](BrowserStore&, const std::shared_ptr<BrowserTab>& t) { t->isLoading = true; }},
        {"closed", [](BrowserStore& s, const std::shared_ptr<BrowserTab>& t) { s.closeTab(t); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stores.clear();
        auto w = window("w", 3);
        auto tab = web(*w, 0);
        auto next = web(*w, 1);
        governor->reclaim(true);
        std::weak_ptr<HeldEngine> asked = engineOf(*tab);
        ASSERT_EQ(asked.lock()->held.size(), 1u);
        c.change(*w, tab);
        // A closed tab's engine goes with its question: that counts as a refusal.
        if (auto e = asked.lock()) e->held[0](true);
        scheduler->runPending();
        EXPECT_FALSE(tab->isSuspended.get());
        // The pass goes on with the next candidate.
        answerEverything(true);
        EXPECT_TRUE(next->isSuspended.get());
        EXPECT_FALSE(governor->busy.get());
    }
}

TEST_F(MemoryGovernorTest, AWindowClosedWhileItsPageIsAskedEndsThePass) {
    holdAnswers = true;
    makeGovernor();
    auto w = window("w", 2);
    std::weak_ptr<BrowserStore> weakWindow = w;
    governor->reclaim(true);
    EXPECT_TRUE(governor->busy.get());

    // Releasing the window releases its tabs and engines; the unanswered question counts as a
    // refusal on the next turn.
    w.reset();
    stores.clear();
    EXPECT_TRUE(weakWindow.expired());
    scheduler->runPending();
    EXPECT_FALSE(governor->busy.get());

    // With no window left a pass only measures, recounts and drops the dead reference.
    governor->sleepingCount = 5;
    const int before = measurements;
    reclaim(true);
    EXPECT_EQ(measurements, before + 2);
    EXPECT_EQ(governor->sleepingCount.get(), 0);
    EXPECT_TRUE(governor->stores.empty());
}

TEST_F(MemoryGovernorTest, SleepingCountStartsFromTheTabsAlreadyAsleep) {
    makeGovernor();
    auto w = window("w", 4);
    web(*w, 0)->suspend();
    reclaim(true);
    EXPECT_EQ(governor->sleepingCount.get(), 3);

    // Selecting a sleeping tab wakes it with a new engine; the next pass counts it awake.
    w->select(web(*w, 0));
    EXPECT_FALSE(web(*w, 0)->isSuspended.get());
    ASSERT_NE(engineOf(*web(*w, 0)), nullptr);
    EXPECT_EQ(governor->sleepingCount.get(), 3);
    measured = 0;
    governor->setLimitMB(8192);
    scheduler->runPending();
    EXPECT_EQ(governor->sleepingCount.get(), 2);
}
