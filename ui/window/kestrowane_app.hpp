// The application: one window group "browser" whose every window shows a BrowserView, and the
// menu bar whose commands act on the window in front. Closing the last window leaves the
// application running; launching Morvela again while it runs opens a new window in the running
// instance.
#pragma once

#include <giomm/menu.h>
#include <giomm/settings.h>
#include <gtkmm/application.h>

#include "core/browser_store.hpp"
#include "platform/observable.hpp"

namespace morvela {

class KestrowaneApp : public Gtk::Application {
public:
    // `unique` false runs an instance of its own (tests), never handing off to a running one.
    static Glib::RefPtr<KestrowaneApp> create(bool unique = true);

    // Opens a new browser window with its own store and shows it.
    void openWindow();
    // What the stores of windows opened from now on are given (tests: their own hosts file).
    void setWindowServices(BrowserStore::Services services) { windowServices_ = std::move(services); }

protected:
    explicit KestrowaneApp(bool unique);
    void on_startup() override;
    void on_activate() override;

private:
    void rebuildMenuBar();
    void followSystemColorScheme();
    // Tells the periodic services whether any browser window is open.
    void windowsChanged();

    SubscriptionBag settingsSubscriptions_;
    Glib::RefPtr<Gio::Settings> desktopInterface_;
    Glib::RefPtr<Gio::Menu> menuBar_;
    bool menuBarQueued_ = false;
    BrowserStore::Services windowServices_;
};

}  // namespace morvela
