// Navigates one browser window back and forth between two small loopback pages by typing their
// addresses into the address field, and reports the browser process's resident size as it goes.
// bench/soak.sh runs it with both GTK renderers.
//
//   bench_soak [--navigations N] [--every K] [--warmup W] [--shot FILE.ppm]
//
// After every navigation it waits for the load to finish and for the page's automatic scans to
// fill the security chips, as a person reading the page would. Prints "nav=<n> rss_mib=<MiB>"
// every K navigations, then one summary line with the growth per navigation after W navigations
// (least-squares slope of the samples), the median and 99th-percentile time of a navigation after
// the warm-up, and the resident size once the window has stood idle long enough for the browser
// to give freed memory back (idle_mib). --shot saves what the X server shows of the window at the
// end, to check that pages are drawn with the renderer in use.
#include <glibmm/main.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.hpp"
#include "core/browser_store.hpp"
#include "core/memory_governor.hpp"
#include "core/webkit/webkit_engine.hpp"
#include "platform/defaults.hpp"
#include "ui/window/browser_view.hpp"
#include "ui/window/first_frame.hpp"
#include "ui/window/kestrowane_app.hpp"

// Last: Xlib's macros must not reach the headers above.
#include <gdk/x11/gdkx.h>

using namespace morvela;
using bench::runFor;
using bench::SteadyClock;
using bench::waitUntil;

namespace {

const char* kPageA = R"(<!doctype html><meta charset=utf-8><title>Page A</title>
<h1>Page A</h1><p>A small page with a <a href="/b">link</a>, a form and a list.</p>
<form><input name=q placeholder=Search><button>Go</button></form>
<ul><li>one</li><li>two</li><li>three</li></ul>)";
const char* kPageB = R"(<!doctype html><meta charset=utf-8><title>Page B</title>
<h1>Page B</h1><p>Another small page, with a table and an image-free layout.</p>
<table><tr><td>1</td><td>2</td></tr><tr><td>3</td><td>4</td></tr></table>)";

struct Server {
    SoupServer* soup = nullptr;
    int port = 0;
};

void serve(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer) {
    const char* body = std::strcmp(path, "/b") == 0 ? kPageB : kPageA;
    soup_server_message_set_status(msg, 200, nullptr);
    soup_server_message_set_response(msg, "text/html; charset=utf-8", SOUP_MEMORY_STATIC, body, std::strlen(body));
}

bool startServer(Server& s) {
    s.port = bench::startLoopbackServer(&s.soup, serve, &s);
    return s.port > 0;
}

double residentMiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0;
}

struct Options {
    int navigations = 240;
    int every = 10;
    int warmup = 60;
    std::string shot;
};

// What the X server holds of the window, as a binary PPM.
void saveScreenshot(Gtk::Window& window, const std::string& path) {
    GdkSurface* surface = window.get_surface() ? window.get_surface()->gobj() : nullptr;
    if (!surface || !GDK_IS_X11_SURFACE(surface)) return;
    Display* dpy = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
    const Window xid = gdk_x11_surface_get_xid(surface);
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, xid, &a)) return;
    XImage* image = XGetImage(dpy, xid, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                              AllPlanes, ZPixmap);
    if (!image) return;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fprintf(f, "P6\n%d %d\n255\n", a.width, a.height);
        for (int y = 0; y < a.height; ++y) {
            for (int x = 0; x < a.width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                const unsigned char rgb[3] = {static_cast<unsigned char>((p >> 16) & 0xff),
                                              static_cast<unsigned char>((p >> 8) & 0xff),
                                              static_cast<unsigned char>(p & 0xff)};
                std::fwrite(rgb, 1, 3, f);
            }
        }
        std::fclose(f);
    }
    XDestroyImage(image);
}

bool scansDone(const BrowserStore& store, const std::shared_ptr<BrowserTab>& tab) {
    for (const auto module : store.settings->autoScan.get()) {
        if (isAIAnalysis(module)) continue;
        auto it = tab->analysis->modules.find(module);
        if (it == tab->analysis->modules.end() || it->second.status == LightStatus::pending) return false;
    }
    return true;
}

int run(KestrowaneApp& app, const Options& o, const Server& server) {
    auto* view = dynamic_cast<BrowserView*>(app.get_windows().front());
    auto store = view->store();
    view->present();
    auto& field = view->navigationBar().addressField();
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port);

    std::vector<std::pair<int, double>> samples;
    std::vector<double> navigationMs;
    samples.emplace_back(0, residentMiB());
    std::printf("nav=0 rss_mib=%.1f\n", samples.back().second);
    const auto started = SteadyClock::now();
    for (int n = 1; n <= o.navigations; ++n) {
        const std::string address = base + (n % 2 ? "/a" : "/b");
        const auto navigationStarted = SteadyClock::now();
        field.grab_focus();
        field.set_text(address);
        // Return in the address field.
        g_signal_emit_by_name(field.gobj(), "activate");
        auto tab = store->activeTab();
        const bool loaded = waitUntil([&] {
            return tab && !tab->isLoading.get() && tab->url->absoluteString() == address;
        }, 30);
        if (!loaded) {
            std::fprintf(stderr, "navigation %d did not finish: %s, %s, %s\n", n,
                         tab ? tab->url->absoluteString().c_str() : "no tab",
                         tab && tab->isLoading.get() ? "loading" : "not loading",
                         tab ? tab->statusText.get().c_str() : "");
            return 1;
        }
        waitUntil([&] { return scansDone(*store, tab); }, 10);
        if (n > o.warmup) {
            navigationMs.push_back(
                std::chrono::duration<double, std::milli>(SteadyClock::now() - navigationStarted).count());
        }
        if (n % o.every == 0) {
            samples.emplace_back(n, residentMiB());
            std::printf("nav=%d rss_mib=%.1f\n", n, samples.back().second);
            std::fflush(stdout);
        }
    }
    runFor(2);
    if (!o.shot.empty()) saveScreenshot(*view, o.shot);
    const double seconds = std::chrono::duration<double>(SteadyClock::now() - started).count();

    // Least-squares slope of the samples after the warm-up.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int k = 0;
    for (const auto& [x, y] : samples) {
        if (x < o.warmup) continue;
        sx += x;
        sy += y;
        sxx += double(x) * x;
        sxy += double(x) * y;
        ++k;
    }
    const double slope = k > 1 ? (k * sxy - sx * sy) / (k * sxx - sx * sx) : 0;
    const double endMiB = residentMiB();
    std::sort(navigationMs.begin(), navigationMs.end());
    const auto percentile = [&](double p) {
        return navigationMs.empty() ? 0.0 : navigationMs[static_cast<std::size_t>(p * (navigationMs.size() - 1))];
    };
    // The window stands idle past the quiet spell after which freed memory goes back.
    runFor(std::chrono::duration<double>(MemoryGovernor::kReturnFreedMemoryAfterQuiet).count() + 2);
    GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(view->gobj()));
    std::printf("renderer=%s navigations=%d seconds=%.1f start_mib=%.1f warm_mib=%.1f end_mib=%.1f "
                "growth_mib_per_nav=%.4f nav_ms_median=%.1f nav_ms_p99=%.1f idle_mib=%.1f\n",
                renderer ? G_OBJECT_TYPE_NAME(renderer) : "none", o.navigations, seconds, samples.front().second,
                [&] {
                    for (const auto& [x, y] : samples) if (x >= o.warmup) return y;
                    return samples.back().second;
                }(),
                endMiB, slope, percentile(0.5), percentile(0.99), residentMiB());
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--navigations") == 0) o.navigations = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--every") == 0) o.every = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--warmup") == 0) o.warmup = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--shot") == 0) o.shot = argv[i + 1];
    }

    const std::string home = bench::privateProfile("morvela-soak-XXXXXX");
    auto defaults = std::make_shared<MemoryDefaults>();
    defaults->set("browserLanguage", "en");
    defaults->set("enhancedReadinessConfigured", true);
    // Without a window manager no window is ever active, and screen protection would cover the
    // page; the soak is about what drawing pages costs.
    defaults->set("screenProtection.permanentlyDisabled", true);
    setStandardDefaults(defaults);

    Server server;
    if (!startServer(server)) {
        std::fprintf(stderr, "no loopback server\n");
        return 2;
    }
    // The renderer as the browser picks it (GSK_RENDERER, when given, is left alone).
    chooseRendererBeforeDisplay();
    const int status = bench::runWithFirstWindow([&](KestrowaneApp& app) { return run(app, o, server); });
    g_object_unref(server.soup);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return status;
}
