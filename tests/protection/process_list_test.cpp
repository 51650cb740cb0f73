// The /proc reader: a laid-out tree for the rules, and real renamed child processes for the real
// thing (every known tool under each of its names, a desktop-sharing service with and without a
// connection, servers of other users seen by an unprivileged browser).
#include "platform/process_list.hpp"

#include <arpa/inet.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "protection/capture_monitor.hpp"
#include "protection/known_tools.hpp"
#include "protection/remote_desktop_detector.hpp"
#include "tests/support/test_env.hpp"

using namespace morvela;

namespace {

// One row of the laid-out tree. comm is written exactly as given, so a row must cut a long name to
// 15 bytes itself, as the kernel does: "TeamViewer_Desk".
struct FakeProc {
    pid_t pid;
    uid_t uid;
    std::string comm;
    char state;
    // Both kernel thread rows below have the bit 0x00200000 set, and no other row does.
    unsigned long flags;
    std::string exe;      // symlink target; empty: no link
    std::string cmdline;  // NUL-separated
};

void layOut(const std::string& root, const FakeProc& p) {
    const std::string dir = root + "/" + std::to_string(p.pid);
    std::filesystem::create_directories(dir);
    // The second Uid column, the effective user, is deliberately one higher than the rest. A
    // reader that took it for the owner would count a process of user 1000 as belonging to 1001.
    std::ofstream(dir + "/status")
        << "Name:\t" << p.comm << "\nUmask:\t0022\nState:\t" << p.state << " (x)\nTgid:\t" << p.pid
        << "\nUid:\t" << p.uid << "\t" << p.uid + 1 << "\t" << p.uid << "\t" << p.uid << "\n";
    // The flags are the ninth field, counted after the closing parenthesis of the name. A name
    // such as "a) (b" contains parentheses itself, so splitting at the first one would shift every
    // later field.
    std::ofstream(dir + "/stat") << p.pid << " (" << p.comm << ") " << p.state << " 1 1 1 0 -1 "
                                 << p.flags << " 0 0 0 0\n";
    std::ofstream(dir + "/cmdline", std::ios::binary) << p.cmdline;
    // The target need not exist: the link's text is what matters, including a " (deleted)" ending.
    if (!p.exe.empty()) std::filesystem::create_symlink(p.exe, dir + "/exe");
}

// Waits (bounded) until `done` holds, sleeping briefly between looks.
template <class F>
bool eventually(F done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last look after the deadline, so a condition that came true during the final sleep still
    // counts.
    return done();
}

// A copy of /bin/sleep under another name, started with argv[0] = `argv0`, optionally through
// a wrapper (setpriv to run it as another user). Open descriptors without close-on-exec are
// inherited.
struct RenamedSleep {
    // -1 means there is no child to signal or wait for.
    pid_t pid = -1;
    RenamedSleep(const std::string& dir, const std::string& name, const std::string& argv0,
                 const std::vector<std::string>& wrapper = {}) {
        // A folder of its own: a copy that runs cannot be overwritten.
        static int copies = 0;
        // The counter gives each copy its own numbered folder, so two children may share a file
        // name, as the two gnome-remote-desktop-daemon copies do.
        const std::string folder = dir + "/" + std::to_string(++copies);
        std::filesystem::create_directories(folder);
        ::chmod(folder.c_str(), 0755);
        const std::string path = folder + "/" + name;
        std::filesystem::copy_file("/bin/sleep", path);
        ::chmod(path.c_str(), 0755);
        std::vector<std::string> args = wrapper;
        args.push_back(path);
        // The child ends by itself after 60 seconds, even if the test process dies before it can
        // kill it.
        args.push_back("60");
        // Built before the fork, so the child has nothing to allocate before exec. The pointers
        // lead into args, which must not change after this.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid = ::fork();
        if (pid == 0) {
            // Without a wrapper, argv[0] can differ from the path. With one, argv0 is not used:
            // the wrapper receives the path and starts it under that name. If exec fails, _exit
            // ends the child without running the test program's own exit handlers.
            if (wrapper.empty()) {
                ::execl(path.c_str(), argv0.c_str(), "60", static_cast<char*>(nullptr));
            } else {
                ::execv(argv[0], argv.data());
            }
            ::_exit(127);
        }
    }
    // Only signals. The child stays a zombie until reap(), and one test relies on seeing that
    // state.
    void kill() const { ::kill(pid, SIGKILL); }
    void reap() {
        if (pid > 0) ::waitpid(pid, nullptr, 0);
        // Once reaped, the number may be given to another process, so the destructor must not
        // signal it again.
        pid = -1;
    }
    // Runs when an ASSERT leaves the test early too, so the child is not left behind.
    ~RenamedSleep() {
        if (pid > 0) {
            kill();
            reap();
        }
    }
};

// The running process's record once the executable's own name shows (right after fork it is
// still the test's).
std::optional<RunningApplication> readOnceStarted(const ProcProcessList& list, pid_t pid,
                                                  const std::string& file,
                                                  ProcessOwners owners = ProcessOwners::user) {
    std::optional<RunningApplication> seen;
    // The result is not checked: if the time runs out, the last record read is returned whatever
    // its name, or nothing if the process could not be read.
    eventually([&] {
        seen = list.read(pid, owners);
        // The short name holds at most kShortNameLength characters, so the expected one is cut the
        // same way: "TeamViewer_Desktop" is awaited as "TeamViewer_Desk". Under a wrapper, this
        // also waits until setpriv has given way to the copy.
        return seen && seen->shortName == file.substr(0, kShortNameLength);
    });
    return seen;
}

}  // namespace

TEST(ProcProcessList, PresentsProcessesByTheirExecutableAndSandbox) {
    const std::string root = test::makeTempDir();
    const uid_t me = 1000;
    // Strings with a NUL inside need an explicit length, or they would end at the first NUL: 16
    // bytes of path, the NUL and 9 bytes of "--service" make 26. Process 150 has no exe link, so
    // its name comes from the first argument; process 160 has neither and falls back to comm.
    // Process 90 is laid out last on purpose, as the list must come back ordered by pid.
    const FakeProc procs[] = {
        {2, 0, "kthreadd", 'S', 0x00208040, "", ""},
        {120, me, "zoom", 'S', 0x00400100, "/opt/zoom/zoom",
         std::string("/opt/zoom/zoom\0--x", 17)},
        {130, me, "obs", 'S', 0x00400000, "/usr/bin/obs (deleted)", ""},
        {140, me + 1, "anydesk", 'S', 0, "/usr/bin/anydesk", ""},  // another user's
        {150, me, "anydesk", 'S', 0, "", std::string("/usr/bin/anydesk\0--service", 26)},
        {160, me, "a) (b", 'Z', 0, "", ""},  // zombie, odd comm
        {170, me, "obs", 'S', 0, "/app/bin/obs", ""},  // in a Flatpak sandbox
        {180, 0, "kworker/0:1", 'I', 0x04208060, "", ""},  // kernel thread
        {190, me, "obs", 'S', 0, "/snap/obs-studio/1234/usr/bin/obs", ""},
        {200, me, "kazam", 'S', 0, "/usr/bin/python3.11", ""},  // a script
        {210, 0, "TeamViewer_Desk", 'S', 0, "/opt/teamviewer/tv_bin/TeamViewer_Desktop", ""},
        {90, me, "bash", 'S', 0, "/usr/bin/bash", std::string("-bash\0", 6)},
    };
    for (const auto& p : procs) layOut(root, p);
    std::filesystem::create_directories(root + "/sandbox");
    // There are two name= lines, and only the one under [Application] may become the identifier. A
    // reader that ignored sections would report org.kde.Platform.
    std::ofstream(root + "/sandbox/.flatpak-info")
        << "[Runtime]\nname=org.kde.Platform\n\n[Application]\nname=com.obsproject.Studio\n"
           "runtime=runtime/org.kde.Platform/x86_64/6.6\n";
    // Stands for /proc/170/root, the process's own view of the file system, through which the
    // sandbox file is reached.
    std::filesystem::create_directory_symlink(root + "/sandbox", root + "/170/root");
    // Entries that are not numbers, like self and sys here, must not be taken for processes.
    std::filesystem::create_directories(root + "/self");
    std::filesystem::create_directories(root + "/sys");

    // The tree to read, then the user and the pid to treat as its own.
    ProcProcessList list(root, me, 90);
    EXPECT_EQ(list.ownPid(), 90);
    // Filled by position: pid, identifier, name, terminated, shortName, otherUser. The identifier
    // differs from the name only for the packaged programs: 170 takes it from the Flatpak file,
    // 190 from the folder after /snap/. For the script, the name is that of the interpreter while
    // the short name keeps "kazam". Order is by number, so 90 comes before 120, although as text
    // it would come after.
    const std::vector<RunningApplication> mine = {
        {90, "bash", "bash", false, "bash", false},
        {120, "zoom", "zoom", false, "zoom", false},
        {130, "obs", "obs", false, "obs", false},
        {150, "anydesk", "anydesk", false, "anydesk", false},
        {160, "a) (b", "a) (b", true, "a) (b", false},
        {170, "com.obsproject.Studio", "obs", false, "obs", false},
        {190, "obs-studio", "obs", false, "obs", false},
        {200, "python3.11", "python3.11", false, "kazam", false},
    };
    EXPECT_EQ(list.runningApplications(), mine);

    // Every user's: of the others' only the short name, nothing read through their links.
    auto everyone = mine;
    // Position 3 keeps the pid order: 90, 120, 130, then 140.
    everyone.insert(everyone.begin() + 3, {140, "anydesk", "anydesk", false, "anydesk", true});
    // The tree does hold an exe link with the full name, yet the cut name is expected: this is
    // what shows that the link was not followed.
    everyone.push_back({210, "TeamViewer_Desk", "TeamViewer_Desk", false, "TeamViewer_Desk", true});
    EXPECT_EQ(list.runningApplications(ProcessOwners::everyone), everyone);

    // Run as root, kernel threads are still left out.
    ProcProcessList asRoot(root, 0, 1);
    const auto rootApps = asRoot.runningApplications();
    // Processes 2 and 180 belong to user 0 as well, so ownership alone would give three. Process
    // 210 now counts as the reader's own and is shown with its full name.
    ASSERT_EQ(rootApps.size(), 1u);
    EXPECT_EQ(rootApps[0].pid, 210);
    EXPECT_EQ(rootApps[0].name, "TeamViewer_Desktop");
    test::removeTree(root);
}

TEST(ProcProcessList, ConnectionsAreTheEstablishedTcpSocketsOfTheUsersOwnProcess) {
    const std::string root = test::makeTempDir();
    const uid_t me = 1000;
    layOut(root, {300, me, "gnome-remote-de", 'S', 0, "/usr/libexec/gnome-remote-desktop-daemon", ""});
    layOut(root, {310, me + 1, "gnome-remote-de", 'S', 0, "", ""});
    // Both processes get the same files, so the owner is the only thing that can make their
    // results differ.
    for (pid_t pid : {300, 310}) {
        const std::string dir = root + "/" + std::to_string(pid);
        std::filesystem::create_directories(dir + "/fd");
        std::filesystem::create_directories(dir + "/net");
        // The number in the link is the socket's inode, which is matched with the inode column of
        // the net tables. Descriptor 4 has no row in either table yet.
        std::filesystem::create_symlink("socket:[4711]", dir + "/fd/3");
        std::filesystem::create_symlink("socket:[4712]", dir + "/fd/4");
        std::filesystem::create_symlink("/dev/null", dir + "/fd/0");
        const char* header =
            "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
            "timeout inode\n";
        // A listening socket (0A) on 3389.
        std::ofstream(dir + "/net/tcp")
            << header
            << "   0: 00000000:0D3D 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000 "
               "       0 4711 1 0000000000000000 100 0 0 10 0\n";
        std::ofstream(dir + "/net/tcp6") << header;
    }
    ProcProcessList list(root, me, 1);
    EXPECT_FALSE(list.holdsConnection(300));  // only listening
    // A client connects: the established socket appears in the IPv6 table.
    for (pid_t pid : {300, 310}) {
        // Appends, so the header line stays in place. State 01 means established, against 0A for
        // the listener, and 4712 is the inode behind descriptor 4.
        std::ofstream(root + "/" + std::to_string(pid) + "/net/tcp6", std::ios::app)
            << "   0: 0000000000000000FFFF00000100007F:0D3D 0000000000000000FFFF00000100007F:B9C2 "
               "01 00000000:00000000 00:00000000 00000000  1000        0 4712 1 "
               "0000000000000000 20 4 30 10 -1\n";
    }
    EXPECT_TRUE(list.holdsConnection(300));
    EXPECT_FALSE(list.holdsConnection(310));  // another user's sockets are not looked at
    EXPECT_FALSE(list.holdsConnection(999));  // gone
    test::removeTree(root);
}

TEST(ProcProcessList, ReadsARealRenamedProcessUntilItIsReaped) {
    const std::string dir = test::makeTempDir();
    // argv[0] says something harmless; the executable's own name decides.
    RenamedSleep child(dir, "x11vnc", "innocent");
    ASSERT_GT(child.pid, 0);
    // Without arguments the reader works on the real /proc as the current user.
    ProcProcessList list;
    auto seen = readOnceStarted(list, child.pid, "x11vnc");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->identifier, "x11vnc");
    EXPECT_EQ(seen->name, "x11vnc");
    EXPECT_FALSE(seen->terminated);
    EXPECT_FALSE(seen->otherUser);
    const auto all = list.runningApplications();
    // The single read and the full listing must give the same record, field by field.
    EXPECT_NE(std::find(all.begin(), all.end(), *seen), all.end());
    EXPECT_TRUE(list.read(::getpid()).has_value());
    // When the tests run as root, init belongs to the same user and would be readable.
    if (::getuid() != 0) {
        EXPECT_FALSE(list.read(1).has_value());  // init is root's
    }

    EXPECT_EQ(RemoteDesktopDetector::evaluate(*seen, list).tool, "x11vnc");

    child.kill();
    // The signal takes effect a little later, so the state is polled.
    ASSERT_TRUE(eventually([&] {
        auto z = list.read(child.pid);
        return z && z->terminated;  // a zombie until reaped
    }));
    // The entry is still there because the child has not been reaped. A terminated process must
    // not count, even under a known name.
    EXPECT_FALSE(RemoteDesktopDetector::evaluate(*list.read(child.pid), list).isDetected);
    child.reap();
    // Uses the pid kept in seen, because reap() has already reset child.pid to -1.
    ASSERT_TRUE(eventually([&] { return !list.read(seen->pid).has_value(); }));
    test::removeTree(dir);
}

TEST(ProcProcessList, EveryKnownToolIsSeenUnderEachOfItsNames) {
    const std::string dir = test::makeTempDir();
    ProcProcessList list;
    // Driven by the product's own table, so a tool added there is covered here without a change.
    for (const auto& tool : knownTools()) {
        if (tool.onlyWhileConnected) continue;  // its own test, below
        for (auto name : tool.processNames) {
            const std::string file(name);
            // Killed and reaped at the end of each round, so only one copy runs at a time.
            RenamedSleep child(dir, file, file);
            ASSERT_GT(child.pid, 0);
            const auto seen = readOnceStarted(list, child.pid, file);
            ASSERT_TRUE(seen) << file;
            EXPECT_EQ(seen->name, file);

            const auto capture = CaptureMonitor::knownTool(*seen, list);
            // A tool without a capture name has an empty one, which matches "no result" turned
            // into an empty string. The remote name below works the same way, so each tool is
            // checked for both roles.
            EXPECT_EQ(capture.value_or(""), tool.captureName) << file;
            const auto remote = RemoteDesktopDetector::evaluate(*seen, list);
            EXPECT_EQ(remote.tool, tool.remoteName) << file;
            if (remote.isDetected) {
                // The sentence gives the process's own name, not the tool's display name.
                EXPECT_EQ(remote.details, "Running application detected: " + file +
                                              ". Screen capture or remote control may be active.");
            }
        }
    }
    // Near misses are nobody.
    for (const std::string file : {"xfce4-screenshooter", "jobs", "zoomer", "vncviewer"}) {
        RenamedSleep child(dir, file, file);
        const auto seen = readOnceStarted(list, child.pid, file);
        ASSERT_TRUE(seen) << file;
        EXPECT_EQ(CaptureMonitor::knownTool(*seen, list), std::nullopt) << file;
        EXPECT_FALSE(RemoteDesktopDetector::evaluate(*seen, list).isDetected) << file;
    }
    test::removeTree(dir);
}

namespace {

// A TCP socket on 127.0.0.1, listening on a port of the system's choice; no close-on-exec, so
// a child inherits it.
struct Loopback {
    // Stays or becomes -1 when the set-up fails, which the test checks before going on.
    int listener = -1;
    sockaddr_in address{};
    Loopback() {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        // Port 0 was asked for, so getsockname has to write the real port back into address for
        // connect() to use.
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 4) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(listener);
            listener = -1;
        }
    }
    // The server's end of a new connection from this process.
    std::pair<int, int> connect() const {
        // Close-on-exec keeps the client's end out of a child started later, while the accepted
        // end is inherited. One thread is enough: the kernel completes the connection in the
        // listener's queue before accept is called.
        int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            return {-1, client};
        return {::accept(listener, nullptr, nullptr), client};
    }
    ~Loopback() {
        if (listener >= 0) ::close(listener);
    }
};

}  // namespace

TEST(ProcProcessList, GnomeRemoteDesktopCountsOnlyWhileItServesAConnection) {
    const std::string dir = test::makeTempDir();
    const std::string file = "gnome-remote-desktop-daemon";
    ProcProcessList list;
    Loopback server;
    ASSERT_GE(server.listener, 0);

    // Running and listening, as the desktop keeps it whenever sharing is switched on.
    RenamedSleep idle(dir, file, file);
    auto seen = readOnceStarted(list, idle.pid, file);
    ASSERT_TRUE(seen);
    // This copy inherited the listening socket, so it does hold a TCP socket, just not an
    // established one.
    EXPECT_FALSE(list.holdsConnection(idle.pid));
    EXPECT_FALSE(RemoteDesktopDetector::evaluate(*seen, list).isDetected);
    EXPECT_EQ(CaptureMonitor::knownTool(*seen, list), std::nullopt);

    // Serving a session: it holds the server's end of an established connection.
    auto [served, client] = server.connect();
    ASSERT_GE(served, 0);
    ::close(server.listener);  // the serving copy holds only the connection
    // Keeps the destructor from closing this number a second time, when it may already belong to
    // another descriptor.
    server.listener = -1;
    // Started after the connection was accepted, so it inherits the served end. The parent closes
    // its own copy next and leaves this child as the only holder.
    RenamedSleep serving(dir, file, file);
    ::close(served);
    seen = readOnceStarted(list, serving.pid, file);
    ASSERT_TRUE(seen);
    // The idle copy was started before the connection existed and cannot be the one that holds it.
    EXPECT_TRUE(list.holdsConnection(serving.pid));
    const auto status = RemoteDesktopDetector::evaluate(*seen, list);
    EXPECT_EQ(status.tool, "GNOME Remote Desktop");
    EXPECT_EQ(status.details, "Running application detected: gnome-remote-desktop-daemon. Screen "
                              "capture or remote control may be active.");
    EXPECT_EQ(CaptureMonitor::knownTool(*seen, list), "GNOME Remote Desktop");

    // The client hangs up: no longer established, no longer serving.
    ::close(client);
    // Closing the client's only descriptor moves the served socket out of the established state,
    // although the child keeps it open.
    EXPECT_TRUE(eventually([&] { return !list.holdsConnection(serving.pid); }));
    test::removeTree(dir);
}

TEST(ProcProcessList, AnUnprivilegedDetectorSeesServersOfOtherUsers) {
    if (::getuid() != 0) GTEST_SKIP() << "starting processes as other users needs root";
    gchar* setpriv = g_find_program_in_path("setpriv");
    if (!setpriv) GTEST_SKIP() << "setpriv is not installed";
    const std::string wrapperPath = setpriv;
    g_free(setpriv);
    // User, group and supplementary groups all change, because a process that kept root's groups
    // could still read more than an ordinary user.
    auto as = [&](uid_t uid) {
        const std::string id = std::to_string(uid);
        return std::vector<std::string>{wrapperPath, "--reuid=" + id, "--regid=" + id,
                                        "--clear-groups"};
    };

    // Reachable by the other users.
    const std::string dir = test::makeTempDir();
    ::chmod(dir.c_str(), 0755);
    // The copy lies in a folder opened to everyone, so the other user can start it wherever the
    // original was built.
    const std::string probe = dir + "/probe";
    std::filesystem::copy_file(MORVELA_REMOTE_SCAN_PROBE, probe);
    ::chmod(probe.c_str(), 0755);

    RenamedSleep vnc(dir, "x11vnc", "x11vnc");                                  // root's
    RenamedSleep sesman(dir, "xrdp-sesman", "xrdp-sesman", as(65533));          // a system account's
    RenamedSleep desktop(dir, "TeamViewer_Desktop", "TeamViewer_Desktop", as(65533));
    RenamedSleep recorder(dir, "obs", "obs", as(65533));  // another user's capture tool
    ProcProcessList list;
    // The test runs as root, so this one is its own process. The next three belong to another user
    // and are found only with ProcessOwners::everyone.
    ASSERT_TRUE(readOnceStarted(list, vnc.pid, "x11vnc"));
    ASSERT_TRUE(readOnceStarted(list, sesman.pid, "xrdp-sesman", ProcessOwners::everyone));
    ASSERT_TRUE(readOnceStarted(list, desktop.pid, "TeamViewer_Desktop", ProcessOwners::everyone));
    ASSERT_TRUE(readOnceStarted(list, recorder.pid, "obs", ProcessOwners::everyone));

    // The browser runs as nobody: its detector reads only names, and finds them.
    std::string output;
    ASSERT_TRUE(eventually([&] {
        // Each attempt runs the probe afresh as user 65534 and replaces the earlier output, so a
        // failure prints the latest scan.
        std::vector<std::string> args = as(65534);
        args.push_back(probe);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        gchar* out = nullptr;
        gint status = 0;
        if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out,
                          nullptr, &status, nullptr)) {
            return false;
        }
        output = out ? out : "";
        g_free(out);
        // The line break and the tab enclose the whole number, so pid 123 is not found inside
        // 4123. The first output line names the user, so a process line has a break before it.
        return output.find("\n" + std::to_string(desktop.pid) + "\t") != std::string::npos;
    })) << output;
    // Confirms that the probe really gave up root; otherwise the results below would prove nothing
    // about an ordinary user.
    EXPECT_TRUE(output.starts_with("uid 65534\n")) << output;
    auto line = [&](pid_t pid) {
        std::istringstream in(output);
        for (std::string l; std::getline(in, l);) {
            if (l.starts_with(std::to_string(pid) + "\t")) return l;
        }
        // An empty line for a missing pid makes the comparisons below fail with a readable
        // difference.
        return std::string();
    };
    const std::string suffix = ". Screen capture or remote control may be active.";
    // Each line holds the pid, the tool and the sentence, separated by tabs.
    EXPECT_EQ(line(vnc.pid), std::to_string(vnc.pid) +
                                 "\tx11vnc\tRunning application detected: x11vnc" + suffix);
    EXPECT_EQ(line(sesman.pid), std::to_string(sesman.pid) +
                                    "\txrdp\tRunning application detected: xrdp-sesman" + suffix);
    // Its short name is cut to 15 bytes; the sentence names it in full.
    EXPECT_EQ(line(desktop.pid),
              std::to_string(desktop.pid) +
                  "\tTeamViewer\tRunning application detected: TeamViewer_Desktop" + suffix);

    // Capture tools count only among the user's own processes.
    EXPECT_FALSE(list.read(recorder.pid).has_value());
    const auto others = list.read(recorder.pid, ProcessOwners::everyone);
    ASSERT_TRUE(others);
    EXPECT_TRUE(others->otherUser);
    auto protectionDefaults = std::make_shared<MemoryDefaults>();
    auto scheduler = std::make_shared<FakeScheduler>();
    setMainScheduler(scheduler);
    auto protection = ScreenProtection::create(*protectionDefaults, scheduler->now(), false);
    // Holds nothing but the other user's record, so a capture tool running on the test machine
    // cannot affect the result.
    auto onlyTheirs = std::make_shared<FakeProcessList>();
    onlyTheirs->applications = {*others};
    auto monitor = CaptureMonitor::create(onlyTheirs, *protectionDefaults, protection);
    monitor->scan();
    EXPECT_EQ(protection->captureApplication.get(), std::nullopt);
    // The monitor is released while the main scheduler is still installed, and only then is the
    // scheduler taken away.
    monitor.reset();
    setMainScheduler(nullptr);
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
        // The inner block ends this process: the destructor kills and reaps it before the second
        // wait begins.
        RenamedSleep zoom(dir, "zoom", "zoom");
        ASSERT_TRUE(eventually([&] {
            monitor->scan();
            const auto& names = protection->captureApplication.get();
            // Searches within the text rather than comparing it whole, since other capture tools
            // on the machine may be named as well.
            return names && names->find("Zoom") != std::string::npos;
        }));
    }
    ASSERT_TRUE(eventually([&] {
        monitor->scan();
        const auto& names = protection->captureApplication.get();
        // No name at all, or a text without Zoom, both count as gone, so another running tool does
        // not hold up the test.
        return !names || names->find("Zoom") == std::string::npos;
    }));
    monitor.reset();
    setMainScheduler(nullptr);
    test::removeTree(dir);
}
