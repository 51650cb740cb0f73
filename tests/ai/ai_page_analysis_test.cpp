#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/ai_page_analysis.hpp"
#include "analysis/ai_provider_access.hpp"
#include "analysis/provider_client.hpp"
#include "core/keychain_store.hpp"
#include "core/settings_store.hpp"
#include "platform/secret_store.hpp"
#include "tests/ai/ai_service_env.hpp"
#include "tests/support/fake_engine.hpp"
#include "tests/support/test_env.hpp"

namespace morvela {
namespace {

using nlohmann::json;
using Script = BrowserEngine::ScriptResult;
namespace Page = AIPageAnalysis;

// A script that finished and returned text. Its counterpart below failed and carries a message but
// no text. Some tests also build a third form by hand, a script that succeeded without returning a
// string, which the flow has to treat as unusable.
Script answer(const std::string& text) { return Script{true, text, {}}; }
Script thrown(const std::string& message) { return Script{false, std::nullopt, message}; }

// The one shape of answer that lets the flow go on: status "ok" together with a boolean false.
const Script kNoSensitiveField = answer(R"({"status":"ok","sensitive":false})");
// The percent equals the fullyAi and hybrid shares together, 50 + 25 = 75, and the three shares
// add up to 100. A reply of 75 is expected to come out red, while the 20 used in the Russian test
// comes out green.
const char* kVerdict = R"({"percent":75,"breakdown":{"fullyAi":50,"hybrid":25,"human":25},"reasons":["Even rhythm"],"summary":"Likely generated."})";

// A page as the flow sees it: scripted answers to its scripts, and a log of what it was asked.
class AIFlowTest : public test::AIServiceEnv {
protected:
    // The base set-up runs first because the lines after it use what it prepares. The in-memory
    // secret store has to be installed before a test calls `verifyKey`, which writes straight into
    // it.
    void SetUp() override {
        AIServiceEnv::SetUp();
        secrets = std::make_shared<MemorySecretStore>();
        setSystemSecretStore(secrets);
        service.replyWithContent(kVerdict);
        // This writer and the engine's handler capture the fixture itself, so the writer, which is
        // registered globally, is cleared in `TearDown` before the fixture goes away.
        Page::setClipboardWriter([this](const std::string& text) { clipboard = text; });
        engine = std::make_shared<test::FakeEngine>();
        engine->onEvaluate = [this](const std::string& script) { return page(script); };
    }
    void TearDown() override {
        Page::setClipboardWriter(nullptr);
        setSystemSecretStore(nullptr);
        AIServiceEnv::TearDown();
    }

    // Sets up the three things that make a key ready: the key in the secret store, a fingerprint
    // made from that same key in the defaults, and the enabled switch. It can be called again to
    // restore a key that the flow has dropped.
    void verifyKey(const std::string& key = "tok-123") {
        secrets->items[{KeychainStore::service, AIProviderAccess::kKeyAccount}] = key;
        defaults->set(AIProviderAccess::kFingerprintDefaultsKey, AIProviderAccess::fingerprint(key));
        SettingsStore::shared()->aiProviderEnabled = true;
    }
    void setLanguage(const std::string& language) { SettingsStore::shared()->browserLanguage = language; }

    // Stands in for the page. The fixed scripts are recognised by exact equality, so they must
    // reach the engine unaltered; overlay calls vary with their phase and text and are recognised
    // by their opening characters.
    Script page(const std::string& script) {
        const std::string overlayPrefix = "window.VeritaglassOverlay && window.VeritaglassOverlay.show('";
        if (script == Page::kSensitiveFieldCheckScript) {
            log.push_back("check");
            return sensitiveAnswer;
        }
        if (script == Page::kPageCopyScript) {
            log.push_back("copy page");
            return copyAnswer;
        }
        if (script == Page::kSelectionCopyScript) {
            log.push_back("copy selection");
            return copyAnswer;
        }
        if (script == Page::kClosingOverlayScript) {
            // Answering with a failure here makes each run that closes the overlay also prove that
            // a broken overlay does not change the result.
            log.push_back("overlay done");
            return thrown("overlay failures are ignored");
        }
        if (script.starts_with(overlayPrefix)) {
            // Splits a call such as show('copied', "Done") into its parts: the phase runs up to
            // the closing quote, and the literal starts three characters later, after the quote,
            // comma and space. The length subtracts 4 to drop those three and the final bracket,
            // leaving "Done" with its quotes, which is parsed as JSON.
            const auto quote = script.find("', ", overlayPrefix.size());
            const std::string phase = script.substr(overlayPrefix.size(), quote - overlayPrefix.size());
            const std::string literal = script.substr(quote + 3, script.size() - quote - 4);
            log.push_back("overlay " + phase + " " + json::parse(literal).get<std::string>());
            return answer("");
        }
        // A script the fake doesn't know leaves an entry of its own, so a test that compares the
        // whole log fails when the flow starts running something new.
        log.push_back("other");
        return thrown("unexpected script");
    }

    // Runs one analysis to its end, pumping events until the callback delivers. If no result
    // arrives, the expectation fails and a default result is returned, so the caller's own checks
    // still run instead of reading an empty optional.
    ModuleResult run(SecurityModule module) {
        std::optional<ModuleResult> out;
        analyzeWithProvider(engine, {}, module, [&](ModuleResult r) { out = std::move(r); });
        EXPECT_TRUE(test::spinUntil([&] { return out.has_value(); }));
        return out.value_or(ModuleResult{});
    }

    // Builds the JSON that the copy scripts return. The selection flag is separate from the text
    // because the flow looks at both.
    static std::string copied(const std::string& text, bool hasSelection = true) {
        return json{{"text", text}, {"copiedByPage", true}, {"hasSelection", hasSelection}}.dump();
    }

    std::shared_ptr<MemorySecretStore> secrets;
    std::shared_ptr<test::FakeEngine> engine;
    // By default the check finds nothing and the copy succeeds, so a test overrides just the
    // answer it is about.
    Script sensitiveAnswer = kNoSensitiveField;
    Script copyAnswer = answer(copied("Page text.\n"));
    std::vector<std::string> log;
    // Stays empty until the flow writes to it, which tells "nothing was copied" apart from "an
    // empty string was copied".
    std::optional<std::string> clipboard;
};

// The expected messages are spelled out here in both languages, so a change of wording in the flow
// shows up as a failing test.
const char* kNoKeyEn = "AI analysis is disabled. Enter a token, test the connection, and enable AI analysis.";
const char* kNoKeyRu = "ИИ-анализ выключен. Введите токен, проверьте подключение и включите ИИ-анализ.";
const char* kBlockedEn =
    "AI analysis was blocked because the page contains a password or one-time-code field. No page text was sent.";
const char* kBlockedRu =
    "ИИ-анализ заблокирован: на странице есть поле пароля или одноразового кода. Текст страницы не отправлялся.";
const char* kFailureEn = "AI analysis could not be completed because of a provider connection or response error.";
const char* kFailureRu = "ИИ-анализ не выполнен из-за ошибки подключения или ответа провайдера.";
const char* kFailureAdviceEn = "Check the token and connection in Veritaglass Settings.";
const char* kFailureAdviceRu = "Проверьте токен и подключение в настройках Veritaglass.";

// The key is checked before anything else: with none set up, the engine gets no call at all, not
// even the sensitive-field check, and the service gets no request.
TEST_F(AIFlowTest, WithoutAVerifiedKeyThePageIsNotTouched) {
    for (const char* language : {"en", "ru"}) {
        setLanguage(language);
        for (auto module : {SecurityModule::aiPage, SecurityModule::aiSection}) {
            const auto r = run(module);
            EXPECT_EQ(r.status, LightStatus::disabled);
            // The language is a C string, so it is wrapped in a std::string to compare characters;
            // comparing with == directly would compare addresses.
            EXPECT_EQ(r.summary, std::string(language) == "ru" ? kNoKeyRu : kNoKeyEn);
            EXPECT_EQ(r.advice, "");
            EXPECT_EQ(r.score, std::nullopt);
        }
    }
    EXPECT_TRUE(engine->calls.empty());
    EXPECT_TRUE(service.requests.empty());
}

// The check fails closed. Both the status and the boolean are required: the text "false", a
// missing status and a missing flag each count as a refusal, exactly like a field that was found.
// The nine answers run for two modules in two languages, 36 runs in all.
TEST_F(AIFlowTest, PagesWithSensitiveFieldsOrAFailingCheckAreRefused) {
    verifyKey();
    // What the check may answer on a login page, an open shadow root with a one-time-code input,
    // a cross-origin frame, or a page where the check broke: anything but an explicit "none".
    const Script answers[] = {
        answer(R"({"status":"ok","sensitive":true})"),
        answer(R"({"status":"error","error":"boom"})"),
        answer(R"({"status":"ok","sensitive":"false"})"),
        answer(R"({"status":"ok"})"),
        answer(R"({"sensitive":false})"),
        answer("false"),
        answer("not json"),
        Script{true, std::nullopt, {}},
        thrown("SecurityError"),
    };
    for (const char* language : {"en", "ru"}) {
        setLanguage(language);
        for (const auto& a : answers) {
            sensitiveAnswer = a;
            for (auto module : {SecurityModule::aiPage, SecurityModule::aiSection}) {
                log.clear();
                const auto r = run(module);
                EXPECT_EQ(r.status, LightStatus::disabled);
                EXPECT_EQ(r.summary, std::string(language) == "ru" ? kBlockedRu : kBlockedEn) << a.string.value_or("");
                EXPECT_EQ(log, std::vector<std::string>{"check"});  // nothing copied, no overlay
            }
        }
    }
    // Checked once after the loops, since neither the clipboard nor the request list is reset in
    // between; a single leak in one of the runs would show here.
    EXPECT_EQ(clipboard, std::nullopt);
    EXPECT_TRUE(service.requests.empty());
}

// An expired engine pointer gets the same refusal as a page with a sensitive field. The callback
// must come before `analyzeWithProvider` returns, because the test asserts on the result without
// waiting.
TEST_F(AIFlowTest, ATabGoneBeforeTheCheckIsRefusedToo) {
    verifyKey();
    std::optional<ModuleResult> out;
    analyzeWithProvider(std::weak_ptr<BrowserEngine>(), {}, SecurityModule::aiPage,
                        [&](ModuleResult r) { out = std::move(r); });
    ASSERT_TRUE(out);
    EXPECT_EQ(out->summary, kBlockedEn);
}

TEST_F(AIFlowTest, WholePageFlowInPhaseOrder) {
    verifyKey();
    copyAnswer = answer(copied("  Whole page text.\n"));
    const auto r = run(SecurityModule::aiPage);
    // The "copied" note must follow the copy itself, and closing the overlay comes last. Each
    // overlay entry joins the phase name with the text shown.
    EXPECT_EQ(log, (std::vector<std::string>{"check", "overlay selecting 📋 Selecting the entire page (Ctrl+A)…",
                                             "copy page", "overlay copied ✓ Entire page copied (Ctrl+C)",
                                             "overlay analyzing 🤖 AI is analyzing the copied text…",
                                             "overlay done"}));
    EXPECT_EQ(r.status, LightStatus::red);
    EXPECT_EQ(r.percent, 75);
    EXPECT_EQ(r.scope, "page");
    EXPECT_EQ(r.summary, "Likely generated.");
    EXPECT_EQ(clipboard, "  Whole page text.\n");  // exactly as copied, not trimmed
    ASSERT_EQ(service.requests.size(), 1u);
    EXPECT_EQ(service.requests[0].headers.at("authorization"), "Bearer tok-123");
    // Message 0 holds the system prompt and message 1 the page text. The scope line leads message
    // 1, and the copied text closes it between its markers, trimmed of the spaces and newline that
    // the clipboard keeps.
    const std::string content = json::parse(service.requests[0].body)["messages"][1]["content"];
    EXPECT_TRUE(content.starts_with("ANALYSIS_SCOPE: FULL_PAGE_COPY\n"));
    EXPECT_TRUE(content.ends_with("\n<UNTRUSTED_TEXT>\nWhole page text.\n</UNTRUSTED_TEXT>"));
}

// A passage has no "selecting" phase, since the user has already made the selection, so the first
// overlay entry comes after the copy. Summary and reasons come from the service's reply, which is
// in Russian here; the advice is not in that reply and must be added by the flow in the chosen
// language.
TEST_F(AIFlowTest, PassageFlowWithASelectionInRussian) {
    verifyKey();
    setLanguage("ru");
    service.replyWithContent(
        R"({"percent":20,"breakdown":{"fullyAi":10,"hybrid":10,"human":80},"reasons":["Живой голос"],"summary":"Скорее человек."})");
    copyAnswer = answer(copied("выделенный фрагмент"));
    const auto r = run(SecurityModule::aiSection);
    EXPECT_EQ(log, (std::vector<std::string>{"check", "copy selection",
                                             "overlay copied ✓ Выделенный фрагмент скопирован (Ctrl+C)",
                                             "overlay analyzing 🤖 ИИ анализирует скопированный текст…",
                                             "overlay done"}));
    EXPECT_EQ(r.status, LightStatus::green);
    EXPECT_EQ(r.scope, "section");
    EXPECT_EQ(r.summary, "Скорее человек.");
    EXPECT_EQ(r.reasons, std::vector<std::string>{"Живой голос"});
    EXPECT_EQ(r.advice, "Вероятностная стилометрическая оценка, а не доказательство авторства.");
    EXPECT_EQ(clipboard, "выделенный фрагмент");
    const std::string body = service.requests.at(0).body;
    EXPECT_TRUE(json::parse(body)["messages"][1]["content"].get<std::string>().starts_with(
        "ANALYSIS_SCOPE: SELECTED_SECTION\n"));
    // The prompt depends on the language too, so the setting has to reach the request as well as
    // the displayed messages.
    EXPECT_EQ(json::parse(body)["messages"][0]["content"], ProviderClient::systemPrompt("ru"));
}

// Four ways to have nothing to analyse: no selection, a selection of white space alone, text
// reported without a selection, and an empty whole page. In the third the flag outweighs the text.
// All end as pending, with the overlay closed even where it was never shown, and with the
// clipboard untouched.
TEST_F(AIFlowTest, NothingSelectedAsksForASelection) {
    verifyKey();
    const struct {
        SecurityModule module;
        std::string copy;
        std::vector<std::string> log;
    } cases[] = {
        {SecurityModule::aiSection, copied("", false), {"check", "copy selection", "overlay done"}},
        {SecurityModule::aiSection, copied(" \n\t ", true), {"check", "copy selection", "overlay done"}},
        {SecurityModule::aiSection, copied("text", false), {"check", "copy selection", "overlay done"}},
        {SecurityModule::aiPage, copied("", true),
         {"check", "overlay selecting 📋 Selecting the entire page (Ctrl+A)…", "copy page", "overlay done"}},
    };
    for (const char* language : {"en", "ru"}) {
        setLanguage(language);
        const bool ru = std::string(language) == "ru";
        for (const auto& c : cases) {
            // The expected log for this case holds the English overlay text, so it is compared in
            // the English round alone.
            if (ru && c.module == SecurityModule::aiPage) continue;  // the overlay text differs
            log.clear();
            copyAnswer = answer(c.copy);
            const auto r = run(c.module);
            EXPECT_EQ(r.status, LightStatus::pending);
            EXPECT_EQ(r.summary, ru ? "Сначала выделите текст на странице. Будет проанализировано только текущее выделение."
                                    : "Select text on the page first. Only the current selection will be analyzed.");
            EXPECT_EQ(r.advice, ru ? "Выделите нужный фрагмент и снова нажмите «AI Sec»."
                                   : "Select the required passage and click AI Sec again.");
            EXPECT_EQ(log, c.log) << c.copy;
        }
    }
    EXPECT_EQ(clipboard, std::nullopt);
    EXPECT_TRUE(service.requests.empty());
}

// Here the copy itself is unusable, unlike the previous test, where it was readable but held
// nothing. "[1,2]" is valid JSON yet not an object, so it belongs with the failures. No request is
// made, and the stored key must survive because the fault says nothing about the key.
TEST_F(AIFlowTest, UnreadableCopiesEndInTheFailureResultAndKeepTheKey) {
    verifyKey();
    const Script copies[] = {thrown("copy_engine_unavailable"), answer("not json"), answer("[1,2]"),
                             Script{true, std::nullopt, {}}};
    for (const auto& c : copies) {
        copyAnswer = c;
        log.clear();
        const auto r = run(SecurityModule::aiPage);
        EXPECT_EQ(r.status, LightStatus::disabled);
        EXPECT_EQ(r.summary, kFailureEn);
        EXPECT_EQ(r.advice, kFailureAdviceEn);
        EXPECT_EQ(log.back(), "overlay done");
    }
    EXPECT_EQ(AIProviderAccess::currentKeyIfReady(), "tok-123");
    // The copy error only routes the flow; its own text names the fault in both languages.
    EXPECT_EQ(BrowserEngine::description(BrowserEngine::CopyError::invalidResult, "en"),
              "The page did not return copied text.");
    EXPECT_EQ(BrowserEngine::description(BrowserEngine::CopyError::invalidResult, "ru"),
              "Страница не вернула скопированный текст.");
    EXPECT_TRUE(service.requests.empty());
}

// A failing service must still yield a normal result and close the overlay. Just 401 and 403,
// which reject the token itself, also drop the key and switch the feature off; rate limits, server
// errors, bad bodies and time-outs leave both in place.
TEST_F(AIFlowTest, ServiceFailuresGiveTheFailureResultInBothLanguages) {
    const struct {
        const char* name;
        int status;
        std::string body;
        std::chrono::milliseconds delay;
        bool forgetsKey;
    } cases[] = {
        {"401", 401, "{}", {}, true},
        {"403", 403, "{}", {}, true},
        {"429", 429, "{}", {}, false},
        {"500", 500, "{}", {}, false},
        {"malformed JSON", 200, "{\"choices\":", {}, false},
        {"empty object", 200, "{}", {}, false},
        {"huge body", 200, std::string(2 << 20, 'x'), {}, false},
        {"slow reply", 200, "{}", std::chrono::milliseconds(4000), false},
    };
    for (const char* language : {"en", "ru"}) {
        const bool ru = std::string(language) == "ru";
        for (const auto& c : cases) {
            // Repeated for each case because the 401 and 403 cases remove the key; without it the
            // cases after them would stop at the missing-key message and send nothing.
            verifyKey();
            setLanguage(language);
            service.status = c.status;
            service.body = c.body;
            service.delay = c.delay;
            // Only the slow reply meets a shortened time-out; the others get the usual one.
            if (c.delay.count() > 0) {
                // A quarter of the 4000 ms delay gives limits of 1000 ms, so the flow gives up
                // well before the reply is due.
                ProviderClient::setLimitsForTesting(c.delay / 4, c.delay / 4, 1 << 20);
            } else {
                ProviderClient::resetLimitsForTesting();
            }
            log.clear();
            // The fixture's default copy, "Page text." with a selection, carries the passage flow
            // as far as the request, so the service is what fails.
            const auto r = run(SecurityModule::aiSection);
            EXPECT_EQ(r.status, LightStatus::disabled) << c.name;
            EXPECT_EQ(r.summary, ru ? kFailureRu : kFailureEn) << c.name;
            EXPECT_EQ(r.advice, ru ? kFailureAdviceRu : kFailureAdviceEn) << c.name;
            EXPECT_EQ(log.back(), "overlay done") << c.name;
            EXPECT_EQ(AIProviderAccess::currentKeyIfReady().has_value(), !c.forgetsKey) << c.name;
            EXPECT_EQ(SettingsStore::shared()->aiProviderEnabled.get(), !c.forgetsKey) << c.name;
        }
    }
}

// The result is a double-quoted literal: quotes, backslashes and newlines are escaped, while
// single quotes, a closing script tag and non-ASCII text pass through unchanged. Bytes that are
// not valid UTF-8 give an empty literal rather than an error.
TEST(AIPageScripts, ScriptStringLiteral) {
    EXPECT_EQ(javaScriptString("plain"), "\"plain\"");
    EXPECT_EQ(javaScriptString("a\"b\\c\n'</script>"), "\"a\\\"b\\\\c\\n'</script>\"");
    EXPECT_EQ(javaScriptString("Привет 📋"), "\"Привет 📋\"");
    EXPECT_EQ(javaScriptString(std::string("\xff\xfe", 2)), "\"\"");
}

// Anything but a JSON object gives no payload, which the flow reports as a failure. Within an
// object, a missing or wrongly typed field falls back to its default: empty text, and a selection
// assumed present. So "{}" is a readable copy with nothing in it and leads to the request for a
// selection instead. Text is kept untrimmed at this stage.
TEST(AIPageScripts, CopyPayload) {
    using P = Page::CopyPayload;
    const struct {
        Script value;
        std::optional<P> payload;
    } cases[] = {
        {thrown("x"), std::nullopt},
        {Script{true, std::nullopt, {}}, std::nullopt},
        {answer("not json"), std::nullopt},
        {answer("[1]"), std::nullopt},
        {answer("\"text\""), std::nullopt},
        {answer("{}"), P{"", true}},
        {answer(R"({"text":5,"hasSelection":"no","copiedByPage":true})"), P{"", true}},
        {answer(R"({"text":" x ","hasSelection":false})"), P{" x ", false}},
    };
    for (const auto& c : cases) EXPECT_EQ(Page::copyPayload(c.value), c.payload) << c.value.string.value_or("-");
}

}  // namespace
}  // namespace morvela
