/*
 * Routes one module's evaluation to whatever can answer it and shapes the outcome, failures
 * included, into a ModuleResult. AI modules go to a replaceable hook, phishing on a listed mail
 * host is settled locally, and other requests run a script in the engine, whose string reply is
 * parsed as JSON and passed to the formatter. The checks run in a fixed order: tab, AI, engine,
 * mail host, script. The shared state is the installed hook and the language setting, which is
 * read at the start and again when a verdict is formatted.
 */
#include "analysis/module_evaluation.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "analysis/ai_page_analysis.hpp"
#include "analysis/result_formatter.hpp"
#include "analysis/trusted_email_domains.hpp"
#include "core/app_language.hpp"
#include "core/browser_tab.hpp"
#include "core/settings_store.hpp"

namespace morvela {

namespace {

// Built on the first call, so the hook is ready however early it is needed. Returning a reference
// lets setProviderAnalysis replace the very object that analyzeModule reads.
ModuleEvaluation::ProviderAnalysis& providerAnalysis() {
    static ModuleEvaluation::ProviderAnalysis analysis =
        [](const std::shared_ptr<BrowserEngine>& engine, const std::weak_ptr<BrowserTab>& tab, SecurityModule module,
           ModuleEvaluation::Reply reply) { analyzeWithProvider(engine, tab, module, std::move(reply)); };
    return analysis;
}

std::string currentLanguage() { return SettingsStore::shared()->browserLanguage.get(); }

// Status, score and percent keep ModuleResult's defaults; only the texts are set.
ModuleResult pendingResult(std::string summary, std::string advice = {}) {
    ModuleResult r;
    r.summary = std::move(summary);
    r.advice = std::move(advice);
    return r;
}

ModuleResult tabGone(bool ru) { return pendingResult(ru ? "Вкладка недоступна." : "Tab unavailable."); }

ModuleResult couldNotComplete(bool ru) {
    return pendingResult(ru ? "Не удалось выполнить анализ." : "Analysis could not be completed.",
                         ru ? "Обновите страницу и повторите попытку." : "Reload the page and try again.");
}

ModuleResult noUsableReply(bool ru) {
    return pendingResult(ru ? "Модуль анализа не вернул результат." : "Analysis engine did not return a result.");
}

// The score, the percent and the 0% written in both texts state the same figure and have to change
// together.
ModuleResult trustedDomain(bool ru) {
    ModuleResult r;
    r.status = LightStatus::green;
    r.score = 0.0;
    r.percent = 0;
    r.summary = ru ? "Доверенный домен почтового сервиса. Показатель фишинга: 0%."
                   : "Trusted email-service domain. Phishing score: 0%.";
    return r;
}

// The module's key as the bundle knows it: the raw value in lower case.
std::string moduleKey(SecurityModule module) {
    std::string key(rawValue(module));
    // The lambda takes an unsigned char because tolower is undefined for negative char values.
    // "CyberRisks" becomes "cyberrisks".
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

// Runs when the answer arrives, so transmissions recorded while the script was running count too.
// It sees just what the tab's list still holds, and a tab closed meanwhile gives 0.
int violations(const std::weak_ptr<BrowserTab>& weakTab) {
    auto tab = weakTab.lock();
    if (!tab) return 0;
    const auto& list = tab->transmissions.get();
    return static_cast<int>(std::count_if(list.begin(), list.end(),
                                          [](const auto& t) { return t.transmittedAfterConsentDenial; }));
}

// Turns the bundle's answer into the module's result. Failure texts use the language noted when
// the evaluation started; a formatted verdict uses the language of the moment it arrives.
ModuleResult resultFromAnswer(const BrowserEngine::ScriptResult& answer, SecurityModule module, bool ru,
                              const std::weak_ptr<BrowserTab>& tab) {
    if (!answer.ok) return couldNotComplete(ru);
    if (!answer.string) return noUsableReply(ru);
    // With exceptions off, bad JSON comes back as a discarded value. Broken text and a bare number
    // such as 5 both end as "could not complete", while an array or an object with an "error" key
    // ends as "did not return a result".
    const auto verdict = nlohmann::json::parse(*answer.string, nullptr, /*allow_exceptions=*/false);
    if (verdict.is_discarded() || !(verdict.is_object() || verdict.is_array())) return couldNotComplete(ru);
    if (!verdict.is_object() || verdict.contains("error")) return noUsableReply(ru);
    const int afterRefusal = module == SecurityModule::surveillance ? violations(tab) : 0;
    return AnalysisResultFormatter::result(verdict, module, currentLanguage(), afterRefusal);
}

}  // namespace

namespace ModuleEvaluation {

// When the bundle is absent the script still returns a JSON object with "error", which
// resultFromAnswer turns into noUsableReply. The key needs no escaping inside the quotes because
// it comes from the fixed table of letters-only raw names.
std::string analysisScript(SecurityModule module) {
    return "window.KestrowaneVeritaglass ? window.KestrowaneVeritaglass.analyzeModule('" + moduleKey(module) +
           "') : JSON.stringify({error:'analysis engine unavailable'})";
}

void setProviderAnalysis(ProviderAnalysis analysis) { providerAnalysis() = std::move(analysis); }

void analyzeModule(const std::shared_ptr<BrowserEngine>& engine, const std::weak_ptr<BrowserTab>& weakTab,
                   SecurityModule module, Reply reply) {
    const std::string language = currentLanguage();
    const bool ru = isRussian(language);
    auto tab = weakTab.lock();
    if (!tab) return reply(tabGone(ru));

    // Handled ahead of the engine check, so a null engine is passed on to the flow instead of
    // ending here as a failure.
    if (isAIAnalysis(module)) {
        // Copy: the flow may replace the installed hook while it runs.
        if (auto flow = providerAnalysis()) return flow(engine, weakTab, module, std::move(reply));
        return reply(aiUnavailableResult(language));
    }
    if (!engine) return reply(couldNotComplete(ru));

    if (module == SecurityModule::phishing) {
        auto current = engine->currentURL();
        // The engine's current address wins; the tab's stored one is used when the engine has no
        // address or one without a host.
        const std::string host =
            current && !current->host().empty() ? current->host() : tab->url.get().host();
        if (TrustedEmailDomains::contains(host)) return reply(trustedDomain(ru));
    }
    tab.reset();  // the evaluation holds the tab weakly

    // The callback holds no strong reference to the tab, so the tab can be destroyed while the
    // script runs. The reply is still called then, with a violation count of 0 for surveillance.
    engine->evaluate(analysisScript(module),
                     [weakTab, module, ru, reply = std::move(reply)](BrowserEngine::ScriptResult answer) {
                         reply(resultFromAnswer(answer, module, ru, weakTab));
                     });
}

}  // namespace ModuleEvaluation

ModuleResult aiUnavailableResult(const std::string& language) {
    ModuleResult r;
    r.status = LightStatus::disabled;
    r.summary = tr(language,
                   "AI analysis is disabled. Enter a token, test the connection, and enable AI analysis.",
                   "ИИ-анализ выключен. Введите токен, проверьте подключение и включите ИИ-анализ.");
    return r;
}

}  // namespace morvela
