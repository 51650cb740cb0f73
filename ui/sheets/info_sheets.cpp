/*
 * Draws three read-only sheets from objects they hold weakly: the screen-sharing detector, the
 * browser store and the active tab. Each constructor lays out its widgets once and draws in
 * English, and later update() calls pass the window's language to show(), which reads the current
 * state again. Symbols and rows are compared with what was last drawn, so a redraw with the same
 * content leaves those widgets alone. The buttons only ask for new data, which becomes visible at
 * a later show().
 */
#include "ui/sheets/info_sheets.hpp"

#include "ui/sheets/settings_controls.hpp"
#include "ui/sheets/sheet_task.hpp"
#include "ui/window/browser_view.hpp"
#include "ui/window/widget_helpers.hpp"

namespace morvela {

namespace {

// Looked up by the English text, so each key has to match the label exactly as the rows or the
// button pass it.
const ui::RussianTable kRussian = {
    {"Scan Again", "Проверить снова"},
    {"IP address", "IP-адрес"},
    {"Location", "Местоположение"},
    {"ISP", "Провайдер"},
    {"Organization", "Организация"},
    {"ASN", "ASN"},
    {"This page", "Эта страница"},
    {"Browser session", "Сеанс браузера"},
    {"Classification", "Классификация"},
    {"Tracker events", "События трекеров"},
    {"Cookie refusal observed", "Отказ от cookie замечен"},
};

constexpr const char* kGreen = "text-status-green";
constexpr const char* kRed = "morvela-red";
constexpr const char* kOrange = "morvela-orange";

// Swaps a symbol's icon and colour class, touching the widget only when they change.
void setSymbol(Gtk::Image& image, std::string& shownIcon, std::string& shownTint, const char* icon,
               const std::string& tint) {
    // The caller's strings remember what the widget shows. They start empty, so the first call
    // always sets the icon.
    if (shownIcon != icon) {
        image.set_from_icon_name(icon);
        shownIcon = icon;
    }
    if (shownTint != tint) {
        // The old class goes before the new one is added, or colours would pile up: from clear to
        // detected, text-status-green is removed and then morvela-red added. An empty tint means
        // no class at all.
        if (!shownTint.empty()) image.remove_css_class(shownTint);
        if (!tint.empty()) image.add_css_class(tint);
        shownTint = tint;
    }
}

// With markup off, a value containing "&" or "<" appears literally instead of being parsed. An
// xalign of 0 is left, 0.5 centre and 1 right.
void plainLabel(Gtk::Label& label, float xalign) {
    label.set_use_markup(false);
    label.set_wrap(true);
    label.set_xalign(xalign);
}

}  // namespace

// ----- rows ----------------------------------------------------------------------------------

InfoRowsGrid::InfoRowsGrid() {
    set_column_spacing(12);
    set_row_spacing(6);
    set_hexpand(true);
}

void InfoRowsGrid::show(const std::vector<InfoRow>& rows, const std::string& language,
                        const ui::RussianTable& russian) {
    // Labels are translated in a copy before the comparison, so a change of language alone also
    // counts as a change and redraws the rows.
    std::vector<InfoRow> translated = rows;
    for (auto& row : translated) row.label = ui::text(language, row.label, russian);
    if (translated == shown_) return;
    // Rows keep their widgets; only a row that appears or goes builds or drops its pair.
    const std::size_t wanted = translated.size() * 2;
    // Surplus labels leave from the end, and the grid lets go of each one before pop_back()
    // destroys it. Going from three rows to two makes wanted 4, so indices 5 and 4 are dropped.
    while (labels_.size() > wanted) {
        remove(*labels_.back());
        labels_.pop_back();
    }
    while (labels_.size() < wanted) {
        // The current size is the index of the label about to be made: even for a name, odd for a
        // value. At size 5 the new label is a value, placed in column 1 of row 2.
        const bool isValue = labels_.size() % 2 == 1;
        auto label = std::make_unique<Gtk::Label>();
        plainLabel(*label, isValue ? 1.0f : 0.0f);
        if (isValue) {
            label->set_halign(Gtk::Align::END);
        } else {
            // The name takes the spare width, which pushes the value to the trailing edge.
            label->set_hexpand(true);
        }
        attach(*label, isValue ? 1 : 0, static_cast<int>(labels_.size() / 2));
        labels_.push_back(std::move(label));
    }
    // Labels are reused by position, so every row is written again, including the warning class,
    // which may be left from the row shown there before.
    for (std::size_t i = 0; i < translated.size(); ++i) {
        for (std::size_t side = 0; side < 2; ++side) {
            Gtk::Label& label = *labels_[i * 2 + side];
            ui::setText(label, side == 0 ? translated[i].label : translated[i].value);
            ui::setClass(label, kOrange, translated[i].warning);
        }
    }
    shown_ = std::move(translated);
}

// Searches the translated labels, so the caller passes the label in the language last shown. The
// first match wins, and nullopt tells a missing row from one with an empty value.
std::optional<std::string> InfoRowsGrid::value(const std::string& label) const {
    for (const auto& row : shown_) {
        if (row.label == label) return row.value;
    }
    return std::nullopt;
}

// Also false when no row has this label.
bool InfoRowsGrid::isWarning(const std::string& label) const {
    for (const auto& row : shown_) {
        if (row.label == label) return row.warning;
    }
    return false;
}

InfoHeader::InfoHeader() : Gtk::Box(Gtk::Orientation::HORIZONTAL, 6) {
    set_valign(Gtk::Align::CENTER);
    image_.set_pixel_size(28);
    title_.add_css_class("morvela-sheet-title");
    plainLabel(title_, 0);
    append(image_);
    append(title_);
}

void InfoHeader::show(const char* icon, const std::string& tint, const std::string& title) {
    setSymbol(image_, icon_, tint_, icon, tint);
    ui::setText(title_, title);
}

// ----- screen sharing ------------------------------------------------------------------------

RemoteDesktopView::RemoteDesktopView(std::shared_ptr<RemoteDesktopDetector> detector)
    : detector_(detector) {
    set_spacing(16);
    set_margin(28);
    set_halign(Gtk::Align::FILL);

    image_.set_pixel_size(46);
    image_.set_halign(Gtk::Align::CENTER);
    title_.add_css_class("morvela-sheet-title");
    plainLabel(title_, 0.5f);
    title_.set_justify(Gtk::Justification::CENTER);
    plainLabel(details_, 0.5f);
    details_.set_justify(Gtk::Justification::CENTER);
    plainLabel(detected_, 0.5f);
    detected_.add_css_class("heading");
    detected_.add_css_class(kRed);
    ui::styleNote(limits_);
    limits_.set_xalign(0.5f);
    limits_.set_justify(Gtk::Justification::CENTER);

    // The footer's row, centred: "Scan Again" beside "Close".
    footer_.set_halign(Gtk::Align::CENTER);
    footer_.prepend(scan_);
    // The detector is locked at each click, so a click after it has gone does nothing.
    scan_.signal_clicked().connect([this] {
        if (auto d = detector_.lock()) d->scan();
    });

    append(image_);
    append(title_);
    append(details_);
    append(detected_);
    append(limits_);
    append(footer_);
    // Inside a constructor this runs the class's own show(). The text stays English until the
    // first update().
    show("en");
}

void InfoSheet::update(BrowserView& view) { show(view.language()); }

std::string RemoteDesktopView::title(const std::string& language) const {
    return ui::text(language, "Screen sharing detector");
}

void RemoteDesktopView::show(const std::string& language) {
    auto detector = detector_.lock();
    // Without a detector the sheet is still drawn, from a default status and with empty details.
    const RemoteDesktopStatus status = detector ? detector->status.get() : RemoteDesktopStatus{};
    if (status.isDetected) {
        setSymbol(image_, icon_, tint_, ui::icon::recording, kRed);
    } else {
        setSymbol(image_, icon_, tint_, ui::icon::screenClean, kGreen);
    }
    ui::setText(title_, screenSharingTitle(status.isDetected, language));
    ui::setText(details_, detector ? detector->localizedDetails(language) : std::string());
    detected_.set_visible(status.isDetected);
    ui::setText(detected_, status.isDetected ? detectedToolLine(status.tool, language) : std::string());
    ui::setText(limits_, screenSharingLimits(language));
    ui::setLabel(scan_, ui::text(language, "Scan Again", kRussian));
    footer_.update(language);
}

// Checks the label's own visible flag, which does not depend on whether the sheet itself is on
// screen.
std::string RemoteDesktopView::detectedText() const {
    return detected_.get_visible() ? std::string(detected_.get_text()) : std::string();
}

// ----- public network ------------------------------------------------------------------------

NetworkInfoView::NetworkInfoView(std::shared_ptr<BrowserStore> store) : store_(store) {
    set_spacing(12);
    set_margin(24);
    set_halign(Gtk::Align::FILL);

    ui::styleNote(notice_);

    // "Refresh now", a flexible space and "Close".
    footer_.prepend(refresh_);
    refresh_.signal_clicked().connect([this] { refreshNow(); });

    append(header_);
    append(rows_);
    append(notice_);
    append(footer_);
    show("en");
}

std::string NetworkInfoView::title(const std::string& language) const {
    return ui::text(language, "Public IP and VPN status");
}

void NetworkInfoView::show(const std::string& language) {
    auto store = store_.lock();
    // Once the store is gone, the last drawn content stays as it is.
    if (!store) return;
    const UserTelemetryInfo info = store->networkIdentity->info.get();
    header_.show(info.isVPN ? ui::icon::networkVPN : ui::icon::network, {},
                 networkTitle(info.isVPN, language));

    // With no active tab the page counters keep their defaults, while the session counters are
    // still filled in.
    TrafficCounters traffic;
    if (auto tab = store->activeTab()) {
        traffic.pageDownloaded = tab->downloadedBytes.get();
        traffic.pageUploaded = tab->uploadedBytes.get();
    }
    traffic.sessionDownloaded = store->sessionDownloadedBytes.get();
    traffic.sessionUploaded = store->sessionUploadedBytes.get();
    rows_.show(networkRows(info, traffic, language), language, kRussian);

    ui::setText(notice_, ipLookupNotice(store->networkIdentity->endpointHost(), language));
    ui::setLabel(refresh_, tr(language, "Refresh now", "Обновить сейчас"));
    footer_.update(language);
}

void NetworkInfoView::refreshNow() {
    auto store = store_.lock();
    if (!store) return;
    // The task captures the service weakly and not the sheet, so it can run after the sheet has
    // closed and neither keeps the service alive nor touches a destroyed view.
    startSheetTask([service = std::weak_ptr<NetworkIdentityService>(store->networkIdentity)] {
        if (auto s = service.lock()) s->refresh();
    });
}

// ----- site ----------------------------------------------------------------------------------

SiteInfoView::SiteInfoView(std::shared_ptr<BrowserTab> tab) : tab_(tab) {
    set_spacing(14);
    set_margin(24);
    set_halign(Gtk::Align::FILL);

    plainLabel(site_, 0);
    // Lets a long address without spaces break inside a word, where word wrapping alone would
    // force the label wider.
    site_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    plainLabel(advice_, 0);
    advice_.add_css_class("dim-label");

    append(header_);
    append(site_);
    append(advice_);
    append(rows_);
    append(footer_);
    show("en");
}

std::string SiteInfoView::title(const std::string& language) const {
    return ui::text(language, "Site security information");
}

void SiteInfoView::update(BrowserView& view) {
    // The tab is replaced before drawing, so show() describes the tab active now and not the one
    // the sheet was opened for.
    tab_ = view.store()->activeTab();
    show(view.language());
}

void SiteInfoView::show(const std::string& language) {
    auto tab = tab_.lock();
    // A closed or absent tab is summarised as no address, zero transmissions and no cookie
    // refusal, so facts about an earlier tab do not linger.
    const SiteSummary s =
        tab ? siteSummary(tab->url.get(), tab->transmissions->size(), tab->cookieConsentDenied.get(), language)
            : siteSummary(std::nullopt, 0, false, language);
    if (s.secure) {
        header_.show(ui::icon::screenClean, kGreen, s.title);
    } else {
        header_.show(ui::icon::warning, kOrange, s.title);
    }
    ui::setText(site_, s.site);
    ui::setText(advice_, s.advice);
    rows_.show(s.rows, language, kRussian);
    footer_.update(language);
}

}  // namespace morvela
