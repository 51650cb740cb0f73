/*
 * Checks how observed tracker requests become a surveillance result with status, score, summary
 * and reasons. Input comes either as recorded transmissions or as reason texts such as "Hotjar
 * (4)" with a separate number of violations. Both are grouped by displayed service name, counted,
 * scored and worded in English or Russian. The expected texts and scores are exact, so a change in
 * wording, sorting or arithmetic shows up here.
 */
#include <gtest/gtest.h>

#include "analysis/result_formatter.hpp"

using namespace morvela;
namespace F = AnalysisResultFormatter;

namespace {

// Reason texts cannot say whether a request followed a refusal, so the number of violations is
// passed beside them and is zero by default.
ModuleResult fromReasons(std::vector<std::string> reasons, int violations = 0, const std::string& lang = "en") {
    return F::surveillanceResult(reasons, violations, lang);
}

TelemetryTransmission sent(std::string tracker, bool afterDenial = false) {
    TelemetryTransmission t;
    t.trackerName = std::move(tracker);
    t.transmittedAfterConsentDenial = afterDenial;
    return t;
}

}  // namespace

TEST(SurveillanceResult, NoTransmissions) {
    // Both input forms must give the same empty result. The percentage stays unset, which is
    // different from a percentage of 0.
    for (const auto& r : {F::surveillanceResult(std::vector<TelemetryTransmission>{}, "en"), fromReasons({})}) {
        EXPECT_EQ(r.status, LightStatus::green);
        EXPECT_EQ(r.score, 0.0);
        EXPECT_EQ(r.summary, "No active transmissions to known trackers were detected.");
        EXPECT_TRUE(r.reasons.empty());
        EXPECT_EQ(r.trackerRequestCount, 0);
        EXPECT_FALSE(r.percent);
        EXPECT_EQ(r.advice,
                  "Review whether each third-party analytics service is necessary. Any transmission after "
                  "cookie refusal deserves immediate attention.");
    }
    auto ru = fromReasons({}, 0, "ru");
    EXPECT_EQ(ru.summary, "Активных передач данных известным трекерам не обнаружено.");
    EXPECT_EQ(ru.advice, "Проверьте необходимость сторонней аналитики. Передачи после отказа от cookies требуют особого внимания.");
}

TEST(SurveillanceResult, ScoreThresholds) {
    struct Case {
        std::vector<std::string> reasons;
        LightStatus status;
        double score;
    };
    // The ordinary rows fit 0.12, plus 0.12 per service, plus 0.01 per request: "Hotjar (4)" gives
    // 0.12 + 0.12 + 0.04 = 0.28. The row with the Yandex hosts comes out lower than that sum. The
    // last row would reach 0.12 + 0.72 + 0.20 = 1.04 and is held at 0.95.
    const Case cases[] = {
        {{"Amplitude"}, LightStatus::green, 0.25},
        {{"Hotjar (4)"}, LightStatus::green, 0.27999999999999997},
        {{"Hotjar (5)"}, LightStatus::yellow, 0.29},
        {{"cdn.yastatic.net (4)", "yandex.ru (6)"}, LightStatus::yellow, 0.30000000000000004},
        {{"Hotjar (10)", "Criteo (5)", "Mixpanel (5)"}, LightStatus::red, ((0.12 + 0.36) + 0.0) + 0.2},
        {{"A (4)", "B (4)", "C (3)", "D (3)", "E (3)", "F (3)"}, LightStatus::red, 0.95},
    };
    for (const auto& c : cases) {
        auto r = fromReasons(c.reasons);
        EXPECT_EQ(r.status, c.status) << c.reasons.front();
        // Compared bit for bit, which explains values such as 0.27999999999999997. Adding the same
        // terms in another order can change the last digit and fail this check.
        EXPECT_EQ(r.score, c.score) << c.reasons.front();
    }
}

TEST(SurveillanceResult, ViolationsMakeItRedButListEveryGroup) {
    // Three requests to two services would be far from red by volume. One request after refusal is
    // enough for red and 0.95, while the reasons still count both Amplitude requests together.
    std::vector<TelemetryTransmission> list = {sent("Amplitude", true), sent("Amplitude"), sent("Meta / Facebook Pixel")};
    auto r = F::surveillanceResult(list, "en");
    EXPECT_EQ(r.status, LightStatus::red);
    EXPECT_EQ(r.score, 0.95);
    EXPECT_EQ(r.summary, "Critical risk: 1 transmissions occurred after cookie refusal. 3 third-party requests were observed in total.");
    EXPECT_EQ(r.reasons, (std::vector<std::string>{
                             "Amplitude — 2 requests. A third-party service receives page-load data.",
                             "Meta Pixel — 1 requests. Advertising tracking and conversion measurement.",
                         }));
    EXPECT_EQ(r.trackerRequestCount, 3);
    auto ru = F::surveillanceResult(list, "ru");
    EXPECT_EQ(ru.summary,
              "Критический риск: после отказа от cookies зафиксировано передач данных — 1. Всего запросов к "
              "сторонним сервисам: 3.");
    EXPECT_EQ(ru.reasons.back(), "Meta Pixel — запросов: 1. Рекламное отслеживание и измерение конверсий.");
}

TEST(SurveillanceResult, GroupingAndPresentation) {
    // Entries with the same displayed name are added up before sorting, so 3 + 2 gives 5 for
    // Google Analytics and two services remain, not three.
    auto ga = fromReasons({"Google Analytics / Tag Manager (3)", "Google Analytics / Tag Manager (2)", "Hotjar (1)"});
    EXPECT_EQ(ga.reasons, (std::vector<std::string>{
                              "Google Analytics — 5 requests. Measures visits, page events, and referral sources.",
                              "Hotjar — 1 requests. Click maps and user-session behavior recording.",
                          }));
    EXPECT_EQ(ga.summary, "The page sent 6 requests to 2 third-party services. Main services: Google Analytics, Hotjar.");
    EXPECT_EQ(ga.trackerRequestCount, 6);

    auto ads = fromReasons({"Google DoubleClick / AdSense (1)", "AdSense (2)"});
    EXPECT_EQ(ads.reasons, std::vector<std::string>{"Google Advertising — 3 requests. Advertising and cross-site tracking."});

    // Sorted by count, highest first, and by name when counts are equal, so a precedes b although
    // b came first. The summary names three services at most but counts all four: 5 + 5 + 3 + 1 =
    // 14.
    auto order = fromReasons({"b (5)", "a (5)", "c (3)", "d (1)"});
    EXPECT_EQ(order.summary, "The page sent 14 requests to 4 third-party services. Main services: a, b, c.");
    EXPECT_EQ(order.reasons[0].substr(0, 1), "a");
    EXPECT_EQ(order.reasons[3].substr(0, 1), "d");
    // Upper-case ASCII sorts before lower case.
    EXPECT_EQ(fromReasons({"b", "B"}).reasons[0].substr(0, 1), "B");

    auto yandex = fromReasons({"Yandex Metrika & Webvisor (2)", "Яндекс Метрика (4)"});
    EXPECT_EQ(yandex.reasons, (std::vector<std::string>{
                                  "Yandex Metrica — 4 requests. Audience analytics and on-page behavior measurement.",
                                  "Yandex Metrika & Webvisor — 2 requests. A third-party service receives page-load data.",
                              }));
    EXPECT_EQ(fromReasons({"Metadata Service"}).reasons[0].substr(0, 10), "Meta Pixel");
    EXPECT_EQ(fromReasons({"Microsoft Clarity (2)"}, 0, "ru").reasons[0],
              "Microsoft Clarity — запросов: 2. Анализ взаимодействий и возможная запись пользовательских сессий.");
    EXPECT_EQ(fromReasons({"static.yastatic.net"}, 0, "ru").reasons[0],
              "yastatic.net — запросов: 1. Сторонние ресурсы инфраструктуры Яндекса.");
    EXPECT_EQ(fromReasons({"TikTok Pixel (2)", "Amplitude"}, 0, "ru").summary,
              "Страница отправила 3 запросов в 2 сторонних сервисов. Основные: TikTok Pixel, Amplitude.");
}

TEST(SurveillanceResult, ReasonSplitting) {
    struct Case {
        std::string reason;
        std::string name;
        int count;
    };
    // Only a bracketed number at the very end is a count, and it needs a name before it, so "(4)"
    // stays a name. Space before the bracket is optional and trailing spaces are dropped. A number
    // that is too large or not in ASCII digits is still cut from the name but counts as 1. A line
    // break prevents the split altogether.
    const Case cases[] = {
        {"Mixpanel (3)", "Mixpanel", 3},
        {"Mixpanel", "Mixpanel", 1},
        {"Mixpanel (beta) (2)", "Mixpanel (beta)", 2},
        {"Mixpanel(7)  ", "Mixpanel", 7},
        {"Mixpanel (99999999999999999999999)", "Mixpanel", 1},
        {"Mixpanel (٣)", "Mixpanel", 1},
        {"(4)", "(4)", 1},
        {"Mix\npanel (2)", "Mix\npanel (2)", 1},
    };
    for (const auto& c : cases) {
        auto r = fromReasons({c.reason});
        ASSERT_EQ(r.reasons.size(), 1u) << c.reason;
        EXPECT_EQ(r.reasons[0].substr(0, r.reasons[0].find(" — ")), c.name) << c.reason;
        EXPECT_EQ(r.trackerRequestCount, c.count) << c.reason;
    }
    // Huge counts saturate instead of wrapping.
    auto big = fromReasons({"A (9223372036854775807)", "A (5)", "B (9223372036854775807)"});
    EXPECT_EQ(big.trackerRequestCount, 2147483647);
    EXPECT_EQ(big.status, LightStatus::yellow);
}
