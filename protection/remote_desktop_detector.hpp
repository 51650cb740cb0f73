// A window's detector of running remote-control, screen-sharing and broadcasting tools. It looks
// at the running applications when created and every 3 seconds, and publishes the outcome; the
// window's screen-sharing chip and the remote-desktop sheet show it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/observable.hpp"
#include "platform/process_list.hpp"

namespace morvela {

struct RemoteDesktopStatus {
    bool isDetected = false;
    std::string tool;     // the display name of the known tool; empty when nothing is detected
    std::string details;  // the English sentence of the outcome
    bool operator==(const RemoteDesktopStatus&) const = default;
};

class RemoteDesktopDetector : public std::enable_shared_from_this<RemoteDesktopDetector> {
public:
    static constexpr int scanIntervalMs = 3000;

    // Scans at once and then every 3 seconds, over the process-wide list of running
    // applications (or the given one).
    static std::shared_ptr<RemoteDesktopDetector> create();
    static std::shared_ptr<RemoteDesktopDetector> create(std::shared_ptr<ProcessList> processes);

    Signal<> objectWillChange;
    Published<RemoteDesktopStatus> status{objectWillChange, {}};

    // One pass over the running applications; assigns `status` even when nothing changed.
    void scan();
    // The outcome in the interface language: Russian for "ru" (built from the tool's display
    // name), the English `details` for every other code.
    std::string localizedDetails(std::string_view language) const;

    // The known tools: a lower-case needle searched in each application's name and identifier,
    // and the display name it reports. Tried in this order.
    static const std::vector<std::pair<std::string, std::string>>& known();
    // The outcome for a list of applications, without publishing it.
    static RemoteDesktopStatus evaluate(const std::vector<RunningApplication>& applications);

private:
    explicit RemoteDesktopDetector(std::shared_ptr<ProcessList> processes)
        : processes_(std::move(processes)) {}
    void start();

    std::shared_ptr<ProcessList> processes_;
    Subscription timer_;
};

}  // namespace morvela
