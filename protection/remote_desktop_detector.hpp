// A window's detector of running remote-control and broadcasting tools.
#pragma once

#include <memory>
#include <string>

#include "platform/observable.hpp"

namespace morvela {

struct RemoteDesktopStatus {
    bool isDetected = false;
    std::string tool;
    std::string details;
    bool operator==(const RemoteDesktopStatus&) const = default;
};

class RemoteDesktopDetector : public std::enable_shared_from_this<RemoteDesktopDetector> {
public:
    static std::shared_ptr<RemoteDesktopDetector> create();

    Signal<> objectWillChange;
    Published<RemoteDesktopStatus> status{objectWillChange, {}};

private:
    RemoteDesktopDetector() = default;
};

}  // namespace morvela
