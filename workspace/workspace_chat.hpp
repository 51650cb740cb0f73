// The AI workspace's link to the outside chat-completions service and the texts of its failures.
//
// One run of the workspace makes exactly one chat request, with the workspace's own model
// settings, to the same service and address as the page analysis. Every failure of a run is a
// `WorkspaceFailure`: one of the `WorkspaceError` cases, the run's cancellation, or any other
// failure (web engine, JSON, network), which the user sees only as the generic service text. No
// failure ever holds the key, the prompts or the reply.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/observable.hpp"

namespace morvela {

enum class WorkspaceError {
    server,       // the AI service answered with another status than 200, or not in the expected form
    noKey,        // the workspace AI switch is off, or there is no verified AI key
    challenge,    // a CAPTCHA or browser check is visible on the page
    pageChanged,  // the page is not an http(s) page, is loading, was replaced or navigated, or the switch went off
    noFields,     // the page has no eligible field
};

struct WorkspaceFailure {
    enum class Kind {
        workspace,  // `error` says which
        cancelled,  // the run was stopped by its owner
        other,      // anything else; `detail` says what, for tests only (never shown)
    };
    Kind kind = Kind::other;
    WorkspaceError error = WorkspaceError::server;
    std::string detail;

    static WorkspaceFailure of(WorkspaceError e) { return {Kind::workspace, e, {}}; }
    static WorkspaceFailure cancelled() { return {Kind::cancelled, WorkspaceError::server, {}}; }
    static WorkspaceFailure other(std::string detail) {
        return {Kind::other, WorkspaceError::server, std::move(detail)};
    }
    bool is(WorkspaceError e) const { return kind == Kind::workspace && error == e; }
    bool isCancelled() const { return kind == Kind::cancelled; }
    bool operator==(const WorkspaceFailure&) const = default;
};

// A value or the failure that stands in its place.
template <class T>
struct WorkspaceResult {
    std::optional<T> value;                   // set on success
    std::optional<WorkspaceFailure> failure;  // set on failure

    static WorkspaceResult success(T v) { return {std::move(v), std::nullopt}; }
    static WorkspaceResult failed(WorkspaceFailure f) { return {std::nullopt, std::move(f)}; }
    bool ok() const { return value.has_value(); }
};

// The cancellation of one run, shared by its owner (the sheet or a panel: "Stop", closing the
// view, a panel's navigation) and the run's steps. Main thread only.
class WorkspaceCancellation {
public:
    // Marks the run cancelled and runs every registered abort once; later calls do nothing.
    void cancel();
    bool isCancelled() const { return cancelled_; }
    // Runs `abort` when the run is cancelled; dropping the subscription unregisters it. Nothing
    // runs when the run is already cancelled (check isCancelled() first).
    Subscription onCancel(std::function<void()> abort) const { return signal_.connect(std::move(abort)); }

private:
    bool cancelled_ = false;
    Signal<> signal_;
};

namespace WorkspaceAutomation {

inline constexpr const char* kChatModel = "meta-models/Muse-Glimmer-30B";
inline constexpr double kChatTemperature = 0.2;
inline constexpr int kChatMaxTokens = 2000;

// The compact request body: model, temperature, max_tokens and the two messages (system, then
// user), nothing else. Texts that are not UTF-8 are written with replacement characters.
std::string chatRequestBody(const std::string& systemPrompt, const std::string& userPrompt);
// The first choice's message content of a 200 reply's body, unchanged; `server` when the reply is
// not shaped as expected, another failure when it is not JSON.
WorkspaceResult<std::string> readChatReply(const std::string& body);

// Sends one chat request to the service's "/v1/chat/completions" under `key` (the header
// "Authorization: Bearer <key>"; the key is trimmed, and a key with control characters left in it
// is refused without a request as the service would refuse it: `server`) with a 90-second
// time-out, and replies, on a later main-loop turn and exactly once, with the reply's content or
// the failure: `server` for a status other than 200 or a misshapen answer, the transport's or the
// parser's failure as `other`. A `cancellation` that fires while the request is in flight aborts
// it, and the reply is then the cancellation.
void chat(const std::string& key, const std::string& systemPrompt, const std::string& userPrompt,
          std::function<void(WorkspaceResult<std::string>)> reply,
          std::shared_ptr<const WorkspaceCancellation> cancellation = nullptr);

// The JSON text of `value`, compact and in its own order; a single text gives a quoted string
// literal (how the run embeds the token and each value into page scripts). Fails as `other` when
// the value cannot be written (a text that is not UTF-8).
WorkspaceResult<std::string> json(const nlohmann::json& value);

// The status text of a failure, Russian when `ru` is true: the `WorkspaceError` cases have their
// own texts, a cancellation reads "Stopped.", anything else the generic service text.
std::string message(const WorkspaceFailure& failure, bool ru);
std::string message(WorkspaceError error, bool ru);

}  // namespace WorkspaceAutomation

}  // namespace morvela
