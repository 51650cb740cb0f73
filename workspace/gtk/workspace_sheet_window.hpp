// How the AI workspace's two sheets (the workspace sheet and its multi-screen panels) are shown:
// each in a modal window of its own over the window that presents it. Unlike the browser's other
// sheets, these two put themselves into the screen-privacy shield, so they are hidden with the
// window content wherever they are presented from (a browser window or the settings window).
//
// A presented sheet belongs to the widget that presented it (its anchor): it goes away at the
// latest with that widget, and at most one workspace sheet is presented per anchor.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/observable.hpp"
#include "protection/gtk/idle_refresh.hpp"

namespace morvela {

class BrowserStore;
class ScreenPrivacyShield;

// The content of a workspace sheet, already inside its own privacy shield.
class WorkspaceSheetContent : public Gtk::Box {
public:
    explicit WorkspaceSheetContent(const std::string& language);
    ~WorkspaceSheetContent() override;

    virtual std::string title() const = 0;
    // The smallest size the sheet's window may have.
    virtual int minimumWidth() const = 0;
    virtual int minimumHeight() const = 0;
    // Runs once when the sheet stops being shown, however it is closed.
    virtual void stopped() {}

    // The sheet's dismiss action (set by its window).
    std::function<void()> dismiss;

    ScreenPrivacyShield& shield() { return *shield_; }

    // Follows the hosts block of `store`'s window: while it holds, the sheet's rows cannot be
    // used and say why, as the window itself, and the sheet stops what it does
    // (hostsBlockBegan). Without a store there is no block.
    void followHostsBlock(std::weak_ptr<BrowserStore> store);
    bool hostsBlocked() const;
    const std::weak_ptr<BrowserStore>& hostsBlockStore() const { return hostsStore_; }
    // The notice shown while the block holds, for tests.
    const Gtk::Label& hostsBlockNotice() const { return blockedNotice_; }

protected:
    // Where the sheet puts its rows.
    Gtk::Box& body() { return body_; }
    // The hosts block has begun: loads and runs stop.
    virtual void hostsBlockBegan() {}

private:
    void updateHostsBlock();

    Gtk::Box column_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Label blockedNotice_;
    Gtk::Box body_{Gtk::Orientation::VERTICAL, 0};
    ScreenPrivacyShield* shield_ = nullptr;
    std::weak_ptr<BrowserStore> hostsStore_;
    bool blockShown_ = false;
    Subscription storeChanges_;
    IdleRefresh blockRefresh_{[this] { updateHostsBlock(); }};
};

class WorkspaceSheetWindow : public Gtk::Window {
public:
    WorkspaceSheetWindow(Gtk::Window* parent, std::unique_ptr<WorkspaceSheetContent> content,
                         std::function<void()> closed);
    ~WorkspaceSheetWindow() override;

    WorkspaceSheetContent& content() { return *content_; }
    // Closes the sheet: hides it, stops its content and, unless told not to, reports the closing
    // once.
    void dismiss(bool report = true);
    bool dismissed() const { return dismissed_; }

private:
    std::unique_ptr<WorkspaceSheetContent> content_;
    std::function<void()> closed_;
    bool dismissed_ = false;
};

// Presents `content` over the window that holds `anchor`. `closed` runs once when the sheet is
// dismissed (its own Close, Escape or the window manager), never after `anchor` has gone; the
// sheet's window is released on a later turn. A sheet still presented for `anchor` is replaced.
WorkspaceSheetWindow& presentWorkspaceSheet(Gtk::Widget& anchor, std::unique_ptr<WorkspaceSheetContent> content,
                                            std::function<void()> closed);
// The sheet presented for `anchor` and not dismissed yet, or null.
WorkspaceSheetWindow* presentedWorkspaceSheet(Gtk::Widget& anchor);
// Closes the sheet presented for `anchor` without reporting it (the presenter asked for it).
void closeWorkspaceSheet(Gtk::Widget& anchor);

}  // namespace morvela
