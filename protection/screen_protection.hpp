// The application-wide state of screen protection: on, suspended for some minutes or switched
// off for good; content hidden by hand; the short hiding window after the capture key chord
// (Shift+Super); and the capture applications that run. It draws nothing: the shield and the
// window privacy probe hide content by it, the controls change it, the capture monitor reports
// into it. All windows observe the one shared instance, so a change applies everywhere at once.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/defaults.hpp"
#include "platform/observable.hpp"
#include "platform/scheduler.hpp"

namespace morvela {

class ScreenProtection : public std::enable_shared_from_this<ScreenProtection> {
public:
    static constexpr const char* permanentlyDisabledKey = "screenProtection.permanentlyDisabled";
    static constexpr const char* suspendedUntilKey = "screenProtection.suspendedUntil";
    static constexpr int minimumSuspendMinutes = 5;
    static constexpr int maximumSuspendMinutes = 100;

    // The one instance of the process: the standard defaults, the scheduler's time, monitoring on.
    static std::shared_ptr<ScreenProtection> shared();
    static void resetSharedForTesting();

    // Loads the two stored settings; with `startMonitoring` also starts the one-second refresh.
    static std::shared_ptr<ScreenProtection> create(UserDefaults& defaults, TimePoint now,
                                                    bool startMonitoring);

    Signal<> objectWillChange;
    Published<bool> permanentlyDisabled;
    Published<std::optional<TimePoint>> suspendedUntil;
    Published<TimePoint> now;
    Published<bool> manuallyHidden{objectWillChange, false};
    Published<std::optional<TimePoint>> captureShortcutUntil{objectWillChange, std::nullopt};
    Published<std::optional<std::string>> captureApplication{objectWillChange, std::nullopt};

    // Off for good: false. Otherwise on unless a suspension ends after `now` (an ended one counts
    // as on even before the next refresh clears it).
    bool enabled() const;
    // Whole minutes left of a suspension, rounded up; 0 without one.
    int remainingMinutes() const;
    // The chord's hiding window is open.
    bool captureShortcutActive() const;
    // What the content shield hides by: enabled and (a capture application runs, or the chord
    // window is open, or the user hid the content).
    bool contentHidden() const;

    // Records the running capture applications' names; the same value again notifies nobody.
    void setCaptureApplication(std::optional<std::string> names);
    // Opens or extends the 2-second hiding window that follows the capture chord (only while
    // enabled).
    void protectCaptureShortcut(TimePoint t);
    // Moves `now` forward and expires what has ended.
    void refresh(TimePoint t);
    // On, with every disabling and hiding state cleared.
    void enable();
    // Suspends for 5 to 100 minutes from `t`; false (and nothing changes) outside that range.
    bool suspend(int minutes, TimePoint t);
    // Off for good, only with the user's explicit consent.
    void disablePermanently(bool confirmed);
    // The application became active or inactive: refresh on the next turn, as the content may
    // have to change with it.
    void activationDidChange();
    // Whether the one-second refresh runs: it stops while no window is open.
    bool isMonitoring() const { return timer_.active(); }

    ScreenProtection(const ScreenProtection&) = delete;
    ScreenProtection& operator=(const ScreenProtection&) = delete;

private:
    ScreenProtection(UserDefaults& defaults, TimePoint now);
    void startMonitoring();
    void startTimer();
    void windowsChanged(bool open);
    void postRefresh();
    void switchPermanently(bool off);

    UserDefaults& defaults_;
    Subscription timer_;
    Subscription presence_;
};

}  // namespace morvela
