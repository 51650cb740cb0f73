// The telemetry viewer, history, downloads and About sheets presented over a real window: what
// they show, how they follow the window's state while open, and what their buttons do.
#include <gtest/gtest.h>

#include <gdkmm/clipboard.h>
#include <gdkmm/display.h>
#include <gtkmm/switch.h>

#include <fstream>
#include <optional>

#include "core/sheet_texts.hpp"
#include "tests/support/test_env.hpp"
#include "tests/support/transmission_sample.hpp"
#include "tests/ui/ui_harness.hpp"
#include "ui/sheets/about_view.hpp"
#include "ui/sheets/file_launch.hpp"
#include "ui/sheets/history_downloads_view.hpp"
#include "ui/sheets/telemetry_view.hpp"
#include "ui/window/hosts_alarm.hpp"

using namespace morvela;
using namespace morvela::test;
using namespace std::chrono;

namespace {

// Every widget of type T below `root`, in tree order.
template <class T>
void collect(Gtk::Widget& root, std::vector<T*>& out) {
    // The check covers `root` itself and runs before the descent, so parents come before children.
    // The cast also matches types derived from T. Matches are appended, so `out` must start empty
    // unless results are to be accumulated.
    if (auto* w = dynamic_cast<T*>(&root)) out.push_back(w);
    for (auto* child = root.get_first_child(); child; child = child->get_next_sibling()) collect(*child, out);
}

// The walk does not test visibility, so hidden labels count too, as do labels inside buttons.
// get_text() returns the plain text without markup or mnemonic underscores.
std::vector<std::string> labelTexts(Gtk::Widget& root) {
    std::vector<Gtk::Label*> labels;
    collect(root, labels);
    std::vector<std::string> out;
    for (auto* l : labels) out.push_back(l->get_text());
    return out;
}

// A label matches only as a whole: a label reading "Docs page" would not satisfy a search for
// "Docs".
bool shows(Gtk::Widget& root, const std::string& text) {
    const auto texts = labelTexts(root);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The button below `root` whose label or icon is `name`, inside the row that shows `rowText`.
Gtk::Button* buttonInRow(Gtk::Widget& root, const std::string& rowText, const std::string& name) {
    std::vector<Gtk::Button*> buttons;
    collect(root, buttons);
    for (auto* b : buttons) {
        // raw() compares the bytes. Comparing Glib::ustring values directly would go through
        // locale collation.
        if (b->get_label().raw() != name && b->get_icon_name().raw() != name) continue;
        // Only the button's immediate parent is taken as the row, so the labels must sit under the
        // same container as the button. If a row gains a nested button box, this lookup stops
        // finding it. The first match in tree order wins, and nullptr also covers rows that are
        // not drawn yet, so some callers poll for it first.
        if (auto* row = b->get_parent(); row && shows(*row, rowText)) return b;
    }
    return nullptr;
}

// Turns the asynchronous clipboard read into a blocking one. A failed read and a read that never
// answers each give their own marker text, so neither can pass for the empty report that one test
// expects.
std::string clipboardText() {
    auto clipboard = Gdk::Display::get_default()->get_clipboard();
    std::optional<std::string> text;
    clipboard->read_text_async([&](Glib::RefPtr<Gio::AsyncResult>& result) {
        try {
            text = clipboard->read_text_finish(result);
        } catch (...) {
            text = "<unreadable>";
        }
    });
    // The result of the wait is not checked here: if it gives up, `text` is still unset and the
    // fallback below reports that.
    waitUntil([&] { return text.has_value(); });
    return text.value_or("<no answer>");
}

// 2024-03-05 14:07:09 UTC
const TimePoint kMarch5 = TimePoint(seconds(1709647629));

// Pins every sample to kMarch5, so report lines can be compared as literal text. By default a
// sample is a GET without data.
TelemetryTransmission transmission(std::string id, std::string tracker, std::string target, bool afterRefusal,
                                   std::map<std::string, std::string> data = {}, std::string method = "GET") {
    return sampleTransmission(std::move(id), kMarch5, std::move(tracker), std::move(target), afterRefusal,
                              std::move(data), std::move(method));
}

// Cell 1 of a row is the tracker name. A row has six cells although the table has five columns:
// time, tracker, method, status, target and data, with the last two sharing the "Target / Data"
// column.
std::vector<std::string> trackers(const TelemetryView& sheet) {
    std::vector<std::string> out;
    for (const auto& row : sheet.rows()) out.push_back(row[1]);
    return out;
}

// Opens a sheet the way the application does, by setting the store's binding and letting the
// window react. A wrong view type makes the reference cast throw std::bad_cast, so a test fails
// instead of going on with the wrong sheet. The returned reference belongs to that one
// presentation; call this again after the sheet has closed.
template <class View>
View& presented(BrowserView& view, PresentedSheet sheet) {
    view.store()->sheet = sheet;
    settle(view);
    auto* window = view.sheetWindow();
    if (!window) throw std::runtime_error("no sheet presented");
    return dynamic_cast<View&>(window->content());
}

// Records what the sheets ask to open or show instead of launching anything.
struct Launches {
    std::vector<std::string> opened, revealed;
    // Both callbacks capture `this`, so the recorder must stay where it was built. Keep one alive
    // at a time, because a second one takes over the hooks and whichever is destroyed first resets
    // them for both.
    Launches() {
        setFileOpener([this](const std::string& p) { opened.push_back(p); });
        setFileRevealer([this](const std::string& p) { revealed.push_back(p); });
    }
    // The hooks are global and point into this object, so they have to be reset before the vectors
    // go away.
    ~Launches() {
        setFileOpener(nullptr);
        setFileRevealer(nullptr);
    }
};

}  // namespace

TEST_F(WindowTest, TelemetrySheetFollowsTheActiveTabKeepsItsFiltersAndCopiesTheShownRows) {
    auto& view = window();
    auto store = view.store();
    auto tab = addPageTab(view, "https://example.org/");
    // The two samples differ in everything checked below: tracker, method, refusal state and data.
    // Rows appear in the order of this list, without sorting.
    tab->transmissions = {
        transmission("a", "Microsoft Clarity", "https://c.clarity.ms/collect", true,
                      {{"Measurement ID (tid)", "G-1"}}, "POST"),
        transmission("b", "Google Analytics", "https://www.google-analytics.com/g/collect", false),
    };
    auto& sheet = presented<TelemetryView>(view, PresentedSheet::telemetry);
    EXPECT_EQ(view.sheetWindow()->get_title(), "Live Telemetry Viewer");
    EXPECT_EQ(sheet.headerTitle(), "Live Telemetry Viewer");
    EXPECT_EQ(sheet.columnTitles(),
              (std::vector<std::string>{"Time", "Tracker", "Method", "Status", "Target / Data"}));
    EXPECT_EQ(sheet.searchField().get_placeholder_text(), "Search");
    EXPECT_EQ(sheet.switchLabel(), "After refusal only");
    EXPECT_EQ(sheet.copyReportButton().get_label(), "Copy Report");
    EXPECT_EQ(view.sheetWindow()->get_default_widget(), &sheet.footer().closeButton());
    ASSERT_EQ(sheet.rows().size(), 2u);
    // Taken as a copy. The time cell is compared with the formatter's own result, and the
    // remaining five cells with literal text.
    const auto first = sheet.rows()[0];
    EXPECT_EQ(first[0], transmissionTimeText(kMarch5, "en"));
    EXPECT_EQ((std::vector<std::string>(first.begin() + 1, first.end())),
              (std::vector<std::string>{"Microsoft Clarity", "POST", "⚠️ BYPASS", "https://c.clarity.ms/collect",
                                        "Measurement ID (tid): G-1"}));
    // A transmission that did not follow a refusal reads "Active", and one without data leaves its
    // sixth cell empty.
    EXPECT_EQ(sheet.rows()[1][3], "Active");
    EXPECT_EQ(sheet.rows()[1][5], "");
    // The rows on screen carry those texts.
    ASSERT_TRUE(waitUntil([&] { return shows(sheet.table(), "https://www.google-analytics.com/g/collect"); }));
    EXPECT_TRUE(shows(sheet.table(), "⚠️ BYPASS"));
    EXPECT_TRUE(shows(sheet.table(), "Measurement ID (tid): G-1"));
    EXPECT_FALSE(saveSnapshot(*view.sheetWindow(), "telemetry-sheet").empty());

    // Search and switch narrow the table at once.
    sheet.searchField().set_text("CLARITY");
    // The upper-case query finds "Microsoft Clarity", so matching ignores case. Nothing settles
    // between set_text and this check: rows() has to be filtered already when set_text returns.
    EXPECT_EQ(trackers(sheet), std::vector<std::string>{"Microsoft Clarity"});
    // The remaining row is itself an after-refusal one, so the result stays the same here. The
    // switch shows its effect once "c" arrives below.
    sheet.afterRefusalSwitch().set_active(true);
    EXPECT_EQ(trackers(sheet), std::vector<std::string>{"Microsoft Clarity"});

    // A new transmission on the active tab joins the open sheet; the query and switch stay.
    tab->transmissions.modify([](auto& list) {
        // "c" matches the query but did not follow a refusal, so the switch that is still on must
        // hide it. It goes to the front, where it becomes row 0 as soon as the switch is off.
        list.insert(list.begin(), transmission("c", "Microsoft Clarity", "https://c.clarity.ms/late", false));
    });
    settle(view);
    ASSERT_NE(view.sheetWindow(), nullptr);
    // Comparing addresses proves that the open view was updated in place. A rebuilt view would
    // lose the query and the switch, and would leave `sheet` dangling.
    EXPECT_EQ(&dynamic_cast<TelemetryView&>(view.sheetWindow()->content()), &sheet);
    EXPECT_EQ(sheet.searchField().get_text(), "CLARITY");
    EXPECT_TRUE(sheet.afterRefusalSwitch().get_active());
    // The list now holds three transmissions: "b" fails the query, "c" fails the switch, and only
    // "a" passes both.
    EXPECT_EQ(sheet.rows().size(), 1u);
    sheet.afterRefusalSwitch().set_active(false);
    ASSERT_EQ(sheet.rows().size(), 2u);
    EXPECT_EQ(sheet.rows()[0][4], "https://c.clarity.ms/late");
    // The widgets catch up with rows() later, so the drawn table is polled. Requiring two Clarity
    // labels and no Google one rules out a half-updated table.
    EXPECT_TRUE(waitUntil([&] {
        const auto texts = labelTexts(sheet.table());
        return std::count(texts.begin(), texts.end(), "Microsoft Clarity") == 2 &&
               shows(sheet.table(), "https://c.clarity.ms/late") && !shows(sheet.table(), "Google Analytics");
    }));

    // Copy Report puts exactly the shown rows on the clipboard.
    click(sheet.copyReportButton());
    // One line per row, with a newline between lines and none at the end. The time is written with
    // a numeric offset, unlike the table's time cell. A row without data keeps the space after its
    // target, hence the blank before the first newline.
    EXPECT_EQ(clipboardText(),
              "[2024-03-05 14:07:09 +0000] Microsoft Clarity GET https://c.clarity.ms/late \n"
              "[2024-03-05 14:07:09 +0000] Microsoft Clarity POST https://c.clarity.ms/collect "
              "Measurement ID (tid): G-1");

    // Another active tab: its (empty) list, with the query kept; the report is then empty.
    store->select(store->tabs.get()[0]);
    settle(view);
    // The sheet follows the selected tab: the three transmissions of the other tab are gone from
    // the rows although the sheet was never reopened.
    EXPECT_TRUE(sheet.rows().empty());
    EXPECT_EQ(sheet.searchField().get_text(), "CLARITY");
    click(sheet.copyReportButton());
    // An empty report still replaces the clipboard; the two lines copied earlier must not remain
    // there.
    EXPECT_EQ(clipboardText(), "");

    // Russian: titles, status and the generic tracker's name, in the table and in the report.
    store->select(tab);
    tab->transmissions = {transmission("d", "Third-Party Telemetry / Tracker", "https://t.example/p", true)};
    // The old query has to go first: "CLARITY" occurs in neither the tracker nor the target of
    // "d", so the row would stay hidden.
    sheet.searchField().set_text("");
    store->settings->browserLanguage = "ru";
    settle(view);
    EXPECT_EQ(sheet.headerTitle(), "Телеметрия в реальном времени");
    EXPECT_EQ(sheet.columnTitles(),
              (std::vector<std::string>{"Время", "Трекер", "Метод", "Статус", "Адрес / данные"}));
    EXPECT_EQ(sheet.copyReportButton().get_label(), "Скопировать отчёт");
    EXPECT_EQ(sheet.footer().closeButton().get_label(), "Закрыть");
    ASSERT_EQ(sheet.rows().size(), 1u);
    // The transmission holds the English name, and the translation happens when the row is built.
    EXPECT_EQ(sheet.rows()[0][1], "Сторонняя телеметрия / трекер");
    EXPECT_EQ(sheet.rows()[0][3], "⚠️ ОБХОД");
    EXPECT_TRUE(waitUntil([&] { return shows(sheet.table(), "Сторонняя телеметрия / трекер"); }));
    click(sheet.copyReportButton());
    // The report uses the translated tracker name too, but carries no status: "d" followed a
    // refusal and its line does not say so.
    EXPECT_EQ(clipboardText(), "[2024-03-05 14:07:09 +0000] Сторонняя телеметрия / трекер GET https://t.example/p ");

    // Close sets the binding back to none; the next opening starts with empty filters.
    click(sheet.footer().closeButton());
    settle(view);
    EXPECT_FALSE(store->sheet.get().has_value());
    EXPECT_EQ(view.sheetWindow(), nullptr);
    // `sheet` belonged to the closed window, so the checks go through a new reference.
    auto& again = presented<TelemetryView>(view, PresentedSheet::telemetry);
    EXPECT_EQ(again.searchField().get_text(), "");
    EXPECT_FALSE(again.afterRefusalSwitch().get_active());
}

TEST_F(WindowTest, HistorySheetSearchesOpensRemovesAndClears) {
    auto& view = window();
    auto store = view.store();
    auto tab = addPageTab(view, "https://start.test/");
    auto& history = *store->history;
    // Starts from an empty history, because the lists below are compared in full.
    history.clear();
    history.add("Example Domain", *Url::parse("https://example.com/"));
    history.add("News", *Url::parse("https://news.test/"));
    history.add("Docs", *Url::parse("https://docs.example.org/"));

    auto& sheet = presented<HistoryView>(view, PresentedSheet::history);
    // Asks the sheet again on every call, so it reflects the current query. It is bound to this
    // first `sheet` and must not be called once that sheet has closed.
    auto titles = [&] {
        std::vector<std::string> out;
        for (const auto& e : sheet.shownEntries()) out.push_back(e.title);
        return out;
    };
    EXPECT_EQ(view.sheetWindow()->get_title(), "History");
    EXPECT_EQ(sheet.searchField().get_placeholder_text(), "Search history");
    EXPECT_EQ(sheet.clearButton().get_label(), "Clear History");
    EXPECT_TRUE(sheet.clearButton().has_css_class("destructive-action"));
    // The newest entry comes first, the reverse of the order in which they were added.
    EXPECT_EQ(titles(), (std::vector<std::string>{"Docs", "News", "Example Domain"}));
    // Drawn rows show title, address and how long ago, and the time advances while shown.
    ASSERT_TRUE(waitUntil([&] { return shows(sheet.list(), "https://news.test/"); }));
    EXPECT_TRUE(shows(sheet.list(), "Docs"));
    const auto drawn = sheet.drawnTimes();
    ASSERT_FALSE(drawn.empty());
    // The entries were added moments ago, so their age is still given in seconds.
    EXPECT_NE(drawn.front().second.find("sec"), std::string::npos) << drawn.front().second;
    // Nothing is changed in the meantime, so the text has to advance by itself. This wait gets a
    // larger limit than the others, as it depends on real time passing.
    EXPECT_TRUE(waitUntil([&] { return sheet.drawnTimes().front() != drawn.front(); }, 30000))
        << drawn.front().second;
    EXPECT_FALSE(saveSnapshot(*view.sheetWindow(), "history-sheet").empty());

    sheet.searchField().set_text("EXAMPLE");
    // The query searches titles and addresses: "Docs" matches through docs.example.org, "Example
    // Domain" through its title as well. "News" matches in neither.
    EXPECT_EQ(titles(), (std::vector<std::string>{"Docs", "Example Domain"}));
    sheet.searchField().set_text("no such page");
    EXPECT_TRUE(titles().empty());
    sheet.searchField().set_text("EXAMPLE");

    // Deleting a row while searching: gone from the history and the list; the query stays.
    ASSERT_TRUE(waitUntil([&] { return buttonInRow(sheet.list(), "Docs", "user-trash-symbolic") != nullptr; }));
    // The button is looked up again instead of being kept from the wait, since the list may redraw
    // its rows.
    click(*buttonInRow(sheet.list(), "Docs", "user-trash-symbolic"));
    settle(view);
    EXPECT_EQ(titles(), std::vector<std::string>{"Example Domain"});
    EXPECT_TRUE(waitUntil([&] { return !shows(sheet.list(), "Docs") && shows(sheet.list(), "Example Domain"); }));
    // Three entries less the deleted one. "News" was hidden by the query and is still stored.
    EXPECT_EQ(history.items->size(), 2u);
    EXPECT_EQ(sheet.searchField().get_text(), "EXAMPLE");
    ASSERT_NE(view.sheetWindow(), nullptr);

    // Clear History empties everything without asking; the query stays, the sheet stays open.
    click(sheet.clearButton());
    settle(view);
    // Clearing ignores the query: "News", which the search was hiding, is removed as well.
    EXPECT_TRUE(history.items->empty());
    EXPECT_TRUE(titles().empty());
    EXPECT_EQ(sheet.searchField().get_text(), "EXAMPLE");
    ASSERT_NE(view.sheetWindow(), nullptr);

    // Open loads the entry in the active tab and closes the sheet.
    history.add("News", *Url::parse("https://news.test/"));
    // With "EXAMPLE" still in the field, the new "News" row would not be drawn and its button
    // could not be found.
    sheet.searchField().set_text("");
    settle(view);
    ASSERT_TRUE(waitUntil([&] { return buttonInRow(sheet.list(), "News", "Open") != nullptr; }));
    click(*buttonInRow(sheet.list(), "News", "Open"));
    settle(view);
    // The fake engine logs each call as text, which shows that the load reached the tab that is
    // active.
    auto engine = std::dynamic_pointer_cast<FakeEngine>(tab->residentEngine);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->calls.back(), "load https://news.test/");
    EXPECT_FALSE(store->sheet.get().has_value());
    EXPECT_EQ(view.sheetWindow(), nullptr);

    // A double click (the list's activation) does the same; an address that does not load still
    // closes the sheet.
    history.add("Broken", *Url::parse("https://broken.test/"));
    // add() takes a parsed Url, so the unusable address is written into the stored item
    // afterwards. The newest entry is at the front, so this alters "Broken" and leaves "News"
    // second.
    history.items.modify([](auto& items) { items.front().url = "not an address"; });
    auto& reopened = presented<HistoryView>(view, PresentedSheet::history);
    const auto callsBefore = engine->calls.size();
    // The signal's argument is the row position. Position 0 is "Broken", so no engine call may be
    // added, yet the sheet must close.
    g_signal_emit_by_name(reopened.list().gobj(), "activate", 0u);
    settle(view);
    EXPECT_EQ(engine->calls.size(), callsBefore);
    EXPECT_FALSE(store->sheet.get().has_value());
    // The activation before closed the sheet, so it is presented anew. Position 1 is "News", which
    // does load.
    auto& third = presented<HistoryView>(view, PresentedSheet::history);
    g_signal_emit_by_name(third.list().gobj(), "activate", 1u);
    settle(view);
    EXPECT_EQ(engine->calls.back(), "load https://news.test/");
    EXPECT_FALSE(store->sheet.get().has_value());

    // Russian texts.
    store->settings->browserLanguage = "ru";
    auto& ru = presented<HistoryView>(view, PresentedSheet::history);
    EXPECT_EQ(ru.headerTitle(), "История");
    EXPECT_EQ(ru.searchField().get_placeholder_text(), "Поиск по истории");
    EXPECT_EQ(ru.clearButton().get_label(), "Очистить историю");
    ASSERT_TRUE(waitUntil([&] { return buttonInRow(ru.list(), "News", "Открыть") != nullptr; }));
    history.clear();
}

TEST_F(WindowTest, DownloadsSheetListsStatesOpensOnlyFinishedFilesAndClearsEnded) {
    auto& view = window();
    auto store = view.store();
    Launches launches;
    const std::string folder = makeTempDir();
    const std::string report = folder + "/report.pdf";
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before anything tries to open it.
    std::ofstream(report) << "%PDF-1.4\n";
    // `error` distinguishes no error (nullopt) from an error with empty text; items 4 and 6 below
    // depend on passing one explicitly.
    auto item = [](std::string id, std::string name, DownloadState state, std::string destination,
                   std::optional<std::string> error = std::nullopt) {
        DownloadItem d;
        d.id = std::move(id);
        d.fileName = std::move(name);
        d.state = state;
        d.destination = std::move(destination);
        d.error = std::move(error);
        return d;
    };
    store->downloads->items = {
        item("1", "big.iso", DownloadState::inProgress, folder + "/big.iso"),
        item("2", "report.pdf", DownloadState::finished, report),
        item("3", "lost.zip", DownloadState::finished, ""),
        item("4", "broken.bin", DownloadState::failed, folder + "/broken.bin", "Connection reset"),
        item("5", "stopped.tar", DownloadState::cancelled, folder + "/stopped.tar"),
        item("6", "quiet.bin", DownloadState::failed, folder + "/quiet.bin", ""),
    };
    auto& sheet = presented<DownloadsView>(view, PresentedSheet::downloads);
    using Row = DownloadsView::RowContent;
    // The fields are id, icon, colour class, name, caption and whether the row offers buttons. A
    // failed download shows its error text as it is, so item 6 has an empty caption and not a
    // state name. A cancelled one looks like one in progress apart from its caption. Item 3 is
    // finished but has no destination, so its last field is false.
    EXPECT_EQ(sheet.rows(), (std::vector<Row>{
                                {"1", "folder-download-symbolic", "morvela-blue", "big.iso", "Downloading…", false},
                                {"2", "emblem-ok-symbolic", "text-status-green", "report.pdf", "Finished", true},
                                {"3", "emblem-ok-symbolic", "text-status-green", "lost.zip", "Finished", false},
                                {"4", "dialog-warning-symbolic", "morvela-red", "broken.bin", "Connection reset", false},
                                {"5", "folder-download-symbolic", "morvela-blue", "stopped.tar", "Cancelled", false},
                                {"6", "dialog-warning-symbolic", "morvela-red", "quiet.bin", "", false},
                            }));
    EXPECT_EQ(view.sheetWindow()->get_title(), "Downloads");
    EXPECT_FALSE(saveSnapshot(*view.sheetWindow(), "downloads-sheet").empty());
    EXPECT_FALSE(sheet.emptyStateShown());
    EXPECT_EQ(sheet.clearButton().get_label(), "Clear Finished");
    // Only the finished download with a file has buttons, and they name that file.
    std::vector<Gtk::Button*> buttons;
    collect(sheet.list(), buttons);
    // Two buttons in the whole list: Open and Show on the row of report.pdf.
    EXPECT_EQ(buttons.size(), 2u);
    ASSERT_NE(buttonInRow(sheet.list(), "report.pdf", "Open"), nullptr);
    click(*buttonInRow(sheet.list(), "report.pdf", "Open"));
    click(*buttonInRow(sheet.list(), "report.pdf", "Show"));
    EXPECT_EQ(launches.opened, std::vector<std::string>{report});
    EXPECT_EQ(launches.revealed, std::vector<std::string>{report});
    // Items that are not finished downloads with a file are never opened or shown.
    for (const char* id : {"1", "3", "4", "missing"}) {
        // These rows have no buttons to click, so the methods are called directly; they must
        // refuse by themselves. "missing" is the id of no item and has to be ignored as well.
        sheet.openDownload(id);
        sheet.showDownload(id);
    }
    EXPECT_EQ(launches.opened.size(), 1u);
    EXPECT_EQ(launches.revealed.size(), 1u);
    ASSERT_NE(view.sheetWindow(), nullptr);

    // Clear Finished keeps only the download in progress.
    click(sheet.clearButton());
    settle(view);
    // Of the six items, the finished, failed and cancelled ones go, which leaves item 1.
    ASSERT_EQ(sheet.rows().size(), 1u);
    EXPECT_EQ(sheet.rows()[0].name, "big.iso");

    // In Russian, a finished download without an error reads "Завершено".
    store->settings->browserLanguage = "ru";
    store->downloads->items = {item("7", "done.txt", DownloadState::finished, folder + "/done.txt")};
    settle(view);
    ASSERT_EQ(sheet.rows().size(), 1u);
    EXPECT_EQ(sheet.rows()[0].caption, "Завершено");
    EXPECT_EQ(sheet.headerTitle(), "Загрузки");
    // done.txt was never created on disk, yet its row has buttons: they depend on the state and
    // the destination, not on the file being there.
    EXPECT_NE(buttonInRow(sheet.list(), "done.txt", "Показать"), nullptr);

    // No downloads: the empty state and the footer; Clear Finished changes nothing.
    store->settings->browserLanguage = "en";
    store->downloads->items = {};
    settle(view);
    EXPECT_TRUE(sheet.emptyStateShown());
    EXPECT_EQ(sheet.emptyText(), "No Downloads");
    EXPECT_TRUE(sheet.footer().get_visible());
    click(sheet.clearButton());
    settle(view);
    EXPECT_TRUE(sheet.emptyStateShown());
    EXPECT_FALSE(saveSnapshot(*view.sheetWindow(), "downloads-empty").empty());
    click(sheet.footer().closeButton());
    settle(view);
    EXPECT_FALSE(store->sheet.get().has_value());
    removeTree(folder);
}

TEST_F(WindowTest, AboutSheetAndItsCompactFormShowTheVersionAndOpenTheDocuments) {
    auto& view = window();
    auto store = view.store();
    auto& sheet = presented<AboutView>(view, PresentedSheet::about);
    EXPECT_FALSE(sheet.compact());
    EXPECT_EQ(view.sheetWindow()->get_title(), "About Morvela");
    EXPECT_TRUE(sheet.iconShown());
    EXPECT_EQ(sheet.nameText(), "Morvela");
    EXPECT_EQ(sheet.taglineText(), "Native browser for Linux · WebKitGTK");
    EXPECT_EQ(sheet.descriptionText(),
              "Veritaglass security analysis, private browsing controls, and live telemetry visibility.");
    // The expected text comes from the same helper and bundle as the application's version; the
    // exact format is pinned with literals in the compact part below.
    EXPECT_EQ(sheet.versionText(), "Version " + appVersionText(AppBundle::main().info));
    EXPECT_EQ(sheet.privacyButton().get_label(), "Privacy Policy");
    EXPECT_EQ(sheet.termsButton().get_label(), "Terms of Use");
    EXPECT_EQ(sheet.closeButton().get_label(), "Close");
    // Having a parent means that the button is placed in the sheet. The compact form still has the
    // button object but leaves it out of the tree.
    EXPECT_NE(sheet.closeButton().get_parent(), nullptr);
    EXPECT_EQ(view.sheetWindow()->get_default_widget(), &sheet.closeButton());
    EXPECT_EQ(sheet.height(), 300);
    EXPECT_FALSE(saveSnapshot(*view.sheetWindow(), "about-sheet").empty());
    // 300 and 420 are minimums, so the window may be larger but not smaller.
    EXPECT_GE(view.sheetWindow()->get_height(), 300);
    EXPECT_GE(view.sheetWindow()->get_width(), 420);
    {
        // The application's own documents exist and open outside the window.
        Launches launches;
        click(sheet.termsButton());
        click(sheet.privacyButton());
        // Recorded in click order, so the terms come first.
        ASSERT_EQ(launches.opened.size(), 2u);
        EXPECT_EQ(launches.opened[0], AppBundle::main().resourceDirectory + "/Terms-of-Use.html");
        EXPECT_EQ(launches.opened[1], AppBundle::main().resourceDirectory + "/Privacy-Policy.html");
        ASSERT_NE(view.sheetWindow(), nullptr);
    }
    store->settings->browserLanguage = "ru";
    settle(view);
    EXPECT_EQ(sheet.versionText(), "Версия " + appVersionText(AppBundle::main().info));
    EXPECT_EQ(sheet.taglineText(), "Нативный браузер для Linux · WebKitGTK");
    EXPECT_EQ(sheet.privacyButton().get_label(), "Политика конфиденциальности");
    EXPECT_EQ(sheet.termsButton().get_label(), "Условия использования");
    EXPECT_EQ(sheet.closeButton().get_label(), "Закрыть");
    EXPECT_EQ(view.sheetWindow()->get_title(), "О программе Morvela");
    click(sheet.closeButton());
    settle(view);
    EXPECT_FALSE(store->sheet.get().has_value());

    // The compact form for the settings window: no Close, lower minimum height; a bundle
    // without icon, with a build number that is no text, and with only one document.
    const std::string folder = makeTempDir();
    std::ofstream(folder + "/Terms-of-Use.html") << "<p>terms</p>";
    // The build number 27 is a JSON number and not a string, so the version text shows a dash in
    // its place; the short version is a string and appears as "1.4".
    AboutView compact(true, AppBundle{nlohmann::json{{"CFBundleShortVersionString", "1.4"}, {"CFBundleVersion", 27}},
                                      folder, ""});
    // This view is in no window and follows no store, so the test passes the language itself, here
    // and again for Russian.
    compact.show("en");
    EXPECT_EQ(compact.closeButton().get_parent(), nullptr);
    EXPECT_EQ(compact.defaultWidget(), nullptr);
    EXPECT_EQ(compact.height(), 250);
    int minWidth = 0, minHeight = 0;
    compact.get_size_request(minWidth, minHeight);
    // GTK's size request leaves out the margins, so they are added back: request and margins
    // together must give exactly 250 by 420.
    EXPECT_EQ(minHeight + compact.get_margin_top() + compact.get_margin_bottom(), 250);
    EXPECT_EQ(minWidth + compact.get_margin_start() + compact.get_margin_end(), 420);
    EXPECT_FALSE(compact.iconShown());
    EXPECT_EQ(compact.versionText(), "Version 1.4 (—) · Linux");
    compact.show("ru");
    EXPECT_EQ(compact.versionText(), "Версия 1.4 (—) · Linux");
    Launches launches;
    click(compact.privacyButton());  // missing: nothing happens
    click(compact.termsButton());
    // Two clicks but one entry: the folder holds only the terms, so the privacy button must not
    // ask to open a file that does not exist.
    EXPECT_EQ(launches.opened, std::vector<std::string>{folder + "/Terms-of-Use.html"});
    removeTree(folder);
}
