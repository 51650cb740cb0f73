/*
 * Lays out the window's toolbar and keeps it in step with the store and its active tab. The
 * constructor creates and connects the widgets once; clicks then run window actions or change the
 * store or the tab's engine. Nothing is redrawn from the click handlers: update() reads the
 * resulting state back and writes it to the widgets, so it must run after a change of tab, page
 * state or language. It can run often, because it compares with what is already shown before the
 * costlier changes.
 */
#include "ui/window/navigation_bar.hpp"

#include <cmath>

#include "core/app_language.hpp"
#include "ui/window/widget_helpers.hpp"
#include "ui/window/browser_view.hpp"
#include "ui/window/engine_bridge.hpp"
#include "protection/gtk/privacy_control_style.hpp"
#include "protection/gtk/screen_protection_controls.hpp"
#include "ui/window/ui_text.hpp"

namespace morvela {

std::optional<std::string> zoomBadgeText(double zoom) {
    // Within 0.01 of 1.0 there is no badge, so 1.005 shows none. The negated comparison also
    // returns nothing for NaN, which would otherwise reach the conversion to long.
    if (!(std::fabs(zoom - 1.0) > 0.01)) return std::nullopt;
    // The small addition makes up for binary rounding: 1.15 * 100.0 comes out just under 115 and
    // would be cut to 114, while with it the result is 115. Real fractions are still dropped, so
    // 1.258 gives 125.
    return ui::percentText(static_cast<long>(std::trunc(zoom * 100.0 + 1e-9)));
}

namespace {
void setupNavButton(Gtk::Button& b) {
    b.set_has_frame(false);
    b.set_size_request(24, 24);
    b.set_valign(Gtk::Align::CENTER);
    // A click leaves the keyboard focus where it was, for instance in the page or the address
    // field.
    b.set_focus_on_click(false);
}

// `shown` remembers the last name given to this image. Each image needs a string of its own and
// must be changed only through here, or a needed change would be skipped.
void setIcon(Gtk::Image& image, std::string& shown, const char* name) {
    if (shown == name) return;
    shown = name;
    image.set_from_icon_name(name);
}

}  // namespace

NavigationBar::NavigationBar(BrowserView& view)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 7), view_(view) {
    add_css_class("morvela-bar");
    set_size_request(-1, 46);
    set_margin_start(0);
    // Horizontal padding of 10 inside the bar's background.
    back_.set_margin_start(10);

    // The order of this list is the order of the buttons on screen.
    for (auto* b : {&back_, &forward_, &reload_, &home_}) {
        setupNavButton(*b);
        append(*b);
    }
    back_.set_icon_name(ui::icon::back);
    forward_.set_icon_name(ui::icon::forward);
    reload_.set_icon_name(ui::icon::reload);
    // Has to match the icon just set, as update() touches the button only when the two differ.
    reloadIcon_ = ui::icon::reload;
    home_.set_icon_name(ui::icon::home);

    // The same commands as the menu bar's, on this window.
    back_.signal_clicked().connect([this] { view_.activate_action("win.back"); });
    forward_.signal_clicked().connect([this] { view_.activate_action("win.forward"); });
    reload_.signal_clicked().connect([this] { view_.activate_action("win.reload"); });
    home_.signal_clicked().connect([this] { view_.activate_action("win.home"); });

    // The address pill.
    pill_.add_css_class("morvela-address-pill");
    pill_.set_hexpand(true);
    pill_.set_valign(Gtk::Align::CENTER);
    pill_.set_size_request(-1, 32);
    site_.set_has_frame(false);
    site_.set_child(siteImage_);
    site_.set_margin_start(11);
    site_.set_valign(Gtk::Align::CENTER);
    site_.set_focus_on_click(false);
    site_.signal_clicked().connect([this] { view_.store()->sheet = PresentedSheet::siteInfo; });
    address_.set_has_frame(false);
    address_.set_hexpand(true);
    address_.set_valign(Gtk::Align::CENTER);
    address_.set_width_chars(8);
    // Fires for typing and also for the set_text() in update(). Both sides write only when the
    // texts differ, which keeps the field and the store from setting each other off in a loop.
    address_.signal_changed().connect([this] {
        auto store = view_.store();
        const std::string text = address_.get_text();
        if (text != store->addressText.get()) store->addressText = text;
    });
    // navigate() is given no text: it relies on the handler above having already copied each edit
    // into the store.
    address_.signal_activate().connect([this] { view_.store()->navigate(); });
    star_.set_has_frame(false);
    star_.set_child(starImage_);
    star_.set_margin_end(11);
    star_.set_valign(Gtk::Align::CENTER);
    star_.set_focus_on_click(false);
    star_.signal_clicked().connect([this] { view_.activate_action("win.toggle-bookmark"); });
    pill_.append(site_);
    pill_.append(address_);
    pill_.append(star_);
    append(pill_);

    // The AI workspace.
    workspaceImage_.set_from_icon_name(ui::icon::person);
    workspaceBox_.append(workspaceImage_);
    workspaceBox_.append(workspaceLabel_);
    workspace_.set_child(workspaceBox_);
    workspace_.set_valign(Gtk::Align::CENTER);
    workspace_.signal_clicked().connect([this] { view_.activate_action("win.workspace"); });
    append(workspace_);

    // Managed, so the bar it is appended to owns it and the pointer needs no delete. The language
    // given here is only the first one; update() passes on later changes.
    screenProtection_ = Gtk::make_managed<ScreenProtectionButton>(view_.language(), /*compact=*/true);
    screenProtection_->set_valign(Gtk::Align::CENTER);
    append(*screenProtection_);

    // Media blocking, drawn like the privacy controls.
    mediaBox_.append(mediaImage_);
    mediaBox_.append(mediaLabel_);
    media_.set_child(mediaBox_);
    PrivacyControlStyle::apply(media_, false, PrivacyControlStyle::blue);
    media_.set_valign(Gtk::Align::CENTER);
    media_.signal_clicked().connect([this] { toggleMedia(); });
    append(media_);

    zoom_.add_css_class("morvela-caption");
    zoom_.set_valign(Gtk::Align::CENTER);
    // Stays hidden until update() finds a zoom that needs a badge.
    zoom_.set_visible(false);
    // Sets the page back to 100%. The badge is not hidden here; it goes at an update() that finds
    // the tab's zoom back near 1.0.
    zoom_.signal_clicked().connect([this] {
        auto tab = view_.store()->activeTab();
        if (!tab) return;
        if (auto engine = tab->engine()) engine->setZoom(1.0);
    });
    append(zoom_);

    settings_.set_icon_name(ui::icon::settings);
    settings_.set_has_frame(false);
    settings_.set_size_request(28, 28);
    settings_.set_valign(Gtk::Align::CENTER);
    settings_.signal_clicked().connect([this] { view_.activate_action("win.browser-settings"); });
    append(settings_);

    menu_.set_icon_name(ui::icon::more);
    menu_.set_has_frame(false);
    menu_.set_size_request(30, 24);
    menu_.set_valign(Gtk::Align::CENTER);
    menu_.set_margin_end(10);
    append(menu_);
}

// Does nothing without a tab or an engine. The request is the opposite of the tab's flag, so a
// second click before that flag has changed asks for the same state again rather than undoing the
// first.
void NavigationBar::toggleMedia() {
    auto tab = view_.store()->activeTab();
    if (!tab) return;
    auto engine = tab->engine();
    if (!engine) return;
    // The engine writes the tab's flag once blocking is in place and reloads the page; only
    // then does the toggle change its look.
    engine->setMediaDisabled(!tab->mediaDisabled.get(), [] {});
}

void NavigationBar::focusAddress() { address_.grab_focus(); }

// Copies the state of the store and its active tab into the widgets. There may be no tab: back and
// forward are then disabled, the warning icon shows, media counts as not blocked and the zoom
// badge is hidden.
void NavigationBar::update() {
    auto store = view_.store();
    auto tab = store->activeTab();
    const std::string language = view_.language();

    back_.set_sensitive(tab && tab->canGoBack.get());
    forward_.set_sensitive(tab && tab->canGoForward.get());
    // One button serves both purposes: it shows stop while the tab is loading and reload
    // otherwise.
    const char* reloadIcon = tab && tab->isLoading.get() ? ui::icon::stop : ui::icon::reload;
    if (reloadIcon_ != reloadIcon) {
        reloadIcon_ = reloadIcon;
        reload_.set_icon_name(reloadIcon);
    }

    // Decided by the scheme alone: https gets the lock, while http, any other scheme or no tab
    // gets the warning.
    const bool secure = tab && tab->url->scheme() == "https";
    setIcon(siteImage_, siteIcon_, secure ? ui::icon::lock : ui::icon::warning);
    ui::setClass(siteImage_, "morvela-secondary", secure);
    ui::setClass(siteImage_, "morvela-orange", !secure);
    ui::setTooltip(site_, ui::text(language, "Site security information"));

    // Setting the text again on each update would lose the cursor position and selection while the
    // user types. raw() compares the exact bytes, whereas comparing as ustring would follow the
    // locale's collation.
    if (address_.get_text().raw() != store->addressText.get()) {
        address_.set_text(store->addressText.get());
    }
    address_.set_placeholder_text(ui::text(language, "Search or enter address"));

    // Without a tab the lookup gets an empty optional instead of an address.
    const bool bookmarked = store->bookmarks->contains(tab ? std::optional<Url>(tab->url.get()) : std::nullopt);
    setIcon(starImage_, starIcon_, bookmarked ? ui::icon::starFilled : ui::icon::starEmpty);
    ui::setClass(starImage_, "morvela-yellow", bookmarked);
    ui::setClass(starImage_, "morvela-secondary", !bookmarked);
    ui::setTooltip(star_, ui::text(language, "Bookmark this page (Ctrl+D)"));

    workspaceLabel_.set_text(tr(language, "AI Workspace", "ИИ-пространство"));
    ui::setTooltip(workspace_, tr(language, "Open the AI workspace: fill page forms and draft comments",
                                  "Открыть ИИ-пространство: заполнение форм и черновики комментариев"));

    ui::setTooltip(*screenProtection_, tr(language, "Screen protection", "Защита экрана"));
    screenProtection_->setLanguage(language);

    const bool mediaOff = tab && tab->mediaDisabled.get();
    setIcon(mediaImage_, mediaIcon_, mediaOff ? ui::icon::mediaBlocked : ui::icon::mediaOn);
    mediaLabel_.set_text(tr(language, "Media", "Медиа"));
    // The style is applied again only when the flag has changed since the last update; the
    // accessible texts below are written each time, since they also depend on the language.
    if (mediaOff != mediaSelected_) {
        mediaSelected_ = mediaOff;
        PrivacyControlStyle::apply(media_, mediaOff, PrivacyControlStyle::blue);
    }
    ui::setAccessibleLabel(media_, tr(language, "Media blocking", "Блокировка медиа"));
    ui::setAccessibleDescription(media_, mediaOff ? tr(language, "Enabled", "Включена")
                                                  : tr(language, "Disabled", "Выключена"));
    ui::setAccessiblePressed(media_, mediaOff);

    const auto badge = tab ? zoomBadgeText(tab->zoom.get()) : std::nullopt;
    zoom_.set_visible(badge.has_value());
    // A hidden badge keeps its old label, which is replaced here when a badge with another text is
    // due.
    if (badge && zoom_.get_label().raw() != *badge) zoom_.set_label(*badge);

    const std::string settingsText = tr(language, "Browser settings", "Настройки браузера");
    ui::setTooltip(settings_, settingsText);
    ui::setAccessibleLabel(settings_, settingsText);

    // Setting a model makes the button build a new popover, which would close a menu the user has
    // open, so it is done only when the window has a different model.
    if (menu_.get_menu_model() != view_.windowMenu()) menu_.set_menu_model(view_.windowMenu());
}

}  // namespace morvela
