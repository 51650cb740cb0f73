// Page messages arrive as JavaScript values; the page bridge takes them as JSON. The conversion
// caps the size and nesting depth, so a hostile page cannot make the browser build a huge or
// deeply nested document.
// Evaluations in a web view go through evaluateScript(), which every engine shares.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <jsc/jsc.h>
#include <nlohmann/json.hpp>
#include <webkit/webkit.h>

#include "core/browser_engine.hpp"

namespace morvela {

inline constexpr std::size_t kMaxMessageBytes = 4 * 1024 * 1024;
inline constexpr int kMaxMessageDepth = 32;

// Parses `text` when it is at most `maxBytes` long and nests at most `maxDepth` arrays and
// objects; nothing otherwise, or when it is not JSON.
std::optional<nlohmann::json> parseBoundedJSON(const std::string& text,
                                               std::size_t maxBytes = kMaxMessageBytes,
                                               int maxDepth = kMaxMessageDepth);

// The value as JSON (by the script engine's own JSON serialisation), within the caps above.
std::optional<nlohmann::json> jsonFromScriptValue(JSCValue* value);

// Runs `script` in the main frame of `view`, in `world` (null: the page's own world). `reply`
// gets the value (null on failure) and the error (null on success), later on the main thread;
// the pending call holds nothing but `reply`.
void evaluateScript(WebKitWebView* view, const char* world, const std::string& script,
                    std::function<void(JSCValue* value, GError* error)> reply);

// An evaluation's outcome as the engine interface reports it: ok with the value's text when the
// value is a string, or the error's message.
BrowserEngine::ScriptResult scriptResult(JSCValue* value, GError* error);

}  // namespace morvela
