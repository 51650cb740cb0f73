/*
 * Reads and writes secrets in the system keyring under two service names, a current and a legacy
 * one. lookup() asks the current service first and falls back to the legacy one, copying what it
 * finds through set() so that a later read can be answered by the current service. Deletions cover
 * both names.
 */
#include "core/keychain_store.hpp"

#include <glib.h>

#include "platform/secret_store.hpp"

namespace morvela {

namespace {

KeychainStore::Lookup readService(const std::string& service, const std::string& account) {
    const SecretRead read = systemSecretStore().read(service, account);
    if (read.failed) return {std::nullopt, true};
    if (!read.value) return {};
    const std::string& bytes = *read.value;
    if (!g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) return {};
    return {bytes, false};
}

}  // namespace

KeychainStore& KeychainStore::shared() {
    static KeychainStore store;
    return store;
}

KeychainStore::Lookup KeychainStore::lookup(const std::string& account) const {
    Lookup current = readService(service, account);
    // An unreadable keyring is not the same as a missing item: without an answer for the
    // current service a legacy copy must not overwrite it.
    if (current.value || current.unreadable) return current;
    Lookup legacy = readService(legacyService, account);
    // A refused copy is ignored: the caller still gets the legacy value, and the next lookup tries
    // the copy again.
    if (legacy.value) set(*legacy.value, account);
    return legacy;
}

bool KeychainStore::set(const std::string& value, const std::string& account) const {
    auto& store = systemSecretStore();
    noteSecretStoreWrite();
    if (value.empty()) {
        const bool current = store.remove(service, account);
        // Both removals run before their results are combined, so a failed first one does not skip
        // the second.
        const bool legacy = store.remove(legacyService, account);
        return current && legacy;
    }
    return store.store(service, account, value);
}

void KeychainStore::removeAll() const {
    auto& store = systemSecretStore();
    noteSecretStoreWrite();
    store.removeAll(service);
    store.removeAll(legacyService);
}

}  // namespace morvela
