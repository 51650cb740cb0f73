// The list sheets' filters and texts: the search test, the telemetry filter, cells and copied
// report, the history filter, elapsed times, download captions and the About version line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/sheet_texts.hpp"
#include "tests/support/transmission_sample.hpp"

using namespace morvela;
using namespace std::chrono;

namespace {

// 2024-03-05 14:07:09.750 UTC
TimePoint march5() { return TimePoint(seconds(1709647629) + milliseconds(750)); }

// Each sample carries the time march5(), so the expected report lines share one timestamp.
TelemetryTransmission sent(std::string tracker, std::string target, bool afterRefusal,
                           std::map<std::string, std::string> data = {}, std::string method = "GET") {
    return test::sampleTransmission(tracker + target, march5(), tracker, target, afterRefusal, std::move(data),
                                    std::move(method));
}

// Returns tracker names in list order, so comparing two results checks the order of a filtered
// list as well as its content.
std::vector<std::string> ids(const std::vector<TelemetryTransmission>& list) {
    std::vector<std::string> out;
    for (const auto& t : list) out.push_back(t.trackerName);
    return out;
}

}  // namespace

TEST(SheetSearch, IgnoresCaseKeepsBlanksAndComparesEquivalentSpellings) {
    struct Case {
        const char* text;
        const char* query;
        bool matches;
    };
    // Lowering letters one by one would not be enough: ß has to fold to "ss", and é as one code
    // point has to equal e followed by U+0301. An empty query matches whatever the text.
    for (const auto& c : std::vector<Case>{
             {"Microsoft Clarity", "CLARITY", true},
             {"https://www.EXAMPLE.org/a", "example", true},
             {"anything", "", true},
             {"Straße", "STRASSE", true},
             {"Яндекс Метрика", "МЕТРИКА", true},
             {"caf\u00e9", "CAFE\u0301", true},   // composed and decomposed é
             {"cafe", "caf\u00e9", false},        // accents still count
             {"a b", "  ", false},                // blanks are taken literally, not trimmed
             {"a  b", "  ", true},
             {"Clarity", " clarity", false},
         }) {
        // Text and query are printed on failure, because the loop gives each case the same line.
        EXPECT_EQ(searchMatches(c.text, c.query), c.matches) << c.text << " / " << c.query;
    }
}

TEST(TelemetryFilter, CombinesTheSwitchAndTheQueryOverNameAndAddressOnly) {
    // "clarity" stands in a different place in three entries: the name and address of the first,
    // only the decoded data of Meta Pixel, only the address of Hotjar.
    const std::vector<TelemetryTransmission> all = {
        sent("Microsoft Clarity", "https://c.clarity.ms/collect", true),
        sent("Google Analytics", "https://www.google-analytics.com/g/collect", false),
        sent("Meta Pixel", "https://www.facebook.com/tr", true, {{"Event (ev)", "clarity"}}),
        sent("Hotjar", "https://in.hotjar.com/api/clarity-like", false),
    };
    EXPECT_EQ(ids(filterTransmissions(all, "", false)), ids(all));
    // With the switch on, only entries sent after a refusal remain, in their original order.
    EXPECT_EQ(ids(filterTransmissions(all, "", true)),
              (std::vector<std::string>{"Microsoft Clarity", "Meta Pixel"}));
    // A match only in the decoded data does not count.
    EXPECT_EQ(ids(filterTransmissions(all, "CLARITY", false)),
              (std::vector<std::string>{"Microsoft Clarity", "Hotjar"}));
    // Both conditions must hold: Hotjar matches the query but was not sent after a refusal, and
    // Meta Pixel is the reverse.
    EXPECT_EQ(ids(filterTransmissions(all, "CLARITY", true)), std::vector<std::string>{"Microsoft Clarity"});
    EXPECT_TRUE(filterTransmissions(all, "nothing like it", false).empty());
}

TEST(TelemetryReport, LinesTimestampsTrackerNamesAndDecodedData) {
    // The 750 milliseconds are cut off, not rounded up to second 10.
    EXPECT_EQ(utcTimestampText(march5()), "2024-03-05 14:07:09 +0000");
    EXPECT_EQ(utcTimestampText(TimePoint(seconds(0))), "1970-01-01 00:00:00 +0000");
    // Times before 1970 round down to the earlier second; cutting toward zero would give
    // 1970-01-01 00:00:00.
    EXPECT_EQ(utcTimestampText(TimePoint(milliseconds(-500))), "1969-12-31 23:59:59 +0000");

    // No decoded data: the line ends with a blank after the target address.
    const auto post = sent("Hotjar", "https://in.hotjar.com/api", false, {}, "POST");
    EXPECT_EQ(telemetryReport({post}, "en"), "[2024-03-05 14:07:09 +0000] Hotjar POST https://in.hotjar.com/api ");

    const auto generic = sent("Third-Party Telemetry / Tracker", "https://t.example/p", true,
                              {{"Measurement ID (tid)", "G-1"}, {"zz", "2"}});
    // Entries are separated by a newline with none after the last. The decoded pairs follow the
    // key order of std::map, where "M" sorts before "z".
    EXPECT_EQ(telemetryReport({generic, post}, "en"),
              "[2024-03-05 14:07:09 +0000] Third-Party Telemetry / Tracker GET https://t.example/p "
              "Measurement ID (tid): G-1, zz: 2\n"
              "[2024-03-05 14:07:09 +0000] Hotjar POST https://in.hotjar.com/api ");
    // Only the known tracker name and the known label are translated; the code in parentheses, the
    // value and the unknown label "zz" stay as they are.
    EXPECT_EQ(telemetryReport({generic}, "ru"),
              "[2024-03-05 14:07:09 +0000] Сторонняя телеметрия / трекер GET https://t.example/p "
              "Идентификатор счётчика (tid): G-1, zz: 2");
    // No entries give an empty text, without even a newline.
    EXPECT_EQ(telemetryReport({}, "en"), "");

    // The table cells use the same names and labels, the data joined with " · ".
    EXPECT_EQ(trackerDisplayName("Third-Party Telemetry / Tracker", "ru"), "Сторонняя телеметрия / трекер");
    EXPECT_EQ(trackerDisplayName("Third-Party Telemetry / Tracker", "en"), "Third-Party Telemetry / Tracker");
    // A name that has no translation comes back unchanged.
    EXPECT_EQ(trackerDisplayName("Hotjar", "ru"), "Hotjar");
    EXPECT_EQ(decodedDataText(generic.parsedData, "en", " · "), "Measurement ID (tid): G-1 · zz: 2");
    EXPECT_EQ(decodedDataText({}, "en", " · "), "");
}

TEST(TelemetryTimeCell, TimeOfDayWithSecondsInTheInterfaceLanguage) {
    // The zone is passed in, so the result does not depend on the time zone of the machine running
    // the test.
    EXPECT_EQ(transmissionTimeText(march5(), "ru", "UTC"), "14:07:09");
    const std::string en = transmissionTimeText(march5(), "en", "UTC");
    // The English text is checked in two parts, its start and the PM mark, which leaves open what
    // kind of blank stands between them.
    EXPECT_EQ(en.rfind("2:07:09", 0), 0u) << en;
    EXPECT_NE(en.find("PM"), std::string::npos) << en;
    // Moscow is three hours ahead of UTC on this date, so 14:07:09 becomes 17:07:09.
    EXPECT_EQ(transmissionTimeText(march5(), "ru", "Europe/Moscow"), "17:07:09");
}

TEST(HistoryFilter, MatchesTitleOrAddressInAnyCaseAndKeepsOrder) {
    auto item = [](std::string title, std::string url) {
        return HistoryItem{title + url, title, url, TimePoint{}};
    };
    const std::vector<HistoryItem> all = {item("Example Domain", "https://example.com/"),
                                          item("News", "https://news.test/"),
                                          item("Docs", "https://docs.example.org/")};
    auto titles = [](const std::vector<HistoryItem>& list) {
        std::vector<std::string> out;
        for (const auto& i : list) out.push_back(i.title);
        return out;
    };
    // "Docs" is kept for its address alone, docs.example.org, as its title does not contain the
    // query.
    EXPECT_EQ(titles(filterHistory(all, "EXAMPLE")), (std::vector<std::string>{"Example Domain", "Docs"}));
    EXPECT_EQ(titles(filterHistory(all, "")), (std::vector<std::string>{"Example Domain", "News", "Docs"}));
    EXPECT_TRUE(filterHistory(all, "zzz").empty());
    // The leading blank is part of the query, and no title or address has a blank before
    // "example".
    EXPECT_TRUE(filterHistory(all, " example").empty());
}

TEST(HistoryElapsedTime, TwoLargestUnitsInWords) {
    const TimePoint now = march5();
    struct Case {
        seconds ago;
        const char* language;
        const char* text;
    };
    // Units that are zero are left out, except that a span of nothing reads "0 sec". What lies
    // below the second unit is dropped, not rounded: 2 hours, 5 minutes and 40 seconds stay "2 hr,
    // 5 min". Fifty hours split into 2 days and 2 hours.
    for (const auto& c : std::vector<Case>{
             {seconds(12), "en", "12 sec"},
             {seconds(0), "en", "0 sec"},
             {minutes(5) + seconds(3), "en", "5 min, 3 sec"},
             {hours(1), "en", "1 hr"},
             {hours(2) + minutes(5) + seconds(40), "en", "2 hr, 5 min"},
             {hours(50), "en", "2 days, 2 hr"},
             {hours(2) + minutes(5), "ru", "2 ч 5 мин"},
         }) {
        // The visit time is computed back from a fixed now, so the clock of the machine plays no
        // part.
        EXPECT_EQ(elapsedTimeText(now - c.ago, now, c.language), c.text) << c.ago.count();
    }
    // A visit stamped in the future (a clock set back) reads as a span all the same.
    EXPECT_EQ(elapsedTimeText(now + seconds(12), now, "en"), "12 sec");
}

TEST(DownloadCaption, ErrorTextOtherwiseTheStateLabel) {
    DownloadItem item;
    item.state = DownloadState::finished;
    EXPECT_EQ(downloadCaption(item, "ru"), "Завершено");
    EXPECT_EQ(downloadCaption(item, "en"), "Finished");
    // No error has been set on the item so far, so the caption still follows the state.
    item.state = DownloadState::cancelled;
    EXPECT_EQ(downloadCaption(item, "en"), "Cancelled");
    item.state = DownloadState::failed;
    item.error = "Network connection lost";
    EXPECT_EQ(downloadCaption(item, "en"), "Network connection lost");
    item.error = "";
    // A failed download whose error text is empty gets an empty caption, not a substitute word.
    EXPECT_EQ(downloadCaption(item, "en"), "");
}

TEST(AboutVersion, VersionAndBuildOrDashes) {
    using nlohmann::json;
    EXPECT_EQ(appVersionText(json{{"CFBundleShortVersionString", "1.4"}, {"CFBundleVersion", "27"}}),
              "1.4 (27) · Linux");
    // The build must be a JSON string: the number 27 gives a dash, while the valid version beside
    // it is still shown.
    EXPECT_EQ(appVersionText(json{{"CFBundleShortVersionString", "1.4"}, {"CFBundleVersion", 27}}),
              "1.4 (—) · Linux");
    EXPECT_EQ(appVersionText(json::object()), "— (—) · Linux");
    // A default json is null, not an empty object, and nlohmann's value() throws on it, so this
    // case needs its own check.
    EXPECT_EQ(appVersionText(json()), "— (—) · Linux");
}
