// How the browser asks its web view for an address the user chose: the address actually
// requested, the time-out, the cache policy and the request headers. WebKitGTK has no request
// time-out or cache-policy setting, so these are plain values that the engine applies itself
// (the time-out with a timer, the cache policy as request headers).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/url.hpp"

namespace morvela {

struct LoadRequest {
    enum class CachePolicy { protocolDefault, reloadIgnoringLocalCacheData };

    Url url;
    std::chrono::milliseconds timeout{std::chrono::seconds(45)};
    CachePolicy cachePolicy = CachePolicy::protocolDefault;
    std::string acceptLanguage;

    // The request for `url` in the interface language `language`: the normalised address, the
    // 45-second time-out, a fresh load for search hosts and the matching "Accept-Language".
    static LoadRequest make(const Url& url, const std::string& language);

    // Headers to set on the request. Only HTTP(S) requests carry headers at all.
    std::vector<std::pair<std::string, std::string>> httpHeaders() const;

    bool operator==(const LoadRequest&) const = default;
};

// Tests shorten the time-out of every request made from now on, to see a load time out without
// waiting 45 seconds; none restores it.
void setLoadTimeoutForTesting(std::optional<std::chrono::milliseconds> timeout);

// "ru-RU,ru;q=0.9,en;q=0.8" for exactly "ru", "en-US,en;q=0.9" for any other language.
std::string acceptLanguageFor(const std::string& language);

// The version the desktop user agent claims: the first space-separated piece of the system
// browser's version text, or "18.6" when there is none (always so on Linux).
std::string userAgentVersion(const std::optional<std::string>& systemBrowserVersion);
std::string desktopUserAgent(const std::optional<std::string>& systemBrowserVersion);

}  // namespace morvela
