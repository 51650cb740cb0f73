/*
 * Turns GLib's low-memory warning and the stall counter of a pressure file into calls of one
 * handler. The constructor connects the GLib signal, then tries to set a kernel trigger on the
 * file, and failing that starts a timer that compares the counter with the previous sample. The
 * callbacks hold a raw pointer to the monitor, so the destructor has to detach them before the
 * object goes.
 */
#include "platform/memory_pressure.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <glib-unix.h>
#include <unistd.h>

#include <charconv>
#include <cerrno>

namespace morvela {

std::optional<uint64_t> parsePressureStallTotal(std::string_view text) {
    // "some avg10=0.00 avg60=0.00 avg300=0.00 total=12345\nfull ..."
    std::size_t line = 0;
    while (line < text.size()) {
        std::size_t end = text.find('\n', line);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view l = text.substr(line, end - line);
        if (l.starts_with("some ")) {
            const std::size_t at = l.find("total=");
            if (at == std::string_view::npos) return std::nullopt;
            const std::string_view digits = l.substr(at + 6);
            uint64_t v = 0;
            // Parsing stops at the first character that is not a digit. A missing number or one
            // too large for 64 bits gives nullopt.
            auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
            if (ec != std::errc() || p == digits.data()) return std::nullopt;
            return v;
        }
        line = end + 1;
    }
    return std::nullopt;
}

bool stallIsPressure(uint64_t previousTotal, uint64_t total, uint64_t elapsedMicros) {
    // With no time elapsed the comparison below would hold even for zero stall, and a counter that
    // went backwards would wrap in the unsigned subtraction.
    if (elapsedMicros == 0 || total < previousTotal) return false;
    const long double stalled = static_cast<long double>(total - previousTotal);
    // Compares shares by cross-multiplying, so a late sample is judged fairly: over 3 s the limit
    // is 210000 microseconds, not 140000. The long double keeps the products from wrapping.
    return stalled * kPressureWindowMicros >=
           static_cast<long double>(kPressureStallMicros) * elapsedMicros;
}

namespace {

std::optional<std::string> readAll(int fd) {
    std::string out;
    char buf[512];
    off_t at = 0;
    for (;;) {
        // Reading from an explicit offset leaves the descriptor's own position alone, so each poll
        // starts again at the beginning of the file.
        const ssize_t n = pread(fd, buf, sizeof buf, at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        at += n;
        if (out.size() > 4096) break;
    }
    return out;
}

class SystemMemoryPressureMonitor final : public MemoryPressureMonitor {
public:
    SystemMemoryPressureMonitor(MemoryPressureHandler onPressure, const std::string& psiPath)
        : onPressure_(std::move(onPressure)) {
        monitor_ = g_memory_monitor_dup_default();
        if (monitor_) {
            signalId_ = g_signal_connect(monitor_, "low-memory-warning", G_CALLBACK(onWarning), this);
        }
        watchStalls(psiPath);
    }

    ~SystemMemoryPressureMonitor() override {
        if (monitor_) {
            // GLib shares the default monitor, which can outlive this object and would then call
            // onWarning with a dangling pointer.
            if (signalId_) g_signal_handler_disconnect(monitor_, signalId_);
            g_object_unref(monitor_);
        }
        // The source goes before the descriptor is closed, so the main loop never polls a closed
        // one.
        if (source_) g_source_remove(source_);
        if (fd_ >= 0) close(fd_);
    }

private:
    void watchStalls(const std::string& path) {
        // A trigger wakes us only when the stall crosses the line. Unprivileged processes may set
        // one only on recent kernels and only with a window that is a multiple of 2 s.
        int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            // Gives "some 140000 2000000": the stall, then the window. The write below includes
            // the terminating NUL.
            const std::string trigger = "some " + std::to_string(kPressureStallMicros) + " " +
                                        std::to_string(kPressureWindowMicros);
            if (write(fd, trigger.c_str(), trigger.size() + 1) >= 0) {
                fd_ = fd;
                source_ = g_unix_fd_add(fd_, static_cast<GIOCondition>(G_IO_PRI | G_IO_ERR),
                                        onTrigger, this);
                return;
            }
            close(fd);
        }
        // Otherwise read the cumulative stall every window and compare.
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        auto text = readAll(fd);
        auto total = text ? parsePressureStallTotal(*text) : std::nullopt;
        // A file that cannot be parsed now gets no timer, which leaves GLib's warning as the only
        // source.
        if (!total) {
            close(fd);
            return;
        }
        fd_ = fd;
        lastTotal_ = *total;
        lastTime_ = g_get_monotonic_time();
        source_ = g_timeout_add(static_cast<guint>(kPressureWindowMicros / 1000), onPoll, this);
    }

    static void onWarning(GMemoryMonitor*, GMemoryMonitorWarningLevel, gpointer self) {
        static_cast<SystemMemoryPressureMonitor*>(self)->report();
    }

    static gboolean onTrigger(gint, GIOCondition condition, gpointer data) {
        auto* self = static_cast<SystemMemoryPressureMonitor*>(data);
        // Returning G_SOURCE_REMOVE makes GLib destroy the source, so the id is cleared to keep
        // the destructor from removing it again.
        if (condition & G_IO_ERR) {
            // The kernel no longer watches (the pressure source went away).
            self->source_ = 0;
            return G_SOURCE_REMOVE;
        }
        if (condition & G_IO_PRI) self->report();
        return G_SOURCE_CONTINUE;
    }

    static gboolean onPoll(gpointer data) {
        auto* self = static_cast<SystemMemoryPressureMonitor*>(data);
        auto text = readAll(self->fd_);
        auto total = text ? parsePressureStallTotal(*text) : std::nullopt;
        // The old sample stays in place after a failed read, so the next good one is compared over
        // the whole longer span.
        if (!total) return G_SOURCE_CONTINUE;
        const int64_t now = g_get_monotonic_time();
        const bool pressure = stallIsPressure(self->lastTotal_, *total,
                                              static_cast<uint64_t>(now - self->lastTime_));
        self->lastTotal_ = *total;
        self->lastTime_ = now;
        if (pressure) self->report();
        return G_SOURCE_CONTINUE;
    }

    void report() const {
        if (onPressure_) onPressure_();
    }

    MemoryPressureHandler onPressure_;
    GMemoryMonitor* monitor_ = nullptr;
    gulong signalId_ = 0;
    int fd_ = -1;
    guint source_ = 0;
    uint64_t lastTotal_ = 0;
    int64_t lastTime_ = 0;
};

}  // namespace

std::unique_ptr<MemoryPressureMonitor> startSystemMemoryPressureMonitor(
    MemoryPressureHandler onPressure, std::string psiPath) {
    return std::make_unique<SystemMemoryPressureMonitor>(std::move(onPressure), psiPath);
}

}  // namespace morvela
