// The window of one browser window group member: it owns the window's BrowserStore for its whole
// life and redraws from the store's announcements.
#pragma once

#include <gtkmm/applicationwindow.h>
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <memory>

#include "core/browser_store.hpp"

namespace morvela {

class BrowserView : public Gtk::ApplicationWindow {
public:
    BrowserView();
    ~BrowserView() override;

    const std::shared_ptr<BrowserStore>& store() const { return store_; }

private:
    void scheduleRefresh();
    void refresh();

    std::shared_ptr<BrowserStore> store_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool refreshQueued_ = false;
    Gtk::Box root_{Gtk::Orientation::VERTICAL};
    Gtk::Entry address_;
    Gtk::Label tabTitle_;
    Gtk::Label status_;
    Subscription storeChanges_;
};

}  // namespace morvela
