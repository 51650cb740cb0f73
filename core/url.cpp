/*
 * Checks, takes apart and builds addresses with GLib's URI parser, and decides whether typed text
 * is an address. A Url stores only its text, so the component accessors parse it again on each
 * call through parseUri, which retries with stray percent signs escaped when the strict parse
 * fails. Typed text passes through addressFromTypedText, which tests for a host and port, then for
 * a complete URL, and last adds a scheme to dotted text.
 */
#include "core/url.hpp"

#include <gio/gio.h>
#include <glib.h>

#include <memory>
#include <string>
#include <string_view>

namespace morvela {

namespace {

struct UriDeleter {
    void operator()(GUri* u) const { g_uri_unref(u); }
};
using UriPtr = std::unique_ptr<GUri, UriDeleter>;

// The ENCODED flag keeps escapes in the path and query as written, so callers get "%20" and not a
// blank. A failed parse gives a null handle.
UriPtr parseStrictly(const std::string& text) {
    return UriPtr(g_uri_parse(text.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS), nullptr));
}

// A "%" that does not start an escape ("?q=100%") becomes "%25"; everything else stays.
std::string withStrayPercentsEncoded(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        // The sign is already copied, so adding "25" completes "%25". Fewer than two characters
        // after it also make it stray: "a%4" becomes "a%254", while "%2F" stays.
        if (text[i] == '%' &&
            !(i + 2 < text.size() && g_ascii_isxdigit(text[i + 1]) && g_ascii_isxdigit(text[i + 2]))) {
            out += "25";
        }
    }
    return out;
}

// Web engines keep a stray "%" in an address as it is, so the address text does not always
// parse strictly. Such a text is read as if the stray signs were escaped; a host name never
// holds one.
UriPtr parseUri(const std::string& text) {
    if (auto strict = parseStrictly(text)) return strict;
    if (text.find('%') == std::string::npos) return nullptr;
    auto lenient = parseStrictly(withStrayPercentsEncoded(text));
    if (!lenient) return nullptr;
    const char* host = g_uri_get_host(lenient.get());
    if (host && std::string_view(host).find('%') != std::string_view::npos) return nullptr;
    return lenient;
}

std::string str(const char* s) { return s ? s : ""; }

}  // namespace

std::optional<Url> Url::parse(const std::string& text) {
    if (text.empty()) return std::nullopt;
    if (!parseUri(text)) return std::nullopt;
    return Url(text);
}

Url Url::build(const std::string& scheme, const std::string& host, const std::string& path,
               const std::string& queryKey, const std::string& queryValue) {
    std::string s = scheme + "://" + host + path;
    if (!queryKey.empty()) s += "?" + queryKey + "=" + encodeQueryValue(queryValue);
    return Url(s);
}

std::string Url::scheme() const {
    auto u = parseUri(text_);
    if (!u) return {};
    std::string s = str(g_uri_get_scheme(u.get()));
    for (auto& c : s) c = static_cast<char>(g_ascii_tolower(c));
    return s;
}

std::string Url::host() const {
    auto u = parseUri(text_);
    return u ? str(g_uri_get_host(u.get())) : std::string();
}

int Url::port() const {
    auto u = parseUri(text_);
    return u ? g_uri_get_port(u.get()) : -1;
}

std::string Url::path() const {
    auto u = parseUri(text_);
    return u ? str(g_uri_get_path(u.get())) : std::string();
}

std::string Url::query() const {
    auto u = parseUri(text_);
    return u ? str(g_uri_get_query(u.get())) : std::string();
}

std::string encodeQueryValue(const std::string& value) {
    // Unreserved characters and the sub-delimiters that URL query items leave alone, minus the
    // ones that would change the query's meaning.
    static const char* kAllowed = "!$'()*,;:@/?";
    // FALSE has the bytes of non-ASCII characters escaped as well, so "é" in UTF-8 becomes
    // "%C3%A9".
    gchar* escaped = g_uri_escape_string(value.c_str(), kAllowed, FALSE);
    std::string out = escaped;
    g_free(escaped);
    return out;
}

}  // namespace morvela

namespace morvela {

namespace {

bool isSpaceAt(const char* p) { return g_unichar_isspace(g_utf8_get_char(p)); }

bool isLoopbackOrLocalHost(const std::string& host) {
    std::string h = host;
    for (auto& c : h) c = static_cast<char>(g_ascii_tolower(c));
    if (h == "localhost" || h.ends_with(".localhost") || h == "[::1]") return true;
    // The prefix alone would also match a name such as "127.example.org", so the whole host must
    // be an IP address too.
    return h.rfind("127.", 0) == 0 && g_hostname_is_ip_address(h.c_str());
}

bool isHostNameLike(const std::string& host) {
    if (host.empty() || host.front() == '.' || host.back() == '.' || host.front() == '-') return false;
    if (host.find("..") != std::string::npos) return false;
    for (unsigned char c : host) {
        // Bytes from 0x80 belong to internationalised names, which WebKit converts itself.
        if (!(g_ascii_isalnum(c) || c == '-' || c == '.' || c >= 0x80)) return false;
    }
    return true;
}

// "host:port" followed by nothing or by a path, query or fragment; gives the host part.
std::optional<std::string> hostOfHostAndPort(const std::string& text) {
    std::size_t colon;
    std::string host;
    // An IPv6 address holds colons itself, so the port's colon is expected right after the closing
    // bracket. The returned host keeps its brackets, the form isLoopbackOrLocalHost compares with.
    if (!text.empty() && text.front() == '[') {
        auto close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return {};
        host = text.substr(0, close + 1);
        if (!g_hostname_is_ip_address(host.substr(1, host.size() - 2).c_str())) return {};
        colon = close + 1;
    } else {
        colon = text.find(':');
        if (colon == std::string::npos) return {};
        host = text.substr(0, colon);
        std::string lower = host;
        for (auto& c : lower) c = static_cast<char>(g_ascii_tolower(c));
        // This tells a host from a scheme: "tel:123" has no dot before the colon and is left to be
        // parsed as a URL, while "example.org:8080" is accepted.
        const bool plausible = lower == "localhost" || g_hostname_is_ip_address(host.c_str()) ||
                               (host.find('.') != std::string::npos && isHostNameLike(host));
        if (!plausible) return {};
    }
    std::size_t i = colon + 1;
    std::size_t digits = 0;
    long port = 0;
    while (i < text.size() && g_ascii_isdigit(text[i])) {
        // Five digits keep the number at 99999 or less, so it cannot overflow before the range
        // check below.
        if (++digits > 5) return {};
        port = port * 10 + (text[i] - '0');
        ++i;
    }
    if (digits == 0 || port < 1 || port > 65535) return {};
    if (i < text.size() && text[i] != '/' && text[i] != '?' && text[i] != '#') return {};
    return host;
}

}  // namespace

std::string trimWhitespace(const std::string& text) {
    // GLib's character functions need valid UTF-8, so other text gets only ASCII blanks trimmed.
    if (!g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), nullptr)) {
        auto b = text.find_first_not_of(" \t\r\n\v\f");
        if (b == std::string::npos) return {};
        auto e = text.find_last_not_of(" \t\r\n\v\f");
        return text.substr(b, e - b + 1);
    }
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    while (begin < end && isSpaceAt(begin)) begin = g_utf8_next_char(begin);
    const char* last = end;
    // Steps back by whole characters, since a blank may take several bytes. For text of blanks
    // only, begin has already reached the end and the result is empty.
    while (last > begin) {
        const char* prev = g_utf8_find_prev_char(begin, last);
        if (!prev || !isSpaceAt(prev)) break;
        last = prev;
    }
    return std::string(begin, last);
}

bool containsWhitespaceOrControl(const std::string& text) {
    if (!g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), nullptr)) return true;
    for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p)) {
        gunichar c = g_utf8_get_char(p);
        if (g_unichar_isspace(c) || g_unichar_iscntrl(c)) return true;
    }
    return text.find('\0') != std::string::npos;
}

std::optional<Url> addressFromTypedText(const std::string& text) {
    if (text.empty() || containsWhitespaceOrControl(text)) return std::nullopt;
    // This has to come before the plain parse, which would read "localhost:3000" as the scheme
    // "localhost" with the path "3000".
    if (auto host = hostOfHostAndPort(text)) {
        return Url::parse((isLoopbackOrLocalHost(*host) ? "http://" : "https://") + text);
    }
    if (auto url = Url::parse(text); url && !url->scheme().empty()) return url;
    if (text.find('.') != std::string::npos) return Url::parse("https://" + text);
    return std::nullopt;
}

bool isWebURL(const Url& url) {
    const std::string s = url.scheme();
    return s == "http" || s == "https";
}

// Parses literals only and looks no name up, so "localhost" gives false, as does null. An IPv6
// address is expected without brackets, as Url::host returns it.
bool isLoopbackAddress(const char* host) {
    GInetAddress* address = host ? g_inet_address_new_from_string(host) : nullptr;
    if (!address) return false;
    const bool loopback = g_inet_address_get_is_loopback(address);
    g_object_unref(address);
    return loopback;
}

}  // namespace morvela
