// Recognises requests to twelve well-known trackers and decodes what they carry (address query,
// form body, JSON body) into readable labelled pairs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/records.hpp"

namespace morvela::TelemetryParser {

struct Signature {
    const char* trackerName;
    const char* fragments;  // lower-case address fragments separated by "|"
};
// The known trackers, in match order: the first row with a fragment in the address names it.
extern const std::vector<Signature> signatures;

// Whether the lower-cased address contains any tracker fragment anywhere (query included).
bool isTracker(std::string_view url);
// The tracker that `url` is sent to, decoded; nothing when it is no known tracker's address.
std::optional<TelemetryTransmission> parse(const std::string& url, const std::string& method,
                                           const std::string& body, bool afterDenial);
// A parameter name under its readable label: "tid" becomes "Measurement ID (tid)".
std::string humanKey(const std::string& key);
// The labelled key for display: in Russian the English label is replaced by its Russian form.
std::string localizedDataKey(const std::string& key, const std::string& language);

// The query items of a URL text (name, value when it has "=" ), percent-decoded, "+" kept;
// nothing when the text is not a valid URL reference. Exposed for tests.
std::optional<std::vector<std::pair<std::string, std::optional<std::string>>>> queryItems(std::string_view url);

}  // namespace morvela::TelemetryParser
