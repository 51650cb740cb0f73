/*
 * Gives the protection widgets their look through two CSS providers on the default display: a
 * fixed sheet for the covers and the neutral button box, and a generated one holding tint rules
 * for the colours in use. Both sit in one function-local static with the colour table, shared
 * without a lock, so calls belong on GTK's main thread. apply() installs the sheets if needed,
 * extends the generated one for a new colour, then swaps CSS classes on the widget.
 */
#include "protection/gtk/privacy_control_style.hpp"

#include <gdkmm/display.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <map>

namespace morvela {

namespace {

constexpr const char* kBaseCss = R"css(
.morvela-shield-cover { background-color: black; }
.morvela-shield-text { color: white; }
.morvela-shield-title { font-weight: bold; font-size: 17pt; }
.morvela-shield-caption { font-size: 9pt; }
.morvela-probe-cover { background-color: black; }
button.privacy-control {
  font-size: 12px; font-weight: 600;
  padding: 0 8px; min-height: 30px;
  border-radius: 6px;
  border: 1px solid alpha(#8e8e93, 0.3);
  background-image: none;
  background-color: alpha(#8e8e93, 0.06);
  box-shadow: 0 1px 1px alpha(black, 0.12);
}
button.privacy-control:active { transform: translateY(1px); }
)css";

struct Styles {
    Glib::RefPtr<Gtk::CssProvider> base;
    Glib::RefPtr<Gtk::CssProvider> tints;
    std::map<std::string, int> tintClasses;  // colour -> class index
};

Styles& styles() {
    static Styles s;
    return s;
}

std::string tintClass(int index) { return "privacy-tint-" + std::to_string(index); }

// One rule per colour in use; rebuilt when a new colour appears.
void reloadTints() {
    // load_from_data replaces the provider's earlier content, so the whole sheet is built again
    // from the table. Colour "#34c759" at index 0 yields rules for ".selected.privacy-tint-0" and
    // for the label inside it.
    auto& s = styles();
    std::string css;
    for (const auto& [color, index] : s.tintClasses) {
        css += "button.privacy-control.selected." + tintClass(index) + " { color: " + color +
               "; border-color: alpha(" + color + ", 0.65); background-color: alpha(" + color +
               ", 0.18); background-image: linear-gradient(to bottom, alpha(black, 0.12), "
               "transparent); box-shadow: none; }\n" +
               "button.privacy-control.selected." + tintClass(index) + " label { color: " + color +
               "; }\n";
    }
    s.tints->load_from_data(css);
}

}  // namespace

void installProtectionStyles() {
    auto& s = styles();
    // A set base marks the installation as done. Without a display nothing is created, so a later
    // call tries again.
    if (s.base) return;
    auto display = Gdk::Display::get_default();
    if (!display) return;
    s.base = Gtk::CssProvider::create();
    s.base->load_from_data(kBaseCss);
    s.tints = Gtk::CssProvider::create();
    Gtk::StyleContext::add_provider_for_display(display, s.base,
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    Gtk::StyleContext::add_provider_for_display(display, s.tints,
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void PrivacyControlStyle::apply(Gtk::Widget& button, bool selected, const std::string& color) {
    installProtectionStyles();
    auto& s = styles();
    // The size is read before insertion: the first colour gets index 0, the second 1. A known
    // colour keeps its index and leaves added false.
    auto [it, added] = s.tintClasses.emplace(color, static_cast<int>(s.tintClasses.size()));
    // tints is null until a display has been found, and reloadTints() dereferences it.
    if (added && s.tints) reloadTints();
    // Clearing the other tints first leaves one tint class on a widget that changes colour.
    for (const auto& [c, index] : s.tintClasses) button.remove_css_class(tintClass(index));
    button.add_css_class("privacy-control");
    button.add_css_class(tintClass(it->second));
    if (selected) {
        button.add_css_class("selected");
    } else {
        button.remove_css_class("selected");
    }
}

void setAccessibleHidden(Gtk::Widget& widget, bool hidden) {
    gtk_accessible_update_state(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_STATE_HIDDEN,
                                hidden ? TRUE : FALSE, -1);
}

}  // namespace morvela
