/*
 * Runs page scripts in a real WebKit view on behalf of a test. The constructor starts the loopback
 * proxy, puts scripts and message handlers into one content manager and shows the view in a
 * window. After that, loading and evaluating are asynchronous WebKit calls made to look
 * synchronous: each starts the work, then waitFor() turns the default GLib main context until a
 * callback has set a flag. Messages from both script worlds are appended to one list as they
 * arrive, and load() empties it. The callbacks run only while that context is being turned, so a
 * test sees no new message between calls.
 */
#include "tests/bundle/bundle_harness.hpp"

#include <fstream>
#include <cstdio>
#include <cstring>
#include <sstream>

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit/webkit.h>

#include "analysis/page_bridge.hpp"
#include "platform/resources.hpp"

namespace morvela::test {

namespace {

// The browser's bridge shims, exactly as the engine installs them.
const char* const kPageBridge = PageBridge::kPageWorldScript;
const char* const kIsolatedBridge = PageBridge::kIsolatedWorldShim;

// Binary mode keeps the bytes as they are. Only a file that cannot be opened gives nullopt; an
// empty file gives an empty string, because the stream failure from inserting no characters is set
// on `out` and str() still works.
std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A script of the application's resources; a missing one is reported (the pages would then be
// analysed without it).
std::optional<std::string> readResource(const std::string& name) {
    const auto path = resources::locate(name);
    // A located file that cannot be opened ends as nullopt too, so it is reported in the same way
    // as an unknown name.
    auto text = path ? readFile(*path) : std::nullopt;
    if (!text) std::fprintf(stderr, "bundle harness: resource %s not found\n", name.c_str());
    return text;
}

void addScript(WebKitUserContentManager* manager, const std::string& source, bool isolated) {
    // The world name here must match the one used to register the isolated message handler and the
    // default world of evaluate(), otherwise the scripts and the test would not see the same
    // globals. The null lists at the end put no restriction on page addresses.
    WebKitUserScript* script =
        isolated ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, "morvela",
                                                    nullptr, nullptr)
                 : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    // The manager holds its own reference to the script, so the local one is given up here.
    webkit_user_script_unref(script);
}

nlohmann::json toJson(JSCValue* value) {
    // Undefined and null both become JSON null, as does a value that has no JSON form further
    // down.
    if (!value || jsc_value_is_undefined(value) || jsc_value_is_null(value)) return nullptr;
    // Strings are copied directly instead of going through JSON text, which would add quotes and
    // escapes. analyze() relies on getting the plain text to parse it itself.
    if (jsc_value_is_string(value)) {
        char* s = jsc_value_to_string(value);
        std::string text = s ? s : "";
        g_free(s);
        return text;
    }
    char* json = jsc_value_to_json(value, 0);
    // Parsing runs with exceptions off because this is called from GLib callbacks, where a C++
    // exception must not unwind through C frames. Bad text gives a discarded value, turned into
    // null below.
    nlohmann::json out = json ? nlohmann::json::parse(json, nullptr, false) : nlohmann::json();
    g_free(json);
    return out.is_discarded() ? nlohmann::json() : out;
}

// The loopback proxy: answers plain-HTTP sub-resources with stubs and refuses CONNECT.
void proxyHandler(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer) {
    const std::string method = soup_server_message_get_method(msg);
    // A client asks for a tunnel with CONNECT before it starts TLS, so refusing it here ends an
    // HTTPS request before anything leaves the machine.
    if (method == "CONNECT") {
        soup_server_message_set_status(msg, SOUP_STATUS_FORBIDDEN, nullptr);
        return;
    }
    const std::string p = path ? path : "";
    // The length is compared first because the subtraction is unsigned and would wrap for a short
    // path. For "/a.js" and ".js" the comparison starts at 5 - 3 = 2.
    auto endsWith = [&](const char* s) { return p.size() >= strlen(s) && p.compare(p.size() - strlen(s), strlen(s), s) == 0; };
    if (endsWith(".js")) {
        static const char body[] = "/* stub */";
        // The body has static storage, so libsoup may use it without copying; the minus one leaves
        // out the terminating NUL.
        soup_server_message_set_response(msg, "application/javascript", SOUP_MEMORY_STATIC, body, sizeof body - 1);
    } else if (endsWith(".css")) {
        soup_server_message_set_response(msg, "text/css", SOUP_MEMORY_STATIC, "", 0);
    } else if (endsWith(".gif") || endsWith(".png") || p.find("collect") != std::string::npos || p.find("/tr") == 0 ||
               p.find("watch") != std::string::npos) {
        static const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                                            0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0x21, 0xf9, 0x04, 0x01, 0x00,
                                            0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,
                                            0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
        soup_server_message_set_response(msg, "image/gif", SOUP_MEMORY_STATIC, reinterpret_cast<const char*>(gif),
                                         sizeof gif);
    } else {
        // Any other path gets an empty 204 answer and returns early, so that the 200 below does
        // not replace it.
        soup_server_message_set_status(msg, SOUP_STATUS_NO_CONTENT, nullptr);
        return;
    }
    soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
}

// Carries the outcome from the WebKit callback back to evaluate(). `done` is separate from `value`
// because JSON null is a valid result and cannot mean "still running".
struct EvalState {
    bool done = false;
    bool failed = false;
    nlohmann::json value;
};

}  // namespace

BundleHarness::BundleHarness(std::vector<std::string> trusted) {
    // GTK is initialised once per process, however many harnesses a test program creates.
    static bool gtkReady = false;
    if (!gtkReady) {
        gtk_init();
        gtkReady = true;
    }

    proxy_ = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(proxy_, nullptr, proxyHandler, nullptr, nullptr);
    GError* error = nullptr;
    // Port 0 lets the system choose a free port, so several runs can go on side by side; the real
    // number is read back from the server's URI below.
    soup_server_listen_local(proxy_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error);
    if (error) g_error_free(error);
    GSList* uris = soup_server_get_uris(proxy_);
    // Used when the server is not listening: requests still go to the loopback interface, not to
    // the network.
    std::string proxyUri = "http://127.0.0.1:1/";
    if (uris) {
        char* s = g_uri_to_string(static_cast<GUri*>(uris->data));
        proxyUri = s;
        g_free(s);
    }
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));

    WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
    // An empty list of exceptions: no host bypasses the proxy.
    const char* noExceptions[] = {nullptr};
    WebKitNetworkProxySettings* proxy = webkit_network_proxy_settings_new(proxyUri.c_str(), noExceptions);
    webkit_network_session_set_proxy_settings(session, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
    webkit_network_proxy_settings_free(proxy);

    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    // Page world.
    addScript(manager, kPageBridge, false);
    if (auto capture = readResource("page-capture.js")) addScript(manager, *capture, false);
    // Isolated world, in the browser's order.
    nlohmann::json list = trusted;
    // The JSON array doubles as a JavaScript literal: {"a.example"} becomes
    // Object.freeze(["a.example"]). Scripts run in the order they are added, so the list is
    // already there when the bundles start.
    addScript(manager, "window.__morvelaTrustedEmailDomains = Object.freeze(" + list.dump() + ");", true);
    addScript(manager, kIsolatedBridge, true);
    for (const char* name : {"veritaglass-bundle.js", "shared-analysis-bundle.js", "content-extractor.js"}) {
        if (auto text = readResource(name)) addScript(manager, *text, true);
    }
    webkit_user_content_manager_register_script_message_handler(manager, "kestrowane", nullptr);
    webkit_user_content_manager_register_script_message_handler(manager, "morvela", "morvela");
    // The plus sign turns the lambda into a plain function pointer, which G_CALLBACK needs. Its
    // data is one of the two slot members, which hold the harness's address, so the object must
    // stay where it was built.
    auto record = +[](WebKitUserContentManager*, JSCValue* value, gpointer data) {
        auto* entry = static_cast<std::pair<BundleHarness*, const char*>*>(data);
        entry->first->messages_.push_back({entry->second, toJson(value)});
    };
    g_signal_connect(manager, "script-message-received::kestrowane", G_CALLBACK(record), &pageSlot_);
    g_signal_connect(manager, "script-message-received::morvela", G_CALLBACK(record), &worldSlot_);

    WebKitSettings* settings = webkit_settings_new();
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    webkit_settings_set_enable_dns_prefetching(settings, FALSE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    webkit_settings_set_enable_page_cache(settings, FALSE);

    // The session and the content manager can only be given at construction, hence g_object_new
    // with properties.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, "user-content-manager",
                                         manager, "settings", settings, nullptr));
    // The view keeps its own references, so the constructor's are released.
    g_object_unref(settings);
    g_object_unref(manager);
    g_object_unref(session);
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                         // WebKit also reports FINISHED after a failed load, so `loaded_` means
                         // that loading is over, not that it succeeded.
                         if (event == WEBKIT_LOAD_FINISHED) static_cast<BundleHarness*>(self)->loaded_ = true;
                     }),
                     this);

    window_ = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window_), 1200, 820);
    gtk_window_set_child(GTK_WINDOW(window_), GTK_WIDGET(view_));
    gtk_window_present(GTK_WINDOW(window_));
}

// The window goes first and takes the view with it, so that the page is gone before its proxy
// shuts down. The closing loop never blocks: it handles at most 50 rounds of pending events and
// stops at the first round with nothing to do.
BundleHarness::~BundleHarness() {
    if (window_) gtk_window_destroy(GTK_WINDOW(window_));
    if (proxy_) {
        soup_server_disconnect(proxy_);
        g_object_unref(proxy_);
    }
    // Let WebKit finish tearing down before the next harness starts.
    for (int i = 0; i < 50 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

bool BundleHarness::waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // Each turn is non-blocking, and an idle one sleeps for 1 ms, so the loop neither burns the
    // processor nor gets stuck past the limit. `done` runs many times and should have no side
    // effects.
    while (!done() && std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, FALSE) ||
                                                                   (g_usleep(1000), true);
    return done();
}

bool BundleHarness::load(const std::string& html, const std::string& url) {
    // Both are reset before the load starts, so that what is left from the previous page cannot
    // end the wait or be taken for a message of this one.
    loaded_ = false;
    messages_.clear();
    webkit_web_view_load_html(view_, html.c_str(), url.c_str());
    return waitFor([&] { return loaded_; });
}

std::optional<nlohmann::json> BundleHarness::evaluate(const std::string& script, const std::string& world) {
    EvalState state;
    webkit_web_view_evaluate_javascript(
        view_, script.c_str(), -1, world.empty() ? nullptr : world.c_str(), "morvela-test://evaluate", nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            auto* st = static_cast<EvalState*>(data);
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (error) {
                st->failed = true;
                g_error_free(error);
            } else {
                st->value = toJson(value);
            }
            if (value) g_object_unref(value);
            st->done = true;
        },
        &state);
    waitFor([&] { return state.done; });
    // A time-out and a thrown error look the same to the caller. A script that yields undefined is
    // a success holding JSON null.
    if (!state.done || state.failed) return std::nullopt;
    return state.value;
}

std::optional<nlohmann::json> BundleHarness::analyze(const std::string& key) {
    // The key is pasted between single quotes as it is, so it must contain no quote or backslash.
    // When the engine is absent the script still returns JSON text, so the caller gets an object
    // with "error", not nullopt.
    auto value = evaluate("window.KestrowaneVeritaglass ? window.KestrowaneVeritaglass.analyzeModule('" + key +
                          "') : JSON.stringify({error:'analysis engine unavailable'})");
    if (!value || !value->is_string()) return std::nullopt;
    auto parsed = nlohmann::json::parse(value->get<std::string>(), nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

std::optional<BundleMessage> BundleHarness::messageOfType(const std::string& type) const {
    for (const auto& m : messages_) {
        // is_object() must come first, since value() throws on anything else. Messages are kept in
        // order of arrival, so the earliest match wins.
        if (m.body.is_object() && m.body.value("type", "") == type) return m;
    }
    return std::nullopt;
}

}  // namespace morvela::test
