// Starts the real application with one window under a display and checks what a person sees.
#include <gtest/gtest.h>

#include <glibmm/main.h>

#include <chrono>
#include <gtkmm/window.h>

#include "core/memory_governor.hpp"
#include "core/settings_store.hpp"
#include "platform/defaults.hpp"
#include "platform/window_presence.hpp"
#include "protection/capture_monitor.hpp"
#include "protection/network_identity_service.hpp"
#include "protection/screen_protection.hpp"
#include "tests/support/test_env.hpp"
#include "tests/ui/ui_harness.hpp"
#include "ui/window/browser_view.hpp"
#include "ui/window/kestrowane_app.hpp"

using namespace morvela;

TEST(AppWindow, StartsWithOneStartPageWindowAndKeepsRunningWithoutWindows) {
    const std::string dir = test::makeTempDir();
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    // The public-IP lookup never reaches the network: it never answers here.
    NetworkIdentityService::setFetcherForTesting(
        [](const std::string&, Duration, std::function<void(NetworkIdentityService::Reply)>) {});
    auto defaults = std::make_shared<MemoryDefaults>();
    defaults->set("browserLanguage", "en");
    setStandardDefaults(defaults);

    auto app = KestrowaneApp::create(/*unique=*/false);
    bool checked = false;
    app->signal_activate().connect([&] {
        // on_activate has opened the first window by now; inspect it on the next turn.
        Glib::signal_idle().connect_once([&] {
            auto windows = app->get_windows();
            ASSERT_EQ(windows.size(), 1u);
            auto* view = dynamic_cast<BrowserView*>(windows[0]);
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(view->get_title(), "Morvela");
            int w = 0, h = 0;
            view->get_default_size(w, h);
            EXPECT_EQ(w, 1200);
            EXPECT_EQ(h, 820);
            auto store = view->store();
            ASSERT_EQ(store->tabs->size(), 1u);
            EXPECT_TRUE(store->activeTab()->isStartPage.get());
            EXPECT_EQ(store->sheet.get(), PresentedSheet::readinessSettings);

            // Closing the last tab closes the window; the application keeps running.
            std::weak_ptr<BrowserStore> weakStore = store;
            store->closeTab(store->activeTab());
            store.reset();
            // Wait (up to 60 s) until the window has gone and released its store.
            auto started = std::chrono::steady_clock::now();
            Glib::signal_timeout().connect([&, weakStore, started] {
                const bool gone = app->get_windows().empty() && weakStore.expired();
                if (!gone && std::chrono::steady_clock::now() - started < std::chrono::seconds(60)) {
                    return true;
                }
                EXPECT_TRUE(app->get_windows().empty());
                EXPECT_TRUE(weakStore.expired());
                // "New Window" gives a fresh window with its own store.
                app->activate_action("new-window");
                EXPECT_EQ(app->get_windows().size(), 1u);
                checked = true;
                app->quit();
                return false;
            }, 10);
        });
    });
    app->run(0, nullptr);
    EXPECT_TRUE(checked);
    setStandardDefaults(nullptr);
    test::removeTree(dir);
}

// The periodic work that only windows show stops with the last window and starts again with the
// next; Ctrl+Q ends the application, which otherwise keeps running without windows.
TEST(AppWindow, NoWindowStopsThePeriodicWorkAndCtrlQQuits) {
    const std::string dir = test::makeTempDir();
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    int lookups = 0;
    NetworkIdentityService::setFetcherForTesting(
        [&](const std::string&, Duration, std::function<void(NetworkIdentityService::Reply)> done) {
            ++lookups;
            Glib::signal_idle().connect_once([done] { done({}); });
        });
    auto defaults = std::make_shared<MemoryDefaults>();
    defaults->set("browserLanguage", "en");
    defaults->set("enhancedReadinessConfigured", true);
    setStandardDefaults(defaults);
    const std::string hosts = dir + "/hosts";
    g_file_set_contents(hosts.c_str(), "127.0.0.1 localhost\n", -1, nullptr);

    auto app = KestrowaneApp::create(/*unique=*/false);
    app->setWindowServices({hosts});
    auto periodicWork = [] {
        return std::vector<bool>{NetworkIdentityService::shared()->isMonitoring(),
                                 CaptureMonitor::shared()->isMonitoring(),
                                 ScreenProtection::shared()->isMonitoring(),
                                 MemoryGovernor::shared()->isMonitoring()};
    };
    const std::vector<bool> running(4, true), stopped(4, false);
    bool quitByKeys = false;
    bool timedOut = false;
    auto failsafe = Glib::signal_timeout().connect([&] {
        timedOut = true;
        app->quit();
        return false;
    }, 120000);
    app->signal_activate().connect([&] {
        Glib::signal_idle().connect_once([&] {
            auto* view = dynamic_cast<BrowserView*>(app->get_windows().front());
            ASSERT_NE(view, nullptr);
            ASSERT_TRUE(test::waitUntil([&] { return view->get_mapped(); }));
            EXPECT_TRUE(WindowPresence::anyOpen());
            EXPECT_EQ(periodicWork(), running);
            ASSERT_TRUE(test::waitUntil([&] { return lookups == 1; }));

            // Ctrl+W on the only tab closes the window: the application stays, its timers stop.
            ASSERT_TRUE(test::focusWindow(*view));
            ASSERT_TRUE(test::pressKeys("<Control>w"));
            ASSERT_TRUE(test::waitUntil([&] { return app->get_windows().empty(); }));
            EXPECT_FALSE(WindowPresence::anyOpen());
            EXPECT_EQ(periodicWork(), stopped);

            // "New Window" starts them again, with a fresh lookup of the public address.
            app->activate_action("new-window");
            ASSERT_EQ(app->get_windows().size(), 1u);
            EXPECT_EQ(periodicWork(), running);
            EXPECT_TRUE(test::waitUntil([&] { return lookups == 2; }));

            // Ctrl+Q, the last item of the File menu, ends the application.
            auto* next = dynamic_cast<BrowserView*>(app->get_windows().front());
            ASSERT_TRUE(test::focusWindow(*next));
            quitByKeys = true;
            ASSERT_TRUE(test::pressKeys("<Control>q"));
        });
    });
    const int status = app->run(0, nullptr);
    failsafe.disconnect();
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(quitByKeys);
    EXPECT_EQ(status, 0);
    setStandardDefaults(nullptr);
    NetworkIdentityService::setFetcherForTesting(nullptr);
    test::removeTree(dir);
}
