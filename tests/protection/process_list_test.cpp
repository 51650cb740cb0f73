// The /proc reader: a laid-out tree for the rules, and real child processes for the real thing.
#include "platform/process_list.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "protection/capture_monitor.hpp"
#include "protection/remote_desktop_detector.hpp"
#include "tests/support/test_env.hpp"

using namespace morvela;

namespace {

struct FakeProc {
    pid_t pid;
    uid_t uid;
    std::string comm;
    char state;
    unsigned long flags;
    std::string exe;      // symlink target; empty: no link
    std::string cmdline;  // NUL-separated
};

void layOut(const std::string& root, const FakeProc& p) {
    const std::string dir = root + "/" + std::to_string(p.pid);
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/status")
        << "Name:\t" << p.comm << "\nUmask:\t0022\nState:\t" << p.state << " (x)\nTgid:\t" << p.pid
        << "\nUid:\t" << p.uid << "\t" << p.uid + 1 << "\t" << p.uid << "\t" << p.uid << "\n";
    std::ofstream(dir + "/stat") << p.pid << " (" << p.comm << ") " << p.state << " 1 1 1 0 -1 "
                                 << p.flags << " 0 0 0 0\n";
    std::ofstream(dir + "/cmdline", std::ios::binary) << p.cmdline;
    if (!p.exe.empty()) std::filesystem::create_symlink(p.exe, dir + "/exe");
}

// Waits (bounded) until `done` holds, sleeping briefly between looks.
template <class F>
bool eventually(F done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// A copy of /bin/sleep under another name, started with argv[0] = `argv0`.
struct RenamedSleep {
    pid_t pid = -1;
    RenamedSleep(const std::string& dir, const std::string& name, const std::string& argv0) {
        const std::string path = dir + "/" + name;
        std::filesystem::copy_file("/bin/sleep", path);
        ::chmod(path.c_str(), 0755);
        pid = ::fork();
        if (pid == 0) {
            ::execl(path.c_str(), argv0.c_str(), "60", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    void kill() const { ::kill(pid, SIGKILL); }
    void reap() {
        if (pid > 0) ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~RenamedSleep() {
        if (pid > 0) {
            kill();
            reap();
        }
    }
};

}  // namespace

TEST(ProcProcessList, PresentsTheUsersProcessesByTheirExecutable) {
    const std::string root = test::makeTempDir();
    const uid_t me = 1000;
    const FakeProc procs[] = {
        {2, 0, "kthreadd", 'S', 0x00208040, "", ""},
        {120, me, "zoom", 'S', 0x00400100, "/opt/zoom/zoom",
         std::string("/opt/zoom/zoom\0--x", 17)},
        {130, me, "obs", 'S', 0x00400000, "/usr/bin/obs (deleted)", ""},
        {140, me + 1, "anydesk", 'S', 0, "/usr/bin/anydesk", ""},  // another user's
        {150, me, "anydesk", 'S', 0, "", std::string("/usr/bin/anydesk\0--service", 26)},
        {160, me, "a) (b", 'Z', 0, "", ""},  // zombie, odd comm
        {170, me, "xscreensaver", 'S', 0, "/usr/bin/xscreensaver", ""},
        {180, 0, "kworker/0:1", 'I', 0x04208060, "", ""},  // kernel thread
        {90, me, "bash", 'S', 0, "/usr/bin/bash", std::string("-bash\0", 6)},
    };
    for (const auto& p : procs) layOut(root, p);
    std::filesystem::create_directories(root + "/self");
    std::filesystem::create_directories(root + "/sys");

    ProcProcessList list(root, me, 90);
    EXPECT_EQ(list.ownPid(), 90);
    const std::vector<RunningApplication> expected = {
        {90, "bash", "bash", false},
        {120, "us.zoom.xos", "Zoom", false},
        {130, "com.obsproject.obs-studio", "OBS Studio", false},
        {150, "com.philandro.anydesk", "AnyDesk", false},
        {160, "a) (b", "a) (b", true},
    };
    EXPECT_EQ(list.runningApplications(), expected);

    // Run as root, kernel threads are still left out.
    ProcProcessList asRoot(root, 0, 1);
    const auto rootApps = asRoot.runningApplications();
    EXPECT_TRUE(rootApps.empty()) << rootApps.size();
    test::removeTree(root);
}

TEST(ProcProcessList, ReadsARealRenamedProcessUntilItIsReaped) {
    const std::string dir = test::makeTempDir();
    // argv[0] says something harmless; the executable's own name decides.
    RenamedSleep child(dir, "x11vnc", "innocent");
    ASSERT_GT(child.pid, 0);
    ProcProcessList list;
    std::optional<RunningApplication> seen;
    ASSERT_TRUE(eventually([&] {
        seen = list.read(child.pid);
        return seen && seen->identifier == "org.x11vnc.x11vnc";
    }));
    EXPECT_EQ(seen->name, "x11vnc");
    EXPECT_FALSE(seen->terminated);
    const auto all = list.runningApplications();
    EXPECT_NE(std::find(all.begin(), all.end(), *seen), all.end());
    EXPECT_TRUE(list.read(::getpid()).has_value());
    if (::getuid() != 0) EXPECT_FALSE(list.read(1).has_value());  // init is root's

    auto status = RemoteDesktopDetector::evaluate({*seen});
    EXPECT_EQ(status.tool, "VNC");

    child.kill();
    ASSERT_TRUE(eventually([&] {
        auto z = list.read(child.pid);
        return z && z->terminated;  // a zombie until reaped
    }));
    child.reap();
    ASSERT_TRUE(eventually([&] { return !list.read(seen->pid).has_value(); }));
    test::removeTree(dir);
}

TEST(ProcProcessList, CaptureMonitorSeesARunningRenamedZoom) {
    auto scheduler = std::make_shared<FakeScheduler>();
    setMainScheduler(scheduler);
    auto defaults = std::make_shared<MemoryDefaults>();
    const std::string dir = test::makeTempDir();
    auto protection = ScreenProtection::create(*defaults, scheduler->now(), false);
    auto monitor =
        CaptureMonitor::create(std::make_shared<ProcProcessList>(), *defaults, protection);
    {
        RenamedSleep zoom(dir, "zoom", "zoom");
        ASSERT_TRUE(eventually([&] {
            monitor->scan();
            const auto& names = protection->captureApplication.get();
            return names && names->find("Zoom") != std::string::npos;
        }));
    }
    ASSERT_TRUE(eventually([&] {
        monitor->scan();
        const auto& names = protection->captureApplication.get();
        return !names || names->find("Zoom") == std::string::npos;
    }));
    monitor.reset();
    setMainScheduler(nullptr);
    test::removeTree(dir);
}
