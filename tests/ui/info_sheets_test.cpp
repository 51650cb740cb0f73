// The clear-data sheet and the screen-sharing, network and site sheets, presented over a window.
#include <gtest/gtest.h>
#include <glibmm/main.h>

#include <fstream>
#include <sstream>

#include "core/keychain_store.hpp"
#include "platform/process_list.hpp"
#include "platform/secret_store.hpp"
#include "protection/network_identity_service.hpp"
#include "tests/ui/ui_harness.hpp"
#include "ui/sheets/clear_data_view.hpp"
#include "ui/sheets/info_sheets.hpp"
#include "ui/window/ui_text.hpp"

using namespace morvela;
using namespace morvela::test;

namespace {

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Opens a sheet through the store, as the window's own buttons do, and returns its content. The
// result is null both when no window appeared and when the window holds another view, so callers
// assert on it. The pointer refers to content held by the sheet window; use it only while that
// sheet is open.
template <class View>
View* presented(BrowserView& view, PresentedSheet sheet) {
    view.store()->sheet = sheet;
    settle(view);
    auto* window = view.sheetWindow();
    return window ? dynamic_cast<View*>(&window->content()) : nullptr;
}

// A sheet may close on a later main-loop turn, so this first waits for the store's field to empty,
// then settles and checks that the window is gone. It returns false if the wait runs out or the
// window remains.
bool sheetClosed(BrowserView& view) {
    if (!waitUntil([&] { return !view.store()->sheet.get().has_value(); })) return false;
    settle(view);
    return view.sheetWindow() == nullptr;
}

// Only the tracker name is filled in, because the site sheet is checked for the number of
// transmissions and not for their details.
TelemetryTransmission transmission() {
    TelemetryTransmission t;
    t.trackerName = "Example Analytics";
    return t;
}

// The recording website-data remover: what was asked, with the completion held until released.
struct Remover {
    // One entry per request, in order, with the kinds of data asked for. Tests clear it between
    // cases to count requests afresh.
    std::vector<std::vector<WebsiteDataType>> calls;
    // Completions held back while answerAtOnce is false. The remover does not run them; the test
    // has to call them and empty the list.
    std::vector<std::function<void()>> pending;
    bool answerAtOnce = true;  // on the next main-loop turn, as the web engine would

    // The installed callback captures this object by pointer, so the object must stay at its
    // address and alive for as long as the callback is installed.
    void install() {
        setWebsiteDataRemover([this](const std::vector<WebsiteDataType>& types, std::function<void()> done) {
            calls.push_back(types);
            if (answerAtOnce) {
                // The completion is copied into the idle callback, since the reference to it may
                // be gone by the time the main loop gets there.
                Glib::signal_idle().connect_once([done] { done(); });
            } else {
                pending.push_back(std::move(done));
            }
        });
    }
    // Taking the callback out here keeps a later request from reaching a destroyed object.
    ~Remover() { setWebsiteDataRemover(nullptr); }
};

class ClearDataTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        secrets = std::make_shared<MemorySecretStore>();
        setSystemSecretStore(secrets);
        remover.install();
    }
    // The base fixture is torn down first, with the memory store still in place for whatever reads
    // secrets during that time.
    void TearDown() override {
        WindowTest::TearDown();
        setSystemSecretStore(nullptr);
    }
    // History, a bookmark, the AI key under both service names and a workspace profile.
    void seed(BrowserStore& store) {
        store.history->add("Example", *Url::parse("https://example.org/"));
        // toggle would remove a bookmark that is already there. Seeding runs repeatedly in the
        // loop over the cases, so it adds one only when the list is empty.
        if (store.bookmarks->items->empty()) {
            store.bookmarks->toggle("Example", *Url::parse("https://example.org/"));
        }
        // The entries are written straight into the store's map, which makes it possible to fill
        // the older service name as well as the current one.
        secrets->items[{KeychainStore::service, "togetherApiKey"}] = "sk-test";
        secrets->items[{KeychainStore::legacyService, "togetherApiKey"}] = "sk-old";
        secrets->items[{"com.ambertholm.morvela.workspace", "profiles"}] = "[]";
    }

    // Shared with the installed system store, so a test can look directly at what a deletion left
    // behind.
    std::shared_ptr<MemorySecretStore> secrets;
    Remover remover;
};

}  // namespace

TEST_F(ClearDataTest, OpensWithTheDefaultChoiceAndTextsInBothLanguages) {
    auto& view = window();
    auto* sheet = presented<ClearDataView>(view, PresentedSheet::clearData);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->historySwitch().get_active());
    EXPECT_TRUE(sheet->cookiesSwitch().get_active());
    EXPECT_TRUE(sheet->cacheSwitch().get_active());
    EXPECT_FALSE(sheet->bookmarksSwitch().get_active());
    EXPECT_FALSE(sheet->keysSwitch().get_active());
    EXPECT_EQ(sheet->headerTitle(), "Clear Browsing Data");
    EXPECT_EQ(sheet->historySwitch().get_label(), "Browsing history");
    EXPECT_EQ(sheet->cookiesSwitch().get_label(), "Cookies and site storage");
    EXPECT_EQ(sheet->cacheSwitch().get_label(), "Cached files");
    EXPECT_EQ(sheet->bookmarksSwitch().get_label(), "Bookmarks");
    EXPECT_EQ(sheet->keysSwitch().get_label(), "Saved API keys in the system keyring");
    EXPECT_EQ(sheet->noteText(), "Open tabs are not closed.");
    EXPECT_EQ(sheet->cancelButton().get_label(), "Cancel");
    EXPECT_EQ(sheet->clearButton().get_label(), "Clear Data");
    // In GTK, Enter activates the default widget, so Enter confirms the clearing here, although
    // the button is styled as destructive.
    EXPECT_EQ(view.sheetWindow()->get_default_widget(), &sheet->clearButton());
    EXPECT_TRUE(sheet->clearButton().has_css_class("destructive-action"));
    saveSnapshot(*view.sheetWindow(), "clear_data_sheet");

    // The language changes while the sheet is open: the same sheet object must relabel itself
    // without being presented again.
    view.store()->settings->browserLanguage = "ru";
    settle(view);
    EXPECT_EQ(sheet->headerTitle(), "Очистка данных браузера");
    EXPECT_EQ(sheet->keysSwitch().get_label(), "Сохранённые API-ключи в системной связке ключей");
    EXPECT_EQ(sheet->noteText(), "Открытые вкладки не закрываются.");
    EXPECT_EQ(sheet->cancelButton().get_label(), "Отмена");
    EXPECT_EQ(sheet->clearButton().get_label(), "Очистить данные");
    EXPECT_EQ(view.sheetWindow()->get_title(), "Очистка данных браузера");

    // Cancel closes without deleting anything.
    seed(*view.store());
    click(sheet->cancelButton());
    EXPECT_TRUE(sheetClosed(view));
    // A deletion would start on a later turn. Running the pending events gives a wrongly started
    // one the chance to show before the checks.
    drainEvents();
    EXPECT_FALSE(view.store()->history->items->empty());
    EXPECT_TRUE(remover.calls.empty());
    // The three entries are the key under its two service names and the workspace profiles.
    EXPECT_EQ(secrets->items.size(), 3u);
}

TEST_F(ClearDataTest, EachChoiceDeletesExactlyItsKindsAndClosesTheSheet) {
    using T = WebsiteDataType;
    // One switch stands for four kinds of website data here and the cache switch for three, so a
    // choice of both asks for seven.
    const std::vector<T> cookieTypes = {T::cookies, T::localStorage, T::sessionStorage, T::indexedDBDatabases};
    const std::vector<T> cacheTypes = {T::diskCache, T::memoryCache, T::offlineWebApplicationCache};
    // The vectors are compared element by element, so the order counts: cookies and site storage
    // first, then the cache kinds.
    std::vector<T> both = cookieTypes;
    both.insert(both.end(), cacheTypes.begin(), cacheTypes.end());
    struct Case {
        const char* name;
        // The flags in the table are given in the order history, cookies, cache, bookmarks, keys.
        // For example, {false, true, false, false, false} selects cookies alone.
        ClearDataView::Choice choice;
        std::optional<std::vector<T>> removed;  // nothing: the website data store is not asked
    };
    // Single choices show that one switch does not delete another's data. The "nothing" case shows
    // that an empty choice still closes the sheet and asks for no removal.
    const std::vector<Case> cases = {
        {"default", {true, true, true, false, false}, both},
        {"bookmarks only", {false, false, false, true, false}, std::nullopt},
        {"nothing", {false, false, false, false, false}, std::nullopt},
        {"keys only", {false, false, false, false, true}, std::nullopt},
        {"cookies only", {false, true, false, false, false}, cookieTypes},
        {"cache only", {false, false, true, false, false}, cacheTypes},
        {"everything", {true, true, true, true, true}, both},
    };

    auto& view = window();
    auto store = view.store();
    auto page = addPageTab(view, "https://example.org/article");
    const auto tabCount = store->tabs->size();
    for (const auto& c : cases) {
        // Adds the case name to a failure message, as all the cases share the same checks.
        SCOPED_TRACE(c.name);
        // Earlier cases have deleted some of the data, so it is put back; otherwise a list that
        // was already empty would pass for a deletion.
        seed(*store);
        remover.calls.clear();
        auto* sheet = presented<ClearDataView>(view, PresentedSheet::clearData);
        ASSERT_NE(sheet, nullptr);
        // All five switches are set by hand, because the sheet opens with three of them on.
        sheet->historySwitch().set_active(c.choice.history);
        sheet->cookiesSwitch().set_active(c.choice.cookies);
        sheet->cacheSwitch().set_active(c.choice.cache);
        sheet->bookmarksSwitch().set_active(c.choice.bookmarks);
        sheet->keysSwitch().set_active(c.choice.keys);
        click(sheet->clearButton());
        // The sheet closes at the end of the clearing, so the results below can be read without a
        // further wait.
        ASSERT_TRUE(sheetClosed(view));

        EXPECT_EQ(store->history->items->empty(), c.choice.history);
        // An emptied history is saved as "[]". The comparison works both ways: when history was
        // not chosen, the file must hold something else.
        EXPECT_EQ(fileText(store->history->file) == "[]", c.choice.history);
        EXPECT_EQ(store->bookmarks->items->empty(), c.choice.bookmarks);
        EXPECT_EQ(fileText(store->bookmarks->file) == "[]", c.choice.bookmarks);
        if (c.removed) {
            // The cookie and cache kinds must arrive together in a single request, not in one
            // request per switch.
            ASSERT_EQ(remover.calls.size(), 1u);
            EXPECT_EQ(remover.calls[0], *c.removed);
        } else {
            EXPECT_TRUE(remover.calls.empty());
        }
        // The key counts as gone only if neither service name holds it; a copy left under the
        // older name makes this false.
        const bool keyGone = !secrets->items.count({KeychainStore::service, "togetherApiKey"}) &&
                             !secrets->items.count({KeychainStore::legacyService, "togetherApiKey"});
        EXPECT_EQ(keyGone, c.choice.keys);
        // The same outcome seen through the normal way of reading the key, so the raw entries and
        // the lookup must agree.
        EXPECT_EQ(KeychainStore::shared().get("togetherApiKey").has_value(), !c.choice.keys);
        // The work profiles live in a store of their own.
        EXPECT_TRUE(secrets->items.count({"com.ambertholm.morvela.workspace", "profiles"}));
        // Tabs stay open on their pages.
        EXPECT_EQ(store->tabs->size(), tabCount);
        EXPECT_EQ(page->url->absoluteString(), "https://example.org/article");
    }
    // The bookmarks bar follows the emptied bookmarks.
    settle(view);
    // The last case clears everything, so the list is still empty after the window has caught up.
    EXPECT_TRUE(store->bookmarks->items->empty());
}

TEST_F(ClearDataTest, WaitsForTheWebsiteDataStoreAndFinishesAfterTheSheetClosed) {
    auto& view = window();
    auto store = view.store();
    // From here on completions are held, so the test can look at the state halfway through a
    // clearing.
    remover.answerAtOnce = false;
    seed(*store);

    auto* sheet = presented<ClearDataView>(view, PresentedSheet::clearData);
    ASSERT_NE(sheet, nullptr);
    // Together with the three switches that start on, this selects history, cookies, cache and
    // keys.
    sheet->keysSwitch().set_active(true);
    click(sheet->clearButton());
    // The task starts on a later turn; pressing again meanwhile starts a second one.
    EXPECT_TRUE(remover.calls.empty());
    ASSERT_TRUE(waitUntil([&] { return remover.calls.size() == 1; }));
    // Leaving out the cache makes the second request recognisable: four kinds instead of seven. It
    // also shows that a press uses the switches as they stand at that moment.
    sheet->cacheSwitch().set_active(false);
    click(sheet->clearButton());
    ASSERT_TRUE(waitUntil([&] { return remover.calls.size() == 2; }));
    EXPECT_EQ(remover.calls[1].size(), 4u);  // cookies and site storage only
    // Gives both tasks the chance to run on. If either did not wait for its completion, the sheet
    // or the key would be gone in the checks below.
    drainEvents();
    settle(view);
    // Still waiting: the sheet is open, the history is gone, the key is still there.
    ASSERT_EQ(view.sheetWindow() ? &view.sheetWindow()->content() : nullptr, sheet);
    EXPECT_TRUE(store->history->items->empty());
    EXPECT_TRUE(KeychainStore::shared().get("togetherApiKey").has_value());

    // The user closes the sheet; the deletion still runs to its end.
    click(sheet->cancelButton());
    ASSERT_TRUE(sheetClosed(view));
    view.store()->sheet = PresentedSheet::remoteDesktop;  // another sheet is not dismissed by it
    settle(view);
    // Two completions are held, one for each press. Their tasks resume after the sheet that
    // started them has closed, so they must not depend on it.
    for (auto& done : remover.pending) done();
    remover.pending.clear();
    drainEvents();
    EXPECT_FALSE(KeychainStore::shared().get("togetherApiKey").has_value());
    EXPECT_EQ(view.store()->sheet.get(), PresentedSheet::remoteDesktop);
}

// ----- screen sharing ------------------------------------------------------------------------

TEST_F(WindowTest, ScreenSharingSheetShowsTheDetectedToolAndScansAgain) {
    auto processes = std::make_shared<FakeProcessList>();
    processes->applications = {{4242, "com.anydesk.Anydesk", "AnyDesk", false, "AnyDesk", false}};
    // The process list is shared beyond this test, so the earlier one is kept and put back at the
    // end.
    auto previous = sharedProcessList();
    // Installed before the window is created, so the sheet can show the detected tool without a
    // press of the scan button.
    setProcessList(processes);

    auto& view = window();
    view.store()->settings->browserLanguage = "ru";
    auto* sheet = presented<RemoteDesktopView>(view, PresentedSheet::remoteDesktop);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->iconName(), ui::icon::recording);
    EXPECT_EQ(sheet->tint(), "morvela-red");
    EXPECT_EQ(sheet->headerTitle(), "Возможно, включён общий доступ к экрану");
    EXPECT_EQ(sheet->detailsText(),
              "Обнаружено запущенное приложение AnyDesk. Возможно, активен захват экрана или удалённое управление.");
    EXPECT_EQ(sheet->detectedText(), "Обнаружено: AnyDesk");
    EXPECT_TRUE(sheet->detectedLabel().has_css_class("morvela-red"));
    EXPECT_TRUE(sheet->detectedLabel().has_css_class("heading"));
    EXPECT_EQ(sheet->scanButton().get_label(), "Проверить снова");
    EXPECT_EQ(sheet->closeButton().get_label(), "Закрыть");
    // Here Enter closes the sheet; it does not start another scan.
    EXPECT_EQ(view.sheetWindow()->get_default_widget(), &sheet->closeButton());
    EXPECT_EQ(sheet->limitsText(),
              "Linux не позволяет Morvela увидеть показ экрана через портал общего доступа рабочего "
              "стола (например, встречу в веб-браузере), а также программы, которых нет в её списке "
              "или которые запущены под другим именем. Чистый результат не доказывает, что за "
              "экраном никто не наблюдает.");
    saveSnapshot(*view.sheetWindow(), "remote_desktop_sheet_detected_ru");

    // A VNC server of another user (root): only its name is known, and that is enough.
    view.store()->settings->browserLanguage = "en";
    processes->applications = {{1001, "x11vnc", "x11vnc", false, "x11vnc", true}};
    click(sheet->scanButton());
    // The result of a scan can arrive after the click, so the predicate refreshes the view before
    // it reads the label again.
    ASSERT_TRUE(waitUntil([&] {
        view.refresh();
        return sheet->detectedText() == "Detected: x11vnc";
    }));
    EXPECT_EQ(sheet->headerTitle(), "Screen sharing may be active");
    EXPECT_EQ(sheet->detailsText(),
              "Running application detected: x11vnc. Screen capture or remote control may be active.");
    EXPECT_EQ(sheet->limitsText(),
              "Linux does not let Morvela see screen sharing through the desktop's sharing portal (for "
              "example a meeting in a web browser), nor tools that are missing from its list or run "
              "under another name. A clean result does not prove that nobody is watching.");
    saveSnapshot(*view.sheetWindow(), "remote_desktop_sheet_detected_en");

    // The tool quits; "Scan Again" finds nothing and the sheet follows the detector.
    processes->applications.clear();
    click(sheet->scanButton());
    // The header is awaited this time, because the clean state leaves the detected text empty.
    // Once the header has changed, the other parts are read without waiting.
    ASSERT_TRUE(waitUntil([&] {
        view.refresh();
        return sheet->headerTitle() == "Screen capture monitor is clean";
    }));
    EXPECT_EQ(sheet->iconName(), ui::icon::screenClean);
    EXPECT_EQ(sheet->tint(), "text-status-green");
    EXPECT_EQ(sheet->detailsText(), "No known remote desktop, VNC, or screen broadcasting application is running.");
    EXPECT_EQ(sheet->detectedText(), "");
    EXPECT_FALSE(sheet->limitsText().empty());  // said under every outcome
    saveSnapshot(*view.sheetWindow(), "remote_desktop_sheet");

    click(sheet->closeButton());
    EXPECT_TRUE(sheetClosed(view));
    // Puts back the list saved at the start.
    setProcessList(previous);
}

// ----- public network ------------------------------------------------------------------------

namespace {

// Public-IP lookups the test answers one by one.
struct Lookups {
    // Completions of unanswered lookups, oldest first.
    std::vector<std::function<void(NetworkIdentityService::Reply)>> pending;
    // Counts the lookups started. It does not go down when one is answered, so a second lookup
    // shows as 2 even with nothing pending.
    int count = 0;
};

// Gives the test a fresh network service whose lookups stay open until answer() is called. The
// shared service is reset before and after, so neither an earlier result nor one of these answers
// carries over.
class NetworkSheetTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        NetworkIdentityService::resetSharedForTesting();
        // The callback holds its own shared pointer to the counters, so a lookup made after the
        // fixture is gone still has somewhere to record itself.
        NetworkIdentityService::setFetcherForTesting(
            [lookups = lookups](const std::string&, Duration, std::function<void(NetworkIdentityService::Reply)> done) {
                ++lookups->count;
                lookups->pending.push_back(std::move(done));
            });
    }
    void TearDown() override {
        WindowTest::TearDown();
        NetworkIdentityService::resetSharedForTesting();
    }
    // Answers the oldest open lookup. Its completion is taken out of the list before it runs,
    // because running it could start another lookup that adds to the same list.
    void answer(NetworkIdentityService::Reply reply) {
        ASSERT_FALSE(lookups->pending.empty());
        auto done = lookups->pending.front();
        lookups->pending.erase(lookups->pending.begin());
        done(std::move(reply));
    }
    std::shared_ptr<Lookups> lookups = std::make_shared<Lookups>();
};

}  // namespace

TEST_F(NetworkSheetTest, ShowsTheLookupRefreshesThroughATaskAndClearsRowsOnFailure) {
    auto& view = window();
    auto store = view.store();
    ASSERT_TRUE(waitUntil([&] { return lookups->count == 1; }));  // the first lookup at creation

    auto* sheet = presented<NetworkInfoView>(view, PresentedSheet::networkInfo);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->header().titleText(), "Public Network Identity");
    EXPECT_EQ(sheet->header().iconName(), ui::icon::network);
    // The first lookup has been asked but not answered, so the sheet shows the placeholder.
    EXPECT_EQ(sheet->rows().value("IP address"), "Detecting…");
    EXPECT_EQ(sheet->rows().value("Location"), "");
    EXPECT_EQ(sheet->rows().value("ISP"), "");
    // No value differs from an empty one: Location is a row without text, while Classification is
    // not shown at all.
    EXPECT_EQ(sheet->rows().value("Classification"), std::nullopt);
    EXPECT_EQ(sheet->rows().value("This page"), "↓ 0 B  ↑ 0 B");  // the start page
    // The host comes from the service, so the notice has to name the endpoint really in use.
    EXPECT_EQ(sheet->noticeText(), "Morvela requests the public IP from " + store->networkIdentity->endpointHost() +
                                       " automatically at startup and once per minute while running. The "
                                       "service's privacy terms apply.");
    EXPECT_EQ(sheet->refreshButton().get_label(), "Refresh now");
    EXPECT_EQ(view.sheetWindow()->get_default_widget(), &sheet->closeButton());

    // The body has no VPN field. The classification expected below must therefore be worked out
    // from the fields it does have.
    answer({true, 200,
            R"({"ip":"198.51.100.4","country":"Germany","city":"Frankfurt",)"
            R"("connection":{"isp":"Hetzner Online","org":"Hetzner","asn":24940}})"});
    auto tab = addPageTab(view, "https://example.org/");
    // The page's numbers live on the tab and the session's in the store, with different values to
    // reveal a mix-up: 1536 / 1024 gives 1.5 KB, 5 * 1048576 gives 5.0 MB and 2048 gives 2.0 KB.
    tab->downloadedBytes = 1536;
    tab->uploadedBytes = 0;
    store->sessionDownloadedBytes = 5 * 1048576;
    store->sessionUploadedBytes = 2048;
    ASSERT_TRUE(waitUntil([&] {
        view.refresh();
        return sheet->header().titleText() == "VPN / Proxy Detected";
    }));
    EXPECT_EQ(sheet->header().iconName(), ui::icon::networkVPN);
    EXPECT_EQ(sheet->rows().value("IP address"), "198.51.100.4");
    EXPECT_EQ(sheet->rows().value("Location"), "Frankfurt, Germany");
    EXPECT_EQ(sheet->rows().value("ASN"), "24940");
    EXPECT_EQ(sheet->rows().value("This page"), "↓ 1.5 KB  ↑ 0 B");
    EXPECT_EQ(sheet->rows().value("Browser session"), "↓ 5.0 MB  ↑ 2.0 KB");
    EXPECT_EQ(sheet->rows().value("Classification"), "VPN/Hosting");
    EXPECT_TRUE(sheet->rows().isWarning("Classification"));
    // The optional row comes last, so it can appear or vanish without moving the others.
    EXPECT_EQ(sheet->rows().shown().back().label, "Classification");
    saveSnapshot(*view.sheetWindow(), "network_sheet");

    // "Refresh now" asks through a task on a later turn; a second press while the lookup runs
    // asks nothing more.
    click(sheet->refreshButton());
    EXPECT_EQ(lookups->count, 1);
    ASSERT_TRUE(waitUntil([&] { return lookups->count == 2; }));
    click(sheet->refreshButton());
    // Runs the events that a second task would need, so that an extra lookup would be counted
    // before the check.
    drainEvents();
    EXPECT_EQ(lookups->count, 2);

    // A failed lookup shows the placeholder and nothing of the earlier answer: the VPN it
    // reported may be what dropped.
    store->settings->browserLanguage = "ru";
    // The language was switched just before this, so the failed answer and the new labels are
    // checked together.
    answer({false, 0, {}});
    // Rows are looked up by the label on display, so after the switch the Russian label is the key
    // to use.
    ASSERT_TRUE(waitUntil([&] {
        view.refresh();
        return sheet->rows().value("IP-адрес") == "Недоступно";
    }));
    // Location and provider stay as rows but lose their text, whereas the classification row
    // disappears.
    EXPECT_EQ(sheet->rows().value("Местоположение"), "");
    EXPECT_EQ(sheet->rows().value("Провайдер"), "");
    EXPECT_EQ(sheet->rows().value("Классификация"), std::nullopt);
    EXPECT_EQ(sheet->header().titleText(), "Данные публичной сети");
    EXPECT_EQ(sheet->header().iconName(), ui::icon::network);
    EXPECT_EQ(sheet->refreshButton().get_label(), "Обновить сейчас");
    // rfind with position 0 matches only at the start of the text and returns 0 there, which makes
    // this a test of the beginning; the host that follows is left out.
    EXPECT_EQ(sheet->noticeText().rfind("Morvela автоматически запрашивает публичный IP у ", 0), 0u);

    click(sheet->closeButton());
    EXPECT_TRUE(sheetClosed(view));
}

// ----- site ------------------------------------------------------------------------------------

TEST_F(WindowTest, SiteSheetFollowsTheActiveTab) {
    auto& view = window();
    auto store = view.store();
    // Kept now because the page tabs added below take over as the active tab.
    auto startTab = store->activeTab();
    auto secure = addPageTab(view, "https://example.org/login");
    // The number of entries is what the sheet shows, so three equal ones must read "3" and not be
    // merged.
    secure->transmissions = {transmission(), transmission(), transmission()};
    secure->cookieConsentDenied = true;

    auto* sheet = presented<SiteInfoView>(view, PresentedSheet::siteInfo);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->header().titleText(), "Connection is secure");
    EXPECT_EQ(sheet->header().iconName(), ui::icon::screenClean);
    EXPECT_EQ(sheet->header().tint(), "text-status-green");
    EXPECT_EQ(sheet->siteText(), "example.org");
    EXPECT_EQ(sheet->adviceText(), "Traffic between Morvela and this site is encrypted with HTTPS.");
    EXPECT_EQ(sheet->rows().value("Tracker events"), "3");
    EXPECT_EQ(sheet->rows().value("Cookie refusal observed"), "Yes");
    EXPECT_EQ(sheet->footer().closeButton().get_label(), "Close");
    EXPECT_EQ(view.sheetWindow()->get_default_widget(), &sheet->footer().closeButton());
    saveSnapshot(*view.sheetWindow(), "site_sheet");

    // A plain http page, whatever it holds, in Russian.
    auto plain = addPageTab(view, "http://example.net/");
    // The sheet stays open while the active tab and the language both change; one settle must
    // bring in the two changes.
    store->settings->browserLanguage = "ru";
    settle(view);
    EXPECT_EQ(sheet->header().titleText(), "Соединение не защищено");
    EXPECT_EQ(sheet->header().iconName(), ui::icon::warning);
    EXPECT_EQ(sheet->header().tint(), "morvela-orange");
    EXPECT_EQ(sheet->siteText(), "example.net");
    EXPECT_EQ(sheet->adviceText(),
              "Не вводите на этой странице пароли, платёжные данные и другую конфиденциальную информацию.");
    // The new tab has no transmissions and no refusal, so "0" and "Нет" show that the values of
    // the first page are not kept.
    EXPECT_EQ(sheet->rows().value("События трекеров"), "0");
    EXPECT_EQ(sheet->rows().value("Отказ от cookie замечен"), "Нет");
    EXPECT_EQ(sheet->footer().closeButton().get_label(), "Закрыть");

    // The start page: its own address, not secure.
    store->settings->browserLanguage = "en";
    store->select(startTab);
    settle(view);
    EXPECT_EQ(sheet->siteText(), "start");
    EXPECT_EQ(sheet->header().titleText(), "Connection is not secure");

    // No active tab.
    store->activeTabID = std::nullopt;
    // With no tab to describe, the sheet remains open and falls back to neutral texts and zero
    // counts.
    settle(view);
    EXPECT_EQ(sheet->siteText(), "No page");
    EXPECT_EQ(sheet->header().titleText(), "Connection is not secure");
    EXPECT_EQ(sheet->rows().value("Tracker events"), "0");
    EXPECT_EQ(sheet->rows().value("Cookie refusal observed"), "No");

    // The close button has to work even while no tab is active.
    click(sheet->footer().closeButton());
    EXPECT_TRUE(sheetClosed(view));
}
