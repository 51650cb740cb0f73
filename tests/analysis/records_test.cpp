/*
 * Checks the analysis record types: security modules convert to and from raw values and to labels
 * per language, and a fresh page result starts with eight pending modules. The label tests need no
 * environment, while the record tests use the shared one for its scheduler clock.
 */
#include <gtest/gtest.h>

#include "analysis/records.hpp"
#include "tests/support/test_env.hpp"

using namespace morvela;

TEST(SecurityModule, LabelsRawValuesAndOrder) {
    EXPECT_EQ(securityModuleFromRaw("Phishing"), SecurityModule::phishing);
    EXPECT_EQ(securityModuleFromRaw("phishing"), std::nullopt);
    // Every module must survive the round trip through its raw value, which is matched
    // case-sensitively.
    for (auto m : kAllSecurityModules) EXPECT_EQ(securityModuleFromRaw(rawValue(m)), m);
    EXPECT_EQ(fullLabel(SecurityModule::aiSection, "ru"), "Анализ выделенного текста на ИИ");
    // Only the exact code "ru" selects Russian; "RU", "ru-RU" and an empty code fall back to
    // English.
    for (auto code : {"en", "", "RU", "ru-RU"}) {
        EXPECT_EQ(shortLabel(SecurityModule::noCode, code), "NoCode");
        EXPECT_EQ(fullLabel(SecurityModule::cyberRisks, code), "Cyber Risks & CVEs");
    }
    EXPECT_EQ(shortLabel(SecurityModule::noCode, "ru"), "Конструктор");
    EXPECT_EQ(shortLabel(SecurityModule::psyOps, "ru"), "PsyOps");
    EXPECT_TRUE(isAIAnalysis(SecurityModule::aiPage));
    EXPECT_FALSE(isAIAnalysis(SecurityModule::surveillance));
    EXPECT_EQ(lightStatusFromRaw("yellow"), LightStatus::yellow);
    EXPECT_EQ(lightStatusFromRaw("Yellow"), std::nullopt);
}

class RecordsTest : public test::CoreEnv {};

TEST_F(RecordsTest, FreshAnalysisHasEightPendingModules) {
    auto a = PageAnalysisResult::fresh("about:blank");
    auto b = PageAnalysisResult::fresh("about:blank");
    EXPECT_EQ(a.modules.size(), 8u);
    for (auto& [m, r] : a.modules) EXPECT_EQ(r, ModuleResult::emptyPending());
    // Both results have the same address, so only the job ID tells them apart.
    EXPECT_NE(a.jobID, b.jobID);
    EXPECT_EQ(a.analyzedAt, scheduler->now());
    // An analysis made from its address, job and time alone also starts with every module.
    PageAnalysisResult given{.url = "https://a.example/", .jobID = "JOB", .analyzedAt = scheduler->now()};
    // `modules` is not named in the initializer, so its own default has to supply all eight
    // entries.
    EXPECT_EQ(given.modules, a.modules);

    ModuleResult x, y;
    y.analysisText = "different";
    EXPECT_NE(x, y);
}
