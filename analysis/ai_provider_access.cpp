#include "analysis/ai_provider_access.hpp"

#include <glib.h>

#include <cstdint>
#include <memory>

#include "analysis/ai_text_sample.hpp"
#include "core/keychain_store.hpp"
#include "core/settings_store.hpp"
#include "platform/defaults.hpp"
#include "platform/observable.hpp"
#include "platform/secret_store.hpp"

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

namespace {

// The last answer of the keyring and what it was computed against. Windows ask on every redraw,
// and a keyring read is a synchronous round trip to the secret service (or a prompt, while the
// keyring is locked), so the answer is kept until the keyring is written or replaced, the stored
// fingerprint changes or AI analysis is switched.
struct KeyCache {
    std::weak_ptr<SettingsStore> settings;  // the store whose switch `switchWatch` follows
    Subscription switchWatch;
    bool valid = false;
    std::uint64_t revision = 0;
    std::optional<std::string> fingerprint;
    AIKeyLookup answer;
};

// Never destroyed: the subscription must not outlive the settings store during exit.
KeyCache& keyCache() {
    static auto* cache = new KeyCache();
    return *cache;
}

// Follows the switch of the current shared settings; any assignment drops the answer, so
// switching AI analysis off and on again asks the keyring once more.
void watchSwitch(const std::shared_ptr<SettingsStore>& settings) {
    auto& cache = keyCache();
    if (cache.settings.lock() == settings) return;
    cache.valid = false;
    cache.settings = settings;
    cache.switchWatch = settings->aiProviderEnabled.source()([](const bool&) { keyCache().valid = false; });
}

}  // namespace

AIKeyLookup AIProviderAccess::lookupKey() {
    auto settings = SettingsStore::shared();
    watchSwitch(settings);
    if (!settings->aiProviderEnabled.get()) return {};
    auto& cache = keyCache();
    const auto stored = standardDefaults().string(kFingerprintDefaultsKey);
    if (cache.valid && cache.revision == secretStoreRevision() && cache.fingerprint == stored) return cache.answer;

    AIKeyLookup answer;
    const auto item = KeychainStore::shared().lookup(kKeyAccount);
    if (item.unreadable) {
        answer.storeUnreadable = true;
    } else if (item.value) {
        std::string key = trimmedText(*item.value);
        if (!key.empty() && stored && *stored == fingerprint(key)) answer.key = std::move(key);
    }
    // Taken after the read: copying a legacy item to the current service is a write of its own.
    cache.revision = secretStoreRevision();
    cache.fingerprint = stored;
    cache.answer = answer;
    cache.valid = true;
    return answer;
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
