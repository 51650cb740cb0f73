// The module detail sheet: its texts as tables, and the sheet presented over the window.
#include <gtest/gtest.h>

#include "tests/ui/ui_harness.hpp"
#include "ui/sheets/module_detail_view.hpp"

using namespace morvela;
using namespace morvela::test;

namespace {
// The tracker name is the same for each call; the refusal flag is the only thing that varies,
// because it decides whether a transmission counts as sent after the cookie refusal.
TelemetryTransmission transmission(bool afterRefusal) {
    TelemetryTransmission t;
    t.trackerName = "Example Analytics";
    t.transmittedAfterConsentDenial = afterRefusal;
    return t;
}
}  // namespace

TEST(ModuleDetailTexts, HeadlineCoverageAndTransmissionLines) {
    // One result is stripped step by step to show the order in which the headline picks its value.
    // With a request count of 1 and 40 percent, surveillance shows the count, while phishing
    // ignores the count and shows "40%". The English wording has no singular form, so 1 gives "1
    // requests".
    ModuleResult r;
    r.trackerRequestCount = 1;
    r.percent = 40;
    EXPECT_EQ(detailHeadline(SecurityModule::surveillance, r, "en"), "1 requests");
    EXPECT_EQ(detailHeadline(SecurityModule::surveillance, r, "ru"), "Запросов: 1");
    EXPECT_EQ(detailHeadline(SecurityModule::phishing, r, "en"), "40%");
    // Without a count, surveillance falls back to the percentage; once that is gone too, the
    // headline is an empty string rather than a zero.
    r.trackerRequestCount.reset();
    EXPECT_EQ(detailHeadline(SecurityModule::surveillance, r, "en"), "40%");
    r.percent.reset();
    EXPECT_EQ(detailHeadline(SecurityModule::scam, r, "en"), "");

    // One row of the table: the module, its two character counts, the language and the line
    // expected, where no value means that the sheet shows no coverage line.
    struct Coverage {
        SecurityModule module;
        std::optional<int> source, analysed;
        std::string language;
        std::optional<std::string> line;
    };
    // Equal counts read as a full analysis and a smaller analysed count as a sample, so 300 of 900
    // names both numbers. Thousands are grouped by language: 12000 becomes "12,000" in English and
    // takes a no-break space in Russian. A missing analysed count gives no line, and neither does
    // a module such as phishing, even with both counts present.
    for (const auto& c : std::vector<Coverage>{
             {SecurityModule::aiPage, 800, 800, "en", "Analyzed in full: 800 characters"},
             {SecurityModule::aiPage, 900, 300, "en",
              "Analyzed sample: 300 of 900 characters (beginning, middle and end)"},
             {SecurityModule::aiSection, 12000, 12000, "en", "Analyzed in full: 12,000 characters"},
             {SecurityModule::aiPage, 12000, 4000, "ru",
              "Проанализирована выборка: 4\u00a0000 из 12\u00a0000 символов (начало, середина и конец)"},
             {SecurityModule::aiPage, 800, std::nullopt, "en", std::nullopt},
             {SecurityModule::phishing, 800, 800, "en", std::nullopt}}) {
        ModuleResult m;
        // Both counts are optional, so a row without an analysed count leaves the field unset
        // instead of storing 0.
        m.sourceCharacterCount = c.source;
        m.analyzedCharacterCount = c.analysed;
        EXPECT_EQ(aiCoverageLine(c.module, m, c.language), c.line) << rawValue(c.module);
    }

    // The second and fourth entries carry the refusal flag, which gives 5 captured and 2 after
    // refusal in either language.
    std::vector<TelemetryTransmission> five = {transmission(false), transmission(true), transmission(false),
                                               transmission(true), transmission(false)};
    EXPECT_EQ(transmissionCountLine(five, "en"), "Tracker requests captured: 5; after cookie refusal: 2.");
    EXPECT_EQ(transmissionCountLine(five, "ru"), "Запросов трекеров: 5; после отказа от cookies: 2.");
}

TEST_F(WindowTest, ModuleDetailSheetFollowsTheActiveTabAndClosesBackToNone) {
    auto& view = window();
    auto store = view.store();
    // The tab gets its result and its transmissions before detailModule is set, so the sheet finds
    // them when it opens.
    auto tab = addPageTab(view, "https://example.org/");
    ModuleResult r;
    r.status = LightStatus::red;
    r.summary = "Seven trackers sent data after the cookie banner was refused.";
    r.reasons = {"Example Analytics", "Ad pixel"};
    r.advice = "Block third-party cookies for this site.";
    r.trackerRequestCount = 7;
    tab->analysis.modify([&](PageAnalysisResult& a) { a.modules[SecurityModule::surveillance] = r; });
    // Two transmissions, one of them after the refusal, give the "2; after cookie refusal: 1" line
    // below. The 7 in the headline comes from the result's own request count, not from this list.
    tab->transmissions = {transmission(true), transmission(false)};
    store->detailModule = SecurityModule::surveillance;
    settle(view);

    auto* sheet = view.detailSheetWindow();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->get_modal());
    EXPECT_EQ(sheet->get_transient_for(), &view);
    // A cast to a reference throws if the sheet holds another kind of view, so the test fails here
    // instead of going on with a null pointer.
    auto& detail = dynamic_cast<ModuleDetailView&>(sheet->content());
    EXPECT_EQ(detail.headerTitle(), "Surveillance & Trackers");
    EXPECT_EQ(detail.headlineText(), "7 requests");
    EXPECT_EQ(detail.status(), LightStatus::red);
    // The exact list also proves that groups without data are left out: no AI percentage is set
    // yet, so no stylometric group appears.
    EXPECT_EQ(detail.groupTitles(),
              (std::vector<std::string>{"Summary", "Reasons", "Advice", "Live transmissions"}));
    EXPECT_EQ(detail.groupLines("Reasons"), (std::vector<std::string>{"• Example Analytics", "• Ad pixel"}));
    EXPECT_EQ(detail.groupLines("Live transmissions"),
              std::vector<std::string>{"Tracker requests captured: 2; after cookie refusal: 1."});
    EXPECT_EQ(detail.footer().closeButton().get_label(), "Close");
    EXPECT_EQ(sheet->get_default_widget(), &detail.footer().closeButton());
    EXPECT_FALSE(saveSnapshot(*sheet, "module-detail-sheet").empty());

    // It follows the active tab's result and the language while it is open.
    tab->analysis.modify([&](PageAnalysisResult& a) {
        // A reference into the tab's stored result, so the two changes below reach the entry that
        // the open sheet is showing.
        auto& m = a.modules[SecurityModule::surveillance];
        m.reasons.clear();
        m.fullyAiPercent = 70;
    });
    store->settings->browserLanguage = "ru";
    // Either outcome ends the wait: the sheet closes, or its header turns Russian. The window is
    // tested first because detail belongs to the open sheet and must not be read once that sheet
    // is gone.
    ASSERT_TRUE(waitUntil([&] {
        settle(view);
        return view.detailSheetWindow() == nullptr || detail.headerTitle() == "Слежка и трекеры";
    }));
    // A language change closes a detail the store cleared; reopen it to see the Russian texts.
    store->detailModule = SecurityModule::surveillance;
    settle(view);
    // The view is fetched again because the sheet may have been replaced since detail was taken.
    auto& ru = dynamic_cast<ModuleDetailView&>(view.detailSheetWindow()->content());
    EXPECT_EQ(ru.headerTitle(), "Слежка и трекеры");
    EXPECT_EQ(ru.footer().closeButton().get_label(), "Закрыть");
    store->settings->browserLanguage = "en";
    settle(view);

    // Another tab without an entry: the empty pending result, no groups.
    store->detailModule = SecurityModule::cyberRisks;
    // The first tab is not the one that was given a result, so the sheet has to cope with a module
    // that has no entry there.
    store->select(store->tabs.get()[0]);
    settle(view);
    auto& empty = dynamic_cast<ModuleDetailView&>(view.detailSheetWindow()->content());
    EXPECT_EQ(empty.module(), SecurityModule::cyberRisks);
    EXPECT_EQ(empty.status(), LightStatus::pending);
    EXPECT_EQ(empty.headlineText(), "");
    EXPECT_TRUE(empty.groupTitles().empty());

    // The footer's Close, and the window manager's close, both set the binding back to none.
    click(empty.footer().closeButton());
    settle(view);
    EXPECT_FALSE(store->detailModule.get().has_value());
    EXPECT_EQ(view.detailSheetWindow(), nullptr);
    store->detailModule = SecurityModule::scam;
    settle(view);
    ASSERT_NE(view.detailSheetWindow(), nullptr);
    // The same contract by the other route: close() asks the window itself to close, without going
    // through the footer's button.
    view.detailSheetWindow()->close();
    settle(view);
    EXPECT_FALSE(store->detailModule.get().has_value());
    EXPECT_EQ(view.detailSheetWindow(), nullptr);
}

// Opens the detail of an AI module whose result has only some of its percentages, and checks that
// the rows, the coverage line and the headline still come out complete.
TEST_F(WindowTest, StylometricRowsShowZeroForMissingValues) {
    auto& view = window();
    auto store = view.store();
    auto tab = addPageTab(view, "https://example.org/");
    ModuleResult r;
    r.status = LightStatus::yellow;
    // Only the fully-AI share is set. The hybrid and human shares stay empty and must appear as 0%
    // rows instead of vanishing.
    r.fullyAiPercent = 70;
    r.percent = 70;
    r.sourceCharacterCount = 900;
    r.analyzedCharacterCount = 300;
    tab->analysis.modify([&](PageAnalysisResult& a) { a.modules[SecurityModule::aiPage] = r; });
    store->detailModule = SecurityModule::aiPage;
    settle(view);
    auto& detail = dynamic_cast<ModuleDetailView&>(view.detailSheetWindow()->content());
    // With no summary, reasons or advice in the result, the stylometric group is the only one
    // left.
    EXPECT_EQ(detail.groupTitles(), std::vector<std::string>{"Stylometric probabilities"});
    EXPECT_EQ(detail.groupLines("Stylometric probabilities"),
              (std::vector<std::string>{"Fully AI 70%", "Hybrid / AI edited 0%", "Human 0%"}));
    // 300 analysed characters out of 900 make this a sample, while the headline takes its 70% from
    // percent.
    EXPECT_EQ(detail.coverageText(), "Analyzed sample: 300 of 900 characters (beginning, middle and end)");
    EXPECT_EQ(detail.headlineText(), "70%");
}
