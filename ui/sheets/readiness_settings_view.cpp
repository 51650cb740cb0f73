/*
 * Runs a settings form whose unsaved values, enabled_ and intervalMinutes_, are separate from the
 * stored settings. The first update() copies the stored values in, the switch and slider then
 * change the copies, and save() hands them to the store and closes the sheet. These paths, apart
 * from save(), end in redraw(), which draws the form from the copies and the status line from the
 * hosts monitor. The store is held weakly, so each use locks it first and does without it if it is
 * gone.
 */
#include "ui/sheets/readiness_settings_view.hpp"

#include <gtkmm/adjustment.h>

#include <algorithm>
#include <cmath>

#include "core/app_language.hpp"
#include "core/browser_store.hpp"
#include "ui/sheets/settings_controls.hpp"
#include "ui/window/browser_view.hpp"
#include "ui/window/ui_text.hpp"
#include "ui/window/widget_helpers.hpp"

namespace morvela {

namespace {
// The slider's positions are 5, 10, 15 and so on up to 60. The scale captions in redraw() spell
// out both ends as text and must change along with these limits.
constexpr double kMinMinutes = 5.0;
constexpr double kMaxMinutes = 60.0;
constexpr double kStepMinutes = 5.0;
}  // namespace

std::optional<ReadinessStatus> readinessStatus(const std::optional<std::string>& readError,
                                               std::size_t redirectCount, bool checkEnabled,
                                               bool checked, const std::string& language) {
    // The monitor's own findings come first whatever the setting says: switching the check off
    // clears them anyway.
    if (readError) return ReadinessStatus{ReadinessStatus::Kind::readError, *readError};
    if (redirectCount > 0) {
        const std::string n = std::to_string(redirectCount);
        return ReadinessStatus{ReadinessStatus::Kind::redirects,
                               tr(language, "Unauthorized hosts redirects detected: ",
                                  "Обнаружены перенаправления hosts: ") + n};
    }
    // Until a first check has completed there is nothing to report, so an enabled check alone
    // gives no line.
    if (checkEnabled && checked) {
        return ReadinessStatus{ReadinessStatus::Kind::clean,
                               tr(language, "No protected-domain redirects detected.",
                                  "Перенаправления защищённых доменов не обнаружены.")};
    }
    return std::nullopt;
}

std::string readinessIntervalText(double minutes, const std::string& language) {
    // The stored value is clamped when read, so anything that is not a finite number of minutes
    // cannot reach here in practice; it must still not reach an integer conversion.
    const double whole = std::isfinite(minutes) ? std::trunc(std::clamp(minutes, -1e9, 1e9)) : 0.0;
    // The limits above keep the cast within range: 17.9 gives 17, 1e12 gives 1000000000, and NaN
    // or infinity gives 0.
    const std::string n = std::to_string(static_cast<long long>(whole));
    return isRussian(language) ? n + " мин." : n + " minutes";
}

ReadinessSettingsView::ReadinessSettingsView(std::shared_ptr<BrowserStore> store)
    : store_(store), switch_([this](bool on) {
          // The slider follows the unsaved switch at once; nothing else does.
          enabled_ = on;
          redraw();
      }) {
    set_spacing(16);
    set_margin(24);

    titleIcon_.set_from_icon_name(ui::icon::shield);
    titleIcon_.set_pixel_size(22);
    heading_.add_css_class("morvela-sheet-title");
    heading_.set_xalign(0);
    titleRow_.append(titleIcon_);
    titleRow_.append(heading_);
    append(titleRow_);

    // Never truncated: it takes as many lines as it needs.
    description_.set_wrap(true);
    description_.set_xalign(0);
    // The tiny natural width stops the long text from widening the sheet; the expand flag then
    // gives the label the width that is really there, and it wraps to that.
    description_.set_max_width_chars(1);
    description_.set_hexpand(true);
    append(description_);

    append(switch_);

    intervalTitle_.set_xalign(0);
    intervalTitle_.set_hexpand(true);
    intervalValue_.add_css_class("morvela-tnum");
    intervalValue_.add_css_class("dim-label");
    intervalRow_.append(intervalTitle_);
    intervalRow_.append(intervalValue_);
    // The last argument, a page size of 0, lets the slider reach the full 60, because a range
    // stops at its upper limit minus the page size.
    slider_.set_adjustment(
        Gtk::Adjustment::create(15.0, kMinMinutes, kMaxMinutes, kStepMinutes, kStepMinutes, 0.0));
    slider_.set_draw_value(false);
    slider_.set_hexpand(true);
    // Connected ahead of GTK's own handler, so sliderMoved() sees the raw value first. The signal
    // comes from user input and not from set_value(), so redraw() can move the slider without
    // ending up here again.
    slider_.signal_change_value().connect(
        [this](Gtk::ScrollType, double value) { return sliderMoved(value); }, false);
    for (auto* label : {&scaleMin_, &scaleMax_}) {
        label->add_css_class("morvela-caption");
        label->add_css_class("dim-label");
    }
    scaleMin_.set_xalign(0);
    scaleMin_.set_hexpand(true);
    scaleMax_.set_xalign(1);
    scaleRow_.append(scaleMin_);
    scaleRow_.append(scaleMax_);
    intervalBlock_.append(intervalRow_);
    intervalBlock_.append(slider_);
    intervalBlock_.append(scaleRow_);
    append(intervalBlock_);

    // The read error is the system's own text: plain text, never markup.
    statusLabel_.set_use_markup(false);
    statusLabel_.set_wrap(true);
    statusLabel_.set_xalign(0);
    statusRow_.append(statusIcon_);
    statusRow_.append(statusLabel_);
    statusRow_.set_visible(false);
    append(statusRow_);

    spacer_.set_vexpand(true);
    append(spacer_);

    buttons_.set_valign(Gtk::Align::CENTER);
    buttonSpacer_.set_hexpand(true);
    mainButton_.add_css_class("suggested-action");
    buttons_.append(checkNow_);
    buttons_.append(buttonSpacer_);
    buttons_.append(mainButton_);
    append(buttons_);
    checkNow_.signal_clicked().connect([this] {
        if (auto s = store_.lock()) s->hostsIntegrity->checkNow();
        redraw();
    });
    mainButton_.signal_clicked().connect([this] { save(); });
}

std::string ReadinessSettingsView::title(const std::string& language) const {
    return tr(language, "Enhanced Readiness", "Режим повышенной боеготовности");
}

bool ReadinessSettingsView::canDismiss() const {
    // The live setting: the block ends the moment the setup is recorded.
    auto s = store_.lock();
    // Without a store there is no setup left to insist on, so the sheet may close.
    return !s || s->settings->enhancedReadinessConfigured.get();
}

std::string ReadinessSettingsView::statusText() const {
    return shownStatus_ ? shownStatus_->text : std::string();
}

void ReadinessSettingsView::update(BrowserView&) {
    auto s = store_.lock();
    if (!s) return;
    // Done once, because later window updates must not overwrite choices the user has not saved
    // yet. If the store was gone, loaded_ stays false.
    if (!loaded_) {
        // The form always opens on the saved values.
        loaded_ = true;
        enabled_ = s->settings->enhancedReadinessEnabled.get();
        intervalMinutes_ = s->settings->hostsMonitorIntervalMinutes.get();
    }
    redraw();
}

bool ReadinessSettingsView::sliderMoved(double value) {
    // Rounds to the nearest step counted from 5: 17.4 is 2.48 steps and gives 15, 17.5 is 2.5
    // steps and gives 20. A value of 63 rounds to 65 and is then limited to 60.
    const double snapped =
        std::clamp(kMinMinutes + std::round((value - kMinMinutes) / kStepMinutes) * kStepMinutes,
                   kMinMinutes, kMaxMinutes);
    // Infinity has already been limited, but NaN passes through std::clamp, so it is caught here
    // and becomes 5.
    intervalMinutes_ = std::isfinite(snapped) ? snapped : kMinMinutes;
    redraw();
    // Returning true stops GTK from applying the raw value over the snapped one that redraw() has
    // just set.
    return true;
}

void ReadinessSettingsView::redraw() {
    auto s = store_.lock();
    if (!s) return;
    const std::string l = s->settings->browserLanguage.get();
    // The saved flag drives the status line and the check button, while the unsaved enabled_
    // drives the switch and whether the slider responds.
    const bool saved = s->settings->enhancedReadinessEnabled.get();
    const bool configured = s->settings->enhancedReadinessConfigured.get();

    ui::setText(heading_, title(l));
    ui::setText(description_,
                tr(l,
                   "Morvela can check /etc/hosts at startup and periodically while it is running. If a "
                   "protected email-service domain is redirected there, browsing is blocked until the "
                   "unauthorized entry is removed.",
                   "Morvela может проверять /etc/hosts при запуске и периодически во время работы. Если "
                   "защищённый домен почтового сервиса перенаправлен через этот файл, браузер блокируется "
                   "до удаления посторонней записи."));
    switch_.show(enabled_, tr(l, "Enable enhanced readiness", "Включить повышенную боеготовность"));
    ui::setText(intervalTitle_, tr(l, "Monitoring interval", "Интервал проверки"));
    ui::setText(intervalValue_, readinessIntervalText(intervalMinutes_, l));
    ui::setText(scaleMin_, tr(l, "5 min", "5 мин."));
    ui::setText(scaleMax_, tr(l, "60 min", "60 мин."));

    // A stored value off the steps (17) stays as it is until the user moves the slider.
    if (slider_.get_value() != intervalMinutes_) slider_.set_value(intervalMinutes_);
    slider_.set_sensitive(enabled_);

    const auto& monitor = *s->hostsIntegrity;
    const auto status = readinessStatus(monitor.readError.get(), monitor.suspiciousOverrides->size(),
                                        saved, monitor.lastChecked->has_value(), l);
    // Kind and text are both compared, so a new count or another language also refreshes the line.
    // The old colour class is worked out from shownStatus_ and must be removed before that is
    // replaced, or both colours could stay on the row.
    if (status != shownStatus_) {
        if (shownStatus_) {
            statusRow_.remove_css_class(shownStatus_->kind == ReadinessStatus::Kind::clean
                                            ? "text-status-green"
                                            : "morvela-red");
        }
        shownStatus_ = status;
        statusRow_.set_visible(status.has_value());
        if (status) {
            const bool clean = status->kind == ReadinessStatus::Kind::clean;
            statusRow_.add_css_class(clean ? "text-status-green" : "morvela-red");
            statusIcon_.set_from_icon_name(status->kind == ReadinessStatus::Kind::readError
                                               ? ui::icon::warning
                                               : clean ? ui::icon::screenClean : ui::icon::alarm);
            statusLabel_.set_text(status->text);
        }
    }

    // Only the saved setting shows the button: the unsaved switch has no effect on it.
    checkNow_.set_visible(saved);
    ui::setLabel(checkNow_, tr(l, "Check now", "Проверить сейчас"));
    ui::setLabel(mainButton_, configured ? tr(l, "Save", "Сохранить") : tr(l, "Continue", "Продолжить"));
}

void ReadinessSettingsView::save() {
    // Recording comes before closing, because canDismiss() answers from the stored setting and
    // would still refuse during a first setup. An interval the user did not touch, such as 17, is
    // passed on unsnapped.
    if (auto s = store_.lock()) s->completeReadinessSetup(enabled_, intervalMinutes_);
    if (dismiss) dismiss();
}

}  // namespace morvela
