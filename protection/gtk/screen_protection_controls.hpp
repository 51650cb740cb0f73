// The user's controls for screen protection: the state button (compact in the navigation bar,
// full on the shield cover and in the settings sheet) and its options sheet.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>

#include "platform/observable.hpp"
#include "protection/gtk/idle_refresh.hpp"
#include "protection/screen_protection.hpp"

namespace morvela {

class ScreenProtectionOptions;

// Shows whether protection is on. Pressed while on, it opens the options sheet; pressed while
// suspended or off, it switches protection on at once (switching off always takes the sheet).
class ScreenProtectionButton : public Gtk::Button {
public:
    ScreenProtectionButton(
        std::string language, bool compact,
        std::shared_ptr<ScreenProtection> protection = ScreenProtection::shared());
    ~ScreenProtectionButton() override;

    void setLanguage(std::string language);

    // What the button shows now.
    std::string title() const { return label_.get_text(); }
    std::string iconName() const;
    // The options sheet while it is open, else nullptr.
    ScreenProtectionOptions* options() const { return options_.get(); }

protected:
    void on_clicked() override;

private:
    void refresh();
    void closeOptions();

    std::shared_ptr<ScreenProtection> protection_;
    std::string language_;
    bool compact_;
    Gtk::Box content_{Gtk::Orientation::HORIZONTAL, 5};
    Gtk::Image image_;
    Gtk::Label label_;
    std::unique_ptr<ScreenProtectionOptions> options_;
    sigc::connection optionsHidden_;
    IdleRefresh redraw_{[this] { refresh(); }};
    Subscription changes_;
};

// The explicit consent before protection is switched off for good.
class PermanentDisableConsent : public Gtk::Window {
public:
    PermanentDisableConsent(Gtk::Window& parent, const std::string& language);
    sigc::signal<void()> agreed;

    Gtk::Button& cancelButton() { return cancel_; }
    Gtk::Button& agreeButton() { return agree_; }

private:
    Gtk::Box box_{Gtk::Orientation::VERTICAL, 12};
    Gtk::Label title_;
    Gtk::Label message_;
    Gtk::Box actions_{Gtk::Orientation::HORIZONTAL, 8};
    Gtk::Button cancel_;
    Gtk::Button agree_;
};

// The options sheet: explanation and state; add a capture application; suspend for 5 to 100
// minutes; disable permanently after consent; enable now; hide content now; close.
class ScreenProtectionOptions : public Gtk::Window {
public:
    ScreenProtectionOptions(std::string language, std::shared_ptr<ScreenProtection> protection);
    ~ScreenProtectionOptions() override;

    std::string statusText() const { return status_.get_text(); }
    std::string stepperText() const { return stepperLabel_.get_text(); }
    Gtk::SpinButton& stepper() { return stepper_; }
    Gtk::Button& suspendButton() { return suspend_; }
    Gtk::Button& disablePermanentlyButton() { return disablePermanently_; }
    Gtk::Button& enableNowButton() { return enableNow_; }
    Gtk::Button& hideNowButton() { return hideNow_; }
    Gtk::Button& closeButton() { return close_; }
    Gtk::Button& addApplicationButton() { return addApplication_; }
    // Registers the file the user chose as a capture application; a refusal is explained under
    // the button.
    void registerChosenFile(const std::string& path);
    // The explanation of the last refusal; empty while there is none.
    std::string registrationNoteText() const;
    // The consent alert while it is open, else nullptr.
    PermanentDisableConsent* consent() const { return consent_.get(); }

private:
    void refresh();
    void chooseApplication();
    int minutes() const { return stepper_.get_value_as_int(); }

    std::shared_ptr<ScreenProtection> protection_;
    std::string language_;
    Gtk::ScrolledWindow scroller_;
    Gtk::Box rows_{Gtk::Orientation::VERTICAL, 18};
    Gtk::Label title_;
    Gtk::Label status_;
    Gtk::Label explanation_;
    Gtk::Button addApplication_;
    Gtk::Label registrationNote_;
    Gtk::Box stepperRow_{Gtk::Orientation::HORIZONTAL, 8};
    Gtk::Label stepperLabel_;
    Gtk::SpinButton stepper_;
    Gtk::Button suspend_;
    Gtk::Button disablePermanently_;
    Gtk::Box enableRow_{Gtk::Orientation::HORIZONTAL, 8};
    Gtk::Button enableNow_;
    Gtk::Button hideNow_;
    Gtk::Button close_;
    Glib::RefPtr<Gtk::FileChooserNative> chooser_;
    std::unique_ptr<PermanentDisableConsent> consent_;
    IdleRefresh redraw_{[this] { refresh(); }};
    Subscription changes_;
};

}  // namespace morvela
