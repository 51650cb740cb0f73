#include "core/url.hpp"

#include <glib.h>

#include <memory>

namespace morvela {

namespace {

struct UriDeleter {
    void operator()(GUri* u) const { g_uri_unref(u); }
};
using UriPtr = std::unique_ptr<GUri, UriDeleter>;

UriPtr parseUri(const std::string& text) {
    return UriPtr(g_uri_parse(text.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS), nullptr));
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
    gchar* escaped = g_uri_escape_string(value.c_str(), kAllowed, FALSE);
    std::string out = escaped;
    g_free(escaped);
    return out;
}

}  // namespace morvela
