// The public network identity: the answer rules, and real exchanges with a loopback server.
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <chrono>

#include "protection/network_identity_service.hpp"
#include "tests/support/test_env.hpp"

using namespace morvela;
using namespace std::chrono_literals;
using Reply = NetworkIdentityService::Reply;

namespace {

// Stands for a transfer that succeeded, so only the status and body are left to judge. A failed
// transfer is the default Reply{}.
Reply ok(const std::string& body, int status = 200) { return Reply{true, status, body}; }

// The earlier answer that a failed lookup must not bring back. Every field here is filled in, so
// any one left over would show.
UserTelemetryInfo knownVPN() {
    UserTelemetryInfo i;
    i.ipAddress = "198.51.100.4";
    i.country = "Sweden";
    i.city = "Stockholm";
    i.isp = "Mullvad VPN AB";
    i.organization = "Mullvad";
    i.asn = "39351";
    i.isVPN = true;
    i.vpnType = "VPN";
    return i;
}

}  // namespace

TEST(UserTelemetryInfo, StartsDetectingAndJoinsThePlace) {
    auto i = UserTelemetryInfo::detecting();
    EXPECT_EQ(i.ipAddress, "Detecting…");
    EXPECT_EQ(i.location(), "");
    i.country = "Russia";
    EXPECT_EQ(i.location(), "Russia");
    i.city = "Kazan";
    EXPECT_EQ(i.location(), "Kazan, Russia");
    // A part that is missing takes its separator with it: city alone gives "Kazan", with no stray
    // comma.
    i.country.clear();
    EXPECT_EQ(i.location(), "Kazan");
}

TEST(NetworkIdentityAnswers, ReadTheFieldsAndTheVPNRules) {
    struct Case {
        std::string label;
        std::string body;
        // Filled by position: address, country, city, isp, organization, asn, isVPN, vpnType. The
        // JSON names org before isp, so take care when copying a row; a field added in the middle
        // would shift these values.
        UserTelemetryInfo expected;
    };
    // The type follows interpret's own order of flags, not the order in the JSON: proxy is written
    // first in "flags in list order", yet the result is VPN. Only a JSON true raises a flag; the
    // text "true" and the number 1 do not. Provider names are looked at when no flag is raised, so
    // Hetzner with proxy set gives PROXY, not VPN/Hosting. A numeric asn becomes text, 3320 to
    // "3320", while "AS3320" is kept as it is. Fields of the wrong type are left empty without
    // spoiling the address.
    const Case cases[] = {
        {"full answer",
         R"({"ip":"203.0.113.9","success":true,"country":"Germany","city":"Berlin",
             "connection":{"asn":3320,"org":"Deutsche Telekom AG","isp":"Telekom"},
             "security":{"vpn":false,"proxy":false,"tor":false,"relay":false}})",
         {"203.0.113.9", "Germany", "Berlin", "Telekom", "Deutsche Telekom AG", "3320", false, ""}},
        {"address only", R"({"ip":"2001:db8::1"})", {"2001:db8::1", "", "", "", "", "", false, ""}},
        {"flags in list order",
         R"({"ip":"a","security":{"proxy":true,"vpn":true}})",
         {"a", "", "", "", "", "", true, "VPN"}},
        {"relay alone",
         R"({"ip":"a","security":{"relay":true}})",
         {"a", "", "", "", "", "", true, "RELAY"}},
        {"tor",
         R"({"ip":"a","security":{"tor":true,"relay":true}})",
         {"a", "", "", "", "", "", true, "TOR"}},
        {"flag as text is not raised",
         R"({"ip":"a","security":{"vpn":"true","proxy":1}})",
         {"a", "", "", "", "", "", false, ""}},
        {"hosting provider",
         R"({"ip":"a","connection":{"isp":"Acme HOSTING Ltd"}})",
         {"a", "", "", "Acme HOSTING Ltd", "", "", true, "VPN/Hosting"}},
        {"keyword in the organisation",
         R"({"ip":"a","connection":{"org":"Nordic Telecom"}})",
         {"a", "", "", "", "Nordic Telecom", "", true, "VPN/Hosting"}},
        {"flag before keyword",
         R"({"ip":"a","connection":{"isp":"Hetzner"},"security":{"proxy":true}})",
         {"a", "", "", "Hetzner", "", "", true, "PROXY"}},
        {"asn as text",
         R"({"ip":"a","connection":{"asn":"AS3320"}})",
         {"a", "", "", "", "", "AS3320", false, ""}},
        {"fields of other types",
         R"({"ip":"a","country":7,"city":null,"connection":[1],"security":"x"})",
         {"a", "", "", "", "", "", false, ""}},
        {"success true is fine",
         R"({"success":true,"ip":"a"})",
         {"a", "", "", "", "", "", false, ""}},
    };
    for (const auto& c : cases) {
        // Whole records are compared, so a field filled by mistake fails the case as surely as a
        // missing one.
        EXPECT_EQ(NetworkIdentityService::interpret(ok(c.body)), c.expected) << c.label;
    }
}

TEST(NetworkIdentityAnswers, AFailedLookupKeepsNothingOfAnEarlierAnswer) {
    // Whatever was known before (here: an address behind a VPN), a lookup without an address
    // shows "Unavailable" and no VPN: the VPN may be what dropped.
    UserTelemetryInfo unavailable;
    // The other fields keep their defaults, so the comparison below also catches a country or
    // provider taken from a refused body.
    unavailable.ipAddress = "Unavailable";
    struct Case {
        std::string label;
        Reply reply;
    };
    // The 500 and 404 rows carry a usable address to show that the status is judged before the
    // body. Likewise "success":false outweighs both an address and a raised VPN flag. A reply with
    // no success field at all is accepted, as the "address only" case above shows.
    const Case cases[] = {
        {"transfer failed", Reply{}},
        {"not JSON", ok("<html>rate limited</html>")},
        {"truncated JSON", ok(R"({"ip":"1.2.3.4")")},
        {"server error with a good body", ok(R"({"ip":"1.2.3.4"})", 500)},
        {"not found", ok(R"({"ip":"1.2.3.4"})", 404)},
        {"object without an address", ok(R"({"message":"quota"})")},
        {"address not text", ok(R"({"ip":42})")},
        {"empty address", ok(R"({"ip":"","security":{"vpn":true}})")},
        {"array", ok(R"([{"ip":"1.2.3.4"}])")},
        {"success false", ok(R"({"success":false,"ip":"1.2.3.4","security":{"vpn":true}})")},
        {"success false without address", ok(R"({"success":false,"message":"x"})")},
    };
    for (const auto& c : cases) {
        const auto got = NetworkIdentityService::interpret(c.reply);
        EXPECT_EQ(got, unavailable) << c.label;
        EXPECT_NE(got, knownVPN()) << c.label;
    }
    // The ready-made failure value has to match what interpret gives for a bad reply, so a user
    // sees the same result whichever way a lookup fails.
    EXPECT_EQ(NetworkIdentityService::failedLookup(), unavailable);
}

TEST(NetworkIdentityEndpoint, HttpsOrLoopbackOnlyAndAlwaysTheRoot) {
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "https://ipwho.is/"},
        {"https://geo.example.net/json?x=1", "https://geo.example.net/"},
        {"HTTPS://geo.example.net:8443/", "https://geo.example.net:8443/"},
        {"http://geo.example.net/", "https://ipwho.is/"},
        {"http://localhost:8080/", "https://ipwho.is/"},
        {"http://127.0.0.1:8080/a/b", "http://127.0.0.1:8080/"},
        {"http://[::1]:9/", "http://[::1]:9/"},
        {"ftp://127.0.0.1/", "https://ipwho.is/"},
        {"not a url", "https://ipwho.is/"},
        {"", "https://ipwho.is/"},
    };
    for (const auto& [configured, endpoint] : cases) {
        EXPECT_EQ(NetworkIdentityService::validatedEndpoint(configured), endpoint)
            << configured.value_or("<none>");
    }
}

class NetworkIdentityTest : public test::CoreEnv {};

TEST_F(NetworkIdentityTest, LooksUpOnTheNextTurnThenEveryMinuteAndDropsOverlaps) {
    std::vector<std::function<void(Reply)>> pending;
    std::vector<std::string> urls;
    NetworkIdentityService::Options o;
    o.endpoint = "https://ip.example.org/ignored/path";
    // Keeps the callback instead of calling it, so the test decides when each lookup ends. The
    // lists are captured by reference and must outlive the service, which is why they are declared
    // first.
    o.fetch = [&](const std::string& url, Duration timeout, std::function<void(Reply)> done) {
        urls.push_back(url);
        // Options leaves the timeout unset here, so this is the default being handed to the
        // fetcher.
        EXPECT_EQ(timeout, 8000ms);
        pending.push_back(std::move(done));
    };
    auto s = NetworkIdentityService::create(o);
    EXPECT_EQ(s->info->ipAddress, "Detecting…");
    EXPECT_EQ(s->endpointHost(), "ip.example.org");
    // Creating the service only schedules the first lookup; the fetcher is not called until the
    // scheduler runs.
    EXPECT_TRUE(urls.empty());
    scheduler->runPending();
    ASSERT_EQ(urls, std::vector<std::string>{"https://ip.example.org/"});
    EXPECT_TRUE(s->isRefreshing());

    s->refresh();  // one is running: dropped, not queued
    // The minute tick falls due while the first lookup is still open, so it is dropped just like
    // the refresh() above.
    scheduler->advance(60s);
    EXPECT_EQ(urls.size(), 1u);

    pending[0](ok(R"({"ip":"192.0.2.1","country":"Norway"})"));
    // Also shows that the dropped calls were not saved up: a queued one would have started now and
    // set this back to true.
    EXPECT_FALSE(s->isRefreshing());
    EXPECT_EQ(s->info->ipAddress, "192.0.2.1");
    scheduler->advance(60s);
    ASSERT_EQ(urls.size(), 2u);

    // A late reply for a service that is gone changes nothing.
    std::weak_ptr<NetworkIdentityService> weak = s;
    // The test holds the only strong reference. If the timer or the callback still stored in
    // pending[1] owned the service, it would not expire here.
    s.reset();
    EXPECT_TRUE(weak.expired());
    pending[1](ok(R"({"ip":"192.0.2.2"})"));
    // Two more periods pass, enough to reveal a timer that outlived its service.
    scheduler->advance(120s);
    EXPECT_EQ(urls.size(), 2u);
}

TEST_F(NetworkIdentityTest, SharedServiceReadsItsEndpointSetting) {
    // The setting has to be stored before resetShared(), so that the shared service made
    // afterwards finds it.
    defaults->set(NetworkIdentityService::endpointKey, "http://127.0.0.1:9/");
    resetShared();
    EXPECT_EQ(NetworkIdentityService::shared()->endpoint(), "http://127.0.0.1:9/");
    EXPECT_EQ(NetworkIdentityService::shared(), NetworkIdentityService::shared());
}

// ----- real exchanges with a loopback server ------------------------------------------------

namespace {

// What the server answers next. The handler reads it when a request arrives, so a test can change
// it between lookups.
struct Route {
    int status = 200;
    std::string body;
    int delayMs = 0;
};

class LoopbackServer {
public:
    LoopbackServer() {
        server_ = soup_server_new(nullptr, nullptr);
        // A null path registers the handler for every path, so a request to the wrong one is
        // recorded rather than answered with 404 unseen. The handler is given this, so the object
        // must stay where it is.
        soup_server_add_handler(server_, nullptr, &LoopbackServer::handle, this, nullptr);
        GError* error = nullptr;
        // Port 0 lets the system choose a free port, which is then read back from the server's
        // URIs.
        soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error);
        EXPECT_EQ(error, nullptr);
        GSList* uris = soup_server_get_uris(server_);
        port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    ~LoopbackServer() {
        soup_server_disconnect(server_);
        g_object_unref(server_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

    Route route;
    std::vector<std::string> requests;  // method and path

private:
    static void handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                       gpointer data) {
        auto* self = static_cast<LoopbackServer*>(data);
        self->requests.push_back(std::string(soup_server_message_get_method(msg)) + " " + path);
        soup_server_message_set_status(msg, static_cast<guint>(self->route.status), nullptr);
        // The body is copied, so the route may be changed while a delayed answer is still waiting.
        soup_server_message_set_response(msg, "application/json", SOUP_MEMORY_COPY,
                                         self->route.body.data(), self->route.body.size());
        if (self->route.delayMs > 0) {
            soup_server_message_pause(msg);
            // The client may give up before the delay ends, so the timer holds its own reference
            // and releases it when it fires, once.
            g_object_ref(msg);
            g_timeout_add(
                static_cast<guint>(self->route.delayMs),
                [](gpointer m) -> gboolean {
                    soup_server_message_unpause(static_cast<SoupServerMessage*>(m));
                    g_object_unref(m);
                    return G_SOURCE_REMOVE;
                },
                msg);
        }
    }
    SoupServer* server_ = nullptr;
    int port_ = 0;
};

// Runs the GLib loop (libsoup's callbacks) until the lookup has finished, at most 60 s.
bool finishLookup(NetworkIdentityService& s) {
    const gint64 deadline = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
    // TRUE makes each round sleep until an event is ready instead of spinning.
    while (s.isRefreshing() && g_get_monotonic_time() < deadline)
        g_main_context_iteration(nullptr, TRUE);
    return !s.isRefreshing();
}

}  // namespace

TEST_F(NetworkIdentityTest, TalksToALoopbackServer) {
    NetworkIdentityService::setFetcherForTesting(nullptr);  // the real libsoup transport
    // Declared before the service, and so destroyed after it.
    LoopbackServer server;
    NetworkIdentityService::Options o;
    o.endpoint = server.url() + "deeper/path";
    // Long enough for a loopback answer on a busy machine, short enough to wait out once.
    o.timeout = 3000ms;
    auto s = NetworkIdentityService::create(o);

    struct Step {
        std::string label;
        Route route;
        std::string ip;
        bool vpn;
        std::string country;
    };
    const std::string vpnAnswer =
        R"({"ip":"198.51.100.4","country":"Sweden","connection":{"isp":"Mullvad VPN AB"}})";
    // The error status, "not JSON", "too slow" and "no address" steps each follow a VPN answer, so
    // there is something to wipe out. "too large" is valid JSON with status 200 and an address,
    // padded with 70 * 1024 = 71680 bytes, so only its size can refuse it. "too slow" waits 10000
    // ms against a timeout of 3000 ms.
    const Step steps[] = {
        {"VPN answer", {200, vpnAnswer, 0}, "198.51.100.4", true, "Sweden"},
        {"error status", {503, R"({"ip":"10.0.0.1"})", 0}, "Unavailable", false, ""},
        {"VPN answer again", {200, vpnAnswer, 0}, "198.51.100.4", true, "Sweden"},
        {"not JSON", {200, "<html>busy</html>", 0}, "Unavailable", false, ""},
        {"too large",
         {200, "{\"ip\":\"10.0.0.2\",\"pad\":\"" + std::string(70 * 1024, 'x') + "\"}", 0},
         "Unavailable",
         false,
         ""},
        {"VPN answer once more", {200, vpnAnswer, 0}, "198.51.100.4", true, "Sweden"},
        {"too slow", {200, R"({"ip":"10.0.0.3"})", 10000}, "Unavailable", false, ""},
        {"plain success", {200, R"({"ip":"192.0.2.8","country":"Chile"})", 0}, "192.0.2.8", false,
         "Chile"},
        {"success false", {200, R"({"success":false})", 0}, "Unavailable", false, ""},
        {"VPN answer after the failure", {200, vpnAnswer, 0}, "198.51.100.4", true, "Sweden"},
        {"no address", {200, R"({"message":"quota"})", 0}, "Unavailable", false, ""},
    };
    scheduler->runPending();  // the first lookup, started on the turn after creation
    // This one gets the default route, status 200 with an empty body. It has to finish first,
    // because a refresh() during a running lookup is dropped and the first step would then check
    // the wrong answer.
    ASSERT_TRUE(finishLookup(*s));
    for (const auto& step : steps) {
        server.route = step.route;
        s->refresh();
        ASSERT_TRUE(finishLookup(*s)) << step.label;
        EXPECT_EQ(s->info->ipAddress, step.ip) << step.label;
        EXPECT_EQ(s->info->isVPN, step.vpn) << step.label;
        EXPECT_EQ(s->info->vpnType.empty(), !step.vpn) << step.label;
        EXPECT_EQ(s->info->country, step.country) << step.label;
    }
    for (const auto& r : server.requests) EXPECT_EQ(r, "GET /");
    // Eleven steps and the first lookup make 12 requests. An exact count rules out retries, and
    // the minute timer adds none because the fake clock is never advanced here.
    EXPECT_EQ(server.requests.size(), std::size(steps) + 1);
}

TEST_F(NetworkIdentityTest, UnreachableServiceIsUnavailable) {
    NetworkIdentityService::setFetcherForTesting(nullptr);
    std::string url;
    {
        LoopbackServer gone;  // a loopback port nobody listens on any more
        url = gone.url();
    }
    NetworkIdentityService::Options o;
    o.endpoint = url;
    auto s = NetworkIdentityService::create(o);
    // Starts the lookup directly, without a turn of the scheduler. Had it not started, the address
    // would still read "Detecting…" below.
    s->refresh();
    ASSERT_TRUE(finishLookup(*s));
    EXPECT_EQ(s->info->ipAddress, "Unavailable");
}
