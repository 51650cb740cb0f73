// Facts about the user's system that the browser reads: the preferred languages and fresh
// identifiers. Both are injectable so tests do not depend on the machine they run on.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace morvela {

// The user's preferred languages, most preferred first: the colon-separated LANGUAGE list, then
// LC_ALL, LC_MESSAGES and LANG (the C and POSIX locales say nothing and are skipped). Encoding
// and modifier suffixes (".UTF-8", "@euro") are cut off; "ru_RU" stays as it is.
std::vector<std::string> preferredLanguages();
// Tests replace the source; an empty function restores the environment.
void setPreferredLanguagesProvider(std::function<std::vector<std::string>()> provider);
// The same rule over explicit values, for tests of the environment parsing.
std::vector<std::string> preferredLanguagesFrom(const char* language, const char* lcAll,
                                                const char* lcMessages, const char* lang);

// A random (version 4) UUID in upper-case canonical form, e.g. "1B4E28BA-2FA1-11D2-883F-B9A761BDE3FB".
std::string newUUID();
// A canonical 8-4-4-4-12 hexadecimal UUID text in any letter case, returned upper-case; none for
// any other text.
std::optional<std::string> canonicalUUID(const std::string& text);

}  // namespace morvela
