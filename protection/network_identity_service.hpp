// The machine's public network identity (address, place, provider, VPN status), shared by all
// windows.
#pragma once

#include <memory>
#include <string>

#include "platform/observable.hpp"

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
};

class NetworkIdentityService : public std::enable_shared_from_this<NetworkIdentityService> {
public:
    static std::shared_ptr<NetworkIdentityService> shared();
    static void resetSharedForTesting();

    Signal<> objectWillChange;
    Published<UserTelemetryInfo> info{objectWillChange, {}};

private:
    NetworkIdentityService() = default;
};

}  // namespace morvela
