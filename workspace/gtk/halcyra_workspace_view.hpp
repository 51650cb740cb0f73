// The AI workspace sheet: the workspace's own AI switch with its consent text, the work profiles
// (written, selected and deleted here) and the AI work mode, which fills the fields of the page
// the user is looking at, or drafts one comment for it, and opens the multi-screen panels.
//
// The sheet keeps no lasting data: the switch lives in HalcyraAccount, the profiles in
// WorkProfiles, and the work is done by WorkspaceAutomation. A run started here is cancelled by
// "Stop", by "Close" and by the sheet going away however it closes; its result shows only in the
// sheet's status line. Unsaved edits of a profile are never sent: a run uses the stored selection.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/entry.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/notebook.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/textview.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/browser_engine.hpp"
#include "platform/observable.hpp"
#include "protection/gtk/idle_refresh.hpp"
#include "workspace/gtk/workspace_sheet_window.hpp"
#include "workspace/work_profiles.hpp"
#include "workspace/workspace_chat.hpp"

namespace morvela {

class BrowserStore;
class WorkspacePanels;

// Gives, when called, the engine of the page the user is looking at (the active tab's), or null.
using CurrentWebView = std::function<std::shared_ptr<BrowserEngine>()>;

// The engine of `store`'s active tab as it is; null without a tab or store, for the start page,
// for a sleeping tab and for a tab without an engine (none is made for the asking).
CurrentWebView activeTabWebView(std::weak_ptr<BrowserStore> store);

class HalcyraWorkspaceView : public WorkspaceSheetContent {
public:
    HalcyraWorkspaceView(CurrentWebView currentWebView, std::string language);
    ~HalcyraWorkspaceView() override;

    std::string title() const override;
    int minimumWidth() const override { return 680; }
    int minimumHeight() const override { return 600; }
    void stopped() override;

    // Starts one run on the current page (comment mode or form mode).
    void run(bool comment);

    // The sheet's own state.
    const WorkProfile& draft() const { return draft_; }
    bool busy() const { return busy_; }
    const std::string& message() const { return message_; }
    bool panelsShown() const { return showPanels_; }
    // The run started last (none before the first).
    const std::shared_ptr<WorkspaceCancellation>& task() const { return task_; }

    // The controls, for tests.
    Gtk::Notebook& tabs() { return tabs_; }
    std::vector<std::string> tabTitles() const;
    std::string headerTitle() const { return title_.get_text(); }
    Gtk::Button& closeButton() { return close_; }
    Gtk::CheckButton& aiSwitch() { return aiSwitch_; }
    std::string consentText() const { return consent_.get_text(); }
    Gtk::DropDown& profilePicker() { return picker_; }
    std::string pickerTitle() const { return pickerTitle_.get_text(); }
    std::vector<std::string> pickerRows() const;
    Gtk::Entry& nameField() { return name_; }
    Gtk::TextView& notesEditor() { return notes_; }
    std::string notesHint() const { return notesHint_.get_text(); }
    Gtk::Button& newButton() { return new_; }
    Gtk::Button& saveButton() { return save_; }
    Gtk::Button& deleteButton() { return delete_; }
    std::string selectedProfileText() const { return selectedProfile_.get_text(); }
    Gtk::CheckButton& humanSwitch() { return human_; }
    Gtk::Entry& instructionField() { return instruction_; }
    Gtk::Button& autofillButton() { return autofill_; }
    Gtk::Button& commentButton() { return comment_; }
    Gtk::Button& stopButton() { return stop_; }
    Gtk::Button& panelsButton() { return panels_; }
    std::string noteText() const { return note_.get_text(); }
    // The status line's text, empty while it is not shown.
    std::string statusText() const;
    // The panels sheet while it is shown.
    WorkspacePanels* panels();

    // Redraws from the sheet's state and the shared stores now (changes of the stores are
    // otherwise drawn on the next idle turn).
    void redraw();

protected:
    // The window's hosts block has begun: the run on its page ends.
    void hostsBlockBegan() override;

private:
    void buildAccountPage();
    void buildProfilesPage();
    void buildActionsPage();
    void choosePickerRow(guint row);
    void loadDraft(const WorkProfile& profile);
    void showMessage(std::string text);
    void showPanels();

    CurrentWebView currentWebView_;
    std::string language_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    WorkProfile draft_;
    bool showPanels_ = false;
    bool busy_ = false;
    std::string message_;
    std::shared_ptr<WorkspaceCancellation> task_;
    bool syncing_ = false;  // controls are being set to the state, not changed by the user
    std::vector<WorkProfile> pickerProfiles_;

    Gtk::Box header_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Label title_;
    Gtk::Box headerSpacer_;
    Gtk::Button close_;
    Gtk::Notebook tabs_;
    std::vector<Gtk::Label*> tabLabels_;
    Gtk::Label status_;

    // AI access.
    Gtk::Box accountPage_{Gtk::Orientation::VERTICAL, 12};
    Gtk::CheckButton aiSwitch_;
    Gtk::Label consent_;

    // Profiles.
    Gtk::ScrolledWindow profilesScroller_;
    Gtk::Box profilesPage_{Gtk::Orientation::VERTICAL, 12};
    Gtk::Box pickerRow_{Gtk::Orientation::HORIZONTAL, 8};
    Gtk::Label pickerTitle_;
    Glib::RefPtr<Gtk::StringList> pickerModel_;
    Gtk::DropDown picker_;
    Gtk::Entry name_;
    Gtk::Label notesHint_;
    Gtk::Frame notesFrame_;
    Gtk::TextView notes_;
    Gtk::Box profileButtons_{Gtk::Orientation::HORIZONTAL, 8};
    Gtk::Button new_, save_, delete_;

    // AI work mode.
    Gtk::Box actionsPage_{Gtk::Orientation::VERTICAL, 10};
    Gtk::Label selectedProfile_;
    Gtk::CheckButton human_;
    Gtk::Entry instruction_;
    Gtk::Button autofill_, comment_, stop_, panels_;
    Gtk::Label note_;

    IdleRefresh refresh_{[this] { redraw(); }};
    SubscriptionBag subscriptions_;
};

// Presents the workspace sheet over the window that holds `anchor` (a browser window, or the
// settings window), for the page of `store`'s active tab, in `language`; `closed` runs when the
// sheet is dismissed while `anchor` lives.
void presentHalcyraWorkspace(Gtk::Widget& anchor, std::weak_ptr<BrowserStore> store, const std::string& language,
                             std::function<void()> closed);

}  // namespace morvela
