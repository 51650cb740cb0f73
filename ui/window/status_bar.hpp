// The bottom row: what the active tab is doing, its tracker events and traffic, the memory line
// with the budget menu, and the product label.
#pragma once

#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>

#include <array>
#include <cstdint>
#include <string>

namespace morvela {

class BrowserView;

// The budget choices of the memory menu, in megabytes.
inline constexpr std::array<int, 5> kMemoryBudgets = {512, 1024, 2048, 4096, 8192};

// A memory size in 1024-based units ("0 bytes", "512 KB", "1.2 GB").
std::string formatMemory(uint64_t bytes);
// "RAM ≥ 1.2 GB · budget 2048 MB · sleeping 3" and its Russian form.
std::string memoryLine(uint64_t measured, int limitMB, int sleeping, const std::string& language);
std::string trackerEventsTitle(std::size_t count, const std::string& language);

class StatusBar : public Gtk::Box {
public:
    explicit StatusBar(BrowserView& view);
    void update();

    std::string statusText() const { return status_.get_text(); }
    Gtk::Button& trackerButton() { return trackers_; }
    std::string trafficText() const { return traffic_.get_visible() ? std::string(traffic_.get_text()) : std::string(); }
    Gtk::MenuButton& memoryButton() { return memory_; }
    Glib::RefPtr<Gio::Menu> memoryMenu() const { return memoryMenu_; }
    std::string productText() const { return product_.get_text(); }
    // The menu's entries, also used by tests.
    void chooseBudget(int megabytes);
    void reclaimNow();

private:
    BrowserView& view_;
    Gtk::Label status_;
    Gtk::Button trackers_;
    Gtk::Label traffic_;
    Gtk::MenuButton memory_;
    Glib::RefPtr<Gio::Menu> memoryMenu_;
    Glib::RefPtr<Gio::SimpleActionGroup> actions_;
    std::string menuKey_;
    Gtk::Label product_;
};

}  // namespace morvela
