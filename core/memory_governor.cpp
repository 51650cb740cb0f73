#include "core/memory_governor.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/browser_store.hpp"
#include "core/browser_tab.hpp"
#include "platform/process_tree.hpp"
#include "platform/scheduler.hpp"
#include "platform/startup.hpp"
#include "platform/window_presence.hpp"

namespace morvela {

namespace {

constexpr const char* kBudgetKey = "memoryBudgetMB";
constexpr Duration kReclaimInterval{3000};

std::shared_ptr<MemoryGovernor>& slot() {
    static std::shared_ptr<MemoryGovernor> s;
    return s;
}

int clampBudget(int64_t megabytes) {
    return static_cast<int>(std::clamp<int64_t>(megabytes, MemoryGovernor::kMinimumBudgetMB,
                                                MemoryGovernor::kMaximumBudgetMB));
}

// The stored budget read as a whole number: absent, 0 and anything that is not a number give
// the default; everything else is clamped.
int storedBudget(const UserDefaults& defaults) {
    const double stored = defaults.number(kBudgetKey).value_or(0);
    if (!std::isfinite(stored)) return MemoryGovernor::kDefaultBudgetMB;
    const auto whole = static_cast<int64_t>(std::trunc(std::clamp(stored, -1e12, 1e12)));
    return whole == 0 ? MemoryGovernor::kDefaultBudgetMB : clampBudget(whole);
}

bool isAwake(const BrowserTab& tab) { return !tab.isSuspended.get() && !tab.isStartPage.get(); }

bool isActive(const BrowserStore& store, const BrowserTab& tab) {
    const auto& active = store.activeTabID.get();
    return active && *active == tab.id;
}

bool downloading(const BrowserStore& store) {
    if (!store.downloads) return false;
    const auto& items = store.downloads->items.get();
    return std::any_of(items.begin(), items.end(),
                       [](const DownloadItem& d) { return d.state == DownloadState::inProgress; });
}

// Whether the pass may ask this tab's page at all.
bool isCandidate(const BrowserStore& store, const BrowserTab& tab) {
    return !isActive(store, tab) && !tab.isStartPage.get() && !tab.isSuspended.get() &&
           !tab.isLoading.get() && !tab.keepAwake.get() && !store.analysisInProgress.get() &&
           !downloading(store) && tab.residentEngine != nullptr;
}

}  // namespace

// One running pass: the walk order and what the stop rule needs. It holds windows and tabs only
// weakly, so a window closed while a page is being asked goes away at once.
struct MemoryGovernor::Pass {
    struct Entry {
        std::weak_ptr<BrowserStore> store;
        std::weak_ptr<BrowserTab> tab;
    };
    bool underPressure = false;
    uint64_t measured = 0;
    uint64_t threshold = 0;
    int awake = 0;
    std::vector<Entry> order;
    std::size_t next = 0;
    std::function<void()> done;
};

// One question to a page, answered at most once.
struct MemoryGovernor::Ask {
    std::weak_ptr<MemoryGovernor> governor;
    std::shared_ptr<Pass> pass;
    std::weak_ptr<BrowserStore> store;
    std::weak_ptr<BrowserTab> tab;
    Url notedURL;
    bool replied = false;
    bool waiting = false;              // the engine returned without answering yet
    std::optional<bool> inlineAnswer;  // an answer given before the engine returned
};

MemoryGovernor::MemoryGovernor(UserDefaults& defaults, Dependencies dependencies)
    : defaults_(defaults), deps_(std::move(dependencies)) {
    if (!deps_.measure) deps_.measure = &MemoryGovernor::accessibleProcessTreeBytes;
    if (!deps_.returnFreeHeap) deps_.returnFreeHeap = &returnFreeHeapToSystem;
    if (!deps_.pressure) {
        deps_.pressure = [](MemoryPressureHandler handler) {
            return startSystemMemoryPressureMonitor(std::move(handler));
        };
    }
    limit_ = storedBudget(defaults_);
}

std::shared_ptr<MemoryGovernor> MemoryGovernor::create(UserDefaults& defaults, bool monitoring,
                                                       Dependencies dependencies) {
    std::shared_ptr<MemoryGovernor> g(new MemoryGovernor(defaults, std::move(dependencies)));
    // Measuring walks the process tree in /proc; the first measurement waits for the first frame.
    afterFirstFrame([weak = std::weak_ptr<MemoryGovernor>(g)] {
        if (auto self = weak.lock()) self->measuredBytes = self->deps_.measure();
    });
    if (monitoring) g->startMonitoring();
    return g;
}

void MemoryGovernor::startMonitoring() {
    std::weak_ptr<MemoryGovernor> weak = weak_from_this();
    presence_ = WindowPresence::onChange([weak](bool open) {
        if (auto g = weak.lock()) g->windowsChanged(open);
    });
    if (WindowPresence::anyOpen()) startTimer();
    pressure_ = deps_.pressure([weak] {
        mainScheduler().post([weak] {
            if (auto g = weak.lock()) g->reclaim(true);
        });
    });
}

void MemoryGovernor::startTimer() {
    timer_ = mainScheduler().every(kReclaimInterval, [weak = weak_from_this()] {
        if (auto g = weak.lock()) g->reclaim(false);
    });
}

// Without a window there is no tab to put to sleep and no status bar showing the measure.
void MemoryGovernor::windowsChanged(bool open) {
    if (!open) {
        timer_.reset();
    } else if (!timer_.active()) {
        startTimer();
    }
}

std::shared_ptr<MemoryGovernor> MemoryGovernor::shared() {
    if (!slot()) slot() = create(standardDefaults(), true);
    return slot();
}

void MemoryGovernor::setSharedForTesting(std::shared_ptr<MemoryGovernor> governor) {
    slot() = std::move(governor);
}

uint64_t MemoryGovernor::thresholdBytes(int limitMB) {
    return static_cast<uint64_t>(limitMB) * 1'048'576ull * 85ull / 100ull;
}

int MemoryGovernor::awakeAllowance(int limitMB) { return std::max(1, limitMB / 256); }

uint64_t MemoryGovernor::accessibleProcessTreeBytes() {
    const ProcProcessTree tree;
    return processTreeResidentBytes(tree, ownProcessId());
}

void MemoryGovernor::setLimitMB(int megabytes) {
    const int value = clampBudget(megabytes);
    limit_ = value;
    defaults_.set(kBudgetKey, value);
    std::weak_ptr<MemoryGovernor> weak = weak_from_this();
    mainScheduler().post([weak] {
        if (auto g = weak.lock()) g->reclaim(false);
    });
}

// Every call starts the quiet spell again; one walk of the heap follows it.
void MemoryGovernor::returnFreedMemorySoon() {
    returnFreed_ = mainScheduler().after(kReturnFreedMemoryAfterQuiet, [weak = weak_from_this()] {
        if (auto g = weak.lock()) g->deps_.returnFreeHeap();
    });
}

void MemoryGovernor::reclaim(bool underPressure, std::function<void()> done) {
    if (busy.get()) {
        if (done) done();
        return;
    }
    busy = true;

    std::erase_if(stores, [](const Reference& r) { return r.store.expired(); });
    std::vector<std::shared_ptr<BrowserStore>> live;
    for (const auto& r : stores) {
        if (auto s = r.store.lock()) live.push_back(std::move(s));
    }

    measuredBytes = deps_.measure();

    struct Pair {
        std::shared_ptr<BrowserStore> store;
        std::shared_ptr<BrowserTab> tab;
    };
    std::vector<Pair> pairs;
    for (const auto& s : live) {
        for (const auto& t : s->tabs.get()) pairs.push_back({s, t});
    }

    int asleep = 0;
    int awake = 0;
    for (const auto& p : pairs) {
        if (p.tab->isSuspended.get()) ++asleep;
        if (isAwake(*p.tab)) ++awake;
    }
    sleepingCount = asleep;

    auto pass = std::make_shared<Pass>();
    pass->underPressure = underPressure;
    pass->measured = measuredBytes.get();
    pass->threshold = thresholdBytes(limitMB());
    pass->awake = awake;
    pass->done = std::move(done);

    const bool act = underPressure || pass->measured >= pass->threshold ||
                     awake > awakeAllowance(limitMB());
    if (!act) {
        finish(pass, false);
        return;
    }

    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
        return a.tab->lastAccessed < b.tab->lastAccessed;
    });
    pass->order.reserve(pairs.size());
    for (const auto& p : pairs) pass->order.push_back({p.store, p.tab});
    pairs.clear();
    live.clear();
    walk(pass);
}

void MemoryGovernor::walk(const std::shared_ptr<Pass>& pass) {
    while (pass->next < pass->order.size()) {
        const auto entry = pass->order[pass->next++];
        auto store = entry.store.lock();
        auto tab = entry.tab.lock();
        if (!store || !tab || !isCandidate(*store, *tab)) continue;

        auto a = std::make_shared<Ask>();
        a->governor = weak_from_this();
        a->pass = pass;
        a->store = store;
        a->tab = tab;
        a->notedURL = tab->url.get();
        // Hold the engine only for the call: a tab closed meanwhile releases it as usual.
        auto engine = tab->residentEngine;
        store.reset();
        tab.reset();
        engine->canDiscardPage(replyFor(a));
        engine.reset();
        if (!a->replied) {
            // The answer comes later and resumes the walk from here.
            a->waiting = true;
            return;
        }
        answered(a, *a->inlineAnswer);
    }
    finish(pass, true);
}

// The reply handed to the engine. The engine answers within its own time-out, but an engine
// torn down meanwhile may drop the reply unanswered; when the last copy goes without an answer,
// the page counts as refusing, on the next turn, so that the pass goes on.
std::function<void(bool)> MemoryGovernor::replyFor(const std::shared_ptr<Ask>& ask) {
    struct Guard {
        explicit Guard(std::shared_ptr<Ask> a) : ask(std::move(a)) {}
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() {
            if (ask->replied) return;
            mainScheduler().post([a = ask] { deliver(a, false); });
        }
        std::shared_ptr<Ask> ask;
    };
    auto guard = std::make_shared<Guard>(ask);
    return [guard](bool discardable) { deliver(guard->ask, discardable); };
}

void MemoryGovernor::deliver(const std::shared_ptr<Ask>& ask, bool discardable) {
    if (ask->replied) return;
    ask->replied = true;
    if (!ask->waiting) {
        ask->inlineAnswer = discardable;
        return;
    }
    auto governor = ask->governor.lock();
    if (!governor) return;
    const auto pass = ask->pass;
    governor->answered(ask, discardable);
    governor->walk(pass);
}

void MemoryGovernor::answered(const std::shared_ptr<Ask>& ask, bool discardable) {
    if (!discardable) return;
    auto store = ask->store.lock();
    auto tab = ask->tab.lock();
    if (!store || !tab) return;
    // The user may have changed the tab while its page was being asked.
    const auto& list = store->tabs.get();
    const bool stillHeld = std::find(list.begin(), list.end(), tab) != list.end();
    if (isActive(*store, *tab) || !stillHeld || !(tab->url.get() == ask->notedURL) ||
        tab->isLoading.get()) {
        return;
    }
    tab->suspend();
    returnFreedMemorySoon();
    Pass& pass = *ask->pass;
    pass.awake -= 1;
    sleepingCount = sleepingCount.get() + 1;
    // Under pressure every candidate goes. Otherwise stop once the budget rules hold; the
    // measurement is the one taken when the pass began.
    if (!pass.underPressure && pass.measured < pass.threshold &&
        pass.awake <= awakeAllowance(limitMB())) {
        pass.next = pass.order.size();
    }
}

void MemoryGovernor::finish(const std::shared_ptr<Pass>& pass, bool measureAgain) {
    if (measureAgain) measuredBytes = deps_.measure();
    busy = false;
    if (auto done = std::move(pass->done)) done();
}

}  // namespace morvela
