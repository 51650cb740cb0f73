/*
 * Maps each provider to its stored name, label, home address and search address through one
 * constant table, and holds the provider chosen for the session. SessionSearch::shared builds its
 * object on first use and seeds it from the search engine setting. It does not read that setting
 * again until a reset makes it build a new object.
 */
#include "core/session_search.hpp"

#include "core/settings_store.hpp"

namespace morvela {

namespace {

struct ProviderInfo {
    const char* raw;
    const char* name;
    bool ai;
    const char* host;
    const char* searchPath;
    const char* queryKey;
};

// Rows must keep the order of the SessionProvider enumerators, because info uses the enumerator's
// integer value as the index: bing is 1 and reads the second row. Rows with ai set have a null
// searchPath and queryKey.
constexpr ProviderInfo kProviders[] = {
    {"google", "Google", false, "www.google.com", "/search", "q"},
    {"bing", "Bing", false, "www.bing.com", "/search", "q"},
    {"yandex", "Yandex", false, "yandex.ru", "/search/", "text"},
    {"baidu", "Baidu", false, "www.baidu.com", "/s", "wd"},
    {"yahoo", "Yahoo", false, "search.yahoo.com", "/search", "p"},
    {"chatgpt", "ChatGPT", true, "chatgpt.com", nullptr, nullptr},
    {"gemini", "Gemini", true, "gemini.google.com", nullptr, nullptr},
    {"claude", "Claude", true, "claude.ai", nullptr, nullptr},
    {"grok", "Grok", true, "grok.com", nullptr, nullptr},
};

const ProviderInfo& info(SessionProvider p) { return kProviders[static_cast<int>(p)]; }

std::shared_ptr<SessionSearch>& sharedSlot() {
    static std::shared_ptr<SessionSearch> s;
    return s;
}

}  // namespace

std::string_view rawValue(SessionProvider p) { return info(p).raw; }

std::optional<SessionProvider> sessionProviderFromRaw(std::string_view raw) {
    for (auto p : kAllSessionProviders) {
        if (raw == info(p).raw) return p;
    }
    return std::nullopt;
}

std::string displayName(SessionProvider p) { return info(p).name; }
bool isAI(SessionProvider p) { return info(p).ai; }
Url home(SessionProvider p) { return Url::build("https", info(p).host, ""); }

Url searchURL(SessionProvider p, const std::string& query) {
    const auto& i = info(p);
    // Leaves before an assistant's null path and key could reach Url::build.
    if (i.ai) return home(p);
    return Url::build("https", i.host, i.searchPath, i.queryKey, query);
}

std::shared_ptr<SessionSearch> SessionSearch::shared() {
    auto& s = sharedSlot();
    if (!s) {
        // The match with the raw names is exact, so "bing" is found, while "Bing" or an unknown
        // name falls back to google.
        auto provider = sessionProviderFromRaw(SettingsStore::shared()->searchEngine.get());
        s.reset(new SessionSearch(provider.value_or(SessionProvider::google)));
    }
    return s;
}

// Code that still holds the old pointer keeps the old object; only later calls of shared() see a
// new one.
void SessionSearch::resetSharedForTesting() { sharedSlot().reset(); }

const Url& SessionSearch::startURL() {
    static const Url url = *Url::parse("morvela://start");
    return url;
}

}  // namespace morvela
