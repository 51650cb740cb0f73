// A chat-completions service on 127.0.0.1 for the AI client's tests: records every request and
// answers with what the test scripted (status, body, optional delay). Runs on the GLib main
// context the client uses; `spinUntil` turns that loop until a condition holds.
#pragma once

#include <glib.h>
#include <libsoup/soup.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace morvela::test {

struct RecordedRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
};

class FakeAIService {
public:
    FakeAIService();
    ~FakeAIService();
    FakeAIService(const FakeAIService&) = delete;
    FakeAIService& operator=(const FakeAIService&) = delete;

    // "http://127.0.0.1:<port>"
    std::string baseAddress() const { return base_; }

    int status = 200;
    std::string body = "{}";
    std::chrono::milliseconds delay{0};
    bool chunked = false;  // send the body without a Content-Length
    // While set, replies wait until releaseHeld(): a slow service the test lets answer when it
    // has done what a user does meanwhile.
    bool hold = false;
    std::vector<RecordedRequest> requests;
    // Replies written out in full.
    int answered() const { return *answered_; }

    void releaseHeld();

    // A 200 reply whose message content is `content` (a JSON text, or any text).
    void replyWithContent(const std::string& content);

private:
    static void handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer self);
    SoupServer* server_ = nullptr;
    std::shared_ptr<int> answered_ = std::make_shared<int>(0);
    std::string base_;
    struct Delayed {
        SoupServerMessage* message;
        guint timer = 0;
        bool held = false;
    };
    std::vector<std::unique_ptr<Delayed>> delayed_;
};

// Turns the default main context until `done` returns true; false after `limit`.
bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60));

}  // namespace morvela::test
