/*
 * Checks how stored text turns into a language, a sheet or a search provider, and how a provider
 * and a query become an address. The plain tests call pure functions with tables of input and
 * expected output. The fixture tests need the environment, because the shared search object reads
 * its provider from the stored settings when it is created and then goes its own way. Raw names
 * are matched by exact case throughout.
 */
#include <gtest/gtest.h>

#include "core/app_language.hpp"
#include "core/session_search.hpp"
#include "core/settings_store.hpp"
#include "tests/support/test_env.hpp"

using namespace morvela;

TEST(AppLanguage, Resolve) {
    struct Case {
        std::optional<std::string> stored;
        std::vector<std::string> preferred;
        std::string expected;
    };
    // A stored "ru" or "en" wins; other stored text, even "RU", is ignored. Then only the first
    // preferred language counts: its first non-empty piece between "-" and "_" is compared with
    // "ru" in any case. So "_-ru_RU" gives "ru", "rus-RU" gives "en", and "ru-RU" in second place
    // has no effect.
    const Case cases[] = {
        {"ru", {"en-US"}, "ru"},         {"en", {"ru-RU"}, "en"},
        {"RU", {"en-US"}, "en"},         {"de", {"ru-RU"}, "ru"},
        {"", {"ru-RU"}, "ru"},           {std::nullopt, {"ru-RU", "en-US"}, "ru"},
        {std::nullopt, {"RU_RU"}, "ru"}, {std::nullopt, {"ru"}, "ru"},
        {std::nullopt, {"uk-UA", "ru-RU"}, "en"}, {std::nullopt, {"rus-RU"}, "en"},
        {std::nullopt, {"-ru"}, "ru"},   {std::nullopt, {"_-ru_RU"}, "ru"},
        {std::nullopt, {""}, "en"},      {std::nullopt, {"--"}, "en"},
        {std::nullopt, {}, "en"},
    };
    for (const auto& c : cases) {
        // The message shows only the first preferred language, since that is the one that decides,
        // and the check avoids reading from an empty list.
        EXPECT_EQ(AppLanguage::resolve(c.stored, c.preferred), c.expected)
            << c.stored.value_or("(none)") << " / " << (c.preferred.empty() ? "" : c.preferred[0]);
    }
}

TEST(PresentedSheet, RawValues) {
    EXPECT_EQ(presentedSheetFromRaw("veritaglassSettings"), PresentedSheet::veritaglassSettings);
    for (auto bad : {"VeritaglassSettings", "settings", ""}) EXPECT_EQ(presentedSheetFromRaw(bad), std::nullopt);
    // Walks the values as integers, so it covers all sheets only while they run from 0 without
    // gaps and "about" stays last.
    for (int i = 0; i <= static_cast<int>(PresentedSheet::about); ++i) {
        auto s = static_cast<PresentedSheet>(i);
        EXPECT_EQ(presentedSheetFromRaw(rawValue(s)), s);
    }
}

TEST(SessionProvider, SearchURLs) {
    struct Case {
        SessionProvider p;
        std::string query;
        std::string path;
        std::string queryText;
    };
    // Characters that would end the parameter or change its meaning are escaped: "+" becomes %2B,
    // "&" becomes %26 and "#" becomes %23. A space becomes %20, not "+". A "?" may stand in a
    // query and stays.
    const Case cases[] = {
        {SessionProvider::yandex, "test", "/search/", "text=test"},
        {SessionProvider::baidu, "test", "/s", "wd=test"},
        {SessionProvider::yahoo, "test", "/search", "p=test"},
        {SessionProvider::google, "test", "/search", "q=test"},
        {SessionProvider::bing, "test", "/search", "q=test"},
        {SessionProvider::google, "a b", "/search", "q=a%20b"},
        {SessionProvider::google, "c++ & x=1 #2", "/search", "q=c%2B%2B%20%26%20x%3D1%20%232"},
        {SessionProvider::google, "что?", "/search", "q=%D1%87%D1%82%D0%BE?"},
    };
    for (const auto& c : cases) {
        Url u = searchURL(c.p, c.query);
        EXPECT_EQ(u.scheme(), "https");
        EXPECT_EQ(u.host(), home(c.p).host());
        EXPECT_EQ(u.path(), c.path) << u.absoluteString();
        EXPECT_EQ(u.query(), c.queryText) << u.absoluteString();
    }
    for (auto p : {SessionProvider::chatgpt, SessionProvider::gemini, SessionProvider::claude, SessionProvider::grok}) {
        EXPECT_TRUE(isAI(p));
        // For these providers the query is dropped and the plain home address returned.
        EXPECT_EQ(searchURL(p, "anything at all"), home(p));
    }
    for (auto p : kAllSessionProviders) {
        const Url h = home(p);
        EXPECT_EQ(h.scheme(), "https");
        // Home addresses have no trailing slash, so the path is empty rather than "/".
        EXPECT_EQ(h.path(), "");
        EXPECT_EQ(h.query(), "");
        EXPECT_EQ(sessionProviderFromRaw(rawValue(p)), p);
    }
    EXPECT_EQ(displayName(SessionProvider::chatgpt), "ChatGPT");
    EXPECT_EQ(kAllSessionProviders.front(), SessionProvider::google);
    EXPECT_EQ(kAllSessionProviders.back(), SessionProvider::grok);
}

class SessionSearchTest : public test::CoreEnv {};

TEST_F(SessionSearchTest, ProviderComesFromTheSettingOnceAtCreation) {
    struct Case {
        std::optional<std::string> stored;
        SessionProvider expected;
    };
    for (const auto& c : {Case{"yandex", SessionProvider::yandex}, Case{"Yandex", SessionProvider::google},
                          Case{"duckduckgo", SessionProvider::google}, Case{"", SessionProvider::google},
                          Case{std::nullopt, SessionProvider::google}}) {
        if (c.stored) defaults->set("searchEngine", *c.stored); else defaults->remove("searchEngine");
        // Drops the shared objects so that the next shared() call reads the setting again; without
        // this, later cases would see the first provider.
        resetShared();
        EXPECT_EQ(SessionSearch::shared()->provider.get(), c.expected);
    }
    const int writes = defaults->writes;
    // The last case left Google in place, and neither direction carries over: the new setting does
    // not reach the existing object, and the provider set on it is not stored.
    SettingsStore::shared()->searchEngine = "bing";
    EXPECT_EQ(SessionSearch::shared()->provider.get(), SessionProvider::google);
    SessionSearch::shared()->provider = SessionProvider::claude;
    EXPECT_EQ(defaults->writes, writes + 1);  // only the settings assignment wrote
    EXPECT_EQ(SessionSearch::startURL().absoluteString(), "morvela://start");
}
