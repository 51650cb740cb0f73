// What the browser's injected page scripts add to page loading: a heavy local page (about 5,000
// DOM elements and 30 external scripts) is loaded over loopback, alternately, in a tab's real web
// engine (bridge shim, trusted-domain list, page-analysis bundle, client scripts) and in a bare
// web view with the same settings and no scripts of ours. Reports the median load times and
// their ratio against the target: our scripts add under 10 % to load time.
//
// Needs a display: xvfb-run -a ./bench_page_scripts [rounds]
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/browser_store.hpp"
#include "core/memory_governor.hpp"
#include "core/webkit/page_scripts.hpp"
#include "core/webkit/webkit_engine.hpp"
#include "platform/defaults.hpp"
#include "platform/files.hpp"
#include "platform/scheduler.hpp"

using namespace morvela;
using SteadyClock = std::chrono::steady_clock;

namespace {

std::string heavyPage() {
    std::string html = "<!doctype html><html><head><title>heavy</title>";
    for (int i = 0; i < 30; ++i) html += "<script src=\"/s" + std::to_string(i) + ".js\"></script>";
    html += "</head><body>";
    // 1,000 blocks of five elements each.
    for (int i = 0; i < 1000; ++i) {
        const std::string n = std::to_string(i);
        html += "<div class=c" + n + "><span>item " + n + "</span><a href=\"#" + n +
                "\">link</a><p>paragraph " + n + "</p><em>e</em></div>";
    }
    return html + "</body></html>";
}

std::string pageScript(int i) {
    return "window.__s" + std::to_string(i) +
           " = (function () { var t = 0; for (var k = 0; k < 20000; k++) t += k % 7; "
           "document.addEventListener('DOMContentLoaded', function () { "
           "window.__n = document.querySelectorAll('div').length; }); return t; })();";
}

void serve(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer data) {
    const auto& page = *static_cast<const std::string*>(data);
    SoupMessageHeaders* out = soup_server_message_get_response_headers(msg);
    soup_message_headers_replace(out, "Cache-Control", "no-store");
    soup_server_message_set_status(msg, 200, nullptr);
    const std::string p = path;
    if (p == "/") {
        soup_server_message_set_response(msg, "text/html; charset=utf-8", SOUP_MEMORY_COPY, page.data(), page.size());
    } else if (p.rfind("/s", 0) == 0) {
        const std::string body = pageScript(std::atoi(p.c_str() + 2));
        soup_server_message_set_response(msg, "text/javascript", SOUP_MEMORY_COPY, body.data(), body.size());
    } else {
        soup_server_message_set_status(msg, 404, nullptr);
    }
}

// Loads `uri` in `view` and returns the time until WebKit reports the load finished.
double timedLoad(WebKitWebView* view, const std::string& uri) {
    bool finished = false;
    const gulong id = g_signal_connect(view, "load-changed",
                                       G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer flag) {
                                           if (e == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
                                       }),
                                       &finished);
    const auto start = SteadyClock::now();
    webkit_web_view_load_uri(view, uri.c_str());
    while (!finished) g_main_context_iteration(nullptr, TRUE);
    const double ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
    g_signal_handler_disconnect(view, id);
    return ms;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

GtkWidget* windowFor(GtkWidget* view) {
    GtkWidget* w = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(w), 1024, 768);
    gtk_window_set_child(GTK_WINDOW(w), view);
    gtk_window_present(GTK_WINDOW(w));
    return w;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    // A private environment: nothing of the user's is read or written.
    const std::string home = std::filesystem::temp_directory_path() / ("morvela-bench-" + std::to_string(getpid()));
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    files::makeDirectories(home + "/cache");
    auto defaults = std::make_shared<MemoryDefaults>();
    defaults->set("enhancedReadinessConfigured", true);
    // Only the injected scripts are measured: the automatic scans a finished load starts would
    // otherwise run into the next load of the same view.
    defaults->set("autoScanModules", nlohmann::json::array());
    setStandardDefaults(defaults);
    gtk_init();
    MemoryGovernor::setSharedForTesting(MemoryGovernor::create(*defaults, false));

    const std::string page = heavyPage();
    SoupServer* server = soup_server_new(nullptr, nullptr);
    soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
    soup_server_add_handler(server, nullptr, serve, const_cast<std::string*>(&page), nullptr);
    GSList* uris = soup_server_get_uris(server);
    const std::string url = "http://127.0.0.1:" + std::to_string(g_uri_get_port(static_cast<GUri*>(uris->data))) + "/";
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));

    installWebKitEngine();
    auto store = BrowserStore::create();
    store->addTab(Url::parse("about:blank"));
    auto engine = std::dynamic_pointer_cast<WebKitBrowserEngine>(store->tabs->back()->residentEngine);
    WebKitWebView* ours = engine->view();
    windowFor(engine->widget());

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_user_agent(settings, BrowserEngine::modernDesktopUserAgent().c_str());
    webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
    GtkWidget* bareWidget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings, "network-session",
                                                    webkit_network_session_get_default(), nullptr));
    g_object_unref(settings);
    WebKitWebView* bare = WEBKIT_WEB_VIEW(bareWidget);
    windowFor(bareWidget);

    std::size_t injectedBytes = 0, injectedScripts = 0;
    for (const auto& s : PageScripts::injectionOrder(PageScripts::resourceDirectory(), "")) {
        injectedBytes += s.source.size();
        ++injectedScripts;
    }

    for (int i = 0; i < 3; ++i) {  // warm both web processes and the network stack
        timedLoad(ours, url);
        timedLoad(bare, url);
    }
    std::vector<double> withScripts, without;
    for (int i = 0; i < rounds; ++i) {
        // Alternate the order so neither side always runs first.
        if (i % 2) {
            withScripts.push_back(timedLoad(ours, url));
            without.push_back(timedLoad(bare, url));
        } else {
            without.push_back(timedLoad(bare, url));
            withScripts.push_back(timedLoad(ours, url));
        }
    }
    const double a = median(withScripts), b = median(without);
    const double ratio = a / b;
    std::printf("heavy page: 5000 elements, 30 scripts; %d rounds\n", rounds);
    std::printf("injected: %zu scripts, %zu bytes\n", injectedScripts, injectedBytes);
    std::printf("median load with our scripts:    %8.1f ms\n", a);
    std::printf("median load without our scripts: %8.1f ms\n", b);
    std::printf("ratio: %.3f (added %.1f %%; target under 10 %%): %s\n", ratio, (ratio - 1) * 100,
                ratio < 1.10 ? "met" : "NOT met");

    store.reset();
    soup_server_disconnect(server);
    g_object_unref(server);
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return 0;
}
