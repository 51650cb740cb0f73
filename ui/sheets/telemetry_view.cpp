/*
 * Draws a list of tracker transmissions as a five-column table, filters it and copies it as a
 * report. update() takes the active tab's list and hands it to show(), which stores it in all_;
 * refilter() then derives shown_ from all_, the search text and the switch, and brings the table's
 * model into line with it. The model only tells the table which rows exist: cell texts are made
 * from shown_ by position at the time a row is bound. Both must therefore stay aligned, and shown_
 * has to be replaced before the model changes.
 */
#include "ui/sheets/telemetry_view.hpp"

#include <gdkmm/clipboard.h>
#include <gdkmm/display.h>
#include <gtkmm/listitem.h>
#include <gtkmm/noselection.h>
#include <gtkmm/signallistitemfactory.h>

#include "core/app_language.hpp"
#include "core/sheet_texts.hpp"
#include "core/settings_store.hpp"
#include "ui/sheets/list_rows.hpp"
#include "ui/window/browser_view.hpp"
#include "ui/sheets/settings_controls.hpp"
#include "ui/window/ui_text.hpp"
#include "ui/window/widget_helpers.hpp"

namespace morvela {

namespace {

// The keys are the English texts passed to text(), so a wording changed in a call or in
// kColumnTitles must change here too. "Close" has no entry because the footer labels its own
// button.
const ui::RussianTable kRussian = {
    {"Live Telemetry Viewer", "Телеметрия в реальном времени"},
    {"Search", "Поиск"},
    {"After refusal only", "Только после отказа"},
    {"Time", "Время"},
    {"Tracker", "Трекер"},
    {"Method", "Метод"},
    {"Status", "Статус"},
    {"Target / Data", "Адрес / данные"},
    {"Copy Report", "Скопировать отчёт"},
};

std::string text(const std::string& language, std::string_view english) {
    return ui::text(language, english, kRussian);
}

// Indexed by column, in the order of the addColumn() calls; show() pairs columns_[i] with entry i.
constexpr std::string_view kColumnTitles[] = {"Time", "Tracker", "Method", "Status", "Target / Data"};

}  // namespace

// The footer keeps a reference to this view and reads `dismiss` only on a click, so the presenting
// window can set it after construction.
TelemetryView::TelemetryView() : footer_(*this) {
    set_spacing(12);
    set_margin(20);
    set_halign(Gtk::Align::FILL);

    titleLabel_.add_css_class("morvela-sheet-title");
    titleLabel_.set_use_markup(false);
    spacer_.set_hexpand(true);
    search_.set_size_request(220, -1);
    search_.set_hexpand(false);
    // Return in the search field presses the default button (Close), as elsewhere in the sheet.
    search_.set_activates_default(true);
    search_.signal_changed().connect([this] { refilter(); });
    afterRefusal_.set_valign(Gtk::Align::CENTER);
    afterRefusal_.property_active().signal_changed().connect([this] { refilter(); });
    afterRefusalLabel_.set_use_markup(false);
    header_.set_valign(Gtk::Align::CENTER);
    header_.append(titleLabel_);
    header_.append(spacer_);
    header_.append(search_);
    header_.append(afterRefusalLabel_);
    header_.append(afterRefusal_);

    // A table without selection or sorting; rows are drawn only while scrolled into view.
    model_ = Gtk::StringList::create({});
    table_.set_model(Gtk::NoSelection::create(model_));
    table_.set_reorderable(false);
    table_.set_show_row_separators(true);
    // Added in index order, because columns_ grows by one per call and its positions must match
    // kColumnTitles. The last width, -1, makes that column take the remaining space.
    addColumn(0, 80);
    addColumn(1, 210);
    addColumn(2, 65);
    addColumn(3, 90);
    addColumn(4, -1);
    scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller_.set_vexpand(true);
    scroller_.set_child(table_);

    // Prepending puts the button ahead of the footer's expanding spacer, so it sits at the
    // opposite end from Close.
    footer_.prepend(copyReport_);
    copyReport_.signal_clicked().connect([this] { copyReport(); });

    append(header_);
    append(scroller_);
    append(footer_);
    // shownLanguage_ is still empty here, so the comparison with "en" fails and the first
    // refilter() runs even though both lists are empty.
    show("en", {});
}

// Setup builds the widgets of a cell once, and bind fills them each time the cell is given a row.
// The bind handler depends on the widget tree made in setup, so the two must change together.
void TelemetryView::addColumn(int index, int width) {
    auto factory = Gtk::SignalListItemFactory::create();
    factory->signal_setup().connect([index](const Glib::RefPtr<Gtk::ListItem>& item) {
        // The last column stacks two labels, the address above the dimmed data; bind finds them as
        // first child and next sibling.
        if (index == 4) {
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
            auto* data = ui::rowLabel(2);
            data->add_css_class("morvela-caption");
            data->add_css_class("dim-label");
            box->append(*ui::rowLabel(1));
            box->append(*data);
            item->set_child(*box);
            return;
        }
        auto* label = ui::rowLabel(1);
        if (index == 0) {
            label->add_css_class("morvela-caption");
            label->add_css_class("morvela-tnum");
        }
        item->set_child(*label);
    });
    factory->signal_bind().connect([this, index](const Glib::RefPtr<Gtk::ListItem>& item) {
        const auto position = item->get_position();
        // While refilter() is updating the model, its length can differ from that of shown_, so a
        // position past the end is left undrawn.
        if (position >= shown_.size()) return;
        const RowTexts cells = cellTexts(shown_[position], shownLanguage_);
        if (index == 4) {
            auto* target = dynamic_cast<Gtk::Label*>(item->get_child()->get_first_child());
            auto* data = dynamic_cast<Gtk::Label*>(target ? target->get_next_sibling() : nullptr);
            if (target) ui::setText(*target, cells[4]);
            if (data) ui::setText(*data, cells[5]);
            return;
        }
        auto* label = dynamic_cast<Gtk::Label*>(item->get_child());
        if (!label) return;
        ui::setText(*label, cells[index]);
        // Cells are reused for other rows as the table scrolls, so both classes are decided on
        // every bind; otherwise a red status could stay on an ordinary row.
        if (index == 3) {
            const bool bypass = shown_[position].transmittedAfterConsentDenial;
            ui::setClass(*label, "morvela-red", bypass);
            ui::setClass(*label, "dim-label", !bypass);
        }
    });
    auto column = Gtk::ColumnViewColumn::create(std::string(kColumnTitles[index]), factory);
    if (width > 0) {
        column->set_fixed_width(width);
    } else {
        column->set_expand(true);
    }
    table_.append_column(column);
    columns_.push_back(column);
}

std::string TelemetryView::title(const std::string& language) const {
    return text(language, "Live Telemetry Viewer");
}

void TelemetryView::update(BrowserView& view) {
    // Without an active tab the table is given an empty list, which clears the rows of the tab
    // shown before.
    static const std::vector<TelemetryTransmission> kNone;
    auto tab = view.store()->activeTab();
    show(view.language(), tab ? tab->transmissions.get() : kNone);
}

// The labels are brought up to date on every call, while the rows are rebuilt only past the
// comparison further down.
void TelemetryView::show(const std::string& language,
                         const std::vector<TelemetryTransmission>& transmissions) {
    language_ = language;
    ui::setText(titleLabel_, text(language, "Live Telemetry Viewer"));
    const std::string placeholder = text(language, "Search");
    if (search_.get_placeholder_text().raw() != placeholder) search_.set_placeholder_text(placeholder);
    ui::setText(afterRefusalLabel_, text(language, "After refusal only"));
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const std::string heading = text(language, kColumnTitles[i]);
        if (columns_[i]->get_title().raw() != heading) columns_[i]->set_title(heading);
    }
    ui::setLabel(copyReport_, text(language, "Copy Report"));
    footer_.update(language);
    // The window redraws its sheet on every change of its own; filtering folds every
    // transmission's texts, so it runs only when they or the language changed (the search field
    // and the switch refilter by themselves).
    if (transmissions == all_ && language == shownLanguage_) return;
    all_ = transmissions;
    refilter();
}

// Reads the search field and the switch directly, so the result reflects the controls as they are
// now, not as of the last refilter().
std::vector<TelemetryTransmission> TelemetryView::filtered() const {
    return filterTransmissions(all_, search_.get_text().raw(), afterRefusal_.get_active());
}

// The language change is worked out before shownLanguage_ is overwritten, and both shown_ and
// shownLanguage_ are set before syncRows(), since rows bound during the model change read them.
// For a switch from "en" to "ru", languageChanged is true and the cells bound afterwards already
// use "ru".
void TelemetryView::refilter() {
    std::vector<TelemetryTransmission> before = std::move(shown_);
    shown_ = filtered();
    const bool languageChanged = shownLanguage_ != language_;
    shownLanguage_ = language_;
    // New transmissions arrive at the front; the rows already drawn stay as they are.
    ui::syncRows(*model_, before, shown_, languageChanged, [](const TelemetryTransmission& t) { return t.id; });
}

// Six texts serve five columns: entries 0 to 3 match their column index, while 4 and 5 are the two
// lines of column 4.
TelemetryView::RowTexts TelemetryView::cellTexts(const TelemetryTransmission& t, const std::string& language) {
    return {transmissionTimeText(t.timestamp, language),
            trackerDisplayName(t.trackerName, language),
            t.method,
            t.transmittedAfterConsentDenial ? tr(language, "⚠️ BYPASS", "⚠️ ОБХОД") : tr(language, "Active", "Активно"),
            t.targetURL,
            decodedDataText(t.parsedData, language, " · ")};
}

// Filters afresh and takes the language from the settings rather than from shownLanguage_. With no
// default display nothing is copied.
void TelemetryView::copyReport() {
    const std::string language = SettingsStore::shared()->browserLanguage.get();
    const std::string report = telemetryReport(filtered(), language);
    if (auto display = Gdk::Display::get_default()) display->get_clipboard()->set_text(report);
}

std::vector<std::string> TelemetryView::columnTitles() const {
    std::vector<std::string> out;
    for (const auto& c : columns_) out.push_back(c->get_title());
    return out;
}

// Built from shown_ and not from widgets, so rows scrolled out of view are included.
std::vector<TelemetryView::RowTexts> TelemetryView::rows() const {
    std::vector<RowTexts> out;
    for (const auto& t : shown_) out.push_back(cellTexts(t, shownLanguage_));
    return out;
}

}  // namespace morvela
