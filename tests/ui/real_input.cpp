#include "tests/ui/real_input.hpp"

#include <iterator>
#include <string>

#include "tests/ui/ui_harness.hpp"

// Last: the X headers define macros (None, Status, True) that clash with gtkmm's names.
#include <gdk/x11/gdkx.h>
#include <X11/extensions/XTest.h>

namespace morvela::test {

namespace {

Display* xDisplay() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
    return gdk_x11_display_get_xdisplay(display);
}

void sendKey(Display* x, unsigned keyval, bool down) {
    const KeyCode code = XKeysymToKeycode(x, static_cast<KeySym>(keyval));
    if (code == 0) return;
    XTestFakeKeyEvent(x, code, down ? True : False, CurrentTime);
}

unsigned keyvalOf(char c) {
    switch (c) {
        case '.': return GDK_KEY_period;
        case '/': return GDK_KEY_slash;
        case '-': return GDK_KEY_minus;
        case ' ': return GDK_KEY_space;
        default: return gdk_unicode_to_keyval(static_cast<guint32>(static_cast<unsigned char>(c)));
    }
}

}  // namespace

bool realInputAvailable() {
    Display* x = xDisplay();
    int event = 0, error = 0, major = 0, minor = 0;
    return x && XTestQueryExtension(x, &event, &error, &major, &minor);
}

bool focusWindow(Gtk::Window& window) {
    Display* x = xDisplay();
    if (!x) return false;
    if (!waitUntil([&] { return window.get_mapped(); })) return false;
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window.gobj()));
    if (!surface) return false;
    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    XRaiseWindow(x, gdk_x11_surface_get_xid(surface));
    XSetInputFocus(x, gdk_x11_surface_get_xid(surface), RevertToParent, CurrentTime);
    XSync(x, False);
    gdk_x11_display_error_trap_pop_ignored(display);
    return waitUntil([&] { return window.is_active(); });
}

void pressKey(unsigned keyval, std::initializer_list<unsigned> held) {
    Display* x = xDisplay();
    if (!x) return;
    for (unsigned k : held) sendKey(x, k, true);
    sendKey(x, keyval, true);
    sendKey(x, keyval, false);
    for (auto it = std::rbegin(held); it != std::rend(held); ++it) sendKey(x, *it, false);
    XSync(x, False);
}

void typeKeys(const std::string& text) {
    for (char c : text) pressKey(keyvalOf(c));
}

}  // namespace morvela::test
