// The three small read-only sheets behind the window's status chips and the address field's
// site button: whether a screen-sharing or remote-control tool runs, the machine's public network
// identity with the window's byte counters, and the active tab's connection and tracker facts.
// Their only actions are the two refresh buttons and closing.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/grid.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/browser_store.hpp"
#include "core/info_sheet_texts.hpp"
#include "protection/remote_desktop_detector.hpp"
#include "ui/sheets/sheet_window.hpp"
#include "ui/window/ui_text.hpp"

namespace morvela {

// Label-and-value rows: the label leading, the value trailing. Rebuilt only when what they show
// changes, so the window's frequent redraws do not disturb them.
class InfoRowsGrid : public Gtk::Grid {
public:
    InfoRowsGrid();
    // `rows` carry English labels, shown through `russian` (and the window's table) for "ru".
    void show(const std::vector<InfoRow>& rows, const std::string& language, const ui::RussianTable& russian);
    // What is shown, labels in the interface language.
    const std::vector<InfoRow>& shown() const { return shown_; }
    // The value of the row whose shown label is `label`, or nothing.
    std::optional<std::string> value(const std::string& label) const;
    // Whether the row whose shown label is `label` is drawn as a warning (orange).
    bool isWarning(const std::string& label) const;

private:
    std::vector<InfoRow> shown_;
    std::vector<std::unique_ptr<Gtk::Label>> labels_;
};

// A symbol and a bold title side by side, as the network and site sheets begin.
class InfoHeader : public Gtk::Box {
public:
    InfoHeader();
    // `tint` is a style class for the symbol's colour, or empty.
    void show(const char* icon, const std::string& tint, const std::string& title);
    std::string iconName() const { return icon_; }
    std::string tint() const { return tint_; }
    std::string titleText() const { return title_.get_text(); }

private:
    Gtk::Image image_;
    Gtk::Label title_;
    std::string icon_;
    std::string tint_;
};

// What the three sheets share: 500 points wide, as high as their content, redrawn in the
// interface language of the moment; each ends with Close as its default button.
class InfoSheet : public SheetView {
public:
    InfoSheet() : footer_(*this) {}
    void update(BrowserView& view) override;
    // Redraws from the sheet's inputs in `language` (what update() takes from the window).
    virtual void show(const std::string& language) = 0;
    int width() const override { return 500; }
    int height() const override { return -1; }
    Gtk::Widget* defaultWidget() override { return &footer_.closeButton(); }
    SheetFooter& footer() { return footer_; }
    Gtk::Button& closeButton() { return footer_.closeButton(); }

protected:
    SheetFooter footer_;
};

class RemoteDesktopView : public InfoSheet {
public:
    explicit RemoteDesktopView(std::shared_ptr<RemoteDesktopDetector> detector);

    void show(const std::string& language) override;
    std::string title(const std::string& language) const override;

    std::string iconName() const { return icon_; }
    std::string tint() const { return tint_; }
    std::string headerTitle() const { return title_.get_text(); }
    std::string detailsText() const { return details_.get_text(); }
    // The bold red "Detected: …" line, empty while it is hidden.
    std::string detectedText() const;
    Gtk::Label& detectedLabel() { return detected_; }
    // What the detector cannot see, under every outcome.
    std::string limitsText() const { return limits_.get_text(); }
    Gtk::Button& scanButton() { return scan_; }

private:
    std::weak_ptr<RemoteDesktopDetector> detector_;
    Gtk::Image image_;
    Gtk::Label title_;
    Gtk::Label details_;
    Gtk::Label detected_;
    Gtk::Label limits_;
    Gtk::Button scan_;
    std::string icon_;
    std::string tint_;
};

class NetworkInfoView : public InfoSheet {
public:
    explicit NetworkInfoView(std::shared_ptr<BrowserStore> store);

    void show(const std::string& language) override;
    std::string title(const std::string& language) const override;

    // "Refresh now": one main-loop task that asks the shared service for a new lookup; the
    // sheet redraws when the service publishes through the store.
    void refreshNow();

    InfoHeader& header() { return header_; }
    InfoRowsGrid& rows() { return rows_; }
    std::string noticeText() const { return notice_.get_text(); }
    Gtk::Button& refreshButton() { return refresh_; }

private:
    std::weak_ptr<BrowserStore> store_;
    InfoHeader header_;
    InfoRowsGrid rows_;
    Gtk::Label notice_;
    Gtk::Button refresh_;
};

class SiteInfoView : public InfoSheet {
public:
    // `tab`: the window's active tab when the sheet was built, or none.
    explicit SiteInfoView(std::shared_ptr<BrowserTab> tab);

    // Follows the window's active tab of the moment.
    void update(BrowserView& view) override;
    void show(const std::string& language) override;
    std::string title(const std::string& language) const override;

    InfoHeader& header() { return header_; }
    std::string siteText() const { return site_.get_text(); }
    std::string adviceText() const { return advice_.get_text(); }
    InfoRowsGrid& rows() { return rows_; }

private:
    std::weak_ptr<BrowserTab> tab_;
    InfoHeader header_;
    Gtk::Label site_;
    Gtk::Label advice_;
    InfoRowsGrid rows_;
};

}  // namespace morvela
