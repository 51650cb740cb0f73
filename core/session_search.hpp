// The nine search and AI-assistant providers and the provider chosen for the running session.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/url.hpp"
#include "platform/observable.hpp"

namespace morvela {

enum class SessionProvider { google, bing, yandex, baidu, yahoo, chatgpt, gemini, claude, grok };

inline constexpr std::array<SessionProvider, 9> kAllSessionProviders = {
    SessionProvider::google,  SessionProvider::bing,   SessionProvider::yandex,
    SessionProvider::baidu,   SessionProvider::yahoo,  SessionProvider::chatgpt,
    SessionProvider::gemini,  SessionProvider::claude, SessionProvider::grok};

std::string_view rawValue(SessionProvider p);
std::optional<SessionProvider> sessionProviderFromRaw(std::string_view raw);
std::string displayName(SessionProvider p);
bool isAI(SessionProvider p);
Url home(SessionProvider p);
// A search engine's results address for `query`; an AI assistant's home, whatever the query.
Url searchURL(SessionProvider p, const std::string& query);

class SessionSearch {
public:
    static std::shared_ptr<SessionSearch> shared();
    static void resetSharedForTesting();
    // The start page's address; the window draws it and never loads it.
    static const Url& startURL();

    Signal<> objectWillChange;
    Published<SessionProvider> provider;

private:
    explicit SessionSearch(SessionProvider initial) : provider(objectWillChange, initial) {}
};

}  // namespace morvela
