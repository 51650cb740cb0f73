// The window with the real WebKit engine against a loopback server the test starts itself:
// navigating from the address field, chips of a loaded page, tabs that switch without reloading.
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <map>

#include "core/webkit/webkit_engine.hpp"
#include "tests/ui/ui_harness.hpp"
#include "ui/window/ui_text.hpp"

using namespace morvela;
using namespace morvela::test;

namespace {

class Server {
public:
    Server() {
        server_ = soup_server_new("server-header", "morvela-test", nullptr);
        GError* error = nullptr;
        if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
            ADD_FAILURE() << (error ? error->message : "cannot listen");
            g_clear_error(&error);
            return;
        }
        GSList* uris = soup_server_get_uris(server_);
        if (uris) port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
        soup_server_add_handler(
            server_, nullptr,
            [](SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer data) {
                auto* self = static_cast<Server*>(data);
                self->hits_[path]++;
                auto it = self->pages_.find(path);
                if (it == self->pages_.end()) {
                    soup_server_message_set_status(msg, 404, nullptr);
                    return;
                }
                soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Cache-Control",
                                             "no-store");
                soup_server_message_set_status(msg, 200, nullptr);
                soup_server_message_set_response(msg, "text/html; charset=utf-8", SOUP_MEMORY_COPY,
                                                 it->second.data(), it->second.size());
            },
            this, nullptr);
    }
    ~Server() {
        soup_server_disconnect(server_);
        g_object_unref(server_);
    }
    void page(const std::string& path, std::string html) { pages_[path] = std::move(html); }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int hits(const std::string& path) const {
        auto it = hits_.find(path);
        return it == hits_.end() ? 0 : it->second;
    }

private:
    SoupServer* server_ = nullptr;
    int port_ = 0;
    std::map<std::string, std::string> pages_;
    std::map<std::string, int> hits_;
};

class LoopbackWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        installWebKitEngine();
        server.page("/", "<!doctype html><html><head><title>Loopback page</title></head><body>"
                         "<h1>Morvela loopback</h1><p>A quiet page served by the test itself, with a "
                         "needle in it.</p><a href='/second'>second</a></body></html>");
        server.page("/second", "<!doctype html><html><head><title>Second page</title></head>"
                               "<body><p>Another page.</p></body></html>");
    }
    void TearDown() override {
        WindowTest::TearDown();
        engines.install();
    }
    // Waits until the tab has finished loading `title`.
    bool loaded(BrowserView& view, const std::shared_ptr<BrowserTab>& tab, const std::string& title) {
        return waitUntil([&] {
            settle(view);
            return tab->title.get() == title && !tab->isLoading.get();
        });
    }
    Server server;
};

}  // namespace

TEST_F(LoopbackWindowTest, NavigatingFromTheAddressFieldLoadsTheLoopbackPage) {
    auto& view = window();
    auto store = view.store();
    auto& address = view.navigationBar().addressField();
    address.set_text(server.url("/"));
    pressReturn(address);
    auto tab = store->activeTab();
    ASSERT_TRUE(loaded(view, tab, "Loopback page"));
    EXPECT_EQ(server.hits("/"), 1);
    EXPECT_FALSE(tab->isStartPage.get());

    // The tab's web view is hosted and visible; the strip and the bar follow the page.
    EXPECT_EQ(view.webContent().visiblePage(), tab->id);
    ASSERT_NE(view.webContent().hostedView(tab->id), nullptr);
    EXPECT_EQ(view.tabStrip().buttons()[0]->titleText(), "Loopback page");
    EXPECT_EQ(view.navigationBar().siteIcon(), ui::icon::warning);  // plain http
    EXPECT_EQ(address.get_text().raw(), server.url("/"));

    // The automatic scans give the chips their results.
    ASSERT_TRUE(waitUntil(
        [&] {
            settle(view);
            return view.securityBar().chip(SecurityModule::phishing).status() != LightStatus::pending;
        },
        30000));

    // Find in page through the real web view.
    view.activate_action("win.find");
    settle(view);
    view.findBar().field().set_text("needle");
    pressReturn(view.findBar().field());
    EXPECT_TRUE(waitUntil([&] {
        settle(view);
        return view.findBar().resultText() == "Match found";
    }));
    click(view.findBar().closeButton());
    EXPECT_FALSE(saveSnapshot(view, "loaded-page").empty());

    // A second page tab; switching between the two reloads neither.
    store->addTab(*Url::parse(server.url("/second")));
    auto second = store->activeTab();
    ASSERT_TRUE(loaded(view, second, "Second page"));
    EXPECT_EQ(view.webContent().hostedTabIDs().size(), 2u);
    store->select(tab);
    settle(view);
    EXPECT_EQ(view.webContent().visiblePage(), tab->id);
    store->select(second);
    settle(view);
    EXPECT_EQ(view.webContent().visiblePage(), second->id);
    EXPECT_EQ(server.hits("/"), 1);
    EXPECT_EQ(server.hits("/second"), 1);

    // Back goes through the web view's history.
    store->select(tab);
    settle(view);
    address.set_text(server.url("/second"));
    pressReturn(address);
    ASSERT_TRUE(loaded(view, tab, "Second page"));
    ASSERT_TRUE(waitUntil([&] {
        settle(view);
        return view.navigationBar().backButton().get_sensitive();
    }));
    click(view.navigationBar().backButton());
    EXPECT_TRUE(loaded(view, tab, "Loopback page"));

    // Returning the tab to the start page takes its web view out of the window.
    click(view.navigationBar().homeButton());
    settle(view);
    EXPECT_EQ(view.webContent().visiblePage(), "start");
    EXPECT_EQ(view.webContent().hostedView(tab->id), nullptr);
}
