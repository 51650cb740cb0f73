#include "analysis/ai_provider_access.hpp"

#include <glib.h>

#include "analysis/ai_text_sample.hpp"
#include "core/keychain_store.hpp"
#include "core/settings_store.hpp"
#include "platform/defaults.hpp"

namespace morvela {

std::string AIProviderAccess::fingerprint(const std::string& key) {
    const std::string trimmed = trimmedText(key);
    gchar* hex = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(trimmed.data()),
                                             trimmed.size());
    std::string out = hex ? hex : "";
    g_free(hex);
    return out;
}

bool AIProviderAccess::isVerified(const std::string& key) {
    const std::string trimmed = trimmedText(key);
    if (trimmed.empty()) return false;
    const auto stored = standardDefaults().string(kFingerprintDefaultsKey);
    return stored && *stored == fingerprint(trimmed);
}

AIKeyLookup AIProviderAccess::lookupKey() {
    if (!SettingsStore::shared()->aiProviderEnabled.get()) return {};
    const auto item = KeychainStore::shared().lookup(kKeyAccount);
    if (item.unreadable) return {std::nullopt, true};
    if (!item.value) return {};
    std::string key = trimmedText(*item.value);
    if (!isVerified(key)) return {};
    return {std::move(key), false};
}

std::optional<std::string> AIProviderAccess::currentKeyIfReady() { return lookupKey().key; }

void AIProviderAccess::invalidate() {
    standardDefaults().remove(kFingerprintDefaultsKey);
    auto settings = SettingsStore::shared();
    settings->aiProviderEnabled = false;
    auto scans = settings->autoScan.get();
    scans.erase(SecurityModule::aiPage);
    scans.erase(SecurityModule::aiSection);
    settings->autoScan = scans;
}

}  // namespace morvela
