/*
 * Turns GDK key values into fake key events on the X display that GDK has open. Each key value is
 * looked up as a keycode of the current keymap, then pressed and released, with held keys pressed
 * before it and released after it. Typing text is a series of such presses, one per character. On
 * a display that is not X11 the key functions do nothing, so a test asks realInputAvailable first.
 */
#include "tests/ui/real_input.hpp"

#include <iterator>
#include <string>

#include "tests/ui/ui_harness.hpp"

// Last: the X headers define macros (None, Status, True) that clash with gtkmm's names.
#include <gdk/x11/gdkx.h>
#include <X11/extensions/XTest.h>

namespace morvela::test {

namespace {

// Returns null when GDK has no display or a display of another kind, such as Wayland; the callers
// test for that.
Display* xDisplay() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
    return gdk_x11_display_get_xdisplay(display);
}

void sendKey(Display* x, unsigned keyval, bool down) {
    // Keycode 0 means that no key of the current keymap produces this key value, so nothing is
    // sent.
    const KeyCode code = XKeysymToKeycode(x, static_cast<KeySym>(keyval));
    if (code == 0) return;
    XTestFakeKeyEvent(x, code, down ? True : False, CurrentTime);
}

// Works on single bytes, so it suits ASCII text; a multi-byte UTF-8 character would be split into
// unrelated keys.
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
    // The null test comes first, so the extension is queried only on a real X display.
    return x && XTestQueryExtension(x, &event, &error, &major, &minor);
}

void pressKey(unsigned keyval, std::initializer_list<unsigned> held) {
    Display* x = xDisplay();
    if (!x) return;
    for (unsigned k : held) sendKey(x, k, true);
    sendKey(x, keyval, true);
    sendKey(x, keyval, false);
    // Held keys come up in reverse order, so Control+Shift is released as Shift, then Control.
    for (auto it = std::rbegin(held); it != std::rend(held); ++it) sendKey(x, *it, false);
    // Sends the queued events and waits until the server has processed them; False keeps events
    // already received in the queue.
    XSync(x, False);
}

void typeKeys(const std::string& text) {
    for (char c : text) pressKey(keyvalOf(c));
}

}  // namespace morvela::test
