#include "core/webkit/webkit_engine.hpp"

#include <libsoup/soup.h>

#include <algorithm>
#include <cmath>

#include "analysis/page_bridge.hpp"
#include "analysis/trusted_email_domains.hpp"
#include "core/app_language.hpp"
#include "core/browser_store.hpp"
#include "core/browser_tab.hpp"
#include "core/load_request.hpp"
#include "core/settings_store.hpp"
#include "core/webkit/page_scripts.hpp"
#include "core/webkit/script_value.hpp"
#include "workspace/webkit/workspace_pane_state.hpp"
#include "platform/files.hpp"
#include "platform/scheduler.hpp"

namespace morvela {

// What every WebKit signal handler receives: the engine, held weakly, so that neither the web
// view nor a running download keeps the engine alive through its signal connections.
struct WebKitBrowserEngine::WeakRef {
    std::weak_ptr<WebKitBrowserEngine> engine;

    static std::shared_ptr<WebKitBrowserEngine> from(gpointer data) {
        return static_cast<WeakRef*>(data)->engine.lock();
    }
    static void free(gpointer data, GClosure*) { delete static_cast<WeakRef*>(data); }
};

namespace {

constexpr std::size_t kRememberedUserRequests = 16;
// How long after a person's button or key press a gesture on the page may still be theirs: the
// page runs its handler and WebKit asks about the navigation well within it, also on a busy
// machine.
constexpr gint64 kUserInputWindowMicroseconds = 5 * G_USEC_PER_SEC;

// What the browser decided about a download, kept on the download object: the session-wide
// guard refuses every download no engine has let through.
constexpr const char* kDownloadDecisionKey = "morvela-download-decision";
enum DownloadDecision : int { kDownloadUndecided = 0, kDownloadAllowed = 1, kDownloadRefused = 2 };

// While a page's own script makes the browser open a tab (window.open, a form or link aimed at
// another window without the user's click), the new tab's first load is the page's doing, not
// the user's, and so may not become a download.
int pageOpenedTabs = 0;
struct PageOpenedTab {
    PageOpenedTab() { ++pageOpenedTabs; }
    ~PageOpenedTab() { --pageOpenedTabs; }
    PageOpenedTab(const PageOpenedTab&) = delete;
    PageOpenedTab& operator=(const PageOpenedTab&) = delete;
};

// The address without its fragment: a download is asked for by its resource.
std::string resourceAddress(const char* uri) {
    std::string out = uri ? uri : "";
    if (auto hash = out.find('#'); hash != std::string::npos) out.erase(hash);
    return out;
}

// Opens `url` in a new tab of `store` for a page; `byUser` when a person's own action asked.
void openTabFor(BrowserStore& store, bool byUser, const std::optional<Url>& url) {
    std::optional<PageOpenedTab> byPage;
    if (!byUser) byPage.emplace();
    store.addTab(url);
}

std::string currentLanguage() { return SettingsStore::shared()->browserLanguage.get(); }

std::string timedOutText(const std::string& language) {
    return tr(language, "The request timed out.", "Превышен лимит времени на запрос.");
}

std::string contentFilterDirectory() {
    const std::string dir = files::cacheHome() + "/Morvela/ContentRuleLists";
    files::makeDirectories(dir, 0700);
    return dir;
}

std::optional<Url> requestURL(WebKitNavigationAction* action) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (!uri || !*uri) return std::nullopt;
    return Url::parse(uri);
}

// Lets only the first of two answers (the script's, the time-out's) through.
class DiscardDecision {
public:
    explicit DiscardDecision(std::function<void(bool)> continuation)
        : continuation_(std::move(continuation)) {}
    void resolve(bool value) {
        if (auto c = std::exchange(continuation_, nullptr)) c(value);
    }
    Subscription timeout;

private:
    std::function<void(bool)> continuation_;
};

// Whether the display has a touchpad or a touch screen, the devices a back or forward swipe is
// made with. WebKit keeps a picture of the page for every back-forward entry while swipes are
// on (to show under the finger), about 3 MB each for a full-window page, up to hundreds of MB;
// without such a device no swipe can be made and the pictures would only fill memory.
bool swipeDevicePresent() {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    if (!seat) return false;
    GList* devices = gdk_seat_get_devices(seat, GDK_SEAT_CAPABILITY_ALL_POINTING);
    bool found = false;
    for (GList* d = devices; d && !found; d = d->next) {
        const GdkInputSource source = gdk_device_get_source(GDK_DEVICE(d->data));
        found = source == GDK_SOURCE_TOUCHPAD || source == GDK_SOURCE_TOUCHSCREEN;
    }
    g_list_free(devices);
    return found;
}

using UserScriptPtr = BoxedPtr<WebKitUserScript, webkit_user_script_ref, webkit_user_script_unref>;

// The page scripts are fixed texts of the browser: they are read and built once per resource
// folder and shared by every web view, instead of being read again for every tab.
const std::vector<UserScriptPtr>& sharedUserScripts() {
    static std::string builtFor;
    static std::vector<UserScriptPtr> scripts;
    const std::string directory = PageScripts::resourceDirectory();
    if (!scripts.empty() && builtFor == directory) return scripts;
    scripts.clear();
    builtFor = directory;
    for (const auto& script :
         PageScripts::injectionOrder(directory, TrustedEmailDomains::javaScriptBootstrap())) {
        WebKitUserScript* userScript =
            script.isolated
                ? webkit_user_script_new_for_world(script.source.c_str(),
                                                   WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                   PageScripts::kWorld, nullptr, nullptr)
                : webkit_user_script_new(script.source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        scripts.push_back(UserScriptPtr::adopt(userScript));
    }
    return scripts;
}

}  // namespace

// ----- creation ------------------------------------------------------------------------------

WebKitBrowserEngine::WebKitBrowserEngine(const std::shared_ptr<BrowserStore>& owner,
                                         const std::shared_ptr<BrowserTab>& tab)
    : owner_(owner), tab_(tab) {}

std::shared_ptr<WebKitBrowserEngine> WebKitBrowserEngine::create(
    const std::shared_ptr<BrowserStore>& owner, const std::shared_ptr<BrowserTab>& tab) {
    std::shared_ptr<WebKitBrowserEngine> engine(new WebKitBrowserEngine(owner, tab));
    engine->build();
    return engine;
}

void WebKitBrowserEngine::build() {
    auto settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
    webkit_settings_set_enable_javascript(settings.get(), TRUE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), TRUE);
    webkit_settings_set_media_playback_requires_user_gesture(settings.get(), FALSE);
    webkit_settings_set_enable_developer_extras(settings.get(), TRUE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), swipeDevicePresent());
    webkit_settings_set_user_agent(settings.get(), modernDesktopUserAgent().c_str());

    contentManager_ = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    WebKitUserContentManager* manager = contentManager_.get();
    for (const auto& userScript : sharedUserScripts()) {
        webkit_user_content_manager_add_script(manager, userScript.get());
    }

    // Connect before registering, so that no message can arrive unheard.
    connect(manager, ("script-message-received::" + std::string(PageScripts::kPageHandler)).c_str(),
            G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, gpointer data) {
                if (auto self = WeakRef::from(data)) self->scriptMessage(value, false);
            }));
    connect(manager, ("script-message-received::" + std::string(PageScripts::kWorldHandler)).c_str(),
            G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, gpointer data) {
                if (auto self = WeakRef::from(data)) self->scriptMessage(value, true);
            }));
    webkit_user_content_manager_register_script_message_handler(manager, PageScripts::kPageHandler, nullptr);
    webkit_user_content_manager_register_script_message_handler(manager, PageScripts::kWorldHandler,
                                                                PageScripts::kWorld);

    view_ = GObjectPtr<WebKitWebView>::retain(WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "settings", settings.get(), "user-content-manager", manager,
        "network-session", defaultNetworkSession(), nullptr)));
    WebKitWebView* view = view_.get();

    // Sees every button, key and touch press before the page does, without taking it.
    GtkEventController* input = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(input, GTK_PHASE_CAPTURE);
    gtk_widget_add_controller(GTK_WIDGET(view), input);
    connect(input, "event", G_CALLBACK(+[](GtkEventControllerLegacy*, GdkEvent* event, gpointer data) -> gboolean {
                switch (gdk_event_get_event_type(event)) {
                    case GDK_BUTTON_PRESS:
                    case GDK_BUTTON_RELEASE:
                    case GDK_KEY_PRESS:
                    case GDK_TOUCH_BEGIN:
                    case GDK_TOUCH_END:
                        if (auto self = WeakRef::from(data)) self->lastUserInput_ = g_get_monotonic_time();
                        break;
                    default:
                        break;
                }
                return FALSE;
            }));
    connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                if (auto self = WeakRef::from(data)) self->loadChanged(event);
            }));
    connect(view, "load-failed",
            G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data) -> gboolean {
                if (auto self = WeakRef::from(data)) {
                    self->loadFailed(error ? error->message : "",
                                     g_error_matches(error, WEBKIT_POLICY_ERROR,
                                                     WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE),
                                     g_error_matches(error, WEBKIT_NETWORK_ERROR,
                                                     WEBKIT_NETWORK_ERROR_CANCELLED));
                }
                // Handled: the status line shows the error instead of a stock error page.
                return TRUE;
            }));
    connect(view, "decide-policy",
            G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                           gpointer data) -> gboolean {
                auto self = WeakRef::from(data);
                return self ? self->decidePolicy(decision, type) : FALSE;
            }));
    connect(view, "create",
            G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction* action, gpointer data) -> GtkWidget* {
                if (auto self = WeakRef::from(data)) self->createRequested(action);
                // The address opens in a new tab of the window; no web view is handed to WebKit.
                return nullptr;
            }));
    connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer data) {
                if (auto self = WeakRef::from(data)) self->closeRequested();
            }));
    connect(view, "notify::estimated-load-progress", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) {
                if (auto self = WeakRef::from(data)) self->progressChanged();
            }));
    connect(view, "notify::title", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) {
                if (auto self = WeakRef::from(data)) self->titleChanged();
            }));
    connect(view, "notify::uri", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) {
                if (auto self = WeakRef::from(data)) self->uriChanged();
            }));

    WebKitFindController* finder = webkit_web_view_get_find_controller(view);
    connect(finder, "found-text", G_CALLBACK(+[](WebKitFindController*, guint, gpointer data) {
                if (auto self = WeakRef::from(data)) self->findAnswered(true);
            }));
    connect(finder, "failed-to-find-text", G_CALLBACK(+[](WebKitFindController*, gpointer data) {
                if (auto self = WeakRef::from(data)) self->findAnswered(false);
            }));

    connect(webkit_web_view_get_network_session(view), "download-started",
            G_CALLBACK(+[](WebKitNetworkSession*, WebKitDownload* download, gpointer data) {
                if (auto self = WeakRef::from(data)) self->downloadStarted(download);
            }));
}

void WebKitBrowserEngine::connect(gpointer instance, const char* signal, GCallback callback) {
    auto* ref = new WeakRef{weak_from_this()};
    const gulong id = g_signal_connect_data(instance, signal, callback, ref, &WeakRef::free,
                                            static_cast<GConnectFlags>(0));
    connections_.push_back({GObjectPtr<GObject>::retain(G_OBJECT(instance)), id});
}

void WebKitBrowserEngine::disconnectAll() {
    for (auto& c : connections_) {
        if (g_signal_handler_is_connected(c.instance.get(), c.id)) {
            g_signal_handler_disconnect(c.instance.get(), c.id);
        }
    }
    connections_.clear();
}

WebKitBrowserEngine::~WebKitBrowserEngine() {
    disconnectAll();
    // The engine may go away inside one of its view's own signal emissions (a page closing its
    // window closes the tab): let go of the view on the next main-loop turn, not during it.
    if (WebKitWebView* view = view_.get()) {
        g_object_ref(view);
        view_.reset();
        g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, [](gpointer v) -> gboolean {
            g_object_unref(v);
            return G_SOURCE_REMOVE;
        }, view, nullptr);
    }
}

void WebKitBrowserEngine::releaseProcess() {
    // WebKit keeps the process of a closed view in its process cache for minutes (and the cache
    // cannot be switched off); the view has no related views sharing its process, since pop-ups
    // open as tabs of their own. Ends only after shutdown(), so the termination is not taken for
    // a crash of the page.
    if (shutDown_ && view_) webkit_web_view_terminate_web_process(view_.get());
}

void WebKitBrowserEngine::shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    loadTimer_.reset();
    webkit_web_view_stop_loading(view_.get());
    disconnectAll();
    webkit_user_content_manager_unregister_script_message_handler(contentManager_.get(),
                                                                  PageScripts::kPageHandler, nullptr);
    webkit_user_content_manager_unregister_script_message_handler(
        contentManager_.get(), PageScripts::kWorldHandler, PageScripts::kWorld);
    // Replies still waiting for the find controller will never come now.
    for (auto& reply : std::exchange(findReplies_, {})) {
        if (reply) reply(false);
    }
}

// ----- loading -------------------------------------------------------------------------------

bool WebKitBrowserEngine::hostsBlocked() const {
    auto store = owner_.lock();
    return store && store->hostsBlockActive();
}

void WebKitBrowserEngine::load(const Url& url) {
    if (shutDown_ || hostsBlocked()) return;
    const LoadRequest request = LoadRequest::make(url, currentLanguage());
    auto uriRequest = GObjectPtr<WebKitURIRequest>::adopt(
        webkit_uri_request_new(request.url.absoluteString().c_str()));
    // An address the browser loads for the user (typed, a bookmark, history, the start page, a
    // tab the user opened) may turn out to be a file to download; one a page opened may not.
    if (pageOpenedTabs == 0) approveDownload(webkit_uri_request_get_uri(uriRequest.get()));
    // Only HTTP(S) requests have headers; for other schemes there is nothing to set.
    if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(uriRequest.get())) {
        for (const auto& [name, value] : request.httpHeaders()) {
            soup_message_headers_replace(headers, name.c_str(), value.c_str());
        }
    }
    timedOut_ = false;
    loadTimer_ = mainScheduler().after(
        std::chrono::duration_cast<Duration>(request.timeout),
        [weak = weak_from_this()] {
            if (auto self = weak.lock()) self->loadTimedOut();
        });
    webkit_web_view_load_request(view_.get(), uriRequest.get());
}

void WebKitBrowserEngine::loadTimedOut() {
    loadTimer_.reset();
    if (!webkit_web_view_is_loading(view_.get())) return;
    timedOut_ = true;
    webkit_web_view_stop_loading(view_.get());
}

void WebKitBrowserEngine::stopLoading() { webkit_web_view_stop_loading(view_.get()); }
void WebKitBrowserEngine::reload() {
    if (!shutDown_ && !hostsBlocked()) webkit_web_view_reload(view_.get());
}
void WebKitBrowserEngine::goBack() {
    if (!shutDown_ && webkit_web_view_can_go_back(view_.get())) webkit_web_view_go_back(view_.get());
}
void WebKitBrowserEngine::goForward() {
    if (!shutDown_ && webkit_web_view_can_go_forward(view_.get())) webkit_web_view_go_forward(view_.get());
}

bool WebKitBrowserEngine::isLoading() const { return webkit_web_view_is_loading(view_.get()); }

std::optional<Url> WebKitBrowserEngine::currentURL() const {
    const char* uri = webkit_web_view_get_uri(view_.get());
    if (!uri || !*uri) return std::nullopt;
    return Url::parse(uri);
}

void WebKitBrowserEngine::loadChanged(WebKitLoadEvent event) {
    auto tab = tab_.lock();
    switch (event) {
        case WEBKIT_LOAD_STARTED:
            navigationFailed_ = false;
            mainResourceBecameDownload_ = false;
            historyEntry_.reset();
            mainNavigationByUser_ = downloadApproved(resourceAddress(webkit_web_view_get_uri(view_.get())));
            if (!tab) return;
            if (auto url = currentURL()) tab->resetForNavigation(*url);
            tab->isLoading = true;
            tab->statusText = loadingStatus(currentLanguage());
            return;
        case WEBKIT_LOAD_REDIRECTED:
            // The user's navigation goes on at the new address.
            if (mainNavigationByUser_) approveDownload(webkit_web_view_get_uri(view_.get()));
            return;
        case WEBKIT_LOAD_COMMITTED:
            // The time-out runs on: a server that sends its headers and then stalls must time
            // out too. It ends when the load finishes or fails.
            // A page is shown: what the user asked for before is settled, and the new page's
            // scripts find no approval to reuse.
            userRequests_.clear();
            mainNavigationByUser_ = false;
            return;
        case WEBKIT_LOAD_FINISHED:
            break;
    }
    loadTimer_.reset();
    // WebKit reports "finished" after a failure too; a failed load keeps its error text,
    // records no history and starts no scan.
    if (navigationFailed_) return;
    // A load stopped by its time-out after the page was committed may end without a failure
    // report; it failed all the same.
    if (std::exchange(timedOut_, false)) {
        loadFailed(timedOutText(currentLanguage()), false, true);
        return;
    }
    auto store = owner_.lock();
    if (!store || !tab) return;
    tab->isLoading = false;
    tab->statusText = readyStatus(currentLanguage());
    tab->canGoBack = webkit_web_view_can_go_back(view_.get()) != FALSE;
    tab->canGoForward = webkit_web_view_can_go_forward(view_.get()) != FALSE;
    if (auto url = currentURL()) {
        tab->url = *url;
        historyEntry_ = store->history->add(tab->title.get(), *url);
        // WebKit often announces the title just after "finished"; one that is already known
        // needs no later correction.
        const char* known = webkit_web_view_get_title(view_.get());
        if (known && *known) historyEntry_.reset();
    }
    store->runAutomaticScans(tab, true);
    std::weak_ptr<BrowserStore> weakStore = store;
    mainScheduler().post([weakStore] {
        if (auto s = weakStore.lock()) {
            s->memory->reclaim(false);
            s->memory->returnFreedMemorySoon();
        }
    });
}

void WebKitBrowserEngine::loadFailed(const std::string& message, bool interruptedByPolicy,
                                     bool cancelled) {
    navigationFailed_ = true;
    loadTimer_.reset();
    const bool timedOut = std::exchange(timedOut_, false) && cancelled;
    auto tab = tab_.lock();
    if (!tab) return;
    tab->isLoading = false;
    if (interruptedByPolicy && mainResourceBecameDownload_) {
        // The page became a download, or a file nobody asked for was dropped: nothing failed.
        tab->statusText = readyStatus(currentLanguage());
        return;
    }
    tab->statusText = timedOut ? timedOutText(currentLanguage()) : message;
}

// ----- navigation policy -----------------------------------------------------------------------

bool WebKitBrowserEngine::decidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            // While the hosts block holds, the window goes nowhere.
            if (hostsBlocked()) {
                webkit_policy_decision_ignore(decision);
            } else if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
                decideNavigation(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            } else {
                decideNewWindow(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            }
            return true;
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
            decideResponse(WEBKIT_RESPONSE_POLICY_DECISION(decision));
            return true;
    }
    return false;
}

bool isFormSubmission(WebKitNavigationAction* action) {
    const auto type = webkit_navigation_action_get_navigation_type(action);
    return type == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED || type == WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED;
}

void WebKitBrowserEngine::decideNavigation(WebKitNavigationPolicyDecision* decision) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
    // While the AI workspace writes into the page, no form is sent.
    if (formSubmissionsHeld() && isFormSubmission(action)) {
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
        return;
    }
    // Only the user's own click or key press may lead to a download. WebKit turns a download
    // link into a download as soon as this navigation is allowed, before any response: whatever
    // is not approved here is refused when the download starts.
    if (userAction(action)) {
        if (WebKitURIRequest* request = webkit_navigation_action_get_request(action)) {
            approveDownload(webkit_uri_request_get_uri(request));
        }
    }
    webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
}

bool WebKitBrowserEngine::mayOpenNewTab(WebKitNavigationAction* action, bool requireLinkClick) const {
    auto url = requestURL(action);
    // Page content opens only web addresses in new tabs.
    if (!url || !isWebURL(*url)) return false;
    auto store = owner_.lock();
    if (!store) return false;
    if (!store->settings->blockPopups.get()) return true;
    // Under the pop-up block only the user's own action opens a tab.
    if (!webkit_navigation_action_is_user_gesture(action)) return false;
    return !requireLinkClick ||
           webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
}

void WebKitBrowserEngine::decideNewWindow(WebKitNavigationPolicyDecision* decision) {
    auto* policy = WEBKIT_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
    auto url = requestURL(action);
    if (!url) {
        // Nothing to load: WebKit asks "create" next, which opens nothing without an address.
        webkit_policy_decision_use(policy);
        return;
    }
    auto store = owner_.lock();
    if (store && mayOpenNewTab(action, true)) openTabFor(*store, userAction(action), url);
    // The new tab loads the address itself.
    webkit_policy_decision_ignore(policy);
}

void WebKitBrowserEngine::decideResponse(WebKitResponsePolicyDecision* decision) {
    auto* policy = WEBKIT_POLICY_DECISION(decision);
    if (webkit_response_policy_decision_is_mime_type_supported(decision)) {
        webkit_policy_decision_use(policy);
        return;
    }
    // A response the view cannot show becomes a download only when the user asked for it; else
    // it is dropped, in the main frame as in any frame, and the page stays as it was.
    WebKitURIRequest* request = webkit_response_policy_decision_get_request(decision);
    const bool userStarted = request && downloadApproved(resourceAddress(webkit_uri_request_get_uri(request)));
    // Either way the main frame's load ends without a page: that is no failure to report.
    if (webkit_response_policy_decision_is_main_frame_main_resource(decision)) mainResourceBecameDownload_ = true;
    if (userStarted) {
        webkit_policy_decision_download(policy);
    } else {
        webkit_policy_decision_ignore(policy);
    }
}

void WebKitBrowserEngine::createRequested(WebKitNavigationAction* action) {
    if (!requestURL(action)) return;
    auto store = owner_.lock();
    if (store && mayOpenNewTab(action, false)) openTabFor(*store, userAction(action), requestURL(action));
}

void WebKitBrowserEngine::closeRequested() {
    auto store = owner_.lock();
    auto tab = tab_.lock();
    if (store && tab) store->closeTab(tab);
}

// ----- observations --------------------------------------------------------------------------

void WebKitBrowserEngine::progressChanged() {
    if (auto tab = tab_.lock()) tab->estimatedProgress = webkit_web_view_get_estimated_load_progress(view_.get());
}

void WebKitBrowserEngine::titleChanged() {
    auto tab = tab_.lock();
    if (!tab) return;
    const char* raw = webkit_web_view_get_title(view_.get());
    std::string title = trimWhitespace(raw ? raw : "");
    if (title.empty()) title = tab->url->host();
    if (title.empty()) title = newTabTitle(currentLanguage());
    tab->title = title;
    // The visit was recorded before its page announced a title: give the entry the page's own
    // title, once.
    if (auto entry = std::exchange(historyEntry_, std::nullopt); entry && raw && *raw) {
        if (auto store = owner_.lock()) store->history->retitle(*entry, title);
    }
}

void WebKitBrowserEngine::uriChanged() {
    auto tab = tab_.lock();
    if (!tab) return;
    auto url = currentURL();
    if (!url) return;
    tab->url = *url;
    tab->canGoBack = webkit_web_view_can_go_back(view_.get()) != FALSE;
    tab->canGoForward = webkit_web_view_can_go_forward(view_.get()) != FALSE;
}

// ----- downloads -----------------------------------------------------------------------------

void WebKitBrowserEngine::downloadStarted(WebKitDownload* download) {
    // Every engine hears the shared network session; each takes only its own view's downloads.
    if (webkit_download_get_web_view(download) != view_.get()) return;
    if (!mayDownload(download)) {
        // Refused before a destination was chosen: no file, no partial file, no list entry.
        g_object_set_data(G_OBJECT(download), kDownloadDecisionKey, GINT_TO_POINTER(kDownloadRefused));
        webkit_download_cancel(download);
        return;
    }
    g_object_set_data(G_OBJECT(download), kDownloadDecisionKey, GINT_TO_POINTER(kDownloadAllowed));
    // These connections live as long as the download object, not as long as the engine's
    // connections to its view: a download goes on after its tab was closed.
    auto connectDownload = [&](const char* signal, GCallback callback) {
        g_signal_connect_data(download, signal, callback, new WeakRef{weak_from_this()}, &WeakRef::free,
                              static_cast<GConnectFlags>(0));
    };
    connectDownload("decide-destination",
                    G_CALLBACK(+[](WebKitDownload* d, gchar* suggested, gpointer data) -> gboolean {
                        auto self = WeakRef::from(data);
                        auto store = self ? self->owner_.lock() : nullptr;
                        if (!store) {
                            webkit_download_cancel(d);
                            return TRUE;
                        }
                        // The service keeps this engine, and so its view, until the download ends.
                        const std::string path =
                            store->downloads->registerDownload(d, suggested ? suggested : "", self);
                        webkit_download_set_allow_overwrite(d, FALSE);
                        webkit_download_set_destination(d, path.c_str());
                        return TRUE;
                    }));
    connectDownload("failed", G_CALLBACK(+[](WebKitDownload* d, GError* error, gpointer data) {
                        auto self = WeakRef::from(data);
                        if (auto store = self ? self->owner_.lock() : nullptr) {
                            store->downloads->finish(d, std::string(error ? error->message : ""));
                        }
                    }));
    // WebKit reports "finished" after "failed" as well; the service ignores a second report,
    // so a failed download stays failed.
    connectDownload("finished", G_CALLBACK(+[](WebKitDownload* d, gpointer data) {
                        auto self = WeakRef::from(data);
                        if (auto store = self ? self->owner_.lock() : nullptr) {
                            store->downloads->finish(d, std::nullopt);
                        }
                    }));
}

bool WebKitBrowserEngine::userAction(WebKitNavigationAction* action) const {
    return webkit_navigation_action_is_user_gesture(action) && lastUserInput_ != 0 &&
           g_get_monotonic_time() - lastUserInput_ <= kUserInputWindowMicroseconds;
}

bool WebKitBrowserEngine::mayDownload(WebKitDownload* download) {
    if (shutDown_ || hostsBlocked()) return false;
    WebKitURIRequest* request = webkit_download_get_request(download);
    return request && takeDownloadApproval(resourceAddress(webkit_uri_request_get_uri(request)));
}

void WebKitBrowserEngine::approveDownload(const std::string& uri) {
    std::string address = resourceAddress(uri.c_str());
    if (address.empty()) return;
    userRequests_.push_back(std::move(address));
    if (userRequests_.size() > kRememberedUserRequests) userRequests_.pop_front();
}

bool WebKitBrowserEngine::downloadApproved(const std::string& uri) const {
    return !uri.empty() && std::find(userRequests_.begin(), userRequests_.end(), uri) != userRequests_.end();
}

bool WebKitBrowserEngine::takeDownloadApproval(const std::string& uri) {
    auto it = uri.empty() ? userRequests_.end() : std::find(userRequests_.begin(), userRequests_.end(), uri);
    if (it == userRequests_.end()) return false;
    userRequests_.erase(it);
    return true;
}

// ----- scripts -------------------------------------------------------------------------------

void WebKitBrowserEngine::evaluateIn(const char* world, const std::string& script,
                                     std::function<void(JSCValue*, GError*)> reply) {
    evaluateScript(view_.get(), world, script, std::move(reply));
}

void WebKitBrowserEngine::evaluate(const std::string& script, std::function<void(ScriptResult)> reply) {
    evaluateIn(PageScripts::kWorld, script, [reply = std::move(reply)](JSCValue* value, GError* error) {
        if (reply) reply(scriptResult(value, error));
    });
}

void WebKitBrowserEngine::evaluateInClientWorld(const std::string& script, std::function<void(ScriptResult)> reply) {
    evaluateIn(PageScripts::kClientWorld, script, [reply = std::move(reply)](JSCValue* value, GError* error) {
        if (reply) reply(scriptResult(value, error));
    });
}

void WebKitBrowserEngine::scriptMessage(JSCValue* value, bool trusted) {
    auto message = jsonFromScriptValue(value);
    if (!message) return;
    pageMessageReceived.emit(*message, trusted);
    PageBridge::handle(*message, trusted, tab_, owner_);
}

void WebKitBrowserEngine::canDiscardPage(std::function<void(bool)> reply) {
    auto decision = std::make_shared<DiscardDecision>(std::move(reply));
    decision->timeout = mainScheduler().after(Duration(1500), [decision] { decision->resolve(false); });
    evaluateIn(PageScripts::kWorld, PageScripts::discardCheck(), [decision](JSCValue* value, GError* error) {
        const bool discardable = !error && value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
        decision->resolve(discardable);
        decision->timeout.reset();
    });
}

// ----- media, zoom, find ---------------------------------------------------------------------

void WebKitBrowserEngine::compiledMediaBlocker(std::function<void(WebKitUserContentFilter*)> reply) {
    if (mediaBlockerRuleList_) {
        reply(mediaBlockerRuleList_.get());
        return;
    }
    struct Compilation {
        std::weak_ptr<WebKitBrowserEngine> engine;
        std::function<void(WebKitUserContentFilter*)> reply;
        GObjectPtr<WebKitUserContentFilterStore> store;
    };
    auto* compilation = new Compilation{
        weak_from_this(), std::move(reply),
        GObjectPtr<WebKitUserContentFilterStore>::adopt(
            webkit_user_content_filter_store_new(contentFilterDirectory().c_str()))};
    const std::string& rules = PageScripts::mediaBlockerRules();
    GBytes* source = g_bytes_new(rules.data(), rules.size());
    webkit_user_content_filter_store_save(
        compilation->store.get(), PageScripts::kMediaBlockerIdentifier, source, nullptr,
        [](GObject* object, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Compilation> c(static_cast<Compilation*>(data));
            ErrorPtr error;
            auto filter = UserContentFilterPtr::adopt(webkit_user_content_filter_store_save_finish(
                WEBKIT_USER_CONTENT_FILTER_STORE(object), result, error.out()));
            auto self = c->engine.lock();
            if (!self) return;
            // A failed compilation leaves the field empty and is tried again next time.
            self->mediaBlockerRuleList_ = filter;
            c->reply(filter.get());
        },
        compilation);
    g_bytes_unref(source);
}

void WebKitBrowserEngine::setMediaDisabled(bool disabled, std::function<void()> done) {
    auto tab = tab_.lock();
    if (tab && tab->mediaDisabled.get() == disabled) {
        if (done) done();
        return;
    }
    const int generation = ++mediaToggleGeneration_;
    auto weak = weak_from_this();
    // Sets the tab's flag and reloads, but only for the newest toggle; the reload leaves the
    // rule list as the only thing acting on the page.
    auto finishToggle = [weak, generation, disabled, done](JSCValue*, GError*) {
        if (auto self = weak.lock(); self && self->mediaToggleGeneration_ == generation) {
            if (auto t = self->tab_.lock()) t->mediaDisabled = disabled;
            if (!self->shutDown_) webkit_web_view_reload(self->view_.get());
        }
        if (done) done();
    };
    if (!disabled) {
        if (mediaBlockerRuleList_) {
            webkit_user_content_manager_remove_filter(contentManager_.get(), mediaBlockerRuleList_.get());
        }
        evaluateIn(nullptr, PageScripts::mediaOnScript(), finishToggle);
        return;
    }
    compiledMediaBlocker([weak, generation, done, finishToggle](WebKitUserContentFilter* filter) {
        auto self = weak.lock();
        if (!self || !filter || self->mediaToggleGeneration_ != generation) {
            if (done) done();
            return;
        }
        webkit_user_content_manager_add_filter(self->contentManager_.get(), filter);
        self->evaluateIn(nullptr, PageScripts::mediaOffScript(), finishToggle);
    });
}

double WebKitBrowserEngine::clampedZoom(double zoom) {
    if (std::isnan(zoom) || zoom < 0.25) return 0.25;
    return zoom > 5.0 ? 5.0 : zoom;
}

void WebKitBrowserEngine::setPageZoom(double zoom) { webkit_web_view_set_zoom_level(view_.get(), zoom); }

void WebKitBrowserEngine::setZoom(double zoom) {
    webkit_web_view_set_zoom_level(view_.get(), clampedZoom(zoom));
    if (auto tab = tab_.lock()) tab->zoom = webkit_web_view_get_zoom_level(view_.get());
}

void WebKitBrowserEngine::find(const std::string& text, bool backwards, std::function<void(bool)> reply) {
    WebKitFindController* finder = webkit_web_view_get_find_controller(view_.get());
    if (shutDown_ || text.empty()) {
        // Nothing to look for: clear any earlier highlighting and answer on the next turn.
        if (!shutDown_) webkit_find_controller_search_finish(finder);
        mainScheduler().post([reply = std::move(reply)] {
            if (reply) reply(false);
        });
        return;
    }
    findReplies_.push_back(std::move(reply));
    const char* current = webkit_find_controller_get_search_text(finder);
    if (current && text == current) {
        // The same text again: move to the next or previous match from the current one.
        if (backwards) {
            webkit_find_controller_search_previous(finder);
        } else {
            webkit_find_controller_search_next(finder);
        }
        return;
    }
    guint32 options = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
    if (backwards) options |= WEBKIT_FIND_OPTIONS_BACKWARDS;
    webkit_find_controller_search(finder, text.c_str(), options, G_MAXUINT);
}

void WebKitBrowserEngine::findAnswered(bool found) {
    if (findReplies_.empty()) return;
    auto reply = std::move(findReplies_.front());
    findReplies_.pop_front();
    if (reply) reply(found);
}

// ----- installation --------------------------------------------------------------------------

WebKitWebsiteDataTypes webKitDataTypes(const std::vector<WebsiteDataType>& types) {
    unsigned flags = 0;
    for (auto t : types) {
        switch (t) {
            case WebsiteDataType::cookies: flags |= WEBKIT_WEBSITE_DATA_COOKIES; break;
            case WebsiteDataType::localStorage: flags |= WEBKIT_WEBSITE_DATA_LOCAL_STORAGE; break;
            case WebsiteDataType::sessionStorage: flags |= WEBKIT_WEBSITE_DATA_SESSION_STORAGE; break;
            case WebsiteDataType::indexedDBDatabases: flags |= WEBKIT_WEBSITE_DATA_INDEXEDDB_DATABASES; break;
            case WebsiteDataType::diskCache: flags |= WEBKIT_WEBSITE_DATA_DISK_CACHE; break;
            case WebsiteDataType::memoryCache: flags |= WEBKIT_WEBSITE_DATA_MEMORY_CACHE; break;
            case WebsiteDataType::offlineWebApplicationCache:
                flags |= WEBKIT_WEBSITE_DATA_OFFLINE_APPLICATION_CACHE;
                break;
        }
    }
    return static_cast<WebKitWebsiteDataTypes>(flags);
}

// The default network session, as every part of the engine layer reaches it. Setting the session
// up costs a noticeable part of start-up, so it is made when first needed (the first web view,
// clearing website data, or the idle turn after the first frame), never before the first window
// is drawn. The download guard is attached here, before anything can use the session: a download
// that no engine let through (its view has no engine any more, or it has no view) is refused.
WebKitNetworkSession* defaultNetworkSession() {
    static WebKitNetworkSession* const session = [] {
        WebKitNetworkSession* s = webkit_network_session_get_default();
        g_signal_connect_after(s, "download-started",
                               G_CALLBACK(+[](WebKitNetworkSession*, WebKitDownload* download, gpointer) {
                                   const int decision = GPOINTER_TO_INT(
                                       g_object_get_data(G_OBJECT(download), kDownloadDecisionKey));
                                   if (decision == kDownloadUndecided) {
                                       g_object_set_data(G_OBJECT(download), kDownloadDecisionKey,
                                                         GINT_TO_POINTER(kDownloadRefused));
                                       webkit_download_cancel(download);
                                   }
                               }),
                               nullptr);
        return s;
    }();
    return session;
}

void prepareWebEngine() {
    // The default network session with its website-data manager, and the page scripts.
    defaultNetworkSession();
    sharedUserScripts();
}

namespace {

void printPage(WebKitWebView* view, GtkWindow* parent) {
    if (!view) return;
    WebKitPrintOperation* op = webkit_print_operation_new(view);
    // A started print job keeps the operation until it has finished; a cancelled dialog does not.
    if (webkit_print_operation_run_dialog(op, parent) == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT) {
        g_signal_connect(op, "finished", G_CALLBACK(+[](WebKitPrintOperation* o, gpointer) {
                             g_object_unref(o);
                         }), nullptr);
    } else {
        g_object_unref(op);
    }
}

void showDeveloperTools(WebKitWebView* view) {
    if (!view) return;
    if (WebKitWebInspector* inspector = webkit_web_view_get_inspector(view)) {
        webkit_web_inspector_show(inspector);
    }
}

void runEditingCommand(WebKitWebView* view, EditingCommand command) {
    if (!view) return;
    const char* name = WEBKIT_EDITING_COMMAND_COPY;
    switch (command) {
        case EditingCommand::cut: name = WEBKIT_EDITING_COMMAND_CUT; break;
        case EditingCommand::copy: name = WEBKIT_EDITING_COMMAND_COPY; break;
        case EditingCommand::paste: name = WEBKIT_EDITING_COMMAND_PASTE; break;
        case EditingCommand::selectAll: name = WEBKIT_EDITING_COMMAND_SELECT_ALL; break;
    }
    webkit_web_view_execute_editing_command(view, name);
}

}  // namespace

void installWebKitEngine() {
    EngineServices services;
    services.prepare = [] { prepareWebEngine(); };
    services.print = [](void* view, void* parent) {
        printPage(static_cast<WebKitWebView*>(view), static_cast<GtkWindow*>(parent));
    };
    services.showDeveloperTools = [](void* view) { showDeveloperTools(static_cast<WebKitWebView*>(view)); };
    services.edit = [](void* view, EditingCommand command) {
        runEditingCommand(static_cast<WebKitWebView*>(view), command);
    };
    services.workspacePane = [](const Url& start, std::function<bool()> blocked) -> std::shared_ptr<void> {
        return WorkspacePaneState::create(start, std::move(blocked));
    };
    setEngineServices(std::move(services));
    BrowserEngine::setFactory([](const std::shared_ptr<BrowserStore>& store,
                                 const std::shared_ptr<BrowserTab>& tab) -> std::shared_ptr<BrowserEngine> {
        return WebKitBrowserEngine::create(store, tab);
    });
    setWebsiteDataRemover([](const std::vector<WebsiteDataType>& types, std::function<void()> done) {
        // Only the default, persistent data store: private sessions keep their own data.
        WebKitWebsiteDataManager* manager =
            webkit_network_session_get_website_data_manager(defaultNetworkSession());
        auto* pending = new std::function<void()>(std::move(done));
        webkit_website_data_manager_clear(
            manager, webKitDataTypes(types), 0, nullptr,
            [](GObject* object, GAsyncResult* result, gpointer data) {
                std::unique_ptr<std::function<void()>> finished(static_cast<std::function<void()>*>(data));
                ErrorPtr error;
                webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(object), result,
                                                         error.out());
                if (*finished) (*finished)();
            },
            pending);
    });
}

}  // namespace morvela
