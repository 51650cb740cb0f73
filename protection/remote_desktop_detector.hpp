// A window's detector of running remote-control, screen-sharing and broadcasting tools. It looks
// at the running processes of every user (a remote-desktop server usually runs as root or as a
// system account; of those only the short names are read) when created and every 3 seconds, and
// publishes the outcome; the window's screen-sharing chip and the remote-desktop sheet show it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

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

    // The outcome for the processes of every user in `processes`, without publishing it: the
    // first process (in the list's order) that is a known remote tool decides, under the first
    // of the known tools (in the table's order) that it matches.
    static RemoteDesktopStatus evaluate(const ProcessList& processes);
    // The outcome for one process alone (nothing detected when it is no known remote tool).
    static RemoteDesktopStatus evaluate(const RunningApplication& application,
                                        const ProcessList& processes);

private:
    explicit RemoteDesktopDetector(std::shared_ptr<ProcessList> processes)
        : processes_(std::move(processes)) {}
    void start();

    std::shared_ptr<ProcessList> processes_;
    Subscription timer_;
};

}  // namespace morvela
