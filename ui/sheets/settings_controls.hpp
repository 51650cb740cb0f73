// Small pieces the sheets share for controls that are redrawn on every window change.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

#include "ui/window/widget_helpers.hpp"

namespace morvela::ui {

// Sets a button's (or check button's) text only when it differs, so a redraw does not disturb it.
template <class LabelledButton>
void setLabel(LabelledButton& button, const std::string& text) {
    if (button.get_label().raw() != text) button.set_label(text);
}

// Sets a check button's state only when it differs, like setLabel for its text.
inline void setActive(Gtk::CheckButton& check, bool on) {
    if (check.get_active() != on) check.set_active(on);
}

// The small grey note under a control: plain text (never markup), wrapped, aligned to the start.
inline void styleNote(Gtk::Label& label) {
    label.add_css_class("morvela-caption");
    label.add_css_class("dim-label");
    label.set_use_markup(false);
    label.set_wrap(true);
    label.set_xalign(0);
}

// A labelled switch bound to one value. `changed` runs only for the user's changes, never for
// `show`, which draws a value without writing it anywhere.
class BoundSwitch : public Gtk::CheckButton {
public:
    explicit BoundSwitch(std::function<void(bool)> changed) : changed_(std::move(changed)) {
        signal_toggled().connect([this] {
            if (!syncing_ && changed_) changed_(get_active());
        });
    }

    void show(bool on, const std::string& text) {
        setLabel(*this, text);
        syncing_ = true;
        setActive(*this, on);
        syncing_ = false;
    }

private:
    std::function<void(bool)> changed_;
    bool syncing_ = false;
};

}  // namespace morvela::ui
