/*
 * Filters telemetry and history records by a typed query, and turns records, times and version
 * data into display text. The searches compare texts through the same normalised, case-folded key,
 * so they agree on what matches. Local times and elapsed times are formatted by ICU in Russian or
 * English, with a plain text as fallback when ICU fails. The telemetry report is put together from
 * the smaller formatters, one line per record.
 */
#include "core/sheet_texts.hpp"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/normalizer2.h>
#include <unicode/timezone.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

#include "analysis/telemetry_parser.hpp"
#include "analysis/text_ops.hpp"
#include "core/app_language.hpp"

namespace morvela {

namespace {

icu::Locale interfaceLocale(const std::string& language) {
    return icu::Locale(isRussian(language) ? "ru" : "en");
}

// The comparable form of a text: canonical composition, then full case folding, composed again
// because folding can leave a decomposed sequence.
icu::UnicodeString searchKey(std::string_view s) {
    // ICU calls return at once when the status passed in already holds a failure, so one check at
    // the end covers both normalize calls.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    icu::UnicodeString u = text::fromUTF8(s);
    // Without a normaliser the key is only case-folded: search still works, but composed and
    // decomposed spellings of a letter may no longer match.
    if (U_FAILURE(status) || !nfc) return u.foldCase(U_FOLD_CASE_DEFAULT);
    // "E" followed by a combining acute accent composes to "É" and folds to "é", the same key that
    // the single character gives.
    icu::UnicodeString folded = nfc->normalize(u, status).foldCase(U_FOLD_CASE_DEFAULT);
    icu::UnicodeString out = nfc->normalize(folded, status);
    return U_FAILURE(status) ? folded : out;
}

// The filters fold the query once and test every record's fields against that key.
bool containsKey(std::string_view text, const icu::UnicodeString& queryKey) {
    return searchKey(text).indexOf(queryKey) >= 0;
}

}  // namespace

bool searchMatches(std::string_view text, std::string_view query) {
    // An empty query must be let through here, since ICU's indexOf returns -1 for an empty search
    // string and nothing would match.
    if (query.empty()) return true;
    return containsKey(text, searchKey(query));
}

std::vector<TelemetryTransmission> filterTransmissions(const std::vector<TelemetryTransmission>& all,
                                                       std::string_view query, bool afterRefusalOnly) {
    const icu::UnicodeString key = searchKey(query);
    std::vector<TelemetryTransmission> out;
    for (const auto& t : all) {
        // The cheap flag test comes first and spares the key building for records it rejects.
        if (afterRefusalOnly && !t.transmittedAfterConsentDenial) continue;
        // With a query, a match in either the tracker name or the address is enough to keep the
        // record.
        if (!query.empty() && !containsKey(t.trackerName, key) && !containsKey(t.targetURL, key)) continue;
        out.push_back(t);
    }
    return out;
}

std::string trackerDisplayName(const std::string& trackerName, std::string_view language) {
    // Only this exact text is translated, so it must stay equal to the name the records carry;
    // other names are returned unchanged in both languages.
    if (isRussian(language) && trackerName == "Third-Party Telemetry / Tracker") {
        return "Сторонняя телеметрия / трекер";
    }
    return trackerName;
}

std::string decodedDataText(const std::map<std::string, std::string>& parsedData,
                            const std::string& language, std::string_view separator) {
    std::string out;
    // The map iterates by raw key, so the order of the pairs does not change with the language of
    // the labels.
    for (const auto& [key, value] : parsedData) {
        if (!out.empty()) out += separator;
        out += TelemetryParser::localizedDataKey(key, language) + ": " + value;
    }
    return out;
}

std::string transmissionTimeText(TimePoint timestamp, const std::string& language,
                                 const std::string& timeZone) {
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, interfaceLocale(language)));
    if (!format) return utcTimestampText(timestamp);
    // An empty zone name leaves the formatter on ICU's default time zone. adoptTimeZone takes
    // ownership of the new zone, and an unknown name gives a zone that behaves as GMT.
    if (!timeZone.empty()) {
        format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
    }
    // ICU's UDate is a count of milliseconds since the epoch, held as a double.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(timestamp.time_since_epoch());
    icu::UnicodeString out;
    format->format(static_cast<UDate>(ms.count()), out);
    return text::toUTF8(out);
}

std::string utcTimestampText(TimePoint timestamp) {
    // Rounds down rather than towards zero, so half a second before the epoch is -1 and prints as
    // 23:59:59 of the day before.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(timestamp.time_since_epoch());
    const std::time_t t = static_cast<std::time_t>(seconds.count());
    std::tm parts{};
    // The conversion fails when the year does not fit the field; the text is then empty.
    if (!gmtime_r(&t, &parts)) return {};
    char buffer[64];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024-01.
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d +0000", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return buffer;
}

std::string telemetryReport(const std::vector<TelemetryTransmission>& transmissions,
                            const std::string& language) {
    std::string report;
    for (const auto& t : transmissions) {
        // Comparing addresses finds the first record, which works only while t is a reference into
        // the vector. Line breaks stand between records, with none at the end.
        if (&t != &transmissions.front()) report += '\n';
        report += "[" + utcTimestampText(t.timestamp) + "] " + trackerDisplayName(t.trackerName, language) +
                  " " + t.method + " " + t.targetURL + " " + decodedDataText(t.parsedData, language, ", ");
    }
    return report;
}

std::vector<HistoryItem> filterHistory(const std::vector<HistoryItem>& all, std::string_view query) {
    if (query.empty()) return all;
    const icu::UnicodeString key = searchKey(query);
    std::vector<HistoryItem> out;
    for (const auto& item : all) {
        if (containsKey(item.title, key) || containsKey(item.url, key)) out.push_back(item);
    }
    return out;
}

std::string elapsedTimeText(TimePoint then, TimePoint now, const std::string& language) {
    // The earlier time is subtracted from the later, so the span is never negative and a future
    // time reads like a past one.
    auto span = std::chrono::floor<std::chrono::seconds>(now > then ? now - then : then - now).count();
    using Unit = icu::MeasureUnit* (*)(UErrorCode&);
    struct Step {
        long long seconds;
        Unit unit;
    };
    // The steps must run from largest to smallest, as the search below stops at the first unit
    // that fits.
    static const Step steps[] = {{7 * 86400, &icu::MeasureUnit::createWeek},
                                 {86400, &icu::MeasureUnit::createDay},
                                 {3600, &icu::MeasureUnit::createHour},
                                 {60, &icu::MeasureUnit::createMinute},
                                 {1, &icu::MeasureUnit::createSecond}};
    // The largest unit that fits and the next one below it, a zero second part left out.
    std::size_t first = 0;
    while (first + 1 < std::size(steps) && span < steps[first].seconds) ++first;
    UErrorCode status = U_ZERO_ERROR;
    std::vector<icu::Measure> measures;
    long long rest = span;
    // 93784 seconds start at the day step: 1 day leaves 7384, then 2 hours leave 184, which are
    // dropped. For 86700 the hour count is 0 and is skipped, leaving 1 day; the loop does not go
    // on to minutes. A span of 0 keeps its first part, 0 seconds.
    for (std::size_t i = first; i < std::size(steps) && i < first + 2; ++i) {
        const long long count = rest / steps[i].seconds;
        rest %= steps[i].seconds;
        if (i > first && count == 0) continue;
        // The create function allocates the unit and the Measure takes ownership of it.
        measures.emplace_back(icu::Formattable(static_cast<int64_t>(count)), steps[i].unit(status), status);
    }
    icu::MeasureFormat format(interfaceLocale(language), UMEASFMT_WIDTH_SHORT, status);
    icu::UnicodeString out;
    icu::FieldPosition position;
    if (U_SUCCESS(status)) {
        format.formatMeasures(measures.data(), static_cast<int32_t>(measures.size()), out, position, status);
    }
    // Uses the whole span, not the remainder, so 90 seconds read "90 s".
    if (U_FAILURE(status)) return std::to_string(span) + " s";
    return text::toUTF8(out);
}

std::string downloadCaption(const DownloadItem& item, const std::string& language) {
    // An error text that is set wins over the state's label, whatever the state.
    return item.error ? *item.error : label(item.state, language);
}

std::string appVersionText(const nlohmann::json& info) {
    auto value = [&](const char* key) -> std::string {
        if (!info.is_object()) return "—";
        auto it = info.find(key);
        // The type is checked first because get would throw on a value that is not a string. Each
        // part falls back on its own, so a missing build number gives "1.2 (—) · Linux".
        return it != info.end() && it->is_string() ? it->get<std::string>() : "—";
    };
    return value("CFBundleShortVersionString") + " (" + value("CFBundleVersion") + ") · Linux";
}

}  // namespace morvela
