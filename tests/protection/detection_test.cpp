// Capture-application and remote-desktop matching over fake process lists.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/files.hpp"
#include "protection/capture_monitor.hpp"
#include "protection/remote_desktop_detector.hpp"
#include "tests/support/test_env.hpp"

using namespace morvela;
using namespace std::chrono_literals;

namespace {

RunningApplication app(pid_t pid, std::string identifier, std::string name,
                       bool terminated = false) {
    return RunningApplication{pid, std::move(identifier), std::move(name), terminated};
}

// An application as the /proc reader presents the executable `file`.
RunningApplication presented(pid_t pid, const std::string& file) {
    auto identity = identityForExecutable(file);
    return app(pid, identity.identifier, identity.name);
}

}  // namespace

class CaptureMonitorTest : public test::CoreEnv {
protected:
    void SetUp() override {
        CoreEnv::SetUp();
        processes = std::make_shared<FakeProcessList>();
        processes->own = 4242;
        protection = ScreenProtection::create(*defaults, scheduler->now(), false);
        monitor = CaptureMonitor::create(processes, *defaults, protection);
    }
    std::optional<std::string> scanned(std::vector<RunningApplication> apps) {
        processes->applications = std::move(apps);
        monitor->scan();
        return protection->captureApplication.get();
    }
    std::string writeFile(const std::string& name, const std::string& text, bool executable) {
        const std::string path = tempDir + "/" + name;
        std::ofstream(path) << text;
        ::chmod(path.c_str(), executable ? 0755 : 0644);
        return path;
    }

    std::shared_ptr<FakeProcessList> processes;
    std::shared_ptr<ScreenProtection> protection;
    std::shared_ptr<CaptureMonitor> monitor;
};

TEST_F(CaptureMonitorTest, KnownToolsByIdentifierPrefixThenByExactName) {
    struct Case {
        std::string identifier;
        std::string name;
        std::optional<std::string> tool;
    };
    const Case cases[] = {
        {"US.ZOOM.XOS", "", "Zoom"},
        {"com.teamviewer.AnythingElse", "x", "TeamViewer"},
        {"com.microsoft.teams2", "", "Microsoft Teams"},
        {"com.cisco.spark.app", "", "Webex"},
        {"com.obsproject.obs-studio", "", "OBS Studio"},
        {"org.example.recorder", "OBS", "OBS Studio"},
        {"org.example.recorder", "Zoom Workplace", "Zoom"},
        {"org.example.recorder", "obs studio beta", std::nullopt},
        {"org.example.recorder", "zoom", "Zoom"},
        {"com.teamviewe", "", std::nullopt},
        {"us.zoom", "", std::nullopt},  // the prefix ends with a dot
        {"com.philandro.anydesk", "AnyDesk", "AnyDesk"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CaptureMonitor::knownTool(c.identifier, c.name), c.tool)
            << c.identifier << "/" << c.name;
    }
}

TEST_F(CaptureMonitorTest, ScanReportsSortedDistinctNamesAndNilForNone) {
    EXPECT_EQ(scanned({}), std::nullopt);
    EXPECT_EQ(scanned({app(10, "org.gnome.Nautilus", "nautilus")}), std::nullopt);
    EXPECT_EQ(scanned({app(10, "us.zoom.xos", "zoom"), app(11, "us.zoom.xos", "zoom"),
                       app(12, "com.obsproject.obs-studio", "obs")}),
              "OBS Studio, Zoom");
    // Skipped: the browser's own process, terminated ones, ones without identifier.
    EXPECT_EQ(scanned({app(4242, "us.zoom.xos", "zoom"), app(13, "us.zoom.xos", "zoom", true),
                       app(14, "", "obs")}),
              std::nullopt);
    // A launched application handed in ahead of the running ones counts at once.
    processes->applications.clear();
    monitor->scan(app(15, "com.carriez.rustdesk", "rustdesk"));
    EXPECT_EQ(protection->captureApplication.get(), "RustDesk");
}

TEST_F(CaptureMonitorTest, RegistrationsWinAndSortByCodePoint) {
    defaults->set(CaptureMonitor::registrationsKey,
                  {{"us.zoom.xos", "Company Zoom"}, {"org.example.rec", "alpha"}});
    EXPECT_EQ(scanned({app(10, "us.zoom.xos", "zoom"), app(11, "org.example.rec", "rec"),
                       app(12, "com.teamviewer.TeamViewer", "TeamViewer")}),
              "Company Zoom, TeamViewer, alpha");
    // Not a dictionary of texts: no registrations at all.
    defaults->set(CaptureMonitor::registrationsKey, {{"org.example.rec", 3}, {"us.zoom.xos", "Z"}});
    EXPECT_TRUE(monitor->registrations().empty());
    defaults->set(CaptureMonitor::registrationsKey, nlohmann::json::array({"org.example.rec"}));
    EXPECT_TRUE(monitor->registrations().empty());
    // Registered, but the browser itself is never reported.
    defaults->set(CaptureMonitor::registrationsKey, {{"morvela", "Morvela"}});
    EXPECT_EQ(scanned({app(4242, "morvela", "morvela")}), std::nullopt);
}

TEST_F(CaptureMonitorTest, SameNamesAgainNotifyNobody) {
    scanned({app(10, "us.zoom.xos", "zoom")});
    int announced = 0;
    auto sub = protection->objectWillChange.connect([&] { ++announced; });
    scanned({app(11, "us.zoom.xos", "zoom")});
    EXPECT_EQ(announced, 0);
    scanned({});
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(protection->captureApplication.get(), std::nullopt);
}

TEST_F(CaptureMonitorTest, FirstScanOnTheNextTurnThenEveryTwoSeconds) {
    processes->applications = {app(10, "us.zoom.xos", "zoom")};
    auto fresh = CaptureMonitor::create(processes, *defaults, protection);
    EXPECT_EQ(protection->captureApplication.get(), std::nullopt);
    scheduler->runPending();
    EXPECT_EQ(protection->captureApplication.get(), "Zoom");

    processes->applications.clear();
    scheduler->advance(1900ms);
    EXPECT_EQ(protection->captureApplication.get(), "Zoom");
    scheduler->advance(100ms);
    EXPECT_EQ(protection->captureApplication.get(), std::nullopt);

    std::weak_ptr<CaptureMonitor> weak = fresh;
    fresh.reset();
    monitor.reset();
    EXPECT_TRUE(weak.expired());
    processes->applications = {app(10, "us.zoom.xos", "zoom")};
    scheduler->advance(10s);  // no monitor left to scan
    EXPECT_EQ(protection->captureApplication.get(), std::nullopt);
}

TEST_F(CaptureMonitorTest, RegistersDesktopFilesAndProgramsWithoutRunningThem) {
    const std::string marker = tempDir + "/ran";
    // A program whose running would leave a trace; registering must only read the entry.
    const std::string program = writeFile("zoom", "#!/bin/sh\ntouch " + marker + "\n", true);
    const std::string entry = writeFile(
        "Company Meetings.desktop",
        "[Desktop Entry]\nType=Application\nName=Meetings\nExec=env A=1 B=2 " + program + " %U\n",
        false);
    EXPECT_TRUE(monitor->registerApplication(entry));
    EXPECT_FALSE(files::exists(marker));
    EXPECT_EQ(monitor->registrations(),
              (std::map<std::string, std::string>{{"us.zoom.xos", "Company Meetings"}}));

    // The same application again keeps one entry, under the current file's name.
    const std::string again =
        writeFile("zoom-again.desktop",
                  "[Desktop Entry]\nType=Application\nTryExec=" + program + "\nExec=x\n", false);
    EXPECT_TRUE(monitor->registerApplication(again));
    EXPECT_EQ(monitor->registrations(),
              (std::map<std::string, std::string>{{"us.zoom.xos", "zoom-again"}}));

    // A program chosen directly, through a link: known by the file the link points to.
    const std::string recorder = writeFile("screen-recorder.bin", "#!/bin/sh\n", true);
    const std::string link = tempDir + "/rec";
    ASSERT_EQ(::symlink(recorder.c_str(), link.c_str()), 0);
    EXPECT_TRUE(monitor->registerApplication(link));
    EXPECT_EQ(monitor->registrations().at("screen-recorder.bin"), "rec");

    // The scan after registering reports it at once.
    processes->applications = {app(20, "screen-recorder.bin", "screen-recorder.bin")};
    EXPECT_TRUE(monitor->registerApplication(recorder));
    EXPECT_EQ(protection->captureApplication.get(), "screen-recorder");
}

TEST_F(CaptureMonitorTest, RefusesTheBrowserItselfAndFilesThatNameNoProgram) {
    const auto before = defaults->object(CaptureMonitor::registrationsKey);
    EXPECT_FALSE(monitor->registerApplication("/proc/self/exe"));
    EXPECT_FALSE(monitor->registerApplication(
        writeFile("self.desktop", "[Desktop Entry]\nExec=/proc/self/exe\n", false)));
    EXPECT_FALSE(monitor->registerApplication(
        writeFile("own.desktop", "[Desktop Entry]\nExec=com.ambertholm.morvela\n", false)));
    EXPECT_FALSE(monitor->registerApplication(
        writeFile("noexec.desktop", "[Desktop Entry]\nName=x\n", false)));
    EXPECT_FALSE(
        monitor->registerApplication(writeFile("broken.desktop", "not a key file", false)));
    EXPECT_FALSE(monitor->registerApplication(writeFile("data.txt", "plain", false)));
    EXPECT_FALSE(monitor->registerApplication(tempDir));
    EXPECT_FALSE(monitor->registerApplication(tempDir + "/missing"));
    EXPECT_EQ(defaults->object(CaptureMonitor::registrationsKey), before);
    EXPECT_TRUE(CaptureMonitor::isOwnIdentifier("com.morvela.browser"));
}

// ----- remote-desktop detector ------------------------------------------------------------------

TEST(RemoteDesktopDetector, MatchesNeedlesInNameAndIdentifier) {
    struct Case {
        std::string label;
        std::vector<RunningApplication> apps;
        std::optional<std::string> tool;  // nothing: not detected
        std::string shownName;
    };
    const Case cases[] = {
        {"TeamViewer",
         {app(1, "com.teamviewer.TeamViewer", "TeamViewer")},
         "TeamViewer",
         "TeamViewer"},
        {"identifier alone", {app(1, "com.philandro.anydesk", "Helper")}, "AnyDesk", "Helper"},
        {"no name: display name", {app(1, "com.philandro.anydesk", "")}, "AnyDesk", "AnyDesk"},
        {"inside a word", {app(1, "org.example", "Obsidian")}, "OBS Studio", "Obsidian"},
        {"jobs", {app(1, "", "jobs")}, "OBS Studio", "jobs"},
        {"zoom anywhere", {app(1, "x.zoomer", "Zoomer")}, "Zoom screen sharing", "Zoomer"},
        {"remote desktop with a space",
         {app(1, "org.gnome.Connections", "Remote Desktop Viewer")},
         std::nullopt,
         ""},
        {"two needles: declared order",
         {app(1, "com.edovia.screens", "Screens VNC")},
         "Screens / VNC",
         "Screens VNC"},
        {"first application in list order wins",
         {app(1, "org.example", "notes"), app(2, "", "rustdesk"), app(3, "", "anydesk")},
         "RustDesk",
         "rustdesk"},
        {"x11vnc", {presented(1, "x11vnc")}, "VNC", "x11vnc"},
        {"vino", {presented(1, "vino-server")}, "VNC", "Vino VNC Server"},
        {"parsec", {presented(1, "parsecd")}, "Parsec", "Parsec"},
        {"GNOME remote desktop",
         {presented(1, "gnome-remote-desktop-daemon")},
         "Remote Desktop",
         "GNOME Remote Desktop"},
        {"Chrome remote desktop",
         {presented(1, "chrome-remote-desktop-host")},
         "Chrome Remote Desktop",
         "Chrome Remote Desktop"},
        {"teams is no remote tool", {presented(1, "teams-for-linux")}, std::nullopt, ""},
        {"the browser counts too",
         {app(1, "morvela", "morvela"), presented(2, "obs")},
         "OBS Studio",
         "OBS Studio"},
        {"nothing", {app(1, "org.gnome.Nautilus", "nautilus")}, std::nullopt, ""},
        {"no applications", {}, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const auto s = RemoteDesktopDetector::evaluate(c.apps);
        EXPECT_EQ(s.isDetected, c.tool.has_value()) << c.label;
        EXPECT_EQ(s.tool, c.tool.value_or("")) << c.label;
        if (c.tool) {
            EXPECT_EQ(s.details, "Running application detected: " + c.shownName +
                                     ". Screen capture or remote control may be active.")
                << c.label;
        } else {
            EXPECT_EQ(
                s.details,
                "No known remote desktop, VNC, or screen broadcasting application is running.")
                << c.label;
        }
    }
}

class RemoteDesktopDetectorTest : public test::CoreEnv {};

TEST_F(RemoteDesktopDetectorTest, ScansAtCreationAndEveryThreeSecondsInBothLanguages) {
    auto processes = std::make_shared<FakeProcessList>();
    processes->applications = {presented(7, "TeamViewer")};
    auto detector = RemoteDesktopDetector::create(processes);
    EXPECT_TRUE(detector->status->isDetected);  // at once, not on a later turn
    EXPECT_EQ(detector->localizedDetails("ru"),
              "Обнаружено запущенное приложение TeamViewer. Возможно, активен захват экрана или "
              "удалённое управление.");
    EXPECT_EQ(detector->localizedDetails("de"), detector->status->details);

    int announced = 0;
    auto sub = detector->objectWillChange.connect([&] { ++announced; });
    scheduler->advance(3s);
    EXPECT_EQ(announced, 1);  // every scan is a change, also an unchanged one
    processes->applications.clear();
    scheduler->advance(2999ms);
    EXPECT_TRUE(detector->status->isDetected);
    scheduler->advance(1ms);
    EXPECT_FALSE(detector->status->isDetected);
    EXPECT_EQ(detector->status->tool, "");
    EXPECT_EQ(detector->localizedDetails("ru"),
              "Известные приложения удалённого доступа, VNC и трансляции экрана не запущены.");
    EXPECT_EQ(detector->localizedDetails("en"),
              "No known remote desktop, VNC, or screen broadcasting application is running.");

    std::weak_ptr<RemoteDesktopDetector> weak = detector;
    detector.reset();
    EXPECT_TRUE(weak.expired());
    scheduler->advance(10s);
}

TEST(ProcessIdentity, AliasesAndHiddenScreensavers) {
    EXPECT_EQ(identityForExecutable("zoom").identifier, "us.zoom.xos");
    EXPECT_EQ(identityForExecutable("obs").name, "OBS Studio");
    EXPECT_EQ(CaptureMonitor::knownTool(identityForExecutable("teams-for-linux").identifier, ""),
              "Microsoft Teams");
    EXPECT_EQ(identityForExecutable("gedit").identifier, "gedit");
    EXPECT_EQ(identityForExecutable("gedit").name, "gedit");
    EXPECT_TRUE(isHiddenExecutable("xscreensaver"));
    EXPECT_TRUE(isHiddenExecutable("gsd-screensaver-proxy"));
    EXPECT_TRUE(isHiddenExecutable("cinnamon-ScreenSaver"));
    EXPECT_FALSE(isHiddenExecutable("gnome-screenshot"));
}
