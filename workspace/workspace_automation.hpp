// The AI workspace's page automation: fills the eligible fields of a page's form (form mode) or
// writes one comment into its comment field (comment mode) from one chat request under the
// user's own verified AI key. It never submits: it only sets values, for the user to review and
// send. It stops at a visible CAPTCHA or browser check, at any sign that the page changed under
// it, and when its owner cancels it.
//
// All page access goes through the page policy script (resources/workspace-policy.js) in the
// engine's client script world, which the page's own scripts cannot reach. The page is hostile
// and the model's reply untrusted: what the page returns is checked for its types and size before
// use, and the reply only ever becomes values handed to the policy's own writer, as JSON text
// literals; password, one-time-code and card fields never reach the list the writer addresses.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/browser_engine.hpp"
#include "workspace/work_profiles.hpp"
#include "workspace/workspace_chat.hpp"

namespace morvela::WorkspaceAutomation {

// At most this many entries of a reply are written.
inline constexpr std::size_t kMaxEntries = 40;
// The policy pass's answer is refused beyond this size (a valid one stays far below it).
inline constexpr std::size_t kMaxPolicyBytes = 8 * 1024 * 1024;

// The page policy script's text, read once from the resource folder; empty when it is missing.
const std::string& policyScript();

// Evaluates `script` as an expression in the main frame of `web`'s page, in the client script
// world, and replies once with its outcome on the main thread. A web view that is gone replies a
// failed outcome at once.
void evaluate(const std::string& script, const std::weak_ptr<BrowserEngine>& web,
              std::function<void(BrowserEngine::ScriptResult)> reply);

// What a policy pass gave the run.
struct Policy {
    std::string token;
    std::vector<long long> fieldIDs;  // the integer "id" of every field descriptor
    std::string pageData;             // the JSON text sent: the fields (form) or the context (comment)
};
// Reads the policy pass's value (`text`: none when the value was not a text): not JSON is an
// `other` failure; not an object or without a text "token" `pageChanged`; "challenge" not false
// `challenge`; no field descriptor `noFields`.
WorkspaceResult<Policy> readPolicy(const std::optional<std::string>& text, bool comment);

// The two prompts; the page data is the policy's JSON text.
const std::string& systemPrompt();
std::string userPrompt(const WorkProfile& profile, bool comment, const std::string& instruction,
                       const std::string& pageData);

// The entries to write from the model's reply: in form mode the JSON array between the first "["
// and the last "]" (anything around it ignored), at most the first 40, `server` when there is no
// such array of objects; in comment mode the one entry {"id": -1, "value": the trimmed reply}.
WorkspaceResult<std::vector<nlohmann::json>> replyEntries(const std::string& reply, bool comment);

// The script of one write: checks the policy token, then calls the policy's writer with `index`
// (a decimal id, or "w.commentID") and `value`, both texts embedded as JSON literals.
WorkspaceResult<std::string> applyCallScript(const std::string& token, const std::string& index,
                                             const std::string& value);

// Runs the automation on `web`'s page for `profile`. `instruction` is used only in comment mode;
// `human` pauses 0.25 to 0.9 s before every write. Replies exactly once, on a later main-loop
// turn, with the number of fields written or the failure; `cancellation` (which the owner keeps
// to stop the run) is observed after the chat reply, before every write and during every pause,
// and aborts the chat request in flight. Values written before a failure stay in the page.
void run(std::weak_ptr<BrowserEngine> web, const WorkProfile& profile, bool comment, const std::string& instruction,
         bool human, std::function<void(WorkspaceResult<int>)> reply,
         std::shared_ptr<WorkspaceCancellation> cancellation = nullptr);

}  // namespace morvela::WorkspaceAutomation
