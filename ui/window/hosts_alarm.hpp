// The full-window panel shown while enhanced readiness is on and the hosts file redirects a
// protected e-mail domain: why browsing is blocked, the offending lines, and two actions.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "protection/hosts_integrity_monitor.hpp"

namespace morvela {

class BrowserView;

// "/etc/hosts:<line>  <address>  <hostname>"
std::string hostsEntryText(const HostsOverride& entry);

// Shows a file selected in the file manager. Replaceable for tests.
using FileRevealer = std::function<void(const std::string& path)>;
void setFileRevealer(FileRevealer revealer);
void revealFile(const std::string& path);

class HostsAlarm : public Gtk::Box {
public:
    explicit HostsAlarm(BrowserView& view);
    void update();

    Gtk::Button& revealButton() { return reveal_; }
    Gtk::Button& checkAgainButton() { return checkAgain_; }
    std::vector<std::string> entryTexts() const;
    std::string titleText() const { return title_.get_text(); }
    std::string messageText() const { return message_.get_text(); }
    std::string hintText() const { return hint_.get_text(); }

private:
    BrowserView& view_;
    Gtk::Box column_{Gtk::Orientation::VERTICAL, 18};
    Gtk::Image icon_;
    Gtk::Label title_;
    Gtk::Label message_;
    Gtk::ScrolledWindow listScroller_;
    Gtk::Box list_{Gtk::Orientation::VERTICAL, 6};
    std::vector<std::unique_ptr<Gtk::Label>> rows_;
    std::vector<HostsOverride> shown_;
    Gtk::Box actions_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Button reveal_;
    Gtk::Button checkAgain_;
    Gtk::Label hint_;
};

}  // namespace morvela
