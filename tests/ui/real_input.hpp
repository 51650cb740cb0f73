// Keyboard input the way a user gives it: key presses sent to the X server through its test
// extension, so they reach the focused window through GTK's whole event path (shortcuts, key
// bindings, default widgets, input methods) rather than through a handler called directly.
// Window tests run under Xvfb, where no window manager hands out focus: focus a window first.
#pragma once

#include <gtkmm/window.h>

#include <initializer_list>
#include <string>

namespace morvela::test {

// Whether the display is an X server with the test extension.
bool realInputAvailable();
// Focus a window first with focusWindow (ui_harness.hpp).
// Presses and releases the key of `keyval`, with the keys of `held` (for example
// GDK_KEY_Control_L) held down around it.
void pressKey(unsigned keyval, std::initializer_list<unsigned> held = {});
// Types `text` key by key; letters, digits and the unshifted punctuation of a US layout.
void typeKeys(const std::string& text);

}  // namespace morvela::test
