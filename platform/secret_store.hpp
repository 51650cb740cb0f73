// The user's per-login secret store: small secrets kept as (service, account) -> bytes. The real
// store is the desktop's Secret Service (GNOME Keyring, KWallet) through libsecret; tests install
// an in-memory one. Calls are synchronous and made on the main thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace morvela {

struct SecretRead {
    std::optional<std::string> value;  // the item's bytes, when an item exists
    bool failed = false;               // the store could not be asked (no service, locked, refused)
};

class SecretStore {
public:
    virtual ~SecretStore() = default;

    virtual SecretRead read(const std::string& service, const std::string& account) = 0;
    // Stores `value` under (service, account), replacing an existing item in one step: when the
    // store refuses, the old item is still there. True when the value is stored.
    virtual bool store(const std::string& service, const std::string& account, const std::string& value) = 0;
    // Removes the item of (service, account). True when no such item is left (also when there
    // was none); false when the store could not be asked.
    virtual bool remove(const std::string& service, const std::string& account) = 0;
    // Removes every item of `service`, whatever its account. Same result rule as `remove`.
    virtual bool removeAll(const std::string& service) = 0;
};

// libsecret on the session bus's Secret Service: generic items of the schema
// "org.freedesktop.Secret.Generic" with the attributes "service" and "account", kept in the
// default collection (the login keyring, unlocked at login).
class LibsecretStore final : public SecretStore {
public:
    SecretRead read(const std::string& service, const std::string& account) override;
    bool store(const std::string& service, const std::string& account, const std::string& value) override;
    bool remove(const std::string& service, const std::string& account) override;
    bool removeAll(const std::string& service) override;
};

// An in-memory store for tests. `unavailable` makes every call fail as a missing or locked
// keyring would; `refuseStores` makes only `store` fail.
class MemorySecretStore final : public SecretStore {
public:
    SecretRead read(const std::string& service, const std::string& account) override;
    bool store(const std::string& service, const std::string& account, const std::string& value) override;
    bool remove(const std::string& service, const std::string& account) override;
    bool removeAll(const std::string& service) override;

    std::map<std::pair<std::string, std::string>, std::string> items;
    bool unavailable = false;
    bool refuseStores = false;
    int reads = 0;  // how many reads reached the store
};

// The process-wide store: the libsecret one unless something else was installed first (tests
// install a MemorySecretStore). Installing nullptr returns to the default on next use.
SecretStore& systemSecretStore();
void setSystemSecretStore(std::shared_ptr<SecretStore> store);

// Grows whenever the process-wide store is replaced or the browser writes to it, so a reader that
// keeps what it read (asking the keyring may block, or prompt while it is locked) can tell when
// its copy may be stale.
std::uint64_t secretStoreRevision();
void noteSecretStoreWrite();

}  // namespace morvela
