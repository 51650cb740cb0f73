// Turns raw module verdicts into English or Russian module results, builds the surveillance
// result, and supplies the text operations the AI provider client builds its results from.
// Every function is pure: it reads only its arguments and constant tables and never fails.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "analysis/records.hpp"

namespace morvela {

// Four whole-number percentages of one AI authorship verdict: `overall` is the share of the text
// that involves AI (fully generated plus AI-edited). Built only by `normalized`.
struct AIProbabilityBreakdown {
    int overall = 0;
    int fullyAI = 0;
    int hybrid = 0;
    int human = 0;

    // Reconciles the four optional percentages a provider answered with into a consistent set:
    // every part within 0...100, overall = fullyAI + hybrid, and the four adding up sensibly.
    static AIProbabilityBreakdown normalized(std::optional<int> overall, std::optional<int> fullyAI,
                                             std::optional<int> hybrid, std::optional<int> human);
    bool operator==(const AIProbabilityBreakdown&) const = default;
};

namespace AnalysisResultFormatter {

// One non-AI module's raw verdict (the JSON object the page bundle returned) as a result in the
// interface language `language` ("ru" selects Russian, any other code English). A verdict that
// is not an object reads like an empty one. `surveillanceViolations` is the number of the tab's
// transmissions sent after the user refused cookies: the bundle cannot see them, and a page that
// sent data after the refusal must stay red.
ModuleResult result(const nlohmann::json& verdict, SecurityModule module, const std::string& language,
                    int surveillanceViolations = 0);

// The readable sentence of an AI authorship reason code.
std::string readableAIReason(const std::string& code, bool ru);
// The fallback summary sentence of an AI verdict with the given overall AI percent.
std::string aiSummary(int percent, bool ru);
// Whether `text` is written in the interface language: Cyrillic letters for "ru", none for any
// other code; a text that is blank after trimming never matches.
bool languageMatches(const std::string& text, const std::string& language);

// The surveillance module's result built from a tab's captured transmissions.
ModuleResult surveillanceResult(const std::vector<TelemetryTransmission>& transmissions,
                                const std::string& language);
// The surveillance module's result built from the bundle's reasons ("Tracker name (count)").
ModuleResult surveillanceResult(const std::vector<std::string>& rawReasons, int violations,
                                const std::string& language);

}  // namespace AnalysisResultFormatter

}  // namespace morvela
