// Small helpers the window benchmarks share: a loopback HTTP server, running the main loop until
// something holds, and a private profile folder.
#pragma once

#include <glib.h>
#include <glibmm/main.h>
#include <libsoup/soup.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "core/webkit/webkit_engine.hpp"
#include "ui/window/kestrowane_app.hpp"

namespace morvela::bench {

using SteadyClock = std::chrono::steady_clock;

// Listens on 127.0.0.1 at a free port and hands every request to `handler`; returns the port,
// or 0 when it cannot listen. `*server` holds the server, to be released with g_object_unref.
inline int startLoopbackServer(SoupServer** server, SoupServerCallback handler, gpointer data) {
    *server = soup_server_new(nullptr, nullptr);
    if (!soup_server_listen_local(*server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr)) return 0;
    int port = 0;
    GSList* uris = soup_server_get_uris(*server);
    if (uris) port = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    soup_server_add_handler(*server, nullptr, handler, data, nullptr);
    return port;
}

// Runs the main loop until `condition` holds or `seconds` pass.
inline bool waitUntil(const std::function<bool()>& condition, double seconds) {
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    const guint tick = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool ok = condition();
    while (!ok && SteadyClock::now() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
        ok = condition();
    }
    g_source_remove(tick);
    return ok;
}

inline void runFor(double seconds) {
    const auto until = SteadyClock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    waitUntil([&] { return SteadyClock::now() >= until; }, seconds + 1);
}

// A fresh folder for the browser's data, settings and caches (the XDG variables point into it),
// so that nothing of the user's is read or written. Returns the folder.
inline std::string privateProfile(const char* pattern) {
    gchar* dir = g_dir_make_tmp(pattern, nullptr);
    const std::string home = dir ? dir : "/tmp";
    g_free(dir);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    return home;
}

// Runs the application and calls `run` with it once its first window is up; returns what `run`
// returned, or 1 when it never ran.
inline int runWithFirstWindow(const std::function<int(KestrowaneApp&)>& run) {
    installWebKitEngine();
    auto app = KestrowaneApp::create(/*unique=*/false);
    int status = 1;
    app->signal_activate().connect([&] {
        Glib::signal_idle().connect_once([&] {
            status = run(*app);
            app->quit();
        });
    });
    app->run(0, nullptr);
    return status;
}

}  // namespace morvela::bench
