/*
 * Supplies the fixed names, labels and colours of modules and statuses, and builds new or empty
 * analysis results. Labels and raw names are read from tables by the enum's numeric value, and the
 * reverse lookups search the same data, so a name written out reads back as the value it came
 * from. A page result starts with its own id and time, and asking it for a module it lacks gives a
 * shared empty result.
 */
#include "analysis/records.hpp"

#include "core/app_language.hpp"
#include "platform/system.hpp"

namespace morvela {

namespace {

struct ModuleInfo {
    SecurityModule module;
    const char* raw;
    const char* fullEn;
    const char* fullRu;
    const char* shortEn;
    const char* shortRu;
};

// Rows must follow the order of SecurityModule's values, since info() uses the value as an index.
// A misplaced row would give a module another one's name and labels without any error.
constexpr ModuleInfo kModules[] = {
    {SecurityModule::phishing, "Phishing", "Phishing & Exfiltration", "Фишинг и подделка входа",
     "Phish", "Фишинг"},
    {SecurityModule::psyOps, "PsyOps", "PsyOps & State Propaganda", "PsyOps и госпропаганда",
     "PsyOps", "PsyOps"},
    {SecurityModule::scam, "Scam", "Scam & Classifieds Fraud", "Скам и мошенничество", "Scam",
     "Скам"},
    {SecurityModule::cyberRisks, "CyberRisks", "Cyber Risks & CVEs", "Киберриски и уязвимости",
     "Risks", "Риски"},
    {SecurityModule::aiPage, "AiPage", "AI Page Assessment", "Оценка ИИ всей страницы", "AI", "ИИ"},
    {SecurityModule::aiSection, "AiSection", "AI Selected Text Analysis",
     "Анализ выделенного текста на ИИ", "AI Sec", "ИИ фрагм."},
    {SecurityModule::noCode, "NoCode", "No-code & Stack Detection", "Ноукод и конструкторы сайтов",
     "NoCode", "Конструктор"},
    {SecurityModule::surveillance, "Surveillance", "Surveillance & Trackers", "Слежка и трекеры",
     "Trackers", "Трекеры"},
};

const ModuleInfo& info(SecurityModule m) { return kModules[static_cast<int>(m)]; }

// Indexed by LightStatus in the same way, so the order has to match that enum.
constexpr const char* kStatusRaw[] = {"pending", "green", "yellow", "red", "disabled"};

}  // namespace

std::string_view rawValue(SecurityModule m) { return info(m).raw; }

// The match is exact and case-sensitive: "Phishing" is found, but the lower-case key sent to the
// page bundle is not.
std::optional<SecurityModule> securityModuleFromRaw(std::string_view raw) {
    for (const auto& i : kModules) {
        if (raw == i.raw) return i.module;
    }
    return std::nullopt;
}

bool isAIAnalysis(SecurityModule m) {
    return m == SecurityModule::aiPage || m == SecurityModule::aiSection;
}

std::string fullLabel(SecurityModule m, const std::string& language) {
    return tr(language, info(m).fullEn, info(m).fullRu);
}

std::string shortLabel(SecurityModule m, const std::string& language) {
    return tr(language, info(m).shortEn, info(m).shortRu);
}

std::string_view rawValue(LightStatus s) { return kStatusRaw[static_cast<int>(s)]; }

std::optional<LightStatus> lightStatusFromRaw(std::string_view raw) {
    for (auto s : kAllLightStatuses) {
        if (raw == rawValue(s)) return s;
    }
    return std::nullopt;
}

// Pending leaves the switch and takes the final return, as would a value outside the enum. Having
// no default case lets the compiler warn when a new status is not handled.
StatusColor color(LightStatus s) {
    switch (s) {
        case LightStatus::green: return {0.20, 0.66, 0.33, 1.0, false};
        case LightStatus::yellow: return {0.98, 0.74, 0.02, 1.0, false};
        case LightStatus::red: return {0.92, 0.26, 0.21, 1.0, false};
        case LightStatus::disabled: return {0, 0, 0, 0.45, true};
        case LightStatus::pending: break;
    }
    return {0, 0, 0, 1.0, true};
}

std::map<SecurityModule, ModuleResult> allModulesPending() {
    std::map<SecurityModule, ModuleResult> modules;
    for (auto m : kAllSecurityModules) modules[m] = ModuleResult::emptyPending();
    return modules;
}

PageAnalysisResult PageAnalysisResult::fresh(std::string url) {
    PageAnalysisResult r;
    r.url = std::move(url);
    r.jobID = newUUID();
    r.analyzedAt = mainScheduler().now();
    return r;
}

// The empty result is static, so a reference to it stays valid after this object is gone. A
// reference to a stored result lasts only as long as its map entry.
const ModuleResult& PageAnalysisResult::result(SecurityModule m) const {
    static const ModuleResult kEmpty;
    auto it = modules.find(m);
    return it == modules.end() ? kEmpty : it->second;
}

}  // namespace morvela
