// Watches the user's running applications for tools that can record, stream or share the screen
// and reports their names to screen protection, which hides window content while one runs. The
// user can register further applications (a .desktop file or an executable). One monitor per process,
// created on first use; it rescans every 2 seconds, which is also how launches and exits are
// noticed (a /proc pass reads two small files and one link per process: about 4 ms per hundred
// processes on a busy machine).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/defaults.hpp"
#include "platform/observable.hpp"
#include "platform/process_list.hpp"
#include "protection/screen_protection.hpp"

namespace morvela {

class CaptureMonitor : public std::enable_shared_from_this<CaptureMonitor> {
public:
    static constexpr const char* registrationsKey = "captureApplicationIDs";
    static constexpr int scanIntervalMs = 2000;

    // The process's monitor over the shared process list, the standard defaults and the shared
    // screen protection.
    static std::shared_ptr<CaptureMonitor> shared();
    static void resetSharedForTesting();
    // A monitor over explicit collaborators; the first scan runs on the next turn.
    static std::shared_ptr<CaptureMonitor> create(std::shared_ptr<ProcessList> processes,
                                                  UserDefaults& defaults,
                                                  std::shared_ptr<ScreenProtection> protection);

    // One pass: `additional` (an application just launched) and then the running ones.
    void scan(const std::optional<RunningApplication>& additional = std::nullopt);

    // What registering a file did.
    struct Registration {
        enum class Result {
            added,          // `name`: the display name it is reported under
            noProgram,      // the file is no desktop entry or program, or names none
            browserItself,  // it is this browser
            launcher,       // `name`: the shell, interpreter or launcher it comes down to
        };
        Result result = Result::noProgram;
        std::string name;
        bool operator==(const Registration&) const = default;
    };

    // Registers the application behind a .desktop file or an executable, chosen by the user, under
    // the file's name without its extension: the program the entry really runs, the Flatpak
    // application or the snap it starts. The file is only read, never run. Shells, interpreters
    // and launchers are refused: every process of theirs would count as a capture tool.
    Registration registerApplication(const std::string& path);
    // What the user is told about a registration that was refused; empty when it was added.
    static std::string refusalMessage(const Registration& registration, std::string_view language);

    // The user's registrations: identifier -> display name. Anything but an object of texts
    // reads as none; a registration of a launcher (stored before they were refused) is left out.
    std::map<std::string, std::string> registrations() const;

    // The built-in table's capture name for an application of the user, or nothing.
    static std::optional<std::string> knownTool(const RunningApplication& app,
                                                const ProcessList& processes);
    // The identifiers that stand for the browser itself and can never be registered.
    static bool isOwnIdentifier(std::string_view identifier);
    // Whether the 2-second scans run: they stop while no window is open.
    bool isMonitoring() const { return timer_.active(); }

private:
    CaptureMonitor(std::shared_ptr<ProcessList> processes, UserDefaults& defaults,
                   std::shared_ptr<ScreenProtection> protection)
        : processes_(std::move(processes)),
          defaults_(defaults),
          protection_(std::move(protection)) {}
    void start();
    void startTimer();
    void windowsChanged(bool open);

    std::shared_ptr<ProcessList> processes_;
    UserDefaults& defaults_;
    std::shared_ptr<ScreenProtection> protection_;
    Subscription timer_;
    Subscription presence_;
};

}  // namespace morvela
