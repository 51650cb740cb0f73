/*
 * Lets the user tick kinds of browsing data and deletes the ticked ones in one go. Each check box
 * writes its state straight into a Choice shared with the deletion task. That task asks the store
 * to delete, and the store's completion callback removes the keys if they were chosen and then
 * closes the sheet. The texts are set apart from the layout, at construction and again on each
 * update().
 */
#include "ui/sheets/clear_data_view.hpp"

#include "core/keychain_store.hpp"
#include "ui/sheets/settings_controls.hpp"
#include "ui/sheets/sheet_task.hpp"
#include "ui/window/browser_view.hpp"
#include "ui/window/ui_text.hpp"
#include "ui/window/widget_helpers.hpp"

namespace morvela {

namespace {

const ui::RussianTable kRussian = {
    {"Clear Browsing Data", "Очистка данных браузера"},
    {"Browsing history", "История просмотров"},
    {"Cookies and site storage", "Файлы cookie и данные сайтов"},
    {"Cached files", "Кэшированные файлы"},
    {"Bookmarks", "Закладки"},
    {"Saved API keys in the system keyring", "Сохранённые API-ключи в системной связке ключей"},
    {"Open tabs are not closed.", "Открытые вкладки не закрываются."},
    {"Clear Data", "Очистить данные"},
};

}  // namespace

ClearDataView::ClearDataView(std::shared_ptr<BrowserStore> store) : store_(store) {
    set_spacing(14);
    set_margin(22);
    set_halign(Gtk::Align::FILL);

    titleLabel_.add_css_class("morvela-sheet-title");
    titleLabel_.set_use_markup(false);
    titleLabel_.set_xalign(0);
    append(titleLabel_);

    bind(history_, &Choice::history);
    bind(cookies_, &Choice::cookies);
    bind(cache_, &Choice::cache);
    bind(bookmarks_, &Choice::bookmarks);
    bind(keys_, &Choice::keys);

    ui::styleNote(note_);
    append(note_);

    buttons_.set_valign(Gtk::Align::CENTER);
    spacer_.set_hexpand(true);
    buttons_.append(spacer_);
    buttons_.append(cancel_);
    buttons_.append(clear_);
    clear_.add_css_class("destructive-action");
    cancel_.signal_clicked().connect([this] {
        if (dismiss) dismiss();
    });
    clear_.signal_clicked().connect([this] { clearData(); });
    append(buttons_);

    // Gives the controls their texts before the first update(), which redraws them in the window's
    // language.
    show("en");
}

// Ties one check box to one field of the choice and adds it to the sheet, so the order of the
// calls is the order on screen. The field sets the box first: bookmarks is false by default, so
// its box starts unticked. The handler keeps a reference to the button, which must therefore be a
// member of the sheet.
void ClearDataView::bind(Gtk::CheckButton& button, bool Choice::*field) {
    button.set_active((*choice_).*field);
    button.signal_toggled().connect([this, &button, field] { (*choice_).*field = button.get_active(); });
    append(button);
}

std::string ClearDataView::title(const std::string& language) const {
    return ui::text(language, "Clear Browsing Data", kRussian);
}

void ClearDataView::update(BrowserView& view) { show(view.language()); }

void ClearDataView::show(const std::string& language) {
    auto label = [&](auto& button, const char* english) {
        ui::setLabel(button, ui::text(language, english, kRussian));
    };
    ui::setText(titleLabel_, title(language));
    label(history_, "Browsing history");
    label(cookies_, "Cookies and site storage");
    label(cache_, "Cached files");
    label(bookmarks_, "Bookmarks");
    label(keys_, "Saved API keys in the system keyring");
    ui::setText(note_, ui::text(language, "Open tabs are not closed.", kRussian));
    label(cancel_, "Cancel");
    label(clear_, "Clear Data");
}

void ClearDataView::clearData() {
    // The task holds the choice itself and the store and the sheet only weakly: the deletion
    // runs to its end after the sheet has closed, but a closed sheet is not dismissed again.
    startSheetTask([choice = choice_, weakStore = store_, alive = std::weak_ptr<bool>(alive_), this] {
        auto store = weakStore.lock();
        // Without a store nothing is deleted, the keys included, and the sheet stays open: both
        // the key removal and the dismissal wait for the store's callback.
        if (!store) return;
        const Choice now = *choice;
        store->clearBrowsingData(now.history, now.cookies, now.cache, now.bookmarks, [choice, alive, this] {
            if (choice->keys) KeychainStore::shared().removeAll();
            // The order of this test matters: dismiss belongs to the sheet, so it may be read only
            // after alive has shown that the sheet still exists.
            if (alive.lock() && dismiss) dismiss();
        });
    });
}

}  // namespace morvela
