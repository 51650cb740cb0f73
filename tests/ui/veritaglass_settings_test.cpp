// The analysis-engine settings sheet over a window, against a loopback AI service and an
// in-memory keyring: typing and testing a token, saving it so the AI chips come alive, failures,
// removing the key, the module switches, both languages, and the view embedded in another window.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>

#include "analysis/ai_provider_access.hpp"
#include "analysis/provider_client.hpp"
#include "core/keychain_store.hpp"
#include "platform/secret_store.hpp"
#include "tests/ai/fake_ai_service.hpp"
#include "tests/ui/real_input.hpp"
#include "tests/ui/ui_harness.hpp"
#include "ui/sheets/veritaglass_settings_view.hpp"

using namespace morvela;
using namespace morvela::test;

namespace {

// Drives the settings sheet in a real window and checks what reaches the store, the in-memory
// keyring and the user defaults. The fixture points the client at a loopback service and swaps the
// system keyring for a map, so a test can preset a token, make it count as verified by writing its
// fingerprint, or hold back a reply. Tests open a window, then the sheet, act on its widgets and
// wait on the main loop before checking. Settings and defaults are shared by the whole program, so
// set-up and tear-down both reset the ones changed here.
class VeritaglassSheetTest : public WindowTest {
protected:
    // Runs before any window of the test exists, so the window and the sheet start with the fake
    // keyring, the loopback address and no verified token. The two scan modules chosen here are
    // the baseline that later checks compare against.
    void SetUp() override {
        WindowTest::SetUp();
        secrets = std::make_shared<MemorySecretStore>();
        setSystemSecretStore(secrets);
        testDefaults()->set(ProviderClient::kBaseAddressDefaultsKey, service.baseAddress());
        testDefaults()->remove(AIProviderAccess::kFingerprintDefaultsKey);
        auto settings = SettingsStore::shared();
        settings->aiProviderEnabled = false;
        settings->autoScan = {SecurityModule::phishing, SecurityModule::surveillance};
    }
    // Clears the service's address while the service still exists: fixture members are destroyed
    // only after tear-down, and the defaults outlive them both.
    void TearDown() override {
        WindowTest::TearDown();
        testDefaults()->remove(ProviderClient::kBaseAddressDefaultsKey);
        testDefaults()->remove(AIProviderAccess::kFingerprintDefaultsKey);
        SettingsStore::shared()->aiProviderEnabled = false;
        setSystemSecretStore(nullptr);
    }

    // Presents the sheet over `view` and waits until it is on screen.
    VeritaglassSettingsView& openSheet(BrowserView& view) {
        // The sheet is opened through the store, not built directly; the redraw in settle is what
        // turns the stored value into a window.
        view.store()->sheet = PresentedSheet::veritaglassSettings;
        settle(view);
        auto* sheet = view.sheetWindow();
        // A function that returns a reference cannot use the ASSERT macros, so a missing sheet
        // ends the test by exception. The reference cast below likewise throws if the sheet holds
        // some other view.
        if (!sheet) throw std::runtime_error("no sheet");
        auto& content = dynamic_cast<VeritaglassSettingsView&>(sheet->content());
        waitUntil([&] { return content.get_mapped(); });
        return content;
    }
    // Looks into the fake's map directly, so an absent entry (nullopt) stays distinct from a
    // stored empty string.
    std::optional<std::string> storedKey() const {
        auto it = secrets->items.find({KeychainStore::service, AIProviderAccess::kKeyAccount});
        if (it == secrets->items.end()) return std::nullopt;
        return it->second;
    }
    // Relies on the click marking the test as running before it returns; otherwise the wait would
    // end at once on the old state. A failed ASSERT here leaves only this helper, not the calling
    // test.
    static void testAndWait(VeritaglassSettingsView& sheet) {
        click(sheet.testButton());
        ASSERT_TRUE(waitUntil([&] { return !sheet.model().testingConnection(); }));
    }
    // The password entry wraps an inner text widget that holds the real visibility flag, so both
    // that flag and the absence of the peek icon are checked. The type check comes before the cast
    // it guards.
    static bool masked(Gtk::PasswordEntry& entry) {
        GtkEditable* text = gtk_editable_get_delegate(GTK_EDITABLE(entry.gobj()));
        return !entry.get_show_peek_icon() && GTK_IS_TEXT(text) && !gtk_text_get_visibility(GTK_TEXT(text));
    }

    FakeAIService service;
    std::shared_ptr<MemorySecretStore> secrets;
};

// Follows one token through its whole life: typed, tested, saved with AI on, reopened, edited,
// restored and saved with AI off.
TEST_F(VeritaglassSheetTest, ATestedAndSavedTokenMakesTheAIChipsAvailable) {
    auto& view = window();
    auto store = view.store();
    addPageTab(view, "https://example.org/");
    EXPECT_EQ(view.securityBar().chip(SecurityModule::aiPage).status(), LightStatus::disabled);

    auto& sheet = openSheet(view);
    EXPECT_EQ(view.sheetWindow()->get_title(), "Veritaglass Settings");
    EXPECT_EQ(view.sheetWindow()->get_default_widget(), &sheet.saveButton());
    EXPECT_EQ(sheet.titleText(), "Veritaglass Settings");
    EXPECT_EQ(sheet.moduleSwitch(SecurityModule::surveillance).get_label(), "Surveillance & Trackers");
    EXPECT_TRUE(sheet.moduleSwitch(SecurityModule::phishing).get_active());
    EXPECT_FALSE(sheet.moduleSwitch(SecurityModule::scam).get_active());
    EXPECT_EQ(sheet.keyEntry().property_placeholder_text().get_value(), "Personal AI access token");
    EXPECT_EQ(sheet.keyNoteText(),
              "The key is stored in the system keyring. AI Page copies the entire page (Ctrl+A, Ctrl+C); AI "
              "Section copies only the current selection. Text is sent only after the token is tested and AI "
              "analysis is enabled. Credential pages are never sent.");
    EXPECT_EQ(sheet.statusText(), "");
    EXPECT_FALSE(sheet.testButton().get_sensitive());
    // With no token there is nothing to test, yet Save stays usable; it is an untested token that
    // blocks it, as the next step shows.
    EXPECT_TRUE(sheet.saveButton().get_sensitive());
    EXPECT_FALSE(sheet.aiSwitch().get_sensitive());

    // The blanks and the line break check trimming: "  key-one\n" has to reach the service as
    // "Bearer key-one" and the keyring as "key-one".
    sheet.keyEntry().set_text("  key-one\n");
    EXPECT_TRUE(sheet.testButton().get_sensitive());
    EXPECT_FALSE(sheet.saveButton().get_sensitive());
    // Keeps the reply away long enough for the interim texts, the spinner and the disabled button
    // to be checked.
    service.delay = std::chrono::milliseconds(50);
    click(sheet.testButton());
    EXPECT_EQ(sheet.testButtonText(), "Testing…");
    EXPECT_TRUE(sheet.testSpinnerShown());
    EXPECT_FALSE(sheet.testButton().get_sensitive());
    EXPECT_EQ(sheet.statusText(), "Checking AI access…");
    EXPECT_FALSE(sheet.statusLooksSuccessful());
    ASSERT_TRUE(waitUntil([&] { return !sheet.model().testingConnection(); }));
    ASSERT_EQ(service.requests.size(), 1u);
    EXPECT_EQ(service.requests[0].path, "/v1/models");
    EXPECT_EQ(service.requests[0].headers["authorization"], "Bearer key-one");
    EXPECT_EQ(sheet.testButtonText(), "Test Connection");
    EXPECT_FALSE(sheet.testSpinnerShown());
    EXPECT_EQ(sheet.statusText(), "Connection verified. Now enable AI analysis.");
    EXPECT_TRUE(sheet.statusLooksSuccessful());
    // A successful test stores the token by itself, before Save is clicked. Save is still needed
    // to turn AI analysis on.
    EXPECT_EQ(storedKey(), "key-one");
    EXPECT_TRUE(sheet.aiSwitch().get_sensitive());
    EXPECT_FALSE(sheet.aiSwitch().get_active());
    EXPECT_TRUE(sheet.saveButton().get_sensitive());

    // Before Save the AI modules cannot be chosen.
    sheet.moduleSwitch(SecurityModule::aiPage).set_active(true);
    // The switch was set on a moment ago; the refusal flips it back, and the stored set of modules
    // stays as it was.
    EXPECT_FALSE(sheet.moduleSwitch(SecurityModule::aiPage).get_active());
    EXPECT_EQ(sheet.statusText(), "Test the token and enable AI analysis first.");
    EXPECT_FALSE(store->settings->autoScan.get().contains(SecurityModule::aiPage));
    EXPECT_FALSE(saveSnapshot(*view.sheetWindow(), "veritaglass-settings-sheet").empty());

    sheet.aiSwitch().set_active(true);
    click(sheet.saveButton());
    settle(view);
    EXPECT_EQ(view.sheetWindow(), nullptr);
    EXPECT_FALSE(store->sheet.get().has_value());
    EXPECT_TRUE(store->settings->aiProviderEnabled.get());
    // Checks only that the chip has left the disabled state, not which status it has taken
    // instead.
    EXPECT_NE(view.securityBar().chip(SecurityModule::aiPage).status(), LightStatus::disabled);
    EXPECT_NE(view.securityBar().chip(SecurityModule::aiSection).status(), LightStatus::disabled);

    // Reopened: the stored token masked, the switch on and usable, the green line; now the AI
    // modules can be chosen, and the choice is stored at once.
    auto& again = openSheet(view);
    EXPECT_EQ(again.keyEntry().get_text(), "key-one");
    EXPECT_TRUE(masked(again.keyEntry()));
    EXPECT_TRUE(again.aiSwitch().get_active());
    EXPECT_TRUE(again.aiSwitch().get_sensitive());
    EXPECT_EQ(again.statusText(), "Connection previously verified.");
    EXPECT_TRUE(again.statusLooksSuccessful());
    again.moduleSwitch(SecurityModule::aiPage).set_active(true);
    EXPECT_TRUE(store->settings->autoScan.get().contains(SecurityModule::aiPage));
    EXPECT_TRUE(again.moduleSwitch(SecurityModule::aiPage).get_active());

    // One changed character: AI switch off and disabled, no line, Save disabled; back again:
    // both usable, the switch still off.
    again.keyEntry().set_text("key-onE");
    EXPECT_FALSE(again.aiSwitch().get_active());
    EXPECT_FALSE(again.aiSwitch().get_sensitive());
    EXPECT_EQ(again.statusText(), "");
    EXPECT_FALSE(again.saveButton().get_sensitive());
    // Verification belongs to the exact token, so typing the same text again makes it usable with
    // no new request. The AI switch does not come back on by itself, which is why the next Save
    // stores it as off.
    again.keyEntry().set_text("key-one");
    EXPECT_TRUE(again.aiSwitch().get_sensitive());
    EXPECT_TRUE(again.saveButton().get_sensitive());
    EXPECT_FALSE(again.aiSwitch().get_active());
    // Saved with the switch off: AI analysis and the AI modules go, the others stay.
    click(again.saveButton());
    settle(view);
    EXPECT_FALSE(store->settings->aiProviderEnabled.get());
    // The set held phishing, surveillance and aiPage before this Save; turning AI off takes out
    // aiPage and leaves the first two.
    EXPECT_EQ(store->settings->autoScan.get(),
              (std::set<SecurityModule>{SecurityModule::phishing, SecurityModule::surveillance}));
    EXPECT_EQ(view.securityBar().chip(SecurityModule::aiPage).status(), LightStatus::disabled);
}

// Covers two kinds of failure, a refusal by the service and no service at all, which must end in
// the same line.
TEST_F(VeritaglassSheetTest, FailedTestsShowTheFailureLineInBothLanguages) {
    auto& view = window();
    auto store = view.store();
    // Only the token is preset, without its fingerprint, so it shows in the field but does not
    // count as verified.
    secrets->items[{KeychainStore::service, AIProviderAccess::kKeyAccount}] = "old-key";
    auto& sheet = openSheet(view);
    EXPECT_EQ(sheet.keyEntry().get_text(), "old-key");
    EXPECT_EQ(sheet.statusText(), "");  // a stored but untested token

    sheet.keyEntry().set_text("bad-key");
    service.status = 401;
    testAndWait(sheet);
    EXPECT_EQ(sheet.statusText(), "Connection failed.");
    EXPECT_FALSE(sheet.statusLooksSuccessful());
    EXPECT_FALSE(sheet.aiSwitch().get_sensitive());
    EXPECT_FALSE(sheet.saveButton().get_sensitive());
    // A failed test must not overwrite the stored token: "bad-key" stays in the field only.
    EXPECT_EQ(storedKey(), "old-key");
    EXPECT_FALSE(AIProviderAccess::isVerified("bad-key"));

    // The service gone: the same line, now in Russian, with every other text of the sheet.
    store->settings->browserLanguage = "ru";
    settle(view);
    std::string address;
    {
        // Created just to obtain an address and destroyed at the end of the block, so the address
        // then belongs to a service that no longer exists.
        FakeAIService gone;
        address = gone.baseAddress();
    }
    testDefaults()->set(ProviderClient::kBaseAddressDefaultsKey, address);
    // The field still holds "bad-key" and the sheet is the same one, so the client has to pick up
    // the new address at the time of the test.
    testAndWait(sheet);
    EXPECT_EQ(sheet.statusText(), "Ошибка подключения.");
    EXPECT_EQ(view.sheetWindow()->get_title(), "Настройки Veritaglass");
    EXPECT_EQ(sheet.titleText(), "Настройки Veritaglass");
    EXPECT_EQ(sheet.testButtonText(), "Проверить подключение");
    EXPECT_EQ(sheet.aiSwitch().get_label(), "Включить ИИ-анализ");
    EXPECT_EQ(sheet.removeButton().get_label(), "Удалить ключ");
    EXPECT_EQ(sheet.cancelButton().get_label(), "Отмена");
    EXPECT_EQ(sheet.saveButton().get_label(), "Сохранить");
    EXPECT_EQ(sheet.keyEntry().property_placeholder_text().get_value(), "Личный токен доступа к ИИ");
    EXPECT_EQ(sheet.moduleSwitch(SecurityModule::surveillance).get_label(), "Слежка и трекеры");
    EXPECT_EQ(sheet.aiNoteText(),
              "Нужны и успешная проверка подключения, и этот переключатель. Без них режимы анализа всей "
              "страницы и выделенного фрагмента неактивны.");
    // The token is still unverified, so this is refused as well, and the reason appears in the
    // current language.
    sheet.moduleSwitch(SecurityModule::aiSection).set_active(true);
    EXPECT_EQ(sheet.statusText(), "Сначала проверьте токен и включите ИИ-анализ.");
    EXPECT_FALSE(saveSnapshot(*view.sheetWindow(), "veritaglass-settings-sheet-ru").empty());
}

TEST_F(VeritaglassSheetTest, RemoveKeyThenCancelAndTheModuleSwitches) {
    auto& view = window();
    auto store = view.store();
    secrets->items[{KeychainStore::service, AIProviderAccess::kKeyAccount}] = "kept-key";
    // Writing the matching fingerprint makes the token count as verified without a request to the
    // service.
    testDefaults()->set(AIProviderAccess::kFingerprintDefaultsKey, AIProviderAccess::fingerprint("kept-key"));
    store->settings->aiProviderEnabled = true;
    store->settings->autoScan = {SecurityModule::aiPage, SecurityModule::phishing};

    auto& sheet = openSheet(view);
    EXPECT_TRUE(sheet.moduleSwitch(SecurityModule::aiPage).get_active());
    sheet.moduleSwitch(SecurityModule::scam).set_active(true);
    sheet.moduleSwitch(SecurityModule::phishing).set_active(false);
    // Module switches write through at once, with no Save: {aiPage, phishing} plus scam minus
    // phishing gives {aiPage, scam}.
    EXPECT_EQ(store->settings->autoScan.get(), (std::set<SecurityModule>{SecurityModule::aiPage, SecurityModule::scam}));

    click(sheet.removeButton());
    EXPECT_EQ(sheet.keyEntry().get_text(), "");
    EXPECT_EQ(sheet.statusText(), "Token removed.");
    EXPECT_FALSE(sheet.moduleSwitch(SecurityModule::aiPage).get_active());
    EXPECT_FALSE(sheet.testButton().get_sensitive());
    EXPECT_NE(view.sheetWindow(), nullptr);  // the sheet stays open
    // Cancel undoes neither the removal nor the module choices. Removing the key had also turned
    // AI analysis off and dropped aiPage, so of {aiPage, scam} only scam is left.
    click(sheet.cancelButton());
    settle(view);
    EXPECT_EQ(view.sheetWindow(), nullptr);
    EXPECT_EQ(storedKey(), std::nullopt);
    EXPECT_FALSE(store->settings->aiProviderEnabled.get());
    EXPECT_EQ(store->settings->autoScan.get(), std::set<SecurityModule>{SecurityModule::scam});
}

// Shows the view without the sheet around it, so it has to read the keyring, follow the settings
// and report its closing on its own.
TEST_F(VeritaglassSheetTest, EmbeddedViewReadsTheKeyringWhenShownAndFollowsTheSettings) {
    auto& view = window();
    auto store = view.store();
    secrets->items[{KeychainStore::service, AIProviderAccess::kKeyAccount}] = "embedded-key";
    testDefaults()->set(AIProviderAccess::kFingerprintDefaultsKey, AIProviderAccess::fingerprint("embedded-key"));

    auto host = std::make_unique<Gtk::Window>();
    auto embedded = std::make_unique<VeritaglassSettingsView>(store);
    bool closed = false;
    // The view asks its host to close through this callback; the window itself is closed by the
    // test at the end.
    embedded->dismiss = [&] { closed = true; };
    host->set_child(*embedded);
    host->present();
    // The keyring is read when the view is shown, so the field can be checked only once the view
    // is mapped.
    ASSERT_TRUE(waitUntil([&] { return embedded->get_mapped(); }));
    EXPECT_EQ(embedded->keyEntry().get_text(), "embedded-key");
    EXPECT_EQ(embedded->statusText(), "Connection previously verified.");
    EXPECT_FALSE(embedded->aiSwitch().get_active());  // AI analysis is off in the settings

    // No host redraw needed: a change of the settings shows at once.
    store->settings->autoScan = {SecurityModule::noCode};
    EXPECT_TRUE(embedded->moduleSwitch(SecurityModule::noCode).get_active());
    EXPECT_FALSE(embedded->moduleSwitch(SecurityModule::phishing).get_active());
    store->settings->browserLanguage = "ru";
    EXPECT_EQ(embedded->statusText(), "Подключение ранее проверено.");
    // The settings are shared by the whole test program, so the language goes back to English
    // here.
    store->settings->browserLanguage = "en";

    click(embedded->cancelButton());
    EXPECT_TRUE(closed);
    // The test owns the view, not the window, so the two are separated before either is destroyed.
    host->unset_child();
    host->close();
}

}  // namespace

namespace {

// Waits until every reply the service has let go of has also reached the client: a request sent
// after them is answered last.
void settleReplies(FakeAIService& service, int released) {
    // The count covers what the service has sent, which may be ahead of what the client has
    // handled; the probe below closes that gap.
    ASSERT_TRUE(waitUntil([&] { return service.answered() >= released; }));
    bool probed = false;
    // Calls the client directly, not through the sheet, so the probe's own success cannot put a
    // token in the keyring and upset the checks that follow.
    ProviderClient::testConnection("probe", [&](std::optional<ProviderClient::ProviderError>) { probed = true; });
    ASSERT_TRUE(waitUntil([&] { return probed; }));
}

}  // namespace

// A reply that arrives late is a successful one, which would normally store the token and its
// fingerprint. Both passes hold it back, remove the key or close the sheet, and only then let it
// through.
TEST_F(VeritaglassSheetTest, ASlowTestWritesNothingOnceTheKeyIsRemovedOrTheSheetClosed) {
    for (const bool closeSheet : {false, true}) {
        SCOPED_TRACE(closeSheet ? "sheet closed" : "Remove Key");
        auto& view = window();
        auto& sheet = openSheet(view);
        sheet.keyEntry().set_text("tok-slow");
        service.hold = true;
        // The service lives through both passes and keeps its list of requests, so arrivals are
        // counted from here and not from zero.
        const auto before = service.requests.size();
        click(sheet.testButton());
        ASSERT_TRUE(waitUntil([&] { return service.requests.size() == before + 1; }));
        // Taken while the reply is held back, so one more than this means that the held reply has
        // gone out.
        const int answered = service.answered();
        if (closeSheet) {
            click(sheet.cancelButton());
            settle(view);
            EXPECT_EQ(view.sheetWindow(), nullptr);
        } else {
            click(sheet.removeButton());
            EXPECT_EQ(sheet.statusText(), "Token removed.");
            EXPECT_TRUE(sheet.testButton().get_sensitive() == false);  // the field is empty
        }
        service.releaseHeld();
        settleReplies(service, answered + 1);
        EXPECT_EQ(storedKey(), std::nullopt);
        EXPECT_FALSE(testDefaults()->object(AIProviderAccess::kFingerprintDefaultsKey).has_value());
        EXPECT_EQ(AIProviderAccess::currentKeyIfReady(), std::nullopt);
        // Only the pass that removed the key may still read the sheet; in the other its window is
        // already gone.
        if (!closeSheet) {
            // The line still speaks of the removal, not of the old test.
            EXPECT_EQ(sheet.statusText(), "Token removed.");
            EXPECT_EQ(sheet.keyEntry().get_text(), "");
        }
        closeAllWindows();
    }
}

TEST_F(VeritaglassSheetTest, TheTokenIsNeverShownOrCopiedInClearText) {
    if (!realInputAvailable()) GTEST_SKIP() << "needs an X display with the test extension";
    auto& view = window();
    auto& sheet = openSheet(view);
    auto* sheetWindow = view.sheetWindow();
    ASSERT_TRUE(focusWindow(*sheetWindow));
    ASSERT_TRUE(sheet.keyEntry().grab_focus());
    typeKeys("secret-token");
    // Typed keys arrive through the main loop, so the model has to catch up before the token is
    // put to the test.
    ASSERT_TRUE(waitUntil([&] { return sheet.model().apiKey() == "secret-token"; }));

    // GTK's context menu offers "Show Text" through this action even without the peek icon.
    GtkWidget* text = GTK_WIDGET(gtk_editable_get_delegate(GTK_EDITABLE(sheet.keyEntry().gobj())));
    gtk_widget_activate_action(text, "misc.toggle-visibility", nullptr);
    drainEvents();
    EXPECT_TRUE(masked(sheet.keyEntry()));
    // Sets the flag directly, past any action; the entry must have masked itself again by the time
    // the call returns.
    gtk_text_set_visibility(GTK_TEXT(text), TRUE);  // any other way of revealing it
    EXPECT_TRUE(masked(sheet.keyEntry()));

    // Select all, copy and cut with the keyboard: the clipboard keeps what it held, the field too.
    GdkClipboard* clipboard = gtk_widget_get_clipboard(text);
    // A known text on the clipboard makes a blocked copy visible: if copy or cut worked, this
    // would be replaced.
    gdk_clipboard_set_text(clipboard, "sentinel");
    pressKey(GDK_KEY_a, {GDK_KEY_Control_L});
    pressKey(GDK_KEY_c, {GDK_KEY_Control_L});
    pressKey(GDK_KEY_x, {GDK_KEY_Control_L});
    // Drops the selection, so that "z" is appended and does not replace the selected text. The
    // result "secret-tokenz" then proves that the cut removed nothing, while the arrival of "z"
    // shows that the earlier keys were handled.
    pressKey(GDK_KEY_End);
    typeKeys("z");
    ASSERT_TRUE(waitUntil([&] { return sheet.model().apiKey().ends_with("z"); }));
    EXPECT_EQ(sheet.model().apiKey(), "secret-tokenz");
    // Turns the asynchronous clipboard read into a plain call by running the main loop until the
    // callback has filled `out`. A clipboard without text gives an empty string, and a callback
    // that never came gives "(no answer)".
    auto read = [](GdkClipboard* board) {
        std::optional<std::string> out;
        gdk_clipboard_read_text_async(
            board, nullptr,
            +[](GObject* source, GAsyncResult* result, gpointer data) {
                char* value = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, nullptr);
                *static_cast<std::optional<std::string>*>(data) = value ? value : "";
                g_free(value);
            },
            &out);
        waitUntil([&] { return out.has_value(); });
        return out.value_or("(no answer)");
    };
    EXPECT_EQ(read(clipboard), "sentinel");
    // Selecting text can publish it to the primary selection without any copy command, so this one
    // is checked too. Its other content is unknown, hence a search for the token and not a
    // comparison.
    EXPECT_EQ(read(gtk_widget_get_primary_clipboard(text)).find("secret"), std::string::npos);
}

// Counts keyring reads while an address is typed, once with a usable key and once with a locked
// keyring, since a failed lookup has to be remembered just like a successful one.
TEST_F(VeritaglassSheetTest, TheWindowAsksTheKeyringOncePerChangeWhileTheUserTypes) {
    if (!realInputAvailable()) GTEST_SKIP() << "needs an X display with the test extension";
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked keyring" : "verified key");
        secrets->items[{KeychainStore::service, AIProviderAccess::kKeyAccount}] = "tok-ready";
        testDefaults()->set(AIProviderAccess::kFingerprintDefaultsKey, AIProviderAccess::fingerprint("tok-ready"));
        secrets->unavailable = locked;
        auto settings = SettingsStore::shared();
        settings->aiProviderEnabled = true;
        auto& view = window();
        EXPECT_EQ(AIProviderAccess::currentKeyIfReady().has_value(), !locked);

        ASSERT_TRUE(focusWindow(view));
        auto& address = view.navigationBar().addressField();
        ASSERT_TRUE(address.grab_focus());
        address.set_text("");
        // Taken after the window is open and the key has been asked for above, so those reads do
        // not count.
        const int reads = secrets->reads;
        typeKeys("example.org");
        ASSERT_TRUE(waitUntil([&] { return address.get_text() == "example.org"; }));
        settle(view);
        EXPECT_EQ(secrets->reads, reads) << "every redraw asked the keyring";

        // A change of the AI switch is asked about once more, then the answer holds again.
        settings->aiProviderEnabled = true;
        typeKeys("/a");
        ASSERT_TRUE(waitUntil([&] { return address.get_text() == "example.org/a"; }));
        settle(view);
        // Two more characters and a redraw cost a single read in total, which belongs to the
        // assignment and not to the typing.
        EXPECT_EQ(secrets->reads - reads, 1);
        closeAllWindows();
        // Unlocks the fake again once the windows are closed, so the locked state does not outlast
        // its pass.
        secrets->unavailable = false;
    }
}
