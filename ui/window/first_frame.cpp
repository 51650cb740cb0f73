#include "ui/window/first_frame.hpp"

#include <memory>
#include <string>
#include <vector>

#include "core/browser_engine.hpp"
#include "platform/startup.hpp"

// Last: Xlib's macros (None, Bool, Status) must not reach the headers above.
#include <X11/Xlib.h>

namespace morvela {

namespace {

// Should the window never draw (started hidden), the held work runs after this long anyway.
constexpr guint kLongestHoldSeconds = 10;

RendererChoice& chosen() {
    static RendererChoice c = RendererChoice::toolkitDefault;
    return c;
}

bool& watching() {
    static bool w = false;
    return w;
}

// The extensions of the X server GTK is about to open (a connection of our own, for one request).
std::vector<std::string> x11Extensions() {
    std::vector<std::string> out;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return out;
    int count = 0;
    char** names = XListExtensions(dpy, &count);
    for (int i = 0; names && i < count; ++i) out.emplace_back(names[i]);
    if (names) XFreeExtensionList(names);
    XCloseDisplay(dpy);
    return out;
}

// GDK picks Wayland when it can, unless GDK_BACKEND says otherwise.
bool displayIsX11() {
    const char* backend = g_getenv("GDK_BACKEND");
    if (backend && *backend) return g_str_has_prefix(backend, "x11");
    const char* wayland = g_getenv("WAYLAND_DISPLAY");
    return !wayland || !*wayland;
}

void openGate(GtkWidget* window) {
    if (!StartupGate::held()) return;
    StartupGate::release();
    StartupTimeline::mark("held-work-done");
    std::string renderer = "renderer=";
    GskRenderer* r = window ? gtk_native_get_renderer(GTK_NATIVE(window)) : nullptr;
    renderer += r ? G_OBJECT_TYPE_NAME(r) : "none";
    renderer += std::string(" choice=") + rendererChoiceName(chosen());
    // The web engine is prepared on a later turn of its own, so that whatever comes first (input,
    // the first-run sheet) is not kept waiting behind it.
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, +[](gpointer data) -> gboolean {
        std::unique_ptr<std::string> extra(static_cast<std::string*>(data));
        // The first call loads the web engine, where it is a module of its own.
        if (const auto& prepare = engineServices().prepare) prepare();
        StartupTimeline::mark("engine-ready");
        StartupTimeline::print(*extra);
        return G_SOURCE_REMOVE;
    }, new std::string(renderer), nullptr);
}

// The window whose first paint opens the gate, and our handler on its frame clock.
struct FirstPaintWatch {
    GtkWidget* window;
    gulong handler;
};

void firstPainted(GdkFrameClock* clock, FirstPaintWatch* watch) {
    StartupTimeline::mark("first-frame");
    GtkWidget* window = watch->window;
    // Only our own handler, by its id. GTK's own handlers on the clock carry the window as their
    // data too, its restyling among them: without it no later change of a style class or state
    // (a status dot's colour, a hover) would ever be drawn in this window.
    g_signal_handler_disconnect(clock, watch->handler);  // which frees `watch`
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, +[](gpointer win) -> gboolean {
        openGate(GTK_WIDGET(win));
        return G_SOURCE_REMOVE;
    }, g_object_ref(window), g_object_unref);
}

void watchFirstPaint(GtkWidget* window, gpointer) {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
    if (!clock) return;
    auto* watch = new FirstPaintWatch{window, 0};
    watch->handler = g_signal_connect_data(
        clock, "after-paint", G_CALLBACK(firstPainted), watch,
        +[](gpointer data, GClosure*) { delete static_cast<FirstPaintWatch*>(data); }, GConnectFlags(0));
}

}  // namespace

void chooseRendererBeforeDisplay() {
    RendererFacts facts = rendererFactsFromSystem();
    facts.x11 = displayIsX11();
    // Asking the X server costs a connection; only needed when there is a GPU to reach at all.
    if (facts.x11 && facts.gpuDeviceNode && !facts.gskRenderer) facts.x11Extensions = x11Extensions();
    chosen() = chooseRenderer(facts);
    if (chosen() == RendererChoice::cairo) {
        g_setenv("GSK_RENDERER", "cairo", TRUE);
        const char* debug = g_getenv("GDK_DEBUG");
        const std::string flags = debug && *debug ? std::string(debug) + ",gl-disable" : "gl-disable";
        g_setenv("GDK_DEBUG", flags.c_str(), TRUE);
    }
    StartupTimeline::mark("renderer-chosen");
}

void releaseStartupAfterFirstFrame(GtkWidget* window) {
    if (!StartupGate::held() || watching()) return;
    watching() = true;
    g_object_ref(window);
    g_signal_connect(window, "map", G_CALLBACK(+[](GtkWidget*, gpointer) {
                         StartupTimeline::mark("window-mapped");
                     }),
                     nullptr);
    // After the first paint the frame is on its way to the screen; the held work runs on the
    // next idle turn, behind the frame's own requests.
    g_signal_connect(window, "realize", G_CALLBACK(watchFirstPaint), nullptr);
    g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, kLongestHoldSeconds, +[](gpointer win) -> gboolean {
        openGate(nullptr);
        g_object_unref(win);
        return G_SOURCE_REMOVE;
    }, window, nullptr);
}

}  // namespace morvela
