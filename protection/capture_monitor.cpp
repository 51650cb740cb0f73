/*
 * Finds running capture tools and passes their joined names to screen protection. A timer, and one
 * initial request through the start-up gate, post scans to the main scheduler; each scan lists the
 * processes, matches them against the user's registrations and then the built-in table, and
 * reports the result. Window presence starts and stops the timer. Registering a file reduces it to
 * an identifier, stores that in the defaults and scans again, so the stored map is the link
 * between registration and later scans.
 */
#include "protection/capture_monitor.hpp"

#include <glib.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>

#include "core/app_language.hpp"
#include "protection/known_tools.hpp"
#include "protection/launch_command.hpp"
#include "platform/scheduler.hpp"
#include "platform/startup.hpp"
#include "platform/window_presence.hpp"

namespace morvela {

namespace {

std::shared_ptr<CaptureMonitor>& sharedSlot() {
    static std::shared_ptr<CaptureMonitor> s;
    return s;
}

std::string baseName(const std::string& path) {
    // GLib returns a newly allocated string that must be freed after copying.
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

// The file's name without its extension ("zoom.desktop" -> "zoom"; a leading dot is no
// extension).
std::string displayNameOf(const std::string& path) {
    std::string name = baseName(path);
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

// The user's registration for an application: by its identifier, or by the short name that
// scripts are known by (cut to its kernel length).
std::optional<std::string> registeredName(const std::map<std::string, std::string>& custom,
                                          const RunningApplication& app) {
    if (auto it = custom.find(app.identifier); it != custom.end()) return it->second;
    if (app.shortName.empty()) return std::nullopt;
    if (auto it = custom.find(app.shortName); it != custom.end()) return it->second;
    // A name of exactly this length may have been cut, so a longer registration may match by
    // prefix. The map is sorted, so keys with a common prefix are adjacent and lower_bound finds
    // the first. With a limit of 15, a process seen as "screen-recorder" matches a registration
    // for "screen-recorder-studio".
    if (app.shortName.size() == kShortNameLength) {
        for (auto it = custom.lower_bound(app.shortName);
             it != custom.end() && it->first.starts_with(app.shortName); ++it) {
            return it->second;
        }
    }
    return std::nullopt;
}

}  // namespace

std::shared_ptr<CaptureMonitor> CaptureMonitor::shared() {
    auto& s = sharedSlot();
    if (!s) s = create(sharedProcessList(), standardDefaults(), ScreenProtection::shared());
    return s;
}

// Drops only this slot's reference; the next call to shared builds a new monitor.
void CaptureMonitor::resetSharedForTesting() { sharedSlot().reset(); }

std::shared_ptr<CaptureMonitor> CaptureMonitor::create(
    std::shared_ptr<ProcessList> processes, UserDefaults& defaults,
    std::shared_ptr<ScreenProtection> protection) {
    std::shared_ptr<CaptureMonitor> m(
        new CaptureMonitor(std::move(processes), defaults, std::move(protection)));
    // Runs after construction because start needs shared_from_this, which works only once a
    // shared_ptr owns the object.
    m->start();
    return m;
}

void CaptureMonitor::start() {
    // Subscribing comes before the window check, so a monitor created with no window open still
    // starts when one appears.
    presence_ = WindowPresence::onChange(
        weakly(shared_from_this(), [](CaptureMonitor& m, bool open) { m.windowsChanged(open); }));
    if (!WindowPresence::anyOpen()) return;
    startTimer();
}

void CaptureMonitor::startTimer() {
    // The weak reference lets a scan that is still queued or waiting at the gate outlive the
    // monitor and do nothing.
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
        // Reached only when no timer is active, so opening never stacks a second one.
        startTimer();
    }
}

// The first matching row of the table wins, and rows without a capture name are ignored.
std::optional<std::string> CaptureMonitor::knownTool(const RunningApplication& app,
                                                     const ProcessList& processes) {
    for (const auto& tool : knownTools()) {
        if (!tool.captureName.empty() && matchTool(tool, app, processes))
            return std::string(tool.captureName);
    }
    return std::nullopt;
}

bool CaptureMonitor::isOwnIdentifier(std::string_view identifier) {
    if (identifier == "com.morvela.browser" || identifier == "com.ambertholm.morvela") return true;
    // This link leads to the running executable, so the browser is recognised even if its binary
    // has another file name.
    if (auto self = realPath("/proc/self/exe")) {
        return identifier == baseName(*self);
    }
    return false;
}

// Read from the defaults on each call, so a scan sees new registrations without any cache to
// refresh.
std::map<std::string, std::string> CaptureMonitor::registrations() const {
    std::map<std::string, std::string> out;
    auto stored = defaults_.object(registrationsKey);
    if (!stored || !stored->is_object()) return out;
    for (const auto& [key, value] : stored->items()) {
        // A single value that is not text discards the whole map, including entries already
        // copied.
        if (!value.is_string()) return {};
        if (isLauncherName(key)) continue;
        out[key] = value.get<std::string>();
    }
    return out;
}

void CaptureMonitor::scan(const std::optional<RunningApplication>& additional) {
    const auto custom = registrations();
    auto apps = processes_->runningApplications(ProcessOwners::user);
    // The extra application passes through the same filters as the others. Its place in the list
    // does not affect the report, since the names are sorted.
    if (additional) apps.insert(apps.begin(), *additional);
    const pid_t own = processes_->ownPid();

    // A set also merges processes that share a name: three processes reported as "Zoom" and one as
    // "OBS" give "OBS, Zoom".
    std::set<std::string> names;  // byte order of UTF-8 is code-point order
    for (const auto& app : apps) {
        if (app.terminated || app.otherUser || app.pid == own || app.identifier.empty()) continue;
        // The user's registration is tried before the built-in table, so the user's own name for a
        // tool is the one reported.
        if (auto registered = registeredName(custom, app)) {
            names.insert(*registered);
        } else if (auto known = knownTool(app, *processes_)) {
            names.insert(*known);
        }
    }
    std::string joined;
    for (const auto& n : names) {
        if (!joined.empty()) joined += ", ";
        joined += n;
    }
    // Sent on every scan, also when nothing matched: the empty value is what clears a name
    // reported earlier.
    protection_->setCaptureApplication(joined.empty() ? std::nullopt
                                                      : std::optional<std::string>(joined));
}

// Nothing is stored until every refusal has been ruled out, so a refused file leaves the
// registrations unchanged.
CaptureMonitor::Registration CaptureMonitor::registerApplication(const std::string& path) {
    using Result = Registration::Result;
    LaunchTarget target;
    if (path.ends_with(".desktop")) {
        target = resolveDesktopEntry(path);
    } else if (g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR) &&
               g_file_test(path.c_str(), G_FILE_TEST_IS_EXECUTABLE)) {
        target = resolveCommand({path});
    }

    std::string identifier;
    switch (target.kind) {
        case LaunchTarget::Kind::none:
            return {Result::noProgram, {}};
        case LaunchTarget::Kind::launcher:
            return {Result::launcher, target.value};
        case LaunchTarget::Kind::flatpak:
        case LaunchTarget::Kind::snap:
            identifier = target.value;
            break;
        case LaunchTarget::Kind::program: {
            // A running process is known by the file its image was loaded from, so follow links
            // (a launcher in /usr/bin usually points into the vendor's folder, and /usr/bin/sh
            // to the shell that runs every script).
            std::string program = target.value;
            // If the path cannot be resolved, the name is taken from the path as given.
            if (auto resolved = realPath(program)) program = *resolved;
            identifier = baseName(program);
            // Checked after following links, because a link with a harmless name may lead to a
            // shell: "recorder" pointing to "bash" is refused as "bash".
            if (isLauncherName(identifier)) return {Result::launcher, identifier};
            break;
        }
    }
    if (identifier.empty()) return {Result::noProgram, {}};
    if (isOwnIdentifier(identifier)) return {Result::browserItself, {}};

    // The name comes from the file the user chose, not from the program behind it: "obs.desktop"
    // is shown as "obs" whatever its identifier is.
    const std::string name = displayNameOf(path);
    nlohmann::json stored = nlohmann::json::object();
    // Rebuilt from the filtered view, so launcher entries and malformed data disappear from
    // storage at the next successful registration. Registering the same identifier again replaces
    // its name.
    for (const auto& [k, v] : registrations()) stored[k] = v;
    stored[identifier] = name;
    defaults_.set(registrationsKey, std::move(stored));
    // Scanning now reports an application that is already running without waiting for the next
    // timer tick.
    scan();
    return {Result::added, name};
}

std::string CaptureMonitor::refusalMessage(const Registration& r, std::string_view language) {
    switch (r.result) {
        case Registration::Result::added:
            return {};
        case Registration::Result::noProgram:
            return tr(language,
                      "The chosen file is not an application Morvela can recognise. Choose the "
                      "application's menu entry (.desktop file) or its program.",
                      "Выбранный файл не является программой, которую Morvela может распознать. "
                      "Выберите пункт меню программы (файл .desktop) или саму программу.");
        case Registration::Result::browserItself:
            return tr(language, "Morvela itself cannot be added as a capture application.",
                      "Нельзя добавить сам Morvela как программу захвата.");
        // The only refusal that uses r.name, which registerApplication fills with the launcher's
        // name.
        case Registration::Result::launcher:
            return tr(language,
                      "Not added: \u201c" + r.name +
                          "\u201d only starts other programs, so every program it starts would "
                          "count as a capture application. Choose the recording application "
                          "itself.",
                      "Не добавлено: «" + r.name +
                          "» лишь запускает другие программы, и любая запущенная ею программа "
                          "считалась бы программой захвата. Выберите саму программу записи.");
    }
    return {};
}

}  // namespace morvela
