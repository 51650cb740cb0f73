// The application: one window group "browser" whose every window shows a BrowserView. Closing
// the last window leaves the application running; launching Morvela again while it runs opens
// a new window in the running instance.
#pragma once

#include <gtkmm/application.h>

namespace morvela {

class KestrowaneApp : public Gtk::Application {
public:
    // `unique` false runs an instance of its own (tests), never handing off to a running one.
    static Glib::RefPtr<KestrowaneApp> create(bool unique = true);

    // Opens a new browser window with its own store and shows it.
    void openWindow();

protected:
    explicit KestrowaneApp(bool unique);
    void on_startup() override;
    void on_activate() override;
};

}  // namespace morvela
