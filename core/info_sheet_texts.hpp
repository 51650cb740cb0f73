// What the three information sheets of a window say: the screen-sharing sheet, the public-network
// sheet and the site sheet. Everything here is built from the values the sheets show, in the
// interface language; the sheets only lay it out. Row labels are kept in English: the sheets
// look them up in their string table when they draw them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/url.hpp"
#include "protection/network_identity_service.hpp"

namespace morvela {

// One label-and-value row of a sheet.
struct InfoRow {
    std::string label;     // English wording, looked up in the string table when drawn
    std::string value;
    bool warning = false;  // the whole row is drawn in orange
    bool operator==(const InfoRow&) const = default;
};

// ----- screen sharing ----------------------------------------------------------------------

std::string screenSharingTitle(bool detected, std::string_view language);
// "Detected: <tool>" / "Обнаружено: <tool>".
std::string detectedToolLine(const std::string& tool, std::string_view language);
// What the detector cannot see on Linux, said plainly under every outcome.
std::string screenSharingLimits(std::string_view language);

// ----- public network ----------------------------------------------------------------------

std::string networkTitle(bool isVPN, std::string_view language);
// The address as the sheet shows it: only the lookup's failure placeholder is translated;
// an address, or "Detecting…" before the first answer, stays as it is.
std::string ipAddressText(const std::string& ipAddress, std::string_view language);
// "↓ <down>  ↑ <up>" with both counts in BrowserStore::formatBytes form.
std::string trafficText(int64_t downloaded, int64_t uploaded);

// The byte counters the sheet shows: the active tab's page (zero without one) and the window's
// session.
struct TrafficCounters {
    int64_t pageDownloaded = 0;
    int64_t pageUploaded = 0;
    int64_t sessionDownloaded = 0;
    int64_t sessionUploaded = 0;
};

// The rows of the network sheet in order; "Classification" only for a VPN, as a warning row.
std::vector<InfoRow> networkRows(const UserTelemetryInfo& info, const TrafficCounters& traffic,
                                 std::string_view language);
// The notice naming the service that is asked for the public address, by its host name.
std::string ipLookupNotice(const std::string& serviceHost, std::string_view language);

// ----- site ----------------------------------------------------------------------------------

// Secure exactly when there is a page and its address's scheme, as written, is "https".
bool isSecureConnection(const std::optional<Url>& url);

// The site sheet for the active tab's address (nothing: no active tab), the number of tracker
// transmissions of its page and whether the user's cookie refusal was seen.
struct SiteSummary {
    bool secure = false;
    std::string title;
    std::string site;    // the host; the whole address when it has none; "No page" without a tab
    std::string advice;
    std::vector<InfoRow> rows;
    bool operator==(const SiteSummary&) const = default;
};
SiteSummary siteSummary(const std::optional<Url>& url, std::size_t trackerEvents,
                        bool cookieRefusalObserved, std::string_view language);

}  // namespace morvela
