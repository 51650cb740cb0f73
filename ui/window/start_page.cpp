/*
 * Supplies the two brand images and builds the start page, a header of provider buttons above a
 * query field. A provider click changes the session's provider and opens its home address, while
 * the query field and its button both go through submit() to the store's navigation. update()
 * brings texts and the highlighted provider in line with the store and leaves the typed query
 * alone; resetQuery() clears it. The images are created on first use and shared for the life of
 * the process.
 */
#include "ui/window/start_page.hpp"

#include <gdkmm/display.h>
#include <gtkmm/icontheme.h>

#include <glib.h>

#include "core/app_language.hpp"
#include "core/browser_store.hpp"

#ifndef MORVELA_UI_RESOURCE_DIR
// Without a directory from the build, the logo is looked up relative to the current working
// directory.
#define MORVELA_UI_RESOURCE_DIR "."
#endif

namespace morvela {

namespace {
constexpr const char* kAppIconName = "com.ambertholm.morvela";

// An empty string counts as blank too, since the search then finds nothing. Only these ASCII
// characters are whitespace here, so a no-break space counts as text.
bool isBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}
}  // namespace

Glib::RefPtr<Gdk::Paintable> NativeBrand::logo() {
    // The static runs the loader once, so the outcome is fixed at the first call: a file that
    // appears later is not picked up.
    static Glib::RefPtr<Gdk::Paintable> image = [] {
        const std::string path = std::string(MORVELA_UI_RESOURCE_DIR) + "/logo_morvela.png";
        GError* error = nullptr;
        GdkTexture* texture = gdk_texture_new_from_filename(path.c_str(), &error);
        // The wrapper takes over the reference returned by the loader, so no unref may follow.
        if (texture) return Glib::RefPtr<Gdk::Paintable>(Glib::wrap(GDK_PAINTABLE(texture)));
        // A failed load leaves an allocated error behind, which must be freed before falling back.
        g_clear_error(&error);
        // A blank (transparent) 100 x 100 image.
        auto bytes = Glib::Bytes::create(std::string(100 * 100 * 4, '\0').data(), 100 * 100 * 4);
        // The stride is 100 pixels x 4 bytes = 400, and 100 rows make the 40000 bytes allocated
        // above. The texture keeps its own reference to the bytes, so the local one may go.
        GdkTexture* blank = gdk_memory_texture_new(100, 100, GDK_MEMORY_R8G8B8A8,
                                                   bytes->gobj(), 100 * 4);
        return Glib::RefPtr<Gdk::Paintable>(Glib::wrap(GDK_PAINTABLE(blank)));
    }();
    return image;
}

Glib::RefPtr<Gdk::Paintable> NativeBrand::tabLogo() {
    // The return type is written out because the branches return different pointer types, which a
    // lambda cannot deduce. A fallback is cached as well, so a first call before a display exists
    // settles on the logo for good.
    static Glib::RefPtr<Gdk::Paintable> image = []() -> Glib::RefPtr<Gdk::Paintable> {
        auto display = Gdk::Display::get_default();
        if (display) {
            auto theme = Gtk::IconTheme::get_for_display(display);
            // The check comes first because a lookup of an unknown name returns a "missing image"
            // icon instead of null, and the logo would then not be used.
            if (theme && theme->has_icon(kAppIconName)) {
                return theme->lookup_icon(kAppIconName, 30, 1);
            }
        }
        return logo();
    }();
    return image;
}

// ----- header -----------------------------------------------------------------------------

StartPageHeader::StartPageHeader(BrowserStore& store)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 26), store_(store) {
    set_halign(Gtk::Align::CENTER);
    logo_.set_paintable(NativeBrand::logo());
    // Shrinking keeps a large image from forcing its own size on the page, and CONTAIN keeps its
    // proportions: a square logo in a 340 x 210 area is drawn 210 x 210.
    logo_.set_can_shrink(true);
    logo_.set_content_fit(Gtk::ContentFit::CONTAIN);
    logo_.set_size_request(340, 210);
    logo_.set_halign(Gtk::Align::CENTER);
    prompt_.add_css_class("morvela-start-prompt");
    prompt_.set_use_markup(false);
    row_.set_halign(Gtk::Align::CENTER);
    for (auto p : kAllSessionProviders) {
        // The provider's enum value is the index, so the values must stay within the nine buttons
        // of the array.
        auto& b = providers_[static_cast<int>(p)];
        b.set_label(displayName(p));
        b.add_css_class("morvela-provider");
        b.set_size_request(78, 36);
        b.set_has_frame(false);
        b.signal_clicked().connect([this, p] {
            // The provider is stored before navigating, so the navigation already runs with the
            // new choice in place.
            store_.sessionSearch->provider = p;
            store_.navigate(home(p).absoluteString());
        });
        row_.append(b);
    }
    append(logo_);
    append(prompt_);
    append(row_);
}

void StartPageHeader::update() {
    const std::string language = store_.settings->browserLanguage.get();
    prompt_.set_text(tr(language, "Choose for this browser session",
                        "Выберите для текущей сессии браузера"));
    const auto current = store_.sessionSearch->provider.get();
    // Goes through all the buttons instead of remembering the last one, so the highlight is also
    // right when the provider was changed elsewhere.
    for (auto p : kAllSessionProviders) {
        auto& b = providers_[static_cast<int>(p)];
        if (p == current) {
            b.add_css_class("current");
        } else {
            b.remove_css_class("current");
        }
    }
}

// ----- page -------------------------------------------------------------------------------

StartPageView::StartPageView(BrowserStore& store)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 26), store_(store), header_(store) {
    add_css_class("morvela-startpage");
    set_margin(0);
    set_hexpand(true);
    set_vexpand(true);
    // The page's padding of 30 is inside its white background.
    for (auto* w : std::initializer_list<Gtk::Widget*>{&topSpace_, &header_, &queryRow_,
                                                       &sessionDefault_, &bottomSpace_, &footerSpace_}) {
        w->set_margin_start(30);
        w->set_margin_end(30);
    }
    // The top and bottom spacers share the spare height, which holds the content near the middle
    // of the page. The footer spacer keeps its 35 pixels below them.
    topSpace_.set_vexpand(true);
    topSpace_.set_margin_top(30);
    bottomSpace_.set_vexpand(true);
    footerSpace_.set_size_request(-1, 35);
    footerSpace_.set_margin_bottom(30);

    queryRow_.set_halign(Gtk::Align::CENTER);
    queryRow_.set_size_request(590, -1);
    query_.set_hexpand(true);
    // Keeps the button in step with typing and pasting alike: "  " leaves it off, " a" turns it
    // on.
    query_.signal_changed().connect([this] {
        open_.set_sensitive(!isBlank(query_.get_text()));
    });
    query_.signal_activate().connect([this] { submit(); });
    open_.add_css_class("suggested-action");
    // The field starts empty and no change has been signalled yet, so the initial state is set by
    // hand.
    open_.set_sensitive(false);
    open_.signal_clicked().connect([this] { submit(); });
    queryRow_.append(query_);
    queryRow_.append(open_);

    sessionDefault_.add_css_class("morvela-start-default");
    sessionDefault_.set_use_markup(false);

    append(topSpace_);
    append(header_);
    append(queryRow_);
    append(sessionDefault_);
    append(bottomSpace_);
    append(footerSpace_);
}

// The text goes to the store as typed, without trimming, and what to open is decided there.
void StartPageView::submit() { store_.navigate(std::string(query_.get_text())); }

void StartPageView::resetQuery() {
    query_.set_text("");
    // Set directly, so the result does not depend on a change signal when the field was already
    // empty.
    open_.set_sensitive(false);
}

void StartPageView::update() {
    header_.update();
    const std::string language = store_.settings->browserLanguage.get();
    const auto provider = store_.sessionSearch->provider.get();
    // The placeholder follows the kind of provider, so it must be set again after a provider
    // change as well as after a language change.
    query_.set_placeholder_text(isAI(provider) ? tr(language, "Question for AI", "Вопрос для ИИ")
                                               : tr(language, "Search the web", "Поиск в интернете"));
    open_.set_label(tr(language, "Open", "Открыть"));
    sessionDefault_.set_text(tr(language, "Session default: ", "По умолчанию в сессии: ") +
                             displayName(provider));
}

}  // namespace morvela
