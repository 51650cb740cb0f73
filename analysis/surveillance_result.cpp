// The surveillance module's result: tracker request counts grouped under display names, a score
// that grows with the number of (invasive) services and requests, and the texts.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <string_view>
#include <utility>

#include "analysis/result_formatter.hpp"
#include "analysis/text_ops.hpp"

namespace morvela {

namespace {

// Request counts only ever grow; a page cannot push them past the largest value.
int64_t saturatingAdd(int64_t a, int64_t b) {
    // The limit is tested by subtracting b from the maximum, because adding first could overflow,
    // which is undefined for signed integers. The counts passed in here are not negative, so only
    // the upper end needs a check.
    if (b > 0 && a > std::numeric_limits<int64_t>::max() - b) return std::numeric_limits<int64_t>::max();
    return a + b;
}

using Entries = std::map<std::string, int64_t>;

// How one tracker name is shown. Entries given the same display name are merged into one group by
// build, and the invasive flag decides whether that group adds 0.12 or 0.04 to the score.
struct Presentation {
    std::string name;
    bool invasive;
    std::string description;
};

// The Yandex infrastructure hosts that third-party requests go to besides the Metrica counter.
constexpr std::string_view kYandexStaticLabel = "yastatic";
constexpr std::string_view kYandexStaticDomain = "yastatic.net";
constexpr std::string_view kYandexPortalDomain = "yandex.ru";

// Tokens are searched as substrings of the lower-cased name and the first matching branch wins, so
// branch order decides for a name that holds several tokens. Display names are the same in both
// languages; only the description follows ru.
Presentation trackerPresentation(const std::string& name, bool ru) {
    const std::string lower = text::lowercased(name);
    auto has = [&](std::string_view token) { return lower.find(token) != std::string::npos; };
    auto make = [ru](std::string display, bool invasive, const char* en, const char* russian) {
        return Presentation{std::move(display), invasive, ru ? russian : en};
    };
    // The Russian token stops at the stem, so different endings such as "Яндекс Метрика" and
    // "Яндекс Метрики" both match.
    if (has("yandex metrica") || has("яндекс метрик")) {
        return make("Yandex Metrica", true, "Audience analytics and on-page behavior measurement.",
                    "Аналитика аудитории и поведения на странице.");
    }
    if (has("google analytics") || has("tag manager")) {
        return make("Google Analytics", true, "Measures visits, page events, and referral sources.",
                    "Измерение посещений, событий и источников перехода.");
    }
    if (has("clarity")) {
        return make("Microsoft Clarity", true, "Interaction analytics and possible session recording.",
                    "Анализ взаимодействий и возможная запись пользовательских сессий.");
    }
    if (has("hotjar")) {
        return make("Hotjar", true, "Click maps and user-session behavior recording.",
                    "Карты кликов и запись поведения пользователя.");
    }
    if (has("facebook") || has("meta")) {
        return make("Meta Pixel", true, "Advertising tracking and conversion measurement.",
                    "Рекламное отслеживание и измерение конверсий.");
    }
    if (has("doubleclick") || has("adsense")) {
        return make("Google Advertising", true, "Advertising and cross-site tracking.",
                    "Рекламное и межсайтовое отслеживание.");
    }
    // This branch and the next are the only ones that give a non-invasive presentation.
    if (has(kYandexStaticLabel)) {
        return make(std::string(kYandexStaticDomain), false, "Third-party resources from Yandex infrastructure.",
                    "Сторонние ресурсы инфраструктуры Яндекса.");
    }
    if (has(kYandexPortalDomain)) {
        return make(std::string(kYandexPortalDomain), false, "Third-party requests to Yandex services.",
                    "Сторонние запросы к сервисам Яндекса.");
    }
    // An unrecognised name is kept as its own display name and counts as invasive, so it weighs as
    // much in the score as a listed tracker.
    return make(name, true, "A third-party service receives page-load data.",
                "Сторонний сервис получает данные о загрузке страницы.");
}

// "Name (3)" gives ("Name", 3); a reason without a count counts once under its whole text.
std::pair<std::string, int64_t> splitTrackerReason(const std::string& reason) {
    // The lazy first group leaves the spaces before the bracket to \s*, and the end anchor makes
    // the last bracket the count: "A (2) (3)" gives "A (2)" and 3.
    static const text::Regex kCounted(R"(^(.+?)\s*\((\d+)\)\s*$)");
    std::string groups[2];
    if (!kCounted.matchGroups(reason, groups, 2)) return {reason, 1};
    int64_t count = 0;
    // The limit is tested before the multiplication, so the running count cannot overflow: after
    // 922337203685477580 a digit 7 still fits, while an 8 abandons the number. The name is then
    // kept without its bracket and counts once.
    for (char c : groups[1]) {
        // Digits of other scripts and counts beyond the 64-bit range are not whole numbers here.
        if (c < '0' || c > '9' || count > (std::numeric_limits<int64_t>::max() - (c - '0')) / 10) {
            return {groups[0], 1};
        }
        count = count * 10 + (c - '0');
    }
    return {groups[0], count};
}

struct Group {
    int64_t count = 0;
    bool invasive = false;
    std::string description;
};

ModuleResult build(const Entries& entries, int64_t violations, const std::string& language) {
    const bool ru = language == "ru";
    std::map<std::string, Group> byName;
    // Several raw names can land in one group: "DoubleClick" with 2 requests and "AdSense" with 3
    // become "Google Advertising" with 5. The description comes from the first entry in map order,
    // and one invasive entry is enough to mark the group.
    for (const auto& [name, count] : entries) {
        auto p = trackerPresentation(name, ru);
        auto [it, inserted] = byName.try_emplace(p.name);
        Group& g = it->second;
        if (inserted) g.description = std::move(p.description);
        g.count = saturatingAdd(g.count, count);
        g.invasive = g.invasive || p.invasive;
    }
    std::vector<std::pair<std::string, Group>> groups(byName.begin(), byName.end());
    // Names are unique, so this order is total: most requests first, then by name (code points).
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        if (a.second.count != b.second.count) return a.second.count > b.second.count;
        return a.first < b.first;
    });

    int64_t total = 0;
    int64_t invasiveCount = 0;
    for (const auto& [name, g] : groups) {
        total = saturatingAdd(total, g.count);
        if (g.invasive) ++invasiveCount;
    }
    const auto m = static_cast<int64_t>(groups.size());
    const int64_t h = invasiveCount;
    const int64_t o = std::max<int64_t>(0, m - h);
    // One invasive group with 5 requests gives 0.12 + 0.12 + 0.05 = 0.29, which is yellow; three
    // with 20 requests give 0.12 + 0.36 + 0.20 = 0.68, which is red. Requests beyond 20 add
    // nothing, so volume alone cannot turn a single service red.
    const double x = ((0.12 + 0.12 * static_cast<double>(h)) + 0.04 * static_cast<double>(o)) +
                     0.01 * static_cast<double>(std::min<int64_t>(total, 20));

    ModuleResult r;
    // Branch order matters. A transmission after refusal gives red at 0.95 whatever x is, even
    // without any groups. The empty case must come before the thresholds, since x is 0.12 there
    // and the score would not be 0.
    if (violations > 0) {
        r.status = LightStatus::red;
        r.score = 0.95;
    } else if (groups.empty()) {
        r.status = LightStatus::green;
        r.score = 0.0;
    } else if (x >= 0.95) {
        // Six invasive groups with 20 requests reach 1.04, so the score is held at the same 0.95
        // that violations get.
        r.status = LightStatus::red;
        r.score = 0.95;
    } else if (x >= 0.65) {
        r.status = LightStatus::red;
        r.score = x;
    } else if (x >= 0.28) {
        r.status = LightStatus::yellow;
        r.score = x;
    } else {
        r.status = LightStatus::green;
        r.score = x;
    }

    std::string mainServices;
    for (std::size_t i = 0; i < groups.size() && i < 3; ++i) {
        if (i > 0) mainServices += ", ";
        mainServices += groups[i].first;
    }
    const auto totalText = std::to_string(total);
    if (violations > 0) {
        const auto v = std::to_string(violations);
        r.summary = ru ? "Критический риск: после отказа от cookies зафиксировано передач данных — " + v +
                             ". Всего запросов к сторонним сервисам: " + totalText + "."
                       : "Critical risk: " + v + " transmissions occurred after cookie refusal. " + totalText +
                             " third-party requests were observed in total.";
    } else if (groups.empty()) {
        r.summary = ru ? "Активных передач данных известным трекерам не обнаружено."
                       : "No active transmissions to known trackers were detected.";
    } else {
        const auto mText = std::to_string(m);
        r.summary = ru ? "Страница отправила " + totalText + " запросов в " + mText +
                             " сторонних сервисов. Основные: " + mainServices + "."
                       : "The page sent " + totalText + " requests to " + mText +
                             " third-party services. Main services: " + mainServices + ".";
    }
    for (const auto& [name, g] : groups) {
        const auto c = std::to_string(g.count);
        r.reasons.push_back(ru ? name + " — запросов: " + c + ". " + g.description
                               : name + " — " + c + " requests. " + g.description);
    }
    r.advice = ru ? "Проверьте необходимость сторонней аналитики. Передачи после отказа от cookies требуют "
                    "особого внимания."
                  : "Review whether each third-party analytics service is necessary. Any transmission after "
                    "cookie refusal deserves immediate attention.";
    // The total is 64-bit, so it is clamped to the int range before the narrowing cast.
    r.trackerRequestCount = static_cast<int>(std::min<int64_t>(total, std::numeric_limits<int>::max()));
    return r;
}

}  // namespace

// Each transmission adds one request under its tracker name, and one violation when it is flagged
// as sent after denial.
ModuleResult AnalysisResultFormatter::surveillanceResult(
    const std::vector<TelemetryTransmission>& transmissions, const std::string& language) {
    Entries entries;
    int64_t violations = 0;
    for (const auto& t : transmissions) {
        ++entries[t.trackerName];
        if (t.transmittedAfterConsentDenial) ++violations;
    }
    return build(entries, violations, language);
}

// Rebuilds the same name-to-count map from texts, so both overloads share the scoring in build.
// Repeated names add up: "Hotjar (2)" and "Hotjar" give 3. The texts carry no violation count, so
// the caller supplies it; zero or less means none.
ModuleResult AnalysisResultFormatter::surveillanceResult(const std::vector<std::string>& rawReasons,
                                                         int violations, const std::string& language) {
    Entries entries;
    for (const auto& reason : rawReasons) {
        auto [name, count] = splitTrackerReason(reason);
        entries[name] = saturatingAdd(entries[name], count);
    }
    return build(entries, violations, language);
}

}  // namespace morvela
