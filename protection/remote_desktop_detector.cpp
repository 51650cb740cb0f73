/*
 * Matches running processes against the table of known tools and publishes the first hit as a
 * status. After construction, start() arranges a first scan and a repeating timer; both lead to
 * scan(), which stores what the static evaluate() overloads return. Those overloads publish
 * nothing, so they can be used without a detector. Callbacks hold the detector weakly and do
 * nothing once it is gone.
 */
#include "protection/remote_desktop_detector.hpp"

#include "core/app_language.hpp"
#include "platform/scheduler.hpp"
#include "platform/startup.hpp"
#include "protection/known_tools.hpp"

namespace morvela {

namespace {

constexpr const char* kNothingEnglish =
    "No known remote desktop, VNC, or screen broadcasting application is running.";

}  // namespace

std::shared_ptr<RemoteDesktopDetector> RemoteDesktopDetector::create() {
    return create(sharedProcessList());
}

std::shared_ptr<RemoteDesktopDetector> RemoteDesktopDetector::create(
    std::shared_ptr<ProcessList> processes) {
    // The process list must not be null, as scan() dereferences it. start() follows once the
    // shared_ptr exists, because its weak pointers would be empty before that.
    std::shared_ptr<RemoteDesktopDetector> d(new RemoteDesktopDetector(std::move(processes)));
    d->start();
    return d;
}

void RemoteDesktopDetector::start() {
    // The first scan of the running processes waits for the first frame.
    afterFirstFrame([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->scan();
    });
    timer_ = mainScheduler().every(Duration(scanIntervalMs), [weak = weak_from_this()] {
        mainScheduler().post([weak] {
            if (auto self = weak.lock()) self->scan();
        });
    });
}

RemoteDesktopStatus RemoteDesktopDetector::evaluate(const RunningApplication& app,
                                                    const ProcessList& processes) {
    if (!app.terminated) {
        for (const auto& tool : knownTools()) {
            // Table entries without a remote name are no remote tools for this detector and are
            // passed over.
            if (tool.remoteName.empty()) continue;
            if (auto shown = matchTool(tool, app, processes)) {
                // The status carries the table's name in `tool`, while the sentence uses the name
                // that matchTool returned; the two can differ.
                return RemoteDesktopStatus{true, std::string(tool.remoteName),
                                           "Running application detected: " + *shown +
                                               ". Screen capture or remote control may be active."};
            }
        }
    }
    return RemoteDesktopStatus{false, {}, kNothingEnglish};
}

RemoteDesktopStatus RemoteDesktopDetector::evaluate(const ProcessList& processes) {
    for (const auto& app : processes.runningApplications(ProcessOwners::everyone)) {
        auto status = evaluate(app, processes);
        // The first hit ends the pass, so one tool is reported even when several run.
        if (status.isDetected) return status;
    }
    return RemoteDesktopStatus{false, {}, kNothingEnglish};
}

void RemoteDesktopDetector::scan() { status = evaluate(*processes_); }

std::string RemoteDesktopDetector::localizedDetails(std::string_view language) const {
    // Reads the last published status and does not scan.
    if (!isRussian(language)) return status->details;
    if (status->isDetected) {
        return "Обнаружено запущенное приложение " + status->tool +
               ". Возможно, активен захват экрана или удалённое управление.";
    }
    return "Известные приложения удалённого доступа, VNC и трансляции экрана не запущены.";
}

}  // namespace morvela
