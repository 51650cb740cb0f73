/*
 * Carries one tab through its life: created with texts in the current interface language, given a
 * web engine on first request, put to sleep, woken, or turned into the start page. engine() fills
 * residentEngine through the installed factory, and suspend() and dropEngine() empty it again. The
 * address, zoom and media choice live in the tab rather than only in the engine, which is how
 * resume() can set up a new engine after sleep.
 */
#include "core/browser_tab.hpp"

#include "core/app_language.hpp"
#include "core/session_search.hpp"
#include "core/settings_store.hpp"
#include "platform/system.hpp"

namespace morvela {

namespace {
BrowserEngine::Factory& factorySlot() {
    static BrowserEngine::Factory f;
    return f;
}
std::string currentLanguage() { return SettingsStore::shared()->browserLanguage.get(); }
}  // namespace

void BrowserEngine::setFactory(Factory factory) { factorySlot() = std::move(factory); }
const BrowserEngine::Factory& BrowserEngine::factory() {
    if (!factorySlot()) ensureWebEngine();
    return factorySlot();
}

std::string newTabTitle(const std::string& l) { return tr(l, "New Tab", "Новая вкладка"); }
std::string startPageTitle(const std::string& l) { return tr(l, "Start", "Старт"); }
std::string readyStatus(const std::string& l) { return tr(l, "Ready", "Готово"); }
std::string loadingStatus(const std::string& l) { return tr(l, "Loading…", "Загрузка…"); }

BrowserTab::BrowserTab(const Url& u, std::string language)
    : id(newUUID()),
      title(objectWillChange, newTabTitle(language)),
      url(objectWillChange, u),
      analysis(objectWillChange, PageAnalysisResult::fresh(u.absoluteString())),
      statusText(objectWillChange, readyStatus(language)),
      lastAccessed(mainScheduler().now()) {}

std::shared_ptr<BrowserTab> BrowserTab::create(const Url& u, const std::shared_ptr<BrowserStore>& owner) {
    std::shared_ptr<BrowserTab> tab(new BrowserTab(u, currentLanguage()));
    tab->owner = owner;
    if (u == SessionSearch::startURL()) {
        tab->isStartPage = true;
        tab->title = startPageTitle(currentLanguage());
    }
    return tab;
}

std::shared_ptr<BrowserEngine> BrowserTab::engine() {
    if (residentEngine) return residentEngine;
    auto store = owner.lock();
    const auto& make = BrowserEngine::factory();
    if (!store || !make) return nullptr;
    residentEngine = make(store, shared_from_this());
    return residentEngine;
}

void BrowserTab::dropEngine() {
    // The field is emptied before shutdown() runs, so code reached from there no longer finds this
    // engine on the tab.
    if (auto e = std::exchange(residentEngine, nullptr)) e->shutdown();
}

// Title, zoom, isLoading and the back and forward flags are left alone; a caller that needs them
// changed sets them itself, as showStartPage() does for all but zoom.
void BrowserTab::resetForNavigation(const Url& u) {
    url = u;
    analysis = PageAnalysisResult::fresh(u.absoluteString());
    transmissions = {};
    cookieConsentDenied = false;
    selectedText = {};
    downloadedBytes = 0;
    uploadedBytes = 0;
    statusText = loadingStatus(currentLanguage());
}

void BrowserTab::suspend() {
    if (auto e = std::exchange(residentEngine, nullptr)) {
        e->shutdown();
        e->releaseProcess();
    }
    isSuspended = true;
    canGoBack = false;
    canGoForward = false;
    transmissions = {};
    selectedText = {};
}

void BrowserTab::resume() {
    if (!isSuspended.get()) return;
    isSuspended = false;
    auto e = engine();
    if (!e) return;
    e->setPageZoom(zoom.get());
    // With media disabled, loading waits for the engine's completion callback, so the page is not
    // requested before that answer. The callback holds only weak pointers and keeps neither tab
    // nor engine alive.
    if (mediaDisabled.get()) {
        mediaDisabled = false;
        std::weak_ptr<BrowserTab> weakSelf = weak_from_this();
        std::weak_ptr<BrowserEngine> weakEngine = e;
        e->setMediaDisabled(true, [weakSelf, weakEngine] {
            auto self = weakSelf.lock();
            auto started = weakEngine.lock();
            // A tab put to sleep, closed or given another engine meanwhile loads nothing.
            if (!self || !started || self->residentEngine != started) return;
            // The address is read when the callback runs, not when it was made, so a change in
            // between is honoured.
            started->load(self->url.get());
        });
    } else {
        e->load(url.get());
    }
}

void BrowserTab::showStartPage() {
    dropEngine();
    isSuspended = false;
    isStartPage = true;
    // This must come before the status line below, because it sets the status to loading.
    resetForNavigation(SessionSearch::startURL());
    isLoading = false;
    canGoBack = false;
    canGoForward = false;
    title = startPageTitle(currentLanguage());
    // Nothing loads on the start page, so it is ready rather than loading.
    statusText = readyStatus(currentLanguage());
}

}  // namespace morvela
