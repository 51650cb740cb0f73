#include "ui/window/browser_view.hpp"

#include <glibmm/main.h>

namespace morvela {

BrowserView::BrowserView() {
    set_title("Morvela");
    set_default_size(1200, 820);

    store_ = BrowserStore::create();
    // Closing the last tab closes this store's own window, on the next turn so the store is not
    // released while it is still inside closeTab.
    store_->closeWindow = [this, alive = std::weak_ptr<bool>(alive_)] {
        Glib::signal_idle().connect_once([this, alive] {
            if (alive.lock()) close();
        });
    };

    root_.set_margin(12);
    root_.set_spacing(8);
    tabTitle_.set_halign(Gtk::Align::START);
    tabTitle_.set_use_markup(false);
    status_.set_halign(Gtk::Align::START);
    status_.set_use_markup(false);
    address_.set_hexpand(true);
    address_.signal_changed().connect([this] {
        if (address_.get_text().raw() != store_->addressText.get()) store_->addressText = address_.get_text();
    });
    root_.append(tabTitle_);
    root_.append(address_);
    root_.append(status_);
    set_child(root_);

    storeChanges_ = store_->objectWillChange.connect([this] { scheduleRefresh(); });
    refresh();
}

BrowserView::~BrowserView() {
    *alive_ = false;
    storeChanges_.reset();
}

// Announcements come before the change; redraw once on the next idle turn.
void BrowserView::scheduleRefresh() {
    if (refreshQueued_) return;
    refreshQueued_ = true;
    Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.lock()) return;
        refreshQueued_ = false;
        refresh();
    });
}

void BrowserView::refresh() {
    auto tab = store_->activeTab();
    tabTitle_.set_text(tab ? tab->title.get() : std::string());
    status_.set_text(tab ? tab->statusText.get() : std::string());
    if (address_.get_text().raw() != store_->addressText.get()) address_.set_text(store_->addressText.get());
}

}  // namespace morvela
