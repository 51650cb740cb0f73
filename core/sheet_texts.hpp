// What the window's list sheets show and copy, computed without a display: the search test of
// their search fields, the telemetry viewer's filter, cells and copied report, the history
// filter with its elapsed-time text, a download's caption and the About version line.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "analysis/records.hpp"
#include "core/bookmarks_history.hpp"
#include "core/download_service.hpp"
#include "platform/scheduler.hpp"

namespace morvela {

// The search fields' test: `query` occurs in `text`, ignoring case (full Unicode case folding)
// and comparing canonically equivalent spellings alike. The query is taken as typed: blanks are
// matched like any other character, and an empty query matches everything.
bool searchMatches(std::string_view text, std::string_view query);

// --- Telemetry viewer ---

// The transmissions the table shows, in the given order: with `afterRefusalOnly` only those sent
// after the cookie refusal, and with a query only those whose tracker name or target address
// contains it.
std::vector<TelemetryTransmission> filterTransmissions(const std::vector<TelemetryTransmission>& all,
                                                       std::string_view query, bool afterRefusalOnly);
// The "Tracker" cell: the recorded name, except the generic name in Russian.
std::string trackerDisplayName(const std::string& trackerName, std::string_view language);
// The decoded entries as "<label>: <value>" joined by `separator`, labels in the interface
// language, in the map's order.
std::string decodedDataText(const std::map<std::string, std::string>& parsedData,
                            const std::string& language, std::string_view separator);
// The "Time" cell: the time of day with seconds in the interface language's standard style, in
// the local time zone (or in `timeZone`, an IANA name, when one is given).
std::string transmissionTimeText(TimePoint timestamp, const std::string& language,
                                 const std::string& timeZone = {});
// "2024-03-05 14:07:09 +0000": always UTC, whole seconds.
std::string utcTimestampText(TimePoint timestamp);
// The copied report: one line per transmission, "[<UTC time>] <tracker> <method> <target> <data>"
// with the data joined by ", ", lines joined by a single line feed, none after the last.
std::string telemetryReport(const std::vector<TelemetryTransmission>& transmissions,
                            const std::string& language);

// --- History and downloads ---

// The entries whose title or address contains the query, in the service's order.
std::vector<HistoryItem> filterHistory(const std::vector<HistoryItem>& all, std::string_view query);
// How long ago `then` was, in words with at most two units ("2 hr, 5 min", "12 sec"), in the
// interface language.
std::string elapsedTimeText(TimePoint then, TimePoint now, const std::string& language);
// The line under a download's name: its error text when it has one (even an empty one),
// otherwise its state's label.
std::string downloadCaption(const DownloadItem& item, const std::string& language);

// --- About ---

// "<short version> (<build>) · Linux" from the application's information keys
// "CFBundleShortVersionString" and "CFBundleVersion"; a key that is missing or does not hold
// text gives "—".
std::string appVersionText(const nlohmann::json& info);

}  // namespace morvela
