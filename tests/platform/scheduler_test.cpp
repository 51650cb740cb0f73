/*
 * Tests the same scheduling interface in two forms. The fake one has its own clock, which moves
 * only when a test advances it, so its order and times are exact. The GLib one runs on the real
 * main loop, so that test turns the loop itself and waits for events under a deadline. In both,
 * dropping the subscription cancels the timer.
 */
#include <gtest/gtest.h>

#include <glib.h>

#include "platform/scheduler.hpp"

using namespace morvela;
using namespace std::chrono_literals;

TEST(FakeScheduler, PostedWorkRunsInOrderOnLaterTurns) {
    FakeScheduler s;
    std::vector<int> log;
    s.post([&] {
        log.push_back(1);
        s.post([&] { log.push_back(3); });
    });
    s.post([&] { log.push_back(2); });
    EXPECT_TRUE(log.empty());
    s.runPending();
    // The first job posts 3 behind the waiting 2, and a single runPending call also runs work
    // added meanwhile.
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
}

TEST(FakeScheduler, TimersFireInTimeOrderAndStopWhenCancelled) {
    FakeScheduler s;
    const auto start = s.now();
    std::vector<std::string> log;
    auto every = s.every(3000ms, [&] { log.push_back("tick"); });
    auto once = s.after(4500ms, [&] { log.push_back("once"); });
    auto cancelled = s.after(1000ms, [&] { log.push_back("never"); });
    cancelled.reset();
    s.advance(7000ms);
    // Ticks fall at 3000 and 6000 ms with the single timer at 4500 between them; the next tick, at
    // 9000, lies beyond the 7000 advanced.
    EXPECT_EQ(log, (std::vector<std::string>{"tick", "once", "tick"}));
    EXPECT_EQ(s.now() - start, 7000ms);
    every.reset();
    s.advance(10000ms);
    EXPECT_EQ(log.size(), 3u);
}

TEST(GLibScheduler, RunsPostedWorkAndTimersOnTheDefaultContext) {
    auto s = makeGLibScheduler();
    std::vector<std::string> log;
    bool done = false;
    s->post([&] { log.push_back("post"); });
    auto cancelled = s->after(1ms, [&] { log.push_back("cancelled"); });
    cancelled.reset();
    int ticks = 0;
    // Declared before the timer starts so that the callback can capture it and cancel its own
    // repeat.
    Subscription rep;
    rep = s->every(1ms, [&] {
        if (++ticks == 3) rep.reset();
    });
    // The monotonic clock counts microseconds, so this allows ten seconds before the loops give
    // up.
    const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    // Wait for the third tick itself (a busy machine can hold the loop up for any fixed time),
    // then let the loop run a while longer: the cancelled repeat must not tick again.
    while (ticks < 3 && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
    auto end = s->after(20ms, [&] { done = true; });
    while (!done && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
    EXPECT_TRUE(done);
    EXPECT_EQ(log, (std::vector<std::string>{"post"}));
    EXPECT_EQ(ticks, 3);
}
