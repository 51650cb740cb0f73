/*
 * Answers HTTP requests on a loopback port with whatever status and body the test has set, after
 * recording each request. The handler fills in the reply at once and then either lets it go,
 * pauses it on a timer, or pauses it until releaseHeld. Paused messages are kept in delayed_ with
 * a reference of their own until the service is destroyed. Everything runs as callbacks of the
 * main context, so nothing is answered unless the test turns that loop, for instance with
 * spinUntil.
 */
#include "tests/ai/fake_ai_service.hpp"

#include <gio/gio.h>

#include <nlohmann/json.hpp>

namespace morvela::test {

FakeAIService::FakeAIService() {
    server_ = soup_server_new(nullptr, nullptr);
    // A null path makes this the handler for every path.
    soup_server_add_handler(server_, nullptr, handle, this, nullptr);
    GError* error = nullptr;
    // Port 0 lets the system pick a free port, which is read back from the server's URIs below. If
    // listening fails there is no URI and base_ stays empty.
    soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error);
    if (error) g_error_free(error);
    GSList* uris = soup_server_get_uris(server_);
    if (uris) {
        auto* uri = static_cast<GUri*>(uris->data);
        base_ = "http://127.0.0.1:" + std::to_string(g_uri_get_port(uri));
    }
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

// Pending timers hold raw pointers into delayed_, so they are removed before those entries go. A
// timer that has already fired left 0 behind and is skipped.
FakeAIService::~FakeAIService() {
    for (auto& d : delayed_) {
        if (d->timer) g_source_remove(d->timer);
        g_object_unref(d->message);
    }
    soup_server_disconnect(server_);
    g_object_unref(server_);
}

void FakeAIService::replyWithContent(const std::string& content) {
    status = 200;
    // The braces nest to one object whose "choices" is an array of one element with a "message".
    // dump() escapes the content, so JSON text passed in arrives as a string, not as nested JSON.
    body = nlohmann::json{{"choices", {{{"message", {{"role", "assistant"}, {"content", content}}}}}}}.dump();
}

void FakeAIService::handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer data) {
    auto* self = static_cast<FakeAIService*>(data);
    RecordedRequest r;
    r.method = soup_server_message_get_method(msg);
    r.path = path;
    SoupMessageHeadersIter iter;
    const char* name = nullptr;
    const char* value = nullptr;
    soup_message_headers_iter_init(&iter, soup_server_message_get_request_headers(msg));
    while (soup_message_headers_iter_next(&iter, &name, &value)) {
        // Names are lower-cased so that tests can look them up in one spelling; of a header sent
        // twice, the last value stays.
        std::string lower = name;
        for (auto& c : lower) c = static_cast<char>(g_ascii_tolower(c));
        r.headers[lower] = value;
    }
    SoupMessageBody* requestBody = soup_server_message_get_request_body(msg);
    GBytes* bytes = soup_message_body_flatten(requestBody);
    gsize size = 0;
    const auto* p = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // The data pointer may be null for an empty body, and a std::string must not be assigned from
    // null.
    r.body.assign(p ? p : "", size);
    g_bytes_unref(bytes);
    self->requests.push_back(std::move(r));
    // Counted through a weak reference: a message may finish after the service is gone.
    g_signal_connect_data(
        msg, "finished", G_CALLBACK(+[](SoupServerMessage*, gpointer d) {
            // lock() gives null once the service and its counter are gone, and the count is then
            // skipped. The weak pointer on the heap belongs to the signal connection, whose
            // destroy callback deletes it.
            if (auto count = static_cast<std::weak_ptr<int>*>(d)->lock()) ++*count;
        }),
        new std::weak_ptr<int>(self->answered_),
        +[](gpointer d, GClosure*) { delete static_cast<std::weak_ptr<int>*>(d); }, GConnectFlags(0));

    soup_server_message_set_status(msg, self->status, nullptr);
    if (self->chunked) {
        SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
        soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
        soup_message_headers_set_content_type(headers, "application/json", nullptr);
        SoupMessageBody* out = soup_server_message_get_response_body(msg);
        // A body of 150000 bytes goes out as pieces of 65536, 65536 and 18928 bytes; an empty body
        // adds none.
        for (std::size_t at = 0; at < self->body.size(); at += 64 * 1024) {
            const std::string piece = self->body.substr(at, 64 * 1024);
            soup_message_body_append(out, SOUP_MEMORY_COPY, piece.data(), piece.size());
        }
        soup_message_body_complete(out);
    } else {
        soup_server_message_set_response(msg, "application/json", SOUP_MEMORY_COPY, self->body.data(),
                                         self->body.size());
    }
    // hold wins over delay. The message is paused before the handler returns, otherwise the reply
    // would be sent at once.
    if (self->hold) {
        soup_server_message_pause(msg);
        auto held = std::make_unique<Delayed>();
        held->message = SOUP_SERVER_MESSAGE(g_object_ref(msg));
        held->held = true;
        self->delayed_.push_back(std::move(held));
    } else if (self->delay.count() > 0) {
        soup_server_message_pause(msg);
        auto delayed = std::make_unique<Delayed>();
        delayed->message = SOUP_SERVER_MESSAGE(g_object_ref(msg));
        // The callback gets the address of the Delayed object, which stays the same when the
        // vector grows because the vector holds only pointers to it.
        delayed->timer = g_timeout_add(
            static_cast<guint>(self->delay.count()),
            [](gpointer d) -> gboolean {
                auto* delayed = static_cast<Delayed*>(d);
                delayed->timer = 0;
                soup_server_message_unpause(delayed->message);
                return G_SOURCE_REMOVE;
            },
            delayed.get());
        self->delayed_.push_back(std::move(delayed));
    }
}

// Later requests are answered without waiting. The held ones keep the status and body set when
// they arrived, and clearing their flag keeps a second call from unpausing them again. Replies
// waiting on a timer are left alone.
void FakeAIService::releaseHeld() {
    hold = false;
    for (auto& d : delayed_) {
        if (!d->held) continue;
        d->held = false;
        soup_server_message_unpause(d->message);
    }
}

bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    // The monotonic clock counts microseconds, so a limit of 50 ms adds 50000.
    const gint64 end = g_get_monotonic_time() + static_cast<gint64>(limit.count()) * 1000;
    // A ticking source so a blocking iteration wakes up to look at the clock.
    const guint tick = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool ok = true;
    // The condition is looked at before the clock, so one that already holds succeeds even with a
    // limit of zero.
    while (!done()) {
        if (g_get_monotonic_time() > end) {
            ok = false;
            break;
        }
        g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(tick);
    return ok;
}

}  // namespace morvela::test
