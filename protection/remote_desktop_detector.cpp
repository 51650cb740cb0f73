#include "protection/remote_desktop_detector.hpp"

#include "analysis/text_ops.hpp"
#include "core/app_language.hpp"
#include "platform/scheduler.hpp"
#include "platform/startup.hpp"

namespace morvela {

namespace {

constexpr const char* kNothingEnglish =
    "No known remote desktop, VNC, or screen broadcasting application is running.";

}  // namespace

const std::vector<std::pair<std::string, std::string>>& RemoteDesktopDetector::known() {
    // Matching one application against several needles reports the first in this order.
    static const std::vector<std::pair<std::string, std::string>> table = {
        {"teamviewer", "TeamViewer"},
        {"anydesk", "AnyDesk"},
        {"rustdesk", "RustDesk"},
        {"screens", "Screens / VNC"},
        {"vnc", "VNC"},
        {"parsec", "Parsec"},
        {"obs", "OBS Studio"},
        {"streamlabs", "Streamlabs"},
        {"wirecast", "Wirecast"},
        {"camtasia", "Camtasia"},
        {"zoom", "Zoom screen sharing"},
        {"remotedesktop", "Remote Desktop"},
        {"chrome remote desktop", "Chrome Remote Desktop"},
    };
    return table;
}

std::shared_ptr<RemoteDesktopDetector> RemoteDesktopDetector::create() {
    return create(sharedProcessList());
}

std::shared_ptr<RemoteDesktopDetector> RemoteDesktopDetector::create(
    std::shared_ptr<ProcessList> processes) {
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

RemoteDesktopStatus RemoteDesktopDetector::evaluate(const std::vector<RunningApplication>& apps) {
    for (const auto& app : apps) {
        const std::string hay = text::lowercased(app.name + " " + app.identifier);
        for (const auto& [needle, display] : known()) {
            if (hay.find(needle) == std::string::npos) continue;
            const std::string& shown = app.name.empty() ? display : app.name;
            return RemoteDesktopStatus{true, display,
                                       "Running application detected: " + shown +
                                           ". Screen capture or remote control may be active."};
        }
    }
    return RemoteDesktopStatus{false, {}, kNothingEnglish};
}

void RemoteDesktopDetector::scan() { status = evaluate(processes_->runningApplications()); }

std::string RemoteDesktopDetector::localizedDetails(std::string_view language) const {
    if (!isRussian(language)) return status->details;
    if (status->isDetected) {
        return "Обнаружено запущенное приложение " + status->tool +
               ". Возможно, активен захват экрана или удалённое управление.";
    }
    return "Известные приложения удалённого доступа, VNC и трансляции экрана не запущены.";
}

}  // namespace morvela
