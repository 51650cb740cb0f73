// Page-analysis throughput: decoding tracker requests, and the per-transmission work of the
// surveillance update with a tab at its full list of transmissions. Each result is reported
// against its target.
#include <benchmark/benchmark.h>

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/page_bridge.hpp"
#include "analysis/telemetry_parser.hpp"
#include "core/browser_store.hpp"
#include "core/settings_store.hpp"
#include "protection/network_identity_service.hpp"
#include "platform/defaults.hpp"
#include "platform/scheduler.hpp"
#include "platform/system.hpp"

using namespace morvela;

namespace {

// The number of URLs parsed in one benchmark iteration. At the target rate below, one iteration
// takes half a second.
constexpr int kURLCount = 100000;
constexpr double kTargetURLsPerSecond = 200000.0;
// Upper limit for one update, one millisecond. The reporter compares it directly with the measured
// time, so the benchmarks it applies to must report in microseconds.
constexpr double kTargetUpdateMicroseconds = 1000.0;

// The inputs are used in rotation. Each entry already has a query string, so a further "&z="
// parameter can be appended. FullTab dereferences the parse result without a check, so each entry
// must also be one that the parser accepts.
const char* const kTrackerURLs[] = {
    "https://www.google-analytics.com/g/collect?v=2&tid=G-XYZ123&gtm=45je&cid=1234567.89&ul=en-us&sr=1920x1080&en=page_view&dl=https%3A%2F%2Fshop.example%2Fitem%3Fid%3D",
    "https://googleads.g.doubleclick.net/pagead/viewthroughconversion/123456/?random=1700000000&cv=11&fst=1&num=1&guid=ON&u_h=1080&u_w=1920&url=https%3A%2F%2Fshop.example%2F",
    "https://mc.yandex.ru/watch/12345678?wmode=7&page-url=https%3A%2F%2Fshop.example%2Fcart&charset=utf-8&browser-info=pv%3A1%3Avf%3Aabc&t=gdpr(14)",
    "https://www.facebook.com/tr/?id=1234567890&ev=PageView&dl=https%3A%2F%2Fshop.example%2F&rl=&if=false&ts=1700000000000&sw=1920&sh=1080",
    "https://y.clarity.ms/collect?sid=abc123&uid=u-77&dt=Shop%20Example",
    "https://in.hotjar.com/api/v2/client/sites/123456/visit-data?sv=7&uid=hj-1&dr=https%3A%2F%2Fsearch.example%2F",
    "https://analytics.tiktok.com/api/v2/pixel?sdkid=ABCDEF&lib=js&event=ViewContent",
    "https://api2.amplitude.com/2/httpapi?api_key=k&device_id=d1&session_id=1700000000",
    "https://api-js.mixpanel.com/track/?verbose=1&ip=1&_=1700000000000",
    "https://api.segment.io/v1/t?writeKey=w&anonymousId=a1&event=Viewed",
    "https://sslwidget.criteo.com/event?a=12345&v=5.0&p0=e%3Dvh&p1=e%3Ddis",
    "https://trc.taboola.com/acme/log/3/unip?en=pageview&item-url=https%3A%2F%2Fshop.example%2F",
};

// Set by setUpEnvironment() and used again by main() when the run is over.
std::string g_tempDir;

// A quiet process: fake main loop, in-memory defaults, private folders.
void setUpEnvironment() {
    gchar* dir = g_dir_make_tmp("morvela-bench-XXXXXX", nullptr);
    g_tempDir = dir ? dir : "/tmp";
    g_free(dir);
    // The folders are redirected before any store exists, because GLib remembers the XDG
    // directories after the first request for them. The final 1 overwrites values inherited from
    // the shell.
    setenv("XDG_DATA_HOME", (g_tempDir + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_tempDir + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (g_tempDir + "/cache").c_str(), 1);
    setMainScheduler(std::make_shared<FakeScheduler>());
    auto defaults = std::make_shared<MemoryDefaults>();
    defaults->set("enhancedReadinessConfigured", true);
    // Installed only after it has been filled, so code reading the standard defaults finds the
    // prepared value from the start.
    setStandardDefaults(defaults);
    // A fixed language keeps the run independent of the machine's locale.
    setPreferredLanguagesProvider([] { return std::vector<std::string>{"en-US"}; });
    // The window's network-identity service must stay off the network.
    NetworkIdentityService::setFetcherForTesting([](const std::string&, Duration, auto) {});
}

// The strings are built before the timed loop, so only parsing is measured. The running number
// makes each URL distinct: i = 13 takes the second entry (13 % 12 = 1) and ends in "&z=13".
void BM_ParseTrackerURLs(benchmark::State& state) {
    std::vector<std::string> urls;
    urls.reserve(kURLCount);
    for (int i = 0; i < kURLCount; ++i) {
        urls.push_back(std::string(kTrackerURLs[i % std::size(kTrackerURLs)]) + "&z=" + std::to_string(i));
    }
    for (auto _ : state) {
        // Without DoNotOptimize the compiler could drop a parse whose result is never read.
        for (const auto& url : urls) benchmark::DoNotOptimize(TelemetryParser::parse(url, "GET", "", false));
    }
    state.SetItemsProcessed(state.iterations() * kURLCount);
    // The reporter looks this counter up by name, so the two spellings must agree. kIsRate makes
    // the library divide the total by the measured duration: 20 iterations are 2,000,000 URLs, and
    // over 4 seconds that gives 500,000 per second.
    state.counters["urls_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kURLCount,
                                                      benchmark::Counter::kIsRate);
}
// Runs for at least two seconds, so that the rate rests on several passes over the batch.
BENCHMARK(BM_ParseTrackerURLs)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A store with one tab whose list is filled to the limit directly, without going through
// PageBridge::handle(). Both benchmarks that use it construct it ahead of their timed loop, so the
// filling is not measured.
struct FullTab {
    std::shared_ptr<BrowserStore> store = BrowserStore::create();
    std::shared_ptr<BrowserTab> tab;
    FullTab() {
        store->addTab(*Url::parse("https://shop.example/"));
        tab = store->tabs->back();
        std::vector<TelemetryTransmission> list;
        for (std::size_t i = 0; i < PageBridge::kMaxTransmissionsPerTab; ++i) {
            // The last argument is true for every seventh entry. As 7 and 12 have no common
            // factor, the flag moves through all the URLs: within 84 entries each one gets it
            // exactly once.
            list.push_back(*TelemetryParser::parse(kTrackerURLs[i % std::size(kTrackerURLs)], "GET", "", i % 7 == 0));
        }
        tab->transmissions = std::move(list);
    }
};

// The 1000 in the name is only a label. The list length comes from
// PageBridge::kMaxTransmissionsPerTab, and the counter reports the actual size next to the time.
void BM_SurveillanceUpdate1000(benchmark::State& state) {
    FullTab f;
    for (auto _ : state) f.store->updateSurveillance(f.tab);
    state.counters["transmissions"] = static_cast<double>(f.tab->transmissions->size());
}
BENCHMARK(BM_SurveillanceUpdate1000)->Unit(benchmark::kMicrosecond);

// One telemetry message as the page posts it, with the tab's list already full: decode, parse,
// insert, drop the oldest, rebuild the surveillance result, count the upload.
void BM_TelemetryMessageAtFullList(benchmark::State& state) {
    FullTab f;
    // Built once and reused, so creating the JSON object is not part of the measured time.
    const nlohmann::json message = {{"type", "KESTROWANE_TELEMETRY_TRANSMITTED"},
                                    {"url", kTrackerURLs[0]},
                                    {"method", "POST"},
                                    {"body", "en=page_view&dl=%2Fshop%3Fitem%3D7"}};
    for (auto _ : state) PageBridge::handle(message, false, f.tab, f.store);
    // Read after the loop, this shows the size at which the list ended up after all the
    // insertions.
    state.counters["transmissions"] = static_cast<double>(f.tab->transmissions->size());
}
// The unit is more than a display choice: GetAdjustedRealTime() returns the time in it, and the
// reporter compares that number with a limit in microseconds.
BENCHMARK(BM_TelemetryMessageAtFullList)->Unit(benchmark::kMicrosecond);

// Console output plus a verdict per target.
class TargetReporter : public benchmark::ConsoleReporter {
public:
    // The library calls this as results come in, so the verdicts are collected here and printed
    // together by Finalize(). The base class call keeps the usual table.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            const std::string name = run.benchmark_name();
            // Compares only the beginning of the name because the library appends settings such as
            // the minimum time to it.
            if (name.find("BM_ParseTrackerURLs") == 0) {
                const double rate = run.counters.at("urls_per_s");
                verdicts_.push_back(verdict("tracker URLs parsed per second", rate, ">=", kTargetURLsPerSecond,
                                            rate >= kTargetURLsPerSecond));
            } else if (name.find("BM_SurveillanceUpdate1000") == 0 || name.find("BM_TelemetryMessageAtFullList") == 0) {
                const double us = run.GetAdjustedRealTime();  // in the benchmark's unit: microseconds
                // Here lower is better and the limit itself does not count: 999.9 meets the
                // target, 1000.0 misses it.
                verdicts_.push_back(verdict(name + " (us per update, 1,000 transmissions)", us, "<",
                                            kTargetUpdateMicroseconds, us < kTargetUpdateMicroseconds));
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nTargets:\n");
        for (const auto& v : verdicts_) std::printf("  %s\n", v.c_str());
    }

private:
    // `met` is decided by the caller from the unrounded value, so 999.96 prints as 1000.0 and is
    // still reported as met. snprintf cuts a text that is too long for the buffer, and the return
    // copies it into a string.
    static std::string verdict(const std::string& what, double value, const char* op, double target, bool met) {
        char line[256];
        std::snprintf(line, sizeof line, "%-62s %12.1f  (target %s %.0f)  %s", what.c_str(), value, op, target,
                      met ? "MET" : "MISSED");
        return line;
    }
    std::vector<std::string> verdicts_;
};

}  // namespace

int main(int argc, char** argv) {
    // Has to run before any benchmark, since their stores take the scheduler, defaults and folders
    // set up here.
    setUpEnvironment();
    benchmark::Initialize(&argc, argv);
    // Initialize() has removed the library's own flags from argv, so whatever remains besides the
    // program name is a mistyped or unknown option and ends the run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TargetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The shared settings store is released before the folders are removed.
    SettingsStore::resetSharedForTesting();
    std::error_code ec;
    std::filesystem::remove_all(g_tempDir, ec);
    // A missed target does not change the exit code; it shows only in the printed verdicts.
    return 0;
}
