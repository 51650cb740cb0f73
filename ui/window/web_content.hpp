// The web content area: the start page of the active tab, or the web view of the active tab.
// Every awake page tab keeps its web view here as one page of a stack; switching tabs only
// changes which page is visible, so nothing reloads. Sleeping, closing or returning a tab to the
// start page removes its web view.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <map>
#include <memory>
#include <string>

#include "core/browser_engine.hpp"
#include "ui/window/start_page.hpp"

namespace morvela {

class BrowserView;

class WebContent : public Gtk::Stack {
public:
    explicit WebContent(BrowserView& view);
    ~WebContent() override;

    void update();

    StartPageView& startPage() { return startPage_; }
    // Ids of the tabs whose web views are in the window.
    std::vector<std::string> hostedTabIDs() const;
    // The web view widget placed for a tab, or null.
    GtkWidget* hostedView(const std::string& tabID) const;
    // "start", "blank" or the id of the tab whose web view is visible.
    std::string visiblePage() const;

private:
    // One placed web view (the web-view host of a tab).
    struct WebViewHost {
        std::weak_ptr<BrowserEngine> engine;
        GtkWidget* view = nullptr;  // referenced while placed
    };
    void place(const std::string& tabID, const std::shared_ptr<BrowserEngine>& engine);
    void removeHost(const std::string& tabID);

    BrowserView& view_;
    // The start page scrolls when the window is lower than the page, so it never holds the
    // window open.
    Gtk::ScrolledWindow startScroller_;
    StartPageView startPage_;
    Gtk::Box blank_;
    std::map<std::string, WebViewHost> hosts_;
    bool startShown_ = false;
};

}  // namespace morvela
