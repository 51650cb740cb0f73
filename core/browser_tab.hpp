// One tab of a browser window: the state the window shows for it and, while awake, its engine.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "analysis/records.hpp"
#include "core/browser_engine.hpp"
#include "core/url.hpp"
#include "platform/observable.hpp"
#include "platform/scheduler.hpp"

namespace morvela {

class BrowserStore;

class BrowserTab : public std::enable_shared_from_this<BrowserTab> {
public:
    // Only BrowserStore::addTab creates tabs.
    static std::shared_ptr<BrowserTab> create(const Url& url, const std::shared_ptr<BrowserStore>& owner);

    const std::string id;
    Signal<> objectWillChange;
    Published<std::string> title;
    Published<Url> url;
    Published<bool> isLoading{objectWillChange, false};
    Published<double> estimatedProgress{objectWillChange, 0.0};
    Published<bool> canGoBack{objectWillChange, false};
    Published<bool> canGoForward{objectWillChange, false};
    Published<PageAnalysisResult> analysis;
    Published<std::vector<TelemetryTransmission>> transmissions{objectWillChange, {}};
    Published<bool> cookieConsentDenied{objectWillChange, false};
    Published<bool> mediaDisabled{objectWillChange, false};
    Published<std::string> selectedText{objectWillChange, {}};
    Published<double> zoom{objectWillChange, 1.0};
    Published<std::string> statusText;
    Published<int64_t> downloadedBytes{objectWillChange, 0};
    Published<int64_t> uploadedBytes{objectWillChange, 0};
    Published<bool> isSuspended{objectWillChange, false};
    Published<bool> isStartPage{objectWillChange, false};
    Published<bool> keepAwake{objectWillChange, false};
    TimePoint lastAccessed;
    std::weak_ptr<BrowserStore> owner;
    std::shared_ptr<BrowserEngine> residentEngine;

    // The resident engine, built on first request. Null only when no engine can be built (the
    // store is gone or no engine layer is installed).
    std::shared_ptr<BrowserEngine> engine();
    void resetForNavigation(const Url& url);
    void suspend();
    void resume();
    void showStartPage();

private:
    BrowserTab(const Url& url, std::string language);
    void dropEngine();
};

// The tab's own texts in the given interface language.
std::string newTabTitle(const std::string& language);
std::string startPageTitle(const std::string& language);
std::string readyStatus(const std::string& language);
std::string loadingStatus(const std::string& language);

}  // namespace morvela
