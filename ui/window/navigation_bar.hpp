// The second row of a browser window: back, forward, reload or stop, home, the address pill
// (site-security button, address field, bookmark star), the AI workspace button, the screen
// protection control, the media-blocking toggle, the zoom badge, the settings button and the
// window menu. Every control acts on the tab that is active when it is used.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>

#include <optional>
#include <string>

namespace morvela {

class BrowserView;
class ScreenProtectionButton;

// The zoom badge's text for a zoom factor, or nothing when the badge is not shown
// (|zoom - 1| <= 0.01). The percentage is zoom x 100 truncated after adding 1e-9, so binary
// rounding never shows 0.45 as 44%.
std::optional<std::string> zoomBadgeText(double zoom);

class NavigationBar : public Gtk::Box {
public:
    explicit NavigationBar(BrowserView& view);

    void update();
    void focusAddress();

    Gtk::Button& backButton() { return back_; }
    Gtk::Button& forwardButton() { return forward_; }
    Gtk::Button& reloadButton() { return reload_; }
    Gtk::Button& homeButton() { return home_; }
    Gtk::Button& siteButton() { return site_; }
    Gtk::Entry& addressField() { return address_; }
    Gtk::Button& starButton() { return star_; }
    Gtk::Button& workspaceButton() { return workspace_; }
    Gtk::Button& mediaButton() { return media_; }
    Gtk::Button& zoomBadge() { return zoom_; }
    Gtk::Button& settingsButton() { return settings_; }
    Gtk::MenuButton& menuButton() { return menu_; }
    // Icon names shown now, for tests.
    std::string reloadIcon() const { return reloadIcon_; }
    std::string siteIcon() const { return siteIcon_; }
    std::string starIcon() const { return starIcon_; }
    std::string mediaIcon() const { return mediaIcon_; }
    bool mediaSelected() const { return mediaSelected_; }
    ScreenProtectionButton& screenProtectionButton() { return *screenProtection_; }

private:
    void toggleMedia();

    BrowserView& view_;
    Gtk::Button back_, forward_, reload_, home_;
    Gtk::Box pill_{Gtk::Orientation::HORIZONTAL, 7};
    Gtk::Button site_;
    Gtk::Image siteImage_;
    Gtk::Entry address_;
    Gtk::Button star_;
    Gtk::Image starImage_;
    Gtk::Button workspace_;
    Gtk::Box workspaceBox_{Gtk::Orientation::HORIZONTAL, 4};
    Gtk::Image workspaceImage_;
    Gtk::Label workspaceLabel_;
    ScreenProtectionButton* screenProtection_ = nullptr;
    bool mediaSelected_ = false;
    Gtk::Button media_;
    Gtk::Box mediaBox_{Gtk::Orientation::HORIZONTAL, 4};
    Gtk::Image mediaImage_;
    Gtk::Label mediaLabel_;
    Gtk::Button zoom_;
    Gtk::Button settings_;
    Gtk::MenuButton menu_;
    std::string reloadIcon_, siteIcon_, starIcon_, mediaIcon_;
};

}  // namespace morvela
