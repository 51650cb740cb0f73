#include "core/memory_governor.hpp"

#include <algorithm>

namespace morvela {

namespace {
std::shared_ptr<MemoryGovernor>& slot() {
    static std::shared_ptr<MemoryGovernor> s;
    return s;
}

int clampBudget(double stored) {
    if (stored == 0) return 2048;
    return static_cast<int>(std::clamp(stored, 512.0, 8192.0));
}
}  // namespace

MemoryGovernor::MemoryGovernor(UserDefaults& defaults) : defaults_(defaults) {
    limit_ = clampBudget(defaults_.number("memoryBudgetMB").value_or(0));
}

std::shared_ptr<MemoryGovernor> MemoryGovernor::create(UserDefaults& defaults,
                                                       bool /*startMonitoring*/) {
    return std::shared_ptr<MemoryGovernor>(new MemoryGovernor(defaults));
}

std::shared_ptr<MemoryGovernor> MemoryGovernor::shared() {
    if (!slot()) slot() = create(standardDefaults(), true);
    return slot();
}

void MemoryGovernor::resetSharedForTesting() { slot().reset(); }

}  // namespace morvela
