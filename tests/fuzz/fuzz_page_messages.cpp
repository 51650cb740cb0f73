// libFuzzer target for everything a page can send the browser: the page-bridge message decoder
// (fed JSON texts, as the engine converts posted script objects) and the tracker parser (fed
// address, method and body). Besides the sanitizers it checks the decoder's promises.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "analysis/page_bridge.hpp"
#include "analysis/telemetry_parser.hpp"
#include "tests/fuzz/fuzz_support.hpp"

using namespace morvela;
using fuzz::require;

namespace {

// Turns one text into JSON and checks the limits on whatever the decoder accepts. The trusted flag
// only narrows what may come out: an untrusted sender can get through with just two message types,
// and a trusted one with others as well.
void fuzzDecoder(std::string_view text, bool trusted) {
    const auto message = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    // With exceptions off, malformed JSON comes back as a discarded value, which must not reach
    // the decoder.
    if (message.is_discarded()) return;
    const auto decoded = PageBridge::decode(message, trusted);
    if (!decoded) return;
    if (!trusted) {
        require(decoded->type == PageBridge::MessageType::traffic ||
                decoded->type == PageBridge::MessageType::telemetryTransmitted);
        require(!decoded->afterConsentDenied.has_value());
    }
    require(!decoded->text || decoded->text->size() <= PageBridge::kMaxStringBytes);
    require(decoded->url.size() <= PageBridge::kMaxStringBytes);
    require(decoded->method.size() <= PageBridge::kMaxStringBytes);
    require(decoded->body.size() <= PageBridge::kMaxStringBytes);
    // The count may exceed the body held here, but it must never be smaller than it.
    require(!decoded->bodyBytes || *decoded->bodyBytes >= static_cast<int64_t>(decoded->body.size()));
    if (decoded->type == PageBridge::MessageType::telemetryTransmitted) {
        TelemetryParser::parse(decoded->url, decoded->method, decoded->body, trusted);
    }
}

void fuzzParser(std::string_view data) {
    // address NUL method NUL body
    const auto first = data.find('\0');
    // Without a NUL, find gives npos and substr takes the whole input as the address, leaving
    // method GET and an empty body. The input "a\0POST\0x" gives address a, method POST and body
    // x.
    const std::string url(data.substr(0, first));
    std::string method = "GET", body;
    if (first != std::string_view::npos) {
        const auto rest = data.substr(first + 1);
        const auto second = rest.find('\0');
        method = std::string(rest.substr(0, second));
        if (second != std::string_view::npos) body = std::string(rest.substr(second + 1));
    }
    const auto t = TelemetryParser::parse(url, method, body, false);
    // Parsing succeeds exactly for the addresses isTracker accepts, so the two cannot drift apart.
    require(t.has_value() == TelemetryParser::isTracker(url));
    if (t) {
        require(t->targetURL == url && t->rawPayload == body);
        for (const auto& [key, value] : t->parsedData) TelemetryParser::localizedDataKey(key, "ru");
    }
    TelemetryParser::queryItems(url);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the target and the rest is its input. The empty case has to return
    // earlier, because size - 1 would wrap around.
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0: fuzzDecoder(input, false); break;
        case 1: fuzzDecoder(input, true); break;
        default: fuzzParser(input); break;
    }
    return 0;
}
