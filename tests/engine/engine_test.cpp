#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "analysis/page_bridge.hpp"
#include "analysis/trusted_email_domains.hpp"
#include "core/load_request.hpp"
#include "core/webkit/page_scripts.hpp"
#include "core/webkit/script_value.hpp"
#include "platform/files.hpp"
#include "tests/engine/engine_env.hpp"

using namespace morvela;
using morvela::test::EngineEnv;
using morvela::test::LoopbackServer;
using morvela::test::spin;
using morvela::test::waitUntil;

namespace {

// A loopback port with nothing listening on it.
int closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

}  // namespace

class WebEngineTest : public EngineEnv {};

TEST_F(WebEngineTest, AcceptLanguageAndUserAgentReachTheServerAndAFinishedLoadIsRecorded) {
    server.page("/", "<title> Hello </title><p>hi</p>");
    server.page("/next", "<title>Next</title>");
    store->settings->browserLanguage = std::string("ru");
    auto tab = openTab(server.url("/"));
    ASSERT_EQ(server.count("/"), 1);
    EXPECT_EQ(server.log().front().acceptLanguage, "ru-RU,ru;q=0.9,en;q=0.8");
    EXPECT_EQ(server.log().front().userAgent, BrowserEngine::modernDesktopUserAgent());
    EXPECT_EQ(tab->statusText.get(), "Готово");
    EXPECT_FALSE(tab->isLoading.get());
    EXPECT_EQ(tab->estimatedProgress.get(), 1.0);
    ASSERT_TRUE(waitUntil([&] { return tab->title.get() == "Hello"; }, 60)) << tab->title.get();
    ASSERT_EQ(store->history->items->size(), 1u);
    EXPECT_EQ(store->history->items->front().url, server.url("/"));
    // WebKit announces the title after the load has finished; the entry still gets it.
    EXPECT_EQ(store->history->items->front().title, "Hello");

    store->settings->browserLanguage = std::string("en");
    store->navigate(server.url("/next"));
    ASSERT_TRUE(waitLoaded(tab));
    EXPECT_EQ(server.log().back().acceptLanguage, "en-US,en;q=0.9");
    EXPECT_TRUE(tab->canGoBack.get());
    EXPECT_EQ(tab->url->absoluteString(), server.url("/next"));
}

// Swipe navigation makes WebKit keep a picture of the page for every back-forward entry; where
// no touchpad or touch screen can make the swipe (this virtual display has only a virtual
// pointer), the web view keeps no such pictures.
TEST_F(WebEngineTest, NoSwipeNavigationWithoutATouchpadOrTouchScreen) {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    GList* devices = gdk_seat_get_devices(seat, GDK_SEAT_CAPABILITY_ALL_POINTING);
    for (GList* d = devices; d; d = d->next) {
        const GdkInputSource source = gdk_device_get_source(GDK_DEVICE(d->data));
        if (source == GDK_SOURCE_TOUCHPAD || source == GDK_SOURCE_TOUCHSCREEN) {
            g_list_free(devices);
            GTEST_SKIP() << "this display has a touchpad or touch screen";
        }
    }
    g_list_free(devices);
    server.page("/", "<p>page</p>");
    auto tab = openTab(server.url("/"));
    WebKitSettings* settings = webkit_web_view_get_settings(engineOf(tab)->view());
    EXPECT_FALSE(webkit_settings_get_enable_back_forward_navigation_gestures(settings));
}

TEST_F(WebEngineTest, AFailedLoadKeepsItsErrorAndRecordsNothing) {
    const std::string address = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
    store->addTab(Url::parse(address));
    auto tab = store->tabs->back();
    ASSERT_TRUE(waitUntil([&] { return !tab->isLoading.get() && tab->statusText.get() != "Loading…" &&
                                       !webkit_web_view_is_loading(engineOf(tab)->view()); }));
    spin(200);  // WebKit's "finished" after the failure must not turn it into "Ready"
    EXPECT_FALSE(tab->isLoading.get());
    EXPECT_NE(tab->statusText.get(), "Ready");
    EXPECT_FALSE(tab->statusText->empty());
    EXPECT_TRUE(store->history->items->empty());
}

// The time-out covers the whole load, not only the wait for the first answer: a server that
// sends its headers and part of the page and then stalls still times out.
TEST_F(WebEngineTest, AServerThatStallsAfterItsHeadersTimesOut) {
    LoopbackServer::Page stalled;
    // Enough of a page for the engine to start drawing it before the rest arrives.
    stalled.body = "<title>Half a page</title><p>the rest never comes</p>" + std::string(4096, ' ');
    stalled.hold = true;
    server.page("/stalled", stalled);
    server.page("/quick", "<title>Quick</title>");
    // The short time-out is set only once the tab's web process has started and answered a first
    // load: on a busy machine that start-up alone can outlast it.
    auto tab = openTab(server.url("/quick"));
    const auto timeout = std::chrono::milliseconds(5000);
    setLoadTimeoutForTesting(timeout);
    struct Restore {
        ~Restore() { setLoadTimeoutForTesting(std::nullopt); }
    } restore;

    store->navigate(server.url("/stalled"));
    // The page has been answered and partly drawn: the load is past its first response.
    ASSERT_TRUE(waitUntil([&] { return tab->title.get() == "Half a page"; }, 60)) << tab->title.get();
    ASSERT_TRUE(tab->isLoading.get()) << tab->statusText.get();
    ASSERT_TRUE(waitUntil([&] { return tab->statusText.get() == "The request timed out."; }, 60))
        << tab->statusText.get();
    EXPECT_FALSE(tab->isLoading.get());
    EXPECT_FALSE(webkit_web_view_is_loading(engineOf(tab)->view()));
    ASSERT_EQ(store->history->items->size(), 1u);  // only the quick page
    EXPECT_EQ(store->history->items->front().url, server.url("/quick"));

    // A load that finishes in time is not stopped later by its timer.
    store->navigate(server.url("/quick"));
    ASSERT_TRUE(waitLoaded(tab, 60));
    EXPECT_EQ(tab->statusText.get(), "Ready");
    spin(static_cast<int>(timeout.count()) + 500);
    EXPECT_EQ(tab->statusText.get(), "Ready");
}

TEST_F(WebEngineTest, TheHostsBlockStopsLoadsAndThePagesOwnNavigation) {
    server.page("/", "<p>page</p>");
    auto tab = openTab(server.url("/"));
    store->settings->enhancedReadinessEnabled = true;
    store->hostsIntegrity->suspiciousOverrides = {HostsOverride{1, "203.0.113.1", "gmail.com"}};
    engineOf(tab)->load(*Url::parse(server.url("/loaded")));
    eval(tab, "location.href = '/scripted'; 'ok'");
    spin(500);
    EXPECT_EQ(server.count("/loaded") + server.count("/scripted"), 0);
    EXPECT_EQ(tab->statusText.get(), "Blocked by hosts integrity protection");
}

TEST_F(WebEngineTest, TheBrowsersWorldIsInvisibleToThePage) {
    server.page("/", R"(<body><input id=f value=start><script>
        var w = window.webkit && window.webkit.messageHandlers;
        document.body.dataset.seen = [typeof window.__morvelaTrustedEmailDomains,
            typeof window.__morvelaDraftDirty, String(!!(w && w.morvela)), String(!!(w && w.kestrowane)),
            typeof window.chrome.webview.postMessage].join();
        var f = document.getElementById('f');
        f.value = 'typed by a script';
        f.dispatchEvent(new InputEvent('input', {bubbles: true}));
    </script></body>)");
    auto tab = openTab(server.url("/"));
    EXPECT_EQ(eval(tab, "document.body.dataset.seen"), "undefined,undefined,false,true,function");
    EXPECT_EQ(eval(tab, "JSON.stringify([window.__morvelaTrustedEmailDomains.length,"
                        " Object.isFrozen(window.__morvelaTrustedEmailDomains),"
                        " window.__morvelaDraftDirty === undefined])"),
              "[" + std::to_string(TrustedEmailDomains::all().size()) + ",true,true]");
    // The page cannot reach the browser's globals through the DOM either.
    EXPECT_EQ(eval(tab, "typeof window.chrome.webview.postMessage"), "function");
}

TEST_F(WebEngineTest, ScriptsRunInEveryFrameInOrderAndMissingResourcesAreSkipped) {
    const std::string dir = tempDir + "/res";
    files::makeDirectories(dir);
    // Each script reports itself to the server, naming its world and its frame.
    files::writeAtomically(dir + "/page-capture.js",
                           "fetch('/seen-page?' + location.pathname + '&domains=' + typeof "
                           "window.__morvelaTrustedEmailDomains);");
    files::writeAtomically(dir + "/veritaglass-bundle.js",
                           "window.__order = ['bundle:' + (Array.isArray(window.__morvelaTrustedEmailDomains) ? 'domains' : 'none')];"
                           "fetch('/seen-world?' + location.pathname);"
                           "window.chrome.webview.postMessage({type: 'KESTROWANE_SELECTION', text: location.pathname});");
    files::writeAtomically(dir + "/content-extractor.js", "window.__order.push('extractor');");
    files::writeAtomically(dir + "/shared-analysis-bundle.js", std::string("\xff\xfe not UTF-8"));
    PageScripts::setResourceDirectory(dir);

    server.page("/", "<title>top</title><iframe src=/frame.html></iframe><img src=/pixel.txt>");
    server.page("/frame.html", "<p>inner</p>");
    server.page("/pixel.txt", "x");
    std::vector<std::pair<nlohmann::json, bool>> messages;
    store->addTab(Url::parse(server.url("/")));
    auto tab = store->tabs->back();
    Subscription sub = engineOf(tab)->pageMessageReceived.connect(
        [&](const nlohmann::json& m, const bool& trusted) { messages.emplace_back(m, trusted); });
    ASSERT_TRUE(waitLoaded(tab));

    ASSERT_TRUE(waitUntil([&] {
        return server.count("/seen-page") >= 2 && server.count("/seen-world") >= 2;
    }));
    std::set<std::string> seen;
    for (const auto& r : server.log()) seen.insert(r.path + "?" + r.query);
    EXPECT_TRUE(seen.count("/seen-page?/&domains=undefined"));
    EXPECT_TRUE(seen.count("/seen-page?/frame.html&domains=undefined"));
    EXPECT_TRUE(seen.count("/seen-world?/"));
    EXPECT_TRUE(seen.count("/seen-world?/frame.html"));
    EXPECT_EQ(eval(tab, "window.__order.join()"), "bundle:domains,extractor");

    // Messages come through both handlers, from both frames, marked by world.
    ASSERT_TRUE(waitUntil([&] {
        int selections = 0, traffic = 0;
        for (const auto& [m, trusted] : messages) {
            selections += trusted && m.value("type", "") == "KESTROWANE_SELECTION";
            traffic += !trusted && m.value("type", "") == "KESTROWANE_TRAFFIC";
        }
        return selections >= 2 && traffic >= 1;
    }));

    // After shutdown the old page reaches nobody.
    auto engine = engineOf(tab);
    engine->shutdown();
    const auto before = messages.size();
    webkit_web_view_evaluate_javascript(engine->view(),
                                        "window.webkit.messageHandlers.kestrowane.postMessage({type:'KESTROWANE_TRAFFIC'})",
                                        -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    spin(300);
    EXPECT_EQ(messages.size(), before);
}

TEST_F(WebEngineTest, MediaBlockingStopsImageRequestsUntilMediaIsOnAgain) {
    // Every load asks for a new image address, so no cache can hide a request.
    server.page("/", "<script>document.write('<img src=\"/pic.png?' + Math.random() + '\">')</script>"
                     "<div id=probe style=\"background-image:url(/bg.png)\">x</div>");
    server.page("/pic.png", LoopbackServer::Page{"image/png", "not really a png", {}, false});
    server.page("/bg.png", LoopbackServer::Page{"image/png", "not really a png", {}, false});
    auto tab = openTab(server.url("/"));
    ASSERT_TRUE(waitUntil([&] { return server.count("/pic.png") == 1; }));
    auto engine = engineOf(tab);

    // Two quick requests: the first ends without effect, the second installs the blocker and
    // reloads once.
    int done = 0;
    engine->setMediaDisabled(true, [&] { ++done; });
    engine->setMediaDisabled(true, [&] { ++done; });
    ASSERT_TRUE(waitUntil([&] { return done == 2 && tab->mediaDisabled.get(); }));
    ASSERT_TRUE(waitUntil([&] { return server.count("/") == 2 && !tab->isLoading.get(); }));
    spin(500);
    EXPECT_EQ(server.count("/"), 2);  // one reload
    EXPECT_EQ(server.count("/pic.png"), 1);
    EXPECT_EQ(eval(tab, "getComputedStyle(document.getElementById('probe')).display"), "block");

    // The same state again does nothing at all.
    engine->setMediaDisabled(true, [&] { ++done; });
    EXPECT_EQ(done, 3);

    done = 0;
    engine->setMediaDisabled(false, [&] { ++done; });
    ASSERT_TRUE(waitUntil([&] { return done == 1 && !tab->mediaDisabled.get(); }));
    ASSERT_TRUE(waitUntil([&] { return server.count("/pic.png") == 2; }));
}

TEST_F(WebEngineTest, DiscardCheckTable) {
    struct Case {
        const char* name;
        const char* html;
        bool discardable;
    };
    const Case cases[] = {
        {"plain", "<p>text</p>", true},
        {"iframe", "<iframe src=about:blank></iframe>", false},
        {"editable", "<div contenteditable>x</div>", false},
        {"editable true", "<div contenteditable=true>x</div>", false},
        {"not editable", "<div contenteditable=false>x</div>", true},
        {"changed text", "<input id=i value=a><script>i.value='b'</script>", false},
        {"changed area", "<textarea id=t>a</textarea><script>t.value='b'</script>", false},
        {"checked box", "<input type=checkbox id=c><script>c.checked=true</script>", false},
        {"hidden input", "<input type=hidden id=h value=a><script>h.value='b'</script>", true},
        {"range input", "<input type=range id=r value=5><script>r.value='7'</script>", true},
        {"select only", "<select id=s><option>a<option>b</select><script>s.selectedIndex=1</script>", true},
    };
    for (const auto& c : cases) {
        server.page(std::string("/") + c.name, c.html);
        auto tab = openTab(server.url(std::string("/") + c.name));
        EXPECT_EQ(discardable(tab), c.discardable) << c.name;
        store->closeTab(tab);
    }
}

TEST_F(WebEngineTest, DiscardCheckRefusesLoadingAndUnresponsivePages) {
    LoopbackServer::Page slow{"image/png", "x", {}, true};
    server.page("/slow.png", slow);
    server.page("/loading", "<img src=/slow.png>");
    store->addTab(Url::parse(server.url("/loading")));
    auto tab = store->tabs->back();
    ASSERT_TRUE(waitUntil([&] { return server.count("/slow.png") == 1; }));
    EXPECT_FALSE(discardable(tab));  // the document is not complete
    server.release();
    ASSERT_TRUE(waitLoaded(tab));
    EXPECT_TRUE(discardable(tab));

    // A busy page cannot answer: after 1.5 s the answer is "no", long before the page is free.
    // The page asks the server for "/busy" (synchronously) just before its busy loop, so the
    // question is asked only once the page is really busy, however slow the machine.
    server.page("/busy", "busy");
    eval(tab, "setTimeout(() => { const x = new XMLHttpRequest(); x.open('GET', '/busy', false); x.send(); "
              "const t = Date.now(); while (Date.now() - t < 8000) {} }, 50); 'ok'");
    ASSERT_TRUE(waitUntil([&] { return server.count("/busy") == 1; }));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(discardable(tab));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(1400));
    EXPECT_LT(waited, std::chrono::milliseconds(6000));
}

TEST_F(WebEngineTest, FindIsCaseInsensitiveWrapsAndReportsThroughTheStore) {
    server.page("/", "<p>First Needle here.</p><p>another needle</p><p>NEEDLE</p>");
    auto tab = openTab(server.url("/"));
    const auto find = [&](const std::string& text, bool backwards) {
        store->findText = text;
        store->findResult = std::string();
        store->find(backwards);
        EXPECT_TRUE(waitUntil([&] { return !store->findResult->empty(); })) << text;
        return store->findResult.get();
    };
    EXPECT_EQ(find("needle", false), "Match found");
    EXPECT_EQ(find("needle", false), "Match found");  // next
    EXPECT_EQ(find("needle", false), "Match found");
    EXPECT_EQ(find("needle", false), "Match found");  // wraps around
    EXPECT_EQ(find("needle", true), "Match found");   // previous
    EXPECT_EQ(find("haystack", false), "No matches");
    EXPECT_EQ(find("", false), "No matches");
    store->settings->browserLanguage = std::string("ru");
    EXPECT_EQ(find("NeEdLe", true), "Совпадение найдено");
}

// Links and forms aimed at another window reach the browser as new-window actions, script
// window openings as "create". A call the browser makes itself counts as the user's action.
TEST_F(WebEngineTest, NewWindowRequestsFollowThePopUpRule) {
    server.page("/", R"(<a id=l target=other href="/new">new</a>
        <a id=d target=other href="data:text/html,x">data</a>
        <form id=f target=other action="/form"><input name=x value=1></form>
        <script>if (location.hash == '#auto') document.getElementById('l').click();
                if (location.hash == '#form') document.getElementById('f').submit();
                if (location.hash == '#open') window.open('/opened');
                if (location.hash == '#blank') window.open('about:blank');</script>)");
    server.page("/new", "<title>new</title>");
    server.page("/form", "<title>form</title>");
    server.page("/opened", "<title>opened</title>");
    store->settings->blockPopups = true;
    auto tab = openTab(server.url("/#auto"));
    openTab(server.url("/?b#form"));
    openTab(server.url("/?c#open"));
    spin(500);
    EXPECT_EQ(store->tabs->size(), 4u);  // the start tab and the three: nothing else opened
    EXPECT_EQ(server.count("/new") + server.count("/form") + server.count("/opened"), 0);

    eval(tab, "document.getElementById('l').click(); 'ok'");
    ASSERT_TRUE(waitUntil([&] { return store->tabs->size() == 5; }));
    EXPECT_EQ(store->tabs->back()->url->absoluteString(), server.url("/new"));
    EXPECT_EQ(store->activeTab(), store->tabs->back());
    EXPECT_TRUE(waitUntil([&] { return server.count("/new") == 1; }));
    // The create path under the block: the user's action opens, as above.
    eval(tab, "window.open('/opened'); 'ok'");
    ASSERT_TRUE(waitUntil([&] { return store->tabs->size() == 6; }));
    EXPECT_EQ(store->tabs->back()->url->absoluteString(), server.url("/opened"));
    // A form is no link: refused under the pop-up block even when the user sends it.
    eval(tab, "document.getElementById('f').submit(); 'ok'");
    // Page content opens only web addresses, even with the user's click.
    eval(tab, "document.getElementById('d').click(); 'ok'");
    spin(500);
    EXPECT_EQ(store->tabs->size(), 6u);

    // Without the pop-up block every web address opens.
    store->settings->blockPopups = false;
    openTab(server.url("/?d#form"));
    ASSERT_TRUE(waitUntil([&] { return store->tabs->size() == 8; }));
    openTab(server.url("/?e#open"));
    ASSERT_TRUE(waitUntil([&] { return store->tabs->size() == 10; }));
    EXPECT_EQ(store->tabs->back()->url->absoluteString(), server.url("/opened"));
    openTab(server.url("/?f#blank"));
    spin(500);
    EXPECT_EQ(store->tabs->size(), 11u);  // about:blank never becomes a tab
}

TEST_F(WebEngineTest, AnUnsupportedTypeDownloadsUnderAFreeNameAndKeepsItsEngineAlive) {
    files::makeDirectories(downloads);
    files::writeAtomically(downloads + "/data.bin", "older file");
    // More than the 512 bytes WebKit reads to sniff a type, so the response is decided at once.
    const std::string payload(2048, 'p');
    LoopbackServer::Page file{"application/x-morvela-unknown", payload, {}, true};
    server.page("/data.bin", file);
    server.page("/frame.bin", LoopbackServer::Page{"application/x-morvela-unknown", payload, {}, false});
    // A frame of the page cannot start a download on its own.
    server.page("/", "<a id=l href=/data.bin>get</a><iframe src=/frame.bin></iframe>");
    auto tab = openTab(server.url("/"));
    std::weak_ptr<WebKitBrowserEngine> engine = engineOf(tab);
    ASSERT_TRUE(waitUntil([&] { return server.count("/frame.bin") == 1; }));
    spin(300);
    EXPECT_TRUE(store->downloads->items->empty());

    userClicks(tab, "#l");
    ASSERT_TRUE(waitUntil([&] { return !store->downloads->items->empty(); }));
    EXPECT_EQ(store->downloads->items->front().fileName, "data 2.bin");
    EXPECT_EQ(store->downloads->items->front().state, DownloadState::inProgress);
    // The page that became a download is no failed load.
    ASSERT_TRUE(waitUntil([&] { return !tab->isLoading.get(); }));
    EXPECT_EQ(tab->statusText.get(), "Ready");

    // Closing the tab while the download runs keeps the engine until the download ends.
    store->closeTab(tab);
    tab.reset();
    spin(100);
    EXPECT_FALSE(engine.expired());
    server.release();
    ASSERT_TRUE(waitUntil([&] { return store->downloads->items->front().state != DownloadState::inProgress; }));
    EXPECT_EQ(store->downloads->items->front().state, DownloadState::finished);
    EXPECT_EQ(store->downloads->items->front().progress, 1.0);
    EXPECT_EQ(files::readWhole(downloads + "/data 2.bin"), payload);
    EXPECT_EQ(files::readWhole(downloads + "/data.bin"), "older file");
    EXPECT_TRUE(waitUntil([&] { return engine.expired(); }));
}

TEST_F(WebEngineTest, ZoomIsClampedAndWrittenBack) {
    server.page("/", "<p>zoom</p>");
    auto tab = openTab(server.url("/"));
    auto engine = engineOf(tab);
    const std::pair<double, double> cases[] = {{0.1, 0.25}, {7, 5.0}, {1.5, 1.5}, {NAN, 0.25}, {5.05, 5.0}};
    for (const auto& [given, expected] : cases) {
        engine->setZoom(given);
        EXPECT_DOUBLE_EQ(tab->zoom.get(), expected) << given;
        EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(engine->view()), expected);
    }
}

TEST_F(WebEngineTest, ClearingWebsiteDataWaitsForTheEngine) {
    server.page("/", "<script>document.cookie = 'a=1'; localStorage.setItem('k', 'v');</script>");
    auto tab = openTab(server.url("/"));
    bool done = false;
    store->clearBrowsingData(false, true, true, false, [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    server.page("/check", "<p>check</p>");
    store->navigate(server.url("/check"));
    ASSERT_TRUE(waitLoaded(tab));
    EXPECT_EQ(eval(tab, "JSON.stringify([document.cookie, localStorage.getItem('k')])"), "[\"\",null]");
}

TEST(PageScriptTexts, InjectionOrderAndBoundedMessages) {
    const std::string dir = test::makeTempDir();
    files::writeAtomically(dir + "/content-extractor.js", "/* extractor */");
    files::writeAtomically(dir + "/page-capture.js", "/* capture */");
    auto order = PageScripts::injectionOrder(dir, "/* domains */");
    std::vector<std::pair<std::string, bool>> got;
    for (const auto& s : order) got.emplace_back(s.source, s.isolated);
    using P = std::pair<std::string, bool>;
    EXPECT_EQ(got, (std::vector<P>{{PageBridge::kPageWorldScript, false},
                                   {"/* capture */", false},
                                   {"/* domains */", true},
                                   {PageBridge::kIsolatedWorldShim, true},
                                   {"/* extractor */", true},
                                   {PageScripts::unsavedInputTracker(), true}}));
    test::removeTree(dir);

    EXPECT_TRUE(parseBoundedJSON(R"({"type":"X","a":[[1]]})"));
    EXPECT_FALSE(parseBoundedJSON(std::string(40, '[') + std::string(40, ']')));
    EXPECT_FALSE(parseBoundedJSON(R"({"type":"X"})", 5));
    EXPECT_TRUE(parseBoundedJSON(R"({"s":"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["})"));  // inside a string
    EXPECT_FALSE(parseBoundedJSON("{nope"));

    using T = WebsiteDataType;
    EXPECT_EQ(webKitDataTypes({T::cookies, T::localStorage, T::sessionStorage, T::indexedDBDatabases}),
              WEBKIT_WEBSITE_DATA_COOKIES | WEBKIT_WEBSITE_DATA_LOCAL_STORAGE |
                  WEBKIT_WEBSITE_DATA_SESSION_STORAGE | WEBKIT_WEBSITE_DATA_INDEXEDDB_DATABASES);
    EXPECT_EQ(webKitDataTypes({T::diskCache, T::memoryCache, T::offlineWebApplicationCache}),
              WEBKIT_WEBSITE_DATA_DISK_CACHE | WEBKIT_WEBSITE_DATA_MEMORY_CACHE |
                  WEBKIT_WEBSITE_DATA_OFFLINE_APPLICATION_CACHE);
}
