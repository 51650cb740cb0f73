/*
 * Tests one chat request at a time against the loopback AI service, from the exact body sent to
 * the failure reported for each kind of bad answer. The fixture starts a request, spins the loop
 * until the callback has run, and keeps the last result and the number of answers. Cancellation is
 * tried before, during and after a request, and each time exactly one answer may arrive. The two
 * closing groups need no service: they check how values become JSON text and which message the
 * user sees for a failure.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "analysis/ai_provider_access.hpp"
#include "analysis/provider_client.hpp"
#include "core/keychain_store.hpp"
#include "tests/ai/ai_service_env.hpp"
#include "tests/support/test_env.hpp"
#include "workspace/workspace_chat.hpp"

namespace morvela {
namespace {

using Json = nlohmann::json;
using Result = WorkspaceResult<std::string>;
using namespace std::chrono_literals;

// Wraps the given choices in an otherwise well-formed answer, so that a test can spoil just the
// part it is about.
std::string reply(const Json& choices) { return Json{{"id", "x"}, {"choices", choices}}.dump(); }

class WorkspaceChatTest : public test::AIServiceEnv {
protected:
    // Starts one request; `replies` counts its answers.
    void start(const std::string& key = "key-123",
               std::shared_ptr<const WorkspaceCancellation> cancellation = nullptr) {
        // The callback runs later, from the loop, and writes into the fixture. Without a
        // cancellation the request simply cannot be stopped.
        WorkspaceAutomation::chat(key, "SYSTEM", "USER", [this](Result r) {
            ++replies;
            result = std::move(r);
        }, std::move(cancellation));
    }
    // Does not reset `replies`: before a second request in the same test the caller sets it to 0,
    // or the wait ends at once with the old result.
    Result send(const std::string& key = "key-123") {
        start(key);
        EXPECT_TRUE(test::spinUntil([&] { return replies > 0; }));
        return result.value_or(Result{});
    }

    int replies = 0;
    std::optional<Result> result;
};

TEST_F(WorkspaceChatTest, RequestIsBuiltExactly) {
    service.replyWithContent("\n\n  [{\"id\":0,\"value\":\"Anna\"}]\n");
    const std::string userPrompt = "Return ONLY a JSON array.\nPROFILE:\nAnna \"A.\"\nFIELDS DATA:\n[]";
    WorkspaceAutomation::chat("key-123", "You assist a user with forms.", userPrompt, [&](Result r) {
        ++replies;
        result = std::move(r);
    });
    ASSERT_TRUE(test::spinUntil([&] { return replies > 0; }));
    ASSERT_TRUE(result->ok());
    EXPECT_EQ(*result->value, "\n\n  [{\"id\":0,\"value\":\"Anna\"}]\n");  // unchanged, untrimmed

    ASSERT_EQ(service.requests.size(), 1u);
    const auto& r = service.requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/v1/chat/completions");
    EXPECT_EQ(r.headers.at("authorization"), "Bearer key-123");
    EXPECT_EQ(r.headers.at("content-type"), "application/json");
    // The prompt's own line breaks are escaped inside JSON strings, so a raw line break could only
    // come from indented output.
    EXPECT_EQ(r.body.find('\n'), std::string::npos);  // compact
    // Compared as parsed JSON, so the order of the keys does not matter, but a missing or
    // additional key does.
    const Json body = Json::parse(r.body);
    const Json expected = {
        {"model", "meta-models/Muse-Glimmer-30B"},
        {"temperature", 0.2},
        {"max_tokens", 2000},
        {"messages", Json::array({{{"role", "system"}, {"content", "You assist a user with forms."}},
                                  {{"role", "user"}, {"content", userPrompt}}})},
    };
    EXPECT_EQ(body, expected);  // exactly these keys: no response format, no streaming flag
    // Needed besides the comparison above, because the JSON library treats 2000 and 2000.0 as
    // equal.
    EXPECT_TRUE(body["max_tokens"].is_number_integer());
    EXPECT_EQ(WorkspaceAutomation::chatRequestBody("You assist a user with forms.", userPrompt), r.body);
}

TEST_F(WorkspaceChatTest, AnswersOutsideTheExpectedFormFail) {
    const auto server = WorkspaceFailure::of(WorkspaceError::server);
    // Only status 200 is accepted: a 201 fails even with a good body. A body that is no JSON gives
    // kind other, while JSON of the wrong shape is a server error. Empty content is a success, and
    // it is left to the caller to decide what an empty text means.
    struct Case {
        const char* what;
        int status;
        std::string body;
        std::optional<WorkspaceFailure::Kind> failure;  // none: success
    } cases[] = {
        {"401 with an explanation", 401, R"({"error":{"message":"bad key"}})", WorkspaceFailure::Kind::workspace},
        {"500", 500, reply(Json::array({{{"message", {{"content", "x"}}}}})), WorkspaceFailure::Kind::workspace},
        {"201 with a good body", 201, reply(Json::array({{{"message", {{"content", "x"}}}}})),
         WorkspaceFailure::Kind::workspace},
        {"empty choices", 200, reply(Json::array()), WorkspaceFailure::Kind::workspace},
        {"numeric content", 200, reply(Json::array({{{"message", {{"content", 5}}}}})), WorkspaceFailure::Kind::workspace},
        {"choice not an object", 200, reply(Json::array({"x"})), WorkspaceFailure::Kind::workspace},
        {"message missing", 200, reply(Json::array({{{"text", "x"}}})), WorkspaceFailure::Kind::workspace},
        {"top level a list", 200, "[1]", WorkspaceFailure::Kind::workspace},
        {"not JSON", 200, "<html>busy</html>", WorkspaceFailure::Kind::other},
        {"empty content", 200, reply(Json::array({{{"message", {{"content", ""}}}}})), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service.status = c.status;
        service.body = c.body;
        replies = 0;
        const Result r = send();
        if (!c.failure) {
            EXPECT_TRUE(r.ok());
            continue;
        }
        ASSERT_TRUE(r.failure);
        EXPECT_EQ(r.failure->kind, *c.failure);
        if (c.failure == WorkspaceFailure::Kind::workspace) {
            // Compares the whole failure, not just its error, so a bad answer may not carry
            // anything beyond the plain server failure.
            EXPECT_EQ(*r.failure, server);
        }
        // Both kinds lead to the same text, so the user does not see the difference between them.
        EXPECT_EQ(WorkspaceAutomation::message(*r.failure, false), "The service is temporarily unavailable. Retry later.");
    }
}

TEST_F(WorkspaceChatTest, RefusedKeyChangesNothingStored) {
    ASSERT_TRUE(KeychainStore::shared().set("key-123", AIProviderAccess::kKeyAccount));
    // Stores the matching fingerprint, so the key counts as verified beforehand and the last check
    // can show that a 401 did not take this away.
    defaults->set(AIProviderAccess::kFingerprintDefaultsKey, AIProviderAccess::fingerprint("key-123"));
    service.status = 401;
    EXPECT_TRUE(send().failure->is(WorkspaceError::server));
    EXPECT_EQ(KeychainStore::shared().get(AIProviderAccess::kKeyAccount), "key-123");
    EXPECT_TRUE(AIProviderAccess::isVerified("key-123"));
}

TEST_F(WorkspaceChatTest, AKeyThatCannotBeAHeaderIsNeverSent) {
    // An empty key, one of white space only, and one with a line break, which would otherwise
    // begin a second header. All are refused before a connection is made and reported as a server
    // error.
    for (const std::string& key : {std::string(""), std::string("  \n"), std::string("key\r\nX-Injected: 1")}) {
        replies = 0;
        EXPECT_TRUE(send(key).failure->is(WorkspaceError::server));
    }
    EXPECT_TRUE(service.requests.empty());
}

TEST_F(WorkspaceChatTest, TransportFailuresPassThroughAsTheirOwn) {
    // The limits of 200 ms lie far below the service's delay of 3 s, so the request is sure to
    // time out and the test still ends quickly.
    ProviderClient::setLimitsForTesting(200ms, 200ms, 1 << 20);
    service.delay = 3s;
    const Result timedOut = send();
    ASSERT_TRUE(timedOut.failure);
    EXPECT_EQ(timedOut.failure->kind, WorkspaceFailure::Kind::other);
    // The detail may end up in a log or a message, so it must not contain the key.
    EXPECT_EQ(timedOut.failure->detail.find("key-123"), std::string::npos);

    // An address the client refuses to use (plain http off the loopback) sends nothing.
    defaults->set(ProviderClient::kBaseAddressDefaultsKey, "http://example.com");
    replies = 0;
    // Unlike the timeout above, a refused address is reported as a workspace server error and not
    // as kind other.
    EXPECT_TRUE(send().failure->is(WorkspaceError::server));
}

TEST_F(WorkspaceChatTest, CancellationAbortsTheRequestAndAnswersOnce) {
    // The delay is twice the 5 s allowed below, so a request that waited for the service instead
    // of being aborted would fail the time check.
    service.delay = 10s;
    service.replyWithContent("late");
    auto cancellation = std::make_shared<WorkspaceCancellation>();
    const auto began = std::chrono::steady_clock::now();
    start("key-123", cancellation);
    ASSERT_TRUE(test::spinUntil([&] { return !service.requests.empty(); }));
    cancellation->cancel();
    // The second call must have no effect: one cancelled request gives one answer, however often
    // it is stopped.
    cancellation->cancel();
    ASSERT_TRUE(test::spinUntil([&] { return replies > 0; }));
    EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);  // did not wait for the service
    EXPECT_TRUE(result->failure->isCancelled());
    // The condition is never true, so this just keeps the loop running for 300 ms and gives a
    // surplus answer the chance to arrive.
    test::spinUntil([] { return false; }, 300ms);
    EXPECT_EQ(replies, 1);
}

TEST_F(WorkspaceChatTest, AStoppedRunSendsNothingAndALateStopChangesNothing) {
    auto stopped = std::make_shared<WorkspaceCancellation>();
    // Cancelled before the request starts. The caller still gets its answer through the callback,
    // but nothing may reach the service.
    stopped->cancel();
    start("key-123", stopped);
    EXPECT_EQ(replies, 0);  // never from inside the call
    ASSERT_TRUE(test::spinUntil([&] { return replies > 0; }));
    EXPECT_TRUE(result->failure->isCancelled());
    EXPECT_TRUE(service.requests.empty());

    service.replyWithContent("done");
    auto running = std::make_shared<WorkspaceCancellation>();
    replies = 0;
    start("key-123", running);
    ASSERT_TRUE(test::spinUntil([&] { return replies > 0; }));
    // The answer is already in, so stopping now must neither call the callback again nor replace
    // the result.
    running->cancel();
    test::spinUntil([] { return false; }, 200ms);
    EXPECT_EQ(replies, 1);
    EXPECT_EQ(result->value, "done");
}

TEST(WorkspaceJSON, WritesCompactTextsAndRefusesBrokenText) {
    const auto quoted = WorkspaceAutomation::json("say \"hi\"\nbye");
    ASSERT_TRUE(quoted.ok());
    EXPECT_EQ(*quoted.value, R"("say \"hi\"\nbye")");
    EXPECT_EQ(Json::parse(*quoted.value), "say \"hi\"\nbye");

    // Holds a nested list, a label outside ASCII, a boolean and a fraction. The result must equal
    // dump(), which leaves such letters as UTF-8 instead of escaping them.
    const Json object = {{"fields", Json::array({{{"id", 0}, {"label", "Имя"}}})}, {"ok", true}, {"n", 2.5}};
    EXPECT_EQ(WorkspaceAutomation::json(object).value, object.dump());
    EXPECT_EQ(WorkspaceAutomation::json(Json(7)).value, "7");

    // A lone ff byte is not valid UTF-8. The library throws when it has to write such text, and
    // the caller must get a failure instead of the exception.
    const auto broken = WorkspaceAutomation::json(std::string("\xff", 1));
    ASSERT_TRUE(broken.failure);
    EXPECT_EQ(broken.failure->kind, WorkspaceFailure::Kind::other);
}

TEST(WorkspaceMessages, EveryFailureHasItsTextInBothLanguages) {
    const std::string unavailableEn = "The service is temporarily unavailable. Retry later.";
    const std::string unavailableRu = "Сервис временно недоступен. Повторите позже.";
    // The last case carries an internal detail, "script exception: boom", and expects the general
    // text: details of this kind do not reach the user.
    struct Case {
        WorkspaceFailure failure;
        std::string en, ru;
    } cases[] = {
        {WorkspaceFailure::of(WorkspaceError::server), unavailableEn, unavailableRu},
        {WorkspaceFailure::of(WorkspaceError::noKey),
         "Turn on Halcyra AI in the workspace and make sure a verified AI access token is saved in the analysis "
         "settings.",
         "Включите Halcyra AI в рабочем пространстве и убедитесь, что в настройках анализа сохранён проверенный "
         "токен доступа к ИИ."},
        {WorkspaceFailure::of(WorkspaceError::challenge), "CAPTCHA: complete the challenge yourself and retry.",
         "CAPTCHA: пройдите проверку самостоятельно и повторите действие."},
        {WorkspaceFailure::of(WorkspaceError::pageChanged), "The page changed. Retry after loading.",
         "Страница изменилась. Повторите действие после загрузки."},
        {WorkspaceFailure::of(WorkspaceError::noFields), "No eligible fields found.", "Подходящие поля не найдены."},
        {WorkspaceFailure::cancelled(), "Stopped.", "Остановлено."},
        {WorkspaceFailure::other("script exception: boom"), unavailableEn, unavailableRu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.en);
        EXPECT_EQ(WorkspaceAutomation::message(c.failure, false), c.en);
        EXPECT_EQ(WorkspaceAutomation::message(c.failure, true), c.ru);
        // message() also takes a bare error. That only has a meaning for kind workspace, since the
        // other kinds are not described by their error.
        if (c.failure.kind == WorkspaceFailure::Kind::workspace) {
            EXPECT_EQ(WorkspaceAutomation::message(c.failure.error, true), c.ru);
        }
    }
}

}  // namespace
}  // namespace morvela
