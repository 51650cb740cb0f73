// Small helpers the rows share: style classes and texts set only when they change, and what
// assistive technologies read from a widget.
#pragma once

#include <gtk/gtk.h>
#include <gtkmm/label.h>
#include <gtkmm/widget.h>

#include <string>

namespace morvela::ui {

inline void setClass(Gtk::Widget& w, const char* cls, bool on) {
    if (on) {
        w.add_css_class(cls);
    } else {
        w.remove_css_class(cls);
    }
}

// Plain text (never markup), set only when it differs, so a redraw does not disturb the label.
inline void setText(Gtk::Label& label, const std::string& text) {
    if (label.get_text().raw() != text) label.set_text(text);
}

// A tooltip, set only when it differs: GTK asks the display server where the pointer is for every
// change of a shown widget's tooltip, which each refresh of the rows would otherwise pay again.
inline void setTooltip(Gtk::Widget& w, const std::string& text) {
    if (w.get_tooltip_text().raw() != text) w.set_tooltip_text(text);
}

inline void setAccessibleLabel(Gtk::Widget& w, const std::string& label) {
    gtk_accessible_update_property(GTK_ACCESSIBLE(w.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   label.c_str(), -1);
}

inline void setAccessibleDescription(Gtk::Widget& w, const std::string& text) {
    gtk_accessible_update_property(GTK_ACCESSIBLE(w.gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                   text.c_str(), -1);
}

inline void setAccessiblePressed(Gtk::Widget& w, bool pressed) {
    gtk_accessible_update_state(GTK_ACCESSIBLE(w.gobj()), GTK_ACCESSIBLE_STATE_PRESSED,
                                pressed ? GTK_ACCESSIBLE_TRISTATE_TRUE : GTK_ACCESSIBLE_TRISTATE_FALSE,
                                -1);
}

}  // namespace morvela::ui
