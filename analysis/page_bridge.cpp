/*
 * Checks messages posted by scripts in a page, applies them to a tab and its store, and holds the
 * two scripts that provide the posting function. decode() decides what survives: it looks the type
 * up in a table, refuses types the sender's world may not use, and copies checked values into a
 * Message. handle() then acts on that Message alone, writing to the tab and calling the store for
 * new tabs, traffic and surveillance updates. Tab and store arrive as weak pointers and are locked
 * for each message, so a late message does not keep either alive.
 */
#include "analysis/page_bridge.hpp"

#include <cmath>
#include <limits>
#include <string_view>

#include <nlohmann/json.hpp>

#include "analysis/telemetry_parser.hpp"
#include "analysis/text_ops.hpp"
#include "core/browser_store.hpp"
#include "core/browser_tab.hpp"
#include "core/url.hpp"

namespace morvela::PageBridge {

namespace {

using nlohmann::json;

struct TypeName {
    const char* name;
    MessageType type;
    bool pageWorld;  // may come from the page's own world
};

// A type without a row here is refused from either world. Setting pageWorld to true opens the type
// to any script in the page, so its handling must then cope with forged values.
constexpr TypeName kTypes[] = {
    {"KESTROWANE_EVIDENCE", MessageType::evidence, false},
    {"KESTROWANE_SELECTION", MessageType::selection, false},
    {"KESTROWANE_OPEN_NEW_TAB", MessageType::openNewTab, false},
    {"KESTROWANE_COOKIE_DENIED", MessageType::cookieDenied, false},
    {"KESTROWANE_TELEMETRY_TRANSMITTED", MessageType::telemetryTransmitted, true},
    {"KESTROWANE_TRAFFIC", MessageType::traffic, true},
};

// The pointer refers into `message` and is valid only while that JSON value lives unchanged. Null
// covers both a missing field and one of another type.
const std::string* stringField(const json& message, const char* key) {
    auto it = message.find(key);
    if (it == message.end() || !it->is_string()) return nullptr;
    return &it->get_ref<const std::string&>();
}

std::string capped(const std::string& s) { return std::string(text::prefixUTF8(s, kMaxStringBytes)); }

// A number as a 64-bit whole number: the fraction dropped, the value clamped into range; any
// other value is 0.
int64_t wholeNumber(const json& message, const char* key) {
    auto it = message.find(key);
    if (it == message.end()) return 0;
    // Tested before is_number_integer, which is also true for unsigned values. In the other order
    // 18446744073709551615 would be converted to a signed number without the clamp; here it
    // becomes 9223372036854775807.
    if (it->is_number_unsigned()) {
        return static_cast<int64_t>(std::min<uint64_t>(it->get<uint64_t>(), std::numeric_limits<int64_t>::max()));
    }
    if (it->is_number_integer()) return it->get<int64_t>();
    if (it->is_number_float()) {
        // Truncation goes towards zero: 12.9 gives 12 and -12.9 gives -12. The checks that follow
        // are needed because casting NaN or an out-of-range double to an integer is undefined.
        const double d = std::trunc(it->get<double>());
        if (std::isnan(d)) return 0;
        // 2^63 is exactly representable; anything at or beyond it saturates.
        if (d >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
        if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(d);
    }
    return 0;
}

// Keeps addresses such as file: or javascript: from being opened through openNewTab.
bool isWebAddress(const Url& url) {
    const auto scheme = url.scheme();
    return (scheme == "http" || scheme == "https") && !url.host().empty();
}

// Newest first: keeps the newest transmissions within the count and memory bounds (always the
// newest one).
void trimTransmissions(std::vector<TelemetryTransmission>& list) {
    std::size_t keep = 0;
    std::size_t bytes = 0;
    // An entry's cost is added before the test, so the entry that crosses the limit is dropped
    // along with everything older. With costs of 20, 10 and 5 MiB the sum runs 20, 30, 35 against
    // the 32 MiB limit, and two entries stay.
    while (keep < list.size() && keep < kMaxTransmissionsPerTab) {
        bytes += transmissionCost(list[keep]);
        if (keep > 0 && bytes > kMaxTransmissionBytesPerTab) break;
        ++keep;
    }
    list.resize(keep);
}

}  // namespace

// A 100-byte address with a 300-byte payload and 4 parsed entries costs 3 * 400 + 128 * 4 + 512 =
// 2224. A thousand of those take about 2.2 MB, so the count limit applies first.
std::size_t transmissionCost(const TelemetryTransmission& t) {
    // Decoded keys and values come from the address and the body (each at most twice, with a
    // short label); every entry adds its map node and string headers.
    return 3 * (t.targetURL.size() + t.rawPayload.size()) + 128 * t.parsedData.size() + 512;
}

std::optional<Message> decode(const json& message, bool trusted) {
    if (!message.is_object() || message.empty()) return std::nullopt;
    const std::string* typeName = stringField(message, "type");
    if (!typeName) return std::nullopt;
    const TypeName* known = nullptr;
    for (const auto& t : kTypes) {
        if (*typeName == t.name) known = &t;
    }
    if (!known || (!trusted && !known->pageWorld)) return std::nullopt;

    Message m;
    m.type = known->type;
    switch (m.type) {
        case MessageType::evidence:
            // Without usable text the field stays unset and handle() leaves the tab's selection as
            // it was. A selection message differs: its missing text becomes an empty string, which
            // clears the selection.
            if (const auto* s = stringField(message, "selectedText"); s && !s->empty()) m.text = capped(*s);
            break;
        case MessageType::selection: {
            const auto* s = stringField(message, "text");
            m.text = s ? capped(*s) : std::string();
            break;
        }
        case MessageType::openNewTab:
            // An address cut short would open another page: one that long is refused.
            if (const auto* s = stringField(message, "url"); s && s->size() <= kMaxStringBytes) m.text = *s;
            // Only a JSON boolean counts; 1 or "true" leaves the flag false, and the pop-up rule
            // then applies.
            if (auto it = message.find("userGesture"); it != message.end() && it->is_boolean()) {
                m.userGesture = it->get<bool>();
            }
            break;
        case MessageType::cookieDenied:
            break;
        case MessageType::telemetryTransmitted: {
            if (const auto* s = stringField(message, "url")) m.url = capped(*s);
            if (const auto* s = stringField(message, "method")) m.method = capped(*s);
            if (const auto* s = stringField(message, "body")) {
                // Measured before the cut, so traffic counts the whole body: one of 200000 bytes
                // is stored as at most 65536 but counted as 200000.
                m.bodyBytes = static_cast<int64_t>(std::min<std::size_t>(s->size(), std::numeric_limits<int64_t>::max()));
                m.body = capped(*s);
            }
            if (auto it = message.find("afterConsentDenied"); trusted && it != message.end() && it->is_boolean()) {
                m.afterConsentDenied = it->get<bool>();
            }
            break;
        }
        case MessageType::traffic:
            m.downloadBytes = wholeNumber(message, "downloadBytes");
            m.uploadBytes = wholeNumber(message, "uploadBytes");
            break;
    }
    return m;
}

void handle(const json& message, bool trusted, const std::weak_ptr<BrowserTab>& weakTab,
            const std::weak_ptr<BrowserStore>& weakStore) {
    auto decoded = decode(message, trusted);
    if (!decoded) return;
    auto tab = weakTab.lock();
    if (!tab) return;
    const Message& m = *decoded;

    switch (m.type) {
        case MessageType::evidence:
            if (m.text) tab->selectedText = *m.text;
            break;
        case MessageType::selection:
            tab->selectedText = m.text.value_or(std::string());
            break;
        case MessageType::openNewTab: {
            // No text here means the address was missing, not a string or too long.
            if (!m.text) return;
            auto store = weakStore.lock();
            if (!store) return;
            auto url = Url::parse(*m.text);
            if (!url || !isWebAddress(*url)) return;
            // The pop-up rule: with pop-ups blocked a page opens a tab only from a real user action.
            if (store->settings->blockPopups.get() && !m.userGesture) return;
            store->addTab(*url);
            break;
        }
        case MessageType::cookieDenied:
            // Affects later reports only: transmissions already in the list keep the value they
            // were recorded with.
            tab->cookieConsentDenied = true;
            break;
        case MessageType::telemetryTransmitted: {
            const bool afterDenial = m.afterConsentDenied.value_or(tab->cookieConsentDenied.get());
            if (auto t = TelemetryParser::parse(m.url, m.method, m.body, afterDenial)) {
                tab->transmissions.modify([&](std::vector<TelemetryTransmission>& list) {
                    // Inserting at the front keeps the list newest first, the order
                    // trimTransmissions relies on when it cuts the tail.
                    list.insert(list.begin(), std::move(*t));
                    trimTransmissions(list);
                });
                if (auto store = weakStore.lock()) store->updateSurveillance(tab);
            }
            // Kept outside the parse check, so the upload is counted even when the parser yields
            // no transmission to record.
            if (m.bodyBytes) {
                if (auto store = weakStore.lock()) store->recordTraffic(0, *m.bodyBytes, tab);
            }
            break;
        }
        case MessageType::traffic:
            if (auto store = weakStore.lock()) store->recordTraffic(m.downloadBytes, m.uploadBytes, tab);
            break;
    }
}

// The handler name is spelled out in the script and has to match kPageHandlerName. The two try
// blocks are separate, so a failure to install the posting function does not stop the traffic
// reporter. Each batch is summed using transferSize, or encodedBodySize when that is 0: sizes 1200
// and 0 with an encoded size of 300 give 1500. A batch that sums to 0 posts nothing, and
// `buffered` also brings in loads that finished before the observer started.
const char* const kPageWorldScript = R"JS((function () {
  'use strict';
  var post = function (message) {
    try {
      window.webkit.messageHandlers.kestrowane.postMessage(message);
    } catch (e) {}
  };
  try {
    if (!window.chrome) window.chrome = {};
    if (!window.chrome.webview) window.chrome.webview = {};
    window.chrome.webview.postMessage = post;
  } catch (e) {}
  try {
    var observer = new PerformanceObserver(function (list) {
      var entries = list.getEntries();
      var sum = 0;
      for (var i = 0; i < entries.length; i++) {
        var size = entries[i].transferSize || entries[i].encodedBodySize || 0;
        if (typeof size === 'number' && size > 0) sum += size;
      }
      if (sum > 0) post({ type: 'KESTROWANE_TRAFFIC', downloadBytes: sum, uploadBytes: 0 });
    });
    observer.observe({ type: 'resource', buffered: true });
  } catch (e) {}
})();
)JS";

// The handler is looked up once, when the script runs, and must match kIsolatedHandlerName. If it
// was absent then, each later post throws inside the try block and the message is dropped.
const char* const kIsolatedWorldShim = R"JS((function () {
  'use strict';
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.morvela;
  if (!window.chrome) window.chrome = {};
  if (!window.chrome.webview) window.chrome.webview = {};
  window.chrome.webview.postMessage = function (message) {
    try {
      handler.postMessage(message);
    } catch (e) {}
  };
})();
)JS";

}  // namespace morvela::PageBridge
