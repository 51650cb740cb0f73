/*
 * Checks how JSON messages posted by page scripts turn into tab and window state. The decode tests
 * need no store: they pass a message and a flag for the sender's world, and look at the optional
 * result and its fields. The fixture tests send messages through PageBridge::handle to a tab
 * opened in SetUp, then read the tab's selection, transmissions and byte counters, the store's
 * session totals and the surveillance verdict. Messages within one test build on each other, so
 * their order matters. The last test only searches the two injected scripts for the handler names
 * they must or must not contain.
 */
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "analysis/page_bridge.hpp"
#include "tests/analysis/analysis_fixture.hpp"

using namespace morvela;
using nlohmann::json;
namespace B = PageBridge;

TEST(PageBridgeDecode, DropsWhatIsNotAKnownMessageOfItsSender) {
    // The type has to be a string inside an object and match exactly: a bare string, an array
    // around a valid message, a numeric type and the lower-case spelling are all dropped,
    // whichever world sent them.
    const json dropped[] = {
        "KESTROWANE_TRAFFIC",
        42,
        json::array({{{"type", "KESTROWANE_TRAFFIC"}}}),
        json::object(),
        {{"downloadBytes", 5}},
        {{"type", 5}},
        {{"type", "kestrowane_traffic"}},
        {{"type", "KESTROWANE_SOMETHING"}},
    };
    for (const auto& m : dropped) {
        EXPECT_FALSE(B::decode(m, true)) << m.dump();
        EXPECT_FALSE(B::decode(m, false)) << m.dump();
    }
    // The page's own world may only report traffic and tracker transmissions.
    for (auto type : {"KESTROWANE_EVIDENCE", "KESTROWANE_SELECTION", "KESTROWANE_OPEN_NEW_TAB", "KESTROWANE_COOKIE_DENIED"}) {
        // The same message is decoded with both flags, so the sender is the only thing that can
        // change the outcome. It carries both `url` and `text` so that one literal serves all four
        // types.
        EXPECT_FALSE(B::decode({{"type", type}, {"url", "https://a.example/"}, {"text", "x"}}, false)) << type;
        EXPECT_TRUE(B::decode({{"type", type}, {"url", "https://a.example/"}, {"text", "x"}}, true)) << type;
    }
    EXPECT_TRUE(B::decode({{"type", "KESTROWANE_TRAFFIC"}}, false));
    EXPECT_TRUE(B::decode({{"type", "KESTROWANE_TELEMETRY_TRANSMITTED"}}, false));
}

TEST(PageBridgeDecode, FieldsDefaultsCapsAndClamps) {
    struct Traffic {
        json down, up;
        int64_t download, upload;
    };
    const int64_t max = std::numeric_limits<int64_t>::max();
    const int64_t min = std::numeric_limits<int64_t>::min();
    // Fractions are cut toward zero (1.9 gives 1, -2.9 gives -2), and numbers beyond int64 stop at
    // its limits, including the unsigned 18446744073709551615. Strings, booleans, arrays and
    // objects count as 0. Negative values survive decoding; TrafficCounters shows that handling
    // does not subtract them.
    const Traffic traffic[] = {
        {1500, nullptr, 1500, 0},
        {"12", 7, 0, 7},
        {1.9, -2.9, 1, -2},
        {1e30, -1e30, max, min},
        {18446744073709551615u, true, max, 0},
        {json::array({1}), json::object(), 0, 0},
    };
    for (const auto& t : traffic) {
        json m = {{"type", "KESTROWANE_TRAFFIC"}, {"downloadBytes", t.down}};
        // A null `up` stands for a message without the field, which must decode to 0.
        if (!t.up.is_null()) m["uploadBytes"] = t.up;
        auto d = B::decode(m, false);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->downloadBytes, t.download) << m.dump();
        EXPECT_EQ(d->uploadBytes, t.upload) << m.dump();
    }

    auto plain = B::decode({{"type", "KESTROWANE_TELEMETRY_TRANSMITTED"}}, true);
    EXPECT_EQ(plain->url, "");
    EXPECT_EQ(plain->method, "GET");
    EXPECT_EQ(plain->body, "");
    EXPECT_FALSE(plain->bodyBytes);
    EXPECT_FALSE(plain->afterConsentDenied);

    // Long strings are cut at a character boundary; the body's size is still counted whole.
    std::string euros;
    for (int i = 0; i < 30000; ++i) euros += "€";  // 3 bytes each
    // The text is 30000 × 3 = 90000 bytes. The 65535 bytes kept are 21845 whole characters; one
    // more would end at 65538. `bodyBytes` still reports 90000, so upload totals do not depend on
    // the cut.
    auto big = B::decode({{"type", "KESTROWANE_TELEMETRY_TRANSMITTED"}, {"url", euros}, {"body", euros}}, false);
    EXPECT_EQ(big->url.size(), 65535u);
    EXPECT_EQ(big->body.size(), 65535u);
    EXPECT_EQ(big->bodyBytes, 90000);
    EXPECT_EQ(B::decode({{"type", "KESTROWANE_SELECTION"}, {"text", euros}}, true)->text->size(), 65535u);
    // An over-long new-tab address is refused rather than cut into another address.
    EXPECT_FALSE(B::decode({{"type", "KESTROWANE_OPEN_NEW_TAB"}, {"url", "https://a.example/?" + euros}}, true)->text);

    // The page world cannot say whether the user had refused cookies; the isolated world can.
    const json withFlag = {{"type", "KESTROWANE_TELEMETRY_TRANSMITTED"}, {"afterConsentDenied", false}};
    // The first check wants no value at all, the second a value that is false. The difference
    // matters in handling: without a value the tab's own flag decides, while an explicit false
    // overrides it.
    EXPECT_FALSE(B::decode(withFlag, false)->afterConsentDenied);
    EXPECT_EQ(B::decode(withFlag, true)->afterConsentDenied, false);
    EXPECT_FALSE(B::decode({{"type", "KESTROWANE_TELEMETRY_TRANSMITTED"}, {"afterConsentDenied", "yes"}}, true)
                     ->afterConsentDenied);

    // Empty evidence text decodes as no text, while a selection message without text decodes as an
    // empty string. That is why evidence cannot clear a selection but a selection message can.
    EXPECT_FALSE(B::decode({{"type", "KESTROWANE_EVIDENCE"}, {"selectedText", ""}}, true)->text);
    EXPECT_EQ(B::decode({{"type", "KESTROWANE_SELECTION"}}, true)->text, "");
    EXPECT_FALSE(B::decode({{"type", "KESTROWANE_OPEN_NEW_TAB"}, {"userGesture", "true"}}, true)->userGesture);
}

class PageBridgeTest : public test::AnalysisEnv {
protected:
    // Sends one message for the fixture's tab and store, as the isolated world unless `trusted` is
    // false.
    void post(const json& m, bool trusted = true) { B::handle(m, trusted, tab, store); }
    void SetUp() override {
        AnalysisEnv::SetUp();
        tab = openPage("https://shop.example/");
    }
    std::shared_ptr<BrowserTab> tab;
};

TEST_F(PageBridgeTest, SelectionEvidenceAndCookieRefusal) {
    post({{"type", "KESTROWANE_SELECTION"}, {"text", "chosen words"}});
    EXPECT_EQ(tab->selectedText.get(), "chosen words");
    // Empty evidence must leave the earlier selection alone.
    post({{"type", "KESTROWANE_EVIDENCE"}, {"selectedText", ""}});
    EXPECT_EQ(tab->selectedText.get(), "chosen words");
    post({{"type", "KESTROWANE_EVIDENCE"}, {"selectedText", "evidence"}});
    EXPECT_EQ(tab->selectedText.get(), "evidence");
    // A selection message without text clears the selection. The tab is then empty, so the
    // page-world message that follows would show up if it were accepted.
    post({{"type", "KESTROWANE_SELECTION"}});
    EXPECT_EQ(tab->selectedText.get(), "");
    post({{"type", "KESTROWANE_SELECTION"}, {"text", "from the page"}}, false);
    EXPECT_EQ(tab->selectedText.get(), "");

    post({{"type", "KESTROWANE_COOKIE_DENIED"}}, false);
    EXPECT_FALSE(tab->cookieConsentDenied.get());
    post({{"type", "KESTROWANE_COOKIE_DENIED"}});
    EXPECT_TRUE(tab->cookieConsentDenied.get());
}

TEST_F(PageBridgeTest, TelemetryRecordsTransmissionsSurveillanceAndUploadBytes) {
    // This address is not recorded as a tracker transmission, yet its body still counts as upload:
    // five letters of two UTF-8 bytes each give 10, both for the tab and for the session.
    post({{"type", "KESTROWANE_TELEMETRY_TRANSMITTED"}, {"url", "https://example.org/api"}, {"body", "приве"}}, false);
    EXPECT_TRUE(tab->transmissions->empty());
    EXPECT_EQ(tab->uploadedBytes.get(), 10);  // five Cyrillic letters
    EXPECT_EQ(store->sessionUploadedBytes.get(), 10);

    post({{"type", "KESTROWANE_TELEMETRY_TRANSMITTED"}, {"url", "https://y.clarity.ms/collect"}, {"method", "post"}}, false);
    ASSERT_EQ(tab->transmissions->size(), 1u);
    EXPECT_EQ(tab->transmissions->front().method, "POST");
    EXPECT_FALSE(tab->transmissions->front().transmittedAfterConsentDenial);
    EXPECT_EQ(tab->uploadedBytes.get(), 10);  // no body string, nothing added
    EXPECT_EQ(tab->analysis->result(SecurityModule::surveillance).trackerRequestCount, 1);

    // After the refusal, the page world's own claim does not count: the tab's flag does.
    post({{"type", "KESTROWANE_COOKIE_DENIED"}});
    // The message claims false, but it comes from the page world, so the refusal recorded on the
    // tab just before is used. The list now holds a transmission made after a refusal, and the
    // verdict is red at 0.95.
    post({{"type", "KESTROWANE_TELEMETRY_TRANSMITTED"}, {"url", "https://in.hotjar.com/x"}, {"afterConsentDenied", false}}, false);
    EXPECT_TRUE(tab->transmissions->front().transmittedAfterConsentDenial);
    EXPECT_EQ(tab->transmissions->front().trackerName, "Hotjar");  // newest first
    const auto& surveillance = tab->analysis->result(SecurityModule::surveillance);
    EXPECT_EQ(surveillance.status, LightStatus::red);
    EXPECT_EQ(surveillance.score, 0.95);
    // The browser's own world may say so explicitly.
    post({{"type", "KESTROWANE_TELEMETRY_TRANSMITTED"}, {"url", "https://in.hotjar.com/y"}, {"afterConsentDenied", false}});
    EXPECT_FALSE(tab->transmissions->front().transmittedAfterConsentDenial);
}

TEST_F(PageBridgeTest, TransmissionsStayBoundedWhileUploadCountsStayExact) {
    const std::string body = "en=page_view";
    // The running number in each URL shows which entries remain. Of 0 to 1004, the newest 1000 are
    // kept with 1004 in front and 5 at the back, so 0 to 4 were dropped. The upload count still
    // covers all 1005 bodies of 12 bytes, 12060 in total, while the tracker count follows the
    // bounded list.
    for (int i = 0; i < 1005; ++i) {
        post({{"type", "KESTROWANE_TELEMETRY_TRANSMITTED"},
              {"url", "https://www.google-analytics.com/g/collect?n=" + std::to_string(i)},
              {"body", body}},
             false);
    }
    ASSERT_EQ(tab->transmissions->size(), B::kMaxTransmissionsPerTab);
    EXPECT_EQ(tab->transmissions->front().targetURL, "https://www.google-analytics.com/g/collect?n=1004");
    EXPECT_EQ(tab->transmissions->back().targetURL, "https://www.google-analytics.com/g/collect?n=5");
    EXPECT_EQ(tab->uploadedBytes.get(), 1005 * static_cast<int64_t>(body.size()));
    EXPECT_EQ(tab->analysis->result(SecurityModule::surveillance).trackerRequestCount, 1000);
}

TEST_F(PageBridgeTest, HugeTransmissionsAreBoundedByMemoryToo) {
    // At 60000 bytes the body stays under the decoder's cut and is kept whole. 300 of them stay
    // well below the entry limit, so it is the byte limit that has to shorten the list here.
    const std::string body(60000, 'x');
    for (int i = 0; i < 300; ++i) {
        post({{"type", "KESTROWANE_TELEMETRY_TRANSMITTED"}, {"url", "https://clarity.ms/c?n=" + std::to_string(i)}, {"body", body}},
             false);
    }
    const auto& list = tab->transmissions.get();
    std::size_t bytes = 0;
    for (const auto& t : list) bytes += B::transmissionCost(t);
    EXPECT_LT(list.size(), 300u);
    EXPECT_GT(list.size(), 100u);
    EXPECT_LE(bytes, B::kMaxTransmissionBytesPerTab);
    EXPECT_EQ(list.front().targetURL, "https://clarity.ms/c?n=299");
    // Dropped entries stay counted as upload: 300 × 60000 = 18000000 bytes, whatever the list
    // still holds.
    EXPECT_EQ(tab->uploadedBytes.get(), 300 * 60000);
    EXPECT_EQ(tab->analysis->result(SecurityModule::surveillance).trackerRequestCount, static_cast<int>(list.size()));
}

TEST_F(PageBridgeTest, TrafficCounters) {
    // Download adds up as 2048 + 0 + 0, since "999" is not a number and -50 is not subtracted.
    // Upload adds up as 0 + 5 + 1, with 1.75 cut to 1.
    post({{"type", "KESTROWANE_TRAFFIC"}, {"downloadBytes", 2048}}, false);
    post({{"type", "KESTROWANE_TRAFFIC"}, {"downloadBytes", "999"}, {"uploadBytes", 5}}, false);
    post({{"type", "KESTROWANE_TRAFFIC"}, {"downloadBytes", -50}, {"uploadBytes", 1.75}}, false);
    EXPECT_EQ(tab->downloadedBytes.get(), 2048);
    EXPECT_EQ(tab->uploadedBytes.get(), 6);
    EXPECT_EQ(store->sessionDownloadedBytes.get(), 2048);
    EXPECT_EQ(store->sessionUploadedBytes.get(), 6);
    // A page cannot wrap the counters around.
    post({{"type", "KESTROWANE_TRAFFIC"}, {"downloadBytes", 1e300}}, false);
    // The first huge value already brings the counter to the int64 maximum. The second must leave
    // it there, because a plain signed addition would overflow.
    post({{"type", "KESTROWANE_TRAFFIC"}, {"downloadBytes", 1e300}}, false);
    EXPECT_EQ(tab->downloadedBytes.get(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(store->sessionDownloadedBytes.get(), std::numeric_limits<int64_t>::max());
}

TEST_F(PageBridgeTest, NewTabsOnlyForWebAddressesUnderThePopUpRule) {
    const std::size_t before = store->tabs->size();
    store->settings->blockPopups = true;
    // With the pop-up blocker on, the first five have a gesture but no usable web address, and the
    // last has a web address but no gesture.
    const json refused[] = {
        {{"type", "KESTROWANE_OPEN_NEW_TAB"}, {"userGesture", true}},
        {{"type", "KESTROWANE_OPEN_NEW_TAB"}, {"url", ""}, {"userGesture", true}},
        {{"type", "KESTROWANE_OPEN_NEW_TAB"}, {"url", "javascript:alert(1)"}, {"userGesture", true}},
        {{"type", "KESTROWANE_OPEN_NEW_TAB"}, {"url", "file:///etc/passwd"}, {"userGesture", true}},
        {{"type", "KESTROWANE_OPEN_NEW_TAB"}, {"url", "not a url"}, {"userGesture", true}},
        {{"type", "KESTROWANE_OPEN_NEW_TAB"}, {"url", "https://other.example/"}},  // no gesture
    };
    for (const auto& m : refused) post(m);
    // Everything about this message is acceptable except its sender: the page world may not open
    // tabs.
    post({{"type", "KESTROWANE_OPEN_NEW_TAB"}, {"url", "https://other.example/"}, {"userGesture", true}}, false);
    EXPECT_EQ(store->tabs->size(), before);

    post({{"type", "KESTROWANE_OPEN_NEW_TAB"}, {"url", "https://other.example/a"}, {"userGesture", true}});
    ASSERT_EQ(store->tabs->size(), before + 1);
    EXPECT_EQ(store->tabs->back()->url->absoluteString(), "https://other.example/a");

    store->settings->blockPopups = false;
    // Once the blocker is off, a gesture is no longer needed, and plain http is accepted like
    // https.
    post({{"type", "KESTROWANE_OPEN_NEW_TAB"}, {"url", "http://other.example/b"}});
    EXPECT_EQ(store->tabs->size(), before + 2);
}

TEST_F(PageBridgeTest, LateMessagesAfterTabOrWindowIsGone) {
    // A default weak_ptr locks to null, just as one does after its window is destroyed.
    std::weak_ptr<BrowserStore> goneStore;
    // No window: tab-only effects still apply, window effects are skipped.
    B::handle({{"type", "KESTROWANE_SELECTION"}, {"text", "t"}}, true, tab, goneStore);
    EXPECT_EQ(tab->selectedText.get(), "t");
    B::handle({{"type", "KESTROWANE_TELEMETRY_TRANSMITTED"}, {"url", "https://clarity.ms/c"}, {"body", "abc"}}, false,
              tab, goneStore);
    EXPECT_EQ(tab->transmissions->size(), 1u);
    // The transmission is recorded on the tab, but without a window neither the tab's upload
    // counter nor the surveillance verdict moves, even though the body has three bytes.
    EXPECT_EQ(tab->uploadedBytes.get(), 0);
    EXPECT_EQ(tab->analysis->result(SecurityModule::surveillance).trackerRequestCount, std::nullopt);

    std::weak_ptr<BrowserTab> goneTab;
    // The window is still there, but with the tab gone its session total must not change either.
    B::handle({{"type", "KESTROWANE_TRAFFIC"}, {"downloadBytes", 10}}, false, goneTab, store);
    EXPECT_EQ(store->sessionDownloadedBytes.get(), 0);
}

TEST(PageBridgeScripts, ShimsPostThroughTheirOwnHandlers) {
    const std::string page = B::kPageWorldScript;
    EXPECT_NE(page.find("window.webkit.messageHandlers.kestrowane.postMessage"), std::string::npos);
    EXPECT_NE(page.find("window.chrome.webview.postMessage = post"), std::string::npos);
    EXPECT_NE(page.find("type: 'resource', buffered: true"), std::string::npos);
    EXPECT_NE(page.find("KESTROWANE_TRAFFIC"), std::string::npos);
    // Each script may name only its own handler, so that messages from the two worlds arrive
    // separately. The search is case-sensitive, so it looks for the handler name and not for the
    // upper-case message types.
    EXPECT_EQ(page.find("messageHandlers.morvela"), std::string::npos);
    const std::string isolated = B::kIsolatedWorldShim;
    EXPECT_NE(isolated.find("window.webkit.messageHandlers.morvela"), std::string::npos);
    EXPECT_EQ(isolated.find("kestrowane"), std::string::npos);
}
