// A real WebKitWebView with the page-analysis scripts injected the way the browser injects them:
// the page world gets the bridge shim and page-capture.js, the isolated world "morvela" gets the
// trusted-domain list, its own bridge shim and the three bundle files, all at document start in
// every frame. Messages to both handlers are recorded; scripts are evaluated in either world.
//
// Pages are loaded with load_html under the address they pretend to have. Every network request
// the page makes goes through a proxy on the loopback interface (a SoupServer of this harness),
// so no outside host is ever contacted: plain HTTP sub-resources get small stub answers and
// HTTPS ones fail at the proxy.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _GtkWidget GtkWidget;
typedef struct _SoupServer SoupServer;

namespace morvela::test {

struct BundleMessage {
    std::string handler;  // "kestrowane" (page world) or "morvela" (isolated world)
    nlohmann::json body;
};

class BundleHarness {
public:
    // The scripts are the application's resources (the build's joined bundle first, see
    // platform/resources.hpp); `trusted`: the trusted e-mail domains.
    explicit BundleHarness(std::vector<std::string> trusted);
    ~BundleHarness();
    BundleHarness(const BundleHarness&) = delete;
    BundleHarness& operator=(const BundleHarness&) = delete;

    // Loads `html` as if served from `url` and waits for the load to finish. False on time-out.
    bool load(const std::string& html, const std::string& url);
    // Evaluates `script` in the isolated world ("morvela") or the page world (empty world) and
    // returns the value as JSON (strings stay strings); nullopt when the script threw.
    std::optional<nlohmann::json> evaluate(const std::string& script, const std::string& world = "morvela");
    // window.KestrowaneVeritaglass.analyzeModule(key), parsed; nullopt when it is not JSON text.
    std::optional<nlohmann::json> analyze(const std::string& key);

    const std::vector<BundleMessage>& messages() const { return messages_; }
    void clearMessages() { messages_.clear(); }
    // Runs the main loop until `done` holds or `limit` passes; returns `done()`.
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60));
    // The first recorded message of `type` (any handler), if any.
    std::optional<BundleMessage> messageOfType(const std::string& type) const;

private:
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    SoupServer* proxy_ = nullptr;
    std::vector<BundleMessage> messages_;
    bool loaded_ = false;
    // Signal data of the two message handlers: this harness and the handler's name.
    std::pair<BundleHarness*, const char*> pageSlot_{this, "kestrowane"};
    std::pair<BundleHarness*, const char*> worldSlot_{this, "morvela"};
};

}  // namespace morvela::test
