// The menu-bar commands and the window menu as menu models over the window's win.* actions, and
// the keyboard accelerators of those actions. Every command acts on the window that is in front
// (the menu bar) or on its own window (the window menu). Titles follow the interface language;
// the models are rebuilt when it or the enhanced-readiness switch changes.
#pragma once

#include <giomm/menu.h>
#include <gtkmm/application.h>

#include <string>
#include <vector>

namespace morvela::BrowserCommands {

struct Accelerator {
    std::string action;                // "win.new-tab"
    std::vector<std::string> accels;   // first one is shown in menus
};

// Every accelerator of the window's and the application's actions.
const std::vector<Accelerator>& accelerators();
void installAccelerators(Gtk::Application& app);

// The application's menu bar: File, Edit, Navigate, Bookmarks and Veritaglass. Fills `bar` in
// place: open windows show the application's one menu-bar model and follow its changes.
void fillMenuBar(Gio::Menu& bar, const std::string& language, bool readinessEnabled);
// The window menu behind the navigation bar's ellipsis button.
Glib::RefPtr<Gio::Menu> windowMenu(const std::string& language, bool readinessEnabled);

// The readiness switch's title.
std::string readinessTitle(const std::string& language, bool readinessEnabled);

}  // namespace morvela::BrowserCommands
