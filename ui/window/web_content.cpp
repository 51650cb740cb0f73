/*
 * Keeps a GTK stack in step with the store's tabs. Each update() works out which tabs should have
 * a web view, drops the hosts that no longer fit, places the new ones and only then picks the
 * visible page, so the choice rests on hosts_ as it now stands. Stack pages are named "blank",
 * "start" or "tab-" plus the tab id, and hosts_ holds one extra reference to each placed widget.
 */
#include "ui/window/web_content.hpp"

#include "ui/window/browser_view.hpp"
#include "ui/window/engine_bridge.hpp"

namespace morvela {

WebContent::WebContent(BrowserView& view) : view_(view), startPage_(*view.store()) {
    add_css_class("morvela-webcontent");
    set_hexpand(true);
    set_vexpand(true);
    set_transition_type(Gtk::StackTransitionType::NONE);
    // Hidden web views keep the size of the visible one.
    set_hhomogeneous(true);
    set_vhomogeneous(true);
    add(blank_, "blank");
    startScroller_.set_policy(Gtk::PolicyType::AUTOMATIC, Gtk::PolicyType::AUTOMATIC);
    startScroller_.set_child(startPage_);
    add(startScroller_, "start");
    set_visible_child("blank");
}

// Each host is undone in two steps: the stack lets go of its child, then the reference taken in
// place() is dropped.
WebContent::~WebContent() {
    for (auto& [id, host] : hosts_) {
        gtk_stack_remove(gobj(), host.view);
        g_object_unref(host.view);
    }
    hosts_.clear();
}

// Does nothing when the engine gives no web view. The host is then not recorded, so the next
// update() tries again and the tab shows "blank" until one succeeds.
void WebContent::place(const std::string& tabID, const std::shared_ptr<BrowserEngine>& engine) {
    WebKitWebView* webView = ui::webViewOf(engine);
    if (!webView) return;
    GtkWidget* widget = GTK_WIDGET(webView);
    if (gtk_widget_get_parent(widget)) return;  // placed elsewhere; never steal it
    // This reference is paired with the unref in removeHost() or the destructor. It keeps the
    // widget valid after the stack has dropped its own.
    g_object_ref(widget);
    gtk_widget_set_hexpand(widget, TRUE);
    gtk_widget_set_vexpand(widget, TRUE);
    gtk_stack_add_named(gobj(), widget, ("tab-" + tabID).c_str());
    hosts_[tabID] = WebViewHost{engine, widget};
}

void WebContent::removeHost(const std::string& tabID) {
    auto it = hosts_.find(tabID);
    if (it == hosts_.end()) return;
    // The widget may have left this stack by other means, and gtk_stack_remove accepts only a
    // child of the stack. The reference is ours in either case and is dropped below.
    if (gtk_widget_get_parent(it->second.view) == GTK_WIDGET(gobj())) {
        gtk_stack_remove(gobj(), it->second.view);
    }
    g_object_unref(it->second.view);
    hosts_.erase(it);
}

void WebContent::update() {
    auto store = view_.store();

    // One host per tab that is awake and not on the start page; its web view is fixed while the
    // tab keeps its engine.
    std::map<std::string, std::shared_ptr<BrowserTab>> wanted;
    for (const auto& tab : store->tabs.get()) {
        if (!tab->isSuspended.get() && !tab->isStartPage.get()) wanted[tab->id] = tab;
    }
    // The next iterator is taken first because removeHost() erases the current entry. Stale hosts
    // go before new ones are placed, so a tab with a new engine can reuse its page name.
    for (auto it = hosts_.begin(); it != hosts_.end();) {
        auto next = std::next(it);
        auto w = wanted.find(it->first);
        const bool engineChanged =
            w != wanted.end() && it->second.engine.lock() != w->second->residentEngine;
        if (w == wanted.end() || engineChanged) removeHost(it->first);
        it = next;
    }
    for (const auto& [id, tab] : wanted) {
        if (hosts_.count(id)) continue;
        // Placing a host creates the tab's engine when it has none.
        if (auto engine = tab->engine()) place(id, engine);
    }

    // An active tab without a host, such as a sleeping one, falls back to "blank".
    auto active = store->activeTab();
    std::string page = "blank";
    if (active && active->isStartPage.get()) {
        page = "start";
    } else if (active && hosts_.count(active->id)) {
        page = "tab-" + active->id;
    }
    const bool startNow = page == "start";
    // The query is empty whenever the start page comes into view.
    if (startNow && !startShown_) startPage_.resetQuery();
    // Remembering the last state limits the reset to the moment of arrival, so an update while the
    // start page is open keeps what was typed.
    startShown_ = startNow;
    if (startNow) startPage_.update();
    if (get_visible_child_name().raw() != page) set_visible_child(page);
}

std::vector<std::string> WebContent::hostedTabIDs() const {
    std::vector<std::string> ids;
    for (const auto& [id, host] : hosts_) ids.push_back(id);
    return ids;
}

GtkWidget* WebContent::hostedView(const std::string& tabID) const {
    auto it = hosts_.find(tabID);
    return it == hosts_.end() ? nullptr : it->second.view;
}

// Strips the four characters of "tab-": "tab-7" gives "7", while "start" and "blank" come back
// unchanged.
std::string WebContent::visiblePage() const {
    const std::string name = const_cast<WebContent*>(this)->get_visible_child_name();
    return name.rfind("tab-", 0) == 0 ? name.substr(4) : name;
}

}  // namespace morvela
