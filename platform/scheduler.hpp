// The main loop as the rest of the browser sees it: work for the next turn, delayed work,
// repeating timers and the current time. Everything runs on the main thread. The real
// implementation sits on GLib's default main context; tests install a FakeScheduler whose
// time only moves when the test says so.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/observable.hpp"

namespace morvela {

using Clock = std::chrono::system_clock;
using TimePoint = Clock::time_point;
using Duration = std::chrono::milliseconds;

class Scheduler {
public:
    virtual ~Scheduler() = default;

    // Runs `fn` on a later turn of the main loop. Posted blocks run in the order posted.
    virtual void post(std::function<void()> fn) = 0;
    // Runs `fn` once after `delay`; destroying the returned handle cancels it.
    virtual Subscription after(Duration delay, std::function<void()> fn) = 0;
    // Runs `fn` every `interval` until the returned handle is destroyed.
    virtual Subscription every(Duration interval, std::function<void()> fn) = 0;
    virtual TimePoint now() const = 0;
};

// The process-wide main scheduler. The application installs the GLib one at start; tests install
// a fake. Without an installed scheduler a GLib one is created on first use.
Scheduler& mainScheduler();
void setMainScheduler(std::shared_ptr<Scheduler> scheduler);

// Convenience: post `fn(owner)` to the next turn, only if `owner` still exists then.
template <class Owner, class F>
void postWeakly(const std::shared_ptr<Owner>& owner, F&& fn) {
    mainScheduler().post(weakly(owner, std::forward<F>(fn)));
}

// GLib main-context scheduler (g_idle / g_timeout on the default context).
std::shared_ptr<Scheduler> makeGLibScheduler();

// A deterministic scheduler for tests.
class FakeScheduler : public Scheduler {
public:
    explicit FakeScheduler(TimePoint start = TimePoint(std::chrono::seconds(1'800'000'000)))
        : now_(start) {}

    void post(std::function<void()> fn) override;
    Subscription after(Duration delay, std::function<void()> fn) override;
    Subscription every(Duration interval, std::function<void()> fn) override;
    TimePoint now() const override { return now_; }

    // Runs posted blocks (including ones they post) until none is left; returns how many ran.
    int runPending(int limit = 100000);
    // Moves time forward, firing due timers in time order and running posted work after each.
    void advance(Duration d);
    std::size_t pendingCount() const { return queue_.size(); }
    std::size_t timerCount() const;

private:
    struct Timer {
        uint64_t id;
        TimePoint due;
        Duration interval;  // zero: one-shot
        std::function<void()> fn;
        bool cancelled = false;
    };
    TimePoint now_;
    std::vector<std::function<void()>> queue_;
    std::vector<std::shared_ptr<Timer>> timers_;
    uint64_t nextId_ = 1;
    Subscription addTimer(Duration delay, Duration interval, std::function<void()> fn);
};

}  // namespace morvela
