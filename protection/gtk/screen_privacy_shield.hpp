// Hides window content while screen protection requires it. Two pieces:
//
// - WindowPrivacyProbe follows the window it sits in. While protection is enabled it blacks out
//   its area whenever the application is not active, its window is not the active one, or Shift
//   and Super are both held; it reports the capture chord to screen protection and swallows
//   Shift+Super+3, +4 and +5 (the screenshot keys) while the window is active.
// - ScreenPrivacyShield wraps a view's whole content. While protection is enabled and a capture
//   application runs, the chord's hiding window is open or the user hid the content, the
//   content becomes transparent, untouchable and hidden from assistive technologies, and a
//   black cover explains why and offers the protection button (and "Show content" after a
//   manual hide). It lays its own probe over everything.
//
// Usage: the main window, each sheet and the workspace put their content into a shield and the
// shield into their window:
//     auto* shield = Gtk::make_managed<ScreenPrivacyShield>(language);
//     shield->setContent(content);
//     window.set_child(*shield);
// and call shield->setLanguage(code) when the interface language changes.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>

#include "platform/observable.hpp"
#include "protection/gtk/idle_refresh.hpp"
#include "protection/gtk/screen_protection_controls.hpp"
#include "protection/screen_protection.hpp"

namespace morvela {

class WindowPrivacyProbe : public Gtk::Box {
public:
    explicit WindowPrivacyProbe(
        std::shared_ptr<ScreenProtection> protection = ScreenProtection::shared());
    ~WindowPrivacyProbe() override;

    // Protection's enabled state as the shield last saw it; re-evaluates the cover.
    void setEnabled(bool enabled);
    // Recomputes the chord from the keyboard's current modifiers and shows or hides the cover.
    void refreshCover(bool forceInactive = false);

    // Key handling, as the window's key controller delivers it. Returns true when the event is
    // swallowed. `keycode` is the hardware key code.
    bool handleKeyPress(guint keycode, Gdk::ModifierType state);
    void handleModifiers(Gdk::ModifierType state);

    bool coverShown() const { return cover_.get_visible(); }
    bool attached() const { return window_ != nullptr; }
    bool applicationActive() const { return applicationActive_; }
    bool windowKey() const { return windowKey_; }

    // Shift and Super both present (other modifiers may be held as well).
    static bool isCaptureChord(Gdk::ModifierType state);
    // The application counts as active while any of its windows is.
    static bool anyWindowActive();

private:
    void attach();
    void detach();
    void activityChanged();
    void sampleActivity();
    void applyCover(bool forceInactive);
    // The screenshot keys 3, 4 and 5, by their place on the keyboard (hardware keycode).
    static bool isScreenshotKey(guint keycode);
    bool currentChordHeld() const;

    std::shared_ptr<ScreenProtection> protection_;
    bool enabled_ = true;
    Gtk::Window* window_ = nullptr;  // valid from realize to unrealize
    Gtk::Box cover_;
    Glib::RefPtr<Gtk::EventControllerKey> keys_;
    sigc::connection activeChanged_;
    Subscription focusTimer_;
    bool chordHeld_ = false;
    bool applicationActive_ = false;
    bool windowKey_ = false;
};

class ScreenPrivacyShield : public Gtk::Overlay {
public:
    explicit ScreenPrivacyShield(
        std::string language = "en",
        std::shared_ptr<ScreenProtection> protection = ScreenProtection::shared());
    ~ScreenPrivacyShield() override;

    // The wrapped content (not owned; pass a managed widget or keep it alive).
    void setContent(Gtk::Widget& content);
    void setLanguage(std::string language);

    // Whether the content is hidden behind the cover now.
    bool contentHidden() const { return hidden_; }
    WindowPrivacyProbe& probe() { return probe_; }
    ScreenProtectionButton& protectionButton() { return button_; }
    Gtk::Button& showContentButton() { return showContent_; }
    std::string captureText() const { return capture_.get_text(); }

private:
    void refresh();

    std::shared_ptr<ScreenProtection> protection_;
    std::string language_;
    Gtk::Widget* content_ = nullptr;
    bool hidden_ = false;
    Gtk::Box cover_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Box stack_{Gtk::Orientation::VERTICAL, 18};
    Gtk::Image symbol_;
    Gtk::Label title_;
    Gtk::Label line_;
    Gtk::Label capture_;
    Gtk::Label note_;
    ScreenProtectionButton button_;
    Gtk::Button showContent_;
    WindowPrivacyProbe probe_;
    IdleRefresh redraw_{[this] { refresh(); }};
    Subscription changes_;
};

}  // namespace morvela
