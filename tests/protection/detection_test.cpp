// Capture-application and remote-desktop matching over fake process lists, and what a desktop
// entry registers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/files.hpp"
#include "protection/capture_monitor.hpp"
#include "protection/known_tools.hpp"
#include "protection/launch_command.hpp"
#include "protection/remote_desktop_detector.hpp"
#include "tests/support/test_env.hpp"

using namespace morvela;
using namespace std::chrono_literals;

namespace {

// Builds an application whose short name is cut from its full name, as the kernel would do. The
// cut reads `a.name`, because the parameter `name` has already been moved from at that point.
// Tests that need a short name unlike the name, such as a script run by an interpreter, fill in
// RunningApplication directly.
RunningApplication app(pid_t pid, std::string identifier, std::string name,
                       bool terminated = false) {
    RunningApplication a{pid, std::move(identifier), std::move(name), terminated, {}, false};
    a.shortName = a.name.substr(0, kShortNameLength);
    return a;
}

// A process of the user started from the executable `file`, outside any sandbox.
RunningApplication program(pid_t pid, const std::string& file) { return app(pid, file, file); }

// Another user's process: only its kernel short name is known.
RunningApplication othersProcess(pid_t pid, const std::string& file) {
    // Identifier, name and short name are all the same cut text, so a long name reaches the
    // matching code incomplete: "TeamViewer_Desktop" arrives as "TeamViewer_Desk".
    const std::string shortName = file.substr(0, kShortNameLength);
    return RunningApplication{pid, shortName, shortName, false, shortName, true};
}

}  // namespace

// ----- the table ----------------------------------------------------------------------------

TEST(KnownTools, NamesMatchWholeOrAsARunOfWords) {
    // `shortName` says that `process` is a kernel short name. Only then may a name of full length
    // match as the beginning of a longer tool name; "gnome-remote" has 12 bytes, so nothing was
    // cut from it and it stays a mismatch.
    struct Case {
        std::string process;
        std::string tool;
        bool shortName;
        bool matches;
    };
    const Case cases[] = {
        {"x11vnc", "x11vnc", false, true},
        {"X11VNC", "x11vnc", false, true},
        {"xrdp-sesman", "xrdp", false, true},
        {"obs-ffmpeg-mux", "obs", false, true},
        {"chrome-remote-desktop-host", "chrome-remote-desktop", false, true},
        {"TeamViewer_Desktop", "teamviewer", false, true},
        {"nxserver.bin", "nxserver", false, true},
        // Inside a word is no match: the needle must stand on its own.
        {"xfce4-screenshooter", "gnome-screenshot", false, false},
        {"xfce4-screenshooter", "shutter", false, false},
        {"jobs", "obs", false, false},
        {"Obsidian", "obs", false, false},
        {"zoomer", "zoom", false, false},
        {"tigervnc-viewer", "x11vnc", false, false},
        {"xrdp", "xrdp-sesman", false, false},
        // The kernel keeps 15 bytes of a name: a full-length short name may be cut short.
        {"gnome-remote-de", "gnome-remote-desktop-daemon", true, true},
        {"TeamViewer_Desk", "TeamViewer_Desktop", true, true},
        {"chrome-remote-d", "chrome-remote-desktop-host", true, true},
        {"gnome-remote-de", "gnome-remote-desktop-daemon", false, false},
        {"gnome-remote", "gnome-remote-desktop-daemon", true, false},
        {"", "x11vnc", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(processNameMatches(c.process, c.tool, c.shortName), c.matches)
            << c.process << " / " << c.tool;
    }
}

// Guards the table itself: an entry placed behind a broader one would never be reported, and this
// test names the process name that is shadowed.
TEST(KnownTools, EveryEntryIsNamedAndFindable) {
    // No process in this list has a connection, which matters for entries that count only while
    // connected.
    FakeProcessList none;
    for (const auto& tool : knownTools()) {
        // An entry may serve the capture table, the remote-desktop table or both, but one with
        // neither name could never be shown to the user.
        EXPECT_FALSE(tool.remoteName.empty() && tool.captureName.empty());
        ASSERT_FALSE(tool.processNames.empty()) << tool.captureName;
        for (auto name : tool.processNames) {
            // Each entry is found under each of its own names, as the first entry that matches
            // (a later entry would be shadowed by an earlier one).
            const auto proc = program(10, std::string(name));
            const KnownTool* first = nullptr;
            for (const auto& t : knownTools()) {
                if (matchTool(t, proc, none)) {
                    first = &t;
                    break;
                }
            }
            // Such an entry cannot match against a list without connections, so a search for it
            // proves nothing about the table order.
            if (tool.onlyWhileConnected) continue;
            // Compares addresses, not contents, so knownTools() has to hand out the same objects
            // on each call; a table returned by value would fail here.
            EXPECT_EQ(first, &tool) << name;
        }
    }
}

// ----- capture monitor ------------------------------------------------------------------------

class CaptureMonitorTest : public test::CoreEnv {
protected:
    // The base set-up has to come first, since the settings and the scheduler used below belong to
    // it. Creating the monitor does not scan yet: its first scan waits for the scheduler's next
    // turn, so a test can fill the process list and call scan() itself.
    void SetUp() override {
        CoreEnv::SetUp();
        processes = std::make_shared<FakeProcessList>();
        // The pid that stands for the browser; tests use 4242 to show that a scan leaves it out.
        processes->own = 4242;
        protection = ScreenProtection::create(*defaults, scheduler->now(), false);
        monitor = CaptureMonitor::create(processes, *defaults, protection);
    }
    // Replaces the whole process list, scans synchronously and returns what the monitor published.
    // The protection object lives on between calls, so an empty result after an earlier hit also
    // shows that the old name was withdrawn.
    std::optional<std::string> scanned(std::vector<RunningApplication> apps) {
        processes->applications = std::move(apps);
        monitor->scan();
        return protection->captureApplication.get();
    }
    // Writes or overwrites a file in the test's temporary folder and returns its full path. The
    // mode is set explicitly because a newly created file has no execute bit, and registering a
    // program depends on that bit.
    std::string writeFile(const std::string& name, const std::string& text, bool executable) {
        const std::string path = tempDir + "/" + name;
        // The temporary stream is closed at the end of this statement, so the text is written out
        // before the mode is changed and the path is used.
        std::ofstream(path) << text;
        ::chmod(path.c_str(), executable ? 0755 : 0644);
        return path;
    }
    // Uses `name` both as the file name and as the entry's Name. `exec` goes in unescaped, so a
    // caller has to pass text that is already valid in an Exec line, or deliberately invalid. The
    // same name overwrites the earlier entry.
    std::string desktopEntry(const std::string& name, const std::string& exec) {
        return writeFile(name + ".desktop",
                         "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n",
                         false);
    }

    // Shared with the monitor: changing its fields changes what the next scan sees.
    std::shared_ptr<FakeProcessList> processes;
    std::shared_ptr<ScreenProtection> protection;
    std::shared_ptr<CaptureMonitor> monitor;
};

// Covers the built-in table. The lookup receives one application and the process list but no
// registrations, so a name found here comes from the table, whether through the identifier, the
// name or the short name.
TEST_F(CaptureMonitorTest, KnownToolsByProcessNameAndApplicationId) {
    struct Case {
        RunningApplication app;
        // Nothing means that the application is not taken for a capture tool.
        std::optional<std::string> tool;
    };
    const Case cases[] = {
        {program(1, "obs"), "OBS Studio"},
        {program(1, "obs-ffmpeg-mux"), "OBS Studio"},
        {app(1, "com.obsproject.Studio", "obs"), "OBS Studio"},  // Flatpak, by its id
        {app(1, "obs-studio", "obs"), "OBS Studio"},             // snap, by its name
        {app(1, "io.github.seadve.Kooha", "python3"), "Kooha"},
        {app(1, "us.zoom.Zoom", "zoom"), "Zoom"},
        {program(1, "ZoomLauncher"), "Zoom"},
        {program(1, "teams-for-linux"), "Microsoft Teams"},
        {program(1, "skypeforlinux"), "Skype"},
        {program(1, "Discord"), "Discord"},
        {program(1, "CiscoCollabHost"), "Webex"},
        // A script is known by its short name; its executable is the interpreter.
        {RunningApplication{1, "python3.11", "python3.11", false, "kazam", false}, "Kazam"},
        // Remote-control tools share the screen, so they hide content too.
        {program(1, "TeamViewer_Desktop"), "TeamViewer"},
        {program(1, "x11vnc"), "x11vnc"},
        {program(1, "xrdp-chansrv"), "xrdp"},
        {program(1, "xfce4-screenshooter"), std::nullopt},
        {program(1, "jobs"), std::nullopt},
        {program(1, "zoomer"), std::nullopt},
        {program(1, "nautilus"), std::nullopt},
        // An application id must match whole.
        {app(1, "com.obsproject.Studio.Plugin.Foo", "foo"), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CaptureMonitor::knownTool(c.app, *processes), c.tool)
            << c.app.identifier << "/" << c.app.shortName;
    }
}

TEST_F(CaptureMonitorTest, ScanReportsSortedDistinctNamesAndNilForNone) {
    EXPECT_EQ(scanned({}), std::nullopt);
    EXPECT_EQ(scanned({program(10, "nautilus")}), std::nullopt);
    // Two zoom processes give one name, and the result is sorted by shown name: zoom comes first
    // in the list, yet "OBS Studio" leads the text.
    EXPECT_EQ(scanned({program(10, "zoom"), program(11, "zoom"), program(12, "obs")}),
              "OBS Studio, Zoom");
    // Skipped: the browser's own process, terminated ones, ones without identifier, and other
    // users' processes (a capture tool records the desktop of the user who runs it).
    EXPECT_EQ(scanned({program(4242, "zoom"), app(13, "zoom", "zoom", true), app(14, "", "obs"),
                       othersProcess(15, "obs")}),
              std::nullopt);
    // A launched application handed in ahead of the running ones counts at once.
    processes->applications.clear();
    // The list was just emptied, so the name can only come from the argument.
    monitor->scan(program(15, "rustdesk"));
    EXPECT_EQ(protection->captureApplication.get(), "RustDesk");
}

// A registration maps an identifier to the name to show and takes precedence over the table:
// "zoom" is reported as "Company Zoom" instead of "Zoom".
TEST_F(CaptureMonitorTest, RegistrationsWinAndSortByCodePoint) {
    defaults->set(CaptureMonitor::registrationsKey,
                  {{"zoom", "Company Zoom"}, {"org.example.rec", "alpha"}, {"kazam", "Kaz"}});
    // Upper case sorts before lower case by code point, so "alpha" comes last although a
    // dictionary would put it first. The python3 process is found through its short name "kazam",
    // and TeamViewer still comes from the table.
    EXPECT_EQ(scanned({program(10, "zoom"), app(11, "org.example.rec", "rec"),
                       program(12, "TeamViewer"),
                       RunningApplication{13, "python3", "python3", false, "kazam", false}}),
              "Company Zoom, Kaz, TeamViewer, alpha");
    // Not a dictionary of texts: no registrations at all.
    defaults->set(CaptureMonitor::registrationsKey, {{"org.example.rec", 3}, {"zoom", "Z"}});
    // A single value that is not text voids the whole dictionary, including the valid "zoom" entry
    // beside it.
    EXPECT_TRUE(monitor->registrations().empty());
    defaults->set(CaptureMonitor::registrationsKey, nlohmann::json::array({"org.example.rec"}));
    EXPECT_TRUE(monitor->registrations().empty());
    // Registered, but the browser itself is never reported.
    defaults->set(CaptureMonitor::registrationsKey, {{"morvela", "Morvela"}});
    // The process has the pid set as the browser's own, and that outweighs the matching
    // registration.
    EXPECT_EQ(scanned({app(4242, "morvela", "morvela")}), std::nullopt);
}

TEST_F(CaptureMonitorTest, AShellRegisteredEarlierNoLongerCoversEverything) {
    // What the faulty registration of `sh -c "exec myrec"` stored: from then on every shell
    // counted as a capture tool and every window stayed covered.
    defaults->set(CaptureMonitor::registrationsKey, {{"dash", "myrec"}, {"myrec", "myrec"}});
    // Reading the registrations drops the shell and keeps the program beside it, so settings
    // stored earlier need no separate migration.
    EXPECT_EQ(monitor->registrations(), (std::map<std::string, std::string>{{"myrec", "myrec"}}));
    EXPECT_EQ(scanned({program(10, "dash"), program(11, "bash")}), std::nullopt);
    EXPECT_EQ(scanned({program(10, "dash"), program(12, "myrec")}), "myrec");
}

// The monitor publishes a name, not a process: zoom under a new pid gives the same text and no
// announcement, while the change to nothing is announced once. Observers are thus not disturbed by
// each repeated scan.
TEST_F(CaptureMonitorTest, SameNamesAgainNotifyNobody) {
    scanned({program(10, "zoom")});
    int announced = 0;
    auto sub = protection->objectWillChange.connect([&] { ++announced; });
    scanned({program(11, "zoom")});
    EXPECT_EQ(announced, 0);
    scanned({});
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(protection->captureApplication.get(), std::nullopt);
}

// Uses a second monitor created inside the test so that the time before its first scan can be
// observed. The fixture's own monitor runs on the same scheduler and publishes to the same
// protection object.
TEST_F(CaptureMonitorTest, FirstScanOnTheNextTurnThenEveryTwoSeconds) {
    processes->applications = {program(10, "zoom")};
    auto fresh = CaptureMonitor::create(processes, *defaults, protection);
    // The list already holds zoom, so a scan inside create() would show up here.
    EXPECT_EQ(protection->captureApplication.get(), std::nullopt);
    scheduler->runPending();
    EXPECT_EQ(protection->captureApplication.get(), "Zoom");

    processes->applications.clear();
    // 1900 ms leave the old name in place although the process is gone; the next 100 ms complete
    // the two seconds and bring the scan that clears it.
    scheduler->advance(1900ms);
    EXPECT_EQ(protection->captureApplication.get(), "Zoom");
    scheduler->advance(100ms);
    EXPECT_EQ(protection->captureApplication.get(), std::nullopt);

    std::weak_ptr<CaptureMonitor> weak = fresh;
    fresh.reset();
    // The fixture's monitor has to go too, or its timer would find the zoom process added below
    // and publish it again.
    monitor.reset();
    // Expires only if neither the scheduled first turn nor the repeating timer holds a strong
    // reference to the monitor.
    EXPECT_TRUE(weak.expired());
    processes->applications = {program(10, "zoom")};
    scheduler->advance(10s);  // no monitor left to scan
    EXPECT_EQ(protection->captureApplication.get(), std::nullopt);
}

// Registration reads a file, works out which program it starts and stores that program's
// identifier with a name to show. The cases use a desktop entry, an entry without a Name, a
// symbolic link and a plain executable.
TEST_F(CaptureMonitorTest, RegistersDesktopFilesAndProgramsWithoutRunningThem) {
    using Result = CaptureMonitor::Registration::Result;
    const std::string marker = tempDir + "/ran";
    // A program whose running would leave a trace; registering must only read the entry.
    const std::string recorder = writeFile("zoom", "#!/bin/sh\ntouch " + marker + "\n", true);
    // The command env, its two assignments and the field code %U are passed over, which leaves the
    // recorder's path. Its file name "zoom" becomes the key, and the entry's Name becomes the
    // shown text.
    const std::string entry = desktopEntry("Company Meetings", "env A=1 B=2 " + recorder + " %U");
    EXPECT_EQ(monitor->registerApplication(entry),
              (CaptureMonitor::Registration{Result::added, "Company Meetings"}));
    EXPECT_FALSE(files::exists(marker));
    EXPECT_EQ(monitor->registrations(),
              (std::map<std::string, std::string>{{"zoom", "Company Meetings"}}));

    // The same application again keeps one entry, under the current file's name. What the
    // entry runs decides, not what it tries.
    const std::string again = writeFile(
        "zoom-again.desktop",
        "[Desktop Entry]\nType=Application\nTryExec=/bin/sh\nExec=" + recorder + "\n", false);
    // This entry has no Name, so its file name without ".desktop" is shown. Had TryExec decided,
    // /bin/sh would have been refused as a launcher.
    EXPECT_EQ(monitor->registerApplication(again).result, Result::added);
    EXPECT_EQ(monitor->registrations(),
              (std::map<std::string, std::string>{{"zoom", "zoom-again"}}));

    // A program chosen directly, through a link: known by the file the link points to.
    const std::string other = writeFile("screen-recorder.bin", "#!/bin/sh\n", true);
    const std::string link = tempDir + "/rec";
    ASSERT_EQ(::symlink(other.c_str(), link.c_str()), 0);
    // The link supplies the shown name "rec", while the file it points to supplies the key
    // "screen-recorder.bin". The key must be the target, because a running process carries the
    // name of the real executable.
    EXPECT_EQ(monitor->registerApplication(link).result, Result::added);
    EXPECT_EQ(monitor->registrations().at("screen-recorder.bin"), "rec");

    // The scan after registering reports it at once.
    processes->applications = {program(20, "screen-recorder.bin")};
    // Choosing the target itself replaces the name stored through the link: the key stays the same
    // and the shown name becomes the file name without its extension, "screen-recorder". No scan()
    // is called here, so the name checked next was published by the registration.
    EXPECT_EQ(monitor->registerApplication(other).result, Result::added);
    EXPECT_EQ(protection->captureApplication.get(), "screen-recorder");
}

// The identifier has to be the one the running process will show, not the first word of Exec, so
// wrappers are followed to the program that finally runs. Storing the wrapper instead would make
// unrelated processes count as capture tools.
TEST_F(CaptureMonitorTest, RegistersWhatTheEntryReallyRuns) {
    using Result = CaptureMonitor::Registration::Result;
    const std::string recorder = writeFile("myrec", "#!/bin/sh\n", true);
    struct Case {
        std::string exec;
        std::string identifier;
    };
    // A shell is passed through when its command text leads to one program, with or without exec,
    // even after `cd /tmp &&`. For env, options, assignments and the string after -S are taken
    // apart. A Flatpak run yields the application id, not the --command value, and drops a branch
    // such as "//beta". A snap yields the name before the dot: "myrec.daemon" gives "myrec".
    const Case cases[] = {
        {R"(sh -c "exec myrec")", "myrec"},
        {R"(/bin/bash -lc 'exec env GDK_BACKEND=x11 myrec --full %U')", "myrec"},
        {R"(dash -c "cd /tmp && exec -a recorder )" + recorder + R"( --flag")", "myrec"},
        {R"(sh -c "A=1 myrec --quiet")", "myrec"},
        {"env -u DISPLAY GDK_SCALE=2 -- " + recorder, "myrec"},
        {R"(env -S "myrec --x")", "myrec"},
        {"/usr/bin/flatpak run --branch=stable --arch=x86_64 --command=obs --file-forwarding "
         "com.obsproject.Studio @@u %U @@",
         "com.obsproject.Studio"},
        {"flatpak --user run --command obs org.example.Recorder//beta", "org.example.Recorder"},
        {R"(sh -c "exec flatpak run org.example.Recorder")", "org.example.Recorder"},
        {"env BAMF_DESKTOP_FILE_HINT=/var/lib/snapd/desktop/applications/obs-studio_obs-studio"
         ".desktop /snap/bin/obs-studio %U",
         "obs-studio"},
        {"/snap/bin/myrec.daemon", "myrec"},
        {"snap run --experimental-gdbserver myrec", "myrec"},
    };
    for (const auto& c : cases) {
        // Removes the previous case's entry; the comparison below expects a dictionary with
        // exactly one key.
        defaults->remove(CaptureMonitor::registrationsKey);
        const auto outcome = monitor->registerApplication(desktopEntry("Recorder", c.exec));
        // The name is printed because a refusal carries the launcher's name there, which tells
        // where following the command stopped.
        EXPECT_EQ(outcome.result, Result::added) << c.exec << " / " << outcome.name;
        EXPECT_EQ(monitor->registrations(),
                  (std::map<std::string, std::string>{{c.identifier, "Recorder"}}))
            << c.exec;
    }

    // The sandboxed process is found by its Flatpak id, a script by its short name; a shell is
    // still no capture tool.
    defaults->set(CaptureMonitor::registrationsKey,
                  {{"org.example.Recorder", "Recorder"}, {"myrec", "My recorder"}});
    // The executable is called "recorder-bin", so the match can only come from the application id.
    EXPECT_EQ(scanned({program(10, "dash"), app(11, "org.example.Recorder", "recorder-bin")}),
              "Recorder");
    // Identifier and name are both "dash" here, and the registered short name alone makes it a
    // match; the plain dash with pid 10 beside it adds nothing.
    EXPECT_EQ(scanned({program(10, "dash"), RunningApplication{12, "dash", "dash", false, "myrec", false}}),
              "My recorder");
}

// The counterpart of the test above: commands where the launcher stays, where no program follows
// it, or where the program cannot be told from the text. Each must be refused with the launcher's
// name and leave nothing stored.
TEST_F(CaptureMonitorTest, RefusesShellsInterpretersAndLaunchersThatRemain) {
    using Result = CaptureMonitor::Registration::Result;
    const std::string shellLink = tempDir + "/recorder";
    ASSERT_EQ(::symlink("/bin/sh", shellLink.c_str()), 0);
    // What /bin/sh points to differs between systems, for example dash or bash, so the expected
    // name is looked up instead of written down.
    const std::string realShell = std::filesystem::canonical("/bin/sh").filename();
    struct Case {
        std::string exec;
        std::string launcher;
    };
    // `cd /opt/rec; ./rec` has no exec, and "$0" names no program by itself. In `exec python3.11
    // …` the shell is replaced, but by an interpreter, so that is the name reported. `flatpak run`
    // needs an id, which --command=obs and "not-an-id" do not supply. A bare "sh" is reported as
    // written, while a link to the shell is reported under its target's name.
    const Case cases[] = {
        {R"(sh -c "cd /opt/rec; ./rec")", "sh"},
        {R"(sh -c 'exec "$0" "$@"' myrec)", "sh"},
        {"sh /opt/rec/run.sh", "sh"},
        {"bash", "bash"},
        {R"(bash -c "exec python3.11 /opt/rec/rec.py")", "python3.11"},
        {"python3 /opt/rec/rec.py", "python3"},
        {"/usr/bin/env", "env"},
        {"env A=1 B=2", "env"},
        {"flatpak", "flatpak"},
        {"flatpak run", "flatpak"},
        {"flatpak run --command=obs", "flatpak"},
        {"flatpak run not-an-id", "flatpak"},
        {"snap", "snap"},
        {"xdg-open https://example.org/", "xdg-open"},
        {"nohup myrec", "nohup"},
        {shellLink + " --record", realShell},
    };
    for (const auto& c : cases) {
        const auto outcome = monitor->registerApplication(desktopEntry("Recorder", c.exec));
        EXPECT_EQ(outcome, (CaptureMonitor::Registration{Result::launcher, c.launcher})) << c.exec;
    }
    // Chosen directly as programs.
    EXPECT_EQ(monitor->registerApplication("/bin/sh").result, Result::launcher);
    // The link is called "recorder", but the target decides, so renaming a shell through a link
    // does not get it registered.
    EXPECT_EQ(monitor->registerApplication(shellLink),
              (CaptureMonitor::Registration{Result::launcher, realShell}));
    // Expects the key to be absent altogether, not merely an empty dictionary, after all the
    // refusals above.
    EXPECT_FALSE(defaults->object(CaptureMonitor::registrationsKey).has_value());

    // The message depends on both result and language: a launcher's name is placed into the text,
    // in the quotation marks of that language, and a successful registration gives no text at all.
    const CaptureMonitor::Registration refused{Result::launcher, "sh"};
    EXPECT_EQ(CaptureMonitor::refusalMessage(refused, "en"),
              "Not added: \u201csh\u201d only starts other programs, so every program it starts "
              "would count as a capture application. Choose the recording application itself.");
    EXPECT_EQ(CaptureMonitor::refusalMessage(refused, "ru"),
              "Не добавлено: «sh» лишь запускает другие программы, и любая запущенная ею "
              "программа считалась бы программой захвата. Выберите саму программу записи.");
    EXPECT_EQ(CaptureMonitor::refusalMessage({Result::added, "x"}, "ru"), "");
    // Only requires the two languages to differ, so the wording of these messages can change
    // without touching the test.
    EXPECT_NE(CaptureMonitor::refusalMessage({Result::noProgram, {}}, "ru"),
              CaptureMonitor::refusalMessage({Result::noProgram, {}}, "en"));
    EXPECT_NE(CaptureMonitor::refusalMessage({Result::browserItself, {}}, "ru"),
              CaptureMonitor::refusalMessage({Result::browserItself, {}}, "en"));
}

TEST_F(CaptureMonitorTest, RefusesTheBrowserItselfAndFilesThatNameNoProgram) {
    using Result = CaptureMonitor::Registration::Result;
    // Taken beforehand and compared at the end, so the test holds whether or not something was
    // stored at the start.
    const auto before = defaults->object(CaptureMonitor::registrationsKey);
    // The link leads to the running test binary, which therefore plays the browser: it is
    // recognised by its file, not by its name.
    EXPECT_EQ(monitor->registerApplication("/proc/self/exe").result, Result::browserItself);
    EXPECT_EQ(monitor->registerApplication(desktopEntry("self", "/proc/self/exe")).result,
              Result::browserItself);
    // Here an application id in Exec is enough to recognise the browser.
    EXPECT_EQ(monitor->registerApplication(desktopEntry("own", "com.ambertholm.morvela")).result,
              Result::browserItself);
    EXPECT_EQ(monitor->registerApplication(
                  writeFile("noexec.desktop", "[Desktop Entry]\nName=x\n", false)).result,
              Result::noProgram);
    EXPECT_EQ(
        monitor->registerApplication(writeFile("broken.desktop", "not a key file", false)).result,
        Result::noProgram);
    // The quotation mark is never closed, so the command cannot be split into words. The result is
    // noProgram and not launcher, although the text begins with sh.
    EXPECT_EQ(monitor->registerApplication(desktopEntry("unquoted", "sh -c \"exec")).result,
              Result::noProgram);
    EXPECT_EQ(monitor->registerApplication(writeFile("data.txt", "plain", false)).result,
              Result::noProgram);
    // Folders usually have the execute bit set, so that bit alone must not make something a
    // program.
    EXPECT_EQ(monitor->registerApplication(tempDir).result, Result::noProgram);
    EXPECT_EQ(monitor->registerApplication(tempDir + "/missing").result, Result::noProgram);
    EXPECT_EQ(defaults->object(CaptureMonitor::registrationsKey), before);
    EXPECT_TRUE(CaptureMonitor::isOwnIdentifier("com.morvela.browser"));
}

// ----- remote-desktop detector ------------------------------------------------------------------

TEST(RemoteDesktopDetector, MatchesTheLinuxTableInListAndTableOrder) {
    // One row is one process list with the expected outcome. Unlike the capture scan, detection
    // counts other users' processes and the browser itself, since a server run by root can show
    // this desktop too.
    struct Case {
        std::string label;
        std::vector<RunningApplication> apps;
        std::optional<std::string> tool;  // nothing: not detected
        // The name expected in the message, which can differ from the process name: a short name
        // cut by the kernel is shown in the table's full spelling, and "nxnode.bin" appears as
        // "nxnode". With an empty name the application id is shown.
        std::string shownName;
        // Pids that have a connection. It matters for gnome-remote-desktop, whose daemon also runs
        // while merely listening; rows that leave it out have no connected process.
        std::vector<pid_t> connected = {};
    };
    const Case cases[] = {
        {"TeamViewer", {program(1, "TeamViewer")}, "TeamViewer", "TeamViewer"},
        {"TeamViewer's daemon as root", {othersProcess(1, "teamviewerd")}, "TeamViewer",
         "teamviewerd"},
        {"another user's name cut short: the table's spelling",
         {othersProcess(1, "TeamViewer_Desktop")}, "TeamViewer", "TeamViewer_Desktop"},
        {"Flatpak id alone", {app(1, "com.rustdesk.RustDesk", "")}, "RustDesk",
         "com.rustdesk.RustDesk"},
        {"x11vnc of root", {othersProcess(1, "x11vnc")}, "x11vnc", "x11vnc"},
        {"TigerVNC", {othersProcess(1, "Xtigervnc")}, "TigerVNC", "Xtigervnc"},
        {"xrdp channel server", {program(1, "xrdp-chansrv")}, "xrdp", "xrdp-chansrv"},
        {"NoMachine node", {othersProcess(1, "nxnode.bin")}, "NoMachine", "nxnode"},
        {"Chrome Remote Desktop daemon script",
         {RunningApplication{1, "python3.11", "python3.11", false, "chrome-remote-d", false}},
         "Chrome Remote Desktop", "chrome-remote-desktop-host"},
        {"sunshine", {othersProcess(1, "sunshine")}, "Sunshine", "sunshine"},
        {"zoom", {program(1, "zoom")}, "Zoom screen sharing", "zoom"},
        {"a screenshot tool is no VNC server", {program(1, "xfce4-screenshooter")}, std::nullopt,
         ""},
        {"screensaver", {program(1, "xscreensaver")}, std::nullopt, ""},
        {"inside a word", {program(1, "Obsidian"), program(2, "jobs")}, std::nullopt, ""},
        {"a capture tool only", {program(1, "flameshot")}, std::nullopt, ""},
        {"gnome-remote-desktop only listening",
         {program(1, "gnome-remote-desktop-daemon")}, std::nullopt, ""},
        {"gnome-remote-desktop serving a session",
         {program(1, "gnome-remote-desktop-daemon")}, "GNOME Remote Desktop",
         "gnome-remote-desktop-daemon", {1}},
        {"gnome-remote-desktop of the system account: its sockets are not ours",
         {othersProcess(1, "gnome-remote-desktop-daemon")}, std::nullopt, "", {1}},
        {"first application in list order wins",
         {program(1, "notes"), othersProcess(2, "xrdp"), program(3, "anydesk")}, "xrdp", "xrdp"},
        {"zombies do not count", {app(1, "x11vnc", "x11vnc", true)}, std::nullopt, ""},
        {"the browser counts too", {app(1, "morvela", "morvela"), program(2, "obs")},
         "OBS Studio", "obs"},
        {"no applications", {}, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        FakeProcessList processes;
        processes.applications = c.apps;
        processes.connected = c.connected;
        // evaluate() judges the list once, without a timer or a detector object, so the rows do
        // not influence each other.
        const auto s = RemoteDesktopDetector::evaluate(processes);
        EXPECT_EQ(s.isDetected, c.tool.has_value()) << c.label;
        // Without a hit the tool name is empty, not missing, which is why an absent value is
        // compared as "".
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

TEST(RemoteDesktopDetector, AToolInBothTablesShowsInBothPlaces) {
    FakeProcessList processes;
    // Detection as remote desktop and hiding of content are separate lookups. If an entry lost one
    // of its two names, the tool would still be noticed in one place and silently ignored in the
    // other.
    for (const std::string file : {"TeamViewer_Desktop", "anydesk", "rustdesk", "x11vnc",
                                   "x0vncserver", "krfb", "xrdp-chansrv", "nxnode", "sunshine",
                                   "chrome-remote-desktop-host", "obs", "zoom"}) {
        const auto proc = program(1, file);
        processes.applications = {proc};
        EXPECT_TRUE(RemoteDesktopDetector::evaluate(processes).isDetected) << file;
        EXPECT_TRUE(CaptureMonitor::knownTool(proc, processes).has_value()) << file;
    }
}

// Adds nothing of its own; the detector's timer needs the scheduler that CoreEnv provides and the
// test moves by hand.
class RemoteDesktopDetectorTest : public test::CoreEnv {};

TEST_F(RemoteDesktopDetectorTest, ScansAtCreationAndEveryThreeSecondsInBothLanguages) {
    auto processes = std::make_shared<FakeProcessList>();
    processes->applications = {program(7, "TeamViewer")};
    auto detector = RemoteDesktopDetector::create(processes);
    EXPECT_TRUE(detector->status->isDetected);  // at once, not on a later turn
    EXPECT_EQ(detector->localizedDetails("ru"),
              "Обнаружено запущенное приложение TeamViewer. Возможно, активен захват экрана или "
              "удалённое управление.");
    // A language without its own text falls back to the English details.
    EXPECT_EQ(detector->localizedDetails("de"), detector->status->details);

    int announced = 0;
    // Connected after creation, so the scan made by create() is not in the count.
    auto sub = detector->objectWillChange.connect([&] { ++announced; });
    scheduler->advance(3s);
    EXPECT_EQ(announced, 1);  // every scan is a change, also an unchanged one
    processes->applications.clear();
    // The last scan ran at 3000 ms. Advancing by 2999 ms reaches 5999 ms and still shows the old
    // result; one more millisecond brings the scan at 6000 ms.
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
    // Passes the times of three further scans; a timer still bound to the released detector would
    // act on it here.
    scheduler->advance(10s);
}
