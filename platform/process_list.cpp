/*
 * Lists running applications from a /proc-style tree and tells whether one of the user's processes
 * holds an established TCP connection. The listing collects numeric folder names and builds an
 * entry for each pid: status and stat decide whether it counts, and the user's own processes are
 * then identified by executable, command line and sandbox data. Processes can exit between two
 * reads, so a missing file means a skip or a fallback, not an error. The fake list answers the
 * same questions from its members, and the functions at the end manage the one installed list.
 */
#include "platform/process_list.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace morvela {

namespace {

// A path without a slash comes back whole, and one that ends in a slash gives an empty string.
std::string baseName(std::string_view path) {
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Small /proc files are read with one read(2); they are generated on open and never large.
std::optional<std::string> readSmall(const std::string& path, std::size_t limit = 8192) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string out;
    out.resize(limit);
    std::size_t used = 0;
    // Reads on until end of file or `limit`; anything beyond the limit is cut off without notice.
    while (used < limit) {
        ssize_t n = ::read(fd, out.data() + used, limit - used);
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    out.resize(used);
    return out;
}

bool allDigits(const char* s) {
    // The loop alone would accept an empty string.
    if (!*s) return false;
    for (; *s; ++s) {
        if (*s < '0' || *s > '9') return false;
    }
    return true;
}

// The first field of a "Key:\tvalue..." line of /proc/<pid>/status.
std::optional<std::string> statusField(const std::string& status, std::string_view key) {
    std::size_t pos = 0;
    while (pos < status.size()) {
        std::size_t end = status.find('\n', pos);
        if (end == std::string::npos) end = status.size();
        std::string_view line(status.data() + pos, end - pos);
        // The colon must follow the key directly, so a longer key with the same beginning does not
        // match. The size test comes first because it keeps line[key.size()] in range.
        if (line.size() > key.size() && line.substr(0, key.size()) == key &&
            line[key.size()] == ':') {
            std::string_view rest = line.substr(key.size() + 1);
            auto b = rest.find_first_not_of(" \t");
            // A key without a value gives an empty string, while a missing key gives nullopt.
            if (b == std::string_view::npos) return std::string();
            rest = rest.substr(b);
            // "Uid:\t1000\t1001\t1001\t1001" gives "1000", the real user id, which comes first.
            return std::string(rest.substr(0, rest.find_first_of(" \t")));
        }
        pos = end + 1;
    }
    return std::nullopt;
}

constexpr unsigned long kKernelThreadFlag = 0x00200000;  // PF_KTHREAD

}  // namespace

// Uses getuid rather than geteuid to match the real user id that realUid reads for other
// processes.
ProcProcessList::ProcProcessList(std::string root)
    : ProcProcessList(std::move(root), ::getuid(), ::getpid()) {}

ProcProcessList::ProcProcessList(std::string root, uid_t uid, pid_t ownPid)
    : root_(std::move(root)), uid_(uid), ownPid_(ownPid) {}

namespace {

// The first `count` fields of a line of space-separated fields (runs of spaces separate).
std::vector<std::string_view> spaceSeparated(std::string_view line, std::size_t count) {
    // The views point into the text behind `line`, which must outlive them.
    std::vector<std::string_view> fields;
    std::size_t p = 0;
    while (p < line.size() && fields.size() < count) {
        auto b = line.find_first_not_of(' ', p);
        if (b == std::string_view::npos) break;
        auto e = line.find(' ', b);
        if (e == std::string_view::npos) e = line.size();
        fields.push_back(line.substr(b, e - b));
        p = e;
    }
    return fields;
}

// The real user id of the process, from /proc/<pid>/status.
std::optional<unsigned long> realUid(const std::string& dir) {
    auto status = readSmall(dir + "/status");
    if (!status) return std::nullopt;
    auto uidText = statusField(*status, "Uid");
    if (!uidText || uidText->empty()) return std::nullopt;
    char* end = nullptr;
    const unsigned long uid = std::strtoul(uidText->c_str(), &end, 10);
    // Text after the digits makes the whole value invalid.
    if (*end != '\0') return std::nullopt;
    return uid;
}

// What /proc/<pid>/stat tells anyone: "pid (comm) state ppid pgrp session tty_nr tpgid flags
// ...". comm may itself hold parentheses and spaces, so the fields start after the last ")".
struct StatSummary {
    std::string comm;
    bool zombie = false;
    bool kernelThread = false;
};

std::optional<StatSummary> readStat(const std::string& dir) {
    auto stat = readSmall(dir + "/stat");
    if (!stat) return std::nullopt;
    const auto open = stat->find('(');
    const auto close = stat->rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return std::nullopt;
    // Counted after the comm, the state is field 0 and the flags are field 6, so seven fields are
    // needed and a shorter line is refused.
    const auto fields =
        spaceSeparated(std::string_view(stat->data() + close + 1, stat->size() - close - 1), 7);
    if (fields.size() < 7) return std::nullopt;
    StatSummary out;
    // For "42 (a) b) S 1 ..." the parentheses sit at 3 and 8, which gives the comm "a) b".
    out.comm = stat->substr(open + 1, close - open - 1);
    out.zombie = fields[0] == "Z" || fields[0] == "X";
    // strtoul needs a terminating NUL, which a view into the line does not have, hence the copy.
    out.kernelThread = std::strtoul(std::string(fields[6]).c_str(), nullptr, 10) & kKernelThreadFlag;
    return out;
}

// The application id a Flatpak sandbox records for the processes inside it: the "name" of the
// "[Application]" group of /.flatpak-info, seen through the process's own root.
std::string flatpakApplication(const std::string& dir) {
    auto info = readSmall(dir + "/root/.flatpak-info", 16384);
    if (!info) return {};
    bool inApplication = false;
    std::size_t pos = 0;
    while (pos < info->size()) {
        std::size_t end = info->find('\n', pos);
        if (end == std::string::npos) end = info->size();
        std::string_view line(info->data() + pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.starts_with('[')) {
            // Each group header sets the flag afresh, so a "name=" line in another group is not
            // taken for the application id.
            inApplication = line == "[Application]";
        } else if (inApplication && line.starts_with("name=")) {
            return std::string(line.substr(5));
        }
    }
    return {};
}

// The snap an executable belongs to: "/snap/<name>/<revision>/...".
std::string snapOfExecutable(std::string_view path) {
    constexpr std::string_view prefix = "/snap/";
    if (!path.starts_with(prefix)) return {};
    path.remove_prefix(prefix.size());
    const auto slash = path.find('/');
    // "/snap/foo/12/bin/foo" gives "foo"; a path with nothing below the name, such as "/snap/foo",
    // gives an empty string.
    if (slash == std::string_view::npos || slash == 0) return {};
    const std::string_view name = path.substr(0, slash);
    // /snap/bin holds the launchers of the installed snaps and is not itself a snap.
    if (name == "bin") return {};
    return std::string(name);
}

}  // namespace

std::optional<RunningApplication> ProcProcessList::read(pid_t pid, ProcessOwners owners) const {
    const std::string dir = root_ + "/" + std::to_string(pid);

    const auto uid = realUid(dir);
    if (!uid) return std::nullopt;
    const bool own = *uid == static_cast<unsigned long>(uid_);
    if (!own && owners == ProcessOwners::user) return std::nullopt;
    const auto stat = readStat(dir);
    if (!stat || stat->kernelThread) return std::nullopt;

    // The exe link of another user's process is normally unreadable, so comm, which the kernel
    // cuts to 15 characters, fills all three text fields.
    if (!own) {
        if (stat->comm.empty()) return std::nullopt;
        return RunningApplication{pid, stat->comm, stat->comm, stat->zombie, stat->comm, true};
    }

    std::string target;
    {
        char buf[4096];
        ssize_t n = ::readlink((dir + "/exe").c_str(), buf, sizeof buf - 1);
        if (n > 0) {
            target.assign(buf, static_cast<std::size_t>(n));
            // The kernel adds this suffix once the running file has been removed or replaced, as
            // in an update. Without the cut, "/usr/bin/foo (deleted)" would be named "foo
            // (deleted)".
            constexpr std::string_view deleted = " (deleted)";
            if (target.ends_with(deleted)) target.resize(target.size() - deleted.size());
        }
    }
    std::string file = baseName(target);
    // A zombie has no exe target and an empty command line, so its name ends up coming from comm.
    if (file.empty()) {
        if (auto cmdline = readSmall(dir + "/cmdline", 4096)) {
            file = baseName(std::string_view(cmdline->c_str()));  // argv[0] ends at the first NUL
        }
    }
    if (file.empty()) file = stat->comm;
    if (file.empty()) return std::nullopt;

    // A sandboxed application is known by its id; its executable only by a path inside the
    // sandbox ("/app/bin/..."), whose file name still serves as its name.
    std::string identifier = flatpakApplication(dir);
    if (identifier.empty()) identifier = snapOfExecutable(target);
    // Copied, not moved, because `file` is still needed as the name in the result.
    if (identifier.empty()) identifier = file;
    return RunningApplication{pid, std::move(identifier), std::move(file), stat->zombie,
                              stat->comm, false};
}

std::vector<RunningApplication> ProcProcessList::runningApplications(ProcessOwners owners) const {
    std::vector<pid_t> pids;
    if (DIR* d = ::opendir(root_.c_str())) {
        while (dirent* e = ::readdir(d)) {
            // Entries such as "self" or "net" are not processes and are left out here.
            if (allDigits(e->d_name)) pids.push_back(static_cast<pid_t>(std::atol(e->d_name)));
        }
        ::closedir(d);
    }
    // readdir promises no order; sorting makes the result ascend by pid.
    std::sort(pids.begin(), pids.end());
    std::vector<RunningApplication> out;
    out.reserve(pids.size());
    for (pid_t pid : pids) {
        // A process that has exited since the scan gives nullopt and drops out.
        if (auto app = read(pid, owners)) out.push_back(std::move(*app));
    }
    return out;
}

bool ProcProcessList::holdsConnection(pid_t pid) const {
    const std::string dir = root_ + "/" + std::to_string(pid);
    const auto uid = realUid(dir);
    if (!uid || *uid != static_cast<unsigned long>(uid_)) return false;

    // The socket inodes among the process's open files ("socket:[12345]").
    std::set<std::string> sockets;
    if (DIR* d = ::opendir((dir + "/fd").c_str())) {
        while (dirent* e = ::readdir(d)) {
            if (!allDigits(e->d_name)) continue;
            // Enough for the 8 characters of "socket:[", an inode of up to 20 digits and the
            // bracket. Longer links are cut, which does no harm as they are not sockets.
            char buf[64];
            ssize_t n = ::readlink((dir + "/fd/" + e->d_name).c_str(), buf, sizeof buf - 1);
            if (n <= 0) continue;
            std::string_view link(buf, static_cast<std::size_t>(n));
            constexpr std::string_view prefix = "socket:[";
            if (link.starts_with(prefix) && link.ends_with("]")) {
                // "socket:[12345]" has 14 characters; less 8 for the prefix and 1 for the bracket,
                // that leaves the 5 of "12345".
                sockets.emplace(link.substr(prefix.size(), link.size() - prefix.size() - 1));
            }
        }
        ::closedir(d);
    }
    if (sockets.empty()) return false;

    // The process's own network namespace lists its TCP sockets with their state (01 is
    // ESTABLISHED) and inode: "sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...".
    for (const char* table : {"/net/tcp", "/net/tcp6"}) {
        std::ifstream in(dir + table);
        if (!in) continue;
        std::ostringstream whole;
        whole << in.rdbuf();
        const std::string text = whole.str();
        std::size_t pos = text.find('\n');  // the header
        // `pos` stands on the newline before the next line. It becomes npos after a last line
        // without a newline, which is still examined before the loop ends.
        while (pos != std::string::npos && pos + 1 < text.size()) {
            const std::size_t begin = pos + 1;
            pos = text.find('\n', begin);
            std::string_view line(text.data() + begin,
                                  (pos == std::string::npos ? text.size() : pos) - begin);
            const auto fields = spaceSeparated(line, 10);
            // The tables cover every process in the namespace, so the inode must also be among
            // this process's own sockets. Both sides are decimal text and compare as strings.
            if (fields.size() == 10 && fields[3] == "01" &&
                sockets.count(std::string(fields[9]))) {
                return true;
            }
        }
    }
    return false;
}

std::vector<RunningApplication> FakeProcessList::runningApplications(ProcessOwners owners) const {
    if (owners == ProcessOwners::everyone) return applications;
    std::vector<RunningApplication> own;
    for (const auto& app : applications) {
        if (!app.otherUser) own.push_back(app);
    }
    return own;
}

bool FakeProcessList::holdsConnection(pid_t pid) const {
    // Matches the /proc version, which answers false for another user's process, even if the pid
    // is listed in `connected`.
    for (const auto& app : applications) {
        if (app.pid == pid && app.otherUser) return false;
    }
    return std::find(connected.begin(), connected.end(), pid) != connected.end();
}

namespace {
std::shared_ptr<ProcessList>& installedList() {
    // Built on first use, so it is ready even when called during static initialization.
    static std::shared_ptr<ProcessList> list;
    return list;
}
}  // namespace

std::shared_ptr<ProcessList> sharedProcessList() {
    auto& l = installedList();
    // The /proc list is created only if nothing has been installed by the time of the first
    // request.
    if (!l) l = std::make_shared<ProcProcessList>();
    return l;
}

// The reference does not keep the list alive: setProcessList may destroy it. A caller that holds
// on to the list needs sharedProcessList.
ProcessList& processList() { return *sharedProcessList(); }

// Passing null drops the current list, and the next request creates a new /proc list.
void setProcessList(std::shared_ptr<ProcessList> list) { installedList() = std::move(list); }

}  // namespace morvela
