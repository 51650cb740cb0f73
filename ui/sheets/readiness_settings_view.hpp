// The enhanced-readiness setup: switches the hosts-file check on or off and chooses how often it
// runs. The form is the sheet's own until its main button stores it; the first time, before the
// user has confirmed it once, the sheet cannot be closed any other way. It also shows what the
// window's hosts monitor found last and can run a check at once.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scale.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protection/hosts_integrity_monitor.hpp"
#include "ui/sheets/settings_controls.hpp"
#include "ui/sheets/sheet_window.hpp"

namespace morvela {

class BrowserStore;

// The status line under the form: what the monitor found, or nothing.
struct ReadinessStatus {
    enum class Kind { readError, redirects, clean };
    Kind kind;
    std::string text;
    bool operator==(const ReadinessStatus&) const = default;
};
// The first that holds: a read error (its own text), redirects found (with their count), the
// saved check on with at least one completed check (all clear); otherwise no line.
std::optional<ReadinessStatus> readinessStatus(const std::optional<std::string>& readError,
                                               std::size_t redirectCount, bool checkEnabled,
                                               bool checked, const std::string& language);
// "<n> minutes" / "<n> мин.", n the whole minutes (the fraction dropped).
std::string readinessIntervalText(double minutes, const std::string& language);

class ReadinessSettingsView : public SheetView {
public:
    explicit ReadinessSettingsView(std::shared_ptr<BrowserStore> store);

    void update(BrowserView& view) override;
    std::string title(const std::string& language) const override;
    int width() const override { return 600; }
    int height() const override { return 390; }
    Gtk::Widget* defaultWidget() override { return &mainButton_; }
    // Until enhanced readiness has been configured once, only the main button closes the sheet.
    bool canDismiss() const override;

    // The unsaved form.
    bool formEnabled() const { return enabled_; }
    double formIntervalMinutes() const { return intervalMinutes_; }

    Gtk::CheckButton& enabledSwitch() { return switch_; }
    Gtk::Scale& intervalSlider() { return slider_; }
    Gtk::Button& checkNowButton() { return checkNow_; }
    Gtk::Button& mainButton() { return mainButton_; }
    // What is shown, for tests.
    std::string intervalText() const { return intervalValue_.get_text(); }
    std::vector<std::string> scaleTexts() const { return {scaleMin_.get_text(), scaleMax_.get_text()}; }
    // The status line's text, empty while none is shown.
    std::string statusText() const;
    std::optional<ReadinessStatus::Kind> statusKind() const { return shownStatus_ ? std::optional(shownStatus_->kind) : std::nullopt; }
    std::string headingText() const { return heading_.get_text(); }
    std::string switchText() const { return switch_.get_label(); }

private:
    void redraw();
    void save();
    // The slider moved by the user: the value snaps to its steps of 5 minutes.
    bool sliderMoved(double value);

    std::weak_ptr<BrowserStore> store_;
    bool loaded_ = false;
    bool enabled_ = false;
    double intervalMinutes_ = 15.0;

    Gtk::Box titleRow_{Gtk::Orientation::HORIZONTAL, 8};
    Gtk::Image titleIcon_;
    Gtk::Label heading_;
    Gtk::Label description_;
    ui::BoundSwitch switch_;
    Gtk::Box intervalBlock_{Gtk::Orientation::VERTICAL, 6};
    Gtk::Box intervalRow_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Label intervalTitle_;
    Gtk::Label intervalValue_;
    Gtk::Scale slider_;
    Gtk::Box scaleRow_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Label scaleMin_;
    Gtk::Label scaleMax_;
    Gtk::Box statusRow_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Image statusIcon_;
    Gtk::Label statusLabel_;
    Gtk::Box spacer_;
    Gtk::Box buttons_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Button checkNow_;
    Gtk::Box buttonSpacer_;
    Gtk::Button mainButton_;
    std::optional<ReadinessStatus> shownStatus_;
};

}  // namespace morvela
