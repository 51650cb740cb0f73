#include "platform/process_list.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace morvela {

namespace {

struct Alias {
    std::string_view executable;
    std::string_view identifier;
    std::string_view name;
};

// The Linux executables of the capture, meeting and remote-control tools the detectors know,
// presented under the identifiers those vendors give the same applications on other systems.
constexpr std::array kAliases = {
    Alias{"zoom", "us.zoom.xos", "Zoom"},
    Alias{"ZoomLauncher", "us.zoom.xos", "Zoom"},
    Alias{"obs", "com.obsproject.obs-studio", "OBS Studio"},
    Alias{"teams-for-linux", "com.microsoft.teams", "Microsoft Teams"},
    Alias{"teams", "com.microsoft.teams", "Microsoft Teams"},
    Alias{"CiscoCollabHost", "com.cisco.webexmeetingsapp", "Webex"},
    Alias{"webex", "com.cisco.webexmeetingsapp", "Webex"},
    Alias{"TeamViewer", "com.teamviewer.TeamViewer", "TeamViewer"},
    Alias{"teamviewer", "com.teamviewer.TeamViewer", "TeamViewer"},
    Alias{"teamviewerd", "com.teamviewer.TeamViewer", "TeamViewer"},
    Alias{"anydesk", "com.philandro.anydesk", "AnyDesk"},
    Alias{"rustdesk", "com.carriez.rustdesk", "RustDesk"},
    Alias{"parsecd", "tv.parsec.www", "Parsec"},
    Alias{"x11vnc", "org.x11vnc.x11vnc", "x11vnc"},
    Alias{"x0vncserver", "org.tigervnc.vncserver", "VNC Server"},
    Alias{"x0tigervncserver", "org.tigervnc.vncserver", "VNC Server"},
    Alias{"Xvnc", "org.tigervnc.vncserver", "VNC Server"},
    Alias{"Xtigervnc", "org.tigervnc.vncserver", "VNC Server"},
    Alias{"vncserver", "org.tigervnc.vncserver", "VNC Server"},
    Alias{"tigervncserver", "org.tigervnc.vncserver", "VNC Server"},
    Alias{"vncviewer", "org.tigervnc.vncviewer", "VNC Viewer"},
    Alias{"xtigervncviewer", "org.tigervnc.vncviewer", "VNC Viewer"},
    Alias{"vncserver-x11", "com.realvnc.vncserver", "VNC Server"},
    Alias{"vncserver-x11-core", "com.realvnc.vncserver", "VNC Server"},
    Alias{"wayvnc", "com.github.any1.wayvnc", "wayvnc"},
    Alias{"vino-server", "org.gnome.Vino", "Vino VNC Server"},
    Alias{"gnome-remote-desktop-daemon", "org.gnome.RemoteDesktop", "GNOME Remote Desktop"},
    // Deliberately not "...chromeremotedesktop": that would meet the generic "remotedesktop"
    // needle first and hide the more precise name.
    Alias{"chrome-remote-desktop-host", "com.google.chrome.remote-desktop-host",
          "Chrome Remote Desktop"},
};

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
        if (line.size() > key.size() && line.substr(0, key.size()) == key &&
            line[key.size()] == ':') {
            std::string_view rest = line.substr(key.size() + 1);
            auto b = rest.find_first_not_of(" \t");
            if (b == std::string_view::npos) return std::string();
            rest = rest.substr(b);
            return std::string(rest.substr(0, rest.find_first_of(" \t")));
        }
        pos = end + 1;
    }
    return std::nullopt;
}

constexpr unsigned long kKernelThreadFlag = 0x00200000;  // PF_KTHREAD

}  // namespace

ApplicationIdentity identityForExecutable(std::string_view file) {
    for (const auto& a : kAliases) {
        if (a.executable == file) return {std::string(a.identifier), std::string(a.name)};
    }
    return {std::string(file), std::string(file)};
}

bool isHiddenExecutable(std::string_view file) {
    std::string lower(file);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("screensaver") != std::string::npos;
}

ProcProcessList::ProcProcessList(std::string root)
    : ProcProcessList(std::move(root), ::getuid(), ::getpid()) {}

ProcProcessList::ProcProcessList(std::string root, uid_t uid, pid_t ownPid)
    : root_(std::move(root)), uid_(uid), ownPid_(ownPid) {}

std::optional<RunningApplication> ProcProcessList::read(pid_t pid) const {
    const std::string dir = root_ + "/" + std::to_string(pid);

    auto status = readSmall(dir + "/status");
    if (!status) return std::nullopt;
    auto uidText = statusField(*status, "Uid");
    if (!uidText || uidText->empty()) return std::nullopt;
    char* end = nullptr;
    const unsigned long realUid = std::strtoul(uidText->c_str(), &end, 10);
    if (*end != '\0' || realUid != static_cast<unsigned long>(uid_)) return std::nullopt;

    // stat: "pid (comm) state ppid pgrp session tty_nr tpgid flags ..."; comm may itself hold
    // parentheses and spaces, so the fields start after the last ")".
    auto stat = readSmall(dir + "/stat");
    if (!stat) return std::nullopt;
    const auto open = stat->find('(');
    const auto close = stat->rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return std::nullopt;
    const std::string comm = stat->substr(open + 1, close - open - 1);
    std::vector<std::string_view> fields;
    {
        std::string_view rest(stat->data() + close + 1, stat->size() - close - 1);
        std::size_t p = 0;
        while (p < rest.size() && fields.size() < 7) {
            auto b = rest.find_first_not_of(' ', p);
            if (b == std::string_view::npos) break;
            auto e = rest.find(' ', b);
            if (e == std::string_view::npos) e = rest.size();
            fields.push_back(rest.substr(b, e - b));
            p = e;
        }
    }
    if (fields.size() < 7) return std::nullopt;
    const unsigned long flags = std::strtoul(std::string(fields[6]).c_str(), nullptr, 10);
    if (flags & kKernelThreadFlag) return std::nullopt;
    const bool zombie = fields[0] == "Z" || fields[0] == "X";

    std::string file;
    {
        char buf[4096];
        ssize_t n = ::readlink((dir + "/exe").c_str(), buf, sizeof buf - 1);
        if (n > 0) {
            std::string target(buf, static_cast<std::size_t>(n));
            constexpr std::string_view deleted = " (deleted)";
            if (target.size() > deleted.size() &&
                target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0) {
                target.resize(target.size() - deleted.size());
            }
            file = baseName(target);
        }
    }
    if (file.empty()) {
        if (auto cmdline = readSmall(dir + "/cmdline", 4096)) {
            file = baseName(std::string_view(cmdline->c_str()));  // argv[0] ends at the first NUL
        }
    }
    if (file.empty()) file = comm;
    if (file.empty() || isHiddenExecutable(file)) return std::nullopt;

    auto identity = identityForExecutable(file);
    return RunningApplication{pid, std::move(identity.identifier), std::move(identity.name),
                              zombie};
}

std::vector<RunningApplication> ProcProcessList::runningApplications() const {
    std::vector<pid_t> pids;
    if (DIR* d = ::opendir(root_.c_str())) {
        while (dirent* e = ::readdir(d)) {
            if (allDigits(e->d_name)) pids.push_back(static_cast<pid_t>(std::atol(e->d_name)));
        }
        ::closedir(d);
    }
    std::sort(pids.begin(), pids.end());
    std::vector<RunningApplication> out;
    out.reserve(pids.size());
    for (pid_t pid : pids) {
        if (auto app = read(pid)) out.push_back(std::move(*app));
    }
    return out;
}

namespace {
std::shared_ptr<ProcessList>& installedList() {
    static std::shared_ptr<ProcessList> list;
    return list;
}
}  // namespace

std::shared_ptr<ProcessList> sharedProcessList() {
    auto& l = installedList();
    if (!l) l = std::make_shared<ProcProcessList>();
    return l;
}

ProcessList& processList() { return *sharedProcessList(); }

void setProcessList(std::shared_ptr<ProcessList> list) { installedList() = std::move(list); }

}  // namespace morvela
