// A person's pointer for tests under the X test server: moves the pointer and presses and
// releases a button through the X server's test extension, so the click reaches GTK, and a web
// view inside it, as real input (a web page counts it as the user's own gesture).
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace morvela::test {

// Clicks the primary button at (x, y) in `widget`'s coordinates. The widget's window must be
// shown and not covered. Gives false when the display is no X display or the point cannot be
// placed on the screen.
bool pointerClick(GtkWidget* widget, double x, double y);

// A page script that gives the centre of the element `selector` as "x,y" in CSS pixels.
std::string elementCentreScript(const std::string& selector);
// Clicks the point "x,y" (CSS pixels, as elementCentreScript gives it) of the page that the web
// view `view` shows at `zoom`. Gives false when the point does not parse or cannot be clicked.
bool pointerClickOnPage(GtkWidget* view, double zoom, const std::string& point);

}  // namespace morvela::test
