// The live telemetry viewer: a table of the tracker transmissions of the active tab's page (time,
// tracker, method, whether sent after the cookie refusal, target and decoded data), narrowed by
// a search text and an after-refusal switch, and copied as a plain-text report. The search text
// and the switch belong to the open sheet and survive the window's redraws; the table follows
// the active tab's list while it grows.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/columnview.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/switch.h>

#include <array>
#include <string>
#include <vector>

#include "analysis/records.hpp"
#include "ui/sheets/sheet_window.hpp"

namespace morvela {

class TelemetryView : public SheetView {
public:
    TelemetryView();

    void update(BrowserView& view) override;
    // Redraws from explicit inputs (what update() takes from the window).
    void show(const std::string& language, const std::vector<TelemetryTransmission>& transmissions);
    std::string title(const std::string& language) const override;
    int width() const override { return 900; }
    int height() const override { return 560; }
    Gtk::Widget* defaultWidget() override { return &footer_.closeButton(); }

    // The transmissions the table shows and the report copies, in the tab's order.
    std::vector<TelemetryTransmission> filtered() const;
    // Puts the report of the shown rows on the clipboard.
    void copyReport();

    // A row's texts as the table draws them: time, tracker, method, status, and the last
    // column's two lines, the target address and the decoded data.
    using RowTexts = std::array<std::string, 6>;
    static RowTexts cellTexts(const TelemetryTransmission& t, const std::string& language);

    // For tests: the controls and what the table holds.
    Gtk::Entry& searchField() { return search_; }
    Gtk::Switch& afterRefusalSwitch() { return afterRefusal_; }
    Gtk::Button& copyReportButton() { return copyReport_; }
    SheetFooter& footer() { return footer_; }
    Gtk::ColumnView& table() { return table_; }
    std::string headerTitle() const { return titleLabel_.get_text(); }
    std::string switchLabel() const { return afterRefusalLabel_.get_text(); }
    std::vector<std::string> columnTitles() const;
    std::vector<RowTexts> rows() const;

private:
    void refilter();
    void addColumn(int index, int width);

    Gtk::Box header_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Label titleLabel_;
    Gtk::Box spacer_;
    Gtk::Entry search_;
    Gtk::Label afterRefusalLabel_;
    Gtk::Switch afterRefusal_;
    Gtk::ScrolledWindow scroller_;
    Glib::RefPtr<Gtk::StringList> model_;
    Gtk::ColumnView table_;
    std::vector<Glib::RefPtr<Gtk::ColumnViewColumn>> columns_;
    SheetFooter footer_;
    Gtk::Button copyReport_;

    std::string language_ = "en";
    std::vector<TelemetryTransmission> all_;
    // The rows bound to the table, position for position.
    std::vector<TelemetryTransmission> shown_;
    std::string shownLanguage_;
};

}  // namespace morvela
