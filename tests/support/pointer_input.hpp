// A person's pointer for tests under the X test server: moves the pointer and presses and
// releases a button through the X server's test extension, so the click reaches GTK, and a web
// view inside it, as real input (a web page counts it as the user's own gesture).
#pragma once

#include <gtk/gtk.h>

namespace morvela::test {

// Clicks the primary button at (x, y) in `widget`'s coordinates. The widget's window must be
// shown and not covered. Gives false when the display is no X display or the point cannot be
// placed on the screen.
bool pointerClick(GtkWidget* widget, double x, double y);

}  // namespace morvela::test
