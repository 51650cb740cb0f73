/*
 * Draws the store's bookmarks as a row of menu buttons and rebuilds that row only when the list or
 * the language differs from what it last drew. The window calls BookmarksBar::update during its
 * refreshes while the bar is visible. A BookmarkMenu does not touch the row itself: its actions go
 * to the window's store, and the row follows at a later update.
 */
#include "ui/window/bookmarks_bar.hpp"

#include <glibmm/main.h>

#include "ui/window/browser_view.hpp"
#include "ui/window/ui_text.hpp"

namespace morvela {

BookmarkMenu::BookmarkMenu(BrowserView& view, BookmarkItem item)
    : view_(view), item_(std::move(item)) {
    star_.set_from_icon_name(ui::icon::starFilled);
    star_.add_css_class("morvela-yellow");
    title_.set_text(item_.title);
    title_.set_use_markup(false);
    title_.set_single_line_mode(true);
    box_.append(star_);
    box_.append(title_);
    set_child(box_);
    set_has_frame(false);
    add_css_class("morvela-caption");
    // Small enough for the 28-point bar (a standard button is taller).
    add_css_class("morvela-bookmark");
    set_valign(Gtk::Align::CENTER);
    set_tooltip_text(item_.url);

    actions_ = Gio::SimpleActionGroup::create();
    actions_->add_action("open", [this] { openHere(); });
    actions_->add_action("open-new-tab", [this] { openInNewTab(); });
    actions_->add_action("delete", [this] { remove(); });
    // The group name is the prefix in "bookmark.open". Each button carries its own group, so the
    // same action name in several menus reaches the item of the button that was opened.
    insert_action_group("bookmark", actions_);
    menu_ = Gio::Menu::create();
    set_menu_model(menu_);
}

// The entries exist only after this call, so a new menu needs it once. It refills the model the
// button already holds.
void BookmarkMenu::setLanguage(const std::string& language) {
    menu_->remove_all();
    auto openSection = Gio::Menu::create();
    openSection->append(ui::escapeMnemonic(ui::text(language, "Open")), "bookmark.open");
    openSection->append(ui::escapeMnemonic(ui::text(language, "Open in New Tab")), "bookmark.open-new-tab");
    menu_->append_section(openSection);
    auto deleteSection = Gio::Menu::create();
    deleteSection->append(ui::escapeMnemonic(ui::text(language, "Delete")), "bookmark.delete");
    menu_->append_section(deleteSection);
}

void BookmarkMenu::openHere() { view_.store()->open(item_.url); }

void BookmarkMenu::openInNewTab() {
    // A stored address that does not parse opens no tab.
    if (auto url = Url::parse(item_.url)) view_.store()->addTab(*url);
}

void BookmarkMenu::remove() {
    // Runs from this menu's own action: the bar rebuilds (and deletes this menu) on a later turn.
    view_.store()->bookmarks->remove(item_.id);
}

BookmarksBar::BookmarksBar(BrowserView& view) : view_(view) {
    add_css_class("morvela-bar");
    add_css_class("morvela-divider-bottom");
    // EXTERNAL shows no scrollbar yet lets the row be wider than the window; NEVER would force the
    // bar to the row's full width.
    set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::NEVER);
    set_has_frame(false);
    set_size_request(-1, 28);
    row_.set_margin_start(12);
    row_.set_margin_end(12);
    row_.set_valign(Gtk::Align::CENTER);
    hint_.add_css_class("morvela-caption");
    hint_.add_css_class("dim-label");
    row_.append(hint_);
    set_child(row_);
}

std::vector<BookmarkMenu*> BookmarksBar::menus() const {
    std::vector<BookmarkMenu*> out;
    for (const auto& m : menus_) out.push_back(m.get());
    return out;
}

void BookmarksBar::update() {
    const auto& items = view_.store()->bookmarks->items.get();
    const std::string language = view_.language();
    hint_.set_text(ui::text(language, "Add bookmarks with Ctrl+D"));
    hint_.set_visible(items.empty());
    if (items == shown_ && language == language_) return;
    shown_ = items;
    language_ = language;
    for (auto& m : menus_) row_.remove(*m);
    // Keep the old menus alive until the next turn: one of them may be running its action.
    auto retired = std::make_shared<std::vector<std::unique_ptr<BookmarkMenu>>>(std::move(menus_));
    // The empty callback holds the last reference once update returns, so the old buttons are
    // destroyed when the idle turn has run it.
    Glib::signal_idle().connect_once([retired] {});
    menus_.clear();
    for (const auto& item : items) {
        auto menu = std::make_unique<BookmarkMenu>(view_, item);
        menu->setLanguage(language);
        row_.append(*menu);
        menus_.push_back(std::move(menu));
    }
}

}  // namespace morvela
