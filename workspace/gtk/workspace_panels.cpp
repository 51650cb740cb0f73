/*
 * Runs a sheet of small browser panels, each pairing its controls with a pane state that does the
 * browsing and the runs. Clicks and typing go into that state, and its changes come back as a
 * redraw on an idle turn. setCount is where panels are made and trimmed; relayout then places them
 * in the grid and sizes them from the scroll area's last known size. A resize of that area
 * schedules relayout again, so sizes follow the window without being changed in the middle of an
 * allocation.
 */
#include "workspace/gtk/workspace_panels.hpp"

#include <cmath>

#include "core/app_language.hpp"
#include "core/browser_store.hpp"
#include "ui/sheets/settings_controls.hpp"
#include "ui/window/ui_text.hpp"
#include "ui/window/widget_helpers.hpp"
#include "workspace/gtk/workspace_style.hpp"

namespace morvela {

namespace {

// Russian forms of the panels' texts that are looked up by their English wording.
const ui::RussianTable kRussian = {
    {"URL", "Адрес"},
    {"Go", "Перейти"},
};

// A text chosen by the language and then passed through the string table under its own wording.
std::string paneText(const std::string& language, std::string_view english, std::string_view russian) {
    return ui::text(language, tr(language, english, russian), kRussian);
}

}  // namespace

// ----- the web view's host ---------------------------------------------------------------------

WorkspacePaneWeb::WorkspacePaneWeb(std::shared_ptr<WorkspacePaneEngine> web) : web_(std::move(web)) {
    set_vexpand(true);
    set_hexpand(true);
    GtkWidget* view = web_->widget();
    gtk_widget_set_hexpand(view, TRUE);
    gtk_widget_set_vexpand(view, TRUE);
    gtk_box_append(gobj(), view);
}

// The view is taken out only while this box is still its parent, since gtk_box_remove accepts
// nothing but a child of the box. web_ holds the engine until after this body, so the view is
// still valid here.
WorkspacePaneWeb::~WorkspacePaneWeb() {
    if (GtkWidget* view = web_->widget(); gtk_widget_get_parent(view) == GTK_WIDGET(gobj())) {
        gtk_box_remove(gobj(), view);
    }
}

// ----- one panel -------------------------------------------------------------------------------

WorkspacePane::WorkspacePane(std::string language, bool human, HostsBlock blocked)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 4),
      language_(std::move(language)),
      human_(human),
      state_(std::static_pointer_cast<WorkspacePaneState>(
          engineServices().workspacePane(workspacePanelsStartAddress(), std::move(blocked)))),
      web_(state_->web()) {
    // The parameter has been moved into language_, so the texts below must read the member. state_
    // is declared before web_ in the class, which is what lets web_ be built from it.
    const std::string& l = language_;
    add_css_class("morvela-workspace-border");
    set_margin(0);
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&addressRow_, &buttonRow_, &web_, &status_}) {
        w->set_margin_start(6);
        w->set_margin_end(6);
    }
    addressRow_.set_margin_top(6);
    status_.set_margin_bottom(6);

    address_.set_placeholder_text(ui::text(l, "URL", kRussian));
    address_.set_hexpand(true);
    // redraw sets the text too, and that also emits changed; the flag keeps such a change from
    // being written back into the state as if the user had typed it.
    address_.signal_changed().connect([this] {
        if (!syncing_) state_->url = address_.get_text();
    });
    address_.signal_activate().connect([this] { state_->navigate(); });
    go_.set_label(ui::text(l, "Go", kRussian));
    go_.signal_clicked().connect([this] { state_->navigate(); });
    addressRow_.append(address_);
    addressRow_.append(go_);

    autofill_.set_label(paneText(l, "Autofill", "Заполнить"));
    comment_.set_label(paneText(l, "Comment", "Комментарий"));
    stop_.set_label(paneText(l, "Stop", "Стоп"));
    // The first argument picks the mode: false fills the form, true drafts a comment. human_ is
    // read at the click, so a new setting from the sheet counts from the next run.
    autofill_.signal_clicked().connect([this] { state_->run(false, language_, human_); });
    comment_.signal_clicked().connect([this] { state_->run(true, language_, human_); });
    stop_.signal_clicked().connect([this] { state_->stop(); });
    for (auto* b : {&autofill_, &comment_, &stop_}) {
        b->add_css_class("morvela-caption");
        buttonRow_.append(*b);
    }

    status_.add_css_class("morvela-caption");
    // The status is shown literally, so characters such as < or & in it are not parsed as markup.
    // Long text wraps to at most three lines and then ends in an ellipsis.
    status_.set_use_markup(false);
    status_.set_xalign(0);
    status_.set_wrap(true);
    status_.set_lines(3);
    status_.set_ellipsize(Pango::EllipsizeMode::END);

    append(addressRow_);
    append(buttonRow_);
    append(web_);
    append(status_);

    // Changes are drawn on a later idle turn rather than inside the notification, so redraw reads
    // the values as they stand by then. The direct call below fills the controls for the first
    // time.
    changes_ = state_->objectWillChange.connect([this] { refresh_.schedule(); });
    redraw();
}

// The subscription goes first, so that whatever stop changes in the state cannot schedule a redraw
// of a panel being destroyed. The state is shared and may outlive the panel.
WorkspacePane::~WorkspacePane() {
    changes_.reset();
    state_->stop();
}

void WorkspacePane::redraw() {
    syncing_ = true;
    // After typing, the state already equals the field and the text is left alone; setting it
    // again would disturb the cursor.
    if (address_.get_text().raw() != state_->url.get()) address_.set_text(state_->url.get());
    syncing_ = false;
    // Only the two run buttons are locked during a run; Stop stays usable.
    autofill_.set_sensitive(!state_->busy.get());
    comment_.set_sensitive(!state_->busy.get());
    ui::setText(status_, state_->status.get());
}

// ----- the panel area --------------------------------------------------------------------------

// The scrolling area of the grid; it tells the sheet its size whenever that changes, because the
// panels' sizes follow it.
class WorkspacePanels::PanelArea : public Gtk::ScrolledWindow {
public:
    explicit PanelArea(std::function<void()> resized) : resized_(std::move(resized)) {
        set_policy(Gtk::PolicyType::AUTOMATIC, Gtk::PolicyType::AUTOMATIC);
        // The scrollbars take room of their own instead of lying over the panels' edges.
        set_overlay_scrolling(false);
        set_expand(true);
    }
    int areaWidth() const { return width_; }
    int areaHeight() const { return height_; }

protected:
    // The base class allocates first, then a changed size is reported. New panel size requests can
    // cause another allocation, and one with the same size ends here instead of asking for a
    // further layout. The callback must not resize widgets directly, so the sheet passes one that
    // only schedules.
    void size_allocate_vfunc(int width, int height, int baseline) override {
        Gtk::ScrolledWindow::size_allocate_vfunc(width, height, baseline);
        if (width == width_ && height == height_) return;
        width_ = width;
        height_ = height;
        if (resized_) resized_();
    }

private:
    std::function<void()> resized_;
    // Both sizes stay 0 until the first allocation, so the layout made in the sheet's constructor
    // works with 0 by 0 and is redone once the real size is known.
    int width_ = 0;
    int height_ = 0;
};

// ----- the sheet -------------------------------------------------------------------------------

WorkspacePanels::WorkspacePanels(std::string language, int count, bool human, std::weak_ptr<BrowserStore> store)
    : WorkspaceSheetContent(language),
      language_(std::move(language)),
      human_(human),
      area_(std::make_unique<PanelArea>([this] { relayout_.schedule(); })) {
    installWorkspaceStyle();
    const std::string& l = language_;

    header_.set_margin(10);
    countLabel_.set_use_markup(false);
    fewer_.set_icon_name("list-remove-symbolic");
    more_.set_icon_name("list-add-symbolic");
    ui::setAccessibleLabel(fewer_, paneText(l, "Fewer panels", "Меньше панелей"));
    ui::setAccessibleLabel(more_, paneText(l, "More panels", "Больше панелей"));
    // The constructor's count parameter hides the method of that name, hence this->. The step
    // needs no check here because setCount clamps it.
    fewer_.signal_clicked().connect([this] { setCount(this->count() - 1); });
    more_.signal_clicked().connect([this] { setCount(this->count() + 1); });
    humanSwitch_.set_label(paneText(l, "Human timing", "Паузы"));
    // Set before the handler is connected, so the initial value does not trigger a redraw.
    humanSwitch_.set_active(human_);
    humanSwitch_.signal_toggled().connect([this] {
        human_ = humanSwitch_.get_active();
        redraw();
    });
    close_.set_label(paneText(l, "Close", "Закрыть"));
    // dismiss is empty until a sheet window has taken this content.
    close_.signal_clicked().connect([this] {
        if (dismiss) dismiss();
    });
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&countLabel_, &fewer_, &more_, &humanSwitch_, &close_}) {
        header_.append(*w);
    }
    body().append(header_);

    grid_.set_column_spacing(8);
    grid_.set_row_spacing(8);
    grid_.set_halign(Gtk::Align::CENTER);
    grid_.set_valign(Gtk::Align::START);
    area_->set_child(grid_);
    body().append(*area_);

    // The store must be known before setCount, because each new panel copies hostsBlockStore()
    // into its block check. If the block already holds, hostsBlockBegan runs right here, while
    // there are no panels yet.
    followHostsBlock(std::move(store));
    setCount(count);
}

WorkspacePanels::~WorkspacePanels() {
    // Every panel stops as it goes.
    for (auto& pane : panes_) grid_.remove(*pane);
    panes_.clear();
}

std::string WorkspacePanels::title() const {
    return paneText(language_, "Multi-screen auto-mode", "Многоэкранный авторежим");
}

Gtk::ScrolledWindow& WorkspacePanels::panelArea() { return *area_; }

// This can run for a block and again at dismissal, and each panel's destructor stops its state
// once more, so stopping a state must bear repetition.
void WorkspacePanels::stopped() {
    for (auto& pane : panes_) pane->state()->stop();
}

void WorkspacePanels::hostsBlockBegan() {
    // As the browser's tabs: every panel stops loading, and its run ends.
    stopped();
}

// Out-of-range counts are clamped, not refused: asking for 10 with nine panels open gives 9, and
// neither loop runs. Panels that stay keep their index and their page.
void WorkspacePanels::setCount(int count) {
    count = std::clamp(count, WorkspacePanelsGrid::kMinCount, WorkspacePanelsGrid::kMaxCount);
    while (static_cast<int>(panes_.size()) > count) {
        // Removed from the end; its destruction cancels its run and stops its page.
        grid_.remove(*panes_.back());
        panes_.pop_back();
    }
    while (static_cast<int>(panes_.size()) < count) {
        panes_.push_back(std::make_unique<WorkspacePane>(
            language_, human_, [store = hostsBlockStore()] {
                // The check holds the store weakly, so a panel does not keep the browser window's
                // store alive; a store that has gone counts as no block.
                auto s = store.lock();
                return s && s->hostsBlockActive();
            }));
    }
    relayout();
    redraw();
}

void WorkspacePanels::relayout() {
    layout_ = WorkspacePanelsGrid::layout(count(), area_->areaWidth(), area_->areaHeight());
    // Panels are attached anew only when the column count or the number of panels changes; a plain
    // resize just alters their size requests. attachedColumns_ starts at 0, so the first layout
    // attaches.
    if (attachedColumns_ != layout_.columns || attachedCount_ != panes_.size()) {
        for (Gtk::Widget* child = grid_.get_first_child(); child;) {
            // The sibling is read before the removal, which unlinks the child. The panels survive
            // it because panes_ owns them.
            Gtk::Widget* next = child->get_next_sibling();
            grid_.remove(*child);
            child = next;
        }
        for (std::size_t i = 0; i < panes_.size(); ++i) {
            // Fills row by row: with 3 columns, index 4 lands in column 1, row 1. The layout must
            // give at least one column, as it is the divisor.
            const int column = static_cast<int>(i) % layout_.columns;
            const int row = static_cast<int>(i) / layout_.columns;
            grid_.attach(*panes_[i], column, row);
        }
        attachedColumns_ = layout_.columns;
        attachedCount_ = panes_.size();
    }
    // Rounding down keeps the columns within the computed width: three columns of 326.67 take 978
    // pixels, where rounding up would take 981 and could bring in a scrollbar.
    const int width = static_cast<int>(std::floor(layout_.columnWidth));
    const int height = static_cast<int>(std::floor(layout_.panelHeight));
    for (auto& pane : panes_) pane->set_size_request(width, height);
}

void WorkspacePanels::redraw() {
    ui::setText(countLabel_, paneText(language_, "Panels", "Панели") + ": " + std::to_string(count()));
    fewer_.set_sensitive(count() > WorkspacePanelsGrid::kMinCount);
    more_.set_sensitive(count() < WorkspacePanelsGrid::kMaxCount);
    // Hands the current timing choice to the existing panels; new ones get it in their
    // constructor.
    for (auto& pane : panes_) pane->setHuman(human_);
}

}  // namespace morvela
