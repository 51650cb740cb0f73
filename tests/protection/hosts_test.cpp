// The hosts-file check: the parsing table and the monitor's schedule and failure handling.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "platform/files.hpp"
#include "protection/hosts_integrity_monitor.hpp"
#include "tests/support/test_env.hpp"

using namespace morvela;
using namespace std::chrono_literals;

namespace {

// Serves the inspector tests only. The monitor tests pass no set and rely on the monitor's own,
// which is why inbox.ru is reported there although it is not listed here.
DomainSet protectedSet() { return DomainSet{"gmail.com", "mail.ru"}; }

std::vector<HostsOverride> inspect(const std::string& text) {
    return HostsFileInspector::suspiciousOverrides(text, protectedSet());
}

}  // namespace

TEST(HostsFileInspector, FindsRedirectionsOfProtectedDomains) {
    struct Case {
        std::string name;
        std::string text;
        std::vector<HostsOverride> expected;
    };
    const Case cases[] = {
        {"subdomain on loopback", "127.0.0.1 mail.gmail.com", {{1, "127.0.0.1", "mail.gmail.com"}}},
        {"same letters without a dot", "127.0.0.1 notgmail.com xgmail.com", {}},
        {"upper case, trailing dot, tab",
         "0.0.0.0\tMAIL.GMAIL.COM.",
         {{1, "0.0.0.0", "mail.gmail.com"}}},
        {"leading dots", "10.0.0.1 ..gmail.com", {{1, "10.0.0.1", "gmail.com"}}},
        {"IPv6 loopback", "::1 gmail.com", {{1, "::1", "gmail.com"}}},
        {"IPv6 with zone", "fe80::1%lo0 gmail.com", {{1, "fe80::1%lo0", "gmail.com"}}},
        {"several names on a line",
         "1.2.3.4 a.example gmail.com  x.mail.ru",
         {{1, "1.2.3.4", "gmail.com"}, {1, "1.2.3.4", "x.mail.ru"}}},
        {"comment cuts the line", "1.2.3.4 gmail.com # mail.ru", {{1, "1.2.3.4", "gmail.com"}}},
        {"comment glued to a name", "1.2.3.4 gmail.com#mail.ru", {{1, "1.2.3.4", "gmail.com"}}},
        {"commented-out line", "# 1.2.3.4 gmail.com", {}},
        {"address without hosts", "1.2.3.4", {}},
        {"hosts made of dots only", "1.2.3.4 ... .", {}},
        {"octet above 255", "256.1.1.1 gmail.com", {}},
        {"three parts", "1.2.3 gmail.com", {}},
        {"empty part", "1..2.3 gmail.com", {}},
        {"trailing dot on the address", "1.2.3.4. gmail.com", {}},
        {"a word as address", "localhost gmail.com", {}},
        {"signed octets as written",
         "+1.2.3.4 gmail.com -0.0.0.0 mail.ru",
         {{1, "+1.2.3.4", "gmail.com"}, {1, "+1.2.3.4", "mail.ru"}}},
        {"negative octet", "-1.2.3.4 gmail.com", {}},
        {"sign alone", "+.1.2.3 gmail.com", {}},
        {"same address and host twice",
         "1.2.3.4 gmail.com\n\n1.2.3.4 GMAIL.com",
         {{1, "1.2.3.4", "gmail.com"}}},
        {"same host after two addresses",
         "1.2.3.4 gmail.com\n5.6.7.8 gmail.com",
         {{1, "1.2.3.4", "gmail.com"}, {2, "5.6.7.8", "gmail.com"}}},
        {"empty lines count", "\n\n  \n127.0.0.1 gmail.com", {{4, "127.0.0.1", "gmail.com"}}},
        {"CR LF ends one line",
         "# hosts\r\n\r\n127.0.0.1 gmail.com\r\n",
         {{3, "127.0.0.1", "gmail.com"}}},
        {"lone CR ends a line", "x\r127.0.0.1 gmail.com", {{2, "127.0.0.1", "gmail.com"}}},
        {"line separator ends a line",
         "x\u2028127.0.0.1 gmail.com",
         {{2, "127.0.0.1", "gmail.com"}}},
        {"no-break space separates fields",
         "127.0.0.1\u00a0gmail.com",
         {{1, "127.0.0.1", "gmail.com"}}},
        {"full-width digits are no address", "\uff11.2.3.4 gmail.com", {}},
        {"invalid bytes elsewhere",
         "\xff\xfe junk\n10.0.0.1 gmail.com \x80",
         {{2, "10.0.0.1", "gmail.com"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(inspect(c.text), c.expected) << c.name;
    }
}

TEST(HostsFileInspector, OverrideIdentityJoinsLineAddressAndHost) {
    // The address brings its own colons: "12", ":", "::1", ":" and "gmail.com" give three colons
    // in a row after the line number.
    EXPECT_EQ((HostsOverride{12, "::1", "gmail.com"}).id(), "12:::1:gmail.com");
}

TEST(HostsFileInspector, AMillionLineFileIsCheckedWhole) {
    std::string text;
    text.reserve(40'000'000);
    // Counts from 1 to 999,999, so the line appended after the loop is number 1,000,000.
    for (int i = 1; i < 1'000'000; ++i) {
        text += "10.";
        // The remainder keeps the octet between 0 and 249, so these are valid addresses and the
        // lines are examined in full.
        text += std::to_string(i % 250);
        text += ".0.1 host-";
        text += std::to_string(i);
        text += ".example.org alias";
        text += std::to_string(i);
        // Every third line ends in CR LF; counting that as two line ends would push the final line
        // number far beyond a million.
        text += (i % 3 == 0) ? "\r\n" : "\n";
    }
    // Has no line end after it, so the last line must be examined without one.
    text += "127.0.0.1 accounts.gmail.com";
    const auto found = inspect(text);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], (HostsOverride{1'000'000, "127.0.0.1", "accounts.gmail.com"}));
}

class HostsMonitorTest : public test::CoreEnv {
protected:
    // Uses one fixed path and replaces its content, so a monitor created earlier finds the new
    // text at its next check.
    std::string writeHosts(const std::string& text) {
        const std::string path = tempDir + "/hosts";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }
};

TEST_F(HostsMonitorTest, PeriodIsTheIntervalClampedToFiveToSixtyMinutes) {
    // Fractions of a minute survive: 17.5 minutes are 17.5 × 60 = 1050 seconds. NaN compares false
    // with both limits, so a plain clamp would let it through; it has to end at the lower limit
    // like 2 and -3.
    const std::pair<double, Duration> cases[] = {
        {2, 5min},
        {5, 5min},
        {15, 15min},
        {17.5, 1050s},
        {60, 60min},
        {90, 60min},
        {std::numeric_limits<double>::quiet_NaN(), 5min},
        {-3, 5min},
    };
    for (const auto& [minutes, period] : cases) {
        EXPECT_EQ(HostsIntegrityMonitor::period(minutes), period) << minutes;
    }
}

TEST_F(HostsMonitorTest, IdleUntilConfiguredThenChecksAtOnceAndEveryPeriod) {
    const std::string path =
        writeHosts("127.0.0.1 localhost\n203.0.113.7 mail.google.com gmail.com\n");
    auto monitor = HostsIntegrityMonitor::create(path);
    // create() only remembers the path. Without configure() or checkNow() the file is not read and
    // no timer runs.
    EXPECT_FALSE(monitor->lastChecked.get());
    EXPECT_FALSE(monitor->isRunning());

    monitor->configure(true, 15);
    // mail.google.com on the same line is not reported, so the finding rests on the host and not
    // on the address or the line.
    EXPECT_EQ(monitor->suspiciousOverrides.get(),
              (std::vector<HostsOverride>{{2, "203.0.113.7", "gmail.com"}}));
    EXPECT_EQ(monitor->readError.get(), std::nullopt);
    EXPECT_EQ(monitor->lastChecked.get(), scheduler->now());

    writeHosts("127.0.0.1 localhost\n");
    scheduler->advance(14min);
    // The file is already harmless, but 14 of 15 minutes have passed, so the old finding still
    // stands.
    EXPECT_EQ(monitor->suspiciousOverrides->size(), 1u);  // not yet
    int announced = 0;
    auto sub = monitor->objectWillChange.connect([&] { ++announced; });
    scheduler->advance(1min);
    EXPECT_TRUE(monitor->suspiciousOverrides->empty());
    EXPECT_EQ(announced, 3);  // findings, error and time: every check is one change each
    scheduler->advance(15min);
    EXPECT_EQ(announced, 6);  // also when nothing changed

    // A new interval restarts the period and checks at once.
    writeHosts("1.2.3.4 gmail.com");
    monitor->configure(true, 60);
    EXPECT_EQ(monitor->suspiciousOverrides->size(), 1u);

    // Switching off withdraws the findings and stops the timer, while the time of the last check
    // stays.
    monitor->configure(false, 60);
    EXPECT_TRUE(monitor->suspiciousOverrides->empty());
    EXPECT_TRUE(monitor->lastChecked.get().has_value());  // kept
    EXPECT_FALSE(monitor->isRunning());
    // The observer is still connected and has counted the reconfiguration, so the count restarts
    // before two former periods pass in silence.
    announced = 0;
    scheduler->advance(120min);
    EXPECT_EQ(announced, 0);
}

TEST_F(HostsMonitorTest, OnlyAnOpenOrReadFailureLiftsTheBlock) {
    // Invalid bytes are not a read failure: the rest is still checked.
    auto monitor = HostsIntegrityMonitor::create(
        writeHosts("\xc3\x28 bad\n127.0.0.1 gmail.com\xff\n10.0.0.1 inbox.ru"));
    monitor->configure(true, 5);
    EXPECT_EQ(monitor->readError.get(), std::nullopt);
    EXPECT_EQ(monitor->suspiciousOverrides.get(),
              (std::vector<HostsOverride>{{3, "10.0.0.1", "inbox.ru"}}));

    auto missing = HostsIntegrityMonitor::create(tempDir + "/no-such-hosts");
    // Puts a finding in by hand, so the empty list below proves that a failed check withdraws
    // earlier findings and not merely that there were none.
    missing->suspiciousOverrides = {{1, "1.2.3.4", "gmail.com"}};
    missing->checkNow();
    EXPECT_TRUE(missing->suspiciousOverrides->empty());
    ASSERT_TRUE(missing->readError.get().has_value());
    // Asks only that the message names the file, leaving the wording free.
    EXPECT_NE(missing->readError.get()->find("no-such-hosts"), std::string::npos);
    // A failed check counts as a check and records its time.
    EXPECT_TRUE(missing->lastChecked.get().has_value());

    // A folder cannot be read as a file.
    auto folder = HostsIntegrityMonitor::create(tempDir);
    // On Linux a folder can be opened for reading and fails only when it is read, so this covers
    // the step after opening.
    folder->checkNow();
    EXPECT_TRUE(folder->readError.get().has_value());

    // Switching off clears the error.
    missing->configure(false, 5);
    // This monitor was never switched on, so the clearing does not depend on a running timer.
    EXPECT_EQ(missing->readError.get(), std::nullopt);
}

TEST_F(HostsMonitorTest, AMillionLineHostsFileIsReadAndChecked) {
    std::string text;
    for (int i = 0; i < 999'999; ++i) text += "0.0.0.0 ads" + std::to_string(i) + ".example\n";
    text += "0.0.0.0 imap.inbox.ru\n";
    auto monitor = HostsIntegrityMonitor::create(writeHosts(text));
    // A single check works without configure(), so no timer is involved.
    monitor->checkNow();
    EXPECT_EQ(monitor->suspiciousOverrides.get(),
              (std::vector<HostsOverride>{{1'000'000, "0.0.0.0", "imap.inbox.ru"}}));
}

TEST_F(HostsMonitorTest, TimerHoldsTheMonitorWeakly) {
    auto monitor = HostsIntegrityMonitor::create(writeHosts("1.2.3.4 gmail.com"));
    monitor->configure(true, 5);
    std::weak_ptr<HostsIntegrityMonitor> weak = monitor;
    monitor.reset();
    EXPECT_TRUE(weak.expired());
    // Covers six periods of five minutes; a timer with a strong reference would have kept the
    // monitor alive above.
    scheduler->advance(30min);  // nothing left to call
    EXPECT_EQ(scheduler->timerCount(), 0u);
}

TEST(HostsMonitorDefaults, ReadsTheSystemHostsFile) {
    // Only the path is compared. A new monitor stays idle, so the result does not depend on the
    // hosts file of the machine running the test.
    EXPECT_EQ(HostsIntegrityMonitor::create()->hostsPath(), "/etc/hosts");
}
