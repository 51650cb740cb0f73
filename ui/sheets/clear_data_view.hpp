// The sheet in which the user picks the kinds of browsing data to delete and deletes them in one
// step: history, cookies and site storage, cached files, bookmarks and the saved AI key. The
// window's store and the keyring do the deleting; the sheet gathers the choice, starts the work
// and closes itself when the work is done. Open tabs, downloads and settings are never touched.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>

#include <memory>
#include <string>

#include "core/browser_store.hpp"
#include "ui/sheets/sheet_window.hpp"

namespace morvela {

class ClearDataView : public SheetView {
public:
    // What the switches select. Every opening starts from history, cookies and cache on,
    // bookmarks and keys off.
    struct Choice {
        bool history = true;
        bool cookies = true;
        bool cache = true;
        bool bookmarks = false;
        bool keys = false;
    };

    explicit ClearDataView(std::shared_ptr<BrowserStore> store);

    void update(BrowserView& view) override;
    // Redraws the texts in `language` (what update() takes from the window).
    void show(const std::string& language);
    std::string title(const std::string& language) const override;
    int width() const override { return 460; }
    int height() const override { return -1; }  // as high as the content needs
    Gtk::Widget* defaultWidget() override { return &clear_; }

    // "Clear Data": starts the deletion with the switches as they stand when the task runs,
    // and dismisses the sheet once it is done. Pressing it again starts another task.
    void clearData();

    Gtk::CheckButton& historySwitch() { return history_; }
    Gtk::CheckButton& cookiesSwitch() { return cookies_; }
    Gtk::CheckButton& cacheSwitch() { return cache_; }
    Gtk::CheckButton& bookmarksSwitch() { return bookmarks_; }
    Gtk::CheckButton& keysSwitch() { return keys_; }
    Gtk::Button& cancelButton() { return cancel_; }
    Gtk::Button& clearButton() { return clear_; }
    std::string headerTitle() const { return titleLabel_.get_text(); }
    std::string noteText() const { return note_.get_text(); }

private:
    void bind(Gtk::CheckButton& button, bool Choice::*field);

    std::weak_ptr<BrowserStore> store_;
    // Shared with running tasks, which read it after the sheet may have closed.
    std::shared_ptr<Choice> choice_ = std::make_shared<Choice>();
    // Running tasks dismiss the sheet only while this lives.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    Gtk::Label titleLabel_;
    Gtk::CheckButton history_;
    Gtk::CheckButton cookies_;
    Gtk::CheckButton cache_;
    Gtk::CheckButton bookmarks_;
    Gtk::CheckButton keys_;
    Gtk::Label note_;
    Gtk::Box buttons_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Box spacer_;
    Gtk::Button cancel_;
    Gtk::Button clear_;
};

}  // namespace morvela
