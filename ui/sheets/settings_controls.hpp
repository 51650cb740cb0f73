// Small pieces the settings sheets share for controls that are redrawn on every window change.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>

#include <functional>
#include <string>

#include "ui/window/widget_helpers.hpp"

namespace morvela::ui {

// Sets a button's text only when it differs, so a redraw does not disturb the button.
inline void setLabel(Gtk::Button& button, const std::string& text) {
    if (button.get_label().raw() != text) button.set_label(text);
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
        if (get_label().raw() != text) set_label(text);
        syncing_ = true;
        if (get_active() != on) set_active(on);
        syncing_ = false;
    }

private:
    std::function<void(bool)> changed_;
    bool syncing_ = false;
};

}  // namespace morvela::ui
