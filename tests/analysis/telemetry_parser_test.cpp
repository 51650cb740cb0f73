#include <gtest/gtest.h>

#include "analysis/telemetry_parser.hpp"
#include "tests/support/test_env.hpp"

using namespace morvela;
namespace P = TelemetryParser;

class TelemetryParserTest : public test::CoreEnv {};

TEST_F(TelemetryParserTest, OneRealisticRequestPerTracker) {
    struct Case {
        const char* url;
        const char* tracker;
    };
    const Case cases[] = {
        {"https://www.google-analytics.com/g/collect?v=2&tid=G-XYZ123&cid=555.666&en=page_view", "Google Analytics / Tag Manager"},
        {"https://www.googletagmanager.com/gtag/js?id=G-XYZ123", "Google Analytics / Tag Manager"},
        {"https://region1.analytics.google.com/g/collect?v=2&tid=G-1", "Google Analytics / Tag Manager"},
        {"https://googleads.g.doubleclick.net/pagead/viewthroughconversion/123/?random=1", "Google DoubleClick / AdSense"},
        {"https://pagead2.googlesyndication.com/pagead/js/adsbygoogle.js?client=ca-pub-1", "Google DoubleClick / AdSense"},
        {"https://www.googleadservices.com/pagead/conversion/123/?label=x", "Google DoubleClick / AdSense"},
        {"https://mc.yandex.ru/watch/12345678?page-url=https%3A%2F%2Fexample.org%2F", "Yandex Metrika & Webvisor"},
        {"https://mc.yandex.com/webvisor/12345678", "Yandex Metrika & Webvisor"},
        {"https://mc.webvisor.org/metrika/tag_ww.js", "Yandex Metrika & Webvisor"},
        {"https://www.facebook.com/tr/?id=1234567890&ev=PageView&dl=https%3A%2F%2Fshop.example%2F", "Meta / Facebook Pixel"},
        {"https://connect.facebook.net/en_US/fbevents.js", "Meta / Facebook Pixel"},
        {"https://y.clarity.ms/collect", "Microsoft Clarity"},
        {"https://in.hotjar.com/api/v2/client/sites/123/visit-data?sv=7", "Hotjar"},
        {"https://ws.hotjar.io/api/v2/client/ws", "Hotjar"},
        {"https://analytics.tiktok.com/api/v2/pixel?sdkid=ABC", "TikTok Pixel"},
        {"https://api2.amplitude.com/2/httpapi", "Amplitude"},
        {"https://api-js.mixpanel.com/track/?verbose=1&ip=1", "Mixpanel"},
        {"https://api.segment.io/v1/t", "Segment"},
        {"https://sslwidget.criteo.com/event?a=1", "Criteo"},
        {"https://static.criteo.net/js/ld/publishertag.js", "Criteo"},
        {"https://trc.taboola.com/acme/log/3/unip?en=pageview", "Taboola / Outbrain"},
        {"https://amplify.outbrain.com/cp/obtp.js", "Taboola / Outbrain"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(P::isTracker(c.url)) << c.url;
        auto t = P::parse(c.url, "get", "", false);
        ASSERT_TRUE(t) << c.url;
        EXPECT_EQ(t->trackerName, c.tracker) << c.url;
        EXPECT_EQ(t->method, "GET");
        EXPECT_EQ(t->resourceType, "XHR/Fetch");
        EXPECT_EQ(t->targetURL, c.url);
        EXPECT_EQ(t->rawPayload, "");
        EXPECT_EQ(t->timestamp, scheduler->now());
        EXPECT_EQ(t->id.size(), 36u);
    }
    EXPECT_EQ(P::signatures.size(), 12u);
}

TEST_F(TelemetryParserTest, RecognitionRules) {
    EXPECT_FALSE(P::isTracker("https://example.org/app.js"));
    EXPECT_FALSE(P::parse("https://example.org/collect?tid=1", "POST", "tid=2", true));
    // A fragment anywhere counts, also in the query of an unrelated host, in any letter case.
    EXPECT_EQ(P::parse("https://cdn.example.org/p?ref=WWW.HOTJAR.COM", "GET", "", false)->trackerName, "Hotjar");
    // Fragments of two rows: the earlier row names it.
    EXPECT_EQ(P::parse("https://mixpanel.com/x?u=google-analytics.com", "GET", "", false)->trackerName,
              "Google Analytics / Tag Manager");
    // Not even a URL: matched as text, nothing decoded.
    auto junk = P::parse("not a url clarity.ms \x01", "pOsT", "", true);
    ASSERT_TRUE(junk);
    EXPECT_EQ(junk->method, "POST");
    EXPECT_TRUE(junk->transmittedAfterConsentDenial);
    EXPECT_TRUE(junk->parsedData.empty());
}

TEST_F(TelemetryParserTest, QueryFormAndJsonBodies) {
    using Data = std::map<std::string, std::string>;
    struct Case {
        const char* url;
        const char* body;
        Data expected;
    };
    const Case cases[] = {
        // Values, empty values and bare names; "+" stays; percent-decoding.
        {"https://www.google-analytics.com/collect?tid=UA-1&cid=&bare&dt=A+B%20C", "",
         {{"Measurement ID (tid)", "UA-1"}, {"Client Device ID (cid)", ""}, {"Page Title (dt)", "A+B C"}}},
        // Form body with a percent-encoded path that holds a query.
        {"https://www.google-analytics.com/g/collect", "en=page_view&dl=%2Fshop%3Fitem%3D7",
         {{"Event Name (en)", "page_view"}, {"Page URL (dl)", "/shop?item=7"}}},
        // JSON body: strings, numbers, other scalar and nested values.
        {"https://api.segment.io/v1/t", R"({"ev":"Purchase","x":5,"f":1.5,"b":true,"n":null,"o":{"k":[1,2]}})",
         {{"Pixel Event (ev)", "Purchase"}, {"x (x)", "5"}, {"f (f)", "1.5"}, {"b (b)", "true"},
          {"n (n)", "null"}, {"o (o)", R"({"k":[1,2]})"}}},
        // The body wins over the query for the same key; key case is kept in parentheses.
        {"https://mc.yandex.ru/watch/1?UID=query&sr=1920x1080", "UID=body",
         {{"User Account ID (UID)", "body"}, {"Screen Resolution (sr)", "1920x1080"}}},
        // A JSON array, a JSON scalar and text that is not JSON add nothing of their own.
        {"https://api2.amplitude.com/2/httpapi?ul=ru", "[1,2]", {{"Language (ul)", "ru"}}},
        {"https://api2.amplitude.com/2/httpapi?ul=ru", "{broken", {{"Language (ul)", "ru"}}},
        // A fragment ends the query; invalid escapes make the URL unreadable (stage adds nothing).
        {"https://clarity.ms/c?sid=S1#dr=frag", "", {{"Session ID (sid)", "S1"}}},
        {"https://clarity.ms/c?sid=%zz", "dr=https%3A%2F%2Fref.example%2F", {{"Referrer (dr)", "https://ref.example/"}}},
        // Non-UTF-8 escapes stay as they came.
        {"https://clarity.ms/c?dt=%FF%FE", "", {{"Page Title (dt)", "%FF%FE"}}},
        // An address with spaces is not a URL; the form stage still reads the body.
        {"https://clarity.ms/c?a=1 2", "sid=7", {{"Session ID (sid)", "7"}}},
    };
    for (const auto& c : cases) {
        auto t = P::parse(c.url, "POST", c.body, false);
        ASSERT_TRUE(t) << c.url;
        EXPECT_EQ(t->parsedData, c.expected) << c.url << " | " << c.body;
        EXPECT_EQ(t->rawPayload, c.body);
    }
}

TEST_F(TelemetryParserTest, HostileInputStaysBounded) {
    // Deeply nested JSON is described by kind only; no recursion over the nesting.
    std::string deep = R"({"a":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    auto t = P::parse("https://clarity.ms/c", "POST", deep, false);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->parsedData.at("a (a)"), "[…]");
    // Many parameters are all kept.
    std::string many;
    for (int i = 0; i < 5000; ++i) many += "k" + std::to_string(i) + "=v&";
    EXPECT_EQ(P::parse("https://clarity.ms/c", "POST", many, false)->parsedData.size(), 5000u);
    // Invalid UTF-8 in the body does not throw.
    EXPECT_TRUE(P::parse("https://clarity.ms/c", "POST", "{\"a\":\"\xff\"}", false));
}

TEST(TelemetryParserKeys, HumanAndLocalizedKeys) {
    EXPECT_EQ(P::humanKey("tid"), "Measurement ID (tid)");
    EXPECT_EQ(P::humanKey("TID"), "Measurement ID (TID)");
    EXPECT_EQ(P::humanKey("gclid"), "gclid (gclid)");
    EXPECT_EQ(P::localizedDataKey("Page URL (dl)", "ru"), "Адрес страницы (dl)");
    EXPECT_EQ(P::localizedDataKey("Session ID (sid)", "ru"), "Идентификатор сеанса (sid)");
    EXPECT_EQ(P::localizedDataKey("gclid (gclid)", "ru"), "gclid (gclid)");
    EXPECT_EQ(P::localizedDataKey("Session ID (sid)", "en"), "Session ID (sid)");
    EXPECT_EQ(P::localizedDataKey("Session ID (sid)", "RU"), "Session ID (sid)");
    EXPECT_EQ(P::localizedDataKey("Language (ul)", "ru"), "Язык (ul)");
    EXPECT_EQ(P::localizedDataKey("Pixel Event (ev)", "ru"), "Событие пикселя (ev)");
}
