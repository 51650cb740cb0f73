// The shared values of page analysis: the eight security modules, a module's traffic light, one
// module's result, one page's analysis and one observed tracker transmission.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scheduler.hpp"

namespace morvela {

enum class SecurityModule { phishing, psyOps, scam, cyberRisks, aiPage, aiSection, noCode, surveillance };

inline constexpr std::array<SecurityModule, 8> kAllSecurityModules = {
    SecurityModule::phishing, SecurityModule::psyOps,    SecurityModule::scam,
    SecurityModule::cyberRisks, SecurityModule::aiPage,  SecurityModule::aiSection,
    SecurityModule::noCode,   SecurityModule::surveillance};

std::string_view rawValue(SecurityModule m);
std::optional<SecurityModule> securityModuleFromRaw(std::string_view raw);
bool isAIAnalysis(SecurityModule m);
std::string fullLabel(SecurityModule m, const std::string& language);
std::string shortLabel(SecurityModule m, const std::string& language);

enum class LightStatus { pending, green, yellow, red, disabled };

inline constexpr std::array<LightStatus, 5> kAllLightStatuses = {
    LightStatus::pending, LightStatus::green, LightStatus::yellow, LightStatus::red,
    LightStatus::disabled};

std::string_view rawValue(LightStatus s);
std::optional<LightStatus> lightStatusFromRaw(std::string_view raw);

// Display colour: sRGB components and opacity; `secondary` marks the theme's secondary
// foreground colour (grey), which only the interface can resolve.
struct StatusColor {
    double red, green, blue, opacity;
    bool secondary;
};
StatusColor color(LightStatus s);

struct ModuleResult {
    LightStatus status = LightStatus::pending;
    std::optional<double> score;
    std::vector<std::string> reasons;
    std::string summary;
    std::vector<std::string> findings;
    std::string advice;
    std::optional<int> percent;
    std::optional<int> trackerRequestCount;
    std::optional<int> fullyAiPercent;
    std::optional<int> hybridPercent;
    std::optional<int> humanPercent;
    std::optional<int> sourceCharacterCount;
    std::optional<int> analyzedCharacterCount;
    std::string analysisText;
    std::string scope;

    // The empty pending result: pending, nothing else set.
    static ModuleResult emptyPending() { return {}; }
    bool operator==(const ModuleResult&) const = default;
};

// Every module with the empty pending result: the modules of an analysis nothing has run in.
std::map<SecurityModule, ModuleResult> allModulesPending();

struct PageAnalysisResult {
    std::string url;
    std::string jobID;
    TimePoint analyzedAt;
    // Always holds all eight modules; results are replaced, a module's key is never removed.
    std::map<SecurityModule, ModuleResult> modules = allModulesPending();

    // A fresh analysis: a new job identifier, now, and every module pending.
    static PageAnalysisResult fresh(std::string url);
    const ModuleResult& result(SecurityModule m) const;
    bool operator==(const PageAnalysisResult&) const = default;
};

struct TelemetryTransmission {
    std::string id;
    TimePoint timestamp;
    std::string trackerName;
    std::string targetURL;
    std::string method;
    std::string resourceType;
    bool transmittedAfterConsentDenial = false;
    std::map<std::string, std::string> parsedData;
    std::string rawPayload;
    bool operator==(const TelemetryTransmission&) const = default;
};

}  // namespace morvela
