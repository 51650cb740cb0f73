// Page messages arrive as JavaScript values; the page bridge takes them as JSON. The conversion
// caps the size and nesting depth, so a hostile page cannot make the browser build a huge or
// deeply nested document.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <jsc/jsc.h>
#include <nlohmann/json.hpp>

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

}  // namespace morvela
