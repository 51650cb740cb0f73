// Turns raw module verdicts into English or Russian module results.
#pragma once

#include <string>
#include <vector>

#include "analysis/records.hpp"

namespace morvela::AnalysisResultFormatter {

// The surveillance module's result built from a tab's captured transmissions.
ModuleResult surveillanceResult(const std::vector<TelemetryTransmission>& transmissions,
                                const std::string& language);

}  // namespace morvela::AnalysisResultFormatter
