// A window's watch over the system hosts file: while enabled it checks the file at the configured
// interval and publishes the entries that redirect a trusted e-mail-service domain.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/observable.hpp"
#include "platform/scheduler.hpp"

namespace morvela {

struct HostsOverride {
    int lineNumber = 0;
    std::string address;
    std::string hostname;
    bool operator==(const HostsOverride&) const = default;
};

class HostsIntegrityMonitor : public std::enable_shared_from_this<HostsIntegrityMonitor> {
public:
    static std::shared_ptr<HostsIntegrityMonitor> create();

    Signal<> objectWillChange;
    Published<std::vector<HostsOverride>> suspiciousOverrides{objectWillChange, {}};
    Published<std::optional<TimePoint>> lastChecked{objectWillChange, std::nullopt};
    Published<std::optional<std::string>> readError{objectWillChange, std::nullopt};

    // Turns the periodic check on (checking at once) or off (emptying the findings).
    void configure(bool enabled, double intervalMinutes);

private:
    HostsIntegrityMonitor() = default;
};

}  // namespace morvela
