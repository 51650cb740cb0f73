#include "protection/network_identity_service.hpp"

namespace morvela {

namespace {
std::shared_ptr<NetworkIdentityService>& slot() {
    static std::shared_ptr<NetworkIdentityService> s;
    return s;
}
}  // namespace

std::shared_ptr<NetworkIdentityService> NetworkIdentityService::shared() {
    if (!slot()) slot().reset(new NetworkIdentityService());
    return slot();
}

void NetworkIdentityService::resetSharedForTesting() { slot().reset(); }

}  // namespace morvela
