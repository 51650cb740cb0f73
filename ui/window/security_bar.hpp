// The security bar: the analysis-engine settings button, one chip per security module showing the
// active tab's result (a tap scans that module again), the screen-sharing chip and the public-IP
// chip.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <array>
#include <functional>
#include <string>

#include "analysis/records.hpp"

namespace morvela {

class BrowserView;
struct UserTelemetryInfo;
struct RemoteDesktopStatus;

// The headline number of a chip: the tracker count for surveillance when present, else the
// percent, else nothing.
std::string chipNumber(SecurityModule module, const ModuleResult& result);
// The public-IP chip's text for an address value.
std::string ipChipText(const std::string& ipAddress, const std::string& language);

class SecurityChip : public Gtk::Button {
public:
    SecurityChip(SecurityModule module, std::function<void()> action);
    void update(const ModuleResult& result, const std::string& language);

    SecurityModule module() const { return module_; }
    LightStatus status() const { return status_; }
    Gtk::Widget& dot() { return dot_; }
    std::string nameText() const { return name_.get_text(); }
    std::string numberText() const { return number_.get_visible() ? std::string(number_.get_text()) : std::string(); }

private:
    SecurityModule module_;
    std::function<void()> action_;
    Gtk::Box box_{Gtk::Orientation::HORIZONTAL, 4};
    Gtk::Box dot_;
    Gtk::Label name_;
    Gtk::Label number_;
    LightStatus status_ = LightStatus::pending;
    bool first_ = true;
};

class SecurityBar : public Gtk::Box {
public:
    explicit SecurityBar(BrowserView& view);
    void update();

    SecurityChip& chip(SecurityModule m) { return *chips_[static_cast<int>(m)]; }
    Gtk::Button& settingsButton() { return settings_; }
    Gtk::Button& screenChip() { return screen_; }
    Gtk::Button& ipChip() { return ip_; }
    std::string screenChipText() const { return screenLabel_.get_text(); }
    std::string ipChipText() const { return ipLabel_.get_text(); }
    std::string ipChipIcon() const { return ipIcon_; }
    std::string screenChipIcon() const { return screenIcon_; }

private:
    BrowserView& view_;
    Gtk::Button settings_;
    Gtk::Box settingsBox_{Gtk::Orientation::HORIZONTAL, 4};
    Gtk::Image settingsImage_;
    Gtk::Label settingsLabel_;
    Gtk::ScrolledWindow scroller_;
    Gtk::Box chipRow_{Gtk::Orientation::HORIZONTAL, 5};
    std::array<std::unique_ptr<SecurityChip>, 8> chips_;
    Gtk::Button screen_;
    Gtk::Box screenBox_{Gtk::Orientation::HORIZONTAL, 4};
    Gtk::Image screenImage_;
    Gtk::Label screenLabel_;
    Gtk::Button ip_;
    Gtk::Box ipBox_{Gtk::Orientation::HORIZONTAL, 4};
    Gtk::Image ipImage_;
    Gtk::Label ipLabel_;
    std::string screenIcon_, ipIcon_;
};

}  // namespace morvela
