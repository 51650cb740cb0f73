/*
 * Builds a sheet with three tabs, for AI consent, profile editing and actions on the current page,
 * above a status line. The shared account and profile objects hold the stored state, while the
 * view keeps only the edited draft_, the message_ and the busy_ flag. redraw() copies all of this
 * into the widgets with syncing_ set, so that the widgets' change handlers can tell its writes
 * from the user's. An action passes through run(), which posts the work to the main scheduler and
 * hears the outcome through a callback that checks whether the view still exists. The functions at
 * the end find the page to act on and present the sheet.
 */
#include "workspace/gtk/halcyra_workspace_view.hpp"

#include <gtkmm/image.h>

#include "core/app_language.hpp"
#include "core/browser_store.hpp"
#include "platform/scheduler.hpp"
#include "ui/sheets/settings_controls.hpp"
#include "ui/window/ui_text.hpp"
#include "ui/window/widget_helpers.hpp"
#include "workspace/gtk/workspace_panels.hpp"
#include "workspace/gtk/workspace_style.hpp"
#include "workspace/halcyra_account.hpp"
#include "workspace/workspace_automation.hpp"
#include "workspace/workspace_sheet_model.hpp"

namespace morvela {

namespace {

// The symbols of the three tabs.
constexpr const char* kAccountIcon = ui::icon::person;
constexpr const char* kProfilesIcon = "x-office-address-book-symbolic";
constexpr const char* kActionsIcon = "starred-symbolic";

// Markup is off because some of these labels show profile names and messages: a name such as "A &
// B" must appear as typed instead of being parsed.
void prepareText(Gtk::Label& label, bool wrap) {
    label.set_use_markup(false);
    label.set_xalign(0);
    label.set_halign(Gtk::Align::FILL);
    label.set_wrap(wrap);
}

}  // namespace

// The base class is initialised before the members, so it reads language before language_ takes it
// by move. The pages must be built before the first redraw(), which needs the pickerModel_ created
// in buildProfilesPage().
HalcyraWorkspaceView::HalcyraWorkspaceView(CurrentWebView currentWebView, std::string language)
    : WorkspaceSheetContent(language), currentWebView_(std::move(currentWebView)), language_(std::move(language)) {
    installWorkspaceStyle();
    auto account = HalcyraAccount::shared();
    auto profiles = WorkProfiles::shared();
    const std::string& l = language_;

    // 1. Header.
    title_.add_css_class("heading");
    title_.set_text(title());
    headerSpacer_.set_hexpand(true);
    close_.set_label(tr(l, "Close", "Закрыть"));
    close_.signal_clicked().connect([this] {
        // The run is cancelled before dismiss is called, since dismissing may end this view's
        // life. dismiss is an optional callback and can be empty.
        if (task_) task_->cancel();
        if (dismiss) dismiss();
    });
    header_.set_margin(10);
    header_.append(title_);
    header_.append(headerSpacer_);
    header_.append(close_);
    body().append(header_);

    // 2. The three tabs, the first shown first.
    buildAccountPage();
    buildProfilesPage();
    buildActionsPage();
    // The order here is the order of the tabs, and tabLabels_ follows it, so tabTitles() returns
    // the titles from left to right.
    const std::pair<Gtk::Widget*, std::pair<const char*, std::string>> pages[] = {
        {&accountPage_, {kAccountIcon, tr(l, "AI access", "Доступ к ИИ")}},
        {&profilesScroller_, {kProfilesIcon, tr(l, "Profiles", "Профили")}},
        {&actionsPage_, {kActionsIcon, tr(l, "AI work mode", "ИИ-режим")}},
    };
    for (const auto& [page, tab] : pages) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
        // An icon of the theme by its name (the string constructor would load a file of that name).
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name(tab.first);
        box->append(*icon);
        auto* label = Gtk::make_managed<Gtk::Label>(tab.second);
        label->set_use_markup(false);
        box->append(*label);
        // Only a plain pointer is kept: the label belongs to its box, which the notebook holds as
        // the tab's header.
        tabLabels_.push_back(label);
        tabs_.append_page(*page, *box);
    }
    tabs_.set_vexpand(true);
    tabs_.set_current_page(0);
    body().append(tabs_);

    // 3. The status line, shown only with a message.
    prepareText(status_, true);
    status_.set_selectable(true);
    status_.set_margin(10);
    status_.set_visible(false);
    body().append(status_);

    // Changes made elsewhere, for example in another window, arrive here. They go through refresh_
    // instead of calling redraw() in the middle of the emission.
    subscriptions_.add(account->objectWillChange.connect([this] { refresh_.schedule(); }));
    subscriptions_.add(profiles->objectWillChange.connect([this] { refresh_.schedule(); }));

    // Shown: a list the keyring would not give before is asked for again, and the selected
    // profile is what the fields start with.
    profiles->refresh();
    // Without a selected profile the fields keep the empty draft. message_ is set directly because
    // the redraw() below shows it, and an empty text leaves the status line hidden.
    if (auto current = profiles->current()) loadDraft(*current);
    message_ = workspaceProfileListText(profiles->listState(), language_);
    redraw();
}

// A posted run can outlive the view. It holds alive_ only weakly, so once that member is destroyed
// its callbacks return without touching the view.
HalcyraWorkspaceView::~HalcyraWorkspaceView() {
    *alive_ = false;
    if (task_) task_->cancel();
}

std::string HalcyraWorkspaceView::title() const { return tr(language_, "AI Workspace", "ИИ-пространство"); }

void HalcyraWorkspaceView::stopped() {
    // However the sheet closes, its run is cancelled and its panels go with it.
    if (task_) task_->cancel();
    closeWorkspaceSheet(*this);
}

// Stops the work but leaves the sheet open. busy_ is not cleared here: that is left to the
// callback in run(), so the action buttons stay disabled until the run has reported its end.
void HalcyraWorkspaceView::hostsBlockBegan() {
    if (task_) task_->cancel();
}

void HalcyraWorkspaceView::buildAccountPage() {
    const std::string& l = language_;
    accountPage_.set_margin(16);
    aiSwitch_.set_label(tr(l, "Enable Halcyra AI", "Включить Halcyra AI"));
    aiSwitch_.signal_toggled().connect([this] {
        // redraw() sets this switch too. Without the guard, showing the stored value would be
        // written back as if the user had chosen it.
        if (!syncing_) HalcyraAccount::shared()->aiEnabled = aiSwitch_.get_active();
    });
    prepareText(consent_, true);
    consent_.add_css_class("morvela-caption");
    consent_.set_text(tr(l,
                         "AI actions send the selected profile and relevant page content to an external AI service. "
                         "Enable only if you agree. Profiles stay in the system keyring. Passwords, verification "
                         "codes and payment fields are excluded. Comments remain drafts for your review and manual "
                         "submission.",
                         "ИИ-действия отправляют выбранный профиль и соответствующий контекст страницы внешнему "
                         "ИИ-сервису. Включайте только при согласии. Профили хранятся в системной связке ключей. "
                         "Пароли, коды и платёжные поля исключены. Комментарии остаются черновиками для проверки и "
                         "ручной отправки."));
    accountPage_.append(aiSwitch_);
    accountPage_.append(consent_);
}

void HalcyraWorkspaceView::buildProfilesPage() {
    const std::string& l = language_;
    // Only vertical scrolling is allowed, so the width follows the sheet and long texts wrap.
    // Overlay scrolling is off so that the scroll bar gets its own space instead of covering the
    // fields.
    profilesScroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    profilesScroller_.set_overlay_scrolling(false);
    profilesPage_.set_margin(16);
    profilesPage_.set_halign(Gtk::Align::FILL);

    pickerTitle_.set_text(tr(l, "Profile", "Профиль"));
    // The model starts empty and redraw() fills it. An empty model is also what makes the first
    // redraw() add the "Select" row when there are no profiles at all.
    pickerModel_ = Gtk::StringList::create({});
    picker_.set_model(pickerModel_);
    // The property changes as well when redraw() replaces the rows or sets the selection. Those
    // changes must not reach choosePickerRow(), which would store a new selection and reload the
    // fields over unsaved edits.
    picker_.property_selected().signal_changed().connect([this] {
        if (!syncing_) choosePickerRow(picker_.get_selected());
    });
    pickerRow_.append(pickerTitle_);
    pickerRow_.append(picker_);
    profilesPage_.append(pickerRow_);

    name_.set_placeholder_text(tr(l, "Profile name", "Название профиля"));
    // Typing a name redraws because the Save button depends on whether the name is usable. The
    // notes handler below only updates draft_, since no other widget depends on the notes.
    name_.signal_changed().connect([this] {
        if (syncing_) return;
        draft_.name = name_.get_text();
        redraw();
    });
    profilesPage_.append(name_);

    prepareText(notesHint_, true);
    notesHint_.set_text(tr(l, "Free-form facts and writing voice", "Факты и стиль общения в свободной форме"));
    profilesPage_.append(notesHint_);

    notes_.set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
    // At least 160 pixels high, with -1 leaving the width to the layout.
    notes_.set_size_request(-1, 160);
    notes_.set_vexpand(true);
    notes_.get_buffer()->signal_changed().connect([this] {
        if (!syncing_) draft_.notes = notes_.get_buffer()->get_text();
    });
    notesFrame_.add_css_class("morvela-workspace-border");
    notesFrame_.set_child(notes_);
    profilesPage_.append(notesFrame_);

    new_.set_label(tr(l, "New", "Новый"));
    save_.set_label(tr(l, "Save & select", "Сохранить и выбрать"));
    delete_.set_label(tr(l, "Delete", "Удалить"));
    delete_.add_css_class("destructive-action");
    // Only the fields are cleared. The stored selection stays as it was, so the picker still shows
    // the earlier profile and the actions still use it until Save is pressed.
    new_.signal_clicked().connect([this] {
        loadDraft(WorkProfile{});
        redraw();
    });
    save_.signal_clicked().connect([this] {
        // Repeats the condition that redraw() uses for the button, so a name that is not usable is
        // never passed to save().
        if (!workspaceProfileNameUsable(draft_.name)) return;
        // A profile that did not reach the keyring stays in the fields, to be saved again.
        showMessage(workspaceProfileSaveText(WorkProfiles::shared()->save(draft_), language_));
    });
    // Removes the profile held in the fields, by draft_.id, which need not be the row the picker
    // shows. If the removal was not saved, the fields keep their content and only a message
    // appears. Otherwise they move to the profile that is now current, or become empty when there
    // is none, and a further message is shown if something was kept aside.
    delete_.signal_clicked().connect([this] {
        auto profiles = WorkProfiles::shared();
        const auto removed = profiles->remove(draft_.id);
        if (!removed.saved) return showMessage(workspaceProfileDeleteFailedText(language_));
        loadDraft(profiles->current().value_or(WorkProfile{}));
        if (removed.keptAside) return showMessage(workspaceProfileKeptAsideText(*removed.keptAside, language_));
        redraw();
    });
    profileButtons_.append(new_);
    profileButtons_.append(save_);
    profileButtons_.append(delete_);
    profilesPage_.append(profileButtons_);
    profilesScroller_.set_child(profilesPage_);
}

void HalcyraWorkspaceView::buildActionsPage() {
    const std::string& l = language_;
    actionsPage_.set_margin(16);
    prepareText(selectedProfile_, true);
    human_.set_label(tr(l, "Human-like timing", "Естественные паузы"));
    instruction_.set_placeholder_text(tr(l, "Comment instruction (optional)", "Указание для комментария (необязательно)"));
    autofill_.set_label(tr(l, "AI work mode / Autofill current page", "ИИ-режим / заполнить текущую страницу"));
    comment_.set_label(tr(l, "Draft comment on current page", "Черновик комментария на текущей странице"));
    stop_.set_label(tr(l, "Stop", "Остановить"));
    panels_.set_label(tr(l, "Multi-screen auto-mode (1–9)", "Многоэкранный авторежим (1–9)"));
    prepareText(note_, true);
    note_.add_css_class("morvela-caption");
    note_.set_text(tr(l,
                      "A visible CAPTCHA stops the action; complete it yourself. Invisible badges do not block "
                      "ordinary forms. Each panel has a separate temporary website session and 50% zoom.",
                      "Видимая CAPTCHA останавливает действие: пройдите её самостоятельно. Невидимые значки не "
                      "блокируют обычные формы. У каждой панели отдельная временная веб-сессия и масштаб 50%."));

    // Both actions share run(): false fills in the page, true drafts a comment.
    autofill_.signal_clicked().connect([this] { run(false); });
    comment_.signal_clicked().connect([this] { run(true); });
    stop_.signal_clicked().connect([this] {
        // Only asks the run to stop: it reports its end itself.
        if (task_) task_->cancel();
    });
    panels_.signal_clicked().connect([this] { showPanels(); });

    // Widgets appear in the order of this list. Buttons are aligned to the start so they keep
    // their natural width instead of stretching across the page.
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&selectedProfile_, &human_, &instruction_, &autofill_,
                                                               &comment_, &stop_, &panels_, &note_}) {
        if (auto* button = dynamic_cast<Gtk::Button*>(w)) button->set_halign(Gtk::Align::START);
        actionsPage_.append(*w);
    }
}

std::vector<std::string> HalcyraWorkspaceView::tabTitles() const {
    std::vector<std::string> out;
    for (const auto* label : tabLabels_) out.push_back(label->get_text());
    return out;
}

// Includes the leading "Select" row, so two profiles give three strings.
std::vector<std::string> HalcyraWorkspaceView::pickerRows() const {
    std::vector<std::string> out;
    for (guint i = 0; i < pickerModel_->get_n_items(); ++i) out.push_back(pickerModel_->get_string(i));
    return out;
}

// Reads what is on screen and not message_, so a hidden status line gives an empty string.
std::string HalcyraWorkspaceView::statusText() const {
    return status_.get_visible() ? std::string(status_.get_text()) : std::string();
}

// The pointer is borrowed from the presented sheet and is valid only while that sheet is open. It
// is null when no sheet is presented on this view or when its content is something other than the
// panels.
WorkspacePanels* HalcyraWorkspaceView::panels() {
    auto* sheet = presentedWorkspaceSheet(*this);
    return sheet ? dynamic_cast<WorkspacePanels*>(&sheet->content()) : nullptr;
}

// Makes the profile the new draft, replacing unsaved edits. syncing_ is cleared at the end
// whatever it was before, so this must not be called from inside the guarded part of redraw(). It
// does not redraw: callers do so afterwards to bring the Save button in line with the new name.
void HalcyraWorkspaceView::loadDraft(const WorkProfile& profile) {
    draft_ = profile;
    syncing_ = true;
    // Text is written only when it differs, which leaves the cursor alone in a field that already
    // holds it.
    if (name_.get_text().raw() != draft_.name) name_.set_text(draft_.name);
    if (notes_.get_buffer()->get_text().raw() != draft_.notes) notes_.get_buffer()->set_text(draft_.notes);
    syncing_ = false;
}

void HalcyraWorkspaceView::choosePickerRow(guint row) {
    auto profiles = WorkProfiles::shared();
    std::optional<std::string> id;
    // Row 0 is "Select", so profile rows are shifted by one: with two profiles, row 2 gives index
    // 1. Row 0, no row, or a row past the end leaves id empty, which clears the selection. The
    // lookup uses pickerProfiles_, the list the visible rows were built from, because the shared
    // list may have changed since then.
    if (row != GTK_INVALID_LIST_POSITION && row > 0 && row - 1 < pickerProfiles_.size()) id = pickerProfiles_[row - 1].id;
    profiles->setSelected(id);
    // With no current profile the fields keep what they hold.
    if (auto current = profiles->current()) loadDraft(*current);
    redraw();
}

// The message stays in message_ and is shown again by each later redraw until another one replaces
// it.
void HalcyraWorkspaceView::showMessage(std::string text) {
    message_ = std::move(text);
    redraw();
}

void HalcyraWorkspaceView::showPanels() {
    // One panel sheet at a time: the flag is set before presenting and cleared by the closing
    // callback, so further clicks in between do nothing.
    if (showPanels_) return;
    showPanels_ = true;
    presentWorkspaceSheet(*this,
                          std::make_unique<WorkspacePanels>(language_, WorkspacePanelsGrid::kInitialCount, false,
                                                            hostsBlockStore()),
                          [this] {
        showPanels_ = false;
        redraw();
    });
    redraw();
}

// Starts one action on the current page with the selected stored profile. Unsaved edits in draft_
// are not used. Without a page or a profile only a message is shown, and busy_ and task_ stay
// untouched.
void HalcyraWorkspaceView::run(bool comment) {
    const std::string failedStart = tr(language_, "Open a page and select a profile.", "Откройте страницу и выберите профиль.");
    auto web = currentWebView_ ? currentWebView_() : nullptr;
    if (!web) return showMessage(failedStart);
    auto profile = WorkProfiles::shared()->current();
    if (!profile) return showMessage(failedStart);

    // Set before the work is posted, so the redraw() in showMessage() disables both action buttons
    // and enables Stop at once. A second run therefore cannot be started from the buttons while
    // this one waits its turn.
    busy_ = true;
    // Each run gets its own cancellation object, so a cancelled earlier run does not stop this
    // one. task_ and the posted work share it, which lets Stop take effect even before the work
    // begins.
    auto cancellation = std::make_shared<WorkspaceCancellation>();
    task_ = cancellation;
    showMessage(tr(language_, "Working…", "Выполняется…"));

    // The task reaches the sheet and the page only weakly: a sheet that has closed sees nothing
    // of its run, and a tab that has closed is not kept for it.
    std::weak_ptr<BrowserEngine> page = web;
    std::weak_ptr<bool> alive = alive_;
    // The profile is copied here, so editing or deleting it later does not change this run. The
    // instruction and the timing switch are read only when the work starts, after the check that
    // the view still exists.
    mainScheduler().post([this, alive, page, profile = *profile, comment, cancellation] {
        // Called at the end of the run, whether it succeeded, failed or was cancelled. The check
        // comes first because everything after it uses this. busy_ is cleared before
        // showMessage(), whose redraw() then enables the buttons again.
        auto finished = [this, alive](const WorkspaceResult<int>& outcome) {
            if (!alive.lock()) return;
            busy_ = false;
            showMessage(outcome.ok() ? workspaceSheetSuccessText(*outcome.value, language_)
                                     : WorkspaceAutomation::message(*outcome.failure, isRussian(language_)));
        };
        // Closed, or stopped, before the run began: nothing is sent anywhere.
        if (!alive.lock() || cancellation->isCancelled()) {
            // A stopped run still reports through finished, otherwise busy_ would stay set and the
            // action buttons disabled. For a closed sheet the call does nothing.
            return finished(WorkspaceResult<int>::failed(WorkspaceFailure::cancelled()));
        }
        WorkspaceAutomation::run(page, profile, comment, instruction_.get_text(), human_.get_active(), finished,
                                 cancellation);
    });
}

// Brings every widget in line with the shared objects and the view's own state, and can be called
// at any time outside another guarded section. Widgets are written only where a value differs or
// the write does no harm, and syncing_ covers the whole pass.
void HalcyraWorkspaceView::redraw() {
    auto account = HalcyraAccount::shared();
    auto profiles = WorkProfiles::shared();
    const auto current = profiles->current();
    syncing_ = true;

    if (aiSwitch_.get_active() != account->aiEnabled.get()) aiSwitch_.set_active(account->aiEnabled.get());

    // The picker: "Select" for no selection, then one row per profile.
    if (profiles->items().get() != pickerProfiles_ || pickerModel_->get_n_items() == 0) {
        // The copy records which profiles the rows stand for. It is compared on each redraw, so
        // the rows are rebuilt only when the list has changed, and choosePickerRow() reads ids
        // from it.
        pickerProfiles_ = profiles->items().get();
        std::vector<Glib::ustring> rows{tr(language_, "Select", "Выберите")};
        for (const auto& p : pickerProfiles_) rows.emplace_back(p.name);
        // One splice replaces all old rows with the new ones. This can move the drop-down's
        // selection, which is why the selected row is worked out and set afterwards.
        pickerModel_->splice(0, pickerModel_->get_n_items(), rows);
    }
    // Starts at "Select". With profiles A and B and B selected, the loop finds index 1 and gives
    // row 2.
    guint row = 0;
    if (const auto& selected = profiles->selected().get()) {
        // A selection that names no stored profile shows no row.
        row = GTK_INVALID_LIST_POSITION;
        for (std::size_t i = 0; i < pickerProfiles_.size(); ++i) {
            if (pickerProfiles_[i].id == *selected) row = static_cast<guint>(i + 1);
        }
    }
    if (picker_.get_selected() != row) picker_.set_selected(row);
    // Judges the name in the fields, not the selected profile, so a new profile can be saved while
    // another one is selected.
    save_.set_sensitive(workspaceProfileNameUsable(draft_.name));

    ui::setText(selectedProfile_,
                tr(language_, "Selected profile: ", "Выбранный профиль: ") + (current ? current->name : tr(language_, "None", "Нет")));
    // Both actions need a selected profile and no run in progress, while Stop is the reverse and
    // works only during a run.
    autofill_.set_sensitive(!busy_ && current.has_value());
    comment_.set_sensitive(!busy_ && current.has_value());
    stop_.set_sensitive(busy_);

    ui::setText(status_, message_);
    // An empty message hides the label, so the status line takes no room while there is nothing to
    // say.
    status_.set_visible(!message_.empty());
    syncing_ = false;
}

// The returned function looks up the active tab each time it is called, so an action applies to
// the tab in front at that moment. It holds the store weakly and gives null once the store is
// gone.
CurrentWebView activeTabWebView(std::weak_ptr<BrowserStore> store) {
    return [store = std::move(store)]() -> std::shared_ptr<BrowserEngine> {
        auto s = store.lock();
        auto tab = s ? s->activeTab() : nullptr;
        // Only a page the user is looking at: the start page is drawn by the window and a
        // sleeping tab shows no page, so neither gets an engine woken up for a run.
        if (!tab || tab->isStartPage.get() || tab->isSuspended.get()) return nullptr;
        // The engine the tab already has is returned, without asking for a new one. It can be
        // null, which run() treats as no open page.
        return tab->residentEngine;
    };
}

// The order matters: store is copied for the page lookup before it is moved into
// followHostsBlock(), and the view is set up before its ownership passes to the presented sheet.
void presentHalcyraWorkspace(Gtk::Widget& anchor, std::weak_ptr<BrowserStore> store, const std::string& language,
                             std::function<void()> closed) {
    auto view = std::make_unique<HalcyraWorkspaceView>(activeTabWebView(store), language);
    // The sheet and its panels stand still while the window's hosts block holds.
    view->followHostsBlock(std::move(store));
    presentWorkspaceSheet(anchor, std::move(view), std::move(closed));
}

}  // namespace morvela
