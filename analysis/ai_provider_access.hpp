// The gate for the user's own AI key: a key counts only while AI analysis is switched on and its
// fingerprint equals the fingerprint stored when it last passed a connection test.
#pragma once

#include <optional>
#include <string>

namespace morvela {

struct AIKeyLookup {
    std::optional<std::string> key;  // the trimmed key when usable
    bool storeUnreadable = false;    // the secret store could not be read (no keyring, locked)
};

namespace AIProviderAccess {
std::optional<std::string> currentKeyIfReady();
// Like currentKeyIfReady, but also tells "no usable key" from "the secret store cannot be read".
AIKeyLookup lookupKey();
}  // namespace AIProviderAccess

}  // namespace morvela
