/*
 * Decides which hosts count as the search provider's and cleans their addresses before a request,
 * and keeps the process-wide slots through which an engine layer plugs itself in. The slots hold a
 * website data remover, a loader and a set of services, and they start empty. Asking for data
 * removal or for services while that slot is empty runs the loader, at most once for each loader
 * set, and then reads the slot again, so callers also get an answer when no engine was installed.
 */
#include "core/browser_engine.hpp"

#include <glib.h>

#include "core/app_language.hpp"
#include "core/load_request.hpp"

namespace morvela {

namespace {

// The Google web search's own domain under the generic commercial top-level domain.
constexpr std::string_view kSearchMainDomain = "google.com";
constexpr std::string_view kSearchProviderName = "google";

std::string lowerAscii(std::string s) {
    for (auto& c : s) c = static_cast<char>(g_ascii_tolower(c));
    return s;
}

// GLib returns null for a malformed escape; the raw text is then used, so a bad query item is
// compared as written and kept.
std::string percentDecoded(const std::string& s) {
    gchar* d = g_uri_unescape_string(s.c_str(), nullptr);
    if (!d) return s;
    std::string out = d;
    g_free(d);
    return out;
}

// The query item "gbv=1" switches the search pages to their basic, script-free form, which
// breaks the page analysis; it is dropped from requests to search hosts.
bool isBasicViewItem(const std::string& item) {
    auto eq = item.find('=');
    if (eq == std::string::npos) return false;
    // The name matches in any letter case, the value only exactly: "GBV=1" and "g%62v=%31" match,
    // "gbv=10" does not.
    return lowerAscii(percentDecoded(item.substr(0, eq))) == "gbv" &&
           percentDecoded(item.substr(eq + 1)) == "1";
}

}  // namespace

bool BrowserEngine::isGoogleHost(const std::optional<std::string>& host) {
    std::string h = lowerAscii(host.value_or(""));
    auto b = h.find_first_not_of('.');
    if (b == std::string::npos) return false;
    h = h.substr(b, h.find_last_not_of('.') - b + 1);
    const std::string main(kSearchMainDomain);
    const std::string name(kSearchProviderName);
    return h == main || h.ends_with("." + main) || h.starts_with(name + ".") ||
           h.starts_with("www." + name + ".");
}

Url BrowserEngine::normalizedTopLevelURL(const Url& url) {
    if (!isGoogleHost(url.host())) return url;
    const std::string& text = url.absoluteString();
    const auto fragmentAt = text.find('#');
    const auto queryAt = text.find('?');
    // A '?' after the '#' belongs to the fragment. With no '#', fragmentAt is npos, the largest
    // value, so this test cannot reject a real query.
    if (queryAt == std::string::npos || queryAt > fragmentAt) return url;
    const auto queryEnd = fragmentAt == std::string::npos ? text.size() : fragmentAt;
    const std::string query = text.substr(queryAt + 1, queryEnd - queryAt - 1);

    std::string kept;
    bool any = false;
    std::size_t start = 0;
    while (!query.empty()) {
        auto amp = query.find('&', start);
        std::string item = query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        if (!isBasicViewItem(item)) {
            if (any) kept += '&';
            kept += item;
            any = true;
        }
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    std::string rebuilt = text.substr(0, queryAt);
    // The '?' returns only when an item was kept: "/search?gbv=1&q=a#x" becomes "/search?q=a#x",
    // and "/search?gbv=1#x" becomes "/search#x".
    if (any) rebuilt += "?" + kept;
    if (fragmentAt != std::string::npos) rebuilt += text.substr(fragmentAt);
    return Url::parse(rebuilt).value_or(url);
}

std::string BrowserEngine::description(CopyError error, const std::string& language) {
    switch (error) {
        case CopyError::invalidResult:
            return tr(language, "The page did not return copied text.", "Страница не вернула скопированный текст.");
    }
    return {};
}

std::string BrowserEngine::modernDesktopUserAgent() {
    // There is no system browser bundle to read a version from on Linux.
    static const std::string agent = desktopUserAgent(std::nullopt);
    return agent;
}

namespace {
WebsiteDataRemover& removerSlot() {
    static WebsiteDataRemover r;
    return r;
}
}  // namespace

void setWebsiteDataRemover(WebsiteDataRemover remover) { removerSlot() = std::move(remover); }

void removeWebsiteData(const std::vector<WebsiteDataType>& types, std::function<void()> done) {
    if (!removerSlot()) ensureWebEngine();
    if (const auto& remove = removerSlot()) {
        remove(types, std::move(done));
    } else if (done) {
        done();
    }
}

namespace {
struct EngineLoader {
    std::function<void()> load;
    bool ran = false;
};
EngineLoader& loaderSlot() {
    static EngineLoader l;
    return l;
}
EngineServices& servicesSlot() {
    static EngineServices s;
    return s;
}
// One filled entry is enough, so an engine layer may leave the others empty without being loaded
// again.
bool installed(const EngineServices& s) { return s.prepare || s.print || s.showDeveloperTools || s.edit || s.workspacePane; }
}  // namespace

void setWebEngineLoader(std::function<void()> loader) {
    // A new loader gets its own single run, even if an earlier one has already run.
    loaderSlot().load = std::move(loader);
    loaderSlot().ran = false;
}

void ensureWebEngine() {
    auto& l = loaderSlot();
    if (l.ran || !l.load) return;
    // Marked first: whatever the loader installs may ask again.
    l.ran = true;
    l.load();
}

void setEngineServices(EngineServices services) { servicesSlot() = std::move(services); }

const EngineServices& engineServices() {
    if (!installed(servicesSlot())) ensureWebEngine();
    return servicesSlot();
}

}  // namespace morvela
