// Downloads start only from the user. Hostile loopback pages try every way a page can start a
// download on its own; the Downloads folder must stay empty and the window's download list must
// show nothing. A person's real click (through the X server, as input WebKit counts as a gesture)
// and an address the user typed still download.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "tests/engine/engine_env.hpp"

using namespace morvela;
using morvela::test::EngineEnv;
using morvela::test::LoopbackServer;
using morvela::test::spin;
using morvela::test::waitUntil;

namespace {

// A file the view cannot show, sent as an attachment. Longer than the bytes WebKit reads to
// sniff a type, so the response is decided at once.
LoopbackServer::Page attachment(const std::string& name) {
    return LoopbackServer::Page{"application/octet-stream", std::string(2048, 'a'),
                                {{"Content-Disposition", "attachment; filename=\"" + name + "\""}}, false};
}

// What the web engine's shared session reports of downloads, for the test to wait on: how many
// started and how many have ended (finished, failed or cancelled).
class DownloadWatch {
public:
    DownloadWatch() {
        handler_ = g_signal_connect(webkit_network_session_get_default(), "download-started",
                                    G_CALLBACK(+[](WebKitNetworkSession*, WebKitDownload* d, gpointer data) {
                                        auto* self = static_cast<DownloadWatch*>(data);
                                        ++self->started;
                                        g_signal_connect(d, "finished", G_CALLBACK(+[](WebKitDownload*, gpointer w) {
                                                             ++static_cast<DownloadWatch*>(w)->ended;
                                                         }),
                                                         self);
                                    }),
                                    this);
    }
    ~DownloadWatch() { g_signal_handler_disconnect(webkit_network_session_get_default(), handler_); }
    int started = 0;
    int ended = 0;

private:
    gulong handler_ = 0;
};

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) out.push_back(entry.path().filename());
    return out;
}

}  // namespace

class DownloadPolicyTest : public EngineEnv {
protected:
    void SetUp() override {
        EngineEnv::SetUp();
        files::makeDirectories(downloads);
        // WebKit's own default destination follows the folder the test set up.
        g_reload_user_special_dirs_cache();
        store->settings->blockPopups = false;
    }

    LoopbackServer other;  // another origin for the frames
};

// Each path a page's script has to a download, without the user: the file never lands and the
// list stays empty. Paths that reach WebKit's download machinery are waited for until the
// download has ended; paths refused at the response are waited for at the server.
TEST_F(DownloadPolicyTest, APageCannotDownloadOnItsOwn) {
    server.page("/attach.bin", attachment("attach.bin"));
    server.page("/go", LoopbackServer::Page{"text/plain", "", {{"Location", "/attach.bin"}}, false});
    other.page("/frame", R"(<a id=a download="evil.txt" href="data:application/octet-stream,evil">x</a>
        <script>document.getElementById('a').click();</script>)");
    struct Case {
        const char* name;
        std::string page;
        bool reachesDownload;  // WebKit starts a download the browser must cancel
        const char* request;   // else: the request that shows the attempt was made
        const char* browserScript = nullptr;  // run by the browser in its own world once loaded
    };
    const std::vector<Case> cases = {
        {"a cross-origin frame's script clicks a download link",
         "<iframe src='" + other.url("/frame") + "'></iframe>", true, nullptr},
        {"the page's script clicks a download link",
         "<a id=a download href=/attach.bin>x</a><script>document.getElementById('a').click();</script>", true,
         nullptr},
        {"the page's script clicks a download link to a data address",
         "<a id=a download=evil.txt href='data:application/octet-stream,evil'>x</a>"
         "<script>setTimeout(() => document.getElementById('a').click(), 0);</script>",
         true, nullptr},
        {"the page's script sets its location to an attachment",
         "<script>setTimeout(() => { location.href = '/attach.bin'; }, 0);</script>", false, "/attach.bin"},
        {"the page's refresh sends it to an attachment", "<meta http-equiv=refresh content='0;url=/attach.bin'>",
         false, "/attach.bin"},
        {"the page's script follows a redirect to an attachment",
         "<script>setTimeout(() => { location.href = '/go'; }, 0);</script>", false, "/attach.bin"},
        {"the page's script adds a hidden frame showing an attachment",
         "<script>const f = document.createElement('iframe'); f.style.display = 'none'; f.src = '/attach.bin';"
         "document.body.appendChild(f);</script>",
         false, "/attach.bin"},
        {"the page's script opens an attachment in a new window",
         "<script>window.open('/attach.bin');</script>", false, "/attach.bin"},
        // WebKit counts the browser's own scripts as a gesture, and passes it on to the page's
        // handlers of the events those scripts dispatch.
        {"the page's handler of an event the browser dispatches clicks a download link",
         "<a id=a download href=/attach.bin>x</a><script>document.addEventListener('probe', () => "
         "document.getElementById('a').click());</script>",
         true, nullptr, "document.body.dispatchEvent(new Event('probe', {bubbles: true})); 'ok'"},
        {"the page's handler of an event the browser dispatches opens an attachment",
         "<script>document.addEventListener('probe', () => window.open('/attach.bin'));</script>", false,
         "/attach.bin", "document.body.dispatchEvent(new Event('probe', {bubbles: true})); 'ok'"},
    };
    int page = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DownloadWatch watch;
        const int before = c.request ? server.count(c.request) : 0;
        const std::string path = "/hostile" + std::to_string(page++);
        server.page(path, "<!doctype html><body>" + c.page + "</body>");
        auto tab = openTab(server.url(path));
        if (c.browserScript) {
            EXPECT_EQ(eval(tab, c.browserScript), "ok");
        }
        if (c.reachesDownload) {
            ASSERT_TRUE(waitUntil([&] { return watch.started >= 1 && watch.ended == watch.started; }));
        } else {
            ASSERT_TRUE(waitUntil([&] { return server.count(c.request) > before; }));
            // Every tab, also one the page opened, has settled.
            ASSERT_TRUE(waitUntil([&] {
                for (const auto& opened : store->tabs.get()) {
                    if (auto engine = engineOf(opened); engine && webkit_web_view_is_loading(engine->view())) return false;
                }
                return true;
            }));
        }
        spin(300);
        EXPECT_TRUE(filesIn(downloads).empty()) << filesIn(downloads).front();
        EXPECT_TRUE(store->downloads->items->empty());
        // The next case starts from an empty folder and list, whatever this one left.
        std::filesystem::remove_all(downloads);
        files::makeDirectories(downloads);
        store->downloads->items = {};
    }
}

// The user's own click on a download link downloads; so does a link the user clicks that is
// redirected to an attachment, a download link the user clicks inside another site's frame, and an attachment's
// address the user opens in a tab.
TEST_F(DownloadPolicyTest, TheUsersClickAndTypedAddressStillDownload) {
    server.page("/file.bin", attachment("file.bin"));
    server.page("/attach.bin", attachment("attach.bin"));
    server.page("/typed.bin", attachment("typed.bin"));
    server.page("/go", LoopbackServer::Page{"text/plain", "", {{"Location", "/attach.bin"}}, false});
    other.page("/frame", R"(<style>body{margin:0} a{display:block;width:200px;height:60px}</style>
        <a id=a download="framed.txt" href="data:application/octet-stream,framed">framed</a>)");
    server.page("/", R"(<style>a,iframe{display:block;width:200px;height:60px;margin:10px;border:0}</style>
        <a id=d download href=/file.bin>download</a><a id=l href=/go>attachment</a>
        <iframe id=f src=")" + other.url("/frame") + R"("></iframe>)");
    auto tab = openTab(server.url("/"));
    auto finishedNamed = [&](const std::string& name) {
        for (const auto& item : store->downloads->items.get()) {
            if (item.fileName == name && item.state == DownloadState::finished) return true;
        }
        return false;
    };

    userClicks(tab, "#d");
    ASSERT_TRUE(waitUntil([&] { return finishedNamed("file.bin"); }));
    EXPECT_EQ(files::readWhole(downloads + "/file.bin"), std::string(2048, 'a'));

    userClicks(tab, "#l");
    ASSERT_TRUE(waitUntil([&] { return finishedNamed("attach.bin"); }));
    ASSERT_TRUE(waitLoaded(tab));
    EXPECT_EQ(tab->url->absoluteString(), server.url("/"));

    userClicks(tab, "#f");
    ASSERT_TRUE(waitUntil([&] { return finishedNamed("framed.txt"); }));
    EXPECT_EQ(files::readWhole(downloads + "/framed.txt"), "framed");

    store->addTab(Url::parse(server.url("/typed.bin")));
    ASSERT_TRUE(waitUntil([&] { return finishedNamed("typed.bin"); }));
    EXPECT_EQ(store->downloads->items->size(), 4u);
}
