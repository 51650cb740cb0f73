/*
 * Runs the hosts-file check and publishes its outcome: a check leaves either findings or a read
 * error, never both. configure drops the old timer, checks once and starts a new timer whose ticks
 * lead back to checkNow.
 */
#include "protection/hosts_integrity_monitor.hpp"

#include <glib.h>

#include <cmath>

namespace morvela {

std::shared_ptr<HostsIntegrityMonitor> HostsIntegrityMonitor::create(std::string hostsPath) {
    return std::shared_ptr<HostsIntegrityMonitor>(new HostsIntegrityMonitor(std::move(hostsPath)));
}

Duration HostsIntegrityMonitor::period(double intervalMinutes) {
    const double minutes =
        (intervalMinutes >= 5.0) ? std::min(intervalMinutes, 60.0) : 5.0;  // NaN fails ">= 5"
    // Rounds to whole milliseconds: 7.5 minutes gives 450000.
    return Duration(static_cast<int64_t>(std::llround(minutes * 60.0 * 1000.0)));
}

void HostsIntegrityMonitor::configure(bool enabled, double intervalMinutes) {
    timer_.reset();
    if (!enabled) {
        suspiciousOverrides = {};
        readError = std::nullopt;
        return;
    }
    checkNow();
    // The timer holds only a weak pointer, so it does not keep the monitor alive, and a check
    // posted before the monitor went away does nothing.
    timer_ = mainScheduler().every(period(intervalMinutes), [weak = weak_from_this()] {
        mainScheduler().post([weak] {
            if (auto self = weak.lock()) self->checkNow();
        });
    });
}

void HostsIntegrityMonitor::checkNow() {
    gchar* contents = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    if (g_file_get_contents(path_.c_str(), &contents, &length, &error)) {
        const std::string_view text(contents, length);
        suspiciousOverrides =
            HostsFileInspector::suspiciousOverrides(text, TrustedEmailDomains::all());
        readError = std::nullopt;
        g_free(contents);
    } else {
        suspiciousOverrides = {};
        readError = std::string(error ? error->message : "The hosts file could not be read.");
        if (error) g_error_free(error);
    }
    // Set after a failed read as well, so it tells when the file was last tried.
    lastChecked = mainScheduler().now();
}

}  // namespace morvela
