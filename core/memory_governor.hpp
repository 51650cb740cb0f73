// Keeps the browser under a soft memory budget by putting the least recently used background
// tabs to sleep. One governor per process, working across every window.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/defaults.hpp"
#include "platform/observable.hpp"

namespace morvela {

class BrowserStore;

class MemoryGovernor : public std::enable_shared_from_this<MemoryGovernor> {
public:
    struct Reference {
        std::weak_ptr<BrowserStore> store;
    };

    static std::shared_ptr<MemoryGovernor> shared();
    static void resetSharedForTesting();
    static std::shared_ptr<MemoryGovernor> create(UserDefaults& defaults, bool startMonitoring);

    Signal<> objectWillChange;
    Published<uint64_t> measuredBytes{objectWillChange, 0};
    Published<int> sleepingCount{objectWillChange, 0};
    Published<bool> busy{objectWillChange, false};

    int limitMB() const { return limit_.get(); }
    Source<int> limitSource() const { return limit_.source(); }

    std::vector<Reference> stores;

private:
    explicit MemoryGovernor(UserDefaults& defaults);
    UserDefaults& defaults_;
    Published<int> limit_{objectWillChange, 2048};
};

}  // namespace morvela
