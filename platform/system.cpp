/*
 * Works out the user's language order and makes or checks UUID text. Languages come from a
 * replaceable provider if one is set, otherwise from four environment variables passed to a parser
 * that takes them as plain arguments. Both UUID functions return upper-case text, so their results
 * can be compared directly.
 */
#include "platform/system.hpp"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace morvela {

namespace {

std::function<std::vector<std::string>()>& provider() {
    static std::function<std::vector<std::string>()> p;
    return p;
}

// "ru_RU.UTF-8" becomes "ru_RU", and "C.UTF-8" becomes "C", which the callers then skip.
std::string stripLocale(std::string value) {
    auto cut = value.find_first_of(".@");
    if (cut != std::string::npos) value.resize(cut);
    return value;
}

bool says(const char* v) {
    if (!v || !*v) return false;
    std::string s = stripLocale(v);
    return !s.empty() && s != "C" && s != "POSIX";
}

}  // namespace

std::vector<std::string> preferredLanguagesFrom(const char* language, const char* lcAll,
                                                const char* lcMessages, const char* lang) {
    std::vector<std::string> out;
    // LANGUAGE is only honoured by gettext when a locale is set; we follow the simpler order of
    // the shells' documentation: it comes first whenever it is not empty.
    if (language && *language) {
        std::string list = language;
        std::size_t start = 0;
        // For "de:en" the items start at 0 and 3; start then becomes 6, past the size of 5, and
        // the loop ends. Empty items, as in "de::en", are passed over.
        while (start <= list.size()) {
            auto end = list.find(':', start);
            if (end == std::string::npos) end = list.size();
            std::string item = stripLocale(list.substr(start, end - start));
            if (!item.empty() && item != "C" && item != "POSIX") out.push_back(item);
            start = end + 1;
        }
    }
    // LC_ALL=C does not end this search: says rejects it and the next variable is tried. The
    // locale found is added only if LANGUAGE did not already list it.
    for (const char* v : {lcAll, lcMessages, lang}) {
        if (says(v)) {
            std::string item = stripLocale(v);
            if (std::find(out.begin(), out.end(), item) == out.end()) out.push_back(item);
            break;  // the first set variable decides the locale; the rest are shadowed by it
        }
    }
    return out;
}

std::vector<std::string> preferredLanguages() {
    if (auto& p = provider()) return p();
    return preferredLanguagesFrom(std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                                  std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

void setPreferredLanguagesProvider(std::function<std::vector<std::string>()> p) {
    provider() = std::move(p);
}

std::string newUUID() {
    gchar* raw = g_uuid_string_random();
    // GLib allocates the string, so it is copied and then released with g_free.
    std::string s = raw;
    g_free(raw);
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

std::optional<std::string> canonicalUUID(const std::string& s) {
    // The length check comes first, so the dash positions below cover the whole text. The version
    // and variant digits are not checked.
    if (s.size() != 36) return std::nullopt;
    std::string out = s;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? s[i] != '-' : !g_ascii_isxdigit(s[i])) return std::nullopt;
        out[i] = static_cast<char>(g_ascii_toupper(s[i]));
    }
    return out;
}

}  // namespace morvela
