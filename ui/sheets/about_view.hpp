// What the browser is and which version runs, with the application's two legal documents. It is
// presented as its own sheet (with Close, the default button) and embedded, compact and without
// Close, in the settings window.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <nlohmann/json.hpp>

#include <string>

#include "ui/sheets/sheet_window.hpp"

namespace morvela {

// The application's information and resources as the About view reads them.
struct AppBundle {
    // The information keys "CFBundleShortVersionString" (the version) and "CFBundleVersion"
    // (the build number).
    nlohmann::json info;
    // The folder of the application's documents ("<name>.html").
    std::string resourceDirectory;
    // The application's icon in the icon theme.
    std::string iconName;

    // This build's information and resources.
    static AppBundle main();
};

class AboutView : public SheetView {
public:
    // `compact`: embedded in the settings window (no Close, lower minimum height).
    explicit AboutView(bool compact = false, AppBundle bundle = AppBundle::main());

    // As a sheet: redraws in the window's interface language. Embedded, the host may call this
    // with its own browser window or call `show` with the language.
    void update(BrowserView& view) override;
    void show(const std::string& language);
    std::string title(const std::string& language) const override;
    int width() const override { return 420; }
    int height() const override { return compact_ ? 250 : 300; }
    Gtk::Widget* defaultWidget() override { return compact_ ? nullptr : &close_; }

    // "<version> (<build>) · Linux", "—" for a missing key.
    std::string appVersion() const;
    // Opens the application's document "<name>.html" with the default application; nothing
    // when the document does not exist.
    void openLegalDocument(const std::string& name) const;

    // For tests.
    bool compact() const { return compact_; }
    bool iconShown() const { return icon_.get_visible(); }
    std::string nameText() const { return name_.get_text(); }
    std::string taglineText() const { return tagline_.get_text(); }
    std::string descriptionText() const { return description_.get_text(); }
    std::string versionText() const { return version_.get_text(); }
    Gtk::Button& privacyButton() { return privacy_; }
    Gtk::Button& termsButton() { return terms_; }
    Gtk::Button& closeButton() { return close_; }

private:
    bool compact_;
    AppBundle bundle_;
    Gtk::Box content_{Gtk::Orientation::VERTICAL, 12};
    Gtk::Image icon_;
    Gtk::Label name_;
    Gtk::Label tagline_;
    Gtk::Label description_;
    Gtk::Label version_;
    Gtk::Box documents_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Button privacy_;
    Gtk::Button terms_;
    Gtk::Button close_;
};

}  // namespace morvela
