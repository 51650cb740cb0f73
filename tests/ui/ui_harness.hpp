// A real application under a display for window tests: private XDG folders, in-memory user
// defaults, one non-unique KestrowaneApp registered for the whole test program, helpers that wait
// on the main loop for a condition (never a fixed sleep) and a snapshot of a widget to a PNG.
#pragma once

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/widget.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>
#include <string>
#include <vector>

#include <giomm/menumodel.h>

#include "platform/defaults.hpp"
#include "tests/support/fake_engine.hpp"
#include "ui/window/browser_view.hpp"
#include "ui/window/kestrowane_app.hpp"

namespace morvela::test {

// Runs the main loop until `condition` holds or `timeoutMs` has passed; gives the condition.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 60000);
// Runs every pending main-loop event (idle redraws included) without waiting.
void drainEvents();

// The application of the test program, registered on first use.
Glib::RefPtr<KestrowaneApp> testApp();
std::shared_ptr<MemoryDefaults> testDefaults();
// The hosts file every window of the test program checks; each window test starts with a clean
// one.
std::string testHostsFile();
void writeTestHosts(const std::string& contents);

// Opens a new browser window and waits until it is drawn.
BrowserView* openBrowserWindow();
// Closes every window and waits until they are gone.
void closeAllWindows();

// Clicks a button now (Gtk::Button::activate only clicks after its press animation).
void click(Gtk::Button& button);
// Return in a text field.
void pressReturn(Gtk::Entry& entry);
// Whether the keyboard focus of `widget`'s window lies inside `widget`.
bool focusInside(Gtk::Widget& widget);

// Real input through the X server's test extension: the events reach GTK the way a person's do
// (the window's event queue, gestures, shortcut controllers), not as a call of a handler. There
// is no window manager under Xvfb, so a test gives the window the keyboard focus itself.
// Gives `window` the keyboard focus and waits until GTK reports it active.
bool focusWindow(Gtk::Window& window);
// Clicks the primary button on `widget` at (x, y) in its own coordinates (its centre when none
// are given). False when the widget is not on screen.
bool pointerClick(Gtk::Widget& widget, std::optional<std::pair<double, double>> at = std::nullopt);
// Presses and releases a key chord written as an accelerator ("<Control>q", "<Control><Shift>Home")
// on the window that has the keyboard focus.
bool pressKeys(const std::string& accelerator);

// Redraws `view` and runs pending events, so what the store holds is on screen.
void settle(BrowserView& view);

// The labels of a menu model, sections flattened with "--" between them; a submenu's label is
// followed by its items in brackets ("Zoom", "[", ..., "]").
std::vector<std::string> menuLabels(const Glib::RefPtr<Gio::MenuModel>& model);
// The action (with its string target, "win.scan::Phishing") of every item, in the same order.
std::vector<std::string> menuActions(const Glib::RefPtr<Gio::MenuModel>& model);

// Renders `widget` as it is on screen into "<artifacts>/<name>.png"; gives the path, or empty
// when the widget could not be rendered.
std::string saveSnapshot(Gtk::Widget& widget, const std::string& name);
std::string artifactsDir();

// A colour as drawn on screen, without alpha.
struct DrawnColour {
    int red = 0, green = 0, blue = 0;
    // The traffic-light family it reads as: "green", "yellow", "red", "grey" (no hue at all) or
    // "other".
    std::string hue() const;
};
std::ostream& operator<<(std::ostream& out, const DrawnColour& c);
// Renders the window of `widget` as it is on screen and gives the colour drawn at the centre of
// `widget`: what a person sees there, with every ancestor's opacity, filter and state applied.
// Saves the rendering as "<artifacts>/<name>.png" when a name is given.
std::optional<DrawnColour> drawnColourAt(Gtk::Widget& widget, const std::string& name = {});

// Every window test starts from English, bookmarks bar on, enhanced readiness configured and off,
// and no window.
// Tabs get recording fake engines unless a test installs the WebKit engine.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens a window (and fails the test when it cannot).
    BrowserView& window();
    // Adds a page tab for `address` to the window's store and redraws.
    std::shared_ptr<BrowserTab> addPageTab(BrowserView& view, const std::string& address);

    FakeEngineFactory engines;
};

}  // namespace morvela::test
