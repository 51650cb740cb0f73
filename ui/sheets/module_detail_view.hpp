// One security module's result for the active tab in full: the traffic light, the long title and
// headline number, what the AI modules read, and titled groups for the summary, the stylometric
// probabilities, reasons, findings, advice and the live tracker transmissions. It changes nothing.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/records.hpp"
#include "ui/sheets/sheet_window.hpp"

namespace morvela {

// The header's number: "<n> requests" / "Запросов: <n>" for surveillance with a tracker count,
// "<p>%" with a percent, otherwise nothing.
std::string detailHeadline(SecurityModule module, const ModuleResult& result, const std::string& language);
// The AI coverage line, or nothing when it is not shown.
std::optional<std::string> aiCoverageLine(SecurityModule module, const ModuleResult& result,
                                          const std::string& language);
// "Tracker requests captured: <t>; after cookie refusal: <d>."
std::string transmissionCountLine(const std::vector<TelemetryTransmission>& transmissions,
                                  const std::string& language);
// A whole number in the locale of the interface language, with grouping separators.
std::string groupedNumber(long value, const std::string& language);

class ModuleDetailView : public SheetView {
public:
    explicit ModuleDetailView(SecurityModule module);

    void update(BrowserView& view) override;
    // Redraws from explicit inputs (what update() takes from the window).
    void show(const std::string& language, const ModuleResult& result,
              const std::vector<TelemetryTransmission>& transmissions);
    std::string title(const std::string& language) const override;
    int width() const override { return 600; }
    int height() const override { return 520; }
    Gtk::Widget* defaultWidget() override { return &footer_.closeButton(); }

    SecurityModule module() const { return module_; }
    // What is shown, for tests: the group titles in order, the header texts, the coverage line.
    std::vector<std::string> groupTitles() const;
    std::string headerTitle() const { return titleLabel_.get_text(); }
    std::string headlineText() const { return headline_.get_visible() ? std::string(headline_.get_text()) : std::string(); }
    std::string coverageText() const { return coverage_.get_visible() ? std::string(coverage_.get_text()) : std::string(); }
    // Every text inside the group titled `title` (its lines), or nothing.
    std::vector<std::string> groupLines(const std::string& title) const;
    LightStatus status() const { return status_; }
    Gtk::Widget& dot() { return dot_; }
    SheetFooter& footer() { return footer_; }

private:
    struct Group {
        std::string title;
        std::vector<std::string> lines;
        std::unique_ptr<Gtk::Frame> frame;
    };
    Gtk::Frame* addGroup(const std::string& title, Gtk::Widget& content);
    void clearGroups();

    SecurityModule module_;
    Gtk::Box header_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Box dot_;
    Gtk::Label titleLabel_;
    Gtk::Box spacer_;
    Gtk::Label headline_;
    Gtk::Separator divider_;
    Gtk::Label coverage_;
    Gtk::ScrolledWindow scroller_;
    Gtk::Box groupsBox_{Gtk::Orientation::VERTICAL, 14};
    std::vector<Group> groups_;
    std::vector<std::unique_ptr<Gtk::Widget>> owned_;
    SheetFooter footer_;
    LightStatus status_ = LightStatus::pending;
    bool statusSet_ = false;
    std::optional<ModuleResult> shownResult_;
    std::string shownLanguage_;
    std::pair<std::size_t, std::size_t> shownCounts_{0, 0};
};

}  // namespace morvela
