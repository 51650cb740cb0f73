#include "core/webkit/script_value.hpp"

#include <glib.h>

namespace morvela {

namespace {

// The deepest nesting of arrays and objects, counted outside strings, stopping early once it
// exceeds `limit`; checked before parsing so that no deep document is ever built.
bool nestsWithin(const std::string& text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

}  // namespace

std::optional<nlohmann::json> parseBoundedJSON(const std::string& text, std::size_t maxBytes,
                                               int maxDepth) {
    if (text.size() > maxBytes || !nestsWithin(text, maxDepth)) return std::nullopt;
    auto doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) return std::nullopt;
    return doc;
}

std::optional<nlohmann::json> jsonFromScriptValue(JSCValue* value) {
    if (!value) return std::nullopt;
    gchar* text = jsc_value_to_json(value, 0);
    if (!text) {
        // A value that cannot be serialised (a cycle, a throwing toJSON) leaves an exception.
        if (JSCContext* context = jsc_value_get_context(value)) jsc_context_clear_exception(context);
        return std::nullopt;
    }
    std::string json(text);
    g_free(text);
    return parseBoundedJSON(json);
}

}  // namespace morvela
