#include "ui/window/kestrowane_app.hpp"

#include <glibmm/main.h>

#include "core/settings_store.hpp"
#include "ui/window/browser_view.hpp"

namespace morvela {

KestrowaneApp::KestrowaneApp(bool unique)
    : Gtk::Application("com.ambertholm.morvela",
                       unique ? Gio::Application::Flags::DEFAULT_FLAGS
                              : Gio::Application::Flags::NON_UNIQUE) {}

Glib::RefPtr<KestrowaneApp> KestrowaneApp::create(bool unique) {
    return Glib::make_refptr_for_instance<KestrowaneApp>(new KestrowaneApp(unique));
}

void KestrowaneApp::on_startup() {
    Gtk::Application::on_startup();
    SettingsStore::shared();
    // The window group keeps the application alive without windows, like a document app.
    hold();
    add_action("new-window", [this] { openWindow(); });
    set_accel_for_action("app.new-window", "<Control><Shift>n");
}

void KestrowaneApp::on_activate() { openWindow(); }

void KestrowaneApp::openWindow() {
    auto* window = new BrowserView();
    // Closing hides the window; once hidden it leaves the application and is deleted, which
    // releases its store with everything the store owns.
    window->set_hide_on_close(true);
    window->signal_hide().connect([this, window] {
        remove_window(*window);
        // Not inside the window's own signal emission.
        Glib::signal_idle().connect_once([window] { delete window; });
    });
    add_window(*window);
    window->present();
}

}  // namespace morvela
