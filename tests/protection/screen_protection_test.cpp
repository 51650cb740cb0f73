// Screen-protection modes and their transitions on a fake clock.
#include "protection/screen_protection.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "tests/support/test_env.hpp"

using namespace morvela;
using namespace std::chrono_literals;

namespace {
// The defaults hold the end of a suspension as a plain number of seconds since the clock's epoch,
// so the expected values are built in that form.
double seconds(TimePoint t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }
}  // namespace

class ScreenProtectionTest : public test::CoreEnv {
protected:
    // Each call builds a new object over the same defaults, which is how the tests play a restart:
    // what the next object knows can only have come through the stored keys. Without monitoring a
    // test moves the time itself, by the moments it passes in.
    std::shared_ptr<ScreenProtection> make(bool monitoring = false) {
        return ScreenProtection::create(*defaults, scheduler->now(), monitoring);
    }
    bool storedEnd() const {
        return defaults->object(ScreenProtection::suspendedUntilKey).has_value();
    }
};

TEST_F(ScreenProtectionTest, StoredSuspensionSurvivesARestartOnlyWhileInTheFuture) {
    const TimePoint t = scheduler->now();
    defaults->set(ScreenProtection::suspendedUntilKey, seconds(t + 10min));
    auto p = make();
    EXPECT_FALSE(p->enabled());
    EXPECT_EQ(p->remainingMinutes(), 10);
    EXPECT_TRUE(storedEnd());

    // Ended, or no end the browser wrote: after 2100, not finite, too large for a time point.
    const nlohmann::json ended[] = {seconds(t),
                                    seconds(t - 1s),
                                    "soon",
                                    0,
                                    nullptr,
                                    4102444800.5,
                                    1e12,
                                    1e300,
                                    std::numeric_limits<double>::max(),
                                    std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::quiet_NaN(),
                                    -std::numeric_limits<double>::infinity(),
                                    -1e300};
    // The value has to be written anew in each round, because loading a bad one also removes it
    // from the defaults. In a failure message nlohmann::json prints NaN and the infinities as
    // null, so those three look like the nullptr entry.
    for (const auto& stored : ended) {
        defaults->set(ScreenProtection::suspendedUntilKey, stored);
        auto q = make();
        EXPECT_TRUE(q->enabled()) << stored;
        EXPECT_EQ(q->suspendedUntil.get(), std::nullopt) << stored;
        EXPECT_FALSE(storedEnd()) << stored;
    }

    // The last moment that still reads as a suspension: the first second of 2100.
    defaults->set(ScreenProtection::suspendedUntilKey, 4102444800.0);
    // Together with 4102444800.5 in the list above this pins the limit from both sides: the whole
    // second is accepted, half a second more is not.
    auto far = make();
    EXPECT_FALSE(far->enabled());
    EXPECT_GT(far->remainingMinutes(), 0);
    EXPECT_TRUE(storedEnd());
    far->refresh(scheduler->now() + 1h);
    EXPECT_FALSE(far->enabled());

    defaults->set(ScreenProtection::permanentlyDisabledKey, true);
    EXPECT_FALSE(make()->enabled());
    defaults->set(ScreenProtection::permanentlyDisabledKey,
                  "yes");  // the defaults' Boolean reading
    // Reads the flag itself, since the suspension until 2100 was left stored above and enabled()
    // would not tell which of the two switched protection off.
    EXPECT_TRUE(make()->permanentlyDisabled.get());
}

TEST_F(ScreenProtectionTest, SuspendAcceptsFiveToOneHundredMinutesAndCountsDown) {
    auto p = make();
    const TimePoint t = scheduler->now();
    // The write count shows that a refused length leaves the defaults alone; 4 and 101 lie just
    // outside the accepted range.
    const int writes = defaults->writes;
    EXPECT_FALSE(p->suspend(4, t));
    EXPECT_FALSE(p->suspend(101, t));
    EXPECT_EQ(defaults->writes, writes);
    EXPECT_TRUE(p->enabled());

    EXPECT_TRUE(p->suspend(100, t));
    EXPECT_EQ(p->remainingMinutes(), 100);
    EXPECT_TRUE(p->suspend(15, t));  // replaces the running one
    EXPECT_FALSE(p->enabled());
    EXPECT_EQ(p->remainingMinutes(), 15);
    // The new end counts from the moment passed in and is not added to the running suspension: t +
    // 15 min, not t + 115 min.
    EXPECT_EQ(defaults->number(ScreenProtection::suspendedUntilKey), seconds(t + 15min));
    EXPECT_EQ(defaults->boolean(ScreenProtection::permanentlyDisabledKey), false);

    p->refresh(t + 14min + 1s);
    EXPECT_EQ(p->remainingMinutes(), 1);  // 59 seconds left read as one minute
    // refresh() takes the moment it is given even when it is earlier than the last one, so going
    // back from 14:01 to 13:59 raises the remainder again.
    p->refresh(t + 13min + 59s);
    EXPECT_EQ(p->remainingMinutes(), 2);  // 61 seconds left read as two
    // The end itself no longer belongs to the suspension. This refresh also drops the end from the
    // object and from the defaults, so a restart finds nothing to resume.
    p->refresh(t + 15min);
    EXPECT_TRUE(p->enabled());
    EXPECT_EQ(p->suspendedUntil.get(), std::nullopt);
    EXPECT_FALSE(storedEnd());
    EXPECT_EQ(p->remainingMinutes(), 0);
    EXPECT_TRUE(p->suspend(5, t + 15min));
}

TEST_F(ScreenProtectionTest, AnEndedSuspensionCountsAsOnBeforeTheRefresh) {
    auto p = make();
    const TimePoint t = scheduler->now();
    p->suspend(5, t);
    p->now = t + 6min;  // the clock moved without a refresh
    // enabled() compares the end with `now` instead of asking whether an end is set, so a late
    // refresh cannot prolong a suspension. Clearing the field is left to refresh().
    EXPECT_TRUE(p->enabled());
    EXPECT_EQ(p->remainingMinutes(), 0);
    EXPECT_TRUE(p->suspendedUntil.get().has_value());
}

TEST_F(ScreenProtectionTest, ChordOpensATwoSecondWindowOnlyWhileEnabled) {
    auto p = make();
    const TimePoint t = scheduler->now();
    p->protectCaptureShortcut(t);
    EXPECT_TRUE(p->captureShortcutActive());
    EXPECT_TRUE(p->contentHidden());
    p->refresh(t + 1s);
    EXPECT_TRUE(p->captureShortcutActive());
    // The window now ends at t + 3.5 s instead of t + 2 s. It is still open at t + 3 s and closed
    // at exactly t + 3.5 s.
    p->protectCaptureShortcut(t + 1500ms);  // a held chord pushes the end
    p->refresh(t + 3s);
    EXPECT_TRUE(p->captureShortcutActive());
    p->refresh(t + 3500ms);
    EXPECT_FALSE(p->captureShortcutActive());
    EXPECT_EQ(p->captureShortcutUntil.get(), std::nullopt);

    p->suspend(10, t + 4s);
    p->protectCaptureShortcut(t + 5s);
    EXPECT_EQ(p->captureShortcutUntil.get(), std::nullopt);
    // suspend() had set `now` to t + 4 s; the chord at t + 5 s is turned away before even its time
    // is taken over.
    EXPECT_EQ(p->now.get(), t + 4s);  // untouched
    p->disablePermanently(true);
    p->protectCaptureShortcut(t + 6s);
    EXPECT_EQ(p->captureShortcutUntil.get(), std::nullopt);
}

TEST_F(ScreenProtectionTest, ShieldHidesOnlyWhileEnabled) {
    auto p = make();
    const TimePoint t = scheduler->now();
    EXPECT_FALSE(p->contentHidden());
    p->setCaptureApplication("Zoom");
    EXPECT_TRUE(p->contentHidden());
    p->suspend(5, t);
    // Zoom is still recorded as running, but a reason to hide counts only while protection is on.
    EXPECT_FALSE(p->contentHidden());
    // "Hide content now" during a suspension: on again, and hidden by hand.
    p->enable();
    p->manuallyHidden = true;
    // With the tool gone, the flag set by hand is the only reason left to hide.
    p->setCaptureApplication(std::nullopt);
    EXPECT_TRUE(p->contentHidden());
    p->manuallyHidden = false;
    EXPECT_FALSE(p->contentHidden());
    p->manuallyHidden = true;
    p->disablePermanently(true);
    // Switching off clears the flag too; if it stayed set, the content would be hidden again at
    // the next enable().
    EXPECT_FALSE(p->manuallyHidden.get());
    EXPECT_FALSE(p->contentHidden());
}

TEST_F(ScreenProtectionTest, SameCaptureNamesNotifyOnce) {
    auto p = make();
    int announced = 0;
    auto sub = p->objectWillChange.connect([&] { ++announced; });
    p->setCaptureApplication("OBS Studio, Zoom");
    p->setCaptureApplication("OBS Studio, Zoom");
    p->setCaptureApplication(std::nullopt);
    p->setCaptureApplication(std::nullopt);
    // Four calls make two changes, none to names and names to none; setting an equal value again
    // announces nothing.
    EXPECT_EQ(announced, 2);
}

TEST_F(ScreenProtectionTest, PermanentOffNeedsConsentAndSurvivesARestart) {
    auto p = make();
    const TimePoint t = scheduler->now();
    p->suspend(30, t);
    // The argument is the consent: without it the call changes nothing, and the running suspension
    // stays stored.
    p->disablePermanently(false);
    EXPECT_FALSE(p->permanentlyDisabled.get());
    EXPECT_TRUE(storedEnd());

    p->disablePermanently(true);
    EXPECT_FALSE(p->enabled());
    EXPECT_EQ(p->suspendedUntil.get(), std::nullopt);
    EXPECT_FALSE(storedEnd());
    EXPECT_FALSE(make()->enabled());  // relaunched: still off

    p->enable();
    EXPECT_TRUE(p->enabled());
    EXPECT_EQ(defaults->boolean(ScreenProtection::permanentlyDisabledKey),
              false);  // present, false
    EXPECT_FALSE(storedEnd());

    // A suspension also leaves Off.
    p->disablePermanently(true);
    EXPECT_TRUE(p->suspend(5, t));
    EXPECT_FALSE(p->permanentlyDisabled.get());
}

TEST_F(ScreenProtectionTest, OneSecondRefreshRunsOnALaterTurnAndHoldsItsOwnerWeakly) {
    auto p = make(/*monitoring=*/true);
    const TimePoint t = scheduler->now();
    p->protectCaptureShortcut(t);
    scheduler->advance(1s);
    EXPECT_EQ(p->now.get(), t + 1s);
    EXPECT_TRUE(p->captureShortcutActive());
    scheduler->advance(1s);
    EXPECT_FALSE(p->captureShortcutActive());  // closed by the refresh at t + 2 s

    scheduler->advance(500ms);
    p->activationDidChange();
    // The last one-second tick was at t + 2 s and the next is due at t + 3 s, so the new time
    // below can only come from the activation.
    EXPECT_EQ(p->now.get(), t + 2s);
    scheduler->runPending();
    EXPECT_EQ(p->now.get(), t + 2500ms);  // activation refreshes on the next turn

    std::weak_ptr<ScreenProtection> weak = p;
    p.reset();
    // Expires only if neither the timer nor a queued refresh holds a strong reference to the
    // object.
    EXPECT_TRUE(weak.expired());
    scheduler->advance(5s);
    EXPECT_EQ(scheduler->timerCount(), 0u);
}

TEST_F(ScreenProtectionTest, SharedInstanceUsesTheStandardDefaults) {
    defaults->set(ScreenProtection::permanentlyDisabledKey, true);
    // Stored values are read when the instance is created, so one left from earlier would not know
    // the flag set above.
    ScreenProtection::resetSharedForTesting();
    auto shared = ScreenProtection::shared();
    EXPECT_EQ(shared, ScreenProtection::shared());
    EXPECT_TRUE(shared->permanentlyDisabled.get());
    // Keeps the next user of shared() from getting an object loaded from this test's defaults.
    ScreenProtection::resetSharedForTesting();
}
