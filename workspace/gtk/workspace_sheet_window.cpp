/*
 * Puts sheet content into a modal window and ties that window's life to the anchor widget. The
 * window is stored as object data on the anchor under a single key, so replacing or clearing that
 * entry, or the anchor's end, deletes it. Closing always goes through dismiss, which hides the
 * window and stops the content; the deletion waits for an idle turn. Separately, the content
 * watches the store and locks its rows while the hosts block holds.
 */
#include "workspace/gtk/workspace_sheet_window.hpp"

#include <glibmm/main.h>
#include <gtkmm/eventcontrollerkey.h>

#include "core/app_language.hpp"
#include "core/browser_store.hpp"
#include "protection/gtk/screen_privacy_shield.hpp"

namespace morvela {

namespace {

constexpr const char* kSheetKey = "morvela-workspace-sheet";

void releaseWindow(gpointer window) { delete static_cast<WorkspaceSheetWindow*>(window); }

// May also return a sheet that is dismissed but not yet released.
WorkspaceSheetWindow* attachedSheet(Gtk::Widget& anchor) {
    return static_cast<WorkspaceSheetWindow*>(g_object_get_data(G_OBJECT(anchor.gobj()), kSheetKey));
}

// Lets go of the sheet of `anchor` on the next turn (it may be inside one of its own handlers
// now), unless another sheet has been presented meanwhile or the anchor has gone with it.
void releaseLater(Gtk::Widget& anchor, WorkspaceSheetWindow* window) {
    // track_obj drops the idle call if the anchor is destroyed first, so the reference cannot
    // dangle. The window pointer is only compared, as a replaced window is already deleted.
    Glib::signal_idle().connect_once(sigc::track_obj(
        [&anchor, window] {
            if (attachedSheet(anchor) == window) g_object_set_data(G_OBJECT(anchor.gobj()), kSheetKey, nullptr);
        },
        anchor));
}

}  // namespace

WorkspaceSheetContent::WorkspaceSheetContent(const std::string& language) : Gtk::Box(Gtk::Orientation::VERTICAL) {
    shield_ = Gtk::make_managed<ScreenPrivacyShield>(language);
    blockedNotice_.set_text(tr(language, "Blocked by hosts integrity protection", "Заблокировано защитой файла hosts"));
    blockedNotice_.set_wrap(true);
    blockedNotice_.set_margin(10);
    blockedNotice_.add_css_class("error");
    blockedNotice_.set_visible(false);
    body_.set_expand(true);
    // The notice sits beside the body, not in it, so it stays readable while the body is
    // insensitive.
    column_.append(blockedNotice_);
    column_.append(body_);
    shield_->setContent(column_);
    shield_->set_expand(true);
    append(*shield_);
}

WorkspaceSheetContent::~WorkspaceSheetContent() = default;

// To be called from the derived class's constructor or later: a block already in force calls the
// virtual hostsBlockBegan at once, which would not reach an override from the base constructor.
void WorkspaceSheetContent::followHostsBlock(std::weak_ptr<BrowserStore> store) {
    hostsStore_ = std::move(store);
    storeChanges_.reset();
    // The store announces changes of its settings and hosts monitor before they land: look on
    // the next idle turn.
    if (auto s = hostsStore_.lock()) storeChanges_ = s->objectWillChange.connect([this] { blockRefresh_.schedule(); });
    updateHostsBlock();
}

bool WorkspaceSheetContent::hostsBlocked() const {
    auto store = hostsStore_.lock();
    return store && store->hostsBlockActive();
}

void WorkspaceSheetContent::updateHostsBlock() {
    const bool blocked = hostsBlocked();
    // Acts on transitions only, so repeated store changes during one block stop the content once.
    // When the block ends the rows come back, but nothing is restarted.
    if (blocked == blockShown_) return;
    blockShown_ = blocked;
    blockedNotice_.set_visible(blocked);
    body_.set_sensitive(!blocked);
    if (blocked) hostsBlockBegan();
}

WorkspaceSheetWindow::WorkspaceSheetWindow(Gtk::Window* parent, std::unique_ptr<WorkspaceSheetContent> content,
                                           std::function<void()> closed)
    : content_(std::move(content)), closed_(std::move(closed)) {
    if (parent) set_transient_for(*parent);
    set_modal(true);
    set_title(content_->title());
    set_size_request(content_->minimumWidth(), content_->minimumHeight());
    set_default_size(content_->minimumWidth(), content_->minimumHeight());
    content_->dismiss = [this] { dismiss(); };
    set_child(*content_);

    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [this](guint keyval, guint, Gdk::ModifierType) {
            if (keyval != GDK_KEY_Escape) return false;
            dismiss();
            return true;
        },
        false);
    add_controller(keys);
    // Returning true keeps GTK from destroying the window itself; its deletion belongs to the
    // anchor's data entry.
    signal_close_request().connect(
        [this] {
            dismiss();
            return true;
        },
        false);
}

// Covers a sheet replaced, or gone with its anchor, without a dismissal: the content is still
// stopped, but closed_ is not called. The child is taken out while content_ still owns it.
WorkspaceSheetWindow::~WorkspaceSheetWindow() {
    if (!dismissed_) content_->stopped();
    unset_focus();
    unset_child();
}

void WorkspaceSheetWindow::dismiss(bool report) {
    if (dismissed_) return;
    // Set before anything else runs, so a callback that leads back here returns at once.
    dismissed_ = true;
    set_visible(false);
    content_->stopped();
    // Moved to a local so that it can run only once, and is dropped unused when no report is
    // wanted.
    auto closed = std::exchange(closed_, nullptr);
    if (report && closed) closed();
}

WorkspaceSheetWindow& presentWorkspaceSheet(Gtk::Widget& anchor, std::unique_ptr<WorkspaceSheetContent> content,
                                            std::function<void()> closed) {
    // An anchor outside any window gives null, and the sheet then has no transient parent.
    auto* parent = dynamic_cast<Gtk::Window*>(anchor.get_root());
    // Reported only while the anchor lives; the window is then let go of.
    auto self = std::make_shared<WorkspaceSheetWindow*>(nullptr);
    sigc::slot<void()> report = sigc::track_obj(
        [&anchor, self, closed = std::move(closed)] {
            // The release is scheduled before closed runs, since closed may present another sheet;
            // the idle check then finds a different window and leaves it.
            releaseLater(anchor, *self);
            if (closed) closed();
        },
        anchor);
    auto* window = new WorkspaceSheetWindow(parent, std::move(content), [report]() mutable { report(); });
    *self = window;
    // Replaces (and so releases) a sheet still attached to the anchor.
    g_object_set_data_full(G_OBJECT(anchor.gobj()), kSheetKey, window, &releaseWindow);
    window->present();
    return *window;
}

WorkspaceSheetWindow* presentedWorkspaceSheet(Gtk::Widget& anchor) {
    auto* window = attachedSheet(anchor);
    return window && !window->dismissed() ? window : nullptr;
}

void closeWorkspaceSheet(Gtk::Widget& anchor) {
    auto* window = attachedSheet(anchor);
    if (!window) return;
    // Without a report the slot that schedules the release does not run, so it is scheduled here.
    // For a sheet already dismissed, a second release finds the entry empty and does nothing.
    window->dismiss(/*report=*/false);
    releaseLater(anchor, window);
}

}  // namespace morvela
