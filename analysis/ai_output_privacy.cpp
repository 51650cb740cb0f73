#include "analysis/ai_output_privacy.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>

#include "analysis/provider_client.hpp"

namespace morvela {

namespace {

icu::UnicodeString fromUTF8(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::unique_ptr<icu::RegexPattern> compile(const std::string& pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError error;
    std::unique_ptr<icu::RegexPattern> p(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), 0, error, status));
    if (U_FAILURE(status)) p.reset();
    return p;
}

icu::UnicodeString replaceAll(const icu::RegexPattern* pattern, const icu::UnicodeString& text,
                              const icu::UnicodeString& replacement) {
    if (!pattern) return text;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(text, status));
    if (U_FAILURE(status)) return text;
    icu::UnicodeString out = m->replaceAll(replacement, status);
    return U_SUCCESS(status) ? out : text;
}

// A domain written into a pattern literally: every character that is not a letter or digit is
// escaped, so a configured host cannot change what the pattern does.
std::string literal(std::string_view s) {
    std::string out;
    for (char c : s) {
        // Bytes from 0x80 up stay unescaped, because a backslash inside a multi-byte UTF-8
        // sequence would break the character. "a-b.com" becomes "a\-b\.com".
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           static_cast<unsigned char>(c) >= 0x80;
        if (!plain) out += '\\';
        out += c;
    }
    return out;
}

const icu::RegexPattern* vendorNames() {
    static const auto p = compile(
        "(?i)\\b(?:muse[\\s-]*glimmer|meta-models|meta-llama|llama|openai|chatgpt|claude|anthropic|"
        "mistral|deepseek)\\b");
    return p.get();
}

const icu::RegexPattern* keyLikeToken() {
    // The part before the hyphen must be lower case, as the pattern has no case flag. Plain
    // hyphenated words match too, so the caller still has to test for a digit.
    static const auto p = compile("\\b[a-z0-9]{6,}-[A-Za-z0-9_-]{8,}\\b");
    return p.get();
}

// Removes the key-like tokens that hold a digit; hyphenated words ("machine-generated",
// "uniform-sentence-length") stay.
icu::UnicodeString removeKeyLikeTokens(const icu::UnicodeString& text) {
    const icu::RegexPattern* pattern = keyLikeToken();
    if (!pattern) return text;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(text, status));
    if (U_FAILURE(status)) return text;
    icu::UnicodeString out;
    // End of the last removed token. A kept token is not copied at once; it goes along with the
    // next append or the final one. In "see abcdef-12345678 ok" the match spans 4 to 19, so "see "
    // is appended, `copied` becomes 19 and the tail adds " ok", leaving both spaces.
    int32_t copied = 0;
    while (m->find(status) && U_SUCCESS(status)) {
        const int32_t start = m->start(status);
        const int32_t end = m->end(status);
        const icu::UnicodeString token(text, start, end - start);
        bool hasDigit = false;
        for (int32_t i = 0; i < token.length(); ++i) hasDigit = hasDigit || (token[i] >= u'0' && token[i] <= u'9');
        if (!hasDigit) continue;
        out.append(text, copied, start - copied);
        copied = end;
    }
    out.append(text, copied, text.length() - copied);
    return out;
}

}  // namespace

std::string AIOutputPrivacy::clean(std::string_view text, std::string_view serviceDomain) {
    icu::UnicodeString u = fromUTF8(text);
    if (!serviceDomain.empty()) {
        const std::string domain = literal(serviceDomain);
        const auto links = compile("(?i)https?://(?:api\\.)?" + domain + "(?=[/:?#]|\\s|$)\\S*");
        u = replaceAll(links.get(), u, icu::UnicodeString());
        // The brand: its name with the domain's ending ("Together.xyz") or with "AI" after it;
        // the everyday word "together" stays.
        const auto dot = serviceDomain.find('.');
        // Case matters in these two forms, so "together ai" in running text is left alone; only
        // the form with the domain's ending ignores case.
        std::string brand = "\\bTogether\\s?AI\\b|\\bTOGETHER\\s?AI\\b";
        if (dot != std::string_view::npos) {
            brand += "|(?i:\\btogether" + literal(serviceDomain.substr(dot)) + "\\b)";
        }
        // The temporary pattern lives until the end of this statement, which is long enough for
        // the raw pointer passed on.
        u = replaceAll(compile(brand).get(), u, icu::UnicodeString(u"AI"));
    }
    u = replaceAll(vendorNames(), u, icu::UnicodeString(u"AI"));
    u = removeKeyLikeTokens(u);
    std::string out;
    u.toUTF8String(out);
    return out;
}

std::string AIOutputPrivacy::clean(std::string_view text) {
    return clean(text, ProviderClient::serviceDomain());
}

}  // namespace morvela
