/*
 * Resolves per-user folders and does whole-file reads, writes, folder creation and renames on top
 * of GLib and POSIX calls. Nothing here keeps state of its own, and file-system failures come back
 * as false or an empty optional. The download lookup builds on the configuration folder and the
 * whole-file read, with a fixed fallback.
 */
#include "platform/files.hpp"

#include <glib.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace morvela::files {

namespace {

std::string envOr(const char* name, const std::string& fallbackUnderHome) {
    const char* v = std::getenv(name);
    // XDG says relative values are invalid and must be ignored.
    if (v && *v == '/') return v;
    return std::string(g_get_home_dir()) + "/" + fallbackUnderHome;
}

}  // namespace

std::string configHome() { return envOr("XDG_CONFIG_HOME", ".config"); }
std::string dataHome() { return envOr("XDG_DATA_HOME", ".local/share"); }
std::string cacheHome() { return envOr("XDG_CACHE_HOME", ".cache"); }

std::string downloadsDirectory() {
    // Read user-dirs.dirs ourselves rather than through g_get_user_special_dir, whose answer is
    // cached for the life of the process and so cannot follow a test's environment.
    const std::string home = g_get_home_dir();
    if (auto text = readWhole(configHome() + "/user-dirs.dirs")) {
        std::istringstream in(*text);
        std::string line;
        while (std::getline(in, line)) {
            const std::string key = "XDG_DOWNLOAD_DIR=\"";
            if (line.rfind(key, 0) != 0) continue;
            // Without a closing quote this finds the opening one at index 17, below the key's 18
            // characters, and the line is skipped.
            auto end = line.rfind('"');
            if (end == std::string::npos || end < key.size()) continue;
            std::string value = line.substr(key.size(), end - key.size());
            // With home "/home/u", "$HOME/Files" becomes "/home/u/Files".
            if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
            if (!value.empty() && value[0] == '/') return value;
        }
    }
    return home + "/Downloads";
}

std::optional<std::string> readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    // Copying no characters sets failbit on `ss`, not on `in`, so an empty file gives an empty
    // string, not nullopt.
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ss.str();
}

bool writeAtomically(const std::string& path, const std::string& contents, unsigned mode) {
    std::string tmpl = path + ".XXXXXX";
    // Fills in the X's inside `tmpl`, which from here on holds the real name for the rename or
    // unlink.
    int fd = g_mkstemp_full(tmpl.data(), O_WRONLY | O_CLOEXEC, static_cast<int>(mode));
    if (fd < 0) return false;
    const char* p = contents.data();
    std::size_t left = contents.size();
    bool ok = true;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // The umask may have narrowed the mode at creation, so it is set again. The data must reach
    // the disk before the rename makes it visible.
    ok = ok && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = std::rename(tmpl.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(tmpl.c_str());
    return ok;
}

bool makeDirectories(const std::string& path, unsigned mode) {
    if (g_mkdir_with_parents(path.c_str(), static_cast<int>(mode)) != 0) return false;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling link counts as existing and moveAside will not
    // rename over it.
    return ::lstat(path.c_str(), &st) == 0;
}

bool moveAside(const std::string& path) {
    if (!exists(path)) return true;
    std::string candidate = path + ".corrupt";
    for (int n = 2; exists(candidate); ++n) candidate = path + ".corrupt " + std::to_string(n);
    return std::rename(path.c_str(), candidate.c_str()) == 0;
}

}  // namespace morvela::files
