// One panel of the workspace's multi-screen auto mode: its own web view in a website session of
// its own, and the state its view shows (address field, status caption, whether a run is going).
//
// Every panel asks WebKit for a new ephemeral network session, so its cookies, storage and cache
// are shared neither with the browser's tabs nor with the other panels, and vanish with it. The
// web view gets nothing of the browser's own: no page scripts, no message handlers, no pop-up
// windows. A panel never downloads, whatever asks for it: what it cannot show is dropped, and a
// download that starts all the same (a download link, clicked by anyone) is cancelled before it
// writes anything. While the hosts block of the panels' window holds, a panel loads nothing and
// every navigation of its page is refused, as in the browser's tabs.
//
// A run holds its panel's state until it has written its final status, so a run cancelled by
// closing the panel still ends cleanly; the web view itself is reached only weakly by the run.
#pragma once

#include <webkit/webkit.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/browser_engine.hpp"
#include "core/webkit/gobject_ptr.hpp"
#include "platform/observable.hpp"
#include "workspace/workspace_chat.hpp"

namespace morvela {

// A panel's web view as the engine the automation works through: the client script world, the
// address and the loading flag. It belongs to no tab and no window store.
// Whether the hosts block of the window the panels belong to holds now.
using HostsBlock = std::function<bool()>;

class WorkspacePaneEngine final : public BrowserEngine,
                                  public std::enable_shared_from_this<WorkspacePaneEngine> {
public:
    // A panel's loads give up after this long without an answer from the server.
    static constexpr std::chrono::seconds kLoadTimeout{60};

    static std::shared_ptr<WorkspacePaneEngine> create(HostsBlock blocked = {});
    ~WorkspacePaneEngine() override;
    WorkspacePaneEngine(const WorkspacePaneEngine&) = delete;
    WorkspacePaneEngine& operator=(const WorkspacePaneEngine&) = delete;

    void shutdown() override;
    void load(const Url& url) override;
    void stopLoading() override;
    void reload() override;
    void goBack() override;
    void goForward() override;
    void setPageZoom(double zoom) override;
    void setZoom(double zoom) override { setPageZoom(zoom); }
    void* webView() const override { return view_.get(); }
    void setMediaDisabled(bool disabled, std::function<void()> done) override;
    void evaluate(const std::string& script, std::function<void(ScriptResult)> reply) override;
    void evaluateInClientWorld(const std::string& script, std::function<void(ScriptResult)> reply) override;
    std::optional<Url> currentURL() const override;
    bool isLoading() const override;
    void canDiscardPage(std::function<void(bool)> reply) override;
    void find(const std::string& text, bool backwards, std::function<void(bool)> reply) override;

    WebKitWebView* view() const { return view_.get(); }
    GtkWidget* widget() const { return GTK_WIDGET(view_.get()); }
    double zoomLevel() const { return webkit_web_view_get_zoom_level(view_.get()); }
    // The panel's own website session (ephemeral, never the default one).
    WebKitNetworkSession* networkSession() const { return session_.get(); }

private:
    WorkspacePaneEngine() = default;
    void build();
    bool blocked() const { return blocked_ && blocked_(); }
    void evaluateIn(const char* world, const std::string& script, std::function<void(ScriptResult)> reply);

    GObjectPtr<WebKitNetworkSession> session_;
    GObjectPtr<WebKitWebView> view_;
    gulong loadChangedHandler_ = 0;
    gulong policyHandler_ = 0;
    gulong downloadHandler_ = 0;
    HostsBlock blocked_;
    Subscription loadTimer_;
    bool shutDown_ = false;
};

class WorkspacePaneState : public std::enable_shared_from_this<WorkspacePaneState> {
public:
    // A panel whose web view starts at once to load `start` at 50 % zoom (unless `blocked`).
    static std::shared_ptr<WorkspacePaneState> create(const Url& start, HostsBlock blocked = {});
    WorkspacePaneState(const WorkspacePaneState&) = delete;
    WorkspacePaneState& operator=(const WorkspacePaneState&) = delete;

    static constexpr double kZoom = 0.5;

    Signal<> objectWillChange;
    // The text of the panel's address field; loading rewrites nothing in it.
    Published<std::string> url{objectWillChange, {}};
    // The panel's status caption.
    Published<std::string> status{objectWillChange, {}};
    // A run of this panel has not ended yet.
    Published<bool> busy{objectWillChange, false};

    const std::shared_ptr<WorkspacePaneEngine>& web() const { return web_; }
    // The cancellation of the run started last (none before the first run); kept after it ends.
    const std::shared_ptr<WorkspaceCancellation>& task() const { return task_; }

    virtual ~WorkspacePaneState() = default;

    // The panels' window reaches these through the object, not by name: the engine layer may be a
    // module the application loads at run time.
    // Cancels a running run, then loads what the address field says (see workspacePaneAddress);
    // an address that does not qualify is ignored without a word.
    virtual void navigate();
    // Starts one run with the selected work profile: nothing while a run goes on or without a
    // selected profile. Ends with the success text or the failure's text in `language`.
    virtual void run(bool comment, const std::string& language, bool human);
    // "Stop", also what a panel does when it stops being shown: cancels the run and stops loading.
    virtual void stop();

private:
    WorkspacePaneState() = default;

    std::shared_ptr<WorkspacePaneEngine> web_;
    std::shared_ptr<WorkspaceCancellation> task_;
};

}  // namespace morvela
