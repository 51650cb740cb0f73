/*
 * Runs callbacks on GLib's main loop, or on a hand-driven clock for tests, behind one process-wide
 * scheduler. In the GLib version each callback lives on the heap, owned by its event source, and
 * the returned handle removes that source. The fake keeps a queue of posted blocks and a list of
 * timers, and runs them only inside runPending and advance.
 */
#include "platform/scheduler.hpp"

#include <glib.h>

#include <algorithm>

namespace morvela {

namespace {

std::shared_ptr<Scheduler>& installed() {
    static std::shared_ptr<Scheduler> s;
    return s;
}

struct Callback {
    std::function<void()> fn;
};

gboolean runOnce(gpointer data) {
    auto* cb = static_cast<Callback*>(data);
    cb->fn();
    return G_SOURCE_REMOVE;
}

gboolean runRepeating(gpointer data) {
    auto* cb = static_cast<Callback*>(data);
    cb->fn();
    return G_SOURCE_CONTINUE;
}

// GLib calls this when the source goes away, whether it returned G_SOURCE_REMOVE or was removed
// through its handle, so neither path deletes the callback itself.
void destroyCallback(gpointer data) { delete static_cast<Callback*>(data); }

class GLibScheduler final : public Scheduler {
public:
    void post(std::function<void()> fn) override {
        // Default priority, not the lower one usual for idle sources, puts posted work level with
        // the timers below.
        g_idle_add_full(G_PRIORITY_DEFAULT, runOnce, new Callback{std::move(fn)}, destroyCallback);
    }
    Subscription after(Duration delay, std::function<void()> fn) override {
        // Shared by the callback and the handle: once the timer has fired its source id is no
        // longer valid, so the handle must not remove it. The flag is cleared before `fn` runs
        // because `fn` may destroy the handle.
        auto alive = std::make_shared<bool>(true);
        guint id = g_timeout_add_full(
            G_PRIORITY_DEFAULT, static_cast<guint>(std::max<int64_t>(0, delay.count())), runOnce,
            new Callback{[alive, fn = std::move(fn)] {
                *alive = false;
                fn();
            }},
            destroyCallback);
        return Subscription([id, alive] {
            if (*alive) g_source_remove(id);
        });
    }
    Subscription every(Duration interval, std::function<void()> fn) override {
        guint id = g_timeout_add_full(G_PRIORITY_DEFAULT,
                                      static_cast<guint>(std::max<int64_t>(1, interval.count())),
                                      runRepeating, new Callback{std::move(fn)}, destroyCallback);
        return Subscription([id] { g_source_remove(id); });
    }
    TimePoint now() const override { return Clock::now(); }
};

}  // namespace

std::shared_ptr<Scheduler> makeGLibScheduler() { return std::make_shared<GLibScheduler>(); }

Scheduler& mainScheduler() {
    auto& s = installed();
    if (!s) s = makeGLibScheduler();
    return *s;
}

// Replacing the scheduler drops this reference to the old one, so do not keep the result of
// mainScheduler() across a call.
void setMainScheduler(std::shared_ptr<Scheduler> scheduler) { installed() = std::move(scheduler); }

// ----- FakeScheduler -----------------------------------------------------------------------

void FakeScheduler::post(std::function<void()> fn) { queue_.push_back(std::move(fn)); }

Subscription FakeScheduler::after(Duration delay, std::function<void()> fn) {
    return addTimer(delay, Duration::zero(), std::move(fn));
}

Subscription FakeScheduler::every(Duration interval, std::function<void()> fn) {
    // An interval of zero would mark the timer as one-shot, so repeats are at least 1 ms apart;
    // the first firing still uses the interval as given.
    return addTimer(interval, std::max(interval, Duration(1)), std::move(fn));
}

Subscription FakeScheduler::addTimer(Duration delay, Duration interval, std::function<void()> fn) {
    auto t = std::make_shared<Timer>(Timer{nextId_++, now_ + delay, interval, std::move(fn)});
    timers_.push_back(t);
    // The handle may outlive the timer or the scheduler; it then does nothing.
    std::weak_ptr<Timer> weak = t;
    return Subscription([weak] {
        if (auto s = weak.lock()) s->cancelled = true;
    });
}

std::size_t FakeScheduler::timerCount() const {
    return static_cast<std::size_t>(
        std::count_if(timers_.begin(), timers_.end(), [](auto& t) { return !t->cancelled; }));
}

int FakeScheduler::runPending(int limit) {
    int ran = 0;
    while (!queue_.empty() && ran < limit) {
        // Moved out and erased before the call, since `fn` may post and so reallocate the queue.
        auto fn = std::move(queue_.front());
        queue_.erase(queue_.begin());
        fn();
        ++ran;
    }
    return ran;
}

void FakeScheduler::advance(Duration d) {
    const TimePoint end = now_ + d;
    runPending();
    for (;;) {
        std::erase_if(timers_, [](auto& t) { return t->cancelled; });
        auto next = std::min_element(timers_.begin(), timers_.end(), [](auto& a, auto& b) {
            // Timers due at the same time fire in the order they were added.
            return a->due < b->due || (a->due == b->due && a->id < b->id);
        });
        if (next == timers_.end() || (*next)->due > end) break;
        auto timer = *next;
        now_ = std::max(now_, timer->due);
        if (timer->interval == Duration::zero()) {
            timer->cancelled = true;
        } else {
            // Rearmed from its due time before the callback runs: with an interval of 10 ms,
            // advance(25) fires at 10 and 20 and leaves the clock at 25.
            timer->due += timer->interval;
        }
        timer->fn();
        runPending();
    }
    now_ = end;
    runPending();
}

}  // namespace morvela
