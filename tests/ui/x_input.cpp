/*
 * Moves keyboard focus and injects key strokes through the X server, so a test window receives
 * them along the toolkit's ordinary event path. Both entry points need the connection from
 * displayOf and end with XSync; the application must still run its main loop to handle the events.
 */
#include "tests/ui/x_input.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/x11/gdkx.h>

#include <vector>

namespace morvela::test::x11 {

namespace {

// Gives null for a null or non-X11 display, or when the server lacks XTest; callers report that as
// false.
Display* displayOf(GdkDisplay* display) {
    if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
    Display* dpy = gdk_x11_display_get_xdisplay(display);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(dpy, &event, &error, &major, &minor)) return nullptr;
    return dpy;
}

}  // namespace

bool focus(GtkWindow* window) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    if (!surface || !GDK_IS_X11_SURFACE(surface)) return false;
    Display* dpy = displayOf(gdk_surface_get_display(surface));
    if (!dpy) return false;
    const Window xid = gdk_x11_surface_get_xid(surface);
    XRaiseWindow(dpy, xid);
    XSetInputFocus(dpy, xid, RevertToParent, CurrentTime);
    XSync(dpy, False);
    return true;
}

bool keys(guint keyval, GdkModifierType modifiers) {
    Display* dpy = displayOf(gdk_display_get_default());
    if (!dpy) return false;
    const KeyCode key = XKeysymToKeycode(dpy, keyval);
    // Zero means no key of the current keyboard mapping produces `keyval`.
    if (!key) return false;
    std::vector<KeyCode> held;
    auto hold = [&](GdkModifierType mask, KeySym sym) {
        if (modifiers & mask) held.push_back(XKeysymToKeycode(dpy, sym));
    };
    hold(GDK_CONTROL_MASK, XK_Control_L);
    hold(GDK_SHIFT_MASK, XK_Shift_L);
    hold(GDK_ALT_MASK, XK_Alt_L);
    for (KeyCode k : held) XTestFakeKeyEvent(dpy, k, True, CurrentTime);
    XTestFakeKeyEvent(dpy, key, True, CurrentTime);
    XTestFakeKeyEvent(dpy, key, False, CurrentTime);
    // Releases nest inside the presses: Control+Shift+T lets go of T, then Shift, then Control.
    for (auto it = held.rbegin(); it != held.rend(); ++it) XTestFakeKeyEvent(dpy, *it, False, CurrentTime);
    XSync(dpy, False);
    return true;
}

}  // namespace morvela::test::x11
