/*
 * Defers work until the first frame, picks a renderer and records start-up timings. Deferred
 * callbacks sit in one process-wide gate: hold must come before the afterFirstFrame calls it
 * should delay, and release then runs them in queue order. The renderer choice keeps no state:
 * facts are gathered into a struct, and a chain of rules turns them into a decision. The timeline
 * is one record, built on first use, that mark appends to until print writes it out.
 */
#include "platform/startup.hpp"

#include <glob.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

namespace morvela {

// ----- the gate ------------------------------------------------------------------------------

namespace {

struct Gate {
    bool held = false;
    std::vector<std::function<void()>> queued;
};

Gate& gate() {
    static Gate g;
    return g;
}

}  // namespace

void StartupGate::hold() { gate().held = true; }

bool StartupGate::held() { return gate().held; }

void StartupGate::release() {
    Gate& g = gate();
    if (!g.held) return;
    // The flag drops before the loop below. Were it still set, nested afterFirstFrame calls would
    // land in g.queued, which has just been emptied into work, and would wait there.
    g.held = false;
    // Work queued by queued work runs at once, inside its caller, as it would have anyway.
    auto work = std::exchange(g.queued, {});
    for (auto& fn : work) fn();
}

void afterFirstFrame(std::function<void()> work) {
    // An empty std::function throws when called, so it is dropped here rather than failing later
    // inside release.
    if (!work) return;
    Gate& g = gate();
    if (g.held) {
        g.queued.push_back(std::move(work));
    } else {
        work();
    }
}

// ----- the renderer --------------------------------------------------------------------------

namespace {

std::string lowered(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which
    // bytes above 127 become where char is signed.
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool truthy(const std::optional<std::string>& value) {
    if (!value) return false;
    const std::string v = lowered(*value);
    return !v.empty() && v != "0" && v != "false" && v != "no";
}

std::optional<std::string> env(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

bool anyPathMatches(const char* pattern) {
    // Zero-initialised so that globfree is valid even when glob fails or matches nothing.
    glob_t found{};
    const bool any = glob(pattern, GLOB_NOSORT, nullptr, &found) == 0 && found.gl_pathc > 0;
    globfree(&found);
    return any;
}

}  // namespace

bool namesSoftwareRasteriser(std::string_view glRenderer) {
    const std::string r = lowered(glRenderer);
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
        if (r.find(name) != std::string::npos) return true;
    }
    return false;
}

// The first rule that applies wins, so their order is the policy. A known GL string outranks the
// environment switches and the device node: "llvmpipe (LLVM)" gives cairo even with a GPU node
// present, and a hardware name gives the default even under LIBGL_ALWAYS_SOFTWARE=1.
RendererChoice chooseRenderer(const RendererFacts& f) {
    if (f.gskRenderer && !f.gskRenderer->empty()) return RendererChoice::userChoice;
    if (f.glRenderer && !f.glRenderer->empty()) {
        return namesSoftwareRasteriser(*f.glRenderer) ? RendererChoice::cairo : RendererChoice::toolkitDefault;
    }
    if (truthy(f.libglAlwaysSoftware)) return RendererChoice::cairo;
    if (f.galliumDriver && namesSoftwareRasteriser(*f.galliumDriver)) return RendererChoice::cairo;
    if (!f.gpuDeviceNode) return RendererChoice::cairo;
    if (f.x11) {
        const auto& ext = f.x11Extensions;
        const bool direct = std::any_of(ext.begin(), ext.end(), [](const std::string& e) {
            return e == "DRI3" || e == "DRI2" || e == "NV-GLX";
        });
        // An X11 server listing only "GLX" and "RANDR" ends here with cairo; adding "DRI3" to that
        // list gives the toolkit's default.
        if (!direct) return RendererChoice::cairo;
    }
    return RendererChoice::toolkitDefault;
}

// Leaves x11, x11Extensions and glRenderer at their defaults. A caller that knows the display must
// fill them in before chooseRenderer, or the X11 rule is skipped.
RendererFacts rendererFactsFromSystem() {
    RendererFacts f;
    f.gskRenderer = env("GSK_RENDERER");
    f.libglAlwaysSoftware = env("LIBGL_ALWAYS_SOFTWARE");
    f.galliumDriver = env("GALLIUM_DRIVER");
    f.gpuDeviceNode = anyPathMatches("/dev/dri/renderD*") || anyPathMatches("/dev/nvidia[0-9]*");
    return f;
}

const char* rendererChoiceName(RendererChoice choice) {
    switch (choice) {
        case RendererChoice::userChoice: return "user";
        case RendererChoice::toolkitDefault: return "default";
        case RendererChoice::cairo: return "cairo";
    }
    return "default";
}

// ----- the timeline --------------------------------------------------------------------------

namespace {

struct Timeline {
    bool enabled = false;
    bool printed = false;
    double startBoottimeMs = 0;
    std::vector<std::pair<std::string, double>> steps;
};

double boottimeMs() {
    timespec ts{};
    // CLOCK_BOOTTIME includes time spent suspended, as the kernel's process start time does, so
    // the two can be subtracted.
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The kernel's start time of this process (field 22 of /proc/self/stat, in clock ticks since
// boot); the command name in field 2 may hold spaces and parentheses, so count from its end.
double processStartMs() {
    std::ifstream in("/proc/self/stat");
    std::string line;
    if (!std::getline(in, line)) return boottimeMs();
    const auto close = line.rfind(')');
    if (close == std::string::npos) return boottimeMs();
    // Skips the parenthesis and the space after it, so the first word read is field 3.
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    // Fields 3..22: the 20th of the remaining fields is the start time.
    for (int i = 3; i <= 22 && rest >> field; ++i) {
        if (i == 22) {
            const long ticks = sysconf(_SC_CLK_TCK);
            // Ticks become milliseconds: 12345 ticks at 100 per second give 123450 ms.
            return std::strtod(field.c_str(), nullptr) * 1000.0 / static_cast<double>(ticks > 0 ? ticks : 100);
        }
    }
    // Without a readable start time, the timeline counts from its own first use instead.
    return boottimeMs();
}

Timeline& timeline() {
    static Timeline t = [] {
        Timeline x;
        x.enabled = truthy(env("MORVELA_STARTUP_TIMELINE"));
        x.startBoottimeMs = processStartMs();
        return x;
    }();
    return t;
}

}  // namespace

bool StartupTimeline::enabled() { return timeline().enabled; }

double StartupTimeline::sinceProcessStart() { return boottimeMs() - timeline().startBoottimeMs; }

void StartupTimeline::mark(const std::string& step) {
    Timeline& t = timeline();
    // Once the line is printed, later marks are dropped.
    if (!t.enabled || t.printed) return;
    for (const auto& s : t.steps) {
        if (s.first == step) return;
    }
    t.steps.emplace_back(step, sinceProcessStart());
}

// With a step "window" at 412.34 ms and the extra text "renderer=cairo", the line reads "morvela
// startup: window=412.3 renderer=cairo".
void StartupTimeline::print(const std::string& extra) {
    Timeline& t = timeline();
    if (!t.enabled || t.printed) return;
    t.printed = true;
    std::string line = "morvela startup:";
    char buf[64];
    for (const auto& [step, ms] : t.steps) {
        std::snprintf(buf, sizeof buf, " %s=%.1f", step.c_str(), ms);
        line += buf;
    }
    if (!extra.empty()) line += " " + extra;
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

}  // namespace morvela
