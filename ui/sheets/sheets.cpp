/*
 * Fills the registry that maps PresentedSheet values to functions building their views. The
 * builders are only stored here; no view exists until one of them is called with a browser view,
 * from which it takes the store, one part of it, or nothing. Registering a value a second time
 * replaces its earlier builder, and a value without a line here yields nullptr from
 * sheetBuilder().
 */
#include "ui/sheets/sheets.hpp"

#include "ui/sheets/clear_data_view.hpp"
#include "ui/sheets/info_sheets.hpp"
#include "ui/sheets/about_view.hpp"
#include "ui/sheets/history_downloads_view.hpp"
#include "ui/sheets/sheet_window.hpp"
#include "ui/sheets/telemetry_view.hpp"
#include "ui/sheets/browser_settings_view.hpp"
#include "ui/sheets/readiness_settings_view.hpp"
#include "ui/sheets/veritaglass_settings_view.hpp"
#include "ui/window/browser_view.hpp"

namespace morvela {

void registerSheets() {
    // One line per sheet view: registerSheetView(PresentedSheet::…, builder).
    registerSheetView(PresentedSheet::telemetry, [](BrowserView&) { return std::make_unique<TelemetryView>(); });
    // The lambdas capture nothing and get the window as an argument, so one registration serves
    // every window.
    registerSheetView(PresentedSheet::history, [](BrowserView& v) { return std::make_unique<HistoryView>(v.store()); });
    registerSheetView(PresentedSheet::downloads, [](BrowserView& v) { return std::make_unique<DownloadsView>(v.store()); });
    registerSheetView(PresentedSheet::about, [](BrowserView&) { return std::make_unique<AboutView>(false); });
    registerSheetView(PresentedSheet::browserSettings,
                      [](BrowserView& v) { return std::make_unique<BrowserSettingsView>(v); });
    registerSheetView(PresentedSheet::readinessSettings,
                      [](BrowserView& v) { return std::make_unique<ReadinessSettingsView>(v.store()); });
    registerSheetView(PresentedSheet::clearData, [](BrowserView& v) { return std::make_unique<ClearDataView>(v.store()); });
    registerSheetView(PresentedSheet::remoteDesktop, [](BrowserView& v) { return std::make_unique<RemoteDesktopView>(v.store()->remoteDesktop); });
    registerSheetView(PresentedSheet::networkInfo, [](BrowserView& v) { return std::make_unique<NetworkInfoView>(v.store()); });
    // The active tab is looked up when the builder runs, so the view receives the tab active at
    // that moment, not at registration.
    registerSheetView(PresentedSheet::siteInfo, [](BrowserView& v) { return std::make_unique<SiteInfoView>(v.store()->activeTab()); });
    registerSheetView(PresentedSheet::veritaglassSettings,
                      [](BrowserView& v) { return std::make_unique<VeritaglassSettingsView>(v.store()); });
}

}  // namespace morvela
