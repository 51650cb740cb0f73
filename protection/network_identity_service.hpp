// The machine's public network identity (address, place, provider, VPN status), shared by all
// windows. It asks a public-IP geolocation service (one GET of the endpoint's root, 8-second
// limit, at most 64 KiB of answer) at creation and every 60 seconds.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/observable.hpp"
#include "platform/scheduler.hpp"

namespace morvela {

struct UserTelemetryInfo {
    std::string ipAddress;
    std::string country;
    std::string city;
    std::string isp;
    std::string organization;
    std::string asn;
    bool isVPN = false;
    std::string vpnType;
    bool operator==(const UserTelemetryInfo&) const = default;

    // City and country, empty ones left out, joined by ", ".
    std::string location() const;
    // Before the first answer: "Detecting…", everything else empty.
    static UserTelemetryInfo detecting();
};

class NetworkIdentityService : public std::enable_shared_from_this<NetworkIdentityService> {
public:
    static constexpr const char* endpointKey = "ipLookupEndpoint";
    static constexpr const char* defaultEndpoint = "https://ipwho.is/";
    static constexpr int lookupIntervalMs = 60000;
    static constexpr int timeoutMs = 8000;
    static constexpr std::size_t bodyLimit = 64 * 1024;
    static constexpr const char* unavailable = "Unavailable";

    // What one request gave: `transferred` is false when no complete answer arrived (offline,
    // refused, timed out, larger than the limit).
    struct Reply {
        bool transferred = false;
        int status = 0;
        std::string body;
    };
    using Fetcher = std::function<void(const std::string& url, Duration timeout,
                                       std::function<void(Reply)> done)>;

    struct Options {
        std::string endpoint = defaultEndpoint;  // checked by validatedEndpoint
        Duration timeout = Duration(timeoutMs);
        Fetcher fetch;  // empty: libsoup
    };

    // The application's instance: the endpoint from the user defaults key "ipLookupEndpoint".
    static std::shared_ptr<NetworkIdentityService> shared();
    static void resetSharedForTesting();
    // Replaces the transport of instances created from now on (tests: a fetcher that never
    // answers keeps them off the network); nullptr restores libsoup.
    static void setFetcherForTesting(Fetcher fetch);

    // Starts the first lookup on the next turn and the 60-second timer.
    static std::shared_ptr<NetworkIdentityService> create(Options options);

    Signal<> objectWillChange;
    Published<UserTelemetryInfo> info{objectWillChange, UserTelemetryInfo::detecting()};

    // One lookup, unless one is running (then nothing: overlapping requests are dropped).
    void refresh();
    bool isRefreshing() const { return refreshing_; }
    // Whether the 60-second lookups run: they stop while no window is open.
    bool isMonitoring() const { return timer_.active(); }

    // The root URL that is asked, and its host name (shown in the network sheet's notice).
    const std::string& endpoint() const { return endpoint_; }
    std::string endpointHost() const;

    // An https URL's root; a plain http one only for a loopback address; anything else gives
    // the default endpoint.
    static std::string validatedEndpoint(const std::optional<std::string>& configured);
    // The record after a reply. A lookup that gives no address (no answer, an error, an answer
    // that is not an object, "success": false, no "ip") failed: the address reads "Unavailable"
    // and nothing of an earlier answer is kept, least of all its VPN status, which would tell
    // the user they are still behind a VPN that may have dropped.
    static UserTelemetryInfo interpret(const Reply& reply);
    static UserTelemetryInfo failedLookup();

private:
    explicit NetworkIdentityService(Options options);
    void start();
    void startTimer();
    void windowsChanged(bool open);
    void finish(const Reply& reply);

    std::string endpoint_;
    Duration timeout_;
    Fetcher fetch_;
    bool refreshing_ = false;
    Subscription timer_;
    Subscription presence_;
};

// The libsoup transport: GET with certificate checks, the whole exchange limited to `timeout`,
// the body to bodyLimit bytes.
void soupFetch(const std::string& url, Duration timeout,
               std::function<void(NetworkIdentityService::Reply)> done);

}  // namespace morvela
