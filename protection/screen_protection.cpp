/*
 * Keeps the state that decides whether content is hidden, and stores the permanent switch and the
 * end of a suspension in the user defaults. Time-dependent answers compare stored ends with the
 * published `now`, not with the clock, so they change when refresh() or another method moves
 * `now`. While a window is open, a one-second timer posts that refresh. Changes to the two stored
 * settings update the published value and the defaults together, so a restart finds the same
 * state.
 */
#include "protection/screen_protection.hpp"

#include <chrono>
#include <cmath>

#include "platform/window_presence.hpp"

namespace morvela {

namespace {

std::shared_ptr<ScreenProtection>& sharedSlot() {
    static std::shared_ptr<ScreenProtection> s;
    return s;
}

double secondsSince1970(TimePoint t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

// The caller must bound the value first, as storedSuspension() does, because a huge or non-finite
// number does not fit the clock's type.
TimePoint fromSecondsSince1970(double seconds) {
    return TimePoint(
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
}

// 2100-01-01 00:00 UTC. A suspension lasts at most 100 minutes, so a stored end beyond this is
// no end the browser wrote, and converting it to a time point could overflow.
constexpr double kLatestSuspensionEnd = 4102444800.0;

// The stored end of a suspension: a number of seconds since 1970; anything else reads as 0, and
// so does an end that is not finite or lies after 2100.
std::optional<TimePoint> storedSuspension(const UserDefaults& d, TimePoint now) {
    const double stored = d.number(ScreenProtection::suspendedUntilKey).value_or(0.0);
    if (!std::isfinite(stored) || stored > kLatestSuspensionEnd) return std::nullopt;
    // An end equal to `now` has already passed. With `now` at 1000, a stored 1300 leaves five
    // minutes, while 1000, or the 0 of a missing value, gives no suspension.
    if (!(stored > secondsSince1970(now))) return std::nullopt;
    return fromSecondsSince1970(stored);
}

constexpr auto kChordWindow = std::chrono::seconds(2);

}  // namespace

std::shared_ptr<ScreenProtection> ScreenProtection::shared() {
    auto& s = sharedSlot();
    if (!s) s = create(standardDefaults(), mainScheduler().now(), true);
    return s;
}

void ScreenProtection::resetSharedForTesting() { sharedSlot().reset(); }

// The initializers read from the parameter `d` because defaults_ is declared after the published
// members and is not bound yet when they are built. The defaults are held by reference and must
// outlive this object.
ScreenProtection::ScreenProtection(UserDefaults& d, TimePoint t)
    : permanentlyDisabled(objectWillChange, d.boolValue(permanentlyDisabledKey)),
      suspendedUntil(objectWillChange, storedSuspension(d, t)),
      now(objectWillChange, t),
      defaults_(d) {
    // Also clears an ended or unusable entry from the defaults.
    if (!suspendedUntil.get()) defaults_.remove(suspendedUntilKey);
}

std::shared_ptr<ScreenProtection> ScreenProtection::create(UserDefaults& defaults, TimePoint t,
                                                           bool monitoring) {
    std::shared_ptr<ScreenProtection> p(new ScreenProtection(defaults, t));
    // Monitoring takes weak pointers to the object, so it starts after the shared_ptr owns it.
    if (monitoring) p->startMonitoring();
    return p;
}

void ScreenProtection::startMonitoring() {
    presence_ = WindowPresence::onChange(
        weakly(shared_from_this(), [](ScreenProtection& p, bool open) { p.windowsChanged(open); }));
    if (WindowPresence::anyOpen()) startTimer();
}

void ScreenProtection::startTimer() {
    timer_ = mainScheduler().every(std::chrono::seconds(1), [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->postRefresh();
    });
}

// Nothing is shown while no window is open; the next window starts from a fresh refresh.
void ScreenProtection::windowsChanged(bool open) {
    if (!open) {
        // Without ticks `now` stands still, which is why reopening posts a refresh at once and
        // does not wait a second for the timer.
        timer_.reset();
    } else if (!timer_.active()) {
        startTimer();
        postRefresh();
    }
}

void ScreenProtection::postRefresh() {
    // The time is read when the posted step runs, so a delayed turn still refreshes with the
    // current time.
    postWeakly(shared_from_this(), [](ScreenProtection& p) { p.refresh(mainScheduler().now()); });
}

void ScreenProtection::activationDidChange() { postRefresh(); }

bool ScreenProtection::enabled() const {
    if (permanentlyDisabled.get()) return false;
    const auto& until = suspendedUntil.get();
    // A suspension that ends exactly at `now` is over, matching the comparison in refresh().
    return !until || *until <= now.get();
}

int ScreenProtection::remainingMinutes() const {
    const auto& until = suspendedUntil.get();
    if (!until) return 0;
    const double seconds = std::chrono::duration<double>(*until - now.get()).count();
    // 61 seconds left give 2 minutes and 60 give 1. An end already passed, say 90 seconds ago,
    // gives -1, which the next line turns into 0.
    const double minutes = std::ceil(seconds / 60.0);
    return minutes < 0 ? 0 : static_cast<int>(minutes);
}

bool ScreenProtection::captureShortcutActive() const {
    const auto& until = captureShortcutUntil.get();
    return until && *until > now.get();
}

bool ScreenProtection::contentHidden() const {
    // While protection is suspended or off, none of the three reasons hides anything, though their
    // values are kept.
    return enabled() &&
           (captureApplication->has_value() || captureShortcutActive() || manuallyHidden.get());
}

void ScreenProtection::setCaptureApplication(std::optional<std::string> names) {
    if (names == captureApplication.get()) return;
    captureApplication = std::move(names);
}

void ScreenProtection::protectCaptureShortcut(TimePoint t) {
    if (!enabled()) return;
    now = t;
    // Counted from the latest chord: one at second 10 hides until 12, and another at 11 moves the
    // end to 13.
    captureShortcutUntil = t + kChordWindow;
}

void ScreenProtection::refresh(TimePoint t) {
    now = t;
    // An end equal to `t` expires here, just as captureShortcutActive() already treats it as
    // closed.
    if (captureShortcutUntil.get() && *captureShortcutUntil.get() <= t) {
        captureShortcutUntil = std::nullopt;
    }
    if (suspendedUntil.get() && *suspendedUntil.get() <= t) {
        suspendedUntil = std::nullopt;
        defaults_.remove(suspendedUntilKey);
    }
}

// On or off for good, with every suspension and hiding state cleared.
void ScreenProtection::switchPermanently(bool off) {
    // captureApplication is left alone, since it reports which programs run and is not a choice of
    // the user.
    permanentlyDisabled = off;
    suspendedUntil = std::nullopt;
    manuallyHidden = false;
    captureShortcutUntil = std::nullopt;
    defaults_.set(permanentlyDisabledKey, off);
    defaults_.remove(suspendedUntilKey);
}

void ScreenProtection::enable() {
    switchPermanently(false);
    // Nothing is left to expire at this point; the call brings `now` up to date.
    refresh(mainScheduler().now());
}

bool ScreenProtection::suspend(int minutes, TimePoint t) {
    // Checked before anything is changed: 5 and 100 are accepted, 4 and 101 are refused.
    if (minutes < minimumSuspendMinutes || minutes > maximumSuspendMinutes) return false;
    const TimePoint end = t + std::chrono::minutes(minutes);
    // enabled() tests the permanent switch first, so it must be lifted for the suspension to end
    // in protection being on again.
    permanentlyDisabled = false;
    manuallyHidden = false;
    captureShortcutUntil = std::nullopt;
    // With `now` set to the start, remainingMinutes() gives exactly the requested number at first.
    now = t;
    suspendedUntil = end;
    defaults_.set(permanentlyDisabledKey, false);
    // Stored as seconds since 1970, the form storedSuspension() reads: five minutes from 1000 is
    // written as 1300.
    defaults_.set(suspendedUntilKey, secondsSince1970(end));
    return true;
}

void ScreenProtection::disablePermanently(bool confirmed) {
    if (confirmed) switchPermanently(true);
}

}  // namespace morvela
