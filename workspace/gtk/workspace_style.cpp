#include "workspace/gtk/workspace_style.hpp"

#include <gdkmm/display.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include "ui/window/style.hpp"

namespace morvela {

void installWorkspaceStyle() {
    static bool installed = false;
    auto display = Gdk::Display::get_default();
    if (installed || !display) return;
    // The caption and other shared classes come from the window's own sheet.
    ui::installStyle();
    auto provider = Gtk::CssProvider::create();
    // The secondary colour is the text colour at about 55 %; 30 % of that.
    provider->load_from_data(".morvela-workspace-border { border: 1px solid alpha(@theme_fg_color, 0.17); }");
    Gtk::StyleContext::add_provider_for_display(display, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    installed = true;
}

}  // namespace morvela
