// The memory governor with the real application: a window with twelve loopback pages, all awake
// under the largest budget, then the 512 MB budget. Background tabs fall asleep until no more
// than the allowance are awake, the web processes of the sleeping tabs exit, and selecting a
// sleeping tab brings its page back at the zoom it had.
#include <gtest/gtest.h>
#include <webkit/webkit.h>

#include <glibmm/main.h>

#include <algorithm>
#include <cstdlib>

#include "core/browser_store.hpp"
#include "core/memory_governor.hpp"
#include "core/webkit/webkit_engine.hpp"
#include "platform/defaults.hpp"
#include "platform/process_tree.hpp"
#include "tests/engine/engine_env.hpp"
#include "tests/support/test_env.hpp"
#include "ui/window/browser_view.hpp"
#include "ui/window/kestrowane_app.hpp"

using namespace morvela;
using test::waitUntil;

namespace {

// WebKit's web processes below this process ("WebKitWebProcess", cut to the kernel's 15 bytes).
std::vector<ProcessId> webProcesses() {
    std::vector<ProcessId> found;
    const ProcProcessTree tree;
    forEachProcessInTree(tree, ownProcessId(), [&](ProcessId pid) {
        if (tree.name(pid) == "WebKitWebProces") found.push_back(pid);
    });
    return found;
}

constexpr int kPages = 12;

int awakeCount(const BrowserStore& store) {
    int n = 0;
    for (const auto& t : store.tabs.get()) n += !t->isSuspended.get() && !t->isStartPage.get();
    return n;
}

std::string pageHTML(int n) {
    std::string html = "<!doctype html><title>Page " + std::to_string(n) + "</title><body>";
    for (int i = 0; i < 200; ++i) html += "<p>Paragraph " + std::to_string(i) + " of page " + std::to_string(n) + "</p>";
    return html + "</body>";
}

}  // namespace

// Runs inside the application's main loop, with its one window open.
static void runScenario(KestrowaneApp& app, test::LoopbackServer& server, bool& finished) {
    auto windows = app.get_windows();
    ASSERT_EQ(windows.size(), 1u);
    auto* view = dynamic_cast<BrowserView*>(windows[0]);
    ASSERT_NE(view, nullptr);
    auto store = view->store();
    auto governor = store->memory;
    ASSERT_EQ(governor->limitMB(), 8192);

    // The first page gets a zoom of its own before the others open.
    store->addTab(Url::parse(server.url("/page/0")));
    auto first = store->tabs->back();
    ASSERT_TRUE(waitUntil([&] { return server.count("/page/0") == 1 && !first->isLoading.get(); }, 60));
    first->engine()->setZoom(1.5);
    EXPECT_DOUBLE_EQ(first->zoom.get(), 1.5);

    // The other pages open one after another, each loaded while it is the active tab. The budget
    // is still the largest, so every tab stays awake with a web process of its own.
    for (int n = 1; n < kPages; ++n) {
        const std::string path = "/page/" + std::to_string(n);
        store->addTab(Url::parse(server.url(path)));
        auto tab = store->tabs->back();
        ASSERT_TRUE(waitUntil([&] { return server.count(path) == 1 && !tab->isLoading.get(); }, 60)) << path;
    }
    EXPECT_EQ(awakeCount(*store), kPages);
    const std::size_t allAwake = webProcesses().size();
    EXPECT_GE(allAwake, static_cast<std::size_t>(kPages));

    // The status bar's 512 MB choice: passes put background tabs to sleep until the allowance holds.
    governor->setLimitMB(512);
    const int allowance = MemoryGovernor::awakeAllowance(512);
    ASSERT_TRUE(waitUntil([&] { return awakeCount(*store) <= allowance && !governor->busy.get(); }, 60))
        << "awake: " << awakeCount(*store);
    EXPECT_TRUE(first->isSuspended.get());
    EXPECT_FALSE(store->activeTab()->isSuspended.get());
    EXPECT_TRUE(store->tabs.get()[0]->isStartPage.get());
    EXPECT_EQ(governor->sleepingCount.get(), kPages - awakeCount(*store));

    // The web processes of the sleeping tabs exit (none is kept in WebKit's process cache,
    // although every page here is on the same site).
    EXPECT_TRUE(waitUntil([&] { return webProcesses().size() <= static_cast<std::size_t>(awakeCount(*store)); }, 60))
        << "web processes: " << webProcesses().size() << " of " << allAwake;

    // Selecting the sleeping first tab builds a new engine at its zoom and reloads it.
    store->select(first);
    EXPECT_FALSE(first->isSuspended.get());
    ASSERT_TRUE(waitUntil([&] { return server.count("/page/0") == 2 && !first->isLoading.get(); }, 60));
    auto engine = std::dynamic_pointer_cast<WebKitBrowserEngine>(first->residentEngine);
    ASSERT_NE(engine, nullptr);
    EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(engine->view()), 1.5);
    EXPECT_EQ(first->title.get(), "Page 0");
    finished = true;
}

TEST(MemoryGovernorWindow, BackgroundTabsSleepUnderTheBudgetAndWakeWithTheirZoom) {
    const std::string dir = test::makeTempDir();
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
    auto defaults = std::make_shared<MemoryDefaults>();
    defaults->set("browserLanguage", "en");
    defaults->set("enhancedReadinessConfigured", true);
    defaults->set("memoryBudgetMB", 8192);
    setStandardDefaults(defaults);

    test::LoopbackServer server;
    for (int n = 0; n < kPages; ++n) server.page("/page/" + std::to_string(n), pageHTML(n));

    // The real timer and measurement, but no pressure events from the machine: how busy the host
    // is must not change what this test sees.
    MemoryGovernor::Dependencies deps;
    deps.pressure = [](MemoryPressureHandler handler) {
        return std::make_unique<ManualMemoryPressureMonitor>(std::move(handler));
    };
    MemoryGovernor::setSharedForTesting(MemoryGovernor::create(*defaults, true, std::move(deps)));

    installWebKitEngine();
    auto app = KestrowaneApp::create(/*unique=*/false);
    bool finished = false;
    app->signal_activate().connect([&] {
        Glib::signal_idle().connect_once([&] {
            runScenario(*app, server, finished);
            app->quit();
        });
    });
    app->run(0, nullptr);
    EXPECT_TRUE(finished);
    BrowserEngine::setFactory(nullptr);
    MemoryGovernor::resetSharedForTesting();
    setStandardDefaults(nullptr);
    test::removeTree(dir);
}
