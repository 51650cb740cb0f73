/*
 * Keeps one registered application for the whole test program and gives tests the means to open
 * windows, send input and read back what was drawn. The first call that needs the shared state
 * builds it, with temporary directories, settings in memory and a canned network answer, and later
 * calls reuse it. WindowTest puts settings, secrets, the hosts file and open windows back to a
 * known state around each test. Nothing here calls the application's run(): waitUntil and
 * drainEvents turn the default main loop instead, so the helpers belong on the thread that runs
 * it. Colour checks render the whole window to a texture and pick one pixel.
 */
#include "tests/ui/ui_harness.hpp"

#include <glibmm/main.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "core/settings_store.hpp"
#include "platform/secret_store.hpp"
#include "platform/system.hpp"
#include "protection/network_identity_service.hpp"
#include "tests/support/test_env.hpp"
#include "tests/support/pointer_input.hpp"
#include "tests/ui/x_input.hpp"

#ifndef MORVELA_TEST_ARTIFACTS_DIR
// Used when the build names no directory; being relative, it depends on where the tests are
// started.
#define MORVELA_TEST_ARTIFACTS_DIR "tests/artifacts"
#endif

namespace morvela::test {

namespace {

// Written when the shared state is built and again before each WindowTest, so one test's changes
// do not reach the next.
constexpr const char* kCleanHosts = "127.0.0.1 localhost\n::1 localhost\n";

struct Process {
    std::string tempDir;
    std::string hostsFile;
    std::shared_ptr<MemoryDefaults> defaults;
    Glib::RefPtr<KestrowaneApp> app;
    ~Process() {
        if (!tempDir.empty()) removeTree(tempDir);
    }
};

// Built on the first call and kept until the program ends. The order matters: the environment, the
// network answer and the default settings are in place before the application is created, and the
// hosts file exists before its path is handed over.
Process& process() {
    static Process p = [] {
        Process made;
        made.tempDir = makeTempDir();
        setenv("XDG_DATA_HOME", (made.tempDir + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (made.tempDir + "/config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (made.tempDir + "/cache").c_str(), 1);
        setPreferredLanguagesProvider([] { return std::vector<std::string>{"en-US"}; });
        // The public-IP lookup answers from here, never from the network.
        NetworkIdentityService::setFetcherForTesting(
            [](const std::string&, Duration, std::function<void(NetworkIdentityService::Reply)> done) {
                // Answers on a later turn of the main loop, as a real lookup would, and not inside
                // the caller's own call. The callback is copied because the fetcher has returned
                // by then.
                Glib::signal_idle().connect_once([done] {
                    done({true, 200, R"({"ip":"203.0.113.7","country":"Netherlands","city":"Amsterdam"})"});
                });
            });
        // WebKit draws through its own compositor otherwise, which a widget snapshot under a
        // virtual display does not see.
        setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
        made.defaults = std::make_shared<MemoryDefaults>();
        made.defaults->set("browserLanguage", "en");
        // The start-up test leaves this unset and expects the readinessSettings sheet on its first
        // window.
        made.defaults->set("enhancedReadinessConfigured", true);
        // Without a window manager no window is ever active, which screen protection would
        // answer by blacking every window out; the shield's own tests cover that.
        made.defaults->set("screenProtection.permanentlyDisabled", true);
        setStandardDefaults(made.defaults);
        made.app = KestrowaneApp::create(/*unique=*/false);
        // Windows check a hosts file of the test program's own, never the machine's.
        made.hostsFile = made.tempDir + "/hosts";
        g_file_set_contents(made.hostsFile.c_str(), kCleanHosts, -1, nullptr);
        made.app->setWindowServices({made.hostsFile});
        // Registering starts the application without entering run(), so tests can open windows and
        // turn the loop themselves.
        made.app->register_application();
        return made;
    }();
    return p;
}

}  // namespace

// Turns the main loop until the condition holds or the time is up. The condition is tried before
// the first turn, so one that already holds returns at once. Other callbacks run meanwhile and may
// change or close widgets the caller holds.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    auto context = Glib::MainContext::get_default();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool timedOut = false;
    // A wake-up at the deadline, so a quiet loop does not block the iteration for ever.
    auto wake = Glib::signal_timeout().connect([&] { timedOut = true; return false; }, timeoutMs);
    while (!condition()) {
        // The clock is checked as well as the flag, since a loop busy with other sources may be
        // late in running the timer. The condition gets one last try, so a change made in the
        // final turn still counts.
        if (timedOut || std::chrono::steady_clock::now() >= deadline) {
            wake.disconnect();
            return condition();
        }
        context->iteration(true);
    }
    // The timer's callback refers to the local timedOut, so it must be gone before either return.
    wake.disconnect();
    return true;
}

// Runs what is ready now and does not wait for timers still to come.
void drainEvents() {
    auto context = Glib::MainContext::get_default();
    while (context->pending()) context->iteration(false);
}

Glib::RefPtr<KestrowaneApp> testApp() { return process().app; }

std::string testHostsFile() { return process().hostsFile; }

void writeTestHosts(const std::string& contents) {
    const std::string& path = process().hostsFile;
    if (!g_file_set_contents(path.c_str(), contents.c_str(), static_cast<gssize>(contents.size()), nullptr)) {
        ADD_FAILURE() << "cannot write " << path;
    }
}
std::shared_ptr<MemoryDefaults> testDefaults() { return process().defaults; }

// Returns null unless exactly one window was added and it is a BrowserView, so an older window is
// not mistaken for the new one.
BrowserView* openBrowserWindow() {
    auto app = testApp();
    const auto before = app->get_windows().size();
    app->openWindow();
    auto windows = app->get_windows();
    if (windows.size() != before + 1) return nullptr;
    // The newest window comes first in the application's list.
    auto* view = dynamic_cast<BrowserView*>(windows.front());
    if (!view) return nullptr;
    waitUntil([view] { return view->get_mapped() && view->get_width() > 0; });
    settle(*view);
    return view;
}

void closeAllWindows() {
    auto app = testApp();
    // The list is a copy, so windows leaving the application do not disturb the loop.
    for (auto* w : app->get_windows()) w->close();
    waitUntil([&] { return app->get_windows().empty(); });
    drainEvents();
}

// Emits the signal directly, without pointer, focus or a mapped window, so it reaches the handlers
// even of an insensitive button. Use pointerClick where the real input path matters.
void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

void pressReturn(Gtk::Entry& entry) { g_signal_emit_by_name(entry.gobj(), "activate"); }

bool focusInside(Gtk::Widget& widget) {
    auto* root = widget.get_root();
    if (!root) return false;
    GtkWidget* focus = gtk_root_get_focus(root->gobj());
    // The focus often rests on a child: a GtkEntry gives it to the text widget inside, so
    // comparing the widget alone would miss it.
    return focus && (focus == widget.gobj() || gtk_widget_is_ancestor(focus, widget.gobj()));
}

bool focusWindow(Gtk::Window& window) {
    if (!waitUntil([&] { return window.get_mapped(); })) return false;
    if (!x11::focus(window.gobj())) return false;
    // The X server reports a focus change later, as an event, so the window is not active as soon
    // as the request returns.
    return waitUntil([&] { return window.is_active(); });
}

bool pointerClick(Gtk::Widget& widget, std::optional<std::pair<double, double>> at) {
    if (!waitUntil([&] { return widget.get_mapped() && widget.get_width() > 0; })) return false;
    // The point is in the widget's own coordinates and defaults to its centre, which is (40, 12)
    // for a widget of 80 by 24.
    const auto [x, y] = at.value_or(std::pair<double, double>(widget.get_width() / 2.0, widget.get_height() / 2.0));
    return pointerClick(widget.gobj(), x, y);
}

bool pressKeys(const std::string& accelerator) {
    guint keyval = 0;
    GdkModifierType modifiers{};
    if (!gtk_accelerator_parse(accelerator.c_str(), &keyval, &modifiers) || !keyval) return false;
    return x11::keys(keyval, modifiers);
}

// The first drain lets queued changes arrive before the refresh, and the second runs what the
// refresh itself queued.
void settle(BrowserView& view) {
    drainEvents();
    view.refresh();
    drainEvents();
}

namespace {
// Flattens a menu depth first. A submenu follows its item between "[" and "]", and "--" goes
// before a section unless it would open the list or submenu or repeat another "--". A section with
// New and Open, then one with More holding A, gives New, Open, --, More, [, A, ].
void walkMenu(GMenuModel* model, bool actions, std::vector<std::string>& out) {
    const int n = g_menu_model_get_n_items(model);
    for (int i = 0; i < n; ++i) {
        if (GMenuModel* section = g_menu_model_get_item_link(model, i, G_MENU_LINK_SECTION)) {
            if (!out.empty() && out.back() != "--" && out.back() != "[") out.push_back("--");
            walkMenu(section, actions, out);
            g_object_unref(section);
            continue;
        }
        // Stays null when the attribute is missing or not a string; the item then adds an empty
        // string and keeps its place in the list.
        char* value = nullptr;
        if (actions) {
            g_menu_model_get_item_attribute(model, i, G_MENU_ATTRIBUTE_ACTION, "s", &value);
            std::string entry = value ? value : "";
            // A string target "en" on action win.show gives "win.show::en", and an int32 target 2
            // gives "win.show(2)". Targets of other types add nothing.
            GVariant* target = g_menu_model_get_item_attribute_value(model, i, G_MENU_ATTRIBUTE_TARGET, nullptr);
            if (target) {
                if (g_variant_is_of_type(target, G_VARIANT_TYPE_STRING)) {
                    entry += std::string("::") + g_variant_get_string(target, nullptr);
                } else if (g_variant_is_of_type(target, G_VARIANT_TYPE_INT32)) {
                    entry += "(" + std::to_string(g_variant_get_int32(target)) + ")";
                }
                g_variant_unref(target);
            }
            out.push_back(entry);
        } else {
            g_menu_model_get_item_attribute(model, i, G_MENU_ATTRIBUTE_LABEL, "s", &value);
            out.push_back(value ? value : "");
        }
        g_free(value);
        if (GMenuModel* sub = g_menu_model_get_item_link(model, i, G_MENU_LINK_SUBMENU)) {
            out.push_back("[");
            walkMenu(sub, actions, out);
            out.push_back("]");
            g_object_unref(sub);
        }
    }
}
}  // namespace

std::vector<std::string> menuLabels(const Glib::RefPtr<Gio::MenuModel>& model) {
    std::vector<std::string> out;
    if (model) walkMenu(model->gobj(), false, out);
    return out;
}

std::vector<std::string> menuActions(const Glib::RefPtr<Gio::MenuModel>& model) {
    std::vector<std::string> out;
    if (model) walkMenu(model->gobj(), true, out);
    return out;
}

std::string artifactsDir() {
    std::error_code ec;
    // The error code keeps a failure from throwing; saving into the missing directory then fails
    // instead.
    std::filesystem::create_directories(MORVELA_TEST_ARTIFACTS_DIR, ec);
    return MORVELA_TEST_ARTIFACTS_DIR;
}

namespace {
// Renders `widget` as it is on screen, after a frame has been painted for everything queued so
// far; null when the widget is not on screen.
GdkTexture* renderOnScreen(Gtk::Widget& widget) {
    if (!waitUntil([&] { return widget.get_mapped() && widget.get_width() > 0; })) return nullptr;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(widget.gobj());
    if (!clock) return nullptr;
    bool painted = false;
    const gulong handler = g_signal_connect_swapped(
        clock, "after-paint", G_CALLBACK(+[](bool* flag) { *flag = true; }), &painted);
    widget.queue_draw();
    // Asks for a frame even when nothing has changed; otherwise the wait for after-paint could run
    // to its time limit.
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
    waitUntil([&] { return painted; });
    // The handler writes to the local painted, so it must be disconnected before this function
    // returns.
    g_signal_handler_disconnect(clock, handler);

    const int width = widget.get_width();
    const int height = widget.get_height();
    GdkPaintable* paintable = gtk_widget_paintable_new(widget.gobj());
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, GDK_SNAPSHOT(snapshot), width, height);
    // Consumes the snapshot, and gives null when the widget drew nothing.
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    g_object_unref(paintable);
    if (!node) return nullptr;
    GskRenderer* renderer = gtk_native_get_renderer(gtk_widget_get_native(widget.gobj()));
    // Fixes the texture's origin at the widget's top left corner, which drawnColourAt relies on to
    // turn a position into a pixel. The caller owns the returned texture and must unref it.
    graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &bounds);
    gsk_render_node_unref(node);
    return texture;
}
}  // namespace

std::string saveSnapshot(Gtk::Widget& widget, const std::string& name) {
    GdkTexture* texture = renderOnScreen(widget);
    if (!texture) return {};
    const std::string path = artifactsDir() + "/" + name + ".png";
    const bool saved = gdk_texture_save_to_png(texture, path.c_str());
    g_object_unref(texture);
    return saved ? path : std::string();
}

// Reads the pixel at the widget's centre from a picture of its whole window, so whatever lies
// behind or over the widget counts as it does on screen. A name that is not empty also saves that
// picture; a failed save does not change the result.
std::optional<DrawnColour> drawnColourAt(Gtk::Widget& widget, const std::string& name) {
    auto* root = dynamic_cast<Gtk::Widget*>(widget.get_root());
    if (!root || !waitUntil([&] { return widget.get_mapped() && widget.get_width() > 0; })) return std::nullopt;
    graphene_point_t centre = GRAPHENE_POINT_INIT(widget.get_width() / 2.0f, widget.get_height() / 2.0f);
    graphene_point_t inRoot;
    if (!gtk_widget_compute_point(widget.gobj(), root->gobj(), &centre, &inRoot)) return std::nullopt;
    GdkTexture* texture = renderOnScreen(*root);
    if (!texture) return std::nullopt;
    if (!name.empty()) gdk_texture_save_to_png(texture, (artifactsDir() + "/" + name + ".png").c_str());
    const int width = gdk_texture_get_width(texture);
    const int height = gdk_texture_get_height(texture);
    // The texture may be larger than the window in logical pixels on a scaled display.
    const int x = static_cast<int>(inRoot.x * width / root->get_width());
    // For a window 600 high drawn into 1200 rows, a centre at 50.5 falls in row 101.
    const int y = static_cast<int>(inRoot.y * height / root->get_height());
    std::optional<DrawnColour> colour;
    if (x >= 0 && y >= 0 && x < width && y < height) {
        // Cairo's layout: premultiplied ARGB in native-endian 32-bit words.
        std::vector<guint32> pixels(static_cast<std::size_t>(width) * height);
        gdk_texture_download(texture, reinterpret_cast<guchar*>(pixels.data()), width * 4);
        const guint32 p = pixels[static_cast<std::size_t>(y) * width + x];
        const int a = (p >> 24) & 0xff;
        // Undoes the premultiplied alpha: a stored 64 with alpha 128 becomes 64 * 255 / 128 = 127.
        // Alpha 0 gives 0 and avoids a division by zero.
        auto channel = [a](int c) { return a ? std::min(255, c * 255 / a) : 0; };
        colour = DrawnColour{channel((p >> 16) & 0xff), channel((p >> 8) & 0xff), channel(p & 0xff)};
    }
    g_object_unref(texture);
    return colour;
}

// The order of the tests matters, and grey goes first: any colour whose channels lie within 29 of
// each other. (230, 180, 40) is yellow, (60, 180, 90) is green, and (200, 130, 50) fits no range
// and is "other".
std::string DrawnColour::hue() const {
    const int high = std::max({red, green, blue});
    const int low = std::min({red, green, blue});
    if (high - low < 30) return "grey";
    if (red > 180 && green > 140 && blue < 100) return "yellow";
    if (red > 180 && green < 120 && blue < 120) return "red";
    if (green > red + 40 && green > blue + 40) return "green";
    return "other";
}

std::ostream& operator<<(std::ostream& out, const DrawnColour& c) {
    return out << "rgb(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

void WindowTest::SetUp() {
    // Comes first so that the settings in memory are in place before SettingsStore::shared() is
    // asked for.
    process();
    // Never the user's keyring: each test starts with an empty one in memory.
    setSystemSecretStore(std::make_shared<MemorySecretStore>());
    auto settings = SettingsStore::shared();
    settings->browserLanguage = "en";
    settings->showBookmarks = true;
    settings->enhancedReadinessConfigured = true;
    settings->enhancedReadinessEnabled = false;
    closeAllWindows();
    writeTestHosts(kCleanHosts);
    engines.install();
}

BrowserView& WindowTest::window() {
    auto* view = openBrowserWindow();
    // A reference cannot stand for a missing window, so this throws, which GoogleTest reports as a
    // failure of the test.
    if (!view) throw std::runtime_error("no window");
    return *view;
}

std::shared_ptr<BrowserTab> WindowTest::addPageTab(BrowserView& view, const std::string& address) {
    auto url = Url::parse(address);
    if (!url) throw std::runtime_error("bad address " + address);
    view.store()->addTab(*url);
    settle(view);
    // Returns whichever tab is active after settling, so it counts on addTab making the new tab
    // the active one.
    return view.store()->activeTab();
}

void WindowTest::TearDown() {
    // Windows close before the settings are put back, so no open window reacts to the reset.
    closeAllWindows();
    auto settings = SettingsStore::shared();
    settings->browserLanguage = "en";
    settings->enhancedReadinessEnabled = false;
    settings->showBookmarks = true;
}

}  // namespace morvela::test
