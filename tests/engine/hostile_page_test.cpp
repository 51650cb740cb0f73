// A hostile page floods the page bridge: the browser stays responsive, keeps a bounded list of
// transmissions, still counts every uploaded byte, and ignores what the page world may not send.
#include <gtest/gtest.h>

#include "tests/engine/engine_env.hpp"

using namespace morvela;
using morvela::test::EngineEnv;
using morvela::test::waitUntil;

class HostilePageTest : public EngineEnv {};

TEST_F(HostilePageTest, OneHundredThousandMessagesLeaveTheBrowserBoundedAndResponsive) {
    // 100,000 tracker reports of one byte each, interleaved with junk and with messages only the
    // browser's own world may send.
    server.page("/", R"(<title>flood</title><script>
      const h = window.webkit.messageHandlers.kestrowane;
      for (let i = 0; i < 100000; i++) {
        h.postMessage({type: 'KESTROWANE_TELEMETRY_TRANSMITTED',
                       url: 'https://www.google-analytics.com/g/collect?v=2&tid=G-X&cid=' + i,
                       method: 'POST', body: 'x'});
        if (i % 1000 === 0) {
          h.postMessage('just a string');
          h.postMessage({type: 'kestrowane_traffic', downloadBytes: 5});
          h.postMessage({type: 'KESTROWANE_OPEN_NEW_TAB', url: 'https://example.org/'});
          h.postMessage({type: 'KESTROWANE_SELECTION', text: 'forged'});
          h.postMessage({type: 'KESTROWANE_COOKIE_DENIED'});
        }
      }
    </script>)");
    // The load ends only after the browser has taken every message the page sent while loading,
    // which on a busy machine takes as long as the flood itself.
    auto tab = openTab(server.url("/"), 240);
    ASSERT_TRUE(waitUntil([&] { return tab->uploadedBytes.get() >= 100000; }, 240))
        << tab->uploadedBytes.get();
    EXPECT_EQ(tab->uploadedBytes.get(), 100000);
    EXPECT_LE(tab->transmissions->size(), 1000u);
    EXPECT_FALSE(tab->transmissions->empty());
    for (const auto& t : store->tabs.get()) {  // no tab opened by the page world
        EXPECT_NE(t->url->absoluteString(), "https://example.org/");
    }
    EXPECT_EQ(tab->selectedText.get(), "");       // no forged selection
    EXPECT_FALSE(tab->cookieConsentDenied.get()); // no forged refusal
    // Still responsive: the browser's own world answers at once.
    EXPECT_EQ(eval(tab, "JSON.stringify({status: 'ok'})"), "{\"status\":\"ok\"}");
}
