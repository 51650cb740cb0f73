/*
 * Turns an address and an interface language into a plain request value, then derives the headers
 * to send from that value. LoadRequest::make settles the address, time-out, cache policy and
 * language, and httpHeaders later reads only the last two. The time-out override is state for the
 * whole process, read on each make, so a request built earlier keeps the time-out it got.
 */
#include "core/load_request.hpp"

#include "core/browser_engine.hpp"

namespace morvela {

std::string acceptLanguageFor(const std::string& language) {
    return language == "ru" ? "ru-RU,ru;q=0.9,en;q=0.8" : "en-US,en;q=0.9";
}

namespace {
std::optional<std::chrono::milliseconds>& timeoutOverride() {
    static std::optional<std::chrono::milliseconds> value;
    return value;
}
}  // namespace

void setLoadTimeoutForTesting(std::optional<std::chrono::milliseconds> timeout) {
    timeoutOverride() = timeout;
}

LoadRequest LoadRequest::make(const Url& url, const std::string& language) {
    LoadRequest r;
    // An empty override leaves the member's initial time-out in place; a duration of zero still
    // counts as set.
    if (timeoutOverride()) r.timeout = *timeoutOverride();
    r.url = BrowserEngine::normalizedTopLevelURL(url);
    // The host tested is that of the address as passed in, not of the normalised one.
    if (BrowserEngine::isGoogleHost(r.url.host())) {
        r.cachePolicy = CachePolicy::reloadIgnoringLocalCacheData;
    }
    r.acceptLanguage = acceptLanguageFor(language);
    return r;
}

std::vector<std::pair<std::string, std::string>> LoadRequest::httpHeaders() const {
    std::vector<std::pair<std::string, std::string>> h{{"Accept-Language", acceptLanguage}};
    if (cachePolicy == CachePolicy::reloadIgnoringLocalCacheData) {
        // Tells the network cache to fetch afresh instead of answering from stored data.
        h.emplace_back("Cache-Control", "no-cache");
        h.emplace_back("Pragma", "no-cache");
    }
    return h;
}

std::string userAgentVersion(const std::optional<std::string>& value) {
    if (value) {
        auto b = value->find_first_not_of(' ');
        // For "  17.4 beta", b is 2 and the next space is at 6, so four characters, "17.4", are
        // taken. With no later space the count is huge and substr stops at the end.
        if (b != std::string::npos) return value->substr(b, value->find(' ', b) - b);
    }
    return "18.6";
}

std::string desktopUserAgent(const std::optional<std::string>& systemBrowserVersion) {
    return "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like "
           "Gecko) Version/" +
           userAgentVersion(systemBrowserVersion) + " Safari/605.1.15";
}

}  // namespace morvela
