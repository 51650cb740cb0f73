/*
 * Makes the workspace's single chat request and turns whatever comes back into a text or a
 * failure. chat() builds the body with chatRequestBody(), posts it through ProviderClient and ties
 * the returned abort function to the run's cancellation. When the exchange ends, outcomeOf() sorts
 * transport errors from bad answers and readChatReply() digs out the content. The json() and
 * message() helpers serve the rest of the workspace with strict JSON text and user-facing failure
 * texts.
 */
#include "workspace/workspace_chat.hpp"

#include "analysis/provider_client.hpp"

namespace morvela {

void WorkspaceCancellation::cancel() {
    if (cancelled_) return;
    // The flag is set before the signal goes out, so an abort callback that leads to an
    // isCancelled() test already sees true, and a nested cancel() returns at once.
    cancelled_ = true;
    signal_.emit();
}

namespace WorkspaceAutomation {

namespace {

// `json` names this namespace's JSON text function here.
using Json = nlohmann::json;

WorkspaceResult<std::string> serverFailure() { return WorkspaceResult<std::string>::failed(WorkspaceFailure::of(WorkspaceError::server)); }

WorkspaceResult<std::string> outcomeOf(const ProviderClient::ChatExchangeReply& r) {
    using Kind = ProviderClient::ProviderError::Kind;
    if (r.error) {
        // A failed transfer is the transport's own failure; every other one means the service's
        // answer (or the request it would have refused) is not what the workspace expects.
        if (r.error->kind == Kind::transfer) return WorkspaceResult<std::string>::failed(WorkspaceFailure::other(r.error->description()));
        return serverFailure();
    }
    // Any other status is a server failure whatever its body holds, so an error document is not
    // parsed.
    if (r.status != 200) return serverFailure();
    return readChatReply(r.body);
}

}  // namespace

std::string chatRequestBody(const std::string& systemPrompt, const std::string& userPrompt) {
    const Json body = {
        {"model", kChatModel},
        {"temperature", kChatTemperature},
        {"max_tokens", kChatMaxTokens},
        {"messages", Json::array({{{"role", "system"}, {"content", systemPrompt}},
                                  {{"role", "user"}, {"content", userPrompt}}})},
    };
    // Invalid UTF-8 in a profile or page text is replaced, so the request can still be sent.
    // json() is strict instead and reports such text as a failure.
    return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

WorkspaceResult<std::string> readChatReply(const std::string& body) {
    const Json outer = Json::parse(body, nullptr, false);
    // Text that does not parse is an `other` failure, while valid JSON of the wrong shape is a
    // server failure: "oops" gives the first and {} the second.
    if (outer.is_discarded()) return WorkspaceResult<std::string>::failed(WorkspaceFailure::other("The reply is not JSON."));
    if (!outer.is_object()) return serverFailure();
    const auto choices = outer.find("choices");
    // The tests run left to right, so element 0 is read only once the array is known to hold
    // something. Later choices are ignored.
    if (choices == outer.end() || !choices->is_array() || choices->empty() || !(*choices)[0].is_object()) {
        return serverFailure();
    }
    const auto message = (*choices)[0].find("message");
    if (message == (*choices)[0].end() || !message->is_object()) return serverFailure();
    const auto content = message->find("content");
    if (content == message->end() || !content->is_string()) return serverFailure();
    return WorkspaceResult<std::string>::success(content->get<std::string>());
}

void chat(const std::string& key, const std::string& systemPrompt, const std::string& userPrompt,
          std::function<void(WorkspaceResult<std::string>)> reply,
          std::shared_ptr<const WorkspaceCancellation> cancellation) {
    // The abort's registration lives until the reply, so a cancellation after it does nothing.
    auto registration = std::make_shared<Subscription>();
    // The reply callback is built before the abort function exists, so both sides share the
    // registration object, which is filled in only after the post returns. This relies on the
    // reply arriving on a later turn: an immediate one would reset the registration before it was
    // set.
    auto abort = ProviderClient::postChatCompletion(
        key, chatRequestBody(systemPrompt, userPrompt),
        [reply = std::move(reply), cancellation, registration](ProviderClient::ChatExchangeReply r) {
            registration->reset();
            // A cancellation wins over whatever the exchange produced, even a complete answer that
            // arrived just before it was noticed.
            if (cancellation && cancellation->isCancelled()) {
                return reply(WorkspaceResult<std::string>::failed(WorkspaceFailure::cancelled()));
            }
            reply(outcomeOf(r));
        });
    if (!cancellation) return;
    // A run stopped already: the request is aborted before the main loop could send it.
    if (cancellation->isCancelled()) return abort();
    *registration = cancellation->onCancel(std::move(abort));
}

WorkspaceResult<std::string> json(const nlohmann::json& value) {
    // dump() throws on text that is not UTF-8. Catching that here lets callers handle it as an
    // ordinary failed result.
    try {
        return WorkspaceResult<std::string>::success(value.dump());
    } catch (const nlohmann::json::exception& e) {
        return WorkspaceResult<std::string>::failed(WorkspaceFailure::other(e.what()));
    }
}

std::string message(WorkspaceError error, bool ru) {
    switch (error) {
        case WorkspaceError::noKey:
            return ru ? "Включите Halcyra AI в рабочем пространстве и убедитесь, что в настройках анализа сохранён "
                        "проверенный токен доступа к ИИ."
                      : "Turn on Halcyra AI in the workspace and make sure a verified AI access token is saved in "
                        "the analysis settings.";
        case WorkspaceError::challenge:
            return ru ? "CAPTCHA: пройдите проверку самостоятельно и повторите действие."
                      : "CAPTCHA: complete the challenge yourself and retry.";
        case WorkspaceError::pageChanged:
            return ru ? "Страница изменилась. Повторите действие после загрузки." : "The page changed. Retry after loading.";
        case WorkspaceError::noFields:
            return ru ? "Подходящие поля не найдены." : "No eligible fields found.";
        // Leaves the switch for the generic text below, which the other message() overload also
        // uses for failures of kind `other`.
        case WorkspaceError::server:
            break;
    }
    return ru ? "Сервис временно недоступен. Повторите позже." : "The service is temporarily unavailable. Retry later.";
}

std::string message(const WorkspaceFailure& failure, bool ru) {
    switch (failure.kind) {
        case WorkspaceFailure::Kind::workspace: return message(failure.error, ru);
        case WorkspaceFailure::Kind::cancelled: return ru ? "Остановлено." : "Stopped.";
        case WorkspaceFailure::Kind::other: break;
    }
    // The failure's detail is dropped on purpose of the type's rule that it is never shown, so the
    // user reads the generic service text.
    return message(WorkspaceError::server, ru);
}

}  // namespace WorkspaceAutomation

}  // namespace morvela
