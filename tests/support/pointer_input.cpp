/*
 * Turns a point in a widget, or in a page shown inside one, into a real X pointer click. A page
 * point is parsed and scaled by the zoom, then mapped from widget to window, to surface and to
 * root-window pixels, where the test extension moves the pointer and presses the button. Each
 * check that fails returns false before any input is sent.
 */
#include "tests/support/pointer_input.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/x11/gdkx.h>

#include <cstdlib>

namespace morvela::test {

bool pointerClick(GtkWidget* widget, double x, double y) {
    GtkNative* native = gtk_widget_get_native(widget);
    if (!native) return false;
    GdkSurface* surface = gtk_native_get_surface(native);
    if (!surface || !GDK_IS_X11_SURFACE(surface) || !gdk_surface_get_mapped(surface)) return false;
    graphene_point_t in{static_cast<float>(x), static_cast<float>(y)};
    graphene_point_t out;
    if (!gtk_widget_compute_point(widget, GTK_WIDGET(native), &in, &out)) return false;
    // The surface may be larger than the window's content (client-side shadows).
    double offsetX = 0, offsetY = 0;
    gtk_native_get_surface_transform(native, &offsetX, &offsetY);
    const int scale = gdk_surface_get_scale_factor(surface);
    Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) return false;
    int rootX = 0, rootY = 0;
    Window child = 0;
    // GTK works in logical units and X in device pixels: with x at 10, a shadow offset of 26 and
    // scale 2, the surface position is 72.
    XTranslateCoordinates(display, gdk_x11_surface_get_xid(surface), DefaultRootWindow(display),
                          static_cast<int>((out.x + offsetX) * scale), static_cast<int>((out.y + offsetY) * scale),
                          &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
    // Waits until the server has handled the motion, so the press lands at the new position.
    XSync(display, False);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    return true;
}

// The selector goes between single quotes unescaped, so it must not contain one itself.
std::string elementCentreScript(const std::string& selector) {
    return "(() => { const r = document.querySelector('" + selector +
           "').getBoundingClientRect(); return (r.left + r.width / 2) + ',' + (r.top + r.height / 2); })()";
}

bool pointerClickOnPage(GtkWidget* view, double zoom, const std::string& point) {
    const auto comma = point.find(',');
    if (comma == std::string::npos) return false;
    char* end = nullptr;
    const double x = std::strtod(point.c_str(), &end);
    // The number must end exactly at the comma, so "12px,5" is refused.
    if (end != point.c_str() + comma) return false;
    const double y = std::strtod(point.c_str() + comma + 1, &end);
    if (end == point.c_str() + comma + 1) return false;
    // At zoom 1.5 the point "100,40" is clicked at 150, 60.
    return pointerClick(view, x * zoom, y * zoom);
}

}  // namespace morvela::test
