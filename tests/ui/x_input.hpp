// The X side of the window tests' keyboard input and focus (see ui_harness.hpp; pointer clicks
// are tests/support/pointer_input). Kept apart from gtkmm: the X headers define names (None,
// True, Status) that clash with it.
#pragma once

#include <gtk/gtk.h>

namespace morvela::test::x11 {

// Raises the window's surface and gives it the X keyboard focus.
bool focus(GtkWindow* window);
// Press and release of `keyval` with the modifiers held.
bool keys(guint keyval, GdkModifierType modifiers);

}  // namespace morvela::test::x11
