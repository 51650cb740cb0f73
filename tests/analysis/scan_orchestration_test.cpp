/*
 * Checks how a single analysis module is evaluated and how the store schedules, stores or discards
 * such evaluations. The first group of tests calls the evaluator directly: a scripted engine
 * supplies the reply and the test reads the result passed to the callback. The second group goes
 * through the store, where a scan queues work on a hand-driven scheduler, a scheduler turn hands
 * the script to the engine, and the reply waits until the test releases it. In that gap the tests
 * navigate, close or suspend a tab, or switch the language. The order is therefore start, run the
 * scheduler, disturb, answer, check.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "analysis/module_evaluation.hpp"
#include "analysis/telemetry_parser.hpp"
#include "tests/analysis/analysis_fixture.hpp"

using namespace morvela;
using namespace std::chrono_literals;
using test::answer;
namespace E = ModuleEvaluation;

namespace {

// Turns the callback interface into a plain return value. This works only when the reply arrives
// before analyzeModule returns: the lambda writes to a local variable by reference, so an engine
// in deferred mode would call it after that variable is gone. A missing reply fails the test but
// does not stop it; the caller then goes on with a default ModuleResult.
ModuleResult evaluateNow(const std::shared_ptr<BrowserEngine>& engine, const std::weak_ptr<BrowserTab>& tab,
                         SecurityModule m) {
    std::optional<ModuleResult> out;
    E::analyzeModule(engine, tab, m, [&](ModuleResult r) { out = std::move(r); });
    EXPECT_TRUE(out);
    return out.value_or(ModuleResult{});
}

}  // namespace

class ModuleEvaluationTest : public test::AnalysisEnv {};

TEST_F(ModuleEvaluationTest, AnswersBecomeResultsOrPendingFailures) {
    auto tab = openPage("https://shop.example/");
    auto& engine = engineOf(tab);
    struct Case {
        // The reply holds a success flag, an optional text value and an error text. A successful
        // run without text is therefore a case of its own, apart from a failed run.
        BrowserEngine::ScriptResult reply;
        std::string summary;
        std::string advice;
    };
    const std::string couldNot = "Analysis could not be completed.";
    const std::string reload = "Reload the page and try again.";
    const std::string noReply = "Analysis engine did not return a result.";
    // Two kinds of failure are kept apart. A script error, text that is not JSON and a bare number
    // such as 5 count as a failed analysis and advise a reload. An array, an object with only an
    // error field and a success without text count as no result, and their advice is empty.
    const Case cases[] = {
        {answer(R"({"status":"yellow","reasons":["off-platform-redirect"]})"), "Possible scam indicators detected: 1.",
         "Verify the seller and listing independently before paying or sharing personal data."},
        {{false, std::nullopt, "ReferenceError"}, couldNot, reload},
        {answer("not json"), couldNot, reload},
        {answer("5"), couldNot, reload},
        {answer("[1,2]"), noReply, ""},
        {answer(R"({"error":"analysis engine unavailable"})"), noReply, ""},
        {{true, std::nullopt, {}}, noReply, ""},  // a number or nothing at all
    };
    for (const auto& c : cases) {
        engine.onEvaluate = [&](const std::string&) { return c.reply; };
        auto r = evaluateNow(tab->residentEngine, tab, SecurityModule::scam);
        EXPECT_EQ(r.summary, c.summary) << c.summary;
        EXPECT_EQ(r.advice, c.advice) << c.summary;
        // The first row is the one proper answer, recognised by its summary. Every other row must
        // leave the module pending, so a failure is not shown as a verdict.
        if (c.summary != cases[0].summary) {
            EXPECT_EQ(r.status, LightStatus::pending);
        }
    }
    // The script tests for the page object before using it. A page without that object returns the
    // error JSON from the table above, which ends as "did not return a result" instead of a script
    // exception.
    EXPECT_EQ(E::analysisScript(SecurityModule::cyberRisks),
              "window.KestrowaneVeritaglass ? window.KestrowaneVeritaglass.analyzeModule('cyberrisks') : "
              "JSON.stringify({error:'analysis engine unavailable'})");
    // Keys are lower case inside the script, so the lists of evaluated modules in these tests hold
    // "psyops" or "nocode" and not the enum spelling.
    EXPECT_EQ(test::ScriptedEngine::moduleKey(E::analysisScript(SecurityModule::psyOps)), "psyops");
}

TEST_F(ModuleEvaluationTest, TrustedMailDomainShortCutForPhishingOnly) {
    auto tab = openPage("https://example.org/");
    auto& engine = engineOf(tab);
    // The tab was opened on example.org, yet the engine reports a mail host. The green result
    // shows that the engine's current address takes precedence over the tab's, and that a
    // subdomain of a mail domain is accepted.
    engine.url = *Url::parse("https://accounts.mail.gmail.com/inbox");
    auto r = evaluateNow(tab->residentEngine, tab, SecurityModule::phishing);
    EXPECT_EQ(r.status, LightStatus::green);
    EXPECT_EQ(r.score, 0.0);
    EXPECT_EQ(r.percent, 0);
    EXPECT_EQ(r.summary, "Trusted email-service domain. Phishing score: 0%.");
    EXPECT_TRUE(evaluated(tab).empty());
    // On the same mail address another module still runs its script. The empty list before this
    // call and the single "scam" after it show that the phishing call ran none.
    evaluateNow(tab->residentEngine, tab, SecurityModule::scam);
    EXPECT_EQ(evaluated(tab), std::vector<std::string>{"scam"});

    // No address in the web view yet: the tab's own address decides.
    auto mailTab = openPage("https://inbox.ru/");
    engineOf(mailTab).url.reset();
    EXPECT_EQ(evaluateNow(mailTab->residentEngine, mailTab, SecurityModule::phishing).status, LightStatus::green);
    EXPECT_TRUE(evaluated(mailTab).empty());
    // The mail domain has to be the end of the host name. Here gmail.com is only a prefix of a
    // host under evil.example, so the phishing script must run.
    engineOf(tab).url = *Url::parse("https://gmail.com.evil.example/");
    evaluateNow(tab->residentEngine, tab, SecurityModule::phishing);
    EXPECT_EQ(evaluated(tab).back(), "phishing");

    store->settings->browserLanguage = "ru";
    engineOf(mailTab).url = *Url::parse("https://e.inbox.ru/");
    EXPECT_EQ(evaluateNow(mailTab->residentEngine, mailTab, SecurityModule::phishing).summary,
              "Доверенный домен почтового сервиса. Показатель фишинга: 0%.");
}

TEST_F(ModuleEvaluationTest, TabGoneAndLanguageSwitchDuringEvaluation) {
    auto tab = openPage("https://shop.example/");
    auto engine = tab->residentEngine;
    // An empty weak pointer stands in for a tab that was destroyed. The evaluator has to report
    // this through the callback, since a caller waiting for a reply would otherwise get none.
    std::weak_ptr<BrowserTab> gone;
    EXPECT_EQ(evaluateNow(engine, gone, SecurityModule::scam).summary, "Tab unavailable.");

    auto& scripted = static_cast<test::ScriptedEngine&>(*engine);
    // From here on the engine queues its evaluations and answerNext releases them in the order
    // they were asked, which lets the language change fall between question and answer.
    scripted.deferred = true;
    std::vector<ModuleResult> results;
    auto collect = [&](ModuleResult r) { results.push_back(std::move(r)); };
    // Two requests for the same module are not merged: each one keeps its own callback, so two
    // results are expected below.
    E::analyzeModule(engine, tab, SecurityModule::scam, collect);
    E::analyzeModule(engine, tab, SecurityModule::scam, collect);
    store->settings->browserLanguage = "ru";
    scripted.answerNext({false, std::nullopt, "failed"});
    scripted.answerNext(answer(R"({"status":"green"})"));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].summary, "Analysis could not be completed.");  // the language it started in
    EXPECT_EQ(results[1].summary, "Явных признаков мошенничества не обнаружено.");  // the language it lands in
}

TEST_F(ModuleEvaluationTest, AIModulesGoToTheProviderFlow) {
    auto tab = openPage("https://shop.example/");
    std::vector<SecurityModule> asked;
    // The handler belongs to the namespace and not to a tab or engine, so it outlives this test
    // unless removed. It captures a local vector by reference, which makes the removal below
    // necessary. It replies at once because evaluateNow depends on that.
    E::setProviderAnalysis([&](const std::shared_ptr<BrowserEngine>&, const std::weak_ptr<BrowserTab>&,
                               SecurityModule m, E::Reply reply) {
        asked.push_back(m);
        ModuleResult r;
        r.status = LightStatus::yellow;
        reply(r);
    });
    EXPECT_EQ(evaluateNow(tab->residentEngine, tab, SecurityModule::aiSection).status, LightStatus::yellow);
    EXPECT_EQ(asked, std::vector<SecurityModule>{SecurityModule::aiSection});
    // Removing the handler also sets up the second half: with no provider flow installed, an AI
    // module answers as disabled instead of falling back to the page script.
    E::setProviderAnalysis(nullptr);
    auto r = evaluateNow(tab->residentEngine, tab, SecurityModule::aiPage);
    EXPECT_EQ(r.status, LightStatus::disabled);
    EXPECT_EQ(r.summary, "AI analysis is disabled. Enter a token, test the connection, and enable AI analysis.");
    EXPECT_TRUE(evaluated(tab).empty());
}

TEST_F(ModuleEvaluationTest, BundleSurveillanceKeepsTheTabsRefusalViolations) {
    auto tab = openPage("https://shop.example/");
    // The raw string needs its own delimiter J. The payload contains a closing bracket followed by
    // a quote, in "Hotjar (1)", and that pair would end a plain R"( literal early.
    engineOf(tab).onEvaluate = [](const std::string&) { return answer(R"J({"status":"green","reasons":["Hotjar (1)"]})J"); };
    EXPECT_EQ(evaluateNow(tab->residentEngine, tab, SecurityModule::surveillance).status, LightStatus::green);

    // The last argument marks the request as sent after cookie refusal. The script's answer is
    // still green and names only "Hotjar (1)", so the violation can come only from the tab's own
    // transmissions, and it overrides the green status.
    tab->transmissions = {*TelemetryParser::parse("https://in.hotjar.com/x", "POST", "", true)};
    auto r = evaluateNow(tab->residentEngine, tab, SecurityModule::surveillance);
    EXPECT_EQ(r.status, LightStatus::red);
    EXPECT_EQ(r.score, 0.95);
    EXPECT_EQ(r.summary, "Critical risk: 1 transmissions occurred after cookie refusal. 1 third-party requests were observed in total.");
}

class ScanOrchestrationTest : public test::AnalysisEnv {
protected:
    void SetUp() override {
        // Set ahead of the base SetUp, so that the flag is in place for any engine created from
        // then on. With immediate replies there would be no moment at which a scan is under way.
        deferEngines = true;
        AnalysisEnv::SetUp();
        // A handler left installed by another test would reroute the AI modules, and the checks
        // for a missing key would no longer test that state.
        ModuleEvaluation::setProviderAnalysis(nullptr);
    }
    // Gives the same JSON to each waiting evaluation until the queue is empty. The queue is
    // checked again after each reply, so an evaluation queued by a reply is answered too. The
    // default carries one reason, which is why summaries count 1.
    void answerAll(const std::shared_ptr<BrowserTab>& tab, const std::string& json = R"({"status":"red","reasons":["x"]})") {
        auto& e = engineOf(tab);
        while (!e.pending.empty()) e.answerNext(answer(json));
    }
};

TEST_F(ScanOrchestrationTest, AutomaticScansAreStaggeredInWalkOrder) {
    auto tab = openPage("https://shop.example/");
    // Surveillance is listed first but runs last: the scan follows its own module order and not
    // the order of this setting. Start times are 0, 180 and 360 ms after the first turn.
    store->settings->autoScan = {SecurityModule::surveillance, SecurityModule::phishing, SecurityModule::scam};
    store->runAutomaticScans(tab, true);
    EXPECT_TRUE(evaluated(tab).empty());  // nothing before the next turn
    scheduler->runPending();
    EXPECT_EQ(evaluated(tab), std::vector<std::string>{"phishing"});
    // 179 ms and then 1 ms test the exact edge: the second module must not start early, and must
    // start once 180 ms are reached.
    scheduler->advance(179ms);
    EXPECT_EQ(evaluated(tab).size(), 1u);
    scheduler->advance(1ms);
    EXPECT_EQ(evaluated(tab), (std::vector<std::string>{"phishing", "scam"}));
    scheduler->advance(180ms);
    EXPECT_EQ(evaluated(tab), (std::vector<std::string>{"phishing", "scam", "surveillance"}));

    const auto before = tab->analysis->analyzedAt;
    // Moves the clock before answering. Without this a wrongly updated analyzedAt could equal the
    // old value and go unnoticed.
    scheduler->advance(5s);
    answerAll(tab);
    EXPECT_EQ(tab->analysis->result(SecurityModule::scam).summary, "Possible scam indicators detected: 1.");
    EXPECT_EQ(tab->analysis->result(SecurityModule::phishing).status, LightStatus::red);
    EXPECT_EQ(tab->analysis->analyzedAt, before);  // automatic scans leave the time alone
    EXPECT_FALSE(store->analysisInProgress.get());
    EXPECT_EQ(store->detailModule.get(), std::nullopt);
}

TEST_F(ScanOrchestrationTest, SkippedAIModuleStillUsesUpItsPosition) {
    auto tab = openPage("https://shop.example/");
    store->settings->autoScan = {SecurityModule::phishing, SecurityModule::aiPage, SecurityModule::noCode};
    // The second argument says whether AI modules are included. The three positions lie at 0, 180
    // and 360 ms; the AI page module holds the middle one, so nothing new is evaluated at 180 ms
    // and "nocode" follows at 360 ms.
    store->runAutomaticScans(tab, false);
    scheduler->advance(180ms);
    EXPECT_EQ(evaluated(tab), std::vector<std::string>{"phishing"});
    scheduler->advance(180ms);
    EXPECT_EQ(evaluated(tab), (std::vector<std::string>{"phishing", "nocode"}));
    // Without a usable key the AI module is skipped even when AI is included.
    store->runAutomaticScans(tab, true);
    // One second covers all three positions. The second pass adds phishing and nocode again, so
    // the list grows from 2 to 4 entries.
    scheduler->advance(1s);
    EXPECT_EQ(evaluated(tab).size(), 4u);
    EXPECT_EQ(tab->analysis->result(SecurityModule::aiPage), ModuleResult::emptyPending());
}

TEST_F(ScanOrchestrationTest, AutomaticResultsAreDroppedForAnotherPageLanguageOrSleep) {
    store->settings->autoScan = {SecurityModule::scam};
    auto tab = openPage("https://shop.example/");

    // Another page since the scan began: the slow scan of page A never lands on page B.
    store->runAutomaticScans(tab, true);
    scheduler->runPending();
    // The script has already been handed to the engine, so cancelling queued work would not be
    // enough. The red answer that follows has to be recognised as belonging to the earlier page
    // when it arrives.
    tab->resetForNavigation(*Url::parse("https://other.example/"));
    answerAll(tab);
    EXPECT_EQ(tab->analysis->result(SecurityModule::scam), ModuleResult::emptyPending());

    // Language changed while the scan ran.
    store->runAutomaticScans(tab, true);
    scheduler->runPending();
    store->settings->browserLanguage = "ru";
    answerAll(tab);
    EXPECT_EQ(tab->analysis->result(SecurityModule::scam), ModuleResult::emptyPending());

    // Put to sleep while waiting: no engine is built for it and nothing is stored.
    store->settings->autoScan = {SecurityModule::phishing, SecurityModule::scam};
    const auto enginesBefore = engines.size();
    store->runAutomaticScans(tab, true);
    // The tab is suspended before the scheduler has run at all, so both steps wake up to a tab
    // without an engine. They must give up and not create one, which the engine count confirms.
    tab->suspend();
    scheduler->advance(1s);
    EXPECT_EQ(engines.size(), enginesBefore);
    EXPECT_EQ(tab->analysis->result(SecurityModule::scam), ModuleResult::emptyPending());

    // Start pages are never scanned.
    auto start = store->tabs->front();
    // The checks below mean nothing if the first tab is an ordinary page, so the test stops here
    // in that case.
    ASSERT_TRUE(start->isStartPage.get());
    store->runAutomaticScans(start, true);
    store->runScan(SecurityModule::scam, start);
    scheduler->advance(1s);
    EXPECT_EQ(start->residentEngine, nullptr);
    EXPECT_EQ(start->analysis->result(SecurityModule::scam), ModuleResult::emptyPending());
}

TEST_F(ScanOrchestrationTest, ManualScanShowsProgressStoresAndOpensTheDetail) {
    auto tab = openPage("https://shop.example/");
    // Without a named tab the scan goes to the page just opened. The progress text, flag and
    // message are set during the call itself, while the script waits for the next scheduler turn.
    store->runScan(SecurityModule::scam);
    EXPECT_EQ(tab->analysis->result(SecurityModule::scam).summary, "Analysis in progress…");
    EXPECT_TRUE(store->analysisInProgress.get());
    EXPECT_EQ(store->analysisMessage.get(), "Analyzing Scam & Classifieds Fraud…");
    scheduler->runPending();
    ASSERT_EQ(evaluated(tab), std::vector<std::string>{"scam"});
    // Lets time pass between question and answer, so that analyzedAt proves to be the time at
    // which the result is stored and not the time at which the scan began.
    scheduler->advance(3s);
    answerAll(tab);
    EXPECT_EQ(tab->analysis->result(SecurityModule::scam).status, LightStatus::red);
    EXPECT_EQ(tab->analysis->analyzedAt, scheduler->now());
    EXPECT_FALSE(store->analysisInProgress.get());
    EXPECT_EQ(store->detailModule.get(), SecurityModule::scam);
    EXPECT_EQ(store->analysisMessage.get(), "Analyzing Scam & Classifieds Fraud…");  // not cleared

    // Named tab: no detail.
    store->detailModule = std::nullopt;
    store->runScan(SecurityModule::phishing, tab);
    scheduler->runPending();
    answerAll(tab);
    EXPECT_EQ(tab->analysis->result(SecurityModule::phishing).status, LightStatus::red);
    EXPECT_EQ(store->detailModule.get(), std::nullopt);

    store->settings->browserLanguage = "ru";
    scheduler->runPending();
    store->runScan(SecurityModule::scam);
    EXPECT_EQ(store->analysisMessage.get(), "Анализ: Скам и мошенничество…");
    EXPECT_EQ(tab->analysis->result(SecurityModule::scam).summary, "Выполняется анализ…");
}

TEST_F(ScanOrchestrationTest, ManualScanDropsForClosedTabLanguageOrNewPage) {
    auto tab = openPage("https://shop.example/");
    // This copy keeps the engine alive after the tab is destroyed. The reference taken from it
    // below would otherwise dangle when the late answer is released.
    auto engine = tab->residentEngine;
    auto& scripted = engineOf(tab);

    store->runScan(SecurityModule::scam);
    scheduler->runPending();
    store->closeTab(tab);
    std::weak_ptr<BrowserTab> weakTab = tab;
    tab.reset();
    EXPECT_TRUE(weakTab.expired());  // the scan does not keep a closed tab alive
    // The answer reaches a scan whose tab no longer exists. Its result has nowhere to go, but the
    // progress flag must still be cleared, or the interface would show a running analysis forever.
    // The two cases below keep to the same rule.
    scripted.answerNext(answer(R"({"status":"red"})"));
    EXPECT_FALSE(store->analysisInProgress.get());
    EXPECT_EQ(store->detailModule.get(), std::nullopt);

    auto second = openPage("https://second.example/");
    store->runScan(SecurityModule::scam);
    scheduler->runPending();
    second->resetForNavigation(*Url::parse("https://third.example/"));
    answerAll(second);
    EXPECT_FALSE(store->analysisInProgress.get());
    EXPECT_EQ(store->detailModule.get(), std::nullopt);
    EXPECT_EQ(second->analysis->result(SecurityModule::scam), ModuleResult::emptyPending());

    store->runScan(SecurityModule::scam);
    scheduler->runPending();
    store->settings->browserLanguage = "ru";
    answerAll(second);
    EXPECT_FALSE(store->analysisInProgress.get());
    EXPECT_EQ(store->detailModule.get(), std::nullopt);
}

TEST_F(ScanOrchestrationTest, AIWithoutKeyIsDisabledNeverEvaluated) {
    auto tab = openPage("https://shop.example/");
    // A scan without a named tab writes the disabled result at once and opens the settings.
    // Progress is not started, so there is nothing to clear later.
    store->runScan(SecurityModule::aiSection);
    EXPECT_EQ(tab->analysis->result(SecurityModule::aiSection).status, LightStatus::disabled);
    EXPECT_EQ(store->sheet.get(), PresentedSheet::veritaglassSettings);
    EXPECT_FALSE(store->analysisInProgress.get());
    scheduler->runPending();
    EXPECT_TRUE(evaluated(tab).empty());

    // Cleared so that the next check can see whether the scan of a named tab opens the settings
    // again; it must not.
    store->sheet = std::nullopt;
    store->runScan(SecurityModule::aiPage, tab);
    EXPECT_EQ(store->sheet.get(), std::nullopt);

    // Displayed as disabled whatever the tab holds.
    tab->analysis.modify([](PageAnalysisResult& a) { a.modules[SecurityModule::aiPage].status = LightStatus::green; });
    auto shown = store->displayedResult(SecurityModule::aiPage);
    EXPECT_EQ(shown.status, LightStatus::disabled);
    EXPECT_EQ(shown.summary, "AI analysis is disabled. Enter a token, test the connection, and enable AI analysis.");
    store->settings->browserLanguage = "ru";
    EXPECT_EQ(store->displayedResult(SecurityModule::aiSection).summary,
              "ИИ-анализ выключен. Введите токен, проверьте подключение и включите ИИ-анализ.");
    // The counterpart to the check above: a module that needs no key is displayed just as the tab
    // stores it, so the override applies to the AI modules alone.
    tab->analysis.modify([](PageAnalysisResult& a) { a.modules[SecurityModule::scam].status = LightStatus::yellow; });
    EXPECT_EQ(store->displayedResult(SecurityModule::scam).status, LightStatus::yellow);
}

TEST_F(ScanOrchestrationTest, LanguageResetFreshensEveryTabAndRescansAwakePages) {
    store->settings->autoScan = {SecurityModule::phishing, SecurityModule::aiPage, SecurityModule::scam};
    auto awake = openPage("https://a.example/");
    auto sleeping = openPage("https://b.example/");
    sleeping->suspend();
    auto start = store->tabs->front();
    // Puts a red result into an awake page, a sleeping page and the start page. A tab that the
    // reset passes over would still show it below.
    for (const auto& t : {awake, sleeping, start}) {
        t->analysis.modify([](PageAnalysisResult& a) { a.modules[SecurityModule::scam].status = LightStatus::red; });
    }
    // The id tells a new analysis from an old one whose modules were merely emptied.
    const auto oldJob = awake->analysis->jobID;
    const auto enginesBefore = engines.size();

    store->resetAnalysisLanguage();
    for (const auto& t : {awake, sleeping, start}) {
        EXPECT_EQ(t->analysis->modules, allModulesPending());
        EXPECT_EQ(t->analysis->url, t->url->absoluteString());
    }
    EXPECT_NE(awake->analysis->jobID, oldJob);
    scheduler->advance(1s);
    EXPECT_EQ(evaluated(awake), (std::vector<std::string>{"phishing", "scam"}));
    // All three tabs were reset, but only the awake page was scanned again. An unchanged engine
    // count shows that the reset woke no sleeping tab and loaded no start page.
    EXPECT_EQ(engines.size(), enginesBefore);
    answerAll(awake);
    EXPECT_EQ(awake->analysis->result(SecurityModule::scam).status, LightStatus::red);
    EXPECT_EQ(awake->analysis->result(SecurityModule::aiPage), ModuleResult::emptyPending());
}

TEST_F(ScanOrchestrationTest, SurveillanceUpdateAndTrafficCounters) {
    auto tab = openPage("https://a.example/");
    // Two different addresses of one service, neither sent after a refusal. They must be combined
    // into a single reason with a count of 2.
    tab->transmissions = {*TelemetryParser::parse("https://mc.yandex.ru/watch/1", "GET", "", false),
                          *TelemetryParser::parse("https://mc.yandex.ru/watch/2", "GET", "", false)};
    store->updateSurveillance(tab);
    const auto& r = tab->analysis->result(SecurityModule::surveillance);
    EXPECT_EQ(r.trackerRequestCount, 2);
    EXPECT_EQ(r.reasons, std::vector<std::string>{
                             "Yandex Metrika & Webvisor — 2 requests. A third-party service receives page-load data."});

    // A negative amount counts as zero, without spoiling the other direction: -5 and 10 leave 0
    // downloaded and 10 uploaded.
    store->recordTraffic(-5, 10, tab);
    EXPECT_EQ(tab->downloadedBytes.get(), 0);
    EXPECT_EQ(tab->uploadedBytes.get(), 10);
    EXPECT_EQ(store->sessionDownloadedBytes.get(), 0);
    EXPECT_EQ(store->sessionUploadedBytes.get(), 10);
    const int64_t max = std::numeric_limits<int64_t>::max();
    // The upload counters already hold 10, so adding the maximum would overflow a signed 64-bit
    // value. They must stop at the maximum. The download counters start from 0 and reach it
    // exactly.
    store->recordTraffic(max, max, tab);
    EXPECT_EQ(tab->uploadedBytes.get(), max);
    EXPECT_EQ(store->sessionUploadedBytes.get(), max);
    EXPECT_EQ(tab->downloadedBytes.get(), max);
}
