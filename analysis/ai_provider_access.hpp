// The gate for the user's own AI key: a key counts only while AI analysis is switched on and its
// fingerprint equals the fingerprint stored when it last passed a connection test. The key stays
// in the keyring; the user defaults hold only its SHA-256 fingerprint. The keyring's answer is
// kept until the browser writes to the keyring, the stored fingerprint changes or AI analysis is
// switched, so redraws never ask the keyring (nor a locked one prompt) again and again.
#pragma once

#include <optional>
#include <string>

namespace morvela {

struct AIKeyLookup {
    std::optional<std::string> key;  // the trimmed key when usable
    bool storeUnreadable = false;    // the secret store could not be read (no keyring, locked)
};

namespace AIProviderAccess {

inline constexpr const char* kKeyAccount = "togetherApiKey";
inline constexpr const char* kFingerprintDefaultsKey = "verifiedTogetherApiKeyFingerprint";

// SHA-256 of the trimmed key's UTF-8 bytes as 64 lower-case hexadecimal digits.
std::string fingerprint(const std::string& key);
// Whether the trimmed key is non-empty and its fingerprint equals the stored verified one.
bool isVerified(const std::string& key);
// The trimmed key when AI analysis is on and the key in the keyring is verified, else none.
std::optional<std::string> currentKeyIfReady();
// Like currentKeyIfReady, but also tells "no usable key" from "the secret store cannot be read".
AIKeyLookup lookupKey();
// Forgets the verification and switches AI analysis off (also out of the automatic scans). The
// key itself stays in the keyring.
void invalidate();

}  // namespace AIProviderAccess

}  // namespace morvela
