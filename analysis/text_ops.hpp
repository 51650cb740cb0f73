// Unicode-aware text helpers for page analysis (ICU underneath): case mapping, white-space
// tests, capped UTF-8 cuts and constant regular expressions. Strings are UTF-8; invalid
// sequences read as U+FFFD.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <unicode/uversion.h>

#include <unicode/unistr.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace morvela::text {

// UTF-8 <-> ICU strings; invalid UTF-8 sequences read as U+FFFD.
icu::UnicodeString fromUTF8(std::string_view s);
std::string toUTF8(const icu::UnicodeString& u);

// One row of a bilingual text table: a key with its English and Russian texts.
struct TextRow {
    const char* key;
    const char* en;
    const char* ru;
};
// The row whose key equals `key` exactly, or null.
template <std::size_t N>
const TextRow* findRow(const TextRow (&table)[N], std::string_view key) {
    for (const auto& row : table) {
        if (key == row.key) return &row;
    }
    return nullptr;
}

std::string lowercased(std::string_view s);
std::string uppercased(std::string_view s);
// Every white-space separated word with its first character upper case and the rest lower case.
std::string capitalizedWords(std::string_view s);
// True when `s` holds nothing but Unicode white space and line breaks.
bool isBlank(std::string_view s);
// At most `maxBytes` bytes of `s`, never cutting a UTF-8 sequence in half.
std::string_view prefixUTF8(std::string_view s, std::size_t maxBytes);
bool isASCII(std::string_view s);

// A regular expression compiled once from a constant ICU pattern. Matching makes its own
// matcher per call, so one instance serves every caller.
class Regex {
public:
    explicit Regex(const char* pattern);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // Whether the pattern occurs anywhere in `s`.
    bool search(std::string_view s) const;
    // `s` with every occurrence replaced by `replacement` (ICU replacement syntax).
    std::string replaceAll(std::string_view s, std::string_view replacement) const;
    // Matches the whole of `s`; on success fills the first `count` capture groups into `groups`.
    bool matchGroups(std::string_view s, std::string* groups, int count) const;

private:
    std::unique_ptr<icu::RegexPattern> pattern_;
};

}  // namespace morvela::text
