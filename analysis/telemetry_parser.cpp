/*
 * Decides whether a request address belongs to a listed tracker and, if so, decodes what the
 * request carries into labelled pairs. parse first looks for a table fragment in the address, then
 * collects values from the address query, the body read as a form and the body read as JSON, in
 * that order, with later values replacing earlier ones under the same key. queryItems reads both
 * the address and the form, so both pass the same syntax check. humanKey builds the keys, and
 * localizedDataKey relies on their exact shape to swap the English label for the Russian one.
 */
#include "analysis/telemetry_parser.hpp"

#include <glib.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "analysis/text_ops.hpp"
#include "platform/scheduler.hpp"
#include "platform/system.hpp"

namespace morvela::TelemetryParser {

const std::vector<Signature> signatures = {
    {"Google Analytics / Tag Manager", "google-analytics.com|googletagmanager.com|analytics.google.com"},
    {"Google DoubleClick / AdSense", "doubleclick.net|googlesyndication.com|googleadservices.com"},
    {"Yandex Metrika & Webvisor", "mc.yandex.ru|mc.yandex.com|mc.webvisor.org"},
    {"Meta / Facebook Pixel", "connect.facebook.net|facebook.com/tr"},
    {"Microsoft Clarity", "clarity.ms"},
    {"Hotjar", "hotjar.com|hotjar.io"},
    {"TikTok Pixel", "analytics.tiktok.com"},
    {"Amplitude", "amplitude.com"},
    {"Mixpanel", "mixpanel.com"},
    {"Segment", "segment.io"},
    {"Criteo", "criteo.com|criteo.net"},
    {"Taboola / Outbrain", "taboola.com|outbrain.com"},
};

namespace {

struct Fragment {
    std::string text;
    std::size_t row;
};

// The fragments of every row, split once, in table order.
const std::vector<Fragment>& fragments() {
    static const std::vector<Fragment> list = [] {
        std::vector<Fragment> out;
        for (std::size_t row = 0; row < signatures.size(); ++row) {
            std::string_view all = signatures[row].fragments;
            std::size_t start = 0;
            while (start <= all.size()) {
                auto end = all.find('|', start);
                if (end == std::string_view::npos) end = all.size();
                // Empty pieces must be dropped: an empty fragment is found in any text, so it
                // would make every address match its row.
                if (end > start) out.push_back({std::string(all.substr(start, end - start)), row});
                start = end + 1;
            }
        }
        return out;
    }();
    return list;
}

// The row of the first signature one of whose fragments the lower-cased address contains.
std::optional<std::size_t> matchingRow(std::string_view url) {
    const std::string lower = text::lowercased(url);
    for (const auto& f : fragments()) {
        if (lower.find(f.text) != std::string::npos) return f.row;
    }
    return std::nullopt;
}

// The first column must be lower-case, because humanKey lower-cases a name before looking it up.
// The English labels also serve as prefixes in localizedDataKey, so no label may begin with
// another label followed by a space.
constexpr text::TextRow kLabels[] = {
    {"en", "Event Name", "Событие"},
    {"tid", "Measurement ID", "Идентификатор счётчика"},
    {"cid", "Client Device ID", "Идентификатор устройства"},
    {"uid", "User Account ID", "Идентификатор пользователя"},
    {"dl", "Page URL", "Адрес страницы"},
    {"dt", "Page Title", "Заголовок страницы"},
    {"dr", "Referrer", "Источник перехода"},
    {"sr", "Screen Resolution", "Разрешение экрана"},
    {"ul", "Language", "Язык"},
    {"sid", "Session ID", "Идентификатор сеанса"},
    {"ev", "Pixel Event", "Событие пикселя"},
};

// Form bodies are read as the query of this address. The host lies under the top-level domain
// reserved for invalid names, so nothing could ever reach it; it is only parsed, never requested.
constexpr std::string_view kFormBase = "https://telemetry-body.invalid/?";

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Valid only for characters that isHex accepts. Setting bit 0x20 folds capitals to small letters,
// so 'F' and 'f' both give 15.
int hexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Characters a URL may hold as they are (RFC 3986: unreserved, sub-delims, ":", "@", "/", "?").
bool isURLChar(char c) {
    if (isAlpha(c) || isDigit(c)) return true;
    switch (c) {
        case '-': case '.': case '_': case '~':
        case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',':
        case ';': case '=': case ':': case '@': case '/': case '?':
            return true;
        default:
            return false;
    }
}

// Percent-decodes `s` ("+" stays "+"). A result that is not UTF-8 is kept in its encoded form.
std::string percentDecoded(std::string_view s) {
    if (s.find('%') == std::string_view::npos) return std::string(s);
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // "%41" becomes 4 * 16 + 1 = 65, the letter "A". An incomplete or malformed escape is
        // copied unchanged.
        if (s[i] == '%' && i + 2 < s.size() && isHex(s[i + 1]) && isHex(s[i + 2])) {
            out.push_back(static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    // The check covers the whole result, so one bad byte brings back the entire input: "a%20%FF"
    // keeps its "%20" too.
    if (!g_utf8_validate(out.data(), static_cast<gssize>(out.size()), nullptr)) return std::string(s);
    return out;
}

// How deeply brackets nest in a JSON text (outside strings); bounds the work of describing
// nested values.
int nestingDepth(std::string_view s) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (inString) {
            // Stepping over the escaped character keeps \" from ending the string early, which
            // would let brackets inside the text be counted.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            // The depth is raised before the comparison, so the outermost bracket counts:
            // {"a":[1]} has depth 2.
            deepest = std::max(deepest, ++depth);
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

// Strings come out bare, without the quotes that dump would add. The shallow flag is worked out
// once for the whole body, so a single very deep value reduces all nested values of that body to
// their kind.
std::string describe(const nlohmann::json& v, bool shallow) {
    using nlohmann::json;
    switch (v.type()) {
        case json::value_t::string: return v.get<std::string>();
        case json::value_t::number_integer: return std::to_string(v.get<int64_t>());
        case json::value_t::number_unsigned: return std::to_string(v.get<uint64_t>());
        case json::value_t::boolean: return v.get<bool>() ? "true" : "false";
        case json::value_t::null: return "null";
        case json::value_t::object:
        case json::value_t::array:
            // Nested values are shown in compact JSON form; absurdly deep ones only by kind.
            if (!shallow) return v.is_object() ? "{…}" : "[…]";
            [[fallthrough]];
        // Floating-point numbers also end up here. The replace handler substitutes invalid UTF-8,
        // where the default handler would throw.
        default: return v.dump(-1, ' ', false, json::error_handler_t::replace);
    }
}

}  // namespace

std::optional<std::vector<std::pair<std::string, std::optional<std::string>>>> queryItems(std::string_view url) {
    // The text must be a well-formed URL reference: only URL characters, valid escapes, a
    // valid scheme when there is one, at most one "#".
    const auto special = url.find_first_of("/?#");
    const auto colon = url.find(':');
    if (colon != std::string_view::npos && (special == std::string_view::npos || colon < special)) {
        if (colon == 0 || !isAlpha(url[0])) return std::nullopt;
        for (std::size_t i = 1; i < colon; ++i) {
            const char c = url[i];
            if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
        }
    }
    const auto hash = url.find('#');
    const auto question = url.find('?');
    for (std::size_t i = 0; i < url.size(); ++i) {
        const char c = url[i];
        if (isURLChar(c)) continue;
        // Only the "%" is skipped here; the two hex digits pass as ordinary URL characters in the
        // next rounds.
        if (c == '%' && i + 2 < url.size() && isHex(url[i + 1]) && isHex(url[i + 2])) continue;
        if (c == '#' && i == hash) continue;
        // IPv6 literals are bracketed in the authority, before any query or fragment.
        if ((c == '[' || c == ']') && i < std::min(question, hash)) continue;
        // One unacceptable character, such as a space, a quote or a raw non-ASCII byte, rejects
        // the whole text. That is also how a JSON object body drops out when parse tries it as a
        // form.
        return std::nullopt;
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> items;
    // A "?" after the "#" belongs to the fragment and starts no query. An empty list means a valid
    // address without query items, unlike nullopt, which means malformed text.
    if (question == std::string_view::npos || (hash != std::string_view::npos && hash < question)) return items;
    const auto queryEnd = hash == std::string_view::npos ? url.size() : hash;
    const std::string_view query = url.substr(question + 1, queryEnd - question - 1);
    if (query.empty()) return items;
    std::size_t start = 0;
    // The inclusive bound gives a trailing "&" one last empty item. Such items have no value, so
    // parse ignores them.
    while (start <= query.size()) {
        auto end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        const auto item = query.substr(start, end - start);
        // Only the first "=" separates, so "q=a=b" gives "q" and "a=b". Splitting happens before
        // decoding, so an encoded "&" or "=" inside a value does not cut it.
        const auto eq = item.find('=');
        if (eq == std::string_view::npos) {
            items.emplace_back(percentDecoded(item), std::nullopt);
        } else {
            items.emplace_back(percentDecoded(item.substr(0, eq)), percentDecoded(item.substr(eq + 1)));
        }
        start = end + 1;
    }
    return items;
}

bool isTracker(std::string_view url) { return matchingRow(url).has_value(); }

// A name without a label stands in for it, as in "foo (foo)". The bracket keeps the original
// spelling, so "tid" and "TID" remain separate keys.
std::string humanKey(const std::string& key) {
    const auto* row = text::findRow(kLabels, text::lowercased(key));
    return (row ? std::string(row->en) : key) + " (" + key + ")";
}

std::string localizedDataKey(const std::string& key, const std::string& language) {
    if (language != "ru") return key;
    for (const auto& l : kLabels) {
        const std::string prefix = std::string(l.en) + " ";
        // The cut starts at the space that ends the prefix, so "Page URL (dl)" becomes "Адрес
        // страницы (dl)".
        if (key.compare(0, prefix.size(), prefix) == 0) return l.ru + key.substr(prefix.size() - 1);
    }
    return key;
}

std::optional<TelemetryTransmission> parse(const std::string& url, const std::string& method,
                                           const std::string& body, bool afterDenial) {
    const auto row = matchingRow(url);
    if (!row) return std::nullopt;

    std::map<std::string, std::string> data;
    auto store = [&](const auto& items) {
        if (!items) return;
        for (const auto& [name, value] : *items) {
            if (value) data[humanKey(name)] = *value;
        }
    };
    store(queryItems(url));
    if (!body.empty()) {
        std::string form;
        form.reserve(kFormBase.size() + body.size());
        form.append(kFormBase).append(body);
        store(queryItems(form));

        // With exceptions off, text that is not JSON gives a discarded value, which is no object.
        // Arrays and single values are passed over too, as they have no member names to label.
        const auto json = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
        if (json.is_object()) {
            const bool shallow = nestingDepth(body) <= 64;
            for (const auto& [name, value] : json.items()) data[humanKey(name)] = describe(value, shallow);
        }
    }

    TelemetryTransmission t;
    t.id = newUUID();
    t.timestamp = mainScheduler().now();
    t.trackerName = signatures[*row].trackerName;
    t.targetURL = url;
    t.method = text::uppercased(method);
    t.resourceType = "XHR/Fetch";
    t.transmittedAfterConsentDenial = afterDenial;
    t.parsedData = std::move(data);
    t.rawPayload = body;
    return t;
}

}  // namespace morvela::TelemetryParser
