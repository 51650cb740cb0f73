/*
 * Runs scripts in a web view and turns their results into C++ values. evaluateScript starts the
 * run without waiting; evaluationDone later passes the value or the error to the reply, which can
 * convert it with scriptResult or jsonFromScriptValue. JSON text goes through parseBoundedJSON,
 * which checks size and nesting before parsing.
 */
#include "core/webkit/script_value.hpp"

#include <glib.h>

#include <memory>

#include "core/webkit/gobject_ptr.hpp"

namespace morvela {

namespace {

// The deepest nesting of arrays and objects, counted outside strings, stopping early once it
// exceeds `limit`; checked before parsing so that no deep document is ever built.
bool nestsWithin(const std::string& text, int limit) {
    // With a limit of 2, "[[1]]" passes and "[[[1]]]" stops at the third bracket. Unbalanced
    // brackets are not judged here; the parser rejects them.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            // An escaped quote does not end the string, so brackets after it still do not count.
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

struct PendingEvaluation {
    std::function<void(JSCValue*, GError*)> reply;
};

// Takes back the object that evaluateScript allocated, so it is freed after the reply returns. The
// reply only borrows the value and the error; to keep the value it must take a reference of its
// own.
void evaluationDone(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingEvaluation> pending(static_cast<PendingEvaluation*>(data));
    ErrorPtr error;
    auto value = GObjectPtr<JSCValue>::adopt(
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
    if (pending->reply) pending->reply(value.get(), error.get());
}

}  // namespace

std::optional<nlohmann::json> parseBoundedJSON(const std::string& text, std::size_t maxBytes,
                                               int maxDepth) {
    if (text.size() > maxBytes || !nestsWithin(text, maxDepth)) return std::nullopt;
    // With exceptions turned off, a syntax error gives a discarded value instead of a throw.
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

void evaluateScript(WebKitWebView* view, const char* world, const std::string& script,
                    std::function<void(JSCValue*, GError*)> reply) {
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), world, nullptr,
                                        nullptr, &evaluationDone, new PendingEvaluation{std::move(reply)});
}

// A result that is not a string, such as the number 42, still counts as success but sets no text.
BrowserEngine::ScriptResult scriptResult(JSCValue* value, GError* error) {
    BrowserEngine::ScriptResult result;
    if (error) {
        result.error = error->message;
    } else {
        result.ok = true;
        if (value && jsc_value_is_string(value)) {
            gchar* text = jsc_value_to_string(value);
            result.string = text ? text : "";
            g_free(text);
        }
    }
    return result;
}

}  // namespace morvela
