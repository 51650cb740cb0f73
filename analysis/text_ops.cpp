/*
 * Offers case mapping, blank tests, safe cutting and regular expressions for UTF-8 text. Most
 * functions convert the input to an ICU UTF-16 string, work on whole code points there and convert
 * the result back. Regex compiles its pattern once in the constructor and creates a new matcher
 * for each call, so no match state is carried between calls.
 */
#include "analysis/text_ops.hpp"

#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace morvela::text {

icu::UnicodeString fromUTF8(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string toUTF8(const icu::UnicodeString& u) {
    std::string out;
    u.toUTF8String(out);
    return out;
}

bool isASCII(std::string_view s) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and pass
    // the comparison.
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Case mapping with the root locale; plain ASCII takes a short cut.
static std::string mappedCase(std::string_view s, bool upper) {
    if (isASCII(s)) {
        std::string out(s);
        const char from = upper ? 'a' : 'A';
        for (auto& c : out) {
            // Upper and lower case ASCII letters differ only in bit 0x20, so flipping it turns 'A'
            // (0x41) into 'a' (0x61) and back.
            if (c >= from && c <= from + 25) c = static_cast<char>(c ^ 0x20);
        }
        return out;
    }
    auto u = fromUTF8(s);
    if (upper) {
        u.toUpper(icu::Locale::getRoot());
    } else {
        u.toLower(icu::Locale::getRoot());
    }
    return toUTF8(u);
}

std::string lowercased(std::string_view s) { return mappedCase(s, false); }
std::string uppercased(std::string_view s) { return mappedCase(s, true); }

std::string capitalizedWords(std::string_view s) {
    const auto u = fromUTF8(s);
    icu::UnicodeString out;
    int32_t i = 0;
    const int32_t n = u.length();
    // White space is copied unchanged and each word is recased, so "hELLO  wORLD" becomes "Hello
    // World" with both spaces kept. Moving by code point keeps surrogate pairs whole.
    while (i < n) {
        const UChar32 c = u.char32At(i);
        const int32_t next = u.moveIndex32(i, 1);
        if (u_isUWhiteSpace(c)) {
            out.append(c);
            i = next;
            continue;
        }
        // One word: up to the next white space.
        int32_t end = next;
        while (end < n && !u_isUWhiteSpace(u.char32At(end))) end = u.moveIndex32(end, 1);
        icu::UnicodeString first(u, i, next - i);
        icu::UnicodeString rest(u, next, end - next);
        first.toUpper(icu::Locale::getRoot());
        rest.toLower(icu::Locale::getRoot());
        out.append(first).append(rest);
        i = end;
    }
    return toUTF8(out);
}

bool isBlank(std::string_view s) {
    const auto u = fromUTF8(s);
    for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
        if (!u_isUWhiteSpace(u.char32At(i))) return false;
    }
    // Empty text also arrives here and counts as blank.
    return true;
}

std::string_view prefixUTF8(std::string_view s, std::size_t maxBytes) {
    if (s.size() <= maxBytes) return s;
    // With "aé" and a limit of 2, the byte at index 2 is a continuation byte, so the cut moves
    // back to 1 and gives "a". The result is a view into s and must not outlive its data.
    std::size_t end = maxBytes;
    // Step back over continuation bytes so the cut lands on a sequence start.
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    return s.substr(0, end);
}

Regex::Regex(const char* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    pattern_.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), 0, parseError, status));
    // A pattern that fails to compile leaves the pointer null; searches and matches then report
    // false, and replaceAll returns its input.
    if (U_FAILURE(status)) pattern_.reset();
}

Regex::~Regex() = default;

bool Regex::search(std::string_view s) const {
    if (!pattern_) return false;
    UErrorCode status = U_ZERO_ERROR;
    const auto input = fromUTF8(s);
    // The matcher refers to the input string without copying it, so input has to be a named local
    // that outlives it.
    std::unique_ptr<icu::RegexMatcher> m(pattern_->matcher(input, status));
    if (U_FAILURE(status)) return false;
    const bool found = m->find(status);
    return U_SUCCESS(status) && found;
}

std::string Regex::replaceAll(std::string_view s, std::string_view replacement) const {
    if (!pattern_) return std::string(s);
    UErrorCode status = U_ZERO_ERROR;
    const auto input = fromUTF8(s);
    std::unique_ptr<icu::RegexMatcher> m(pattern_->matcher(input, status));
    if (U_FAILURE(status)) return std::string(s);
    // The replacement follows ICU syntax, where "$1" inserts a captured group and a backslash
    // escapes.
    const auto out = m->replaceAll(fromUTF8(replacement), status);
    return U_SUCCESS(status) ? toUTF8(out) : std::string(s);
}

bool Regex::matchGroups(std::string_view s, std::string* groups, int count) const {
    if (!pattern_) return false;
    UErrorCode status = U_ZERO_ERROR;
    const auto input = fromUTF8(s);
    std::unique_ptr<icu::RegexMatcher> m(pattern_->matcher(input, status));
    if (U_FAILURE(status) || !m->matches(status) || U_FAILURE(status)) return false;
    // Group 0, the whole match, is skipped, so groups[0] receives the first capture. The caller
    // provides room for count strings; asking for more groups than the pattern has sets an error
    // status and gives false.
    for (int g = 0; g < count; ++g) groups[g] = toUTF8(m->group(g + 1, status));
    return U_SUCCESS(status);
}

}  // namespace morvela::text
