/*
 * Holds one process-wide switch object, built on first use from the user defaults, and moves the
 * workspace's texts to and from the system secret store. `get` and `put` wrap `lookup` and `store`
 * and drop the failure detail.
 */
#include "workspace/halcyra_account.hpp"

#include <gio/gio.h>

#include "platform/defaults.hpp"
#include "platform/secret_store.hpp"

namespace morvela {

namespace {

std::shared_ptr<HalcyraAccount>& sharedSlot() {
    static std::shared_ptr<HalcyraAccount> s;
    return s;
}

void writeBool(UserDefaults& d, const std::string& k, const bool& v) { d.set(k, v); }

}  // namespace

// `objectWillChange` must stay declared before `aiEnabled`, which receives it during construction.
HalcyraAccount::HalcyraAccount()
    : aiEnabled(objectWillChange, standardDefaults(), kEnabledDefaultsKey,
                standardDefaults().boolValue(kEnabledDefaultsKey), writeBool) {}

std::shared_ptr<HalcyraAccount> HalcyraAccount::shared() {
    auto& slot = sharedSlot();
    if (!slot) slot.reset(new HalcyraAccount());
    return slot;
}

// Empties only the slot: whoever still holds the earlier pointer keeps the old object.
void HalcyraAccount::resetSharedForTesting() { sharedSlot().reset(); }

namespace HalcyraSecrets {

// An empty identifier also takes the fallback, giving "com.morvela.browser.workspace".
std::string service() {
    GApplication* app = g_application_get_default();
    const char* id = app ? g_application_get_application_id(app) : nullptr;
    return std::string(id && *id ? id : "com.morvela.browser") + ".workspace";
}

// Only a failed read sets `unreadable`; bytes that are not UTF-8 look like a missing item.
Lookup lookup(const std::string& account) {
    const SecretRead read = systemSecretStore().read(service(), account);
    if (read.failed) return {std::nullopt, true};
    if (!read.value) return {};
    const std::string& bytes = *read.value;
    if (!g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) return {};
    return {bytes, false};
}

std::optional<std::string> get(const std::string& account) { return lookup(account).value; }

// For none or empty text the result is that of the removal.
bool store(const std::string& account, const std::optional<std::string>& value) {
    auto& secrets = systemSecretStore();
    if (!value || value->empty()) return secrets.remove(service(), account);
    return secrets.store(service(), account, *value);
}

void put(const std::string& account, const std::optional<std::string>& value) { store(account, value); }

}  // namespace HalcyraSecrets

}  // namespace morvela
