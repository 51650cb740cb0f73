/*
 * Draws two sheets from the window's store: the history, a searchable list with reused rows, and
 * the downloads, whose rows are rebuilt when their content changes. Both hold the store weakly,
 * treat a missing one as an empty list, and draw in show(), which update() calls with the window's
 * language. In the history, show() copies the entries, refilter() turns the copy into shown_, and
 * each row finds its entry in shown_ by position. Deleting and clearing change the store and leave
 * the rows alone; these follow at the next show().
 */
#include "ui/sheets/history_downloads_view.hpp"

#include <gtkmm/noselection.h>
#include <gtkmm/signallistitemfactory.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "core/browser_store.hpp"
#include "core/sheet_texts.hpp"
#include "platform/scheduler.hpp"
#include "ui/sheets/file_launch.hpp"
#include "ui/sheets/list_rows.hpp"
#include "ui/window/browser_view.hpp"
#include "ui/window/hosts_alarm.hpp"
#include "ui/sheets/settings_controls.hpp"
#include "ui/window/ui_text.hpp"
#include "ui/window/widget_helpers.hpp"

namespace morvela {

namespace {

// The English keys must match the wording passed to text() below letter for letter, so a changed
// text has to be changed in both places.
const ui::RussianTable kRussian = {
    {"History", "История"},
    {"Search history", "Поиск по истории"},
    {"Open", "Открыть"},
    {"Delete", "Удалить"},
    {"Clear History", "Очистить историю"},
    {"Downloads", "Загрузки"},
    {"No Downloads", "Загрузок нет"},
    {"Show", "Показать"},
    {"Clear Finished", "Убрать завершённые"},
};

std::string text(const std::string& language, std::string_view english) {
    return ui::text(language, english, kRussian);
}

// Icons of the installed theme for the downloads' state symbols.
constexpr const char* kFinishedIcon = "emblem-ok-symbolic";
constexpr const char* kDownloadIcon = "folder-download-symbolic";
constexpr const char* kTrashIcon = "user-trash-symbolic";

Gtk::Label* oneLineLabel(bool caption) {
    auto* label = ui::rowLabel();
    if (caption) {
        label->add_css_class("morvela-caption");
        label->add_css_class("dim-label");
    }
    return label;
}

}  // namespace

// --- History ---

struct HistoryView::Row {
    // The widgets of one list row, filed in rows_ under their list item from setup to teardown.
    // The pointers own nothing: the widgets belong to the row's box. A row is not tied to an
    // entry, since the list reuses it for others while scrolling.
    Gtk::ListItem* item = nullptr;
    Gtk::Label* title = nullptr;
    Gtk::Label* url = nullptr;
    Gtk::Label* time = nullptr;
    Gtk::Button* open = nullptr;
    Gtk::Button* trash = nullptr;
};

HistoryView::HistoryView(const std::shared_ptr<BrowserStore>& store) : store_(store), footer_(*this) {
    set_spacing(12);
    set_margin(20);

    titleLabel_.add_css_class("morvela-sheet-title");
    titleLabel_.set_use_markup(false);
    spacer_.set_hexpand(true);
    search_.set_size_request(240, -1);
    // Return in the search field presses the default button (Close), as elsewhere in the sheet.
    search_.set_activates_default(true);
    search_.signal_changed().connect([this] { refilter(); });
    header_.append(titleLabel_);
    header_.append(spacer_);
    header_.append(search_);

    auto factory = Gtk::SignalListItemFactory::create();
    // Setup builds the empty widgets of a row once; bind fills them in each time the row is given
    // an entry.
    factory->signal_setup().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
        auto row = std::make_unique<Row>();
        Gtk::ListItem* listItem = item.get();
        row->item = listItem;
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
        box->set_margin_top(3);
        box->set_margin_bottom(3);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
        texts->set_hexpand(true);
        texts->set_valign(Gtk::Align::CENTER);
        row->title = oneLineLabel(false);
        row->url = oneLineLabel(true);
        texts->append(*row->title);
        texts->append(*row->url);
        row->time = oneLineLabel(true);
        row->time->set_valign(Gtk::Align::CENTER);
        row->open = Gtk::make_managed<Gtk::Button>();
        row->open->set_valign(Gtk::Align::CENTER);
        // The position is asked for at the click, not stored at setup, because it changes as rows
        // are reused or entries go. If the entry at position 0 is deleted, the row that stood at 1
        // reports 0 and still opens its own entry.
        row->open->signal_clicked().connect([this, listItem] { openEntry(listItem->get_position()); });
        row->trash = Gtk::make_managed<Gtk::Button>();
        row->trash->set_icon_name(kTrashIcon);
        row->trash->add_css_class("flat");
        row->trash->set_valign(Gtk::Align::CENTER);
        row->trash->signal_clicked().connect([this, listItem] { removeEntry(listItem->get_position()); });
        box->append(*texts);
        box->append(*row->time);
        box->append(*row->open);
        box->append(*row->trash);
        item->set_child(*box);
        item->set_activatable(true);
        // Bind, the tick and drawnTimes() reach the widgets through this map, so a row has to be
        // entered here before it can be filled.
        rows_[listItem] = std::move(row);
    });
    factory->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
        auto it = rows_.find(item.get());
        if (it == rows_.end()) return;
        Row& row = *it->second;
        const auto position = item->get_position();
        // The model and shown_ are separate lists that should agree in length; a position past the
        // end of shown_ leaves the row as it is.
        if (position >= shown_.size()) return;
        const HistoryItem& entry = shown_[position];
        ui::setText(*row.title, entry.title);
        ui::setText(*row.url, entry.url);
        ui::setLabel(*row.open, text(shownLanguage_, "Open"));
        ui::setAccessibleLabel(*row.trash, text(shownLanguage_, "Delete"));
        // The time is drawn by a function of its own because the tick repeats only this part of
        // the row.
        drawTime(row);
    });
    // Drops the record together with its list item; otherwise the tick would go on using pointers
    // to widgets that no longer exist.
    factory->signal_teardown().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) { rows_.erase(item.get()); });

    model_ = Gtk::StringList::create({});
    list_.set_model(Gtk::NoSelection::create(model_));
    list_.set_factory(factory);
    // A double click on a row (anywhere in it) opens the entry, as its Open button does.
    list_.set_single_click_activate(false);
    list_.signal_activate().connect([this](guint position) { openEntry(position); });
    scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller_.set_vexpand(true);
    scroller_.set_child(list_);

    clear_.add_css_class("destructive-action");
    clear_.signal_clicked().connect([this] { clearHistory(); });
    footer_.prepend(clear_);

    append(header_);
    append(scroller_);
    append(footer_);

    // The rows' "how long ago" texts advance while the sheet is open.
    tick_ = mainScheduler().every(std::chrono::seconds(1), [this] { refreshTimes(); });
}

HistoryView::~HistoryView() {
    // The tick calls refreshTimes() on this object, so its handle is given up before the list is
    // taken apart.
    tick_.reset();
    // Let the list drop its rows while everything they call back into still exists.
    list_.set_factory({});
}

std::string HistoryView::title(const std::string& language) const { return text(language, "History"); }

void HistoryView::update(BrowserView& view) { show(view.language()); }

// Sets the fixed texts every time but refilters only on a real change. language_ is the language
// asked for, while shownLanguage_ is the one the rows were last drawn in; refilter() brings the
// second up to the first.
void HistoryView::show(const std::string& language) {
    language_ = language;
    ui::setText(titleLabel_, text(language, "History"));
    const std::string placeholder = text(language, "Search history");
    if (search_.get_placeholder_text().raw() != placeholder) search_.set_placeholder_text(placeholder);
    ui::setLabel(clear_, text(language, "Clear History"));
    footer_.update(language);

    // The window redraws its sheet on every change of its own; filtering folds the texts of every
    // entry, so it runs only when the entries or the language changed (the search field
    // refilters by itself).
    auto store = store_.lock();
    static const std::vector<HistoryItem> kNone;
    const auto& items = store && store->history ? store->history->items.get() : kNone;
    // Compares whole entries, so a changed title counts as a change even if the number of entries
    // is the same.
    if (items == all_ && language == shownLanguage_) return;
    all_ = items;
    refilter();
}

std::vector<HistoryItem> HistoryView::filtered() const { return filterHistory(all_, search_.get_text().raw()); }

// Replaces shown_ and passes the old and new lists to syncRows() to bring the model into line.
// shown_ has to hold the new entries before the model changes, because binding a row reads from
// it.
void HistoryView::refilter() {
    std::vector<HistoryItem> before = std::move(shown_);
    shown_ = filtered();
    // Entries that stay in place still carry texts in the old language, so a switch is reported
    // separately. Going from "en" to "ru" gives true once; typing in the search field afterwards
    // gives false.
    const bool languageChanged = shownLanguage_ != language_;
    shownLanguage_ = language_;
    ui::syncRows(*model_, before, shown_, languageChanged, [](const HistoryItem& i) { return i.id; });
}

void HistoryView::drawTime(Row& row) {
    const auto position = row.item->get_position();
    // A list item kept for reuse has no entry for the moment, and its position then points nowhere
    // in shown_.
    if (!row.item->get_item() || position >= shown_.size()) return;
    ui::setText(*row.time, elapsedTimeText(shown_[position].visitedAt, mainScheduler().now(), shownLanguage_));
}

void HistoryView::refreshTimes() {
    // A list that is not on screen needs no new times. When it is, the work is limited to the rows
    // that have widgets, however long the history is.
    if (!list_.get_mapped()) return;
    for (auto& [item, row] : rows_) drawTime(*row);
}

// Reports title and time of the rows that hold an entry. The pairs follow the order of rows_,
// which is keyed by list item, not the order on screen.
std::vector<std::pair<std::string, std::string>> HistoryView::drawnTimes() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [item, row] : rows_) {
        if (item->get_item()) out.emplace_back(row->title->get_text(), row->time->get_text());
    }
    return out;
}

void HistoryView::openEntry(std::size_t position) {
    if (position < shown_.size()) {
        // A copy, so the address stays valid even if opening it leads to a new shown_.
        const std::string url = shown_[position].url;
        if (auto store = store_.lock()) store->open(url);
    }
    // Open closes the sheet whether or not the address could be loaded.
    if (dismiss) dismiss();
}

// Takes the entry out of the store's history only. The sheet stays open, and the row goes when
// show() next finds the entries changed. The entry is copied first because that redraw replaces
// shown_.
void HistoryView::removeEntry(std::size_t position) {
    auto store = store_.lock();
    if (!store || !store->history || position >= shown_.size()) return;
    const HistoryItem entry = shown_[position];
    store->history->remove(entry);
}

// Clears the whole history, whatever the search field has filtered out of view.
void HistoryView::clearHistory() {
    if (auto store = store_.lock(); store && store->history) store->history->clear();
}

// --- Downloads ---

DownloadsView::DownloadsView(const std::shared_ptr<BrowserStore>& store) : store_(store), footer_(*this) {
    set_spacing(12);
    set_margin(20);

    titleLabel_.add_css_class("morvela-sheet-title");
    titleLabel_.set_use_markup(false);
    auto* spacer = Gtk::make_managed<Gtk::Box>();
    spacer->set_hexpand(true);
    header_.append(titleLabel_);
    header_.append(*spacer);

    emptyImage_.set_from_icon_name(kDownloadIcon);
    emptyImage_.set_pixel_size(40);
    emptyImage_.add_css_class("dim-label");
    emptyLabel_.add_css_class("heading");
    empty_.set_hexpand(true);
    empty_.set_vexpand(true);
    empty_.set_halign(Gtk::Align::CENTER);
    empty_.set_valign(Gtk::Align::CENTER);
    empty_.append(emptyImage_);
    empty_.append(emptyLabel_);

    // Rows cannot be selected; they are acted on only through their own buttons.
    list_.set_selection_mode(Gtk::SelectionMode::NONE);
    scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller_.set_vexpand(true);
    scroller_.set_child(list_);

    clear_.signal_clicked().connect([this] { clearFinished(); });
    footer_.prepend(clear_);

    // The placeholder and the list are both added here, and show() makes one of them visible at a
    // time.
    append(header_);
    append(empty_);
    append(scroller_);
    append(footer_);
}

std::string DownloadsView::title(const std::string& language) const { return text(language, "Downloads"); }

void DownloadsView::update(BrowserView& view) { show(view.language()); }

// Gathers everything a row displays into one value, so that show() can tell by comparison whether
// anything has to be redrawn.
DownloadsView::RowContent DownloadsView::rowContent(const DownloadItem& item, const std::string& language) {
    RowContent row;
    row.id = item.id;
    switch (item.state) {
        case DownloadState::finished:
            row.icon = kFinishedIcon;
            row.colour = "text-status-green";
            break;
        case DownloadState::failed:
            row.icon = ui::icon::warning;
            row.colour = "morvela-red";
            break;
        // Running and cancelled downloads share icon and colour, so apart from the file name only
        // the caption can tell them apart.
        case DownloadState::inProgress:
        case DownloadState::cancelled:
            row.icon = kDownloadIcon;
            row.colour = "morvela-blue";
            break;
    }
    row.name = item.fileName;
    row.caption = downloadCaption(item, language);
    // A finished download without a destination keeps its finished icon but gets no buttons, as
    // there is no path to open or show.
    row.hasButtons = item.state == DownloadState::finished && !item.destination.empty();
    return row;
}

void DownloadsView::show(const std::string& language) {
    // Has to be worked out before language_ is overwritten on the next line.
    const bool languageChanged = language != language_;
    language_ = language;
    auto store = store_.lock();
    const auto items = store && store->downloads ? store->downloads->items.get() : std::vector<DownloadItem>{};
    std::vector<RowContent> rows;
    for (const auto& item : items) rows.push_back(rowContent(item, language));

    ui::setText(titleLabel_, text(language, "Downloads"));
    ui::setText(emptyLabel_, text(language, "No Downloads"));
    ui::setLabel(clear_, text(language, "Clear Finished"));
    footer_.update(language);
    empty_.set_visible(rows.empty());
    scroller_.set_visible(!rows.empty());
    // drawn_ lets the first pass through even when there is nothing to compare. Later calls with
    // the same language and equal rows stop here, which keeps the existing buttons in place.
    if (drawn_ && !languageChanged && rows == shownRows_) return;
    drawn_ = true;
    shownRows_ = std::move(rows);

    // The session's downloads are few: the rows are simply drawn again.
    while (auto* child = list_.get_first_child()) list_.remove(*child);
    for (const auto& content : shownRows_) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
        row->set_margin(4);
        auto* symbol = Gtk::make_managed<Gtk::Image>();
        symbol->set_from_icon_name(content.icon);
        symbol->add_css_class(content.colour);
        symbol->set_valign(Gtk::Align::CENTER);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
        texts->set_hexpand(true);
        texts->set_valign(Gtk::Align::CENTER);
        auto* name = oneLineLabel(false);
        name->set_text(content.name);
        auto* caption = oneLineLabel(true);
        caption->set_text(content.caption);
        texts->append(*name);
        texts->append(*caption);
        row->append(*symbol);
        row->append(*texts);
        if (content.hasButtons) {
            // The buttons keep the id, not a reference into shownRows_, which the next redraw
            // replaces.
            const std::string id = content.id;
            auto* open = Gtk::make_managed<Gtk::Button>(text(language, "Open"));
            open->set_valign(Gtk::Align::CENTER);
            open->signal_clicked().connect([this, id] { openDownload(id); });
            auto* reveal = Gtk::make_managed<Gtk::Button>(text(language, "Show"));
            reveal->set_valign(Gtk::Align::CENTER);
            reveal->signal_clicked().connect([this, id] { showDownload(id); });
            row->append(*open);
            row->append(*reveal);
        }
        list_.append(*row);
    }
}

namespace {
// The file of a finished download of this window, looked up afresh so a stale row cannot reach
// a file the download service no longer lists.
std::optional<std::string> finishedFile(const std::weak_ptr<BrowserStore>& weakStore, const std::string& id) {
    auto store = weakStore.lock();
    if (!store || !store->downloads) return std::nullopt;
    const auto& items = store->downloads->items.get();
    auto it = std::find_if(items.begin(), items.end(), [&](const DownloadItem& i) { return i.id == id; });
    // The state is checked again at the click, because the row shows only what was true when it
    // was drawn.
    if (it == items.end() || it->state != DownloadState::finished || it->destination.empty()) return std::nullopt;
    return it->destination;
}
}  // namespace

// Does nothing if the download is no longer listed as finished. Unlike opening a history entry,
// this leaves the sheet open.
void DownloadsView::openDownload(const std::string& id) {
    if (auto file = finishedFile(store_, id)) openLocalFile(*file);
}

void DownloadsView::showDownload(const std::string& id) {
    if (auto file = finishedFile(store_, id)) revealFile(*file);
}

// Changes the store's list only; the rows follow when show() runs again.
void DownloadsView::clearFinished() {
    if (auto store = store_.lock(); store && store->downloads) store->downloads->clearFinished();
}

}  // namespace morvela
