// Keeps the browser under a soft memory budget by putting the least recently used background
// tabs to sleep. One governor per process, working across every window.
//
// A pass measures the process tree and acts when the system reports pressure, when the tree is
// at 85 % of the budget or more, or when more tabs are awake than the budget allows. It then asks
// the candidates' pages, oldest first and one at a time, whether they may be thrown away, and
// suspends those that agree until the budget rules are met. Passes never overlap: a request that
// arrives while one runs (also while it waits for a page's answer) is dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/defaults.hpp"
#include "platform/memory_pressure.hpp"
#include "platform/observable.hpp"
#include "platform/scheduler.hpp"

namespace morvela {

class BrowserStore;
class BrowserTab;

class MemoryGovernor : public std::enable_shared_from_this<MemoryGovernor> {
public:
    struct Reference {
        std::weak_ptr<BrowserStore> store;
    };

    // What the governor measures and listens to; the defaults are the real process tree and the
    // system's pressure events. Tests replace them.
    struct Dependencies {
        std::function<uint64_t()> measure;
        std::function<std::unique_ptr<MemoryPressureMonitor>(MemoryPressureHandler)> pressure;
        std::function<void()> returnFreeHeap;
    };

    static constexpr int kMinimumBudgetMB = 512;
    static constexpr int kMaximumBudgetMB = 8192;
    static constexpr int kDefaultBudgetMB = 2048;

    static std::shared_ptr<MemoryGovernor> shared();
    // Installs the governor that shared() hands out (null: build a new one on next use).
    static void setSharedForTesting(std::shared_ptr<MemoryGovernor> governor);
    static void resetSharedForTesting() { setSharedForTesting(nullptr); }

    // Reads the budget and measures once; with `startMonitoring` also starts the 3-second
    // reclaim timer and the pressure watch, both holding the governor weakly.
    static std::shared_ptr<MemoryGovernor> create(UserDefaults& defaults, bool startMonitoring,
                                                  Dependencies dependencies = {});

    Signal<> objectWillChange;
    Published<uint64_t> measuredBytes{objectWillChange, 0};
    Published<int> sleepingCount{objectWillChange, 0};
    Published<bool> busy{objectWillChange, false};

    int limitMB() const { return limit_.get(); }
    Source<int> limitSource() const { return limit_.source(); }
    // Clamps to 512...8192, stores and writes the budget, then runs a pass on the next turn.
    void setLimitMB(int megabytes);

    // The registered windows, in registration order; each store appends itself once.
    std::vector<Reference> stores;

    // One reclaim pass on the main thread. `done` runs when the pass ends, at once when the
    // request is dropped because another pass is running.
    void reclaim(bool underPressure, std::function<void()> done = {});

    // Memory the browser process has let go of (pages left behind by navigations, tabs closed or
    // put to sleep) goes back to the system once nothing more has been let go of for a while:
    // while the person reads, not while they click through a site. Without it the process's heap
    // keeps every freed fragment mapped. The next page drawn after a return pays for mapping
    // fresh pages again (tens of milliseconds when OpenGL is drawn in software), so the returns
    // are kept to pauses.
    void returnFreedMemorySoon();
    static constexpr Duration kReturnFreedMemoryAfterQuiet{30'000};

    // Whether the 3-second passes run: they stop while no window is open (the pressure watch
    // stays).
    bool isMonitoring() const { return timer_.active(); }

    // Resident bytes of the browser's own process and every process below it.
    static uint64_t accessibleProcessTreeBytes();

    // 85 % of the budget, in bytes.
    static uint64_t thresholdBytes(int limitMB);
    // How many tabs may stay awake under the budget: one per 256 MB, at least one.
    static int awakeAllowance(int limitMB);

private:
    struct Pass;
    struct Ask;

    MemoryGovernor(UserDefaults& defaults, Dependencies dependencies);
    void startMonitoring();
    void startTimer();
    void windowsChanged(bool open);
    void walk(const std::shared_ptr<Pass>& pass);
    static std::function<void(bool)> replyFor(const std::shared_ptr<Ask>& ask);
    static void deliver(const std::shared_ptr<Ask>& ask, bool discardable);
    void answered(const std::shared_ptr<Ask>& ask, bool discardable);
    void finish(const std::shared_ptr<Pass>& pass, bool measureAgain);

    UserDefaults& defaults_;
    Dependencies deps_;
    Published<int> limit_{objectWillChange, kDefaultBudgetMB};
    Subscription timer_;
    Subscription returnFreed_;
    Subscription presence_;
    std::unique_ptr<MemoryPressureMonitor> pressure_;
};

}  // namespace morvela
