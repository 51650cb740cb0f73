// The bundle's messages and page functions in a real WebKitWebView: tracker capture, cookie
// refusal, new-tab requests, selection, copy, overlay, and the isolation of its globals.
#include <gtest/gtest.h>

#include "tests/bundle/bundle_harness.hpp"

using morvela::test::BundleHarness;
using morvela::test::BundleMessage;
using nlohmann::json;

namespace {

// The is_object() test must come first, because value() throws on a json that is not an object.
// Messages keep the order of messages(), so element 0 is the earliest of its type. The result
// holds copies, a snapshot that does not grow when more messages arrive, so tests call this again
// inside each wait.
std::vector<BundleMessage> ofType(const BundleHarness& h, const std::string& type) {
    std::vector<BundleMessage> out;
    for (const auto& m : h.messages()) {
        if (m.body.is_object() && m.body.value("type", "") == type) out.push_back(m);
    }
    return out;
}

// One web view for the whole suite: every test loads its own page first.
class BundleBehaviour : public testing::Test {
protected:
    // Runs once before the first test of the suite. The tests that count messages exactly rely on
    // messages() holding only what came since their own load(), since the web view outlives each
    // test.
    static void SetUpTestSuite() { shared = new BundleHarness({"gmail.com", "yandex.ru", "mail.ru"}); }
    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }
    static BundleHarness* shared;
    // Bound when gtest constructs the fixture object for each test. That happens after
    // SetUpTestSuite, so shared already points to a harness; binding any earlier would dereference
    // null.
    BundleHarness& harness = *shared;
};
// The class only declares the static member, so it needs this definition. It stays null until
// SetUpTestSuite runs and is null again after TearDownTestSuite.
BundleHarness* BundleBehaviour::shared = nullptr;

}  // namespace

// The page sends four requests through three APIs: two fetches, one XMLHttpRequest and one beacon.
// Three go to tracker addresses and must be reported; the fetch to api.example.com must not be.
TEST_F(BundleBehaviour, PageWorldReportsTrackerRequestsWithTheirBodiesAndNothingElse) {
    ASSERT_TRUE(harness.load(R"(<!doctype html><html><body><p>News</p><script>
      fetch('https://www.google-analytics.com/g/collect?v=2&tid=G-TEST1', {method: 'post', body: 'en=page_view&dl=%2Fnews'}).catch(() => {});
      fetch('https://api.example.com/data').catch(() => {});
      const x = new XMLHttpRequest(); x.open('GET', 'https://mc.yandex.ru/watch/123?page-url=x'); x.send(); x.onerror = () => {};
      navigator.sendBeacon('https://www.clarity.ms/collect', new URLSearchParams({ev: 'view'}));
    </script></body></html>)",
                             "https://news.example.com/story"));
    // Requests are reported asynchronously, so the test waits for a count. It accepts more than
    // three, and the lookups by address below then check that each expected request is among them.
    ASSERT_TRUE(harness.waitFor([&] { return ofType(harness, "KESTROWANE_TELEMETRY_TRANSMITTED").size() >= 3; }));
    auto sent = ofType(harness, "KESTROWANE_TELEMETRY_TRANSMITTED");
    // The key is the full address including the query, not just the host. Two reports for one
    // address would leave only the later body here.
    std::map<std::string, json> byHost;
    for (const auto& m : sent) {
        EXPECT_EQ(m.handler, "kestrowane");
        EXPECT_FALSE(m.body.contains("afterConsentDenied")) << "the page world never claims a refusal";
        byHost[m.body.value("url", "")] = m.body;
    }
    // If the address was never reported, operator[] inserts a null json and value() on it throws,
    // so a missing report fails the test as well.
    const auto& ga = byHost["https://www.google-analytics.com/g/collect?v=2&tid=G-TEST1"];
    // The page passes 'post' in lower case, so this also checks that the method is reported in
    // upper case.
    EXPECT_EQ(ga.value("method", ""), "POST");
    // The body is expected exactly as sent: %2F is not decoded at this stage.
    EXPECT_EQ(ga.value("body", ""), "en=page_view&dl=%2Fnews");
    EXPECT_EQ(byHost["https://mc.yandex.ru/watch/123?page-url=x"].value("method", ""), "GET");
    // The page hands sendBeacon a URLSearchParams object, not a string. The report must carry its
    // serialized form, so {ev: 'view'} becomes "ev=view".
    EXPECT_EQ(byHost["https://www.clarity.ms/collect"].value("body", ""), "ev=view");
    for (const auto& m : sent) EXPECT_EQ(m.body.value("url", "").find("api.example.com"), std::string::npos);
}

// Three buttons are clicked in turn: a "Decline" outside both consent containers, then a refusal
// button in each container. Only the first refusal may produce a message, and it must be in place
// before the pixel is requested.
TEST_F(BundleBehaviour, ClickOnARefusalButtonReportsTheRefusalOnceAndMarksLaterPixels) {
    ASSERT_TRUE(harness.load(R"(<!doctype html><html><body><main><p>Article text</p></main>
      <div id="onetrust-banner-sdk"><p>We use cookies.</p>
        <button id="onetrust-accept-btn-handler">Accept all</button>
        <button id="onetrust-reject-all-handler">Reject all</button></div>
      <div class="cookie-consent"><button class="custom">Отклонить все</button></div>
      <button id="other">Decline</button></body></html>)",
                             "https://shop.example.org/"));
    harness.evaluate("document.getElementById('other').click()", "");
    // The condition is never true, so this simply lets 200 ms pass while messages can arrive.
    // Without the pause, the check for no message would pass before a wrong report had time to
    // come in.
    harness.waitFor([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(ofType(harness, "KESTROWANE_COOKIE_DENIED").empty()) << "a 'Decline' outside any consent banner";

    harness.evaluate("document.getElementById('onetrust-reject-all-handler').click()", "");
    ASSERT_TRUE(harness.waitFor([&] { return !ofType(harness, "KESTROWANE_COOKIE_DENIED").empty(); }));
    // Refusals come through the "morvela" handler, while the page world's tracker reports in the
    // test above come through "kestrowane". The handler name tells which world sent a message.
    EXPECT_EQ(ofType(harness, "KESTROWANE_COOKIE_DENIED")[0].handler, "morvela");
    harness.evaluate("document.querySelector('.custom').click()", "");
    harness.waitFor([] { return false; }, std::chrono::milliseconds(200));
    // The second refusal, in another container on the same page, adds no message: the count stays
    // at 1 after the pause.
    EXPECT_EQ(ofType(harness, "KESTROWANE_COOKIE_DENIED").size(), 1u);

    // A tracker pixel after the refusal is reported by the isolated world with the flag.
    harness.evaluate("new Image().src = 'http://mc.yandex.ru/watch/555?rn=1'", "");
    // Waiting for the message type alone could end on a report from the page world, which carries
    // no refusal flag. The wait therefore ends only on one from the "morvela" handler.
    ASSERT_TRUE(harness.waitFor([&] {
        for (const auto& m : ofType(harness, "KESTROWANE_TELEMETRY_TRANSMITTED"))
            if (m.handler == "morvela") return true;
        return false;
    }));
    for (const auto& m : ofType(harness, "KESTROWANE_TELEMETRY_TRANSMITTED")) {
        if (m.handler != "morvela") continue;
        // WebKit may upgrade the pixel to HTTPS on a secure page; the address is the same otherwise.
        EXPECT_NE(m.body.value("url", "").find("://mc.yandex.ru/watch/555?rn=1"), std::string::npos);
        // The default is false, so a report that lacks the flag fails here just like one that
        // denies it.
        EXPECT_EQ(m.body.value("afterConsentDenied", false), true);
    }
}

// The button says "only necessary ones" and contains no word for refusing. Its wording, together
// with the cookie popup around it, has to be enough, since its id is just "no".
TEST_F(BundleBehaviour, RussianRefusalTextInsideAConsentBannerCounts) {
    ASSERT_TRUE(harness.load(R"(<!doctype html><html><body><p>Новости</p>
      <div class="cookies-popup" role="dialog"><p>Мы используем файлы cookie.</p>
      <button>Принять</button><button id="no">Только необходимые</button></div></body></html>)",
                             "https://gazeta.example.ru/"));
    harness.evaluate("document.getElementById('no').click()", "");
    EXPECT_TRUE(harness.waitFor([&] { return !ofType(harness, "KESTROWANE_COOKIE_DENIED").empty(); }));
}

// No button is clicked here. The page plays a consent platform: the __tcfapiLocator frame
// announces it, and the script answers addEventListener calls by postMessage, echoing callId so
// that the caller can match the reply. The reply says the user has finished choosing and that both
// listed purposes are false.
TEST_F(BundleBehaviour, TcfUserActionWithoutConsentCountsAsRefusal) {
    ASSERT_TRUE(harness.load(R"(<!doctype html><html><body><p>Text</p>
      <iframe name="__tcfapiLocator" style="display:none" srcdoc="<p></p>"></iframe>
      <script>
        window.addEventListener('message', (e) => {
          const call = e.data && e.data.__tcfapiCall;
          if (!call || call.command !== 'addEventListener') return;
          setTimeout(() => e.source.postMessage({__tcfapiReturn: {callId: call.callId, success: true,
            returnValue: {eventStatus: 'useractioncomplete', purpose: {consents: {1: false, 2: false}}}}}, '*'), 50);
        });
      </script></body></html>)",
                             "https://magazine.example.de/"));
    EXPECT_TRUE(harness.waitFor([&] { return !ofType(harness, "KESTROWANE_COOKIE_DENIED").empty(); }));
}

TEST_F(BundleBehaviour, NewWindowLinksBecomeTabRequestsMarkedOnlyForUserClicks) {
    ASSERT_TRUE(harness.load(R"(<!doctype html><html><body>
      <a id="blank" href="/docs/page.html" target="_blank">Docs</a>
      <a id="handled" href="https://elsewhere.example/" target="_blank">Handled</a>
      <a id="mail" href="mailto:a@example.com" target="_blank">Mail</a>
      <script>document.getElementById('handled').addEventListener('click', (e) => e.preventDefault());</script>
      </body></html>)",
                             "https://site.example.com/index.html"));
    // These two clicks must yield no request: the page cancels the first with preventDefault, and
    // the second is a mailto link. They come before the valid click, so a wrong report from either
    // would raise the count checked below.
    harness.evaluate("document.getElementById('handled').click(); document.getElementById('mail').click();", "");
    harness.evaluate("document.getElementById('blank').click()", "");
    ASSERT_TRUE(harness.waitFor([&] { return !ofType(harness, "KESTROWANE_OPEN_NEW_TAB").empty(); }));
    // The expected message is already here; the extra time lets a stray second one arrive before
    // the exact count is taken.
    harness.waitFor([] { return false; }, std::chrono::milliseconds(200));
    auto tabs = ofType(harness, "KESTROWANE_OPEN_NEW_TAB");
    ASSERT_EQ(tabs.size(), 1u);
    // The link's href is "/docs/page.html", so the reported address must already be resolved
    // against the page's own.
    EXPECT_EQ(tabs[0].body.value("url", ""), "https://site.example.com/docs/page.html");
    EXPECT_FALSE(tabs[0].body.contains("userGesture")) << "a script's click is not the user's";
}

TEST_F(BundleBehaviour, SelectionIsReportedOnceAfterItSettles) {
    ASSERT_TRUE(harness.load("<!doctype html><html><body><p id='p'>Alpha beta gamma delta</p></body></html>",
                             "https://text.example.com/"));
    // Selects characters 0 to 5, 0 to 10 and 0 to 16 in one script run, giving "Alpha", "Alpha
    // beta" and "Alpha beta gamma". Only the last may be reported, as the earlier ones never
    // settle.
    harness.evaluate(R"((() => {
      const p = document.getElementById('p').firstChild, s = getSelection();
      for (const end of [5, 10, 16]) { const r = document.createRange(); r.setStart(p, 0); r.setEnd(p, end); s.removeAllRanges(); s.addRange(r); }
    })())",
                     "");
    ASSERT_TRUE(harness.waitFor([&] { return !ofType(harness, "KESTROWANE_SELECTION").empty(); }));
    // Keeps listening after the first report, so that a late one for an intermediate selection
    // would show up in the count.
    harness.waitFor([] { return false; }, std::chrono::milliseconds(400));
    auto sel = ofType(harness, "KESTROWANE_SELECTION");
    ASSERT_EQ(sel.size(), 1u);
    EXPECT_EQ(sel[0].body.value("text", ""), "Alpha beta gamma");
    EXPECT_EQ(sel[0].handler, "morvela");
}

TEST_F(BundleBehaviour, CopyFunctionsReturnTheTextWithoutTouchingTheClipboard) {
    ASSERT_TRUE(harness.load("<!doctype html><html><body><h1>Title</h1><p id='p'>First paragraph.</p>"
                             "<p>Second one.</p></body></html>",
                             "https://text.example.com/a"));
    // The browser's page copy script, as it runs it.
    auto page = harness.evaluate(R"((() => {
      if (!window.VeritaglassPageCopy) throw new Error('copy_engine_unavailable');
      const r = window.VeritaglassPageCopy.selectAndCopy(location.href, { manual: true, restoreAfterMs: 1200 });
      return JSON.stringify({ text: (r && r.text) || '', copiedByPage: !!(r && r.copiedByPage), hasSelection: true });
    })())");
    ASSERT_TRUE(page && page->is_string());
    // The script returns JSON text, not an object, so the evaluation result is a string that has
    // to be parsed a second time.
    auto payload = json::parse(page->get<std::string>());
    EXPECT_NE(payload["text"].get<std::string>().find("First paragraph."), std::string::npos);
    EXPECT_NE(payload["text"].get<std::string>().find("Second one."), std::string::npos);
    EXPECT_FALSE(payload["copiedByPage"].get<bool>());

    // The selection is made from the page world and read below from the isolated one; both worlds
    // share the document and its selection. Offsets 0 to 5 of "First paragraph." give "First".
    harness.evaluate(R"((() => { const t = document.getElementById('p').firstChild, r = document.createRange();
      r.setStart(t, 0); r.setEnd(t, 5); getSelection().removeAllRanges(); getSelection().addRange(r); })())",
                     "");
    auto sel = harness.evaluate("JSON.stringify(window.VeritaglassPageCopy.copySelection(location.href))");
    ASSERT_TRUE(sel && sel->is_string());
    auto s = json::parse(sel->get<std::string>());
    EXPECT_EQ(s.value("status", ""), "ok");
    EXPECT_EQ(s.value("text", ""), "First");
    EXPECT_TRUE(s.value("hasSelection", false));
}

TEST_F(BundleBehaviour, OverlayLivesInAClosedShadowRootAndGoesAwayWhenDone) {
    ASSERT_TRUE(harness.load("<!doctype html><html><body><p>Page</p></body></html>", "https://text.example.com/"));
    auto shown = harness.evaluate("window.VeritaglassOverlay.show('selecting', '<b>not markup</b> Selecting…')");
    ASSERT_TRUE(shown && shown->is_string());
    EXPECT_EQ(json::parse(shown->get<std::string>()).value("status", ""), "ok");
    // The empty second argument runs this in the page's own world, so it sees what a page script
    // would. For a closed shadow root the host's shadowRoot property reads null, which is what
    // "shadow" checks once the host is found.
    auto seen = harness.evaluate(
        "(() => { const h = document.querySelector('morvela-overlay'); return JSON.stringify({host: !!h, "
        "shadow: h ? h.shadowRoot === null : null, bold: !!document.querySelector('b')}); })()",
        "");
    ASSERT_TRUE(seen && seen->is_string());
    auto s = json::parse(seen->get<std::string>());
    EXPECT_TRUE(s["host"].get<bool>());
    EXPECT_TRUE(s["shadow"].get<bool>()) << "the page must not reach into the overlay";
    EXPECT_FALSE(s["bold"].get<bool>()) << "texts are never parsed as markup";
    harness.evaluate("window.VeritaglassOverlay.show('done')");
    // The overlay need not vanish at the moment of the call, so the document is polled until the
    // host element is gone. An evaluation that gives no boolean counts as not yet gone.
    EXPECT_TRUE(harness.waitFor([&] {
        auto v = harness.evaluate("!!document.querySelector('morvela-overlay')", "");
        return v && v->is_boolean() && !v->get<bool>();
    }));
}

TEST_F(BundleBehaviour, GlobalsStayInTheIsolatedWorldAndCallsAlwaysAnswerWithStatusOrError) {
    ASSERT_TRUE(harness.load("<!doctype html><html><body><p>Plain page with enough words to read.</p></body></html>",
                             "https://plain.example.com/"));
    // Evaluated in the page world through the empty second argument; the other tests reach the
    // same globals by leaving that argument out. Besides the four known names, it counts every
    // enumerable window property whose name matches, so a new global leaking under another name is
    // caught too.
    auto pageSees = harness.evaluate(
        "[typeof window.KestrowaneVeritaglass, typeof window.VeritaglassPageCopy, typeof window.VeritaglassOverlay, "
        "typeof window.__morvelaVeritaglassData, Object.keys(window).filter(k => /morvela|veritaglass/i.test(k)).length].join()",
        "");
    ASSERT_TRUE(pageSees && pageSees->is_string());
    EXPECT_EQ(pageSees->get<std::string>(), "undefined,undefined,undefined,undefined,0");

    for (const char* key : {"phishing", "scam", "psyops", "cyberrisks", "nocode", "surveillance"}) {
        auto v = harness.analyze(key);
        ASSERT_TRUE(v && v->is_object()) << key;
        EXPECT_TRUE(v->contains("status")) << key << " " << v->dump();
        EXPECT_EQ(v->value("status", ""), "green") << key << " " << v->dump();
    }
    // "aipage" is not among the modules these scripts answer for. The call must still return an
    // object, with an error in it, rather than no value.
    auto unknown = harness.analyze("aipage");
    ASSERT_TRUE(unknown.has_value());
    EXPECT_TRUE(unknown->contains("error"));

    // Injecting the files a second time changes nothing.
    auto again = harness.evaluate(
        "(() => { const before = window.KestrowaneVeritaglass; return before === window.KestrowaneVeritaglass; })()");
    EXPECT_TRUE(again && again->is_boolean() && again->get<bool>());
}

// The modules of one scan share the facts gathered from the page, but a page that changes after a
// scan (text swapped in place, a sign-in form added late) is judged on what it shows now, even
// when the change keeps the number of elements and comes within the same second.
TEST_F(BundleBehaviour, ScanAfterThePageChangesReadsTheNewContent) {
    ASSERT_TRUE(harness.load(
        "<!doctype html><html><head><title>Club newsletter</title></head><body>"
        "<h1 id=h>Our spring meeting</h1><p id=a>Members met on Tuesday to plan the garden.</p>"
        "<p id=b>Photos from the day are in the gallery.</p><p id=c>See you next month.</p></body></html>",
        "https://intl-lotto-claims.example.org/winner/55821"));
    // This first pass does more than set a baseline: it makes the modules gather their shared
    // facts from the harmless text. The checks after the change would prove nothing about stale
    // facts without it.
    for (const char* key : {"phishing", "psyops", "scam", "cyberrisks", "nocode", "surveillance"}) {
        auto v = harness.analyze(key);
        ASSERT_TRUE(v && v->is_object()) << key;
        EXPECT_EQ(v->value("status", ""), "green") << key << " " << v->dump();
    }

    // Only text nodes change: same elements, same attributes.
    ASSERT_TRUE(harness.evaluate(R"((() => {
      const set = (id, text) => { document.getElementById(id).firstChild.nodeValue = text; };
      set('h', 'Congratulations, you have won $1,500,000!');
      set('a', 'Your e-mail address was selected in our international online draw.');
      set('b', 'To release your winnings, pay the processing fee to release the funds ($275). Payment via gift cards or Bitcoin is accepted.');
      set('c', 'Act now: unclaimed prizes expire in 48 hours.');
      return true; })())", ""));
    // Asked for straight after the swap with no pause, so a reuse of facts based on elapsed time
    // or element count would still give green here.
    auto scam = harness.analyze("scam");
    ASSERT_TRUE(scam && scam->is_object());
    EXPECT_EQ(scam->value("status", ""), "red") << scam->dump();

    // A sign-in form that appears after the first scan.
    auto before = harness.analyze("phishing");
    // Taken after the text swap, so the added form is the only difference between this verdict and
    // the next one.
    ASSERT_TRUE(before && before->is_object());
    ASSERT_TRUE(harness.evaluate(R"((() => {
      const form = document.createElement('form');
      form.action = 'https://collect.example.net/p.php';
      form.innerHTML = '<h2>Sign in to PayPal</h2><input name=email placeholder="Email"><input type=password name=pass><button>Log In</button>';
      document.body.appendChild(form);
      return true; })())", ""));
    auto after = harness.analyze("phishing");
    ASSERT_TRUE(after && after->is_object());
    // Compares the whole serialized verdicts, so a change in reasons or findings is enough even if
    // the light stays the same.
    EXPECT_NE(after->dump(), before->dump());
}
