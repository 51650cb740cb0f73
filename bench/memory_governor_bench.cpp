// Opens a window with many tabs of a heavy local page under one memory budget and reports the
// resident size of the browser's process tree once the governor's passes have settled, and how
// long the passes and the measurement took. bench/memory_governor.sh runs it at 512 MB and
// without budget pressure and compares the two.
//
//   bench_memory_governor --budget <MB>|none [--tabs <n>]
//
// "none" keeps the largest budget and gives the governor a measurement of 0 and no pressure
// events, so that no tab ever sleeps: the same run without budget pressure.
// Prints one line of key=value pairs; exits non-zero when a page does not load in time.
#include <glibmm/main.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.hpp"
#include "core/browser_store.hpp"
#include "core/memory_governor.hpp"
#include "core/webkit/webkit_engine.hpp"
#include "platform/defaults.hpp"
#include "platform/process_tree.hpp"
#include "ui/window/browser_view.hpp"
#include "ui/window/kestrowane_app.hpp"

using namespace morvela;
using bench::runFor;
using bench::SteadyClock;
using bench::waitUntil;

namespace {

// A page that keeps about 40 MB of script heap, a large DOM and a painted 1024 × 1024 canvas.
const char* kHeavyPage = R"(<!doctype html><meta charset=utf-8><title>Heavy page</title>
<body><canvas id=c width=1024 height=1024></canvas><div id=d></div><script>
const big = new Float64Array(3 * 1024 * 1024);
for (let i = 0; i < big.length; i += 512) big[i] = Math.random();
const items = [];
for (let i = 0; i < 100000; i++) items.push({ i, s: 'item ' + i });
window.__keep = [big, items];
let h = '';
for (let i = 0; i < 3000; i++) h += '<p>Row ' + i + ' <b>bold</b> <i>italic</i></p>';
document.getElementById('d').innerHTML = h;
const g = document.getElementById('c').getContext('2d');
for (let i = 0; i < 2000; i++) {
  g.fillStyle = 'hsl(' + (i % 360) + ',60%,50%)';
  g.fillRect((i * 37) % 1024, (i * 91) % 1024, 64, 64);
}
</script></body>)";

struct Server {
    SoupServer* soup = nullptr;
    int port = 0;
    int requests = 0;
};

void serve(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer data) {
    ++static_cast<Server*>(data)->requests;
    soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Cache-Control", "no-store");
    soup_server_message_set_status(msg, 200, nullptr);
    soup_server_message_set_response(msg, "text/html; charset=utf-8", SOUP_MEMORY_STATIC, kHeavyPage,
                                     std::strlen(kHeavyPage));
}

bool startServer(Server& s) {
    s.port = bench::startLoopbackServer(&s.soup, serve, &s);
    return s.port > 0;
}

int awakeCount(const BrowserStore& store) {
    int n = 0;
    for (const auto& t : store.tabs.get()) n += !t->isSuspended.get() && !t->isStartPage.get();
    return n;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

// Times every pass through the governor's busy flag; a pass that put a tab to sleep raised the
// sleeping count after its recount.
struct PassClock {
    SteadyClock::time_point started;
    int raises = 0;
    std::vector<double> all;
    std::vector<double> acting;
    Subscription busy;
    Subscription sleeping;

    void attach(MemoryGovernor& g) {
        busy = g.busy.onChange([this](const bool& b) {
            if (b) {
                started = SteadyClock::now();
                raises = -1;  // the recount at the start of the pass
                return;
            }
            const double ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - started).count();
            all.push_back(ms);
            if (raises > 0) acting.push_back(ms);
        });
        sleeping = g.sleepingCount.onChange([this](const int&) { ++raises; });
    }
};

// The tree's resident size by process name, e.g. "WebKitWebProces:3x412.5".
std::string breakdown() {
    const ProcProcessTree tree;
    std::map<std::string, std::pair<int, uint64_t>> byName;
    forEachProcessInTree(tree, ownProcessId(), [&](ProcessId pid) {
        const std::string name = pid == ownProcessId() ? "browser" : tree.name(pid);
        auto& entry = byName[name];
        entry.first += 1;
        entry.second += tree.residentBytes(pid).value_or(0);
    });
    std::string out;
    char part[160];
    for (const auto& [name, entry] : byName) {
        std::snprintf(part, sizeof part, "%s%s:%dx%.1f", out.empty() ? "" : ",", name.c_str(), entry.first,
                      static_cast<double>(entry.second) / 1048576.0);
        out += part;
    }
    return out;
}

struct Options {
    int budget = 512;
    bool unpressured = false;
    int tabs = 30;
};

int run(KestrowaneApp& app, const Options& o, Server& server) {
    auto* view = dynamic_cast<BrowserView*>(app.get_windows().front());
    auto store = view->store();
    auto governor = store->memory;
    PassClock clock;
    clock.attach(*governor);

    const auto opened = SteadyClock::now();
    for (int n = 0; n < o.tabs; ++n) {
        const int before = server.requests;
        store->addTab(Url::parse("http://127.0.0.1:" + std::to_string(server.port) + "/heavy/" + std::to_string(n)));
        auto tab = store->tabs->back();
        if (!waitUntil([&] { return server.requests > before && !tab->isLoading.get(); }, 60)) {
            std::fprintf(stderr, "tab %d did not load\n", n);
            return 1;
        }
    }
    const double openSeconds = std::chrono::duration<double>(SteadyClock::now() - opened).count();

    // Settle: passes run on every finished load and every 3 s; give them a few rounds after the
    // last load, then sample the tree over a few more.
    if (!o.unpressured) {
        waitUntil([&] { return !governor->busy.get() && awakeCount(*store) <= MemoryGovernor::awakeAllowance(o.budget); }, 30);
    }
    runFor(10);
    uint64_t peak = 0;
    for (int i = 0; i < 5; ++i) {
        peak = std::max(peak, MemoryGovernor::accessibleProcessTreeBytes());
        runFor(1);
    }
    // The measurement alone, which every pass makes (twice when it acts).
    std::vector<double> measureMs;
    for (int i = 0; i < 20; ++i) {
        const auto t0 = SteadyClock::now();
        (void)MemoryGovernor::accessibleProcessTreeBytes();
        measureMs.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count());
    }

    std::printf("budget=%s tabs=%d awake=%d sleeping=%d tree_mib=%.1f open_s=%.1f passes=%zu "
                "pass_ms_median=%.2f pass_ms_max=%.2f acting_passes=%zu acting_pass_ms_median=%.2f "
                "acting_pass_ms_max=%.2f measure_ms_median=%.2f tree_mib_by_process=%s\n",
                o.unpressured ? "none" : std::to_string(o.budget).c_str(), o.tabs, awakeCount(*store), governor->sleepingCount.get(),
                static_cast<double>(peak) / 1048576.0, openSeconds, clock.all.size(),
                percentile(clock.all, 0.5), percentile(clock.all, 1.0), clock.acting.size(),
                percentile(clock.acting, 0.5), percentile(clock.acting, 1.0), percentile(measureMs, 0.5),
                breakdown().c_str());
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--budget") == 0) {
            o.unpressured = std::strcmp(argv[i + 1], "none") == 0;
            o.budget = o.unpressured ? MemoryGovernor::kMaximumBudgetMB : std::atoi(argv[i + 1]);
        }
        if (std::strcmp(argv[i], "--tabs") == 0) o.tabs = std::atoi(argv[i + 1]);
    }

    const std::string home = bench::privateProfile("morvela-bench-XXXXXX");
    auto defaults = std::make_shared<MemoryDefaults>();
    defaults->set("browserLanguage", "en");
    defaults->set("enhancedReadinessConfigured", true);
    defaults->set("memoryBudgetMB", o.budget);
    setStandardDefaults(defaults);
    if (o.unpressured) {
        MemoryGovernor::Dependencies deps;
        deps.measure = [] { return uint64_t{0}; };
        deps.pressure = [](MemoryPressureHandler h) {
            return std::make_unique<ManualMemoryPressureMonitor>(std::move(h));
        };
        MemoryGovernor::setSharedForTesting(MemoryGovernor::create(*defaults, true, std::move(deps)));
    }

    Server server;
    if (!startServer(server)) {
        std::fprintf(stderr, "no loopback server\n");
        return 2;
    }
    const int status = bench::runWithFirstWindow([&](KestrowaneApp& app) { return run(app, o, server); });
    g_object_unref(server.soup);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return status;
}
