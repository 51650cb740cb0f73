// The window of one browser window group member. It owns the window's BrowserStore for its whole
// life, stacks the bars above and below the web content, lays the hosts alarm over everything
// while it is due, offers the window's commands as win.* actions and presents the window's
// sheets. Everything shown is redrawn from the store, which announces every change.
#pragma once

#include <giomm/menu.h>
#include <giomm/simpleaction.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/box.h>
#include <gtkmm/overlay.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/browser_store.hpp"
#include "ui/sheets/sheet_window.hpp"
#include "ui/window/bookmarks_bar.hpp"
#include "ui/window/hosts_alarm.hpp"
#include "ui/window/navigation_bar.hpp"
#include "ui/window/security_bar.hpp"
#include "ui/window/status_bar.hpp"
#include "ui/window/strips.hpp"
#include "ui/window/tab_strip.hpp"
#include "ui/window/web_content.hpp"

namespace morvela {

class ScreenPrivacyShield;

class BrowserView : public Gtk::ApplicationWindow {
public:
    BrowserView();
    explicit BrowserView(const BrowserStore::Services& services);
    ~BrowserView() override;

    const std::shared_ptr<BrowserStore>& store() const { return store_; }
    SettingsStore& settings() const { return *store_->settings; }
    // The interface-language code of the moment.
    std::string language() const { return store_->settings->browserLanguage.get(); }

    // The AI workspace sheet's flag.
    bool showWorkspace() const { return showWorkspace_; }
    void setShowWorkspace(bool show);
    // Opens another window of the window group.
    void openWindow();
    // Moves the keyboard focus into the address field.
    void focusAddressField();

    // Redraws everything from the current state now. Announcements schedule this for the next
    // idle turn; tests call it to see a change at once.
    void refresh();
    bool refreshPending() const { return refreshQueued_; }

    // The hosts alarm is due: enhanced readiness on and the hosts monitor has findings.
    bool hostsAlarmDue() const;
    bool hostsAlarmShown() const;

    // The rows, in window order.
    TabStrip& tabStrip() { return tabStrip_; }
    NavigationBar& navigationBar() { return navigationBar_; }
    BookmarksBar& bookmarksBar() { return bookmarksBar_; }
    SecurityBar& securityBar() { return securityBar_; }
    AnalysisProgress& analysisProgress() { return analysisProgress_; }
    FindBar& findBar() { return findBar_; }
    AIQuestionBanner& aiQuestionBanner() { return aiBanner_; }
    WebContent& webContent() { return webContent_; }
    StatusBar& statusBar() { return statusBar_; }
    HostsAlarm& hostsAlarm() { return hostsAlarm_; }
    Gtk::Box& column() { return column_; }

    // The window menu of the navigation bar.
    Glib::RefPtr<Gio::Menu> windowMenu() const { return windowMenu_; }

    // The sheet of `BrowserStore.sheet` (null while none is presented) and the module detail.
    SheetWindow* sheetWindow() { return sheetWindow_.get(); }
    SheetWindow* detailSheetWindow() { return detailWindow_.get(); }
    // The sheet view for a value, or null while that sheet is not available.
    std::unique_ptr<SheetView> sheetView(PresentedSheet sheet);

private:
    void scheduleRefresh();
    void installActions();
    void updateActions();
    void updateWindowMenu();
    void presentSheets();
    void languageDidChange();

    std::shared_ptr<BrowserStore> store_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool refreshQueued_ = false;
    bool showWorkspace_ = false;

    Gtk::Overlay overlay_;
    Gtk::Box column_{Gtk::Orientation::VERTICAL};
    TabStrip tabStrip_;
    NavigationBar navigationBar_;
    BookmarksBar bookmarksBar_;
    SecurityBar securityBar_;
    AnalysisProgress analysisProgress_;
    FindBar findBar_;
    AIQuestionBanner aiBanner_;
    WebContent webContent_;
    StatusBar statusBar_;
    HostsAlarm hostsAlarm_;
    ScreenPrivacyShield* shield_ = nullptr;

    Glib::RefPtr<Gio::Menu> windowMenu_;
    std::string windowMenuKey_;
    std::map<std::string, Glib::RefPtr<Gio::SimpleAction>> actions_;

    std::unique_ptr<SheetWindow> sheetWindow_;
    std::optional<PresentedSheet> shownSheet_;
    std::unique_ptr<SheetWindow> detailWindow_;
    std::optional<SecurityModule> shownDetail_;

    Subscription storeChanges_;
    Subscription languageChanges_;
    Subscription activeTabChanges_;
    Subscription focusRequests_;
};

}  // namespace morvela
