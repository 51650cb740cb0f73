// Web-view tests: a real WebKitWebView in a window under the test display, a loopback HTTP server
// the test starts itself, and waits on events with generous limits instead of fixed sleeps.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/browser_store.hpp"
#include "core/webkit/webkit_engine.hpp"
#include "tests/support/test_env.hpp"

namespace morvela::test {

// A loopback HTTP server. Pages are registered by path; every request is logged with its path,
// query and the two headers the tests look at.
class LoopbackServer {
public:
    struct Request {
        std::string path;
        std::string query;
        std::string acceptLanguage;
        std::string userAgent;
    };
    struct Page {
        std::string contentType = "text/html; charset=utf-8";
        std::string body;
        std::map<std::string, std::string> headers;  // with "Location": a redirect (302)
        bool hold = false;  // answer only when release() is called
    };

    LoopbackServer();
    ~LoopbackServer();

    void page(const std::string& path, std::string html);
    void page(const std::string& path, Page page);
    std::string url(const std::string& pathAndQuery) const;
    int port() const { return port_; }

    const std::vector<Request>& log() const { return log_; }
    int count(const std::string& path) const;
    // Answers every held request.
    void release();

private:
    static void handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer self);
    SoupServer* server_ = nullptr;
    int port_ = 0;
    std::map<std::string, Page> pages_;
    std::vector<Request> log_;
    std::vector<SoupServerMessage*> held_;
};

// Runs the main loop until `condition` holds or `seconds` pass; returns whether it holds.
bool waitUntil(const std::function<bool()>& condition, double seconds = 60);
// Runs the main loop for about `ms` milliseconds (used only to show that something does NOT
// happen after an event that has been waited for).
void spin(int ms);

class EngineEnv : public CoreEnv {
protected:
    void SetUp() override;
    void TearDown() override;

    // A page tab in a fresh store, shown in a window, with `url` loaded (waited for, at most
    // `seconds`).
    std::shared_ptr<BrowserTab> openTab(const std::string& url, double seconds = 60);
    std::shared_ptr<WebKitBrowserEngine> engineOf(const std::shared_ptr<BrowserTab>& tab) const;
    // Waits for the tab's current load to end (finished or failed).
    bool waitLoaded(const std::shared_ptr<BrowserTab>& tab, double seconds = 60);
    // Evaluates in the browser's isolated world and returns the string result ("" on error).
    std::string eval(const std::shared_ptr<BrowserTab>& tab, const std::string& script);
    bool discardable(const std::shared_ptr<BrowserTab>& tab);
    // A person's click, through the X server, at the centre of the element `selector` of the
    // tab's page (shown in the test's window).
    void userClicks(const std::shared_ptr<BrowserTab>& tab, const std::string& selector);

    LoopbackServer server;
    std::shared_ptr<BrowserStore> store;
    GtkWidget* window = nullptr;
    std::string downloads;
};

}  // namespace morvela::test
