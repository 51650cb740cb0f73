// The interface language (English or Russian) and the sheets a window can present.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvela {

// Every text is chosen at display time from the interface-language code: exactly "ru" selects
// Russian, any other value English.
inline bool isRussian(std::string_view language) { return language == "ru"; }
inline std::string tr(std::string_view language, std::string_view en, std::string_view ru) {
    return std::string(isRussian(language) ? ru : en);
}

namespace AppLanguage {
// A stored "en" or "ru" stays; otherwise the first preferred language, lower-cased and split at
// "-" and "_" (empty pieces dropped), gives "ru" when its first piece is "ru", else "en".
std::string resolve(const std::optional<std::string>& stored,
                    const std::vector<std::string>& preferred);
}  // namespace AppLanguage

enum class PresentedSheet {
    history,
    downloads,
    clearData,
    browserSettings,
    veritaglassSettings,
    readinessSettings,
    telemetry,
    remoteDesktop,
    networkInfo,
    siteInfo,
    about,
};

std::string_view rawValue(PresentedSheet s);
std::optional<PresentedSheet> presentedSheetFromRaw(std::string_view raw);

}  // namespace morvela
