// The workspace's multi-screen auto mode: a sheet of one to nine small browser panels side by
// side. Each panel has its own address field, its own web view in a private, temporary website
// session at 50 % zoom, and buttons that run the workspace automation on its own page with the
// selected work profile. A panel that stops being shown (the sheet closes, the count is lowered
// below its place) cancels its run and stops loading; nothing of the panels outlives the sheet.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/observable.hpp"
#include "protection/gtk/idle_refresh.hpp"
#include "workspace/gtk/workspace_sheet_window.hpp"
#include "workspace/webkit/workspace_pane_state.hpp"
#include "workspace/workspace_sheet_model.hpp"

namespace morvela {

// Shows a panel's web view; taking it out again leaves the web view as it is.
class WorkspacePaneWeb : public Gtk::Box {
public:
    explicit WorkspacePaneWeb(std::shared_ptr<WorkspacePaneEngine> web);
    ~WorkspacePaneWeb() override;

private:
    std::shared_ptr<WorkspacePaneEngine> web_;
};

// One panel: address row, run buttons, the web view and the status caption.
class WorkspacePane : public Gtk::Box {
public:
    // `blocked` tells whether the hosts block of the panels' window holds.
    WorkspacePane(std::string language, bool human, HostsBlock blocked = {});
    // The panel is no longer shown: its run is cancelled and its page stops loading.
    ~WorkspacePane() override;

    const std::shared_ptr<WorkspacePaneState>& state() const { return state_; }
    // The sheet's "Human timing" as the panel was last drawn with it.
    void setHuman(bool human) { human_ = human; }
    bool human() const { return human_; }

    Gtk::Entry& addressField() { return address_; }
    Gtk::Button& goButton() { return go_; }
    Gtk::Button& autofillButton() { return autofill_; }
    Gtk::Button& commentButton() { return comment_; }
    Gtk::Button& stopButton() { return stop_; }
    std::string statusText() const { return status_.get_text(); }

    void redraw();

private:
    std::string language_;
    bool human_;
    bool syncing_ = false;
    std::shared_ptr<WorkspacePaneState> state_;

    Gtk::Box addressRow_{Gtk::Orientation::HORIZONTAL, 4};
    Gtk::Entry address_;
    Gtk::Button go_;
    Gtk::Box buttonRow_{Gtk::Orientation::HORIZONTAL, 4};
    Gtk::Button autofill_, comment_, stop_;
    WorkspacePaneWeb web_;
    Gtk::Label status_;

    IdleRefresh refresh_{[this] { redraw(); }};
    Subscription changes_;
};

class WorkspacePanels : public WorkspaceSheetContent {
public:
    // `store` is the window the panels belong to: its hosts block stops them (none: no block).
    explicit WorkspacePanels(std::string language, int count = WorkspacePanelsGrid::kInitialCount, bool human = false,
                             std::weak_ptr<BrowserStore> store = {});
    ~WorkspacePanels() override;

    std::string title() const override;
    int minimumWidth() const override { return 1000; }
    int minimumHeight() const override { return 700; }
    void stopped() override;

    int count() const { return static_cast<int>(panes_.size()); }
    // Adds panels at the end (each starting on the start address) or removes the last ones
    // (which stop); the count stays within 1...9.
    void setCount(int count);
    bool human() const { return human_; }

    // The controls, for tests.
    std::string countText() const { return countLabel_.get_text(); }
    Gtk::Button& fewerButton() { return fewer_; }
    Gtk::Button& moreButton() { return more_; }
    Gtk::CheckButton& humanSwitch() { return humanSwitch_; }
    Gtk::Button& closeButton() { return close_; }
    WorkspacePane& pane(int index) { return *panes_.at(static_cast<std::size_t>(index)); }
    // The grid as it was last laid out for the panel area's size.
    const WorkspacePanelsGrid::Layout& layout() const { return layout_; }
    Gtk::ScrolledWindow& panelArea();

    void redraw();

protected:
    void hostsBlockBegan() override;

private:
    class PanelArea;
    void relayout();

    std::string language_;
    bool human_;

    Gtk::Box header_{Gtk::Orientation::HORIZONTAL, 8};
    Gtk::Label countLabel_;
    Gtk::Button fewer_, more_;
    Gtk::CheckButton humanSwitch_;
    Gtk::Button close_;
    std::unique_ptr<PanelArea> area_;
    Gtk::Grid grid_;
    std::vector<std::unique_ptr<WorkspacePane>> panes_;
    int attachedColumns_ = 0;
    std::size_t attachedCount_ = 0;
    WorkspacePanelsGrid::Layout layout_;
    IdleRefresh relayout_{[this] { relayout(); }};
};

}  // namespace morvela
