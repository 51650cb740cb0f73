// The start page, drawn by the window (never loaded into a web view): the logo, the nine session
// providers, a query field for the session's provider. Always drawn light. Also the window's two
// brand images.
#pragma once

#include <gdkmm/paintable.h>
#include <gdkmm/texture.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/picture.h>

#include <array>
#include <memory>
#include <string>

#include "core/session_search.hpp"

namespace morvela {

class BrowserStore;

namespace NativeBrand {
// The resource "logo_morvela" (png); a blank 100 x 100 image when it is missing or unreadable.
Glib::RefPtr<Gdk::Paintable> logo();
// The application's icon from the icon theme; the logo when the theme has none.
Glib::RefPtr<Gdk::Paintable> tabLogo();
}  // namespace NativeBrand

class StartPageHeader : public Gtk::Box {
public:
    explicit StartPageHeader(BrowserStore& store);
    void update();
    Gtk::Button& providerButton(SessionProvider p) { return providers_[static_cast<int>(p)]; }

private:
    BrowserStore& store_;
    Gtk::Picture logo_;
    Gtk::Label prompt_;
    Gtk::Box row_{Gtk::Orientation::HORIZONTAL, 8};
    std::array<Gtk::Button, 9> providers_;
};

class StartPageView : public Gtk::Box {
public:
    explicit StartPageView(BrowserStore& store);
    void update();
    // Empties the query: the start page has come into view.
    void resetQuery();

    StartPageHeader& header() { return header_; }
    Gtk::Entry& queryField() { return query_; }
    Gtk::Button& openButton() { return open_; }
    std::string sessionDefaultText() const { return sessionDefault_.get_text(); }

private:
    void submit();

    BrowserStore& store_;
    Gtk::Box topSpace_;
    StartPageHeader header_;
    Gtk::Box queryRow_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Entry query_;
    Gtk::Button open_;
    Gtk::Label sessionDefault_;
    Gtk::Box bottomSpace_;
    Gtk::Box footerSpace_;
};

}  // namespace morvela
