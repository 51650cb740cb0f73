// The browser's small secrets in the user's keyring. The only one in use is the user's access
// key for the outside AI service, under the account "togetherApiKey". Items written by earlier
// releases live under a legacy service name; reading one copies it to the current service.
#pragma once

#include <optional>
#include <string>

namespace morvela {

class KeychainStore {
public:
    static constexpr const char* service = "com.ambertholm.morvela";
    static constexpr const char* legacyService = "io.kestrowane.browser.macos";

    static KeychainStore& shared();

    struct Lookup {
        std::optional<std::string> value;
        bool unreadable = false;  // the keyring could not be asked (none running, locked)
    };
    // The value under the current service, else the legacy one (then copied to the current
    // service); an item whose bytes are not UTF-8 reads as none.
    Lookup lookup(const std::string& account) const;
    std::optional<std::string> get(const std::string& account) const { return lookup(account).value; }

    // Stores `value` under the current service, replacing the previous value in one step, so a
    // refused save keeps the old one. An empty value removes the account under both service
    // names (a legacy copy would otherwise come back on the next read). True when the keyring
    // now holds what was asked.
    bool set(const std::string& value, const std::string& account) const;

    // Deletes every item of both services, whatever their accounts.
    void removeAll() const;

private:
    KeychainStore() = default;
};

}  // namespace morvela
