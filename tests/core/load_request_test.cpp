/*
 * Checks the path from typed text to a finished page request. Text is trimmed and judged to be an
 * address or a search; the address is then normalized for search hosts, and LoadRequest::make()
 * adds the timeout, cache policy and language headers. The host rule decides both the normalizing
 * and the cache policy, so a change to it affects several tables here. Most tests are tables that
 * print the failing input.
 */
#include <gtest/gtest.h>

#include "core/browser_engine.hpp"
#include "core/load_request.hpp"
#include "core/url.hpp"

using namespace morvela;

TEST(TypedAddress, Table) {
    struct Case {
        const char* typed;
        std::optional<std::string> expected;  // none: searched
    };
    const Case cases[] = {
        {"example.com", "https://example.com"},
        {"example.com/path?q=1", "https://example.com/path?q=1"},
        {"https://example.com/a", "https://example.com/a"},
        {"HTTP://Example.com", "HTTP://Example.com"},
        {"morvela://start", "morvela://start"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"note:buymilk", "note:buymilk"},
        // Host and port, not a scheme.
        {"localhost:8080", "http://localhost:8080"},
        {"LOCALHOST:8080/x", "http://LOCALHOST:8080/x"},
        {"127.0.0.1:3000/a?b", "http://127.0.0.1:3000/a?b"},
        {"[::1]:8080", "http://[::1]:8080"},
        {"example.com:8443/x", "https://example.com:8443/x"},
        {"192.0.2.10:8080", "https://192.0.2.10:8080"},
        {"tel:12345", "tel:12345"},  // no host-like name before the colon: a scheme
        // A stray "%" that starts no escape is part of an address, kept as typed.
        {"example.com/?q=100%", "https://example.com/?q=100%"},
        {"https://example.com/a%zz?q=5%", "https://example.com/a%zz?q=5%"},
        {"127.0.0.1:3000/?q=100%", "http://127.0.0.1:3000/?q=100%"},
        {"https://example.com/?q=%41%", "https://example.com/?q=%41%"},
        {"100%", std::nullopt},
        {"5.5%", std::nullopt},  // a "%" in a host name is never an address
        // White space or control characters: never an address.
        {"note: buy milk", std::nullopt},
        {"hello world.com", std::nullopt},
        {"https://example.com/a b", std::nullopt},
        {"a.b\tc", std::nullopt},
        {"example.com\x01", std::nullopt},
        {"hello", std::nullopt},
        {"localhost", std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = addressFromTypedText(c.typed);
        if (c.expected) {
            // Fatal, because the next line dereferences the result.
            ASSERT_TRUE(got) << c.typed;
            EXPECT_EQ(got->absoluteString(), *c.expected) << c.typed;
        } else {
            // The message is built only when the check fails, which is when there is a value, so
            // the dereference never meets an empty result.
            EXPECT_FALSE(got) << c.typed << " gave " << got->absoluteString();
        }
    }
}

// Addresses as the web engine reports them: a stray "%" is read as if escaped, the text stays.
TEST(EngineAddress, StrayPercentSignsParseAndStayAsTheyAre) {
    auto url = Url::parse("http://127.0.0.1:8080/search?q=100%");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(), "http://127.0.0.1:8080/search?q=100%");
    EXPECT_EQ(url->scheme(), "http");
    EXPECT_EQ(url->host(), "127.0.0.1");
    EXPECT_EQ(url->port(), 8080);
    EXPECT_EQ(url->path(), "/search");
    // The two views differ on purpose: absoluteString() keeps the lone "%", while query() returns
    // it as "%25", so decoding the query gives back "100%".
    EXPECT_EQ(url->query(), "q=100%25");
    // The leniency ends at the host, and it does not make up for a missing scheme either.
    EXPECT_FALSE(Url::parse("https://exa%mple.com/"));
    EXPECT_FALSE(Url::parse("no scheme?q=100%"));
}

TEST(TypedAddress, TrimsUnicodeWhiteSpace) {
    // The bytes C2 A0 are a no-break space in UTF-8, which is trimmed like ordinary white space.
    // Spaces inside the text stay.
    EXPECT_EQ(trimWhitespace("  \n\texample.com \xC2\xA0\r\n"), "example.com");
    EXPECT_EQ(trimWhitespace(" \n "), "");
    EXPECT_EQ(trimWhitespace("a b"), "a b");
}

TEST(SearchHost, Table) {
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {"google.com", true},         {"WWW.GOOGLE.COM.", true},   {"..google.com..", true},
        {"mail.google.com", true},    {"google.de", true},         {"www.google.co.uk", true},
        {"google.evil.example", true},  // the rule only looks at the first label
        {"google", false},            {"notgoogle.com", false},    {"googlex.com", false},
        {"www.googlex.com", false},   {"example.com", false},      {"", false},
        {"...", false},               {std::nullopt, false},
    };
    for (const auto& [host, expected] : cases) {
        EXPECT_EQ(BrowserEngine::isGoogleHost(host), expected) << host.value_or("(none)");
    }
}

TEST(NormalizedTopLevelURL, Table) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://www.google.com/search?gbv=1&q=x", "https://www.google.com/search?q=x"},
        {"https://www.google.com/search?q=x&gbv=1", "https://www.google.com/search?q=x"},
        {"https://www.google.com/search?gbv=1", "https://www.google.com/search"},
        {"https://www.google.com/search?GBV=1&q=x", "https://www.google.com/search?q=x"},
        {"https://www.google.com/search?gbv=10&q=x", "https://www.google.com/search?gbv=10&q=x"},
        {"https://www.google.com/search?gbv&q=x", "https://www.google.com/search?gbv&q=x"},
        {"https://google.de/?gbv=1#top", "https://google.de/#top"},
        {"https://google.com/?q=a#gbv=1", "https://google.com/?q=a#gbv=1"},
        {"https://google.com/?", "https://google.com/"},
        {"https://www.google.com/", "https://www.google.com/"},
        {"https://example.com/search?gbv=1&q=x", "https://example.com/search?gbv=1&q=x"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(BrowserEngine::normalizedTopLevelURL(*Url::parse(in)).absoluteString(), out) << in;
    }
}

TEST(LoadRequestValue, TimeOutCachePolicyAndHeaders) {
    using CP = LoadRequest::CachePolicy;
    // make() normalizes the address itself, so callers can pass it as it came.
    auto search = LoadRequest::make(*Url::parse("https://www.google.com/search?gbv=1&q=x"), "ru");
    EXPECT_EQ(search.url.absoluteString(), "https://www.google.com/search?q=x");
    EXPECT_EQ(search.timeout, std::chrono::seconds(45));
    // A search host bypasses the local cache, and the two cache headers below follow from this
    // policy. Other hosts use the default policy and send only the language header.
    EXPECT_EQ(search.cachePolicy, CP::reloadIgnoringLocalCacheData);
    using H = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(search.httpHeaders(), (H{{"Accept-Language", "ru-RU,ru;q=0.9,en;q=0.8"},
                                       {"Cache-Control", "no-cache"},
                                       {"Pragma", "no-cache"}}));

    // Only the exact "ru" selects the Russian header, so "RU" and an empty language get the
    // English one.
    for (const char* language : {"en", "", "de", "RU"}) {
        auto other = LoadRequest::make(*Url::parse("https://example.com/?gbv=1"), language);
        EXPECT_EQ(other.url.absoluteString(), "https://example.com/?gbv=1");
        EXPECT_EQ(other.cachePolicy, CP::protocolDefault);
        EXPECT_EQ(other.httpHeaders(), (H{{"Accept-Language", "en-US,en;q=0.9"}})) << language;
    }
}

TEST(UserAgent, VersionRuleAndText) {
    // The version is the first word of the text, so "26.0 (beta 2)" gives "26.0". Missing, empty
    // or blank text falls back to "18.6".
    EXPECT_EQ(userAgentVersion(std::nullopt), "18.6");
    EXPECT_EQ(userAgentVersion(""), "18.6");
    EXPECT_EQ(userAgentVersion("   "), "18.6");
    EXPECT_EQ(userAgentVersion("17.4.1"), "17.4.1");
    EXPECT_EQ(userAgentVersion("26.0 (beta 2)"), "26.0");
    EXPECT_EQ(userAgentVersion("  26.1  x"), "26.1");
    // Pins the whole text, since a change to any part of it alters what sites receive; its version
    // equals the fallback above.
    EXPECT_EQ(BrowserEngine::modernDesktopUserAgent(),
              "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like "
              "Gecko) Version/18.6 Safari/605.1.15");
}
