// The window with the real WebKit engine against a loopback server the test starts itself:
// navigating from the address field, chips of a loaded page, tabs that switch without reloading.
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <map>

#include <gdkmm/clipboard.h>
#include <gdkmm/display.h>

#include "core/webkit/webkit_engine.hpp"
#include "tests/ui/ui_harness.hpp"
#include "ui/sheets/browser_settings_view.hpp"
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
        SettingsStore::shared()->autoScan = {SecurityModule::phishing};
        engines.install();
    }
    // Waits until the tab has finished loading `title`.
    bool loaded(BrowserView& view, const std::shared_ptr<BrowserTab>& tab, const std::string& title) {
        return waitUntil([&] {
            settle(view);
            return tab->title.get() == title && !tab->isLoading.get();
        });
    }
    // Types the loopback page's address into the address field, presses Return and waits for the
    // page; the tab it loaded in, or none when it did not load.
    std::shared_ptr<BrowserTab> typeLoopbackAddress(BrowserView& view) {
        auto& address = view.navigationBar().addressField();
        address.set_text(server.url("/"));
        pressReturn(address);
        auto tab = view.store()->activeTab();
        return loaded(view, tab, "Loopback page") ? tab : nullptr;
    }
    Server server;
};

bool hasCyrillic(const std::string& text) {
    // Cyrillic letters are the two-byte UTF-8 sequences led by 0xD0 or 0xD1.
    return text.find('\xD0') != std::string::npos || text.find('\xD1') != std::string::npos;
}

}  // namespace

TEST_F(LoopbackWindowTest, NavigatingFromTheAddressFieldLoadsTheLoopbackPage) {
    auto& view = window();
    auto store = view.store();
    auto& address = view.navigationBar().addressField();
    auto tab = typeLoopbackAddress(view);
    ASSERT_TRUE(tab);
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

// A person switches the language in the settings window with a page open: the automatic scans
// run again and their results land in the new language, instead of every chip staying pending
// until the next reload.
TEST_F(LoopbackWindowTest, LanguageSwitchInTheSettingsWindowScansThePageAgain) {
    auto settings = SettingsStore::shared();
    const std::set<SecurityModule> automatic = {SecurityModule::phishing, SecurityModule::scam,
                                                SecurityModule::noCode};
    settings->autoScan = automatic;
    auto& view = window();
    auto store = view.store();
    auto tab = typeLoopbackAddress(view);
    ASSERT_TRUE(tab);
    auto landed = [&](bool russian) {
        for (auto m : automatic) {
            const auto result = tab->analysis->result(m);
            if (result.status == LightStatus::pending || hasCyrillic(result.summary) != russian) return false;
        }
        return true;
    };
    ASSERT_TRUE(waitUntil([&] { settle(view); return landed(false); }, 30000));

    store->sheet = PresentedSheet::browserSettings;
    settle(view);
    ASSERT_NE(view.sheetWindow(), nullptr);
    auto* sheet = dynamic_cast<BrowserSettingsView*>(&view.sheetWindow()->content());
    ASSERT_NE(sheet, nullptr);
    sheet->languagePicker().set_selected(1);
    ASSERT_EQ(settings->browserLanguage.get(), "ru");

    EXPECT_TRUE(waitUntil([&] { settle(view); return landed(true); }, 30000))
        << tab->analysis->result(SecurityModule::phishing).summary;
    EXPECT_NE(view.securityBar().chip(SecurityModule::phishing).status(), LightStatus::pending);
    EXPECT_EQ(view.securityBar().chip(SecurityModule::phishing).nameText(), "Фишинг");
}

// An address with a stray "%" is typed, loaded, shown, recorded and bookmarked as it is; the
// typed text is an address, not a search. (The sign sits in the fragment, which the browser
// keeps and the test's own strict server never sees.)
TEST_F(LoopbackWindowTest, AnAddressWithAStrayPercentIsShownRecordedAndBookmarked) {
    server.page("/search", "<!doctype html><title>Percent page</title><p>one hundred per cent</p>");
    auto& view = window();
    auto store = view.store();
    ASSERT_TRUE(focusWindow(view));
    auto& address = view.navigationBar().addressField();
    const std::string expected = server.url("/search#100%");
    const std::string typed = expected.substr(std::string("http://").size());
    address.set_text(typed);
    pressReturn(address);
    auto tab = store->activeTab();
    ASSERT_TRUE(loaded(view, tab, "Percent page"));
    EXPECT_EQ(server.hits("/search"), 1);
    EXPECT_EQ(tab->url->absoluteString(), expected);
    EXPECT_EQ(address.get_text().raw(), expected);
    ASSERT_FALSE(store->history->items->empty());
    EXPECT_EQ(store->history->items->front().url, expected);

    ASSERT_TRUE(pressKeys("<Control>d"));
    ASSERT_TRUE(waitUntil([&] { return !store->bookmarks->items->empty(); }));
    EXPECT_EQ(store->bookmarks->items->front().url, expected);
    EXPECT_EQ(store->bookmarks->items->front().title, "Percent page");
    store->bookmarks->clear();
}

// The Edit menu's pasteboard group, by its shortcuts, on the focused text field.
TEST_F(LoopbackWindowTest, CutCopyPasteAndSelectAllActWhereTheFocusIs) {
    server.page("/form", "<!doctype html><title>Form</title><body><p id=text>Plain words to copy</p>"
                         "<input id=field style='position:absolute;left:20px;top:100px;width:400px;height:40px'>"
                         "</body>");
    auto& view = window();
    auto store = view.store();
    ASSERT_TRUE(focusWindow(view));
    auto clipboardText = [] {
        auto clipboard = Gdk::Display::get_default()->get_clipboard();
        std::optional<std::string> text;
        bool done = false;
        clipboard->read_text_async([&](Glib::RefPtr<Gio::AsyncResult>& result) {
            try {
                text = clipboard->read_text_finish(result).raw();
            } catch (const Glib::Error&) {
            }
            done = true;
        });
        waitUntil([&] { return done; });
        return text.value_or("");
    };

    // The address field: select all, copy, cut, paste.
    auto& address = view.navigationBar().addressField();
    ASSERT_TRUE(pressKeys("<Control>l"));
    ASSERT_TRUE(waitUntil([&] { return focusInside(address); }));
    address.set_text("typed words");
    ASSERT_TRUE(pressKeys("<Control>a"));
    ASSERT_TRUE(pressKeys("<Control>c"));
    EXPECT_TRUE(waitUntil([&] { return clipboardText() == "typed words"; }));
    ASSERT_TRUE(pressKeys("<Control>a"));
    ASSERT_TRUE(pressKeys("<Control>x"));
    EXPECT_TRUE(waitUntil([&] { return address.get_text().empty(); }));
    ASSERT_TRUE(pressKeys("<Control>v"));
    EXPECT_TRUE(waitUntil([&] { return address.get_text() == "typed words"; }));
}
