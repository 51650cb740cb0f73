// The system's memory-pressure events. Two sources feed one handler: GLib's memory monitor
// (which only speaks when a low-memory daemon or a sandbox portal runs, so it is often silent on
// a plain desktop) and the kernel's pressure-stall information in /proc/pressure/memory, watched
// with a trigger where the kernel lets us set one and read every few seconds otherwise.
// Events arrive on the main loop; every warning level counts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace morvela {

// Watches while it exists; destroying it stops every watch.
class MemoryPressureMonitor {
public:
    virtual ~MemoryPressureMonitor() = default;
};

using MemoryPressureHandler = std::function<void()>;

// Starts watching the system. `psiPath` is the pressure file (tests point it elsewhere).
std::unique_ptr<MemoryPressureMonitor> startSystemMemoryPressureMonitor(
    MemoryPressureHandler onPressure, std::string psiPath = "/proc/pressure/memory");

// The stall the kernel watch reports as pressure: tasks waiting on memory for 7 % of the time
// (140 ms in a 2 s window). The same share decides when the file is read instead.
inline constexpr uint64_t kPressureStallMicros = 140'000;
inline constexpr uint64_t kPressureWindowMicros = 2'000'000;

// The cumulative "some" stall time (microseconds) of a pressure file's text.
std::optional<uint64_t> parsePressureStallTotal(std::string_view text);
// Whether the stall grown from `previousTotal` to `total` over `elapsedMicros` counts as pressure.
bool stallIsPressure(uint64_t previousTotal, uint64_t total, uint64_t elapsedMicros);

// A monitor that reports pressure only when a test says so.
class ManualMemoryPressureMonitor final : public MemoryPressureMonitor {
public:
    explicit ManualMemoryPressureMonitor(MemoryPressureHandler onPressure)
        : onPressure_(std::move(onPressure)) {}
    void signal() const {
        if (onPressure_) onPressure_();
    }

private:
    MemoryPressureHandler onPressure_;
};

}  // namespace morvela
