/*
 * Attaches one CSS string to the default display, so that widgets anywhere in the process take
 * colours and sizes from it by class name. Fixed colours are written as bytes, such as 0.66 * 255
 * = 168 for the green channel of the green light, while names such as @theme_bg_color are resolved
 * through the current theme. The pending light is the theme foreground at 0.55, and the disabled
 * one is 0.55 * 0.45, rounded to 0.25. installStyle() has to succeed once before the classes built
 * by statusClass() have any visible effect.
 */
#include "ui/window/style.hpp"

#include <gdkmm/display.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/window.h>
#include <gtkmm/stylecontext.h>

#ifndef MORVELA_UI_RESOURCE_DIR
// Used when the build does not define the directory; the icons are then looked up in "./icons",
// relative to the working directory. The value must be a quoted string literal, because
// installStyle() joins "/icons" to it by literal concatenation.
#define MORVELA_UI_RESOURCE_DIR "."
#endif

namespace morvela::ui {

namespace {

// LightStatus colours: green (0.2, 0.66, 0.33), yellow (0.98, 0.74, 0.02), red (0.92, 0.26,
// 0.21); pending is the secondary foreground, disabled the secondary foreground at 0.45.
constexpr const char* kCss = R"css(
.morvela-tabstrip { background-color: rgb(10, 31, 102); color: white; }
.morvela-tabstrip button { color: white; }
.morvela-tabstrip button:disabled { color: alpha(white, 0.35); }
.morvela-tabstrip scrolledwindow, .morvela-tabstrip viewport { background: transparent; }
.morvela-tab { color: alpha(white, 0.9); background-color: alpha(white, 0.1);
  border-radius: 8px 8px 0 0; font-size: 0.88em; }
.morvela-tab button { color: alpha(white, 0.9); min-width: 20px; min-height: 24px; padding: 0; }
.morvela-tab.selected { color: black; background-color: white; }
.morvela-tab.selected button { color: black; }
.morvela-tab spinner { color: inherit; }

.morvela-bar { background-color: @theme_bg_color; }
.morvela-divider-bottom { border-bottom: 1px solid @borders; }
.morvela-bookmark > button { min-height: 20px; padding: 0 6px; }

.morvela-address-pill { background-color: alpha(@theme_base_color, 0.7);
  border: 1px solid alpha(@theme_fg_color, 0.25); border-radius: 16px; min-height: 30px; }
.morvela-address-pill entry, .morvela-address-pill text { background: transparent; border: none;
  box-shadow: none; outline: none; min-height: 0; }
.morvela-address-pill button { min-height: 0; min-width: 0; padding: 2px; }

.morvela-progress-strip { background-color: alpha(rgb(0, 122, 255), 0.06); }
.morvela-ai-banner { background-color: alpha(rgb(0, 122, 255), 0.08); font-size: 0.88em; }
.morvela-webcontent { background-color: white; }
.morvela-statusbar { font-size: 0.8em; }
.morvela-statusbar button, .morvela-statusbar menubutton > button { min-height: 0; padding: 0 4px; }
.morvela-caption { font-size: 0.88em; }
.morvela-secondary { opacity: 0.6; }

.morvela-veritaglass { color: rgb(0, 122, 255); font-size: 11px; font-weight: bold; }
.morvela-chip { font-size: 0.88em; min-height: 24px; padding: 0 8px; }
.morvela-dot { min-width: 8px; min-height: 8px; border-radius: 50%; }
.morvela-dot-large { min-width: 16px; min-height: 16px; border-radius: 50%; }
.status-green { background-color: rgb(51, 168, 84); }
.status-yellow { background-color: rgb(250, 189, 5); }
.status-red { background-color: rgb(235, 66, 54); }
.status-pending { background-color: alpha(@theme_fg_color, 0.55); }
.status-disabled { background-color: alpha(@theme_fg_color, 0.25); }
.text-status-green { color: rgb(51, 168, 84); }
.text-status-yellow { color: rgb(250, 189, 5); }
.text-status-red { color: rgb(235, 66, 54); }
.text-status-pending { color: alpha(@theme_fg_color, 0.55); }
.text-status-disabled { color: alpha(@theme_fg_color, 0.25); }

.morvela-red { color: rgb(235, 66, 54); }
.morvela-orange { color: rgb(255, 149, 0); }
.morvela-yellow { color: rgb(250, 189, 5); }
.morvela-blue { color: rgb(0, 122, 255); }

.morvela-startpage { background-color: white; color: black; }
.morvela-startpage label { color: black; }
.morvela-startpage entry { background-color: white; color: black;
  border: 1px solid rgba(0, 0, 0, 0.25); border-radius: 6px; }
.morvela-startpage entry text { color: black; }
.morvela-startpage entry text placeholder { color: rgba(0, 0, 0, 0.45); }
.morvela-start-prompt { font-size: 1.35em; color: rgba(0, 0, 0, 0.7); }
.morvela-start-default { font-size: 0.88em; color: rgba(0, 0, 0, 0.6); }
.morvela-provider { font-size: 12px; font-weight: 600; min-width: 78px; min-height: 36px;
  padding: 0; color: rgba(0, 0, 0, 0.8); background: rgba(128, 128, 128, 0.06);
  border: 1px solid rgba(128, 128, 128, 0.25); border-radius: 7px; box-shadow: none; }
.morvela-provider label { color: inherit; }
.morvela-provider.current { color: rgb(0, 122, 255); background: rgba(0, 122, 255, 0.12); }
.morvela-startpage button.suggested-action { background: rgb(0, 122, 255); color: white;
  border: none; box-shadow: none; }
.morvela-startpage button.suggested-action label { color: white; }
.morvela-startpage button.suggested-action:disabled { background: rgba(0, 0, 0, 0.06);
  border: 1px solid rgba(0, 0, 0, 0.15); }
.morvela-startpage button.suggested-action:disabled label { color: rgba(0, 0, 0, 0.35); }

.morvela-alarm { background-color: @theme_bg_color; }
.morvela-alarm-icon { color: rgb(235, 66, 54); }
.morvela-alarm-title { font-size: 26pt; font-weight: bold; }
.morvela-alarm-message { font-size: 15pt; }
.morvela-alarm-list { background-color: alpha(rgb(235, 66, 54), 0.08); border-radius: 10px; }
.morvela-mono { font-family: monospace; }

.morvela-sheet-title { font-size: 17pt; font-weight: bold; }
.morvela-sheet-number { font-size: 15pt; font-feature-settings: "tnum"; }
.morvela-tnum { font-feature-settings: "tnum"; }
progressbar.tint-red > trough > progress { background-color: rgb(235, 66, 54); }
progressbar.tint-orange > trough > progress { background-color: rgb(255, 149, 0); }
progressbar.tint-green > trough > progress { background-color: rgb(51, 168, 84); }
)css";

}  // namespace

// Can be called repeatedly: after the first success it returns at once, so the provider and the
// icon path are not added twice. Call it on the GTK thread after GTK has been initialised.
void installStyle() {
    static bool installed = false;
    if (installed) return;
    auto display = Gdk::Display::get_default();
    // Without a display nothing is installed and the flag stays false, so a later call can still
    // do the work.
    if (!display) return;
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(kCss);
    // Application priority places these rules above the theme's and below the user's own gtk.css.
    // The display keeps its own reference to the provider, so the local one may go out of scope.
    Gtk::StyleContext::add_provider_for_display(display, provider,
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The application's own icon, for the window and the tab strip.
    Gtk::IconTheme::get_for_display(display)->add_search_path(MORVELA_UI_RESOURCE_DIR "/icons");
    // The name is looked up in the icon theme, which is why the search path is added for it above.
    // It applies to windows that set no icon name of their own.
    Gtk::Window::set_default_icon_name("com.ambertholm.morvela");
    installed = true;
}

// The suffix is the text from rawValue(), so that text and the rule names in kCss must stay in
// step: "green" gives "status-green". GTK ignores an unknown class without an error, so a mismatch
// would only show as a dot with no background.
std::string statusClass(LightStatus status) { return "status-" + std::string(rawValue(status)); }

}  // namespace morvela::ui
