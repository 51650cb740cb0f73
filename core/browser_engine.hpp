// What the browser core needs of a tab's web engine. The WebKitGTK implementation lives in the
// engine layer and registers its factory at start; the core never sees WebKit.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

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

    // The outcome of evaluating a script: `ok` false when the script threw or could not run;
    // `string` holds the value when it was a string.
    struct ScriptResult {
        bool ok = false;
        std::optional<std::string> string;
        std::string error;
    };
    // Evaluates `script` in the main frame, in the browser's own isolated script world (the page's
    // scripts cannot see or change what runs there). The reply comes later, on the main thread.
    virtual void evaluate(const std::string& script, std::function<void(ScriptResult)> reply) = 0;
    // The web view's current address, if it has one.
    virtual std::optional<Url> currentURL() const = 0;
    // Whether the page may be thrown away (no unsaved input, no media playing, ...); no answer
    // within 1.5 s, or an error, counts as false.
    virtual void canDiscardPage(std::function<void(bool)> reply) = 0;
    // Finds `text` in the page (case-insensitive, wrapping around); replies whether it matched.
    virtual void find(const std::string& text, bool backwards, std::function<void(bool)> reply) = 0;

    using Factory = std::function<std::shared_ptr<BrowserEngine>(
        const std::shared_ptr<BrowserStore>& store, const std::shared_ptr<BrowserTab>& tab)>;
    // Installed by the engine layer (or by tests). Without one, tabs get no engine.
    static void setFactory(Factory factory);
    static const Factory& factory();
};

}  // namespace morvela
