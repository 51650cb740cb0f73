// The built-in set of trusted public e-mail-service domains. The phishing check treats pages on
// them (and their subdomains) as safe, the hosts-file check looks for redirections of them, and
// every page receives them as a frozen global for the page-analysis scripts.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace morvela {

// Lets the set be searched with string_views without building a std::string per lookup.
struct TransparentStringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
        return std::hash<std::string_view>{}(s);
    }
};
using DomainSet = std::unordered_set<std::string, TransparentStringHash, std::equal_to<>>;

namespace TrustedEmailDomains {

// The 400 names: ASCII, lower case, built once on first use.
const DomainSet& all();

// True when the host (trimmed, lower-cased, stripped of leading and trailing dots) is a listed
// domain or a subdomain of one. No host, an empty one and one made only of dots are not trusted.
bool contains(std::optional<std::string_view> host);

// The names in ascending order, as the page global lists them.
std::vector<std::string> sortedList();

// The page script "window.__morvelaTrustedEmailDomains = Object.freeze([...]);".
std::string javaScriptBootstrap();

}  // namespace TrustedEmailDomains
}  // namespace morvela
