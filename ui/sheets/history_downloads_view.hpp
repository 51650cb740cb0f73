// The window's history and downloads sheets. The history sheet lists the visited pages with a
// search field, opens an entry in the active tab, deletes single entries and clears the whole
// history; the downloads sheet lists the session's downloads, opens a finished file or shows it
// in the file manager, and removes the entries that have ended. Both show the window's services
// as they change; the history sheet keeps only its search text.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/listitem.h>
#include <gtkmm/listview.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stringlist.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/bookmarks_history.hpp"
#include "core/download_service.hpp"
#include "platform/observable.hpp"
#include "ui/sheets/sheet_window.hpp"

namespace morvela {

class BrowserStore;

class HistoryView : public SheetView {
public:
    explicit HistoryView(const std::shared_ptr<BrowserStore>& store);
    ~HistoryView() override;

    void update(BrowserView& view) override;
    // Redraws from the store's history in `language`.
    void show(const std::string& language);
    std::string title(const std::string& language) const override;
    int width() const override { return 760; }
    int height() const override { return 520; }
    Gtk::Widget* defaultWidget() override { return &footer_.closeButton(); }

    // The entries the list shows, in the history's order.
    std::vector<HistoryItem> filtered() const;

    // The row actions, by position in the shown list.
    void openEntry(std::size_t position);
    void removeEntry(std::size_t position);
    void clearHistory();

    // For tests.
    Gtk::Entry& searchField() { return search_; }
    Gtk::ListView& list() { return list_; }
    Gtk::Button& clearButton() { return clear_; }
    SheetFooter& footer() { return footer_; }
    std::string headerTitle() const { return titleLabel_.get_text(); }
    const std::vector<HistoryItem>& shownEntries() const { return shown_; }
    // The time text of each row drawn now, with the title it belongs to.
    std::vector<std::pair<std::string, std::string>> drawnTimes() const;

private:
    struct Row;
    void refilter();
    void refreshTimes();
    void drawTime(Row& row);

    // Declared before the list, so they outlive it: the list's rows call back into them while
    // the list is torn down.
    std::weak_ptr<BrowserStore> store_;
    std::string language_ = "en";
    std::vector<HistoryItem> all_;
    std::vector<HistoryItem> shown_;
    std::string shownLanguage_;
    std::map<Gtk::ListItem*, std::unique_ptr<Row>> rows_;  // every row set up by the list

    Gtk::Box header_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Label titleLabel_;
    Gtk::Box spacer_;
    Gtk::Entry search_;
    Gtk::ScrolledWindow scroller_;
    Glib::RefPtr<Gtk::StringList> model_;
    Gtk::ListView list_;
    SheetFooter footer_;
    Gtk::Button clear_;
    Subscription tick_;
};

class DownloadsView : public SheetView {
public:
    explicit DownloadsView(const std::shared_ptr<BrowserStore>& store);

    void update(BrowserView& view) override;
    void show(const std::string& language);
    std::string title(const std::string& language) const override;
    int width() const override { return 680; }
    int height() const override { return 440; }
    Gtk::Widget* defaultWidget() override { return &footer_.closeButton(); }

    // The actions of the item `id`; Open and Show act only on a finished download with a file.
    void openDownload(const std::string& id);
    void showDownload(const std::string& id);
    void clearFinished();

    // What a row shows, for tests.
    struct RowContent {
        std::string id;
        std::string icon;
        std::string colour;  // style class of the symbol
        std::string name;
        std::string caption;
        bool hasButtons = false;
        bool operator==(const RowContent&) const = default;
    };
    const std::vector<RowContent>& rows() const { return shownRows_; }
    static RowContent rowContent(const DownloadItem& item, const std::string& language);
    bool emptyStateShown() const { return empty_.get_visible(); }
    std::string emptyText() const { return emptyLabel_.get_text(); }
    Gtk::Button& clearButton() { return clear_; }
    SheetFooter& footer() { return footer_; }
    Gtk::ListBox& list() { return list_; }
    std::string headerTitle() const { return titleLabel_.get_text(); }

private:
    std::weak_ptr<BrowserStore> store_;
    std::string language_ = "en";
    std::vector<RowContent> shownRows_;
    bool drawn_ = false;

    Gtk::Box header_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Label titleLabel_;
    Gtk::Box empty_{Gtk::Orientation::VERTICAL, 10};
    Gtk::Image emptyImage_;
    Gtk::Label emptyLabel_;
    Gtk::ScrolledWindow scroller_;
    Gtk::ListBox list_;
    SheetFooter footer_;
    Gtk::Button clear_;
};

}  // namespace morvela
