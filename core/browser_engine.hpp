// What the browser core needs of a tab's web engine. The WebKitGTK implementation lives in the
// engine layer and registers its factory at start; the core never sees WebKit.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
    // Called after shutdown() when the tab goes to sleep: ends the page's process now. Left to
    // itself the engine may keep an idle process around for reuse for minutes, which would hand
    // back none of the memory the sleeping tab was meant to free.
    virtual void releaseProcess() {}
    virtual void load(const Url& url) = 0;
    virtual void stopLoading() = 0;
    virtual void reload() = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    // Sets the web view's page zoom as given (waking a tab restores its zoom this way).
    virtual void setPageZoom(double zoom) = 0;
    // The zoom commands: clamps to 0.25...5.0 (not a number gives 0.25), sets the page zoom and
    // writes the value read back from the web view into the tab's `zoom`.
    virtual void setZoom(double zoom) = 0;
    // The platform view the window hosts (a WebKitWebView*); null for engines without one.
    virtual void* webView() const { return nullptr; }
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
    // The same in the client script world: an isolated world of its own, apart from the page's
    // and from the browser's page-analysis world, where the AI workspace keeps its page policy.
    virtual void evaluateInClientWorld(const std::string& script, std::function<void(ScriptResult)> reply) = 0;
    // The web view's current address, if it has one.
    virtual std::optional<Url> currentURL() const = 0;
    // Whether the web view is loading a page now.
    virtual bool isLoading() const = 0;
    // Whether the page may be thrown away (no unsaved input, no media playing, ...); no answer
    // within 1.5 s, or an error, counts as false.
    virtual void canDiscardPage(std::function<void(bool)> reply) = 0;
    // Finds `text` in the page (case-insensitive, wrapping around); replies whether it matched.
    virtual void find(const std::string& text, bool backwards, std::function<void(bool)> reply) = 0;

    // The error of the AI copy flow when a copy script's answer cannot be read as copied text. It
    // only routes the flow to its failure result; the description names what went wrong for
    // anyone who logs or shows it.
    enum class CopyError { invalidResult };
    static std::string description(CopyError error, const std::string& language);

    // While held, no form of the page is sent: the AI workspace holds it while it writes into the
    // page, whose own handlers may try to send what was written. Holds nest.
    void holdFormSubmissions() { ++formSubmissionHolds_; }
    void releaseFormSubmissions() {
        if (formSubmissionHolds_ > 0) --formSubmissionHolds_;
    }
    bool formSubmissionsHeld() const { return formSubmissionHolds_ > 0; }

    // The address actually requested for `url`: search-host addresses lose the "gbv=1" items.
    static Url normalizedTopLevelURL(const Url& url);
    // Whether the host is the Google web search's (any country domain, any subdomain).
    static bool isGoogleHost(const std::optional<std::string>& host);
    // The desktop user agent every web view sends.
    static std::string modernDesktopUserAgent();

    using Factory = std::function<std::shared_ptr<BrowserEngine>(
        const std::shared_ptr<BrowserStore>& store, const std::shared_ptr<BrowserTab>& tab)>;
    // Installed by the engine layer (or by tests). Without one, tabs get no engine.
    static void setFactory(Factory factory);
    static const Factory& factory();

private:
    int formSubmissionHolds_ = 0;
};

// The kinds of website data that clearing browsing data removes from the default (persistent)
// website data store, named after the web engine's data types.
enum class WebsiteDataType {
    cookies,
    localStorage,
    sessionStorage,
    indexedDBDatabases,
    diskCache,
    memoryCache,
    offlineWebApplicationCache,
};

// Removes all website data of the given types; `done` runs on the main thread when the web
// engine reports completion. Installed by the engine layer (or by tests); without one, `done`
// runs at once.
using WebsiteDataRemover =
    std::function<void(const std::vector<WebsiteDataType>& types, std::function<void()> done)>;
void setWebsiteDataRemover(WebsiteDataRemover remover);
void removeWebsiteData(const std::vector<WebsiteDataType>& types, std::function<void()> done);

// Installs the engine layer when it is first needed. The application sets one that loads the
// engine module: the web engine's libraries are then read after the first window is drawn, not
// before it. A program linked with the engine layer installs it directly and sets none.
void setWebEngineLoader(std::function<void()> loader);
// Runs the loader, once, if one is set.
void ensureWebEngine();

// The pasteboard commands of the Edit menu.
enum class EditingCommand { cut, copy, paste, selectAll };

// What the interface asks of the web engine beyond a tab's engine, installed with the engine
// layer. Views are the engines' webView(); a missing entry does nothing.
struct EngineServices {
    // Sets up what the first web view needs and the start page does not.
    std::function<void()> prepare;
    // Opens the print dialog for the page of `view`, over the window `parent`.
    std::function<void(void* view, void* parent)> print;
    // Opens the web inspector of the page of `view`.
    std::function<void(void* view)> showDeveloperTools;
    // Runs a pasteboard command in the page of `view`.
    std::function<void(void* view, EditingCommand command)> edit;
    // A new panel of the AI workspace (the engine layer's WorkspacePaneState): its start address
    // and whether its window's hosts block holds.
    std::function<std::shared_ptr<void>(const Url& start, std::function<bool()> blocked)> workspacePane;
};
void setEngineServices(EngineServices services);
// The installed services; the engine layer is loaded first when it is not installed yet.
const EngineServices& engineServices();

}  // namespace morvela
