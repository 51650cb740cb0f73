#include "workspace/webkit/workspace_pane_state.hpp"

#include "core/app_language.hpp"
#include "core/webkit/page_scripts.hpp"
#include "core/webkit/script_value.hpp"
#include "core/webkit/webkit_engine.hpp"
#include "platform/scheduler.hpp"
#include "workspace/work_profiles.hpp"
#include "workspace/workspace_automation.hpp"
#include "workspace/workspace_sheet_model.hpp"

namespace morvela {

// ----- the panel's engine ----------------------------------------------------------------------

std::shared_ptr<WorkspacePaneEngine> WorkspacePaneEngine::create(HostsBlock blocked) {
    std::shared_ptr<WorkspacePaneEngine> engine(new WorkspacePaneEngine());
    engine->blocked_ = std::move(blocked);
    engine->build();
    return engine;
}

void WorkspacePaneEngine::build() {
    // A new private session for this panel alone: asked anew for every panel, never shared.
    session_ = GObjectPtr<WebKitNetworkSession>::adopt(webkit_network_session_new_ephemeral());
    view_ = GObjectPtr<WebKitWebView>::retain(
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session_.get(), nullptr)));
    // The server's first answer ends the wait that the load time-out covers.
    auto* weak = new std::weak_ptr<WorkspacePaneEngine>(weak_from_this());
    loadChangedHandler_ = g_signal_connect_data(
        view_.get(), "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
            auto self = static_cast<std::weak_ptr<WorkspacePaneEngine>*>(data)->lock();
            if (self && (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED)) self->loadTimer_.reset();
        }),
        weak, [](gpointer data, GClosure*) { delete static_cast<std::weak_ptr<WorkspacePaneEngine>*>(data); },
        static_cast<GConnectFlags>(0));
    // A panel shows what it can and downloads nothing: a response it cannot show is dropped, and
    // an attachment it can show is shown, instead of either landing in the Downloads folder
    // unseen. Under the hosts block every navigation is refused, and no form is sent while the
    // workspace writes into the page; otherwise WebKit decides.
    policyHandler_ = g_signal_connect_data(
        view_.get(), "decide-policy",
        G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                       gpointer data) -> gboolean {
            if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
                auto self = static_cast<std::weak_ptr<WorkspacePaneEngine>*>(data)->lock();
                if (!self) return FALSE;
                const bool heldForm =
                    type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && self->formSubmissionsHeld() &&
                    isFormSubmission(webkit_navigation_policy_decision_get_navigation_action(
                        WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
                if (!self->blocked() && !heldForm) return FALSE;
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            if (webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
                webkit_policy_decision_use(decision);
            } else {
                webkit_policy_decision_ignore(decision);
            }
            return TRUE;
        }),
        new std::weak_ptr<WorkspacePaneEngine>(weak_from_this()),
        [](gpointer data, GClosure*) { delete static_cast<std::weak_ptr<WorkspacePaneEngine>*>(data); },
        static_cast<GConnectFlags>(0));
    // A download link becomes a download as soon as its navigation is allowed, before any
    // response: the panel's own session cancels every download at its start, before it has a
    // destination, so nothing is written. The session is the panel's alone; this hears only it.
    downloadHandler_ = g_signal_connect(session_.get(), "download-started",
                                        G_CALLBACK(+[](WebKitNetworkSession*, WebKitDownload* download, gpointer) {
                                            webkit_download_cancel(download);
                                        }),
                                        nullptr);
}

WorkspacePaneEngine::~WorkspacePaneEngine() { shutdown(); }

void WorkspacePaneEngine::shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    loadTimer_.reset();
    if (!view_) return;
    webkit_web_view_stop_loading(view_.get());
    for (gulong* handler : {&loadChangedHandler_, &policyHandler_}) {
        if (*handler && g_signal_handler_is_connected(view_.get(), *handler)) g_signal_handler_disconnect(view_.get(), *handler);
        *handler = 0;
    }
    // The download guard stays with the session: a page being shut down downloads nothing either.
}

void WorkspacePaneEngine::load(const Url& url) {
    if (shutDown_ || blocked()) return;
    auto request = GObjectPtr<WebKitURIRequest>::adopt(webkit_uri_request_new(url.absoluteString().c_str()));
    loadTimer_ = mainScheduler().after(std::chrono::duration_cast<Duration>(kLoadTimeout), [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        self->loadTimer_.reset();
        if (webkit_web_view_is_loading(self->view_.get())) webkit_web_view_stop_loading(self->view_.get());
    });
    webkit_web_view_load_request(view_.get(), request.get());
}

void WorkspacePaneEngine::stopLoading() {
    loadTimer_.reset();
    webkit_web_view_stop_loading(view_.get());
}

void WorkspacePaneEngine::reload() {
    if (!shutDown_ && !blocked()) webkit_web_view_reload(view_.get());
}

void WorkspacePaneEngine::goBack() {
    if (!shutDown_ && webkit_web_view_can_go_back(view_.get())) webkit_web_view_go_back(view_.get());
}

void WorkspacePaneEngine::goForward() {
    if (!shutDown_ && webkit_web_view_can_go_forward(view_.get())) webkit_web_view_go_forward(view_.get());
}

void WorkspacePaneEngine::setPageZoom(double zoom) { webkit_web_view_set_zoom_level(view_.get(), zoom); }

void WorkspacePaneEngine::setMediaDisabled(bool, std::function<void()> done) {
    // A panel has no media blocking; the request is answered as done.
    if (done) done();
}

void WorkspacePaneEngine::evaluateIn(const char* world, const std::string& script,
                                     std::function<void(ScriptResult)> reply) {
    if (shutDown_) {
        mainScheduler().post([reply = std::move(reply)] {
            if (reply) reply(ScriptResult{false, std::nullopt, "The panel is closed."});
        });
        return;
    }
    evaluateScript(view_.get(), world, script, [reply = std::move(reply)](JSCValue* value, GError* error) {
        if (reply) reply(scriptResult(value, error));
    });
}

void WorkspacePaneEngine::evaluate(const std::string& script, std::function<void(ScriptResult)> reply) {
    evaluateIn(PageScripts::kWorld, script, std::move(reply));
}

void WorkspacePaneEngine::evaluateInClientWorld(const std::string& script, std::function<void(ScriptResult)> reply) {
    evaluateIn(PageScripts::kClientWorld, script, std::move(reply));
}

std::optional<Url> WorkspacePaneEngine::currentURL() const {
    const char* uri = webkit_web_view_get_uri(view_.get());
    if (!uri || !*uri) return std::nullopt;
    return Url::parse(uri);
}

bool WorkspacePaneEngine::isLoading() const { return webkit_web_view_is_loading(view_.get()); }

void WorkspacePaneEngine::canDiscardPage(std::function<void(bool)> reply) {
    // Panels are never put to sleep; the question has only one safe answer.
    mainScheduler().post([reply = std::move(reply)] {
        if (reply) reply(false);
    });
}

void WorkspacePaneEngine::find(const std::string&, bool, std::function<void(bool)> reply) {
    // A panel has no find bar.
    mainScheduler().post([reply = std::move(reply)] {
        if (reply) reply(false);
    });
}

// ----- the panel's state -----------------------------------------------------------------------

std::shared_ptr<WorkspacePaneState> WorkspacePaneState::create(const Url& start, HostsBlock blocked) {
    std::shared_ptr<WorkspacePaneState> state(new WorkspacePaneState());
    state->web_ = WorkspacePaneEngine::create(std::move(blocked));
    state->url = start.absoluteString();
    state->web_->setPageZoom(kZoom);
    state->web_->load(start);
    return state;
}

void WorkspacePaneState::navigate() {
    // The run goes on to its next cancellation check; it clears `busy` and writes its status then.
    if (task_) task_->cancel();
    auto address = workspacePaneAddress(url.get());
    if (!address) return;
    web_->load(*address);
    web_->setPageZoom(kZoom);
}

void WorkspacePaneState::stop() {
    if (task_) task_->cancel();
    web_->stopLoading();
}

void WorkspacePaneState::run(bool comment, const std::string& language, bool human) {
    if (busy.get()) return;
    auto profile = WorkProfiles::shared()->current();
    if (!profile) return;
    busy = true;
    auto cancellation = std::make_shared<WorkspaceCancellation>();
    task_ = cancellation;
    // The task holds this state until it has written its final status.
    mainScheduler().post([self = shared_from_this(), profile = *profile, comment, language, human, cancellation] {
        auto finished = [self, language](const WorkspaceResult<int>& outcome) {
            self->status = outcome.ok() ? workspacePaneSuccessText(*outcome.value, language)
                                        : WorkspaceAutomation::message(*outcome.failure, isRussian(language));
            self->busy = false;
        };
        if (cancellation->isCancelled()) {
            return finished(WorkspaceResult<int>::failed(WorkspaceFailure::cancelled()));
        }
        WorkspaceAutomation::run(self->web_, profile, comment, std::string(), human, finished, cancellation);
    });
}

}  // namespace morvela
