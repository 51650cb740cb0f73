#include "analysis/result_formatter.hpp"

namespace morvela {

ModuleResult AnalysisResultFormatter::surveillanceResult(
    const std::vector<TelemetryTransmission>& transmissions, const std::string& /*language*/) {
    // Interim: the count only, until the surveillance texts are built.
    ModuleResult r;
    r.trackerRequestCount = static_cast<int>(transmissions.size());
    return r;
}

}  // namespace morvela
