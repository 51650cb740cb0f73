#include "analysis/ai_provider_access.hpp"

#include "core/settings_store.hpp"

namespace morvela {

AIKeyLookup AIProviderAccess::lookupKey() {
    if (!SettingsStore::shared()->aiProviderEnabled.get()) return {};
    // No secret store is connected yet, so no verified key can be found.
    return {};
}

std::optional<std::string> AIProviderAccess::currentKeyIfReady() { return lookupKey().key; }

}  // namespace morvela
