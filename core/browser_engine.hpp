// What the browser core needs of a tab's web engine. The WebKitGTK implementation lives in the
// engine layer and registers its factory at start; the core never sees WebKit.
#pragma once

#include <functional>
#include <memory>

#include "core/url.hpp"

namespace morvela {

class BrowserStore;
class BrowserTab;

class BrowserEngine {
public:
    virtual ~BrowserEngine() = default;

    // Stops loading, detaches every delegate and observation and removes the page bridge; the
    // engine does nothing afterwards.
    virtual void shutdown() = 0;
    virtual void load(const Url& url) = 0;
    virtual void stopLoading() = 0;
    virtual void setPageZoom(double zoom) = 0;
    // Turns media blocking on or off; `done` runs once the change is in place (or has failed,
    // in which case the tab's flag stays off).
    virtual void setMediaDisabled(bool disabled, std::function<void()> done) = 0;

    using Factory = std::function<std::shared_ptr<BrowserEngine>(
        const std::shared_ptr<BrowserStore>& store, const std::shared_ptr<BrowserTab>& tab)>;
    // Installed by the engine layer (or by tests). Without one, tabs get no engine.
    static void setFactory(Factory factory);
    static const Factory& factory();
};

}  // namespace morvela
