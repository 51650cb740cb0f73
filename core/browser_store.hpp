// The state of one browser window: its tabs, the few window-level values its views show, and
// the services it uses. Views observe only the store, which re-announces the changes of its
// services (on the next main-loop turn) and of its tabs (at once).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/records.hpp"
#include "core/app_language.hpp"
#include "core/bookmarks_history.hpp"
#include "core/browser_tab.hpp"
#include "core/download_service.hpp"
#include "core/memory_governor.hpp"
#include "core/session_search.hpp"
#include "core/settings_store.hpp"
#include "platform/observable.hpp"
#include "protection/hosts_integrity_monitor.hpp"
#include "protection/network_identity_service.hpp"
#include "protection/remote_desktop_detector.hpp"

namespace morvela {

class BrowserStore : public std::enable_shared_from_this<BrowserStore> {
public:
    // What a window's store is given besides the shared instances.
    struct Services {
        // The hosts file the window's hosts monitor checks.
        std::string hostsFile = HostsIntegrityMonitor::systemHostsPath;
    };

    // Builds the whole window state in start-up order.
    static std::shared_ptr<BrowserStore> create();
    static std::shared_ptr<BrowserStore> create(const Services& services);
    ~BrowserStore();

    Signal<> objectWillChange;

    Published<std::vector<std::shared_ptr<BrowserTab>>> tabs{objectWillChange, {}};
    Published<std::optional<std::string>> activeTabID{objectWillChange, std::nullopt};
    Published<std::string> addressText{objectWillChange, {}};
    Published<std::string> findText{objectWillChange, {}};
    Published<std::string> findResult{objectWillChange, {}};
    Published<bool> showFindBar{objectWillChange, false};
    Published<std::optional<PresentedSheet>> sheet{objectWillChange, std::nullopt};
    Published<std::optional<SecurityModule>> detailModule{objectWillChange, std::nullopt};
    Published<bool> analysisInProgress{objectWillChange, false};
    Published<std::string> analysisMessage{objectWillChange, {}};
    Published<std::string> focusAddressRequest;
    Published<int64_t> sessionDownloadedBytes{objectWillChange, 0};
    Published<int64_t> sessionUploadedBytes{objectWillChange, 0};
    Published<std::string> pendingAIPrompt{objectWillChange, {}};

    std::shared_ptr<SessionSearch> sessionSearch;
    std::shared_ptr<MemoryGovernor> memory;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<BookmarkService> bookmarks;
    std::shared_ptr<HistoryService> history;
    std::shared_ptr<DownloadService> downloads;
    std::shared_ptr<NetworkIdentityService> networkIdentity;
    std::shared_ptr<RemoteDesktopDetector> remoteDesktop;
    std::shared_ptr<HostsIntegrityMonitor> hostsIntegrity;

    // The window that shows this store installs how to close itself; closing the last tab calls
    // it, so it is always this store's own window that closes.
    std::function<void()> closeWindow;

    std::shared_ptr<BrowserTab> activeTab() const;
    // Browsing is refused while enhanced readiness is on and the hosts monitor has findings.
    bool hostsBlockActive() const;

    void addTab(std::optional<Url> url = std::nullopt);
    void closeTab(const std::shared_ptr<BrowserTab>& tab);
    void select(const std::shared_ptr<BrowserTab>& tab);
    void selectRelative(int offset);
    // Return in the address field (no text: `addressText`), the start page's query field and
    // provider buttons: loads the typed address in the active tab or searches for the text.
    void navigate(std::optional<std::string> text = std::nullopt);
    // Opens a bookmark's or history entry's address in the active tab.
    void open(const std::string& address);
    void toggleBookmark();
    void completeReadinessSetup(bool enabled, double intervalMinutes);
    // Searches the active tab's page for `findText`; the outcome arrives later in `findResult`.
    void find(bool backwards);
    // Clears what the switches select; `done` runs once the web engine has removed the website
    // data (at once when none was asked for).
    void clearBrowsingData(bool history, bool cookies, bool cache, bool bookmarks,
                           std::function<void()> done = {});
    // The website-data types removed for the cookies and cache switches.
    static std::vector<WebsiteDataType> websiteDataTypes(bool cookies, bool cache);

    static std::string formatBytes(int64_t n);

    std::size_t serviceSubscriptionCount() const { return serviceSubscriptions_.size(); }

    // Page analysis: scans, surveillance and traffic (analysis/scan_orchestration.cpp).
    // A manual scan (no tab given: the active tab) shows progress and opens the module's detail.
    void runScan(SecurityModule module, const std::shared_ptr<BrowserTab>& tab = nullptr);
    void runAutomaticScans(const std::shared_ptr<BrowserTab>& tab, bool includeAI);
    void resetAnalysisLanguage();
    ModuleResult displayedResult(SecurityModule module) const;
    void updateSurveillance(const std::shared_ptr<BrowserTab>& tab);
    void recordTraffic(int64_t download, int64_t upload, const std::shared_ptr<BrowserTab>& tab);

private:
    ModuleResult aiUnavailableResult() const;
    BrowserStore();
    void start(const Services& services);
    void languageDidChange(const std::string& language);
    void hostsReaction(const std::vector<HostsOverride>& overrides);
    void dropStartPageTabUnderHostsBlock();

    SubscriptionBag serviceSubscriptions_;
    std::map<std::string, Subscription> tabSubscriptions_;
};

}  // namespace morvela
