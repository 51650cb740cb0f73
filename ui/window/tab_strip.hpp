// The top row of a browser window: the tab logo, one tab button per tab, the new-tab button and,
// when the tabs do not fit, previous and next buttons and a menu of every tab.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/picture.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>
#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/browser_tab.hpp"

namespace morvela {

class BrowserView;

// The width rule of the strip: the tabs get T = max(W - 156, 120); they overflow when
// n * 154 + 36 > T; the scrolling row is min(n * 154 + 36, T) wide.
struct TabStripLayout {
    bool overflow = false;
    int rowWidth = 0;
};
TabStripLayout tabStripLayout(int stripWidth, int tabCount);

// One tab: status icon, title, close button; a tap selects, the context menu keeps it awake or
// closes it.
class TabButton : public Gtk::Box {
public:
    TabButton(std::shared_ptr<BrowserTab> tab, std::function<void()> select,
              std::function<void()> close);
    ~TabButton() override;

    void update(bool selected, const std::string& language);
    const std::shared_ptr<BrowserTab>& tab() const { return tab_; }

    // What a tap, the close button and the context-menu entries do (also used by tests).
    void tap() { select_(); }
    Gtk::Button& closeButton() { return close_; }
    void toggleKeepAwake();
    // The icon shown: "spinner" while loading, else the icon name.
    std::string statusIcon() const;
    std::string titleText() const { return title_.get_text(); }
    Glib::RefPtr<Gio::Menu> contextMenu() const { return menu_; }

private:
    std::shared_ptr<BrowserTab> tab_;
    std::function<void()> select_;
    std::function<void()> close_fn_;
    Gtk::Stack icon_;
    Gtk::Spinner spinner_;
    Gtk::Image image_;
    Gtk::Label title_;
    Gtk::Box spacer_;
    Gtk::Button close_;
    Glib::RefPtr<Gio::Menu> menu_;
    Glib::RefPtr<Gio::SimpleActionGroup> actions_;
    Gtk::PopoverMenu popover_;
    std::string menuKey_;
};

class TabStrip : public Gtk::Widget {
public:
    explicit TabStrip(BrowserView& view);
    ~TabStrip() override;

    void update();

    // Facts for tests.
    bool overflowing() const { return layout_.overflow; }
    int rowWidth() const { return layout_.rowWidth; }
    std::vector<TabButton*> buttons() const;
    Gtk::Button& previousButton() { return prev_; }
    Gtk::Button& nextButton() { return next_; }
    Gtk::Button& newTabButton() { return newTab_; }
    Glib::RefPtr<Gio::Menu> tabMenu() const { return tabMenu_; }
    Gtk::MenuButton& tabMenuButton() { return menuButton_; }
    double scrollOffset() const;
    double visibleRowWidth() const;
    // The horizontal centre of the button of `tabID` in the row's content coordinates.
    std::optional<double> buttonCentre(const std::string& tabID) const;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    void rebuildButtons();
    void rebuildMenu();
    void scrollToActive();

    BrowserView& view_;
    Gtk::Picture logo_;
    Gtk::Button prev_;
    Gtk::ScrolledWindow scroller_;
    Gtk::Box row_{Gtk::Orientation::HORIZONTAL, 4};
    Gtk::Button newTab_;
    Gtk::Button next_;
    Gtk::MenuButton menuButton_;
    Glib::RefPtr<Gio::Menu> tabMenu_;
    Glib::RefPtr<Gio::SimpleActionGroup> menuActions_;
    std::vector<std::unique_ptr<TabButton>> buttons_;
    std::vector<std::string> shownIDs_;
    std::string menuKey_;
    std::optional<std::string> lastActiveID_;
    std::optional<std::string> pendingScroll_;
    bool initialised_ = false;
    sigc::connection scrollQueued_;
    TabStripLayout layout_;
    int width_ = 0;
};

}  // namespace morvela
