// The client of the outside OpenAI-style chat-completions service: sends a page's or a passage's
// text with locally counted style signals under the user's own key and turns the reply into an AI
// module result; checks a key against the model list. Asynchronous on the GLib main loop
// (libsoup); every reply arrives on a later main-loop turn. No logger is ever attached, so the
// key cannot end up in a log.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "analysis/ai_text_sample.hpp"
#include "analysis/records.hpp"

namespace morvela::ProviderClient {

struct ProviderError {
    enum class Kind {
        http,             // the service answered with a status the operation does not accept
        unauthorized,     // the key is empty or malformed, or the service answered 401/403
        invalidResponse,  // the reply does not have the expected shape, or is too large
        transfer,         // the request did not complete (offline, time-out, TLS, bad address)
        unreadableJSON,   // the reply or its content is not JSON
    };
    Kind kind = Kind::invalidResponse;
    int status = 0;      // the HTTP status of `http`
    std::string detail;  // the transfer error's own message; never holds the key

    // English only; the page flow shows its own English or Russian texts instead.
    std::string description() const;
    bool operator==(const ProviderError&) const = default;
};

struct AnalysisOutcome {
    std::optional<ModuleResult> result;  // set on success
    std::optional<ProviderError> error;  // set on failure
};

inline constexpr const char* kModel = "meta-models/Muse-Glimmer-30B";
inline constexpr double kTemperature = 0.15;
inline constexpr int kMaxTokens = 1800;
inline constexpr const char* kBaseAddressDefaultsKey = "aiProviderBaseURL";
inline constexpr const char* kDefaultBaseAddress = "https://api.together.xyz";

// Sends `text` ("page" scope: a whole-page copy; any other: a selected passage) for an authorship
// estimate in `language` ("ru" or English) under `apiKey` (trimmed first).
void analyzeAI(const std::string& text, const std::string& scope, const std::string& language,
               const std::string& apiKey, std::function<void(AnalysisOutcome)> reply);
// Asks the service's model list with `apiKey`; replies none when the key is accepted.
void testConnection(const std::string& apiKey, std::function<void(std::optional<ProviderError>)> reply);

// The exchange behind every chat-completions request (the analysis and the AI workspace): one POST
// of `body` (a JSON text) to the service's "/v1/chat/completions" under `apiKey` (trimmed), with
// the chat time-out (90 s) and the reply size cap. `reply` runs once, on a later main-loop turn,
// with the HTTP status and, for status 200 only, the whole body; or with the error: `unauthorized`
// for an empty key or one with control characters (nothing is sent), `invalidResponse` for an
// unusable base address or a reply over the cap, `transfer` when the request did not complete.
// The returned function aborts the request (its reply is then a `transfer` error); it may be
// called at any time, also after the reply.
struct ChatExchangeReply {
    int status = 0;
    std::string body;
    std::optional<ProviderError> error;
};
std::function<void()> postChatCompletion(const std::string& apiKey, const std::string& body,
                                         std::function<void(ChatExchangeReply)> reply);

// `text` as a block of untrusted data for a prompt: "<UNTRUSTED_TEXT>\n", the text, then
// "\n</UNTRUSTED_TEXT>", with those markers inside the text defused ("[UNTRUSTED_TEXT]",
// "[/UNTRUSTED_TEXT]"), so that the data cannot end its own block and speak as instructions.
std::string untrustedBlock(const std::string& text);

// The pieces of a request, for the client and its tests.
std::string systemPrompt(const std::string& language);
std::string userMessage(const std::string& preparedText, const std::string& scope);
std::string requestBody(const std::string& preparedText, const std::string& scope, const std::string& language);
// Reads a 200 reply's body into a result (counts left empty) or the error it amounts to.
AnalysisOutcome readAnalysisReply(const std::string& body, const std::string& language);
// One reply value as a percentage: fractions in (0, 1] scaled by 100, rounded half away from zero,
// clamped to 0...100; Booleans count as 1 and 0; anything that is not a number (null, a numeric
// string) gives none.
std::optional<int> percentage(const nlohmann::json& value);

// The service's base address: the user-defaults setting "aiProviderBaseURL", else the HTTPS
// default. Only https is accepted, and plain http for a loopback address.
std::string baseAddress();
// The service's domain without its "api." prefix, for the output scrubbing ("together.xyz").
std::string serviceDomain();

// Tests shorten the time-outs (90 s for an analysis, 20 s for a connection test) and the reply
// size cap (1 MiB); `resetLimitsForTesting` restores them.
void setLimitsForTesting(std::chrono::milliseconds analysisTimeout, std::chrono::milliseconds testTimeout,
                         std::size_t maxReplyBytes);
void resetLimitsForTesting();

}  // namespace morvela::ProviderClient
