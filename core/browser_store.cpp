/*
 * Holds one window's tabs and carries out its commands, from opening and closing tabs to
 * navigating, finding text and clearing data. start() obtains the services, subscribes to them and
 * opens the first tab, so it must run before the other methods. Service changes are posted to the
 * next turn of the main scheduler, while tab changes are passed on directly. The hosts block gates
 * addTab, navigate and open, and can leave a window without tabs until it lifts.
 */
#include "core/browser_store.hpp"

#include <algorithm>
#include <cmath>

#include "analysis/ai_provider_access.hpp"
#include "analysis/result_formatter.hpp"
#include "platform/format.hpp"
#include "platform/startup.hpp"
#include "platform/system.hpp"

namespace morvela {

BrowserStore::BrowserStore() : focusAddressRequest(objectWillChange, newUUID()) {}

BrowserStore::~BrowserStore() {
    // Subscriptions end before the services they observe go away.
    tabSubscriptions_.clear();
    serviceSubscriptions_.clear();
}

std::shared_ptr<BrowserStore> BrowserStore::create() { return create(Services()); }

std::shared_ptr<BrowserStore> BrowserStore::create(const Services& services) {
    // A shared_ptr must own the object before start() runs, because start() calls
    // shared_from_this(), which would throw inside the constructor.
    std::shared_ptr<BrowserStore> store(new BrowserStore());
    store->start(services);
    return store;
}

void BrowserStore::start(const Services& services) {
    auto self = shared_from_this();

    sessionSearch = SessionSearch::shared();
    memory = MemoryGovernor::shared();
    settings = SettingsStore::shared();
    const std::string support = AppFiles::supportDirectory();
    bookmarks = BookmarkService::load(support + "/bookmarks.json");
    history = HistoryService::load(support + "/history.json");
    downloads = DownloadService::create();
    networkIdentity = NetworkIdentityService::shared();
    remoteDesktop = RemoteDesktopDetector::create();
    hostsIntegrity = HostsIntegrityMonitor::create(services.hostsFile);

    // Without a verified key the AI modules cannot run automatically. When the secret store
    // cannot be read at all we cannot tell, so the user's choice is left alone. The keyring read
    // waits for the first frame: no page can finish loading, and so no automatic scan start,
    // before the window is on screen.
    afterFirstFrame(weakly(self, [](BrowserStore& s) {
        const AIKeyLookup key = AIProviderAccess::lookupKey();
        if (!key.key && !key.storeUnreadable) {
            auto set = s.settings->autoScan.get();
            if (!set.empty()) {
                set.erase(SecurityModule::aiPage);
                set.erase(SecurityModule::aiSection);
            }
            s.settings->autoScan = set;
        }
    }));

    // Service changes reach the window on the next turn, one block per announcement.
    auto forward = [&](const Signal<>& serviceWillChange) {
        serviceSubscriptions_.add(serviceWillChange.connect(
            [weak = weak_from_this()] {
                // Posting lets the service finish its change first, so listeners read the new
                // value. The store may be gone by then, hence the weak pointer.
                mainScheduler().post([weak] {
                    if (auto s = weak.lock()) s->objectWillChange.emit();
                });
            }));
    };
    forward(settings->objectWillChange);
    forward(bookmarks->objectWillChange);
    forward(history->objectWillChange);
    forward(downloads->objectWillChange);
    forward(sessionSearch->objectWillChange);
    forward(memory->objectWillChange);
    forward(networkIdentity->objectWillChange);
    forward(remoteDesktop->objectWillChange);
    forward(hostsIntegrity->objectWillChange);

    // The first value is the language already in use, so it is dropped; only a real change resets
    // titles and results in languageDidChange().
    serviceSubscriptions_.add(dropFirst(removeDuplicates(settings->browserLanguage.source()))(
        [weak = weak_from_this()](const std::string& language) {
            mainScheduler().post([weak, language] {
                if (auto s = weak.lock()) s->languageDidChange(language);
            });
        }));

    // The readiness subscription configures the hosts monitor with the current settings at
    // once, which reads the hosts file when the check is on; that waits for the first frame.
    const bool hostsCheckDeferred = StartupGate::held();
    // The flag is captured beforehand, since the callback itself cannot tell whether addTab()
    // below ran before it. Only then is there a start page to take back.
    afterFirstFrame(weakly(self, [hostsCheckDeferred](BrowserStore& s) {
        s.serviceSubscriptions_.add(
            combineLatest(removeDuplicates(s.settings->enhancedReadinessEnabled.source()),
                          removeDuplicates(s.settings->hostsMonitorIntervalMinutes.source()))(
                [weak = s.weak_from_this()](const std::pair<bool, double>& v) {
                    if (auto store = weak.lock()) store->hostsIntegrity->configure(v.first, v.second);
                }));
        if (hostsCheckDeferred) s.dropStartPageTabUnderHostsBlock();
    }));

    serviceSubscriptions_.add(dropFirst(hostsIntegrity->suspiciousOverrides.source())(
        weakly(self, [](BrowserStore& s, const std::vector<HostsOverride>& overrides) {
            s.hostsReaction(overrides);
        })));

    memory->stores.push_back(MemoryGovernor::Reference{weak_from_this()});

    addTab();

    // The first-run sheet follows the window's first frame rather than holding it back.
    if (!settings->enhancedReadinessConfigured.get()) {
        afterFirstFrame([weak = weak_from_this()] {
            mainScheduler().post([weak] {
                if (auto s = weak.lock()) s->sheet = PresentedSheet::readinessSettings;
            });
        });
    }
}

std::shared_ptr<BrowserTab> BrowserStore::activeTab() const {
    if (!activeTabID.get()) return nullptr;
    for (const auto& t : tabs.get()) {
        if (t->id == *activeTabID.get()) return t;
    }
    return nullptr;
}

// Both parts are needed: overrides found earlier do not block once the check is switched off, and
// a switched-on check blocks nothing until it reports an override.
bool BrowserStore::hostsBlockActive() const {
    return settings->enhancedReadinessEnabled.get() &&
           !hostsIntegrity->suspiciousOverrides.get().empty();
}

// Open tabs stay, with their loads stopped. When the overrides are gone, only a window without
// tabs gets a start page; stopped pages are not reloaded.
void BrowserStore::hostsReaction(const std::vector<HostsOverride>& overrides) {
    if (!overrides.empty()) {
        const std::string blocked = tr(settings->browserLanguage.get(),
                                       "Blocked by hosts integrity protection",
                                       "Заблокировано защитой файла hosts");
        for (const auto& tab : tabs.get()) {
            if (tab->residentEngine) tab->residentEngine->stopLoading();
            tab->isLoading = false;
            tab->statusText = blocked;
        }
    } else if (tabs->empty()) {
        addTab();
    }
}

// A window whose first hosts check came after its first frame opened its start-page tab before
// the check; when the check blocks browsing, the window is left without a tab, as it would have
// started had the check come first. A new check that finds nothing opens a start page again.
void BrowserStore::dropStartPageTabUnderHostsBlock() {
    if (!hostsBlockActive()) return;
    const auto& list = tabs.get();
    if (list.size() != 1 || !list.front()->isStartPage.get()) return;
    auto tab = list.front();
    tabs.modify([](auto& l) { l.clear(); });
    tabSubscriptions_.erase(tab->id);
    activeTabID = std::nullopt;
    addressText = std::string();
}

void BrowserStore::languageDidChange(const std::string& language) {
    findResult = std::string();
    analysisMessage = std::string();
    analysisInProgress = false;
    detailModule = std::nullopt;
    for (const auto& tab : tabs.get()) {
        if (tab->isStartPage.get()) tab->title = startPageTitle(language);
        // Catches tabs that still carry the placeholder title in either language. Any other title
        // stays as it is.
        if (tab->title.get() == "New Tab" || tab->title.get() == "Новая вкладка") {
            tab->title = newTabTitle(language);
        }
        tab->statusText = tab->isLoading.get() ? loadingStatus(language) : readyStatus(language);
        // Finished results hold text in the old language and are discarded. The surveillance
        // result is rebuilt without another scan, since the tab keeps the recorded transmissions
        // it is formatted from.
        auto fresh = PageAnalysisResult::fresh(tab->url->absoluteString());
        if (!tab->transmissions->empty()) {
            fresh.modules[SecurityModule::surveillance] =
                AnalysisResultFormatter::surveillanceResult(tab->transmissions.get(), language);
        }
        tab->analysis = std::move(fresh);
    }
}

void BrowserStore::addTab(std::optional<Url> url) {
    if (hostsBlockActive()) return;
    const Url address = url.value_or(SessionSearch::startURL());
    auto tab = BrowserTab::create(address, shared_from_this());
    // Connected before the tab joins the list, so changes made while it is being selected are
    // announced too. The id is the key by which closing the tab ends just this connection.
    tabSubscriptions_[tab->id] = tab->objectWillChange.connect([weak = weak_from_this()] {
        if (auto s = weak.lock()) s->objectWillChange.emit();
    });
    tabs.modify([&](auto& list) { list.push_back(tab); });
    select(tab);
    if (!tab->isStartPage.get()) {
        if (auto e = tab->engine()) e->load(address);
    }
}

void BrowserStore::closeTab(const std::shared_ptr<BrowserTab>& tab) {
    if (!tab) return;
    const auto& list = tabs.get();
    auto it = std::find_if(list.begin(), list.end(), [&](auto& t) { return t->id == tab->id; });
    if (it == list.end()) return;
    const auto index = static_cast<std::size_t>(it - list.begin());
    // This copy keeps the tab alive after it leaves the list; the index replaces the iterator,
    // which the erase below would invalidate.
    auto closing = *it;
    if (auto e = std::exchange(closing->residentEngine, nullptr)) e->shutdown();
    tabs.modify([&](auto& l) { l.erase(l.begin() + static_cast<std::ptrdiff_t>(index)); });
    tabSubscriptions_.erase(closing->id);
    if (memory) memory->returnFreedMemorySoon();
    if (!tabs->empty()) {
        if (activeTabID.get() == closing->id) {
            // The tab that moves into the closed position becomes active, or else the new last
            // one: with three tabs, closing index 0 selects the old index 1, and closing index 2
            // gives min(2, 1) = 1.
            select(tabs.get()[std::min(index, tabs->size() - 1)]);
        }
    } else if (closeWindow) {
        // Copy: closing the window may release this store and with it the handler.
        auto close = closeWindow;
        close();
    }
}

// Expects a tab, not null. Writing the address field here discards text typed but not submitted; a
// start page shows an empty field instead of its address.
void BrowserStore::select(const std::shared_ptr<BrowserTab>& tab) {
    activeTabID = tab->id;
    tab->lastAccessed = mainScheduler().now();
    tab->resume();
    addressText = tab->isStartPage.get() ? std::string() : tab->url->absoluteString();
}

void BrowserStore::selectRelative(int offset) {
    const auto& list = tabs.get();
    auto it = std::find_if(list.begin(), list.end(),
                           [&](auto& t) { return activeTabID.get() == t->id; });
    if (it == list.end()) return;
    // Signed arithmetic makes a step left of the first tab -1 instead of a huge index; steps past
    // either end do nothing.
    const long j = static_cast<long>(it - list.begin()) + offset;
    if (j < 0 || j >= static_cast<long>(list.size())) return;
    select(list[static_cast<std::size_t>(j)]);
}

void BrowserStore::navigate(std::optional<std::string> text) {
    if (hostsBlockActive()) return;
    auto tab = activeTab();
    if (!tab) return;
    const std::string typed = trimWhitespace(text.value_or(addressText.get()));
    if (typed.empty()) return;

    Url address;
    // Text that reads as an address wins over a search. Otherwise it goes to the selected
    // provider, and for an AI provider it is also kept as the pending prompt.
    if (auto typedAddress = addressFromTypedText(typed)) {
        address = *typedAddress;
    } else {
        const SessionProvider provider = sessionSearch->provider.get();
        address = searchURL(provider, typed);
        if (isAI(provider)) pendingAIPrompt = typed;
    }

    if (address == SessionSearch::startURL()) {
        tab->showStartPage();
        addressText = std::string();
        pendingAIPrompt = std::string();
        return;
    }
    tab->isStartPage = false;
    addressText = address.absoluteString();
    // The tab is reset before the load starts, so what the new page reports is not wiped
    // afterwards.
    tab->resetForNavigation(address);
    if (auto e = tab->engine()) e->load(address);
}

void BrowserStore::open(const std::string& address) {
    if (hostsBlockActive()) return;
    // Unlike navigate(), there is no fallback to a search: text that does not parse as an address
    // is ignored.
    auto url = Url::parse(address);
    if (!url) return;
    auto tab = activeTab();
    if (!tab) return;
    if (*url == SessionSearch::startURL()) {
        tab->showStartPage();
        return;
    }
    tab->isStartPage = false;
    if (auto e = tab->engine()) e->load(*url);
}

void BrowserStore::toggleBookmark() {
    if (auto tab = activeTab()) bookmarks->toggle(tab->title.get(), tab->url.get());
}

void BrowserStore::completeReadinessSetup(bool enabled, double intervalMinutes) {
    // Not a number counts as the shortest interval rather than reaching the monitor's timer.
    const double interval = std::isnan(intervalMinutes) ? 5.0 : std::min(std::max(intervalMinutes, 5.0), 60.0);
    // The interval is stored before the switch because a change of either setting configures the
    // monitor: enabling first would configure it with the old interval. The range is 5 to 60
    // minutes, so 0 gives 5 and 90 gives 60.
    settings->hostsMonitorIntervalMinutes = interval;
    settings->enhancedReadinessConfigured = true;
    settings->enhancedReadinessEnabled = enabled;
    if (!tabs->empty()) return;
    if (hostsBlockActive()) return;
    addTab();
}

void BrowserStore::find(bool backwards) {
    auto tab = activeTab();
    if (!tab) return;
    auto e = tab->engine();
    if (!e) return;
    // The reply may come after the window has closed, hence the weak pointer. The language is read
    // on arrival, so the message follows a switch made during the search.
    e->find(findText.get(), backwards, [weak = weak_from_this()](bool found) {
        auto s = weak.lock();
        if (!s) return;
        const std::string language = s->settings->browserLanguage.get();
        s->findResult = found ? tr(language, "Match found", "Совпадение найдено")
                              : tr(language, "No matches", "Совпадений нет");
    });
}

std::vector<WebsiteDataType> BrowserStore::websiteDataTypes(bool cookies, bool cache) {
    std::vector<WebsiteDataType> types;
    // The cookies choice also covers the storages that pages write to, so clearing cookies alone
    // still removes local, session and IndexedDB data.
    if (cookies) {
        types.insert(types.end(), {WebsiteDataType::cookies, WebsiteDataType::localStorage,
                                   WebsiteDataType::sessionStorage,
                                   WebsiteDataType::indexedDBDatabases});
    }
    if (cache) {
        types.insert(types.end(), {WebsiteDataType::diskCache, WebsiteDataType::memoryCache,
                                   WebsiteDataType::offlineWebApplicationCache});
    }
    return types;
}

void BrowserStore::clearBrowsingData(bool clearHistory, bool cookies, bool cache,
                                     bool clearBookmarks, std::function<void()> done) {
    // Both lists are shared by all windows of the process, so they empty everywhere, and this
    // happens before `done` can run.
    if (clearHistory) history->clear();
    if (clearBookmarks) bookmarks->clear();
    const auto types = websiteDataTypes(cookies, cache);
    // Returning here avoids removeWebsiteData(), which could load the web engine just to remove
    // nothing.
    if (types.empty()) {
        if (done) done();
        return;
    }
    removeWebsiteData(types, std::move(done));
}

// Each limit is the last value below a power of 1024: 1023 gives "1023 B", 1536 gives "1.5 KB",
// 1048576 gives "1.0 MB" and 1610612736 gives "1.50 GB".
std::string BrowserStore::formatBytes(int64_t n) {
    if (n <= 1023) return std::to_string(n) + " B";
    const double d = static_cast<double>(n);
    if (n <= 1048575) return formatFixed(d / 1024.0, 1) + " KB";
    if (n <= 1073741823) return formatFixed(d / 1048576.0, 1) + " MB";
    return formatFixed(d / 1073741824.0, 2) + " GB";
}

}  // namespace morvela
