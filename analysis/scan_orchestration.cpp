// When a window's tabs are analysed and where the results go: manual scans, the staggered
// automatic scans after a page load, rescans after a language change, the surveillance update
// after each observed transmission and the byte counters fed by the page bridge.
#include <algorithm>
#include <limits>

#include "analysis/ai_provider_access.hpp"
#include "analysis/module_evaluation.hpp"
#include "analysis/result_formatter.hpp"
#include "core/browser_store.hpp"

namespace morvela {

namespace {

// Automatic scans of one page start one after another, this far apart, so that the page's
// scripts are not all asked at once.
constexpr Duration kAutomaticScanStagger{180};

bool holdsTab(const BrowserStore& store, const std::string& id) {
    const auto& list = store.tabs.get();
    return std::any_of(list.begin(), list.end(), [&](const auto& t) { return t->id == id; });
}

// A scan's result belongs to the page and the language it was started for: the tab must still
// be in the window, show the same analysis (a navigation or a language change makes a new one)
// and the interface language must not have changed.
bool scanStillApplies(const BrowserStore& store, const BrowserTab& tab, const std::string& language,
                      const std::string& jobID) {
    return holdsTab(store, tab.id) && store.settings->browserLanguage.get() == language &&
           tab.analysis->jobID == jobID;
}

void storeResult(BrowserTab& tab, SecurityModule module, ModuleResult result) {
    tab.analysis.modify([&](PageAnalysisResult& a) { a.modules[module] = std::move(result); });
}

ModuleResult inProgressResult(const std::string& language) {
    ModuleResult r;
    r.summary = tr(language, "Analysis in progress…", "Выполняется анализ…");
    return r;
}

int64_t saturatingAdd(int64_t a, int64_t b) {
    return a > std::numeric_limits<int64_t>::max() - b ? std::numeric_limits<int64_t>::max() : a + b;
}

}  // namespace

void BrowserStore::runScan(SecurityModule module, const std::shared_ptr<BrowserTab>& tab) {
    const bool namedTab = tab != nullptr;
    auto target = namedTab ? tab : activeTab();
    if (!target || target->isStartPage.get() || target->isSuspended.get()) return;

    if (isAIAnalysis(module) && !AIProviderAccess::currentKeyIfReady()) {
        storeResult(*target, module, aiUnavailableResult());
        if (!namedTab) sheet = PresentedSheet::veritaglassSettings;
        return;
    }

    const std::string language = settings->browserLanguage.get();
    storeResult(*target, module, inProgressResult(language));
    analysisInProgress = true;
    analysisMessage = isRussian(language) ? "Анализ: " + fullLabel(module, language) + "…"
                                          : "Analyzing " + fullLabel(module, language) + "…";
    const std::string jobID = target->analysis->jobID;

    mainScheduler().post([weakStore = weak_from_this(), weakTarget = std::weak_ptr<BrowserTab>(target), module,
                          namedTab, language, jobID] {
        auto target = weakTarget.lock();
        if (!target) {
            if (auto store = weakStore.lock()) store->analysisInProgress = false;
            return;
        }
        auto engine = target->engine();
        target.reset();
        ModuleEvaluation::analyzeModule(
            engine, weakTarget, module,
            [weakStore, weakTarget, module, namedTab, language, jobID](ModuleResult result) {
                auto store = weakStore.lock();
                if (!store) return;
                auto target = weakTarget.lock();
                if (!target || !scanStillApplies(*store, *target, language, jobID)) {
                    store->analysisInProgress = false;
                    return;
                }
                target->analysis.modify([&](PageAnalysisResult& a) {
                    a.modules[module] = std::move(result);
                    a.analyzedAt = mainScheduler().now();
                });
                store->analysisInProgress = false;
                if (namedTab) return;
                if (isAIAnalysis(module) && !AIProviderAccess::currentKeyIfReady()) {
                    store->sheet = PresentedSheet::veritaglassSettings;
                } else {
                    store->detailModule = module;
                }
            });
    });
}

void BrowserStore::runAutomaticScans(const std::shared_ptr<BrowserTab>& tab, bool includeAI) {
    if (!tab || tab->isStartPage.get() || tab->isSuspended.get()) return;
    const std::string language = settings->browserLanguage.get();
    const std::string jobID = tab->analysis->jobID;
    const auto modules = settings->autoScan.get();

    // Positions follow the walk over the whole set: a skipped module still uses up its slot.
    int position = -1;
    for (const SecurityModule module : modules) {
        ++position;
        if (isAIAnalysis(module) && (!includeAI || !AIProviderAccess::currentKeyIfReady())) continue;

        auto scan = [weakStore = weak_from_this(), weakTab = std::weak_ptr<BrowserTab>(tab), module, language,
                     jobID] {
            auto store = weakStore.lock();
            auto tab = weakTab.lock();
            // Tested again before asking for the engine: a closed or sleeping tab would otherwise
            // build a new web view only for the result to be dropped.
            if (!store || !tab || tab->isSuspended.get() || !scanStillApplies(*store, *tab, language, jobID)) {
                return;
            }
            auto engine = tab->engine();
            tab.reset();
            ModuleEvaluation::analyzeModule(engine, weakTab, module,
                                            [weakStore, weakTab, module, language, jobID](ModuleResult result) {
                                                auto store = weakStore.lock();
                                                auto tab = weakTab.lock();
                                                if (!store || !tab || tab->isSuspended.get() ||
                                                    !scanStillApplies(*store, *tab, language, jobID)) {
                                                    return;
                                                }
                                                storeResult(*tab, module, std::move(result));
                                            });
        };
        if (position == 0) {
            mainScheduler().post(std::move(scan));
        } else {
            // Nobody cancels a waiting scan: the timer's own callback keeps its handle.
            auto handle = std::make_shared<Subscription>();
            *handle = mainScheduler().after(kAutomaticScanStagger * position,
                                            [handle, scan = std::move(scan)] { scan(); });
        }
    }
}

void BrowserStore::resetAnalysisLanguage() {
    const auto list = tabs.get();
    for (const auto& tab : list) {
        tab->analysis = PageAnalysisResult::fresh(tab->url->absoluteString());
        runAutomaticScans(tab, false);
    }
}

ModuleResult BrowserStore::displayedResult(SecurityModule module) const {
    if (isAIAnalysis(module) && !AIProviderAccess::currentKeyIfReady()) return aiUnavailableResult();
    auto tab = activeTab();
    if (!tab) return ModuleResult::emptyPending();
    return tab->analysis->result(module);
}

void BrowserStore::updateSurveillance(const std::shared_ptr<BrowserTab>& tab) {
    if (!tab) return;
    storeResult(*tab, SecurityModule::surveillance,
                AnalysisResultFormatter::surveillanceResult(tab->transmissions.get(), settings->browserLanguage.get()));
}

void BrowserStore::recordTraffic(int64_t download, int64_t upload, const std::shared_ptr<BrowserTab>& tab) {
    if (!tab) return;
    const int64_t d = std::max<int64_t>(0, download);
    const int64_t u = std::max<int64_t>(0, upload);
    tab->downloadedBytes = saturatingAdd(tab->downloadedBytes.get(), d);
    tab->uploadedBytes = saturatingAdd(tab->uploadedBytes.get(), u);
    sessionDownloadedBytes = saturatingAdd(sessionDownloadedBytes.get(), d);
    sessionUploadedBytes = saturatingAdd(sessionUploadedBytes.get(), u);
}

ModuleResult BrowserStore::aiUnavailableResult() const {
    return ::morvela::aiUnavailableResult(settings->browserLanguage.get());
}

}  // namespace morvela
