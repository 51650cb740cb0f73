// The optional bookmarks row: one small menu per bookmark (open, open in a new tab, delete), or a
// hint how to add one. The row scrolls sideways; titles are shown whole.
#pragma once

#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <string>
#include <vector>

#include "core/bookmarks_history.hpp"

namespace morvela {

class BrowserView;

class BookmarkMenu : public Gtk::MenuButton {
public:
    BookmarkMenu(BrowserView& view, BookmarkItem item);
    const BookmarkItem& item() const { return item_; }
    void setLanguage(const std::string& language);
    Glib::RefPtr<Gio::Menu> menu() const { return menu_; }
    // The entries' actions, also used by tests.
    void openHere();
    void openInNewTab();
    void remove();

private:
    BrowserView& view_;
    BookmarkItem item_;
    Gtk::Box box_{Gtk::Orientation::HORIZONTAL, 4};
    Gtk::Image star_;
    Gtk::Label title_;
    Glib::RefPtr<Gio::Menu> menu_;
    Glib::RefPtr<Gio::SimpleActionGroup> actions_;
};

class BookmarksBar : public Gtk::ScrolledWindow {
public:
    explicit BookmarksBar(BrowserView& view);
    void update();

    std::vector<BookmarkMenu*> menus() const;
    bool hintShown() const { return hint_.get_visible(); }
    std::string hintText() const { return hint_.get_text(); }

private:
    BrowserView& view_;
    Gtk::Box row_{Gtk::Orientation::HORIZONTAL, 4};
    Gtk::Label hint_;
    std::vector<std::unique_ptr<BookmarkMenu>> menus_;
    std::vector<BookmarkItem> shown_;
    std::string language_;
};

}  // namespace morvela
