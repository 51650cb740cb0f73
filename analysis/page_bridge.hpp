// The browser side of the page bridge: scripts inside a page post messages, the engine turns
// each into JSON and hands it here together with where it came from. Nothing a page posts is
// trusted as it is: every message is checked (known types only, fields of the right type,
// strings capped, numbers clamped) before it touches the tab or the window.
//
// Two script worlds post messages:
//  - the page world (handler "kestrowane"): the page's own scripts live there and can post
//    anything, so only traffic and tracker-transmission reports are taken from it;
//  - the browser's isolated world "morvela" (handler "morvela"): only the browser's own
//    scripts run there; all six message types are taken from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "analysis/records.hpp"

namespace morvela {

class BrowserStore;
class BrowserTab;

namespace PageBridge {

inline constexpr const char* kPageHandlerName = "kestrowane";
inline constexpr const char* kIsolatedHandlerName = "morvela";
inline constexpr const char* kIsolatedWorldName = "morvela";

// Longest string taken from a message, in UTF-8 bytes; longer ones are cut at a character
// boundary (a new-tab address that long is refused instead).
inline constexpr std::size_t kMaxStringBytes = 64 * 1024;
// Newest transmissions a tab keeps; older ones are dropped (the byte counters stay exact).
inline constexpr std::size_t kMaxTransmissionsPerTab = 1000;
// And the memory they may take, by the estimate of `transmissionCost`: ordinary tracker
// requests stay far below it at the full count, a page posting huge requests reaches it first.
inline constexpr std::size_t kMaxTransmissionBytesPerTab = 32u << 20;
// A generous estimate of the memory one recorded transmission takes (its texts, and its
// decoded parameters, which derive from them, with their per-entry overhead).
std::size_t transmissionCost(const TelemetryTransmission& t);

enum class MessageType { evidence, selection, openNewTab, cookieDenied, telemetryTransmitted, traffic };

// A checked message: only the fields of its type are meaningful.
struct Message {
    MessageType type = MessageType::traffic;
    // evidence: "selectedText" (none when missing, not a string or empty);
    // selection: "text" (empty when missing); openNewTab: "url".
    std::optional<std::string> text;
    // openNewTab: "userGesture" is true — the isolated-world script saw a trusted user event
    // (event.isTrusted) start the request.
    bool userGesture = false;
    // telemetryTransmitted: "url" (empty), "method" ("GET"), "body" (empty), "afterConsentDenied"
    // (none: the tab's flag). `bodyBytes` is the exact UTF-8 size of the body as posted, or none
    // when "body" was not a string.
    std::string url;
    std::string method = "GET";
    std::string body;
    std::optional<int64_t> bodyBytes;
    std::optional<bool> afterConsentDenied;
    // traffic: "downloadBytes" and "uploadBytes" as whole numbers (0 when not numbers).
    int64_t downloadBytes = 0;
    int64_t uploadBytes = 0;
};

// Checks one posted message. `trusted` is true only for the isolated world's handler. Returns
// nothing for anything that is not a non-empty object with a known string "type" that the
// sender may post. The page world's "afterConsentDenied" is never believed: the tab's own flag
// decides, so a page cannot hide that it sent data after the user refused cookies.
std::optional<Message> decode(const nlohmann::json& message, bool trusted);

// Checks and applies one message to the tab and its window. Does nothing when the tab is gone;
// effects on the window are skipped when the window is gone.
void handle(const nlohmann::json& message, bool trusted, const std::weak_ptr<BrowserTab>& tab,
            const std::weak_ptr<BrowserStore>& store);

// Page world, first script at document start in every frame: the posting function
// window.chrome.webview.postMessage over the "kestrowane" handler, and the traffic reporter
// that posts the bytes of the page's resource loads as "KESTROWANE_TRAFFIC".
extern const char* const kPageWorldScript;
// Isolated world "morvela": window.chrome.webview.postMessage over the "morvela" handler.
extern const char* const kIsolatedWorldShim;

}  // namespace PageBridge
}  // namespace morvela
