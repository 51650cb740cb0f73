#include "protection/capture_monitor.hpp"

#include <glib.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>

#include "analysis/text_ops.hpp"
#include "platform/scheduler.hpp"
#include "platform/startup.hpp"
#include "platform/window_presence.hpp"

namespace morvela {

namespace {

std::shared_ptr<CaptureMonitor>& sharedSlot() {
    static std::shared_ptr<CaptureMonitor> s;
    return s;
}

struct Entry {
    std::string_view key;
    std::string_view name;
};

constexpr std::array kPrefixes = {
    Entry{"us.zoom.", "Zoom"},
    Entry{"com.microsoft.teams", "Microsoft Teams"},
    Entry{"com.cisco.webex", "Webex"},
    Entry{"com.cisco.spark", "Webex"},
    Entry{"com.obsproject.obs", "OBS Studio"},
    Entry{"com.streamlabs.", "Streamlabs"},
    Entry{"com.telestream.screenflow", "ScreenFlow"},
    Entry{"com.telestream.wirecast", "Wirecast"},
    Entry{"com.techsmith.camtasia", "Camtasia"},
    Entry{"com.teamviewer.", "TeamViewer"},
    Entry{"com.philandro.anydesk", "AnyDesk"},
    Entry{"com.carriez.rustdesk", "RustDesk"},
};

constexpr std::array kNames = {
    Entry{"obs", "OBS Studio"},    Entry{"obs studio", "OBS Studio"},
    Entry{"zoom", "Zoom"},         Entry{"zoom workplace", "Zoom"},
    Entry{"wirecast", "Wirecast"}, Entry{"camtasia", "Camtasia"},
};

std::string baseName(const std::string& path) {
    gchar* b = g_path_get_basename(path.c_str());
    std::string out = b;
    g_free(b);
    return out;
}

std::optional<std::string> realPath(const std::string& path) {
    char buf[PATH_MAX];
    if (!::realpath(path.c_str(), buf)) return std::nullopt;
    return std::string(buf);
}

// The program a desktop entry starts: TryExec, else the first word of Exec after an "env" with
// its assignments. The line is only split into words; nothing is run.
std::optional<std::string> desktopEntryProgram(const std::string& path) {
    GKeyFile* file = g_key_file_new();
    std::optional<std::string> program;
    if (g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr)) {
        const char* group = G_KEY_FILE_DESKTOP_GROUP;
        if (gchar* tryExec =
                g_key_file_get_string(file, group, G_KEY_FILE_DESKTOP_KEY_TRY_EXEC, nullptr)) {
            if (*tryExec) program = tryExec;
            g_free(tryExec);
        }
        if (!program) {
            if (gchar* exec =
                    g_key_file_get_string(file, group, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr)) {
                gint argc = 0;
                gchar** argv = nullptr;
                if (g_shell_parse_argv(exec, &argc, &argv, nullptr)) {
                    int i = 0;
                    if (i < argc && std::string_view(argv[i]) == "env") {
                        ++i;
                        while (i < argc && std::strchr(argv[i], '=')) ++i;
                    }
                    if (i < argc && *argv[i]) program = argv[i];
                    g_strfreev(argv);
                }
                g_free(exec);
            }
        }
    }
    g_key_file_free(file);
    return program;
}

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The file's name without its extension ("zoom.desktop" -> "zoom"; a leading dot is no
// extension).
std::string displayNameOf(const std::string& path) {
    std::string name = baseName(path);
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

}  // namespace

std::shared_ptr<CaptureMonitor> CaptureMonitor::shared() {
    auto& s = sharedSlot();
    if (!s) s = create(sharedProcessList(), standardDefaults(), ScreenProtection::shared());
    return s;
}

void CaptureMonitor::resetSharedForTesting() { sharedSlot().reset(); }

std::shared_ptr<CaptureMonitor> CaptureMonitor::create(
    std::shared_ptr<ProcessList> processes, UserDefaults& defaults,
    std::shared_ptr<ScreenProtection> protection) {
    std::shared_ptr<CaptureMonitor> m(
        new CaptureMonitor(std::move(processes), defaults, std::move(protection)));
    m->start();
    return m;
}

void CaptureMonitor::start() {
    presence_ = WindowPresence::onChange(
        weakly(shared_from_this(), [](CaptureMonitor& m, bool open) { m.windowsChanged(open); }));
    if (!WindowPresence::anyOpen()) return;
    startTimer();
}

void CaptureMonitor::startTimer() {
    auto rescan = [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->scan();
    };
    timer_ =
        mainScheduler().every(Duration(scanIntervalMs), [rescan] { mainScheduler().post(rescan); });
    // The first scan of the running processes waits for the first frame.
    afterFirstFrame([rescan] { mainScheduler().post(rescan); });
}

// With no window there is no content to hide; the next window starts with a fresh scan.
void CaptureMonitor::windowsChanged(bool open) {
    if (!open) {
        timer_.reset();
    } else if (!timer_.active()) {
        startTimer();
    }
}

std::optional<std::string> CaptureMonitor::knownTool(std::string_view identifier,
                                                     std::string_view name) {
    const std::string id = text::lowercased(identifier);
    for (const auto& e : kPrefixes) {
        if (id.starts_with(e.key)) return std::string(e.name);
    }
    const std::string n = text::lowercased(name);
    for (const auto& e : kNames) {
        if (n == e.key) return std::string(e.name);
    }
    return std::nullopt;
}

bool CaptureMonitor::isOwnIdentifier(std::string_view identifier) {
    if (identifier == "com.morvela.browser" || identifier == "com.ambertholm.morvela") return true;
    if (auto self = realPath("/proc/self/exe")) {
        return identifier == identityForExecutable(baseName(*self)).identifier;
    }
    return false;
}

std::map<std::string, std::string> CaptureMonitor::registrations() const {
    std::map<std::string, std::string> out;
    auto stored = defaults_.object(registrationsKey);
    if (!stored || !stored->is_object()) return out;
    for (const auto& [key, value] : stored->items()) {
        if (!value.is_string()) return {};
        out[key] = value.get<std::string>();
    }
    return out;
}

void CaptureMonitor::scan(const std::optional<RunningApplication>& additional) {
    const auto custom = registrations();
    auto apps = processes_->runningApplications();
    if (additional) apps.insert(apps.begin(), *additional);
    const pid_t own = processes_->ownPid();

    std::set<std::string> names;  // byte order of UTF-8 is code-point order
    for (const auto& app : apps) {
        if (app.terminated || app.pid == own || app.identifier.empty()) continue;
        if (auto it = custom.find(app.identifier); it != custom.end()) {
            names.insert(it->second);
        } else if (auto known = knownTool(app.identifier, app.name)) {
            names.insert(*known);
        }
    }
    std::string joined;
    for (const auto& n : names) {
        if (!joined.empty()) joined += ", ";
        joined += n;
    }
    protection_->setCaptureApplication(joined.empty() ? std::nullopt
                                                      : std::optional<std::string>(joined));
}

bool CaptureMonitor::registerApplication(const std::string& path) {
    std::string program;
    if (endsWith(path, ".desktop")) {
        auto p = desktopEntryProgram(path);
        if (!p) return false;
        program = *p;
        if (program.find('/') == std::string::npos) {
            if (gchar* found = g_find_program_in_path(program.c_str())) {
                program = found;
                g_free(found);
            }
        }
    } else {
        if (!g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR) ||
            !g_file_test(path.c_str(), G_FILE_TEST_IS_EXECUTABLE)) {
            return false;
        }
        program = path;
    }
    // A running process is known by the file its image was loaded from, so follow links (a
    // launcher in /usr/bin usually points into the vendor's folder).
    if (auto resolved = realPath(program)) program = *resolved;
    const std::string identifier = identityForExecutable(baseName(program)).identifier;
    if (identifier.empty() || isOwnIdentifier(identifier)) return false;

    nlohmann::json stored = nlohmann::json::object();
    for (const auto& [k, v] : registrations()) stored[k] = v;
    stored[identifier] = displayNameOf(path);
    defaults_.set(registrationsKey, std::move(stored));
    scan();
    return true;
}

}  // namespace morvela
