// The browser's own start, as main begins it: the first window draws its first frame before the
// work held back for it runs, that work then runs in full, and the window goes on showing what
// changes in it.
#include <gtest/gtest.h>

#include <glibmm/main.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/settings_store.hpp"
#include "platform/defaults.hpp"
#include "platform/startup.hpp"
#include "protection/network_identity_service.hpp"
#include "tests/support/test_env.hpp"
#include "tests/ui/ui_harness.hpp"
#include "ui/window/browser_view.hpp"
#include "ui/window/first_frame.hpp"
#include "ui/window/kestrowane_app.hpp"
#include "ui/window/security_bar.hpp"

using namespace morvela;

namespace {
int framesDrawn = 0;
}

TEST(BrowserStart, FirstFrameComesBeforeTheHeldWorkWhichThenRuns) {
    const std::string dir = test::makeTempDir();
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    unsetenv("GSK_RENDERER");
    int lookups = 0;
    NetworkIdentityService::setFetcherForTesting(
        [&](const std::string&, Duration, std::function<void(NetworkIdentityService::Reply)>) { ++lookups; });
    auto defaults = std::make_shared<MemoryDefaults>();
    defaults->set("browserLanguage", "en");
    defaults->set("autoScanModules", nlohmann::json::array({"Phishing", "AiPage"}));
    setStandardDefaults(defaults);

    // As main starts the browser.
    StartupGate::hold();
    chooseRendererBeforeDisplay();
    auto app = KestrowaneApp::create(/*unique=*/false);
    bool checked = false;
    app->signal_activate().connect(
        [&] {
            // The first window exists and has not drawn yet: only what its frame needs is done.
            auto windows = app->get_windows();
            ASSERT_EQ(windows.size(), 1u);
            auto* view = dynamic_cast<BrowserView*>(windows[0]);
            ASSERT_NE(view, nullptr);
            auto store = view->store();
            EXPECT_TRUE(StartupGate::held());
            ASSERT_EQ(store->tabs->size(), 1u);
            EXPECT_TRUE(store->activeTab()->isStartPage.get());
            EXPECT_EQ(store->serviceSubscriptionCount(), 11u);
            EXPECT_EQ(defaults->stringArray("autoScanModules"),
                      (std::vector<std::string>{"Phishing", "AiPage"}));

            auto framesAtRelease = std::make_shared<int>(-1);
            auto countFrames = [view] {
                g_signal_connect(gtk_widget_get_frame_clock(GTK_WIDGET(view->gobj())), "after-paint",
                                 G_CALLBACK(+[](GdkFrameClock*, gpointer) { ++framesDrawn; }), nullptr);
            };
            if (view->get_realized()) countFrames();
            else view->signal_realize().connect(countFrames);
            auto started = std::chrono::steady_clock::now();
            Glib::signal_timeout().connect(
                [&, view, store, framesAtRelease, started] {
                    if (StartupGate::held() && std::chrono::steady_clock::now() - started < std::chrono::seconds(30)) {
                        return true;
                    }
                    if (*framesAtRelease < 0) *framesAtRelease = framesDrawn;
                    // The sheet of a first start follows on the next turns.
                    if (!store->sheet.get() && std::chrono::steady_clock::now() - started < std::chrono::seconds(30)) {
                        return true;
                    }
                    EXPECT_FALSE(StartupGate::held());
                    EXPECT_GE(*framesAtRelease, 1);  // drawn before the held work ran
                    EXPECT_EQ(store->serviceSubscriptionCount(), 12u);
                    EXPECT_EQ(defaults->stringArray("autoScanModules"), std::vector<std::string>{"Phishing"});
                    EXPECT_EQ(lookups, 1);
                    EXPECT_EQ(store->sheet.get(), PresentedSheet::readinessSettings);
                    // Xvfb gives only Mesa's software OpenGL: the window draws with cairo.
                    GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(view->gobj()));
                    EXPECT_STREQ(renderer ? G_OBJECT_TYPE_NAME(renderer) : "none", "GskCairoRenderer");

                    // The window goes on restyling after the held work has run: a chip's dot
                    // takes its status's colour on screen, not only its style class.
                    store->sheet = std::nullopt;
                    EXPECT_TRUE(test::focusWindow(*view));
                    auto& chip = view->securityBar().chip(SecurityModule::phishing);
                    for (const auto& [status, hue] : std::vector<std::pair<LightStatus, std::string>>{
                             {LightStatus::green, "green"},
                             {LightStatus::yellow, "yellow"},
                             {LightStatus::red, "red"},
                             {LightStatus::pending, "grey"}}) {
                        store->activeTab()->analysis.modify(
                            [&](PageAnalysisResult& a) { a.modules[SecurityModule::phishing].status = status; });
                        EXPECT_TRUE(test::waitUntil([&] { return chip.status() == status; }));
                        const auto colour = test::drawnColourAt(chip.dot(), "startup-chip-dot-" + hue);
                        EXPECT_TRUE(colour) << hue;
                        if (colour) {
                            EXPECT_EQ(colour->hue(), hue) << "drawn " << *colour;
                        }
                    }
                    checked = true;
                    app->quit();
                    return false;
                },
                5);
        },
        /*after=*/true);
    app->run(0, nullptr);
    EXPECT_TRUE(checked);
    NetworkIdentityService::setFetcherForTesting(nullptr);
    setStandardDefaults(nullptr);
    test::removeTree(dir);
}
