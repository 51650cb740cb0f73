// A window's watch over the system hosts file: while enabled it checks the file at once and then
// at the configured interval, and publishes the entries that redirect a trusted e-mail-service
// domain. The window's store blocks browsing while enhanced readiness is on and there are any.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/observable.hpp"
#include "platform/scheduler.hpp"
#include "protection/hosts_file_inspector.hpp"

namespace morvela {

class HostsIntegrityMonitor : public std::enable_shared_from_this<HostsIntegrityMonitor> {
public:
    static constexpr const char* systemHostsPath = "/etc/hosts";

    // An idle monitor (no findings, no timer); it reads nothing until configured.
    static std::shared_ptr<HostsIntegrityMonitor> create(std::string hostsPath = systemHostsPath);

    Signal<> objectWillChange;
    Published<std::vector<HostsOverride>> suspiciousOverrides{objectWillChange, {}};
    Published<std::optional<TimePoint>> lastChecked{objectWillChange, std::nullopt};
    Published<std::optional<std::string>> readError{objectWillChange, std::nullopt};

    // Starts from scratch: switched off, empties the findings and the error; switched on, checks
    // at once and then every period(intervalMinutes).
    void configure(bool enabled, double intervalMinutes);
    // Reads and checks the file now. A file that cannot be opened or read gives no findings (so
    // it lifts the block) and the system's description in readError; invalid bytes do not count
    // as a read failure: they are replaced and the rest is checked.
    void checkNow();

    // 5 to 60 minutes; anything below 5 (or not a number) gives 5, anything above 60 gives 60.
    static Duration period(double intervalMinutes);

    const std::string& hostsPath() const { return path_; }
    bool isRunning() const { return timer_.active(); }

private:
    explicit HostsIntegrityMonitor(std::string path) : path_(std::move(path)) {}

    std::string path_;
    Subscription timer_;
};

}  // namespace morvela
