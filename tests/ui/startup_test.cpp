// The browser's own start, as main begins it: the first window draws its first frame before the
// work held back for it runs, that work then runs in full, and the window goes on showing what
// changes in it.
#include <gtest/gtest.h>

#include <glibmm/main.h>
#include <signal.h>
#include <sys/wait.h>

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
// A file-level counter, because the after-paint handler is passed to GTK as a plain C function
// pointer and so cannot capture a local. It counts the paints of the first window's frame clock.
int framesDrawn = 0;
}

TEST(BrowserStart, FirstFrameComesBeforeTheHeldWorkWhichThenRuns) {
    const std::string dir = test::makeTempDir();
    // GLib remembers these directories once it has looked them up, so they are set before the
    // application is created.
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    // A renderer named in the caller's environment would otherwise decide the GskCairoRenderer
    // check near the end of the test.
    unsetenv("GSK_RENDERER");
    int lookups = 0;
    // Counts requests and never calls the callback, so the lookup stays unanswered. It holds a
    // reference to the local lookups and therefore has to be replaced before the test returns.
    NetworkIdentityService::setFetcherForTesting(
        [&](const std::string&, Duration, std::function<void(NetworkIdentityService::Reply)>) { ++lookups; });
    auto defaults = std::make_shared<MemoryDefaults>();
    defaults->set("browserLanguage", "en");
    // Serves as a marker for the held work: both names are still stored when the window opens, and
    // only Phishing is left once that work has run.
    defaults->set("autoScanModules", nlohmann::json::array({"Phishing", "AiPage"}));
    setStandardDefaults(defaults);

    // As main starts the browser.
    StartupGate::hold();
    chooseRendererBeforeDisplay();
    auto app = KestrowaneApp::create(/*unique=*/false);
    // An ASSERT inside the activate handler leaves only that lambda, not the test. This flag stays
    // false unless the last check was reached.
    bool checked = false;
    // Connected with after=true, so it runs behind the application's own activate handler and
    // finds the window that handler has opened.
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

            // Minus one means that the release has not been seen yet. The count is shared because
            // the timeout below goes on running after this handler has returned and its locals are
            // gone.
            auto framesAtRelease = std::make_shared<int>(-1);
            auto countFrames = [view] {
                g_signal_connect(gtk_widget_get_frame_clock(GTK_WIDGET(view->gobj())), "after-paint",
                                 G_CALLBACK(+[](GdkFrameClock*, gpointer) { ++framesDrawn; }), nullptr);
            };
            // A widget has no frame clock until it is realized, so the counting may have to wait
            // for that signal.
            if (view->get_realized()) countFrames();
            else view->signal_realize().connect(countFrames);
            auto started = std::chrono::steady_clock::now();
            // Looks again every 5 ms: true keeps the timeout, false ends it. The handler's locals
            // are captured by value, while the references reach variables of the test itself,
            // which is still inside run().
            Glib::signal_timeout().connect(
                [&, view, store, framesAtRelease, started] {
                    // Both waits measure from the same start, so together they last about 30
                    // seconds at most. After that the checks below run anyway and fail, instead of
                    // the test hanging.
                    if (StartupGate::held() && std::chrono::steady_clock::now() - started < std::chrono::seconds(30)) {
                        return true;
                    }
                    // Taken once, on the first tick that finds the gate open; later ticks see a
                    // value of zero or more and leave it alone.
                    if (*framesAtRelease < 0) *framesAtRelease = framesDrawn;
                    // The sheet of a first start follows on the next turns.
                    if (!store->sheet.get() && std::chrono::steady_clock::now() - started < std::chrono::seconds(30)) {
                        return true;
                    }
                    EXPECT_FALSE(StartupGate::held());
                    EXPECT_GE(*framesAtRelease, 1);  // drawn before the held work ran
                    // One more than the 11 counted before the first frame, so the held work adds
                    // exactly one subscription.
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
                    // The helpers from here on turn the main loop from inside this timeout. GLib
                    // does not dispatch a source again while its callback is still running, so the
                    // checks are not entered twice.
                    EXPECT_TRUE(test::focusWindow(*view));
                    auto& chip = view->securityBar().chip(SecurityModule::phishing);
                    for (const auto& [status, hue] : std::vector<std::pair<LightStatus, std::string>>{
                             {LightStatus::green, "green"},
                             {LightStatus::yellow, "yellow"},
                             {LightStatus::red, "red"},
                             {LightStatus::pending, "grey"}}) {
                        store->activeTab()->analysis.modify(
                            [&](PageAnalysisResult& a) { a.modules[SecurityModule::phishing].status = status; });
                        // The chip's status is awaited before the pixel is read, which tells a
                        // chip that missed the change from a dot drawn in the wrong colour.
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
    // Drops the callback that refers to lookups before that variable goes out of scope.
    NetworkIdentityService::setFetcherForTesting(nullptr);
    setStandardDefaults(nullptr);
    test::removeTree(dir);
}

#ifdef MORVELA_APP
// The application as a person starts it: its first window is drawn before the web engine's
// libraries are read, and the engine module beside the program then loads and is set up.
TEST(Application, DrawsItsFirstWindowBeforeItLoadsTheWebEngine) {
    const std::string home = test::makeTempDir();
    gchar** envp = g_get_environ();
    // XDG_STATE_HOME is removed and not set again, so it falls back to a directory under HOME,
    // which is the temporary one.
    for (const char* name : {"GSK_RENDERER", "GDK_DEBUG", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        envp = g_environ_unsetenv(envp, name);
    }
    envp = g_environ_setenv(envp, "HOME", home.c_str(), TRUE);
    envp = g_environ_setenv(envp, "XDG_CONFIG_HOME", (home + "/config").c_str(), TRUE);
    envp = g_environ_setenv(envp, "XDG_DATA_HOME", (home + "/data").c_str(), TRUE);
    envp = g_environ_setenv(envp, "XDG_CACHE_HOME", (home + "/cache").c_str(), TRUE);
    envp = g_environ_setenv(envp, "MORVELA_STARTUP_TIMELINE", "1", TRUE);
    std::string app = MORVELA_APP;
    char* argv[] = {app.data(), nullptr};
    GPid pid = 0;
    int errFd = -1;
    GError* error = nullptr;
    // With G_SPAWN_DO_NOT_REAP_CHILD the test itself must collect the child, which the waitpid
    // below does.
    const gboolean spawned = g_spawn_async_with_pipes(nullptr, argv, envp, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                                                      &pid, nullptr, nullptr, &errFd, &error);
    g_strfreev(envp);
    ASSERT_TRUE(spawned) << (error ? error->message : "");

    // Its standard error, until the start-up timeline is printed (after the engine is set up).
    std::string err, timeline;
    GIOChannel* channel = g_io_channel_unix_new(errFd);
    // A blocking read could stall the main loop, and then the 90-second limit could not fire
    // either.
    g_io_channel_set_flags(channel, G_IO_FLAG_NONBLOCK, nullptr);
    auto* loop = g_main_loop_new(nullptr, FALSE);
    struct Reading {
        std::string* err;
        std::string* timeline;
        GMainLoop* loop;
    } reading{&err, &timeline, loop};
    const guint watch = g_io_add_watch(channel, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR),
        +[](GIOChannel* c, GIOCondition, gpointer data) -> gboolean {
            auto* r = static_cast<Reading*>(data);
            gchar buffer[4096];
            gsize got = 0;
            const GIOStatus status = g_io_channel_read_chars(c, buffer, sizeof buffer, &got, nullptr);
            // The line may arrive in pieces, so the search covers all the text so far. After
            // "morvela startup: first-fr" there is no newline yet, and the timeline stays empty
            // until a later read brings one.
            r->err->append(buffer, got);
            const auto at = r->err->find("morvela startup:");
            if (at != std::string::npos && r->err->find('\n', at) != std::string::npos) {
                *r->timeline = r->err->substr(at, r->err->find('\n', at) - at);
            }
            if (!r->timeline->empty() || status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
                g_main_loop_quit(r->loop);
            }
            return G_SOURCE_CONTINUE;
        }, &reading);
    const guint limit = g_timeout_add_seconds(90, +[](gpointer l) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(l));
        // Keeps the source alive after it has fired, so that g_source_remove(limit) still finds
        // it.
        return G_SOURCE_CONTINUE;
    }, loop);
    g_main_loop_run(loop);
    g_source_remove(watch);
    g_source_remove(limit);
    // The application goes on running after printing its timeline, so it is told to end and then
    // collected; its exit status is not checked.
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    g_spawn_close_pid(pid);
    g_io_channel_unref(channel);
    g_main_loop_unref(loop);

    ASSERT_FALSE(timeline.empty()) << "no start-up timeline; standard error:\n" << err;
    EXPECT_EQ(err.find("cannot be loaded"), std::string::npos) << err;
    // Reads the number after " step=", or gives -1 when the step is missing, which fails the
    // checks below. The leading space and the equals sign keep part of a longer name from
    // matching. For "first-frame", 11 characters long, the number starts 13 characters after the
    // space, and stod stops at the first character that is not part of it.
    auto at = [&](const std::string& step) {
        const auto p = timeline.find(" " + step + "=");
        return p == std::string::npos ? -1.0 : std::stod(timeline.substr(p + step.size() + 2));
    };
    ASSERT_GT(at("first-frame"), 0) << timeline;
    ASSERT_GT(at("engine-loaded"), 0) << timeline;
    EXPECT_GT(at("engine-loaded"), at("first-frame")) << timeline;
    EXPECT_GE(at("engine-ready"), at("engine-loaded")) << timeline;
}
#endif
