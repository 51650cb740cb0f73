#include "ui/window/kestrowane_app.hpp"

#include <giomm/settingsschemasource.h>
#include <glibmm/main.h>
#include <gtkmm/settings.h>

#include <gdkmm/clipboard.h>
#include <gdkmm/display.h>

#include "analysis/ai_page_analysis.hpp"
#include "core/settings_store.hpp"
#include "platform/window_presence.hpp"
#include "ui/window/browser_commands.hpp"
#include "ui/sheets/sheets.hpp"
#include "platform/startup.hpp"
#include "ui/window/browser_view.hpp"
#include "ui/window/first_frame.hpp"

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
    StartupTimeline::mark("gtk-ready");
    auto settings = SettingsStore::shared();
    // The window group keeps the application alive without windows, like a document app.
    hold();
    add_action("new-window", [this] { openWindow(); });
    // Closing the last window leaves the application running; this is how it ends. Nothing is
    // saved at exit: every change was written when it was made.
    add_action("quit", [this] { quit(); });
    BrowserCommands::installAccelerators(*this);
    followSystemColorScheme();
    registerSheets();
    // The text sent for AI analysis goes to the desktop clipboard, as the page never writes it.
    AIPageAnalysis::setClipboardWriter([](const std::string& text) {
        if (auto display = Gdk::Display::get_default()) display->get_clipboard()->set_text(text);
    });

    // The menu bar follows the interface language and the readiness switch's title.
    auto rebuildLater = [this](const auto&) {
        if (menuBarQueued_) return;
        menuBarQueued_ = true;
        Glib::signal_idle().connect_once([this] { rebuildMenuBar(); });
    };
    settingsSubscriptions_.add(settings->browserLanguage.source()(rebuildLater));
    settingsSubscriptions_.add(settings->enhancedReadinessEnabled.source()(rebuildLater));
    menuBar_ = Gio::Menu::create();
    rebuildMenuBar();
    set_menubar(menuBar_);
}

void KestrowaneApp::rebuildMenuBar() {
    menuBarQueued_ = false;
    auto settings = SettingsStore::shared();
    BrowserCommands::fillMenuBar(*menuBar_, settings->browserLanguage.get(),
                                 settings->enhancedReadinessEnabled.get());
}

// Plain GTK follows the theme but not the desktop's light/dark preference; take it from the
// desktop's interface settings when the desktop has them.
void KestrowaneApp::followSystemColorScheme() {
    auto source = Gio::SettingsSchemaSource::get_default();
    if (!source) return;
    auto schema = source->lookup("org.gnome.desktop.interface", true);
    if (!schema || !schema->has_key("color-scheme")) return;
    desktopInterface_ = Gio::Settings::create("org.gnome.desktop.interface");
    auto apply = [this] {
        auto gtkSettings = Gtk::Settings::get_default();
        if (!gtkSettings) return;
        const bool dark = desktopInterface_->get_string("color-scheme") == "prefer-dark";
        // Every assignment makes GTK load and parse its whole theme again, even one that changes
        // nothing; at start-up that cost stood before the first frame.
        if (gtkSettings->property_gtk_application_prefer_dark_theme().get_value() != dark) {
            gtkSettings->property_gtk_application_prefer_dark_theme() = dark;
        }
    };
    desktopInterface_->signal_changed("color-scheme").connect([apply](const Glib::ustring&) { apply(); });
    apply();
}

void KestrowaneApp::on_activate() { openWindow(); }

void KestrowaneApp::openWindow() {
    auto* window = new BrowserView(windowServices_);
    // Closing hides the window; once hidden it leaves the application and is deleted, which
    // releases its store with everything the store owns.
    window->set_hide_on_close(true);
    window->signal_hide().connect([this, window] {
        remove_window(*window);
        windowsChanged();
        // Not inside the window's own signal emission.
        Glib::signal_idle().connect_once([window] { delete window; });
    });
    add_window(*window);
    releaseStartupAfterFirstFrame(GTK_WIDGET(window->gobj()));
    windowsChanged();
    window->present();
}

void KestrowaneApp::windowsChanged() {
    bool any = false;
    for (auto* w : get_windows()) any = any || dynamic_cast<BrowserView*>(w) != nullptr;
    WindowPresence::setAnyOpen(any);
}

}  // namespace morvela
