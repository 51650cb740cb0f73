// The WebKitGTK 6.0 web engine of one awake tab: one WebKitWebView with the browser's settings,
// user agent and page scripts, its loading, navigation, pop-up, download, media, zoom, find and
// discard-check handling, and the two page-bridge message handlers.
//
// Ownership: the tab owns the engine; the engine owns its web view; a running download keeps the
// engine (and so the view) alive through the window's download service. The engine holds its
// store and tab weakly, and every WebKit signal reaches it through a weak reference, so the web
// view never keeps its own engine alive.
#pragma once

#include <webkit/webkit.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/browser_engine.hpp"
#include "core/webkit/gobject_ptr.hpp"
#include "platform/observable.hpp"

namespace morvela {

using UserContentFilterPtr =
    BoxedPtr<WebKitUserContentFilter, webkit_user_content_filter_ref, webkit_user_content_filter_unref>;

class WebKitBrowserEngine final : public BrowserEngine,
                                  public std::enable_shared_from_this<WebKitBrowserEngine> {
public:
    static std::shared_ptr<WebKitBrowserEngine> create(const std::shared_ptr<BrowserStore>& owner,
                                                       const std::shared_ptr<BrowserTab>& tab);
    ~WebKitBrowserEngine() override;
    WebKitBrowserEngine(const WebKitBrowserEngine&) = delete;
    WebKitBrowserEngine& operator=(const WebKitBrowserEngine&) = delete;

    // ----- BrowserEngine ---------------------------------------------------------------------
    void shutdown() override;
    void releaseProcess() override;
    void load(const Url& url) override;
    void stopLoading() override;
    void reload() override;
    void goBack() override;
    void goForward() override;
    void setPageZoom(double zoom) override;
    void setZoom(double zoom) override;
    void setMediaDisabled(bool disabled, std::function<void()> done) override;
    void evaluate(const std::string& script, std::function<void(ScriptResult)> reply) override;
    void evaluateInClientWorld(const std::string& script, std::function<void(ScriptResult)> reply) override;
    std::optional<Url> currentURL() const override;
    bool isLoading() const override;
    void canDiscardPage(std::function<void(bool)> reply) override;
    void find(const std::string& text, bool backwards, std::function<void(bool)> reply) override;
    void* webView() const override { return view_.get(); }

    // The web view, for the window to host (as a GtkWidget) and drive directly.
    WebKitWebView* view() const { return view_.get(); }
    GtkWidget* widget() const { return GTK_WIDGET(view_.get()); }
    bool isShutDown() const { return shutDown_; }

    // Every page message, converted to JSON, with whether it came from the browser's isolated
    // world ("morvela" handler) rather than the page's own ("kestrowane" handler).
    Signal<nlohmann::json, bool> pageMessageReceived;

    // The zoom the zoom commands may set: 0.25...5.0, not a number giving 0.25.
    static double clampedZoom(double zoom);

private:
    struct WeakRef;
    struct SignalConnection {
        GObjectPtr<GObject> instance;
        gulong id;
    };

    WebKitBrowserEngine(const std::shared_ptr<BrowserStore>& owner, const std::shared_ptr<BrowserTab>& tab);
    void build();
    void connect(gpointer instance, const char* signal, GCallback callback);
    void disconnectAll();

    // Runs `script` in the main frame of `world` (null: the page's own world).
    void evaluateIn(const char* world, const std::string& script,
                    std::function<void(JSCValue* value, GError* error)> reply);
    void compiledMediaBlocker(std::function<void(WebKitUserContentFilter*)> reply);

    // WebKit callbacks (all on the main thread).
    void loadChanged(WebKitLoadEvent event);
    void loadFailed(const std::string& message, bool interruptedByPolicy, bool cancelled);
    bool decidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
    void decideNavigation(WebKitNavigationPolicyDecision* decision);
    void decideNewWindow(WebKitNavigationPolicyDecision* decision);
    void decideResponse(WebKitResponsePolicyDecision* decision);
    void createRequested(WebKitNavigationAction* action);
    void closeRequested();
    void progressChanged();
    void titleChanged();
    void uriChanged();
    void downloadStarted(WebKitDownload* download);
    // Whether `download` may go on: the user asked for its address and no hosts block holds.
    bool mayDownload(WebKitDownload* download);
    void findAnswered(bool found);
    void scriptMessage(JSCValue* value, bool trusted);
    void loadTimedOut();

    // Whether a page may open `action`'s address in a new tab: an http(s) address, and under
    // "blockPopups" only a link the user clicked.
    bool mayOpenNewTab(WebKitNavigationAction* action, bool requireLinkClick) const;
    bool hostsBlocked() const;

    std::weak_ptr<BrowserStore> owner_;
    std::weak_ptr<BrowserTab> tab_;
    GObjectPtr<WebKitUserContentManager> contentManager_;
    GObjectPtr<WebKitWebView> view_;
    std::vector<SignalConnection> connections_;
    bool shutDown_ = false;

    UserContentFilterPtr mediaBlockerRuleList_;
    int mediaToggleGeneration_ = 0;

    std::deque<std::function<void(bool)>> findReplies_;

    Subscription loadTimer_;
    bool timedOut_ = false;
    bool navigationFailed_ = false;
    bool mainResourceBecameDownload_ = false;
    // The history entry of the last finished load while its page has not announced a title.
    std::optional<std::string> historyEntry_;
    // Downloads come only from the user. These are the addresses the user asked for lately: a
    // click or key press on the page, an address the browser loaded for them, and where the
    // main frame's navigation to one of those was redirected. A download of any other address
    // (a page's script clicking a download link, setting its location, a frame loading one on
    // its own) is refused before it writes anything. A download takes its address's approval.
    void approveDownload(const std::string& uri);
    bool downloadApproved(const std::string& uri) const;
    bool takeDownloadApproval(const std::string& uri);
    std::deque<std::string> userRequests_;
    // When a person last pressed a button or key in the view (monotonic microseconds). WebKit
    // counts the browser's own scripts as the user's gesture too, and a page can pass such a
    // gesture on from its event handlers: a gesture counts as the user's only after real input.
    gint64 lastUserInput_ = 0;
    // A gesture of a person's real input, recent enough.
    bool userAction(WebKitNavigationAction* action) const;
    // The main frame's navigation under way was started by the user.
    bool mainNavigationByUser_ = false;
};

// Whether `action` sends a form. (Its user-gesture flag cannot tell the page's own submissions
// from the user's while the browser runs a script in the page: such scripts count as gestures.)
bool isFormSubmission(WebKitNavigationAction* action);

// The application's engine layer: installs the factory that builds WebKitBrowserEngine for every
// tab and the website-data remover of the default network session. Call once at start.
void installWebKitEngine();

// The default network session with the session-wide download guard attached; made on first use.
WebKitNetworkSession* defaultNetworkSession();

// Sets up what the first web view needs and the start page does not: the default network
// session and the page scripts. The application calls it once its first window is drawn, so the
// first page does not wait for it; a web view built earlier sets them up itself.
void prepareWebEngine();

// The WebKit website-data flags of the given types.
WebKitWebsiteDataTypes webKitDataTypes(const std::vector<WebsiteDataType>& types);

}  // namespace morvela
