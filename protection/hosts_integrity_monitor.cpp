#include "protection/hosts_integrity_monitor.hpp"

namespace morvela {

std::shared_ptr<HostsIntegrityMonitor> HostsIntegrityMonitor::create() {
    return std::shared_ptr<HostsIntegrityMonitor>(new HostsIntegrityMonitor());
}

void HostsIntegrityMonitor::configure(bool enabled, double /*intervalMinutes*/) {
    // The hosts-file check itself is not wired in yet: the monitor stays idle and reports no
    // findings, so browsing is never blocked by it.
    if (!enabled && !suspiciousOverrides->empty()) suspiciousOverrides = {};
}

}  // namespace morvela
