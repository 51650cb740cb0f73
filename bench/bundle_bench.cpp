// Page-analysis bundle timings in a real WebKitWebView (run under a display, e.g. xvfb-run):
//   - the first analyzeModule call on a new page of about 5,000 elements (engine built, the data
//     tables it needs parsed, page facts gathered; target under 30 ms) and all six modules of that
//     first scan together (target under 40 ms);
//   - analyzeModule for each of the six modules, page facts gathered afresh for every call
//     (targets: median under 30 ms per module, all six together under 150 ms);
//   - the document-start cost of one frame: parsing and running the isolated-world scripts and
//     the page-world capture in a fresh script world (target under 2 ms).
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/trusted_email_domains.hpp"
#include "platform/resources.hpp"
#include "tests/bundle/bundle_harness.hpp"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A long news page: header, navigation, 365 article blocks with links and images, comments,
// a sign-in form, footer, library and tracker scripts. About 5,000 elements.
std::string bigPage() {
    std::ostringstream html;
    html << "<!doctype html><html lang=en><head><meta charset=utf-8><title>Daily News — World</title>"
            "<meta property='og:type' content='article'><meta name=generator content='WordPress 6.5.2'>"
            "<script src='https://code.jquery.com/jquery-1.12.4.min.js'></script>"
            "<script async src='https://www.googletagmanager.com/gtag/js?id=G-1'></script>"
            "<script async src='https://connect.facebook.net/en_US/fbevents.js'></script></head><body>"
            "<header><nav><ul>";
    for (int i = 0; i < 40; ++i) html << "<li><a href='/section/" << i << "'>Section " << i << "</a></li>";
    html << "</ul></nav></header><main>";
    for (int i = 0; i < 365; ++i) {
        html << "<article class='card'><h2><a href='/story/" << i << "'>Story number " << i
             << " about the economy and the weather</a></h2><div class='meta'><span>By Reporter</span> <time>2024-03-"
             << (i % 28 + 1) << "</time></div><p>Officials said on Tuesday that the plan would be reviewed next "
             << "month. Analysts expect modest growth, while critics want more detail on funding.</p>"
             << "<img src='/img/" << i << ".jpg' alt='Photo " << i << "'><ul class='tags'><li>economy</li>"
             << "<li>policy</li></ul><div class='share'><a href='https://twitter.com/share'>Share</a></div></article>";
    }
    html << "<section class='comments'>";
    for (int i = 0; i < 60; ++i) html << "<div class='comment'><b>user" << i << "</b><p>Interesting, thanks.</p></div>";
    html << "</section><form action='/login' method='post'><input name='user'><input type='password' name='pw'>"
            "<button>Sign in</button></form></main><footer>";
    for (int i = 0; i < 50; ++i) html << "<a href='/about/" << i << "'>About " << i << "</a> ";
    html << "</footer></body></html>";
    return html.str();
}

// CPU time (ms) the main threads of this process's web processes (its descendants, also behind
// a sandbox launcher) have used so far, from the scheduler's per-thread statistics; -1 when none
// is found.
double webProcessCpuMs() {
    std::map<std::string, std::string> parent;
    std::map<std::string, bool> isWeb;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.empty() || !std::isdigit(static_cast<unsigned char>(pid[0]))) continue;
        const std::string stat = readFile("/proc/" + pid + "/stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        std::string state, ppid;
        rest >> state >> ppid;
        parent[pid] = ppid;
        isWeb[pid] = stat.find("(WebKitWebProces") != std::string::npos;
    }
    const std::string self = std::to_string(getpid());
    double total = -1;
    for (const auto& [pid, web] : isWeb) {
        if (!web) continue;
        bool mine = false;
        for (std::string p = parent[pid]; !p.empty() && p != "0" && p != "1"; p = parent[p]) {
            if (p == self) { mine = true; break; }
        }
        if (!mine) continue;
        std::istringstream sched(readFile("/proc/" + pid + "/task/" + pid + "/schedstat"));
        double ns = 0;
        if (sched >> ns) total = (total < 0 ? 0 : total) + ns / 1e6;
    }
    return total;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main() {
    // The browser's own list of trusted mail services, as every page receives it: the phishing
    // check compares the page's address with each of them.
    morvela::test::BundleHarness harness(morvela::TrustedEmailDomains::sortedList());
    const std::string page = bigPage();
    const std::string url = "https://www.dailynews.example.com/world";
    if (!harness.load(page, url)) {
        std::fprintf(stderr, "page did not load\n");
        return 1;
    }
    // Timings scale with how busy the machine is; say so next to them.
    std::printf("load average: %s", readFile("/proc/loadavg").c_str());
    auto nodes = harness.evaluate("document.getElementsByTagName('*').length");
    std::printf("page elements: %s\n", nodes ? nodes->dump().c_str() : "?");

    // The first calls on a new page: every load is a new world, so each round pays for building
    // the engine, parsing the data tables it needs and gathering the page facts. The rounds'
    // medians are reported; one round also shows where the first call's time goes.
    std::vector<double> firsts, bursts, engines, tables, firstCpu, burstCpu;
    for (int round = 0; round < 9; ++round) {
        if (round > 0 && !harness.load(page, url)) {
            std::fprintf(stderr, "page did not reload\n");
            return 1;
        }
        auto split = harness.evaluate(R"((() => {
          const d = window.__morvelaVeritaglassData, t0 = performance.now();
          const I = window.KestrowaneVeritaglass.internals;
          const t1 = performance.now();
          const each = {};
          for (const name of ['psl', 'brands', 'stateMedia', 'pressFreedom', 'trackers', 'platforms', 'cms', 'vulns', 'consent']) {
            const t = performance.now();
            d.get(name);
            each[name] = performance.now() - t;
          }
          const t2 = performance.now();
          I.splitHost('www.example.co.uk');
          each.pslIndex = performance.now() - t2;
          return JSON.stringify([t1 - t0, performance.now() - t1, each]); })())");
        if (split && split->is_string()) {
            auto v = nlohmann::json::parse(split->get<std::string>());
            engines.push_back(v[0].get<double>());
            tables.push_back(v[1].get<double>());
            if (round == 0) std::printf("data tables, first round (ms): %s\n", v[2].dump().c_str());
        }
        if (round == 0) {
            // Where a new page's first scan spends its time: each page fact, then each detector.
            if (!harness.load(page, url)) return 1;
            auto parts = harness.evaluate(R"((() => {
              const V = window.KestrowaneVeritaglass, I = V.internals, out = {};
              let t = performance.now();
              const f = I.pageFacts();
              for (const k of Object.keys(f)) {
                t = performance.now();
                void f[k];
                out[k] = +(performance.now() - t).toFixed(1);
              }
              for (const m of ['phishing', 'psyops', 'scam', 'cyberrisks', 'nocode', 'surveillance']) {
                t = performance.now();
                V.analyzeModule(m);
                out[m] = +(performance.now() - t).toFixed(1);
              }
              return JSON.stringify(out); })())");
            if (parts && parts->is_string()) std::printf("first scan, facts then detectors (ms): %s\n", parts->get<std::string>().c_str());
        }
        if (!harness.load(page, url)) return 1;
        const double cpu0 = webProcessCpuMs();
        auto first = harness.evaluate(R"((() => {
          const t0 = performance.now();
          window.KestrowaneVeritaglass.analyzeModule('phishing');
          return performance.now() - t0; })())");
        const double cpu1 = webProcessCpuMs();
        auto rest = harness.evaluate(R"((() => {
          const V = window.KestrowaneVeritaglass, t0 = performance.now();
          for (const m of ['psyops', 'scam', 'cyberrisks', 'nocode', 'surveillance']) V.analyzeModule(m);
          return performance.now() - t0; })())");
        const double cpu2 = webProcessCpuMs();
        if (!first || !first->is_number() || !rest || !rest->is_number()) {
            std::fprintf(stderr, "first-call script failed\n");
            return 1;
        }
        firsts.push_back(first->get<double>());
        bursts.push_back(first->get<double>() + rest->get<double>());
        if (cpu0 >= 0 && cpu2 >= 0) {
            firstCpu.push_back(cpu1 - cpu0);
            burstCpu.push_back(cpu2 - cpu0);
        }
    }
    const double firstCall = median(firsts), burst = median(bursts);
    std::printf("engine built (isolated world's first use): median %.2f ms\n", median(engines));
    std::printf("all data tables parsed at once (for comparison): median %.2f ms\n", median(tables));
    // The fastest round shows the cost without other processes' interference on a busy machine.
    std::printf("first call of a new page (tables it needs parsed, facts gathered): median %.2f ms, fastest %.2f ms (target < 30 ms)\n",
                firstCall, *std::min_element(firsts.begin(), firsts.end()));
    std::printf("all six modules on a new page, facts gathered once: median %.2f ms, fastest %.2f ms (target < 40 ms)\n", burst,
                *std::min_element(bursts.begin(), bursts.end()));
    // CPU time of the web process's main thread (where the page's scripts run) over the same
    // calls: on a busy machine this stays close to what an idle one measures by the clock.
    if (!firstCpu.empty()) {
        std::printf("  the same as CPU time of the web process's main thread: first call median %.2f ms, six modules median %.2f ms\n",
                    median(firstCpu), median(burstCpu));
    }
    bool ok = firstCall < 30 && burst < 40;

    // Each sample times a batch of calls so the timer's coarse resolution does not dominate.
    auto timings = harness.evaluate(R"((() => {
      const V = window.KestrowaneVeritaglass, out = {};
      for (const m of ['phishing', 'scam', 'psyops', 'cyberrisks', 'nocode', 'surveillance']) {
        const samples = [];
        for (let s = 0; s < 5; s++) {
          const t0 = performance.now();
          for (let i = 0; i < 3; i++) { V.internals.forgetPageFacts(); V.analyzeModule(m); }
          samples.push((performance.now() - t0) / 3);
        }
        out[m] = samples;
      }
      return JSON.stringify(out); })())");
    if (!timings || !timings->is_string()) {
        std::fprintf(stderr, "timing script failed\n");
        return 1;
    }
    auto all = nlohmann::json::parse(timings->get<std::string>());
    double total = 0;
    for (auto& [module, samples] : all.items()) {
        const double m = median(samples.get<std::vector<double>>());
        total += m;
        ok = ok && m < 30;
        std::printf("analyzeModule('%s'): median %.2f ms (target < 30 ms)\n", module.c_str(), m);
    }
    std::printf("all six modules: %.2f ms (target < 150 ms)\n", total);
    ok = ok && total < 150;

    // Document-start cost, measured on a fresh small document as a new frame has one (a frame's
    // scripts run before it has loaded anything). Every evaluation in a new script world is a world that has never run
    // the bundle, exactly like a new frame's isolated world. The timer is coarse (1 ms steps in
    // WebKit), so the mean over many fresh worlds is reported.
    harness.load("<!doctype html><html><head><title>Frame</title></head><body></body></html>",
                 "https://frame.example.com/");
    auto literal = [](const std::string& text) { return nlohmann::json(text).dump(); };
    auto startCost = [&](const std::string& source, const std::string& prefix) {
        const std::string probe =
            "(() => { const t0 = performance.now(); (0, eval)(" + literal(source) + "); return performance.now() - t0; })()";
        double sum = 0;
        int n = 0;
        for (int i = 0; i < 60; ++i) {
            auto v = harness.evaluate(probe, prefix + std::to_string(i));
            if (v && v->is_number()) {
                sum += v->get<double>();
                ++n;
            }
        }
        return n ? sum / n : -1.0;
    };
    double start = 0;
    for (const char* name : {"veritaglass-bundle.js", "shared-analysis-bundle.js", "content-extractor.js"}) {
        const double ms = startCost(readFile(morvela::resources::locate(name).value_or("")), std::string("bench-") + name);
        std::printf("document start, %s (isolated world): %.3f ms\n", name, ms);
        start += ms;
    }
    const double capture = startCost(readFile(morvela::resources::locate("page-capture.js").value_or("")), "bench-capture-");
    std::printf("document start, page-capture.js (page world): %.3f ms\n", capture);
    start += capture;
    std::printf("document start per frame, all scripts: %.3f ms (target < 2 ms)\n", start);
    ok = ok && start < 2;
    std::printf("%s\n", ok ? "all targets met" : "TARGET MISSED");
    return ok ? 0 : 1;
}
