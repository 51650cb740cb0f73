/*
 * Picks English or Russian from a stored code or the preferred languages, and converts sheets to
 * and from their text names through one shared table.
 */
#include "core/app_language.hpp"

#include <algorithm>
#include <cctype>

namespace morvela {

std::string AppLanguage::resolve(const std::optional<std::string>& stored,
                                 const std::vector<std::string>& preferred) {
    if (stored && (*stored == "en" || *stored == "ru")) return *stored;
    if (preferred.empty()) return "en";
    std::string first = preferred.front();
    std::transform(first.begin(), first.end(), first.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::size_t start = first.find_first_not_of("-_");
    if (start == std::string::npos) return "en";
    std::size_t end = first.find_first_of("-_", start);
    // With no separator after start, end is npos and substr clamps the huge count to the rest;
    // "-ru_RU" gives start 1, end 3 and so "ru".
    return first.substr(start, end - start) == "ru" ? "ru" : "en";
}

namespace {
// Both lookups below treat the position here as the enum's numeric value, so the entries must keep
// the order of PresentedSheet.
constexpr std::string_view kSheetRaw[] = {
    "history",  "downloads",     "clearData",   "browserSettings", "veritaglassSettings",
    "readinessSettings", "telemetry", "remoteDesktop", "networkInfo", "siteInfo", "about"};
}

std::string_view rawValue(PresentedSheet s) { return kSheetRaw[static_cast<int>(s)]; }

std::optional<PresentedSheet> presentedSheetFromRaw(std::string_view raw) {
    for (std::size_t i = 0; i < std::size(kSheetRaw); ++i) {
        if (kSheetRaw[i] == raw) return static_cast<PresentedSheet>(i);
    }
    return std::nullopt;
}

}  // namespace morvela
