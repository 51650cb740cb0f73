// The X side of the window tests' real input (see ui_harness.hpp). Kept apart from gtkmm: the
// X headers define names (None, True, Status) that clash with it.
#pragma once

#include <gtk/gtk.h>

namespace morvela::test::x11 {

// Raises the window's surface and gives it the X keyboard focus.
bool focus(GtkWindow* window);
// Pointer to (x, y) in `widget`'s coordinates, then a press and release of `button`.
bool click(GtkWidget* widget, double x, double y, unsigned button);
// Press and release of `keyval` with the modifiers held.
bool keys(guint keyval, GdkModifierType modifiers);

}  // namespace morvela::test::x11
