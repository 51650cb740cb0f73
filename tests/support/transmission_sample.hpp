// A tracker transmission as the page analysis records it, for tests of what the sheets show.
#pragma once

#include <map>
#include <string>

#include "analysis/records.hpp"

namespace morvela::test {

inline TelemetryTransmission sampleTransmission(std::string id, TimePoint timestamp, std::string tracker,
                                                std::string target, bool afterRefusal,
                                                std::map<std::string, std::string> data = {},
                                                std::string method = "GET") {
    TelemetryTransmission t;
    t.id = std::move(id);
    t.timestamp = timestamp;
    t.trackerName = std::move(tracker);
    t.targetURL = std::move(target);
    t.method = std::move(method);
    t.transmittedAfterConsentDenial = afterRefusal;
    t.parsedData = std::move(data);
    return t;
}

}  // namespace morvela::test
