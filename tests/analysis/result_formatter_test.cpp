/*
 * Checks how raw JSON verdicts become the texts and numbers shown to the user.
 * AnalysisResultFormatter::result takes a verdict, a module and a language code; it reads status,
 * score and percent, turns reason codes into sentences and picks a summary and advice. Modules
 * differ in how they treat unknown codes, missing scores and findings, so most have a test of
 * their own, with English and Russian texts compared word for word. The later tests cover the
 * helpers for AI texts and the normalization of AI probabilities into whole percentages.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "analysis/result_formatter.hpp"

using namespace morvela;
using nlohmann::json;
namespace F = AnalysisResultFormatter;

namespace {

// Puts the module first and makes English the default, so the tests name a language only when it
// matters.
ModuleResult format(SecurityModule m, const json& verdict, const std::string& lang = "en") {
    return F::result(verdict, m, lang);
}

}  // namespace

TEST(ResultFormatter, NoSelectionWinsForEveryModule) {
    // The verdict also carries a red status, a score and a reason, so the test shows that
    // `noSelection` overrides all of them and that none leaks into the result.
    const json v = {{"noSelection", true}, {"status", "red"}, {"score", 0.9}, {"reasons", {"invalid-url"}}};
    for (auto m : {SecurityModule::phishing, SecurityModule::psyOps, SecurityModule::scam,
                   SecurityModule::cyberRisks, SecurityModule::noCode, SecurityModule::surveillance}) {
        auto r = format(m, v);
        EXPECT_EQ(r.status, LightStatus::pending);
        EXPECT_FALSE(r.score);
        EXPECT_FALSE(r.percent);
        EXPECT_EQ(r.reasons, std::vector<std::string>{"No text is selected."});
        EXPECT_EQ(r.summary, "Select text on the page to analyze.");
        EXPECT_EQ(r.advice, "Highlight text or copy it to the clipboard.");
        auto ru = format(m, v, "ru");
        EXPECT_EQ(ru.reasons, std::vector<std::string>{"Текст не выделен."});
        EXPECT_EQ(ru.summary, "Выделите фрагмент текста на странице.");
        EXPECT_EQ(ru.advice, "Выделите текст мышью или скопируйте его в буфер обмена.");
    }
    // A non-boolean "noSelection" does not count.
    EXPECT_EQ(format(SecurityModule::phishing, {{"noSelection", "true"}}).status, LightStatus::green);
}

TEST(ResultFormatter, StatusScoreAndPercentReading) {
    struct Case {
        json verdict;
        LightStatus status;
        std::optional<double> score;
        std::optional<int> percent;
    };
    // Status ignores case, and an unknown, missing or non-string status reads as green. Without a
    // percent, the score is multiplied by 100 and rounded: 0.125 is 12.5 and gives 13. A given
    // percent wins over the score and is cut instead, so 42.9 gives 42. Values outside 0 to 100
    // stay as they are, but the conversion stops at the limits of int, where a plain cast from
    // 1e300 would be undefined. A score sent as a string is ignored, and so yields no percent
    // either.
    const Case cases[] = {
        {{{"status", "RED"}}, LightStatus::red, std::nullopt, std::nullopt},
        {{{"status", "purple"}}, LightStatus::green, std::nullopt, std::nullopt},
        {{{"status", 3}}, LightStatus::green, std::nullopt, std::nullopt},
        {{{"status", "Disabled"}}, LightStatus::disabled, std::nullopt, std::nullopt},
        {json::object(), LightStatus::green, std::nullopt, std::nullopt},
        {{{"score", 0.855}}, LightStatus::green, 0.855, 86},
        {{{"score", 0.125}}, LightStatus::green, 0.125, 13},
        {{{"score", 0.5}, {"percent", 42.9}}, LightStatus::green, 0.5, 42},
        {{{"score", "0.5"}}, LightStatus::green, std::nullopt, std::nullopt},
        {{{"percent", 250}}, LightStatus::green, std::nullopt, 250},  // no clamping here
        {{{"percent", 1e300}}, LightStatus::green, std::nullopt, 2147483647},
        {{{"percent", -1e300}}, LightStatus::green, std::nullopt, -2147483647 - 1},
        {{{"score", 1e300}}, LightStatus::green, 1e300, 2147483647},
    };
    for (const auto& c : cases) {
        auto r = format(SecurityModule::phishing, c.verdict);
        EXPECT_EQ(r.status, c.status) << c.verdict.dump();
        EXPECT_EQ(r.score, c.score) << c.verdict.dump();
        EXPECT_EQ(r.percent, c.percent) << c.verdict.dump();
    }
    // A "reasons" array that holds anything but strings counts as missing.
    auto mixed = format(SecurityModule::phishing, {{"status", "red"}, {"reasons", {"invalid-url", 1}}});
    EXPECT_TRUE(mixed.reasons.empty());
    EXPECT_EQ(mixed.summary, "No phishing indicators were detected.");
    // Not an object at all: the all-clear result.
    EXPECT_EQ(format(SecurityModule::scam, json::array()).summary, "No clear scam indicators were detected.");
}

TEST(ResultFormatter, PhishingReasonsSummaryAndAdvice) {
    // For codes with a colon, the brand is the part after the last one:
    // "credential-brand-mismatch:login:acme" names acme and leaves login out. The summary counts
    // the reasons and, when a percent is known, adds it in brackets.
    auto r = format(SecurityModule::phishing,
                    {{"status", "red"},
                     {"percent", 85},
                     {"reasons", {"suspicious-tld", "brand-lookalike:paypal", "credential-brand-mismatch:login:acme"}}});
    EXPECT_EQ(r.reasons, (std::vector<std::string>{
                             "The domain uses a frequently abused top-level domain.",
                             "The site address does not match the paypal brand.",
                             "The site address does not match the acme brand.",
                         }));
    EXPECT_EQ(r.summary, "Phishing indicators detected: 3 (85%).");
    EXPECT_EQ(r.advice,
              "Verify the site address and organization domain before entering a password. Do not submit "
              "data on suspicious pages.");
    EXPECT_TRUE(r.findings.empty());
    EXPECT_FALSE(r.trackerRequestCount);
    EXPECT_TRUE(r.analysisText.empty());

    // "made-up-code" has no sentence of its own, so it becomes the general phishing sentence and
    // still counts toward the 3. The verdict has neither score nor percent, so the brackets are
    // left out.
    auto ru = format(SecurityModule::phishing,
                     {{"status", "yellow"}, {"reasons", {"raw-ip-host", "brand-lookalike:сбер", "made-up-code"}}}, "ru");
    EXPECT_EQ(ru.reasons, (std::vector<std::string>{
                              "Страница использует IP-адрес вместо доменного имени.",
                              "Адрес сайта не соответствует бренду сбер.",
                              "Обнаружен дополнительный признак фишинга.",
                          }));
    EXPECT_EQ(ru.summary, "Обнаружены признаки фишинга: 3.");
    EXPECT_EQ(ru.advice,
              "Перед вводом пароля проверьте адрес сайта и домен организации. Не вводите данные на "
              "подозрительных страницах.");

    // Green keeps its readable reasons but says all clear.
    auto green = format(SecurityModule::phishing, {{"status", "green"}, {"reasons", {"insecure-http", "invalid-url"}}});
    EXPECT_EQ(green.reasons.size(), 2u);
    EXPECT_EQ(green.summary, "No phishing indicators were detected.");

    // Score 0.5 and no percent: the percent comes from the score; without either, no part.
    EXPECT_EQ(format(SecurityModule::phishing, {{"status", "yellow"}, {"score", 0.5}, {"reasons", {"url-userinfo"}}})
                  .summary,
              "Phishing indicators detected: 1 (50%).");
    EXPECT_EQ(format(SecurityModule::phishing, {{"status", "yellow"}, {"reasons", {"url-userinfo"}}}).summary,
              "Phishing indicators detected: 1.");
    // A red status without reasons also gives the all-clear summary, so the warning text needs
    // both a status other than green and at least one reason.
    EXPECT_EQ(format(SecurityModule::phishing, {{"status", "red"}}, "ru").summary, "Признаков фишинга не обнаружено.");
}

TEST(ResultFormatter, ScamReasonsFallbacksAndAdvice) {
    // "gift-card-only" is unknown here. In English such a code is spelled out as capitalized words
    // with a full stop, while the Russian case below replaces an unknown code with one general
    // sentence. Either way it is counted in the summary.
    auto red = format(SecurityModule::scam, {{"status", "red"}, {"reasons", {"advance-fee-requested", "gift-card-only"}}});
    EXPECT_EQ(red.reasons, (std::vector<std::string>{
                               "Payment or a deposit is requested before goods or services are received.",
                               "Gift Card Only.",
                           }));
    EXPECT_EQ(red.summary, "Possible scam indicators detected: 2.");
    EXPECT_EQ(red.advice,
              "Do not send advance payments or card details. Use the platform's protected payment flow or "
              "meet safely in person.");

    auto ru = format(SecurityModule::scam, {{"status", "yellow"}, {"reasons", {"off-platform-redirect", "gift-card"}}}, "ru");
    EXPECT_EQ(ru.reasons, (std::vector<std::string>{
                              "Общение предлагают перенести во внешний мессенджер.",
                              "Обнаружен дополнительный признак возможного мошенничества.",
                          }));
    EXPECT_EQ(ru.summary, "Обнаружены признаки возможного мошенничества: 2.");
    EXPECT_EQ(ru.advice, "Проверьте продавца и объявление независимо до оплаты или передачи личных данных.");

    // A verdict without a status reads as green and gets the same advice that yellow gets in
    // Russian above. Only red switches to the warning about advance payments.
    auto calm = format(SecurityModule::scam, json::object());
    EXPECT_EQ(calm.advice, "Verify the seller and listing independently before paying or sharing personal data.");
    // No reasons are given, yet the red advice appears: advice follows the status, while the
    // summary depends on the reasons too.
    EXPECT_EQ(format(SecurityModule::scam, {{"status", "red"}}, "ru").advice,
              "Не отправляйте предоплату и данные карты. Используйте защищённую оплату площадки или личную "
              "встречу в безопасном месте.");
    EXPECT_EQ(format(SecurityModule::scam, json::object(), "ru").summary, "Явных признаков мошенничества не обнаружено.");
}

// Codes the bundle adds beyond the base tables read as sentences in both languages, not as fallbacks.
TEST(ResultFormatter, BundleExtraCodesHaveTheirOwnSentences) {
    // One row holds a code and its exact sentence in both languages. If a code lost its table
    // entry, the fallback text would come back instead and the comparison would fail.
    struct Case {
        SecurityModule module;
        const char* code;
        const char* en;
        const char* ru;
    };
    const Case cases[] = {
        {SecurityModule::phishing, "kit-form-handler",
         "The sign-in form sends what is typed to a script placed beside the page, as phishing kits do.",
         "Форма входа отправляет введённые данные скрипту рядом со страницей, как это делают фишинговые наборы."},
        {SecurityModule::scam, "fake-safe-deal",
         "A “safe deal” or delivery payment is offered through the other party’s own link or service.",
         "«Безопасную сделку» или оплату доставки предлагают провести по ссылке или через сервис другой стороны."},
    };
    for (const auto& c : cases) {
        const json verdict = {{"status", "yellow"}, {"reasons", {c.code}}};
        EXPECT_EQ(format(c.module, verdict).reasons, std::vector<std::string>{c.en}) << c.code;
        EXPECT_EQ(format(c.module, verdict, "ru").reasons, std::vector<std::string>{c.ru}) << c.code;
    }
}

TEST(ResultFormatter, PsyOpsScoresReasonsAndTexts) {
    struct Case {
        json verdict;
        double score;
        int percent;
    };
    // Unlike phishing, this module sets score and percent even for an empty verdict, as 0.0 and 0.
    // The score is limited to 0 to 1, so 1.7 becomes 1.0 and 100 percent. The percent is worked
    // out from the score alone: with 0.2 and a stated 40 the result is 20.
    const Case cases[] = {
        {json::object(), 0.0, 0},
        {{{"score", 1.7}}, 1.0, 100},
        {{{"score", -0.3}}, 0.0, 0},
        {{{"score", 0.2}, {"percent", 40}}, 0.2, 20},
        {{{"score", 0.125}}, 0.125, 13},
    };
    for (const auto& c : cases) {
        auto r = format(SecurityModule::psyOps, c.verdict);
        EXPECT_EQ(r.score, c.score) << c.verdict.dump();
        EXPECT_EQ(r.percent, c.percent) << c.verdict.dump();
    }

    // The code "empty" is a marker that never becomes a sentence. Dropping it leaves no reasons,
    // so the summary reports no signals despite the red status, while the advice still follows
    // red.
    auto empty = format(SecurityModule::psyOps, {{"status", "red"}, {"reasons", {"empty"}}});
    EXPECT_TRUE(empty.reasons.empty());
    EXPECT_EQ(empty.summary, "No coordinated psychological-influence signals were detected.");
    EXPECT_EQ(empty.advice,
              "Cross-check claims with several independent sources and separate factual evidence from "
              "emotionally loaded framing.");

    // Of the five codes "empty" is dropped, so four sentences remain and the summary says 4. The 7
    // after "psyops-signals:" appears only inside its own sentence and does not add to that count.
    // Findings pass through unchanged.
    const json redVerdict = {{"status", "red"},
                             {"score", 0.8},
                             {"reasons", {"state-propaganda", "empty", "psyops-signals:7", "us-vs-them", "odd-thing"}},
                             {"findings", {"f1", "f2"}}};
    auto red = format(SecurityModule::psyOps, redVerdict);
    EXPECT_EQ(red.reasons, (std::vector<std::string>{
                               "The source is associated with state-directed propaganda.",
                               "Manipulative messaging patterns detected: 7.",
                               "The text repeatedly frames the topic as “us versus them.”",
                               "Odd Thing.",
                           }));
    EXPECT_EQ(red.summary, "High risk: 4 indicators of manipulative or state-directed messaging were detected.");
    EXPECT_EQ(red.findings, (std::vector<std::string>{"f1", "f2"}));
    // The unknown "odd-thing" stays in English words even in the Russian result, unlike in the
    // phishing and scam modules, which have a general Russian sentence for such codes.
    auto redRu = format(SecurityModule::psyOps, redVerdict, "ru");
    EXPECT_EQ(redRu.reasons, (std::vector<std::string>{
                                 "Источник связан с распространением государственной пропаганды.",
                                 "Обнаружено манипулятивных речевых шаблонов: 7.",
                                 "Обнаружено противопоставление «мы против них».",
                                 "Odd Thing.",
                             }));
    EXPECT_EQ(redRu.summary,
              "Высокий риск: обнаружено признаков манипулятивного или государственного информационного "
              "воздействия — 4.");

    // Yellow has its own, milder summary, again built around the number of reasons.
    auto yellow = format(SecurityModule::psyOps, {{"status", "yellow"}, {"reasons", {"punctuation-hype"}}});
    EXPECT_EQ(yellow.summary, "1 possible emotional or manipulative messaging indicators were detected.");
    auto yellowRu = format(SecurityModule::psyOps, {{"status", "yellow"}, {"reasons", {"punctuation-hype"}}}, "ru");
    EXPECT_EQ(yellowRu.summary, "Обнаружены отдельные признаки эмоционального или манипулятивного воздействия — 1.");
    EXPECT_EQ(yellowRu.advice,
              "Сверьте утверждения с несколькими независимыми источниками и отделяйте факты от "
              "эмоциональных формулировок.");
    // Green gets different advice from red and yellow, and a verdict without a status is treated
    // the same way.
    auto green = format(SecurityModule::psyOps, {{"status", "green"}}, "ru");
    EXPECT_EQ(green.summary, "Признаков координированного психологического воздействия не обнаружено.");
    EXPECT_EQ(green.advice, "Критически оценивайте источник и сопоставляйте факты.");
    EXPECT_EQ(format(SecurityModule::psyOps, json::object()).advice,
              "Continue to assess the source critically and cross-check important claims.");
}

TEST(ResultFormatter, CyberRisksEnglishKeepsReasonsRussianUsesFindings) {
    // The two lists differ on purpose, so the result shows which one was used. The repeated
    // "insecure-http" and the unknown "other" test what happens to duplicates and unrecognized
    // findings.
    const json v = {{"status", "yellow"},
                    {"reasons", {"jQuery 1.8 is outdated", "WordPress 4.1 is outdated"}},
                    {"findings", {"cms-outdated:WordPress 4.1", "insecure-http", "insecure-http", "other"}}};
    // English shows the verdict's reasons word for word and leaves `findings` empty in the result.
    auto en = format(SecurityModule::cyberRisks, v);
    EXPECT_EQ(en.reasons, (std::vector<std::string>{"jQuery 1.8 is outdated", "WordPress 4.1 is outdated"}));
    EXPECT_EQ(en.summary, "Components requiring attention were detected: 2.");
    EXPECT_EQ(en.advice, "Update outdated libraries and the CMS to supported releases, and audit dependencies regularly.");
    EXPECT_TRUE(en.findings.empty());

    // Russian ignores the reasons and builds sentences from the findings. Four entries give two:
    // the duplicate is merged and "other" is skipped. The HTTP sentence comes first although the
    // CMS finding precedes it in the input, and the 2 in the summary counts the sentences, not the
    // findings.
    auto ru = format(SecurityModule::cyberRisks, v, "ru");
    EXPECT_EQ(ru.reasons, (std::vector<std::string>{
                              "Соединение не зашифровано: используется HTTP.",
                              "Устаревшая CMS: WordPress 4.1.",
                          }));
    EXPECT_EQ(ru.summary, "Обнаружены компоненты, требующие внимания: 2.");
    EXPECT_EQ(ru.advice, "Обновите устаревшие библиотеки и CMS до поддерживаемых версий. Регулярно проверяйте зависимости.");

    // The text after the colon is carried over whole, including the space and version number.
    auto lib = format(SecurityModule::cyberRisks, {{"status", "red"}, {"findings", {"lib-vulnerability:lodash 4.17.4"}}}, "ru");
    EXPECT_EQ(lib.reasons, std::vector<std::string>{"Уязвимая или устаревшая библиотека: lodash 4.17.4."});

    // With no recognized finding, one general sentence stands in. The verdict's own reason "x" is
    // not shown in the Russian result.
    auto general = format(SecurityModule::cyberRisks, {{"status", "red"}, {"reasons", {"x"}}, {"findings", {"unknown"}}}, "ru");
    EXPECT_EQ(general.reasons, std::vector<std::string>{"Обнаружены устаревшие или потенциально уязвимые компоненты страницы."});
    EXPECT_EQ(format(SecurityModule::cyberRisks, json::object()).summary,
              "No clear risks were detected in the page components that could be inspected.");
    EXPECT_EQ(format(SecurityModule::cyberRisks, json::object(), "ru").summary,
              "Явных рисков в доступных компонентах страницы не обнаружено.");
}

TEST(ResultFormatter, NoCodeStripsTrailingRemarks) {
    // Only a bracketed remark at the very end is removed: "Tilda (v3.2)" becomes Tilda, while
    // "Webflow (x) y" stays whole because text follows the bracket. The repeated Wix is kept,
    // unlike the duplicate findings in the previous test.
    auto r = format(SecurityModule::noCode, {{"status", "yellow"}, {"reasons", {"Tilda (v3.2)", "Wix", "Wix", "Webflow (x) y"}}});
    EXPECT_EQ(r.reasons, (std::vector<std::string>{"Tilda", "Wix", "Wix", "Webflow (x) y"}));
    EXPECT_EQ(r.summary, "Detected site-building technology: Tilda, Wix, Wix, Webflow (x) y.");
    EXPECT_EQ(r.advice, "A site builder is not a threat by itself; treat this as informational context only.");
    // Both spaces before the bracket go along with the remark. The verdict has no status and so
    // reads as green, yet the summary names the builder, since for this module the reasons alone
    // decide.
    auto ru = format(SecurityModule::noCode, {{"reasons", {"Tilda  (old)"}}}, "ru");
    EXPECT_EQ(ru.reasons, std::vector<std::string>{"Tilda"});
    EXPECT_EQ(ru.summary, "Обнаружена технология создания сайта: Tilda.");
    EXPECT_EQ(ru.advice, "Сам по себе конструктор сайта не является угрозой; учитывайте его только как справочную информацию.");
    EXPECT_EQ(format(SecurityModule::noCode, json::object()).summary, "No site-builder or no-code platform markers were detected.");
    EXPECT_EQ(format(SecurityModule::noCode, json::object(), "ru").summary,
              "Признаки конструкторов сайтов и ноукод-платформ не обнаружены.");
}

TEST(ResultFormatter, SurveillanceVerdictUsesReasonsOnly) {
    // The verdict's own red status, 0.99 score and findings must all be ignored. The number in
    // "Hotjar (2)" becomes the request count, and the sum of 0.26 stays in the green range.
    auto r = format(SecurityModule::surveillance,
                    {{"status", "red"}, {"score", 0.99}, {"reasons", {"Hotjar (2)"}}, {"findings", {"x"}}});
    EXPECT_EQ(r.status, LightStatus::green);  // x = 0.12 + 0.12 + 0.02
    EXPECT_EQ(r.trackerRequestCount, 2);
    EXPECT_TRUE(r.findings.empty());
    EXPECT_FALSE(r.percent);
}

TEST(ResultFormatter, AIReasonsSummariesAndLanguage) {
    // The second argument selects Russian. The part after "ai-phrases:" is added to the sentence,
    // and an unknown code is spelled out as English words even when Russian is requested.
    EXPECT_EQ(F::readableAIReason("uniform-sentence-length", false), "Sentence lengths are unusually uniform.");
    EXPECT_EQ(F::readableAIReason("low-word-length-variance", true), "Длина слов необычно однородна.");
    EXPECT_EQ(F::readableAIReason("ai-phrases:delve", false),
              "Formulaic phrases commonly associated with AI writing: delve.");
    EXPECT_EQ(F::readableAIReason("ai-phrases:delve", true), "Обнаружены типичные для ИИ формулировки: delve.");
    EXPECT_EQ(F::readableAIReason("too-many-em-dashes", true), "Too Many Em Dashes.");

    // The values sit on both sides of each limit: 30 is still low, 31 to 60 is moderate, and 61 is
    // already high.
    EXPECT_EQ(F::aiSummary(30, false), "Low likelihood of AI involvement — 30%. The text appears predominantly human-authored.");
    EXPECT_EQ(F::aiSummary(31, false), "Moderate likelihood of AI involvement — 31%. The text may be partially generated or AI-edited.");
    EXPECT_EQ(F::aiSummary(60, true), "Умеренная вероятность участия ИИ — 60%. Возможна редактура или частичная генерация текста.");
    EXPECT_EQ(F::aiSummary(61, false), "High likelihood of AI involvement — 61%. This combines fully generated and AI-edited text.");
    EXPECT_EQ(F::aiSummary(61, true),
              "Высокая вероятность участия ИИ — 61%. Показатель объединяет полностью сгенерированный и отредактированный ИИ текст.");
    EXPECT_EQ(F::aiSummary(0, true), "Низкая вероятность участия ИИ — 0%. Текст преимущественно похож на авторский.");

    // Blank text matches no language at all. The no-break space is included because a plain ASCII
    // whitespace test would take it for content.
    for (auto lang : {"en", "ru", "", "de"}) EXPECT_FALSE(F::languageMatches("   \n\t\u00a0", lang)) << lang;
    EXPECT_TRUE(F::languageMatches("Привет", "ru"));
    EXPECT_FALSE(F::languageMatches("Привет", "en"));
    // Codes other than "ru" follow the English rule, so "de" rejects Russian text and accepts
    // Latin text.
    EXPECT_FALSE(F::languageMatches("Привет", "de"));
    EXPECT_TRUE(F::languageMatches("Hello", "en"));
    EXPECT_TRUE(F::languageMatches("Hello", "de"));
    EXPECT_FALSE(F::languageMatches("Hello", "ru"));
    // A single Russian word is enough for a match, even when most of the text is English.
    EXPECT_TRUE(F::languageMatches("Mostly English, but ёлка", "ru"));
    // Ukrainian-only letters are outside the range, so the text reads as not Russian.
    EXPECT_FALSE(F::languageMatches("її", "ru"));
}

TEST(AIProbabilityBreakdown, NormalizationRules) {
    // In each expected result the second and third values add up to the first, and the first and
    // fourth add up to 100. Rounding must never break either sum.
    struct Case {
        std::optional<int> o, f, h, hu;
        AIProbabilityBreakdown expected;
    };
    // Rule 1 keeps three values that sum to 100 and adds the first two: 60 + 30 = 90. Rule 2
    // scales other sums: 1, 1, 1 gives 33 and 33, and the last takes the remaining 34. Rule 3
    // splits a given overall in proportion, so 70 with 20 and 20 gives 35 and 35, leaving 30. With
    // -20 the overall is clamped to 0 and still wins over scaling 3, 1, 7. The 2147483647 rows
    // would overflow if the inputs were added as 32-bit integers.
    const Case cases[] = {
        {std::nullopt, 60, 30, 10, {90, 60, 30, 10}},          // rule 1
        {5, 60, 30, 10, {90, 60, 30, 10}},                     // rule 1 ignores overall
        {std::nullopt, 100, -5, 5, {95, 95, 0, 5}},            // as at least 0 they sum to 105: rule 2
        {70, 20, 20, std::nullopt, {70, 35, 35, 30}},          // rule 3
        {std::nullopt, 1, 1, 1, {66, 33, 33, 34}},             // rule 2
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, {0, 0, 0, 100}},
        {std::nullopt, 0, 0, 0, {0, 0, 0, 100}},
        {150, 0, 0, std::nullopt, {100, 50, 50, 0}},           // clamped overall, even split
        {-20, 3, 1, 7, {0, 0, 0, 100}},
        {std::nullopt, 2147483647, 2147483647, 2147483647, {66, 33, 33, 34}},
        {45, 2147483647, 0, 1, {45, 45, 0, 55}},
    };
    for (const auto& c : cases) {
        // -999 only marks a missing input in the failure message; no row uses it as a value.
        EXPECT_EQ(AIProbabilityBreakdown::normalized(c.o, c.f, c.h, c.hu), c.expected)
            << c.o.value_or(-999) << " " << c.f.value_or(-999) << " " << c.h.value_or(-999) << " "
            << c.hu.value_or(-999);
    }
}
