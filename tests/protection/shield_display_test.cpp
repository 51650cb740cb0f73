// The shield, the window probe and the controls on real GTK windows (under a virtual X server).
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/x11/gdkx.h>

#include <filesystem>
#include <fstream>

#include "platform/defaults.hpp"
#include "protection/capture_monitor.hpp"
#include "protection/gtk/screen_privacy_shield.hpp"
#include "protection/gtk/screen_protection_controls.hpp"
#include "protection/screen_protection.hpp"
#include "tests/support/test_env.hpp"

using namespace morvela;

namespace {

// Runs the main loop until `done` holds, at most 60 seconds.
template <class F>
bool pumpUntil(F done) {
    // The loop below blocks until something happens. This timer wakes it every 20 ms, so that
    // `done` and the deadline are looked at even when no event arrives.
    auto tick = Glib::signal_timeout().connect([] { return true; }, 20);
    const gint64 deadline = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
    while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
    tick.disconnect();
    // Asked once more, so a condition met in the very last turn still counts. `done` therefore
    // runs many times and must not change anything.
    return done();
}

// Channels run from 0 to 255; -1 in all three stands for a widget that drew nothing.
struct Pixel {
    int r, g, b;
};

// Renders `widget` through GTK's own snapshot machinery, saves it as PNG and returns the pixel
// at (x, y).
// Waits until the window has painted a frame, so layout changes are allocated.
void waitForPaint(Gtk::Widget& widget) {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(widget.gobj());
    // A widget has a frame clock only once it is realized in a window. The assertion leaves just
    // this helper, so the caller goes on after a failure.
    ASSERT_NE(clock, nullptr);
    bool painted = false;
    const gulong id = g_signal_connect_swapped(
        clock, "after-paint", G_CALLBACK(+[](bool* flag) { *flag = true; }), &painted);
    // An idle window paints no frame by itself, so one is requested after the handler is
    // connected.
    widget.queue_draw();
    EXPECT_TRUE(pumpUntil([&] { return painted; }));
    // The handler writes to a local variable and must be gone before this function returns.
    g_signal_handler_disconnect(clock, id);
}

// The widget is recorded into a render node and drawn by its own window's renderer into a texture,
// so no screen capture is involved. The widget must be in a realized window, and x and y must lie
// inside it, as they index the pixel data directly.
Pixel snapshotToPNG(Gtk::Widget& widget, const std::string& name, int x, int y) {
    waitForPaint(widget);
    const int w = widget.get_width();
    const int h = widget.get_height();
    GdkPaintable* paintable = gtk_widget_paintable_new(widget.gobj());
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, snapshot, w, h);
    // This call also consumes the snapshot and returns null for an empty drawing, so on the early
    // return only the paintable is left to release.
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    if (!node) {
        ADD_FAILURE() << "nothing was drawn";
        g_object_unref(paintable);
        return Pixel{-1, -1, -1};
    }
    // The renderer belongs to the window and is not released here, unlike the texture, the node
    // and the paintable.
    GskRenderer* renderer = gtk_native_get_renderer(gtk_widget_get_native(widget.gobj()));
    graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(w), static_cast<float>(h));
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &bounds);
    const std::string dir = MORVELA_TEST_ARTIFACTS_DIR;
    g_mkdir_with_parents(dir.c_str(), 0755);
    EXPECT_TRUE(gdk_texture_save_to_png(texture, (dir + "/" + name).c_str()));
    // The row length comes from the texture itself, with four bytes to a pixel and no padding. In
    // a texture 640 pixels wide, the pixel at (5, 5) starts at byte (5 * 640 + 5) * 4 = 12820.
    const int tw = gdk_texture_get_width(texture);
    std::vector<guchar> data(static_cast<std::size_t>(tw) * gdk_texture_get_height(texture) * 4);
    gdk_texture_download(texture, data.data(), static_cast<gsize>(tw) * 4);
    const guchar* p = &data[(static_cast<std::size_t>(y) * tw + x) * 4];  // B, G, R, A
    Pixel px{p[2], p[1], p[0]};
    g_object_unref(texture);
    gsk_render_node_unref(node);
    g_object_unref(paintable);
    return px;
}

// Walks up the parents, so the ancestor counts as inside itself. A null widget, which pick()
// returns where it finds nothing, gives false.
bool isInside(Gtk::Widget* w, Gtk::Widget& ancestor) {
    for (; w; w = w->get_parent()) {
        if (w == &ancestor) return true;
    }
    return false;
}

// What a press does, at once (activation by keyboard would wait for the release animation).
void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

// Looks up the first hardware key that types this symbol in the current keymap. Returns 0 when
// there is none, so a caller should check the code before using it.
guint keycodeOf(guint keyval) {
    GdkKeymapKey* keys = nullptr;
    int n = 0;
    guint code = 0;
    if (gdk_display_map_keyval(gdk_display_get_default(), keyval, &keys, &n) && n > 0) {
        code = keys[0].keycode;
    }
    g_free(keys);
    return code;
}

// A copy of /bin/sleep named like a capture tool.
struct FakeTool {
    // Linux names a process after the file it executes, so sleep has to be copied under the tool's
    // name to be taken for it. The pid is -1 whenever there is no child to stop.
    pid_t pid = -1;
    FakeTool(const std::string& dir, const std::string& name) {
        const std::string path = dir + "/" + name;
        std::filesystem::copy_file("/bin/sleep", path,
                                   std::filesystem::copy_options::overwrite_existing);
        ::chmod(path.c_str(), 0755);
        // The child does nothing but exec. If that fails, _exit() ends it without running the exit
        // handlers or the remaining tests of the process it was forked from.
        pid = ::fork();
        if (pid == 0) {
            ::execl(path.c_str(), name.c_str(), "120", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    // Waiting for the child matters as much as killing it: until it is reaped, a dead process
    // keeps its entry in /proc.
    void stop() {
        // Covers a failed fork as well as a second call from the destructor. Without it, kill()
        // with -1 would signal every process this user may signal.
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        // Makes a later stop() do nothing, so a test may end the tool early and still leave the
        // object to its destructor.
        pid = -1;
    }
    ~FakeTool() { stop(); }
};

constexpr auto kShift = Gdk::ModifierType::SHIFT_MASK;
constexpr auto kSuper = Gdk::ModifierType::SUPER_MASK;

}  // namespace

class ShieldDisplayTest : public ::testing::Test {
protected:
    // Creating the application sets up gtkmm, and gtk_init() opens the display although the
    // application is never run. The style can be added only after that, as it is attached to the
    // display. Its blue is the colour the uncovered snapshot is compared with.
    static void SetUpTestSuite() {
        static auto app = Gtk::Application::create("com.ambertholm.morvela.protection-test",
                                                   Gio::Application::Flags::NON_UNIQUE);
        gtk_init();
        auto css = Gtk::CssProvider::create();
        css->load_from_data(".private-content { background-color: #2a7ae2; }");
        Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), css,
                                                    GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    // The order matters: the fresh defaults go in first, because the shared protection reads the
    // standard defaults when it is created. Resetting both shared objects keeps one test's state
    // from reaching the next.
    void SetUp() override {
        tempDir = test::makeTempDir();
        defaults = std::make_shared<MemoryDefaults>();
        setStandardDefaults(defaults);
        ScreenProtection::resetSharedForTesting();
        CaptureMonitor::resetSharedForTesting();
        protection = ScreenProtection::shared();
    }
    // The windows are local to the test bodies and already gone here. The monitor goes before the
    // protection it reports to, and the defaults go after both.
    void TearDown() override {
        CaptureMonitor::resetSharedForTesting();
        ScreenProtection::resetSharedForTesting();
        setStandardDefaults(nullptr);
        test::removeTree(tempDir);
    }

    // A window whose whole content is a blue page behind a shield.
    struct ShieldedWindow {
        Gtk::Window window;
        Gtk::Box content{Gtk::Orientation::VERTICAL};
        Gtk::Label text{"Private page"};
        Gtk::Button pageButton{"Page button"};
        // A managed widget: the window's widget tree owns it, so the pointer is good for as long
        // as the window lives.
        ScreenPrivacyShield* shield;

        explicit ShieldedWindow(const std::string& language = "en") {
            content.add_css_class("private-content");
            // Expanding both ways makes the blue page fill the shield, so a point near the corner
            // such as (5, 5) shows the page's own background.
            content.set_hexpand(true);
            content.set_vexpand(true);
            content.append(text);
            content.append(pageButton);
            shield = Gtk::make_managed<ScreenPrivacyShield>(language);
            shield->setContent(content);
            window.set_child(*shield);
            window.set_default_size(640, 420);
            window.present();
        }
        // All three are needed before a test may look at the cover: an inactive window is covered
        // anyway, the probe must be attached to see that, and without a size there is nothing to
        // pick or to draw.
        bool ready() {
            return window.is_active() && shield->probe().attached() && shield->get_width() > 0;
        }
    };

    std::string tempDir;
    std::shared_ptr<MemoryDefaults> defaults;
    std::shared_ptr<ScreenProtection> protection;
};

TEST_F(ShieldDisplayTest, CoversTheContentWhileACaptureToolRuns) {
    ShieldedWindow w;
    ASSERT_TRUE(pumpUntil([&] { return w.ready(); }));
    // Scans at once instead of waiting for the timer, so a real capture tool on the machine fails
    // the test here, with a clear message.
    CaptureMonitor::shared()->scan();
    ASSERT_EQ(protection->captureApplication.get(), std::nullopt)
        << "a capture tool runs on this machine";
    ASSERT_TRUE(pumpUntil([&] { return !w.shield->contentHidden(); }));
    EXPECT_FALSE(w.shield->probe().coverShown());

    FakeTool zoom(tempDir, "zoom");
    // Noticed by the monitor's own 2-second scan of /proc.
    ASSERT_TRUE(pumpUntil([&] { return w.shield->contentHidden(); }));
    EXPECT_EQ(w.shield->captureText(), "Capture application detected: Zoom");
    // The page stays in the window while hidden: it is made fully transparent and takes no input,
    // and both settings are undone when the tool ends.
    EXPECT_EQ(w.content.get_opacity(), 0.0);
    EXPECT_FALSE(w.content.get_can_target());
    // A point in the lower middle of the shield, 20 pixels above its bottom edge.
    const int cx = w.shield->get_width() / 2;
    const int cy = w.shield->get_height() - 20;
    EXPECT_FALSE(isInside(w.shield->pick(cx, cy), w.content));  // the cover takes the clicks
    ASSERT_TRUE(pumpUntil([&] { return w.shield->get_width() > 0; }));
    const Pixel covered = snapshotToPNG(*w.shield, "shield-covered.png", 5, 5);
    // Three channels can add up to 765, so a sum below 30 means nearly black. The -3 of an empty
    // drawing would pass as well, but snapshotToPNG() has already recorded a failure for it.
    EXPECT_LT(covered.r + covered.g + covered.b, 30);

    // The child is reaped here, so the next scan no longer finds it and lifts the cover without
    // further help.
    zoom.stop();
    ASSERT_TRUE(pumpUntil([&] { return !w.shield->contentHidden(); }));
    EXPECT_EQ(w.content.get_opacity(), 1.0);
    EXPECT_TRUE(w.content.get_can_target());
    EXPECT_TRUE(isInside(w.shield->pick(5, 5), w.content));
    const Pixel open = snapshotToPNG(*w.shield, "shield-uncovered.png", 5, 5);
    // Rendering may shift a channel slightly: 0x2a is 42, so anything from 34 to 50 is accepted
    // for red.
    EXPECT_NEAR(open.r, 0x2a, 8);
    EXPECT_NEAR(open.g, 0x7a, 8);
    EXPECT_NEAR(open.b, 0xe2, 8);
}

TEST_F(ShieldDisplayTest, ProbeCoversInactiveWindowsAndTheHeldChord) {
    ShieldedWindow a;
    ASSERT_TRUE(pumpUntil([&] { return a.ready(); }));
    // The probe's cover and the shield's hidden content are separate states. This test follows
    // both, because the chord sets them together but they end at different times.
    auto& probe = a.shield->probe();
    ASSERT_TRUE(pumpUntil([&] { return !probe.coverShown(); }));

    const guint four = keycodeOf(GDK_KEY_4);
    const guint six = keycodeOf(GDK_KEY_6);
    ASSERT_NE(four, 0u);
    // The result tells whether the key was swallowed: true keeps it from the page, false passes it
    // on.
    EXPECT_TRUE(probe.handleKeyPress(four, kShift | kSuper));  // swallowed
    EXPECT_TRUE(probe.coverShown());
    EXPECT_TRUE(protection->captureShortcutActive());
    // An additional Alt does not break the chord.
    EXPECT_TRUE(
        probe.handleKeyPress(keycodeOf(GDK_KEY_3), kShift | kSuper | Gdk::ModifierType::ALT_MASK));
    EXPECT_FALSE(probe.handleKeyPress(six, kShift | kSuper));  // passed on, still the chord
    // Shift alone is not the chord, so even a screenshot key passes.
    EXPECT_FALSE(probe.handleKeyPress(four, kShift));
    ASSERT_TRUE(pumpUntil([&] { return a.shield->contentHidden(); }));
    // No modifiers left means the chord was let go. That lifts the probe's cover at once, while
    // the shield waits for the chord's time window to run out.
    probe.handleModifiers(static_cast<Gdk::ModifierType>(0));
    EXPECT_FALSE(probe.coverShown());  // released: the active window shows again
    // The shield keeps the content hidden for 2 to 3 seconds after the last chord event.
    ASSERT_TRUE(pumpUntil([&] { return !a.shield->contentHidden(); }));

    // Suspended: nothing is examined, swallowed or covered.
    protection->suspend(5, mainScheduler().now());
    ASSERT_TRUE(pumpUntil([&] { return !protection->enabled(); }));
    // The widgets follow the protection state on a later turn of the main loop, so the button's
    // title shows when the change has reached them.
    ASSERT_TRUE(pumpUntil([&] { return !a.shield->protectionButton().title().ends_with("ON"); }));
    EXPECT_FALSE(probe.handleKeyPress(four, kShift | kSuper));
    EXPECT_EQ(protection->captureShortcutUntil.get(), std::nullopt);
    EXPECT_FALSE(probe.coverShown());
    protection->enable();

    // Another window becomes active: this one is covered, and clicks still reach its page.
    ShieldedWindow b;
    // Waits for both sides of the change, since one window becoming active and the other losing
    // that state arrive as separate events.
    ASSERT_TRUE(pumpUntil([&] { return b.ready() && !a.window.is_active(); }));
    ASSERT_TRUE(pumpUntil([&] { return probe.coverShown(); }));
    EXPECT_FALSE(b.shield->probe().coverShown());
    // The point lies 2 pixels inside the button. Its allocation is relative to the content, which
    // fills the shield, so the same numbers serve for pick() on the shield.
    EXPECT_TRUE(isInside(a.shield->pick(a.pageButton.get_allocation().get_x() + 2,
                                        a.pageButton.get_allocation().get_y() + 2),
                         a.content));
    // With the second window out of the way the first can become active again, and that alone has
    // to lift its cover.
    b.window.hide();
    a.window.present();
    ASSERT_TRUE(pumpUntil([&] { return a.window.is_active() && !probe.coverShown(); }));
}

TEST_F(ShieldDisplayTest, ButtonAndOptionsChangeProtection) {
    ShieldedWindow w;
    ASSERT_TRUE(pumpUntil([&] { return w.ready(); }));
    // The compact form carries a short title that is the same in both states, as the check during
    // the suspension below shows.
    ScreenProtectionButton compact("ru", /*compact=*/true);
    EXPECT_EQ(compact.title(), "Экран");
    auto& button = w.shield->protectionButton();

    // Suspended: OFF, and one press switches protection on without the sheet.
    protection->suspend(5, mainScheduler().now());
    ASSERT_TRUE(pumpUntil([&] { return button.title() == "Screen protection: OFF"; }));
    EXPECT_EQ(button.iconName(), "security-low-symbolic");
    EXPECT_EQ(compact.title(), "Экран");
    click(button);
    EXPECT_TRUE(protection->enabled());
    // The press was used up by switching protection on, so no sheet was opened.
    EXPECT_EQ(button.options(), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return button.title() == "Screen protection: ON"; }));
    EXPECT_EQ(button.iconName(), "security-high-symbolic");

    // Enabled: the press opens the sheet; a 5-minute suspension closes it.
    click(button);
    ASSERT_NE(button.options(), nullptr);
    // The pointer is good only while this sheet is open. The button reports null once the sheet
    // has closed, so it is fetched again for each new sheet.
    auto* options = button.options();
    EXPECT_EQ(options->statusText(), "Protection is enabled");
    EXPECT_EQ(options->stepperText(), "Allow capture for 15 minutes");
    // The sheet needs a size before it can be drawn. The returned pixel is ignored, as only the
    // saved picture is wanted.
    ASSERT_TRUE(pumpUntil([&] { return options->get_width() > 0; }));
    snapshotToPNG(*options->get_child(), "protection-options.png", 0, 0);
    // The stepper keeps to the lengths that suspend() accepts, so 3 becomes 5 and 250 becomes 100.
    options->stepper().set_value(3);
    EXPECT_EQ(options->stepperText(), "Allow capture for 5 minutes");
    options->stepper().set_value(250);
    EXPECT_EQ(options->stepperText(), "Allow capture for 100 minutes");
    options->stepper().set_value(5);
    click(options->suspendButton());
    EXPECT_FALSE(protection->enabled());
    EXPECT_EQ(protection->remainingMinutes(), 5);
    ASSERT_TRUE(pumpUntil([&] { return button.options() == nullptr; }));

    // "Hide content now" ends the suspension and hides the content until "Show content".
    click(button);
    // Two presses are needed because protection is suspended here: the first only switches it on,
    // the second opens the sheet.
    click(button);
    ASSERT_NE(button.options(), nullptr);
    EXPECT_EQ(button.options()->stepperText(), "Allow capture for 15 minutes");  // afresh
    click(button.options()->hideNowButton());
    ASSERT_TRUE(
        pumpUntil([&] { return w.shield->contentHidden() && button.options() == nullptr; }));
    // The button to show the content again is offered while it is hidden by hand.
    EXPECT_TRUE(w.shield->showContentButton().get_visible());
    click(w.shield->showContentButton());
    ASSERT_TRUE(pumpUntil([&] { return !w.shield->contentHidden(); }));

    // Permanent off needs the consent; cancelling it changes nothing and keeps the sheet.
    click(button);
    options = button.options();
    ASSERT_NE(options, nullptr);
    click(options->disablePermanentlyButton());
    ASSERT_NE(options->consent(), nullptr);
    click(options->consent()->cancelButton());
    EXPECT_TRUE(protection->enabled());
    EXPECT_TRUE(options->get_visible());
    // The sheet survived the cancelled consent, so the same button has to be able to ask a second
    // time.
    click(options->disablePermanentlyButton());
    click(options->consent()->agreeButton());
    EXPECT_TRUE(protection->permanentlyDisabled.get());
    ASSERT_TRUE(pumpUntil([&] { return button.options() == nullptr; }));
    ASSERT_TRUE(pumpUntil([&] { return button.title() == "Screen protection: OFF"; }));
    EXPECT_EQ(defaults->boolean(ScreenProtection::permanentlyDisabledKey), true);
}

TEST_F(ShieldDisplayTest, RussianCoverAndSheet) {
    ShieldedWindow w("ru");
    ASSERT_TRUE(pumpUntil([&] { return w.ready(); }));
    // Set directly, so the text for several tools can be checked without starting any.
    protection->setCaptureApplication("OBS Studio, Zoom");
    ASSERT_TRUE(pumpUntil([&] { return w.shield->contentHidden(); }));
    EXPECT_EQ(w.shield->captureText(), "Обнаружена программа захвата: OBS Studio, Zoom");
    // A detected tool hides the content but leaves protection itself on, which is what the button
    // reports.
    EXPECT_EQ(w.shield->protectionButton().title(), "Защита экрана: ВКЛ");
    click(w.shield->protectionButton());
    auto* options = w.shield->protectionButton().options();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->statusText(), "Защита включена");
    EXPECT_EQ(options->stepperText(), "Разрешить захват на 15 минут");
    click(options->closeButton());
    ASSERT_TRUE(pumpUntil([&] { return w.shield->protectionButton().options() == nullptr; }));
    // Closing the sheet is no choice: protection stays as it was.
    EXPECT_TRUE(protection->enabled());
    protection->setCaptureApplication(std::nullopt);
}

namespace {

// Loads an XKB layout into the X server the tests run on, as a user switching layouts would.
bool useLayout(const std::string& layout) {
    const char* display = g_getenv("DISPLAY");
    if (!display) return false;
    std::string d = display;
    std::string l = layout;
    std::string program = "setxkbmap";
    std::string flag = "-display";
    // The spawn call wants writable strings, so the arguments are local copies that live until it
    // returns.
    char* argv[] = {program.data(), flag.data(), d.data(), l.data(), nullptr};
    gint status = 0;
    // Success takes two things: the program could be started, and its raw wait status stands for a
    // clean exit. The second call is what turns a non-zero exit code into false.
    return g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                        nullptr, &status, nullptr) &&
           g_spawn_check_wait_status(status, nullptr);
}

}  // namespace

TEST_F(ShieldDisplayTest, ScreenshotKeysAreTakenByTheirPlaceWhateverTheLayout) {
    GdkDisplay* gdkDisplay = gdk_display_get_default();
    if (!GDK_IS_X11_DISPLAY(gdkDisplay)) GTEST_SKIP() << "needs an X server";
    Display* x = gdk_x11_display_get_xdisplay(gdkDisplay);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(x, &event, &error, &major, &minor)) GTEST_SKIP() << "no XTEST";
    // Restoring in a destructor also covers the early returns of the assertions below; otherwise
    // later tests would run with a foreign layout.
    struct RestoreLayout {
        ~RestoreLayout() { useLayout("us"); }
    } restore;

    ShieldedWindow w;
    ASSERT_TRUE(pumpUntil([&] { return w.ready(); }));
    // Keyboard events go to the window with the input focus; there is no window manager to
    // give it.
    const Window xid = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(w.window.gobj())));
    XSetInputFocus(x, xid, RevertToParent, CurrentTime);
    // Waits until the server has handled the focus request, so that the first fake key does not
    // overtake it.
    XSync(x, False);

    // What reaches the page: a key the shield swallows never gets here.
    std::vector<guint> reached;
    // Listens on the window, above the shield, and returns false so that it only records and never
    // takes a key itself.
    auto page = Gtk::EventControllerKey::create();
    page->signal_key_pressed().connect(
        [&](guint, guint keycode, Gdk::ModifierType) {
            // Keeps just the four keys under test; the presses of Shift and Super would otherwise
            // be recorded too.
            if (keycode >= 12 && keycode <= 15) reached.push_back(keycode);
            return false;
        },
        false);
    w.window.add_controller(page);

    // Shift and Super are looked up by symbol, once before the first switch, and the same codes
    // are used for all four layouts. A result of 0 would mean that the keyboard has no such key.
    const KeyCode shift = XKeysymToKeycode(x, XK_Shift_L);
    const KeyCode super = XKeysymToKeycode(x, XK_Super_L);
    ASSERT_NE(shift, 0);
    ASSERT_NE(super, 0);
    // The keys 3, 4 and 5 of the top row, and 6 beside them, by their place on the keyboard.
    const KeyCode three = 12, four = 13, five = 14, six = 15;
    // These calls only queue requests in Xlib; the XFlush() after the last key sends off what is
    // still waiting.
    auto tap = [&](KeyCode key) {
        XTestFakeKeyEvent(x, key, True, CurrentTime);
        XTestFakeKeyEvent(x, key, False, CurrentTime);
    };

    // French AZERTY types quotes and a parenthesis on these keys; German and Russian digits.
    for (const std::string layout : {"fr", "de", "ru", "us"}) {
        ASSERT_TRUE(useLayout(layout)) << layout;
        XSetInputFocus(x, xid, RevertToParent, CurrentTime);
        reached.clear();
        protection->enable();
        // The previous round opened the chord's time window. It must be closed before this one
        // starts, or the last check of the round could pass on what was left over.
        ASSERT_FALSE(protection->captureShortcutActive());

        // Both modifiers go down before the first key and come up after the fourth, so all four
        // taps happen within the chord.
        XTestFakeKeyEvent(x, shift, True, CurrentTime);
        XTestFakeKeyEvent(x, super, True, CurrentTime);
        tap(three);
        tap(four);
        tap(five);
        tap(six);  // passed on: only the screenshot keys are taken
        XTestFakeKeyEvent(x, super, False, CurrentTime);
        XTestFakeKeyEvent(x, shift, False, CurrentTime);
        tap(four);  // without the chord the key is the page's
        XFlush(x);
        // The last key is the page's in any case: once it arrived, all before it were handled.
        ASSERT_TRUE(pumpUntil([&] { return !reached.empty() && reached.back() == four; }))
            << layout << ": " << reached.size() << " keys reached the page";
        // The 6 passed during the chord and the 4 after it; 3, 4 and 5 pressed within the chord
        // must be missing.
        EXPECT_EQ(reached, (std::vector<guint>{six, four})) << layout;
        EXPECT_TRUE(protection->captureShortcutActive()) << layout;
    }
}

TEST_F(ShieldDisplayTest, AddingALauncherIsRefusedWithAnExplanation) {
    // The stream is a temporary, so the file is written and closed before its path is returned. A
    // second call with the same name replaces the file.
    auto entry = [&](const std::string& name, const std::string& exec) {
        const std::string path = tempDir + "/" + name + ".desktop";
        std::ofstream(path) << "[Desktop Entry]\nType=Application\nName=" << name
                            << "\nExec=" << exec << "\n";
        return path;
    };

    for (const std::string language : {"en", "ru"}) {
        // Both languages share one set of defaults, so what the English round registered has to
        // go, or the check that a refusal stores nothing would find it in the Russian round.
        defaults->remove(CaptureMonitor::registrationsKey);
        ShieldedWindow w(language);
        ASSERT_TRUE(pumpUntil([&] { return w.ready(); }));
        auto& button = w.shield->protectionButton();
        click(button);
        auto* options = button.options();
        ASSERT_NE(options, nullptr);
        EXPECT_EQ(options->registrationNoteText(), "");

        // The shell itself would be what runs: refused.
        options->registerChosenFile(entry("Recorder", "sh -c \"cd /opt/myrec && ./myrec\""));
        EXPECT_EQ(options->registrationNoteText(), language == "ru"
            ? "Не добавлено: «sh» лишь запускает другие программы, и любая запущенная ею программа "
              "считалась бы программой захвата. Выберите саму программу записи."
            : "Not added: \u201csh\u201d only starts other programs, so every program it starts "
              "would count as a capture application. Choose the recording application itself.");
        // A refusal is more than a note: nothing may have been written.
        EXPECT_FALSE(defaults->object(CaptureMonitor::registrationsKey).has_value());
        ASSERT_TRUE(pumpUntil([&] { return options->get_width() > 0; }));
        snapshotToPNG(*options->get_child(), "protection-options-refused-" + language + ".png", 0, 0);

        // What the shell execs is what counts.
        options->registerChosenFile(entry("Recorder", "sh -c \"exec myrec\""));
        // An accepted launcher also clears the explanation left by the refused one.
        EXPECT_EQ(options->registrationNoteText(), "");
        // The entry is keyed by the program that will really run and holds the launcher's Name as
        // its value. With `exec` the shell is replaced by myrec, so the running process is myrec
        // and no longer sh.
        EXPECT_EQ(CaptureMonitor::shared()->registrations(),
                  (std::map<std::string, std::string>{{"myrec", "Recorder"}}));
        click(options->closeButton());
        ASSERT_TRUE(pumpUntil([&] { return button.options() == nullptr; }));
    }
}
