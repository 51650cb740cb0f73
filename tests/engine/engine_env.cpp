/*
 * Gives the web-view tests an in-process HTTP server, main-loop waits and a fixture with a real
 * window. The server's handler, GTK and the engine's callbacks are all driven by the default main
 * context, so a page is served and a load advances only while a test is inside one of the waits.
 * waitUntil is the base for the rest: opening a tab, running a script and asking about discarding
 * each start something asynchronous and then loop until its result shows. Set-up must finish
 * before a tab is opened, and tear-down drops the store and window before a last turn of the loop.
 */
#include "tests/engine/engine_env.hpp"

#include <chrono>

#include "core/memory_governor.hpp"
#include "core/webkit/page_scripts.hpp"
#include "platform/files.hpp"
#include "platform/scheduler.hpp"
#include "tests/support/pointer_input.hpp"

namespace morvela::test {

// ----- LoopbackServer --------------------------------------------------------------------------

LoopbackServer::LoopbackServer() {
    server_ = soup_server_new("server-header", "morvela-test", nullptr);
    GError* error = nullptr;
    // Port 0 lets the system pick a free port, so parallel runs don't collide; the number chosen
    // is read back from the server's URIs below.
    if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
        ADD_FAILURE() << "loopback server: " << (error ? error->message : "?");
        if (error) g_error_free(error);
        return;
    }
    GSList* uris = soup_server_get_uris(server_);
    if (uris) port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    // A null path registers the handler for every path, which leaves the lookup and the 404 to
    // handle().
    soup_server_add_handler(server_, nullptr, &LoopbackServer::handle, this, nullptr);
}

LoopbackServer::~LoopbackServer() {
    // Ends the held responses first, because each one still carries a reference taken in handle().
    release();
    soup_server_disconnect(server_);
    g_object_unref(server_);
}

void LoopbackServer::page(const std::string& path, std::string html) {
    Page p;
    p.body = std::move(html);
    pages_[path] = std::move(p);
}

void LoopbackServer::page(const std::string& path, Page page) { pages_[path] = std::move(page); }

std::string LoopbackServer::url(const std::string& pathAndQuery) const {
    return "http://127.0.0.1:" + std::to_string(port_) + pathAndQuery;
}

int LoopbackServer::count(const std::string& path) const {
    int n = 0;
    // Compares the path alone: a request for "/?b#form" is logged as path "/" with query "b", so
    // it counts towards "/". The fragment never reaches a server.
    for (const auto& r : log_) n += r.path == path;
    return n;
}

void LoopbackServer::release() {
    // held_ is emptied before the loop, so a second release() finds nothing to end or unref twice.
    for (auto* msg : std::exchange(held_, {})) {
        // The body is marked complete before the message resumes, so the writer finds the end of
        // the response instead of waiting for more chunks.
        soup_message_body_complete(soup_server_message_get_response_body(msg));
        soup_server_message_unpause(msg);
        g_object_unref(msg);
    }
}

void LoopbackServer::handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                            gpointer data) {
    auto* self = static_cast<LoopbackServer*>(data);
    SoupMessageHeaders* in = soup_server_message_get_request_headers(msg);
    const char* query = g_uri_get_query(soup_server_message_get_uri(msg));
    const char* language = soup_message_headers_get_one(in, "Accept-Language");
    const char* agent = soup_message_headers_get_one(in, "User-Agent");
    // Logged before the lookup, so requests answered with 404 count too. A missing query or header
    // becomes an empty string.
    self->log_.push_back({path, query ? query : "", language ? language : "", agent ? agent : ""});

    auto it = self->pages_.find(path);
    SoupMessageHeaders* out = soup_server_message_get_response_headers(msg);
    soup_message_headers_replace(out, "Cache-Control", "no-store");
    if (it == self->pages_.end()) {
        soup_server_message_set_status(msg, 404, nullptr);
        soup_server_message_set_response(msg, "text/plain", SOUP_MEMORY_COPY, "not found", 9);
        return;
    }
    const Page& page = it->second;
    // Applied after the default above, so a page that sets its own Cache-Control replaces
    // "no-store".
    for (const auto& [name, value] : page.headers) soup_message_headers_replace(out, name.c_str(), value.c_str());
    // A page with a "Location" header is a redirect.
    soup_server_message_set_status(msg, page.headers.count("Location") ? 302 : 200, nullptr);
    if (!page.hold) {
        soup_server_message_set_response(msg, page.contentType.c_str(), SOUP_MEMORY_COPY,
                                         page.body.data(), page.body.size());
        return;
    }
    // Held: the headers and the body go out at once, but the response only ends on release().
    soup_message_headers_set_content_type(out, page.contentType.c_str(), nullptr);
    // Chunked encoding needs no length in advance, which lets the body stay open after its first
    // part is sent.
    soup_message_headers_set_encoding(out, SOUP_ENCODING_CHUNKED);
    soup_message_body_append(soup_server_message_get_response_body(msg), SOUP_MEMORY_COPY,
                             page.body.data(), page.body.size());
    // The extra reference keeps the message alive after the handler returns, until release() drops
    // it.
    self->held_.push_back(static_cast<SoupServerMessage*>(g_object_ref(msg)));
}

// ----- waiting -------------------------------------------------------------------------------

bool waitUntil(const std::function<bool()>& condition, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    // A short repeating timer keeps the blocking iteration from sleeping past the deadline.
    const guint tick = g_timeout_add(10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    // Checked before the loop runs at all: a condition that already holds returns at once, without
    // dispatching any event.
    bool ok = condition();
    while (!ok && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
        ok = condition();
    }
    g_source_remove(tick);
    return ok;
}

void spin(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The extra second keeps waitUntil's own limit out of the way: spin(50) ends at 50 ms through
    // the condition, while the limit is 1050 ms.
    waitUntil([&] { return std::chrono::steady_clock::now() >= until; }, ms / 1000.0 + 1);
}

// ----- EngineEnv -----------------------------------------------------------------------------

void EngineEnv::SetUp() {
    CoreEnv::SetUp();
    // A static local runs gtk_init once per process, however many tests use the fixture.
    static const bool gtkReady = (gtk_init(), true);
    (void)gtkReady;
    setMainScheduler(makeGLibScheduler());
    // A governor that never runs passes of its own: tabs stay awake unless a test says so.
    MemoryGovernor::setSharedForTesting(MemoryGovernor::create(*defaults, false));
    defaults->set("enhancedReadinessConfigured", true);

    downloads = tempDir + "/Downloads";
    files::makeDirectories(files::configHome());
    // Points the download folder into the test's temporary directory; the folder itself is not
    // created here.
    files::writeAtomically(files::configHome() + "/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"" + downloads + "\"\n");

    installWebKitEngine();
    store = BrowserStore::create();
    window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 900, 700);
    gtk_window_present(GTK_WINDOW(window));
}

void EngineEnv::TearDown() {
    store.reset();
    BrowserEngine::setFactory(nullptr);
    setWebsiteDataRemover(nullptr);
    PageScripts::setResourceDirectory({});
    if (window) gtk_window_destroy(GTK_WINDOW(window));
    spin(50);  // lets the engines' deferred releases run
    CoreEnv::TearDown();
}

std::shared_ptr<BrowserTab> EngineEnv::openTab(const std::string& url, double seconds) {
    store->addTab(Url::parse(url));
    auto tab = store->tabs->back();
    // A window has one child, so the newest tab's view replaces the previous one on screen.
    if (auto engine = engineOf(tab)) gtk_window_set_child(GTK_WINDOW(window), engine->widget());
    // Generous: a page that floods the bridge while loading finishes late on a busy machine.
    EXPECT_TRUE(waitLoaded(tab, seconds)) << url;
    return tab;
}

std::shared_ptr<WebKitBrowserEngine> EngineEnv::engineOf(const std::shared_ptr<BrowserTab>& tab) const {
    // Null when the tab has no resident engine or one of another kind.
    return std::dynamic_pointer_cast<WebKitBrowserEngine>(tab->residentEngine);
}

bool EngineEnv::waitLoaded(const std::shared_ptr<BrowserTab>& tab, double seconds) {
    auto engine = engineOf(tab);
    if (!engine) return false;
    // Loading has started when WebKit says so; it has ended when the tab has stopped loading.
    if (!waitUntil([&] { return webkit_web_view_is_loading(engine->view()) || tab->isLoading.get(); }, 2)) {
        return !tab->isLoading.get();
    }
    return waitUntil([&] { return !webkit_web_view_is_loading(engine->view()) && !tab->isLoading.get(); },
                     seconds);
}

std::string EngineEnv::eval(const std::shared_ptr<BrowserTab>& tab, const std::string& script) {
    bool done = false;
    std::string out;
    engineOf(tab)->evaluate(script, [&](BrowserEngine::ScriptResult r) {
        // A string result wins; success without a string gives "", and a failure gives "error: "
        // plus its text.
        out = r.string.value_or(r.ok ? "" : "error: " + r.error);
        done = true;
    });
    EXPECT_TRUE(waitUntil([&] { return done; })) << script;
    return out;
}

void EngineEnv::userClicks(const std::shared_ptr<BrowserTab>& tab, const std::string& selector) {
    const std::string centre = eval(tab, elementCentreScript(selector));
    auto engine = engineOf(tab);
    // The zoom level goes along with the page position, since the click lands on the widget. A
    // failed ASSERT leaves only this function, not the calling test.
    ASSERT_TRUE(pointerClickOnPage(engine->widget(), webkit_web_view_get_zoom_level(engine->view()), centre))
        << selector << ": " << centre;
}

bool EngineEnv::discardable(const std::shared_ptr<BrowserTab>& tab) {
    // Empty means no answer yet, which a plain bool could not tell from "no".
    std::optional<bool> answer;
    engineOf(tab)->canDiscardPage([&](bool v) { answer = v; });
    EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
    return answer.value_or(false);
}

}  // namespace morvela::test
