/*
 * Asks an HTTP service for the machine's public address and turns the JSON answer into a record
 * that observers can read. After construction, start() subscribes to windows opening and closing,
 * and a timer repeats the lookup while one is open. A lookup runs through refresh(), fetch_,
 * finish() and interpret(); refreshing_ covers that whole path, so a second request meanwhile is
 * dropped. The default transport, soupFetch, carries one heap-allocated Exchange through GLib's
 * asynchronous callbacks until complete() frees it and hands back the reply. Callbacks hold the
 * service weakly, so a pending lookup does not keep it alive.
 */
#include "protection/network_identity_service.hpp"

#include <gio/gio.h>
#include <glib.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <array>

#include "analysis/text_ops.hpp"
#include "core/url.hpp"
#include "platform/defaults.hpp"
#include "platform/startup.hpp"
#include "platform/window_presence.hpp"

namespace morvela {

namespace {

std::shared_ptr<NetworkIdentityService>& slot() {
    static std::shared_ptr<NetworkIdentityService> s;
    return s;
}

NetworkIdentityService::Fetcher& fetcherOverride() {
    static NetworkIdentityService::Fetcher f;
    return f;
}

// A missing key and a value of another type both read as an empty string, so an unexpected answer
// cannot make get() throw.
std::string stringField(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return (it != object.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

// Returns a reference, so the fallback has to be a static object: a temporary would be gone before
// the caller used it. A found object belongs to the parsed answer and is valid as long as that is.
const nlohmann::json& objectField(const nlohmann::json& object, const char* key) {
    static const nlohmann::json empty = nlohmann::json::object();
    auto it = object.find(key);
    return (it != object.end() && it->is_object()) ? *it : empty;
}

// The autonomous-system number as text: a number in decimal, a string unchanged.
std::string asnText(const nlohmann::json& connection) {
    auto it = connection.find("asn");
    if (it == connection.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    // dump() writes the JSON text: 64500 becomes "64500" and true becomes "true". Strings are
    // returned above because dump() would put quotes around them.
    if (it->is_number() || it->is_boolean()) return it->dump();
    return {};
}

// The order decides which flag is reported when several are true. The names must consist of the
// letters a to z, since interpret() makes them upper case by plain arithmetic.
constexpr std::array<const char*, 4> kSecurityFlags = {"vpn", "proxy", "tor", "relay"};
constexpr std::array<const char*, 10> kProviderKeywords = {
    "vpn",        "proxy",        "mullvad", "nord",  "surfshark",
    "expressvpn", "digitalocean", "hetzner", "vultr", "hosting"};

}  // namespace

// With both fields empty the first test returns the empty country, so the result is empty and no
// stray comma appears.
std::string UserTelemetryInfo::location() const {
    if (city.empty()) return country;
    if (country.empty()) return city;
    return city + ", " + country;
}

UserTelemetryInfo UserTelemetryInfo::detecting() {
    UserTelemetryInfo i;
    i.ipAddress = "Detecting…";
    return i;
}

// ----- the service ---------------------------------------------------------------------------

std::shared_ptr<NetworkIdentityService> NetworkIdentityService::shared() {
    // The setting is read just when an instance is created; changing it later does not alter the
    // endpoint of an existing one.
    if (!slot()) {
        Options o;
        o.endpoint = validatedEndpoint(standardDefaults().string(endpointKey));
        slot() = create(std::move(o));
    }
    return slot();
}

void NetworkIdentityService::resetSharedForTesting() { slot().reset(); }

void NetworkIdentityService::setFetcherForTesting(Fetcher fetch) {
    fetcherOverride() = std::move(fetch);
}

NetworkIdentityService::NetworkIdentityService(Options o)
    : endpoint_(validatedEndpoint(o.endpoint)), timeout_(o.timeout), fetch_(std::move(o.fetch)) {
    // A fetcher given in the options wins over the test override, which wins over libsoup. The
    // choice is made once, here, so a later override leaves this instance alone.
    if (!fetch_) fetch_ = fetcherOverride() ? fetcherOverride() : Fetcher(soupFetch);
}

std::shared_ptr<NetworkIdentityService> NetworkIdentityService::create(Options options) {
    // start() needs shared_from_this(), which works once a shared_ptr owns the object, so it
    // cannot be called from the constructor.
    std::shared_ptr<NetworkIdentityService> s(new NetworkIdentityService(std::move(options)));
    s->start();
    return s;
}

void NetworkIdentityService::start() {
    auto self = shared_from_this();
    // Subscribing comes before the check for open windows, so a service created without a window
    // still begins its lookups when one opens.
    presence_ = WindowPresence::onChange(
        weakly(self, [](NetworkIdentityService& s, bool open) { s.windowsChanged(open); }));
    if (!WindowPresence::anyOpen()) return;
    // The first lookup (and with it the HTTP session and TLS set-up) waits for the first frame.
    afterFirstFrame([weak = weak_from_this()] {
        mainScheduler().post([weak] {
            if (auto s = weak.lock()) s->refresh();
        });
    });
    startTimer();
}

void NetworkIdentityService::startTimer() {
    // The weak pointer is locked in the posted step, so a service released between the tick and
    // that turn is simply skipped.
    timer_ = mainScheduler().every(Duration(lookupIntervalMs), [weak = weak_from_this()] {
        mainScheduler().post([weak] {
            if (auto s = weak.lock()) s->refresh();
        });
    });
}

// Nothing shows the address while no window is open. The next window asks afresh at once: the
// network may have changed meanwhile.
void NetworkIdentityService::windowsChanged(bool open) {
    if (!open) {
        // This stops further ticks but does not cancel a lookup under way; its answer is still
        // published by finish().
        timer_.reset();
        return;
    }
    // An active timer means that lookups already run, so a further window neither asks again nor
    // restarts the 60 seconds.
    if (timer_.active()) return;
    postWeakly(shared_from_this(), [](NetworkIdentityService& s) { s.refresh(); });
    startTimer();
}

void NetworkIdentityService::refresh() {
    if (refreshing_) return;
    // Set before the call because a fetcher may answer within it, as soupFetch does for a URL it
    // cannot use. Set afterwards, the flag would stay true and block later lookups. A fetcher that
    // never answers has that same effect, since finish() is what clears the flag.
    refreshing_ = true;
    fetch_(endpoint_, timeout_, [weak = weak_from_this()](Reply reply) {
        if (auto s = weak.lock()) s->finish(reply);
    });
}

void NetworkIdentityService::finish(const Reply& reply) {
    info = interpret(reply);
    refreshing_ = false;
}

UserTelemetryInfo NetworkIdentityService::failedLookup() {
    UserTelemetryInfo i;
    i.ipAddress = unavailable;
    return i;
}

UserTelemetryInfo NetworkIdentityService::interpret(const Reply& reply) {
    // An error reply is a failed lookup, whatever its body says.
    if (!reply.transferred || reply.status < 200 || reply.status > 299) return failedLookup();
    // With exceptions turned off, malformed JSON gives a discarded value, which the next line
    // treats as a failed lookup.
    const nlohmann::json answer = nlohmann::json::parse(reply.body, nullptr, false);
    if (answer.is_discarded() || !answer.is_object()) return failedLookup();
    // A missing "success", or one that is not a boolean, does not count as failure; the address
    // check below then decides.
    if (auto s = answer.find("success"); s != answer.end() && s->is_boolean() && !s->get<bool>()) {
        return failedLookup();
    }
    const std::string ip = stringField(answer, "ip");
    if (ip.empty()) return failedLookup();

    const auto& connection = objectField(answer, "connection");
    const auto& security = objectField(answer, "security");
    UserTelemetryInfo i;
    i.ipAddress = ip;
    i.country = stringField(answer, "country");
    i.city = stringField(answer, "city");
    i.isp = stringField(connection, "isp");
    i.organization = stringField(connection, "org");
    i.asn = asnText(connection);

    std::string firstFlag;
    // The first true flag ends the search: with "vpn" false and both "proxy" and "tor" true, the
    // type becomes "PROXY".
    for (const char* flag : kSecurityFlags) {
        auto it = security.find(flag);
        if (it != security.end() && it->is_boolean() && it->get<bool>()) {
            firstFlag = flag;
            break;
        }
    }
    // The keywords are lower case, so the provider's names are lowered before the substring
    // search. The space keeps a keyword from matching across the end of one name and the start of
    // the next.
    const std::string hay = text::lowercased(i.isp + " " + i.organization);
    bool keyword = false;
    for (const char* k : kProviderKeywords) {
        if (hay.find(k) != std::string::npos) {
            keyword = true;
            break;
        }
    }
    // A flag or a keyword is enough, but a flag names the type. An ISP called "Example Hosting"
    // with no flag set gives isVPN true and the type "VPN/Hosting".
    i.isVPN = !firstFlag.empty() || keyword;
    if (!firstFlag.empty()) {
        for (auto& c : firstFlag) c = static_cast<char>(c - 'a' + 'A');
        i.vpnType = firstFlag;
    } else if (keyword) {
        i.vpnType = "VPN/Hosting";
    }
    return i;
}

std::string NetworkIdentityService::validatedEndpoint(
    const std::optional<std::string>& configured) {
    if (!configured) return defaultEndpoint;
    GUri* uri = g_uri_parse(configured->c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return defaultEndpoint;
    // The default stays in place unless the scheme and host pass the test below, so a rejected URL
    // still ends in the shared clean-up.
    std::string out = defaultEndpoint;
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    if (scheme && host && *host &&
        (g_ascii_strcasecmp(scheme, "https") == 0 ||
         (g_ascii_strcasecmp(scheme, "http") == 0 && isLoopbackAddress(host)))) {
        // Rebuilding from scheme, host and port drops user info, path, query and fragment. A port
        // of 8443 is kept; a URL without one gives -1, which g_uri_join leaves out. Passing the
        // result through this function again does not change it, which matters because shared()
        // and the constructor both do so.
        gchar* root = g_uri_join(G_URI_FLAGS_NONE, scheme, nullptr, host, g_uri_get_port(uri), "/",
                                 nullptr, nullptr);
        out = root;
        g_free(root);
    }
    g_uri_unref(uri);
    return out;
}

std::string NetworkIdentityService::endpointHost() const {
    GUri* uri = g_uri_parse(endpoint_.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return {};
    // The host may be null, and a std::string must not be built from a null pointer.
    std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
    g_uri_unref(uri);
    return host;
}

// ----- libsoup transport -------------------------------------------------------------------

namespace {

// Created on the first request and then kept, so later lookups use the same session and its
// connections.
SoupSession* session() {
    // Certificates are checked against the system's trust store (libsoup's default); content
    // is decoded by the default decoder, so the size limit applies to what is parsed.
    static SoupSession* s = soup_session_new();
    return s;
}

// The state of one request, passed as user data from callback to callback. One send or read is
// pending at a time, and the step that ends the exchange calls complete(), which deletes it;
// nothing may touch it afterwards.
struct Exchange {
    SoupMessage* message = nullptr;
    GCancellable* cancellable = nullptr;
    GInputStream* stream = nullptr;
    guint timeoutSource = 0;
    std::string body;
    std::function<void(NetworkIdentityService::Reply)> done;

    // Steps that were not reached left null or 0 and are skipped. Removing the timeout source
    // keeps onTimeout from running with a deleted exchange.
    ~Exchange() {
        if (timeoutSource) g_source_remove(timeoutSource);
        if (stream) g_object_unref(stream);
        if (cancellable) g_object_unref(cancellable);
        if (message) g_object_unref(message);
    }
};

void complete(Exchange* x, bool transferred) {
    NetworkIdentityService::Reply reply;
    reply.transferred = transferred;
    reply.status = transferred ? static_cast<int>(soup_message_get_status(x->message)) : 0;
    if (transferred) reply.body = std::move(x->body);
    // The callback is moved out before the delete and called last, so the timeout and the GLib
    // objects are already released when the receiver runs.
    auto done = std::move(x->done);
    delete x;
    done(std::move(reply));
}

// Declared ahead because onRead and readSome call each other until the body ends.
void readSome(Exchange* x);

void onRead(GObject* source, GAsyncResult* result, gpointer data) {
    auto* x = static_cast<Exchange*>(data);
    GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, nullptr);
    if (!bytes) {
        complete(x, false);
        return;
    }
    gsize size = 0;
    const auto* chunk = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // An empty block is the end of the stream, whereas an error or a cancellation gives null
    // above.
    if (size == 0) {
        g_bytes_unref(bytes);
        complete(x, true);
        return;
    }
    x->body.append(chunk, size);
    g_bytes_unref(bytes);
    // Checked after each block of at most 16 KiB, so the buffer can pass the limit by at most one
    // block. Exactly 65536 bytes are accepted; 65537 fail the whole lookup instead of giving a
    // truncated body.
    if (x->body.size() > NetworkIdentityService::bodyLimit) {
        g_cancellable_cancel(x->cancellable);
        complete(x, false);
        return;
    }
    readSome(x);
}

void readSome(Exchange* x) {
    g_input_stream_read_bytes_async(x->stream, 16 * 1024, G_PRIORITY_DEFAULT, x->cancellable,
                                    onRead, x);
}

void onSent(GObject* source, GAsyncResult* result, gpointer data) {
    auto* x = static_cast<Exchange*>(data);
    x->stream = soup_session_send_finish(SOUP_SESSION(source), result, nullptr);
    if (!x->stream) {
        complete(x, false);
        return;
    }
    readSome(x);
}

gboolean onTimeout(gpointer data) {
    auto* x = static_cast<Exchange*>(data);
    // Returning G_SOURCE_REMOVE destroys this source, so its id is cleared first; otherwise the
    // destructor would remove an id that no longer exists.
    x->timeoutSource = 0;
    g_cancellable_cancel(x->cancellable);  // the pending step then fails and completes
    return G_SOURCE_REMOVE;
}

}  // namespace

void soupFetch(const std::string& url, Duration timeout,
               std::function<void(NetworkIdentityService::Reply)> done) {
    SoupMessage* message = soup_message_new("GET", url.c_str());
    if (!message) {
        // No exchange exists yet, so the failed reply is delivered directly, before this function
        // returns.
        done(NetworkIdentityService::Reply{});
        return;
    }
    auto* x = new Exchange;
    x->message = message;
    x->cancellable = g_cancellable_new();
    x->done = std::move(done);
    x->timeoutSource =
        g_timeout_add(static_cast<guint>(std::max<int64_t>(1, timeout.count())), onTimeout, x);
    soup_session_send_async(session(), message, G_PRIORITY_DEFAULT, x->cancellable, onSent, x);
}

}  // namespace morvela
