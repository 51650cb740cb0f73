// The AI workspace sheet and its multi-screen panels in a real window: texts in both languages,
// the enabling rules, the profile store behind the profiles tab, runs on real loopback pages
// against the loopback AI service, their cancellation, and the panels' private web views.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "analysis/ai_provider_access.hpp"
#include "analysis/provider_client.hpp"
#include "core/keychain_store.hpp"
#include "core/settings_store.hpp"
#include "core/webkit/webkit_engine.hpp"
#include "platform/files.hpp"
#include "platform/secret_store.hpp"
#include "protection/gtk/screen_privacy_shield.hpp"
#include "tests/ai/fake_ai_service.hpp"
#include "tests/engine/engine_env.hpp"
#include "tests/support/pointer_input.hpp"
#include "tests/ui/ui_harness.hpp"
#include "ui/sheets/browser_settings_view.hpp"
#include "workspace/gtk/halcyra_workspace_view.hpp"
#include "workspace/gtk/workspace_panels.hpp"
#include "workspace/halcyra_account.hpp"
#include "workspace/work_profiles.hpp"
#include "workspace/workspace_sheet_model.hpp"

using namespace morvela;
using namespace morvela::test;

namespace {

// The limit handed to the waits of this file. They watch real page loads, runs and cancellations,
// so it is generous: a slow machine should not fail a test, and a condition that comes true early
// ends its wait early.
constexpr int kPatience = 60000;

// The result says whether the condition came true, so a caller has to check it. ASSERT_TRUE fits
// where the following lines depend on the condition.
bool waitFor(const std::function<bool()>& condition) { return test::waitUntil(condition, kPatience); }

// A form with three eligible fields and a password field the workspace never sees.
constexpr const char* kForm = R"(<!doctype html><title>Apply</title><h1>Application</h1>
<form><label for=name>Full name</label><input id=name name=name>
<label for=mail>E-mail</label><input id=mail name=email type=email>
<label for=pw>Password</label><input id=pw name=password type=password>
<label for=msg>Message</label><textarea id=msg name=message></textarea></form>)";
// The ids number the eligible fields in page order: 0 is the name, 1 the e-mail, 2 the message.
// The password field between them takes no number; if it did, "Hello there" would miss the message
// box. The words around the array make the run find the JSON inside ordinary prose.
constexpr const char* kReply = R"(Here you go: [{"id":0,"value":"Anna Petrova"},{"id":1,"value":"anna@example.org"},)"
                               R"({"id":2,"value":"Hello there"}] Done.)";

// Gives each test a window whose secrets, AI service and web pages are all local to the test.
// Settings and secrets are the shared state that ties them together: the sheet, the account and
// the profile store read them, and the tests change or inspect them from the other side.
class WorkspaceSheetTest : public WindowTest {
protected:
    // The secret store and the defaults are put in place before the shared account and profile
    // store are reset. Instances made after the reset then start from this test's values, not from
    // those of the test before.
    void SetUp() override {
        WindowTest::SetUp();
        setSystemSecretStore(secrets);
        testDefaults()->set(ProviderClient::kBaseAddressDefaultsKey, ai.baseAddress());
        testDefaults()->set(kWorkspacePanelsStartDefaultsKey, server.url("/start"));
        // No stored value for the workspace switch, so a test that needs the AI on has to switch
        // it on itself.
        testDefaults()->remove(HalcyraAccount::kEnabledDefaultsKey);
        const std::string key = "tok-workspace-1";
        // The key and its fingerprint live in two places, the secret store and the defaults. Both
        // come from the same string here so that they agree; change one and the other must follow.
        secrets->items[{KeychainStore::service, AIProviderAccess::kKeyAccount}] = key;
        testDefaults()->set(AIProviderAccess::kFingerprintDefaultsKey, AIProviderAccess::fingerprint(key));
        HalcyraAccount::resetSharedForTesting();
        WorkProfiles::resetSharedForTesting();
        server.page("/start", "<!doctype html><title>Start</title><p>Panels start here.");
        server.page("/form", kForm);
        server.page("/second", "<!doctype html><title>Second</title><p>Another page.");
        // The default answer for each run; a test that needs another one replaces it before
        // starting its run.
        ai.replyWithContent(kReply);
    }
    // Windows go first, and the events they leave behind are drained while the shared objects and
    // the secret store still exist. The secret store is taken out last, because resetting the
    // shared objects comes before it.
    void TearDown() override {
        WindowTest::TearDown();
        drainEvents();
        HalcyraAccount::resetSharedForTesting();
        WorkProfiles::resetSharedForTesting();
        // Covers the keys written in SetUp and the switch's key, which the sheet writes when the
        // switch is turned, so that nothing leaks into the next test.
        for (const char* key : {ProviderClient::kBaseAddressDefaultsKey, kWorkspacePanelsStartDefaultsKey,
                                HalcyraAccount::kEnabledDefaultsKey, AIProviderAccess::kFingerprintDefaultsKey}) {
            testDefaults()->remove(key);
        }
        setSystemSecretStore(nullptr);
    }

    // Opens the workspace sheet from the window as its button does.
    HalcyraWorkspaceView& openWorkspace(BrowserView& view) {
        // Setting the flag is what presents the sheet; settle() lets the window act on it before
        // the sheet is looked up.
        view.setShowWorkspace(true);
        settle(view);
        auto* sheet = presentedWorkspaceSheet(view);
        // An ASSERT cannot be used in a function that returns a reference. Throwing ends the test
        // as a failure, and so does the cast below if the sheet holds another kind of content.
        if (!sheet) throw std::runtime_error("the workspace sheet is not shown");
        return dynamic_cast<HalcyraWorkspaceView&>(sheet->content());
    }

    // A page tab on the real engine with `path` loaded.
    std::shared_ptr<WebKitBrowserEngine> openPage(BrowserView& view, const std::string& path) {
        auto tab = addPageTab(view, server.url(path));
        // The tests need the WebKit class for its web view and network session. The cast gives
        // null if the real engine was not installed before the tab was made.
        auto engine = std::dynamic_pointer_cast<WebKitBrowserEngine>(tab->engine());
        EXPECT_TRUE(engine);
        // The engine and the tab each have a loading state, and both must have come to rest before
        // a script may rely on the page. The null check lets a failed cast end in a failed wait
        // instead of a crash.
        EXPECT_TRUE(waitFor([&] { return engine && engine->currentURL() && !engine->isLoading() && !tab->isLoading.get(); }));
        return engine;
    }

    // Turns the engine's callback into a plain return value by running the event loop until the
    // answer is in. A script that fails returns its error as text, so the comparison in the test
    // shows the reason. A script that succeeds without a string gives "".
    static std::string evaluate(BrowserEngine& engine, const std::string& script) {
        std::optional<std::string> out;
        engine.evaluate(script, [&](BrowserEngine::ScriptResult r) { out = r.string.value_or(r.ok ? "" : "error: " + r.error); });
        EXPECT_TRUE(waitFor([&] { return out.has_value(); }));
        return out.value_or("");
    }

    static void type(Gtk::Entry& field, const std::string& text) { field.set_text(text); }
    static void typeNotes(HalcyraWorkspaceView& sheet, const std::string& text) {
        sheet.notesEditor().get_buffer()->set_text(text);
    }
    // Pressing New first matters: it gives the draft a fresh id, so the save appends a profile.
    // Without it the save would replace the profile that is loaded in the sheet. Saving also
    // selects the new profile, which the run buttons need.
    static void saveProfile(HalcyraWorkspaceView& sheet, const std::string& name, const std::string& notes) {
        click(sheet.newButton());
        type(sheet.nameField(), name);
        typeNotes(sheet, notes);
        click(sheet.saveButton());
    }

    // The form on the real engine in the active tab, and the workspace sheet over it with a
    // saved profile and the workspace AI switched on.
    std::pair<std::shared_ptr<WebKitBrowserEngine>, HalcyraWorkspaceView*> openFormWithWorkspace(
        BrowserView& view, const std::string& name, const std::string& notes) {
        // The real engine must be installed before the tab is made, and the page must be loaded
        // before the sheet is opened over it. The returned sheet pointer does not own the sheet:
        // it is good only while the sheet is open.
        installWebKitEngine();
        auto page = openPage(view, "/form");
        auto& sheet = openWorkspace(view);
        saveProfile(sheet, name, notes);
        HalcyraAccount::shared()->aiEnabled = true;
        return {page, &sheet};
    }

    // Kept here as well as in the system's slot, so that tests can look into the stored items and
    // make the store locked or refusing.
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    FakeAIService ai;
    LoopbackServer server;
};

TEST_F(WorkspaceSheetTest, TabsAndTextsInBothLanguages) {
    // The long texts are not compared in full: consentStart and noteStart are beginnings, and
    // keyring is a piece that must occur somewhere in the consent text.
    struct Expected {
        std::string language;
        std::vector<std::string> tabs;
        std::string title, close, aiSwitch, consentStart, keyring, picker, nameHint, notesHint, newLabel, save, remove,
            selected, human, instruction, autofill, comment, stop, panels, noteStart;
    };
    const Expected cases[] = {
        {"en", {"AI access", "Profiles", "AI work mode"}, "AI Workspace", "Close", "Enable Halcyra AI",
         "AI actions send the selected profile", "Profiles stay in the system keyring.", "Profile", "Profile name", "Free-form facts and writing voice", "New",
         "Save & select", "Delete", "Selected profile: None", "Human-like timing", "Comment instruction (optional)",
         "AI work mode / Autofill current page", "Draft comment on current page", "Stop",
         "Multi-screen auto-mode (1–9)", "A visible CAPTCHA stops the action"},
        {"ru", {"Доступ к ИИ", "Профили", "ИИ-режим"}, "ИИ-пространство", "Закрыть", "Включить Halcyra AI",
         "ИИ-действия отправляют выбранный профиль", "Профили хранятся в системной связке ключей.", "Профиль", "Название профиля",
         "Факты и стиль общения в свободной форме", "Новый", "Сохранить и выбрать", "Удалить",
         "Выбранный профиль: Нет", "Естественные паузы", "Указание для комментария (необязательно)",
         "ИИ-режим / заполнить текущую страницу", "Черновик комментария на текущей странице", "Остановить",
         "Многоэкранный авторежим (1–9)", "Видимая CAPTCHA останавливает действие"},
    };
    for (const auto& e : cases) {
        SCOPED_TRACE(e.language);
        // Set before the window of this pass is made, so that the window and its sheet are built
        // in this language.
        SettingsStore::shared()->browserLanguage = e.language;
        auto& view = window();
        auto& sheet = openWorkspace(view);
        // This local hides the fixture's window() for the rest of the pass, which is why the view
        // is fetched before it.
        auto* window = presentedWorkspaceSheet(view);
        EXPECT_TRUE(window->get_modal());
        // The sheet must hang on the browser window it was opened from, so that the two stay
        // together.
        EXPECT_EQ(window->get_transient_for(), &view);
        EXPECT_EQ(window->get_title().raw(), e.title);
        EXPECT_EQ(sheet.tabTitles(), e.tabs);
        EXPECT_EQ(sheet.tabs().get_current_page(), 0);
        EXPECT_EQ(sheet.headerTitle(), e.title);
        EXPECT_EQ(sheet.closeButton().get_label().raw(), e.close);
        EXPECT_EQ(sheet.aiSwitch().get_label().raw(), e.aiSwitch);
        EXPECT_TRUE(sheet.consentText().starts_with(e.consentStart)) << sheet.consentText();
        EXPECT_NE(sheet.consentText().find(e.keyring), std::string::npos) << sheet.consentText();
        // The consent text has to name the storage of this platform, in both languages.
        EXPECT_EQ(sheet.consentText().find("Keychain"), std::string::npos) << sheet.consentText();
        EXPECT_EQ(sheet.pickerTitle(), e.picker);
        // Row 0 of the picker is not a profile; it stands for "no selection".
        EXPECT_EQ(sheet.pickerRows().front(), e.language == "ru" ? "Выберите" : "Select");
        EXPECT_EQ(sheet.nameField().get_placeholder_text().raw(), e.nameHint);
        EXPECT_EQ(sheet.notesHint(), e.notesHint);
        EXPECT_EQ(sheet.newButton().get_label().raw(), e.newLabel);
        EXPECT_EQ(sheet.saveButton().get_label().raw(), e.save);
        EXPECT_EQ(sheet.deleteButton().get_label().raw(), e.remove);
        EXPECT_TRUE(sheet.deleteButton().has_css_class("destructive-action"));
        EXPECT_EQ(sheet.selectedProfileText(), e.selected);
        EXPECT_EQ(sheet.humanSwitch().get_label().raw(), e.human);
        EXPECT_EQ(sheet.instructionField().get_placeholder_text().raw(), e.instruction);
        EXPECT_EQ(sheet.autofillButton().get_label().raw(), e.autofill);
        EXPECT_EQ(sheet.commentButton().get_label().raw(), e.comment);
        EXPECT_EQ(sheet.stopButton().get_label().raw(), e.stop);
        EXPECT_EQ(sheet.panelsButton().get_label().raw(), e.panels);
        EXPECT_TRUE(sheet.noteText().starts_with(e.noteStart)) << sheet.noteText();
        EXPECT_EQ(sheet.statusText(), "");
        // The sheet hides itself with the window content: it sits in its own shield.
        EXPECT_EQ(sheet.shield().get_parent(), &sheet);

        // Closing clears the window's flag.
        click(sheet.closeButton());
        settle(view);
        EXPECT_FALSE(view.showWorkspace());
        EXPECT_EQ(presentedWorkspaceSheet(view), nullptr);
        // Each language needs a window of its own, so the old one goes before the next pass asks
        // for one.
        closeAllWindows();
    }
}

// One long story in which each step starts from the state the last one left. The picker's row 0
// means "no selection", so Anna ends up in row 1 and Boris in row 2. Moving or removing a step
// changes what the later ones expect.
TEST_F(WorkspaceSheetTest, EnablingRulesAndTheProfileStore) {
    auto& view = window();
    auto& sheet = openWorkspace(view);
    auto profiles = WorkProfiles::shared();

    // Nothing stored: no profile, run buttons and Stop disabled, the panels always available.
    EXPECT_EQ(sheet.pickerRows(), std::vector<std::string>{"Select"});
    EXPECT_FALSE(sheet.autofillButton().get_sensitive());
    EXPECT_FALSE(sheet.commentButton().get_sensitive());
    EXPECT_FALSE(sheet.stopButton().get_sensitive());
    EXPECT_TRUE(sheet.panelsButton().get_sensitive());
    // Delete does not wait for a stored profile, unlike the run buttons, which need a selected
    // one.
    EXPECT_TRUE(sheet.deleteButton().get_sensitive());

    // The AI switch writes the shared switch and its user default at once.
    sheet.aiSwitch().set_active(true);
    // Looked at without draining events first: both the shared switch and the default must have
    // changed by the time set_active() returns.
    EXPECT_TRUE(HalcyraAccount::shared()->aiEnabled.get());
    EXPECT_EQ(testDefaults()->boolean(HalcyraAccount::kEnabledDefaultsKey), true);

    // Names of blanks only cannot be saved; a leading space is kept.
    for (const char* blank : {"", "   ", "\t", "\u00a0\u2003"}) {
        type(sheet.nameField(), blank);
        EXPECT_FALSE(sheet.saveButton().get_sensitive()) << '"' << blank << '"';
    }
    type(sheet.nameField(), " Anna");
    typeNotes(sheet, "Designer in Riga. Friendly, brief.");
    EXPECT_TRUE(sheet.saveButton().get_sensitive());
    // The id is read before the save. The selection is compared with it afterwards, which shows
    // that saving keeps the id of the draft.
    const std::string annaID = sheet.draft().id;
    click(sheet.saveButton());
    drainEvents();
    ASSERT_EQ(profiles->items()->size(), 1u);
    EXPECT_EQ(profiles->items().get()[0].name, " Anna");
    EXPECT_EQ(profiles->items().get()[0].notes, "Designer in Riga. Friendly, brief.");
    EXPECT_EQ(profiles->selected().get(), annaID);
    EXPECT_EQ(sheet.statusText(), "Profile saved.");
    // Two spaces: one belongs to the caption and the other is the leading space of the saved name,
    // which is shown as it was typed.
    EXPECT_EQ(sheet.selectedProfileText(), "Selected profile:  Anna");
    EXPECT_TRUE(sheet.autofillButton().get_sensitive());
    EXPECT_TRUE(sheet.commentButton().get_sensitive());
    EXPECT_FALSE(sheet.stopButton().get_sensitive());
    EXPECT_EQ(sheet.pickerRows(), (std::vector<std::string>{"Select", " Anna"}));
    // Profile number i in the list sits in row i + 1, so the first profile is row 1.
    EXPECT_EQ(sheet.profilePicker().get_selected(), 1u);
    // The status line stays when another tab is shown.
    sheet.tabs().set_current_page(2);
    drainEvents();
    EXPECT_EQ(sheet.statusText(), "Profile saved.");

    // "New" gives an empty draft with a fresh id and leaves the selection alone; saving it
    // appends and selects it.
    click(sheet.newButton());
    // The ids must differ, because a save finds the profile to replace by its id. With the old id,
    // saving Boris would overwrite Anna.
    EXPECT_NE(sheet.draft().id, annaID);
    EXPECT_EQ(sheet.nameField().get_text().raw(), "");
    EXPECT_EQ(sheet.notesEditor().get_buffer()->get_text(), "");
    EXPECT_EQ(profiles->selected().get(), annaID);
    type(sheet.nameField(), "Boris");
    click(sheet.saveButton());
    drainEvents();
    // Taken after the save, when the draft and the stored profile are the same one.
    const std::string borisID = sheet.draft().id;
    ASSERT_EQ(profiles->items()->size(), 2u);
    EXPECT_EQ(profiles->selected().get(), borisID);
    EXPECT_EQ(sheet.profilePicker().get_selected(), 2u);

    // "Select" clears the selection but keeps the draft's text.
    sheet.profilePicker().set_selected(0);
    drainEvents();
    EXPECT_EQ(profiles->selected().get(), std::nullopt);
    // Clearing the selection is no loss of typed text: the draft stays in the fields, while the
    // run buttons go off because they depend on the selection.
    EXPECT_EQ(sheet.nameField().get_text().raw(), "Boris");
    EXPECT_EQ(sheet.selectedProfileText(), "Selected profile: None");
    EXPECT_FALSE(sheet.autofillButton().get_sensitive());
    EXPECT_FALSE(sheet.commentButton().get_sensitive());

    // Choosing a row selects it and loads it; saving an edit replaces it in place.
    sheet.profilePicker().set_selected(1);
    drainEvents();
    EXPECT_EQ(profiles->selected().get(), annaID);
    EXPECT_EQ(sheet.nameField().get_text().raw(), " Anna");
    EXPECT_EQ(sheet.notesEditor().get_buffer()->get_text(), "Designer in Riga. Friendly, brief.");
    typeNotes(sheet, "Designer in Tallinn.");
    click(sheet.saveButton());
    drainEvents();
    // Still two profiles, with the edited one in its old place: the draft loaded from row 1
    // carries Anna's id, so the save finds her entry and changes it there.
    ASSERT_EQ(profiles->items()->size(), 2u);
    EXPECT_EQ(profiles->items().get()[0].id, annaID);
    EXPECT_EQ(profiles->items().get()[0].notes, "Designer in Tallinn.");

    // Reopening the sheet starts from the selected profile, with a fresh status line.
    click(sheet.closeButton());
    settle(view);
    // The old sheet is gone once it is closed, so its reference must not be used any more;
    // everything below goes through the new one.
    auto& again = openWorkspace(view);
    EXPECT_EQ(again.draft().id, annaID);
    EXPECT_EQ(again.nameField().get_text().raw(), " Anna");
    EXPECT_EQ(again.statusText(), "");

    // Deleting the selected profile selects and loads the first remaining one; deleting the last
    // leaves an empty draft with a fresh id and an empty stored list.
    click(again.deleteButton());
    drainEvents();
    // Anna was selected and is deleted, which leaves Boris as the first and only entry.
    EXPECT_EQ(profiles->selected().get(), borisID);
    EXPECT_EQ(again.nameField().get_text().raw(), "Boris");
    click(again.deleteButton());
    drainEvents();
    EXPECT_TRUE(profiles->items()->empty());
    EXPECT_EQ(profiles->selected().get(), std::nullopt);
    EXPECT_EQ(again.nameField().get_text().raw(), "");
    EXPECT_NE(again.draft().id, borisID);
    // Deleting the last profile writes an empty list and keeps the entry. If the entry were
    // missing, the lookup would create an empty string, and the comparison would fail as well.
    EXPECT_EQ((secrets->items[{HalcyraSecrets::service(), WorkProfiles::kProfilesAccount}]), "[]");
    EXPECT_EQ(again.pickerRows(), std::vector<std::string>{"Select"});
}

// The workspace can be opened from two owners, the browser window and the settings sheet. Here the
// settings sheet is the parent, with its own flag for the workspace.
TEST_F(WorkspaceSheetTest, TheSettingsWindowPresentsTheSameSheetOverItself) {
    auto& view = window();
    view.store()->sheet = PresentedSheet::browserSettings;
    settle(view);
    ASSERT_NE(view.sheetWindow(), nullptr);
    auto& settings = dynamic_cast<BrowserSettingsView&>(view.sheetWindow()->content());
    // The section with the workspace button has to be shown before the button is pressed.
    settings.selectSection(BrowserSettingsView::workspaceSection);
    click(settings.workspaceButton());
    drainEvents();
    auto* sheet = presentedWorkspaceSheet(settings);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(settings.workspace());
    // The parent is the window of the settings sheet and not the browser window; otherwise the
    // workspace could end up beneath the settings.
    EXPECT_EQ(sheet->get_transient_for(), view.sheetWindow());
    EXPECT_NE(dynamic_cast<HalcyraWorkspaceView*>(&sheet->content()), nullptr);
    click(dynamic_cast<HalcyraWorkspaceView&>(sheet->content()).closeButton());
    drainEvents();
    EXPECT_FALSE(settings.workspace());
    EXPECT_EQ(presentedWorkspaceSheet(settings), nullptr);
    // Closing the inner sheet must leave the outer one open.
    EXPECT_FALSE(view.sheetWindow()->dismissed());
}

// Three ways of having no page are tried: the start page, a sleeping tab and a provider that
// returns null. A profile is selected and the AI is on throughout, so the missing page is the one
// reason left for the refusal.
TEST_F(WorkspaceSheetTest, WithoutAPageTheRunDoesNotStart) {
    auto& view = window();
    auto& sheet = openWorkspace(view);
    saveProfile(sheet, "Anna", "Notes");
    HalcyraAccount::shared()->aiEnabled = true;
    // Used for the start page and again for the sleeping tab. The refusal must come at once,
    // without a busy phase, so the checks follow the click directly. An ASSERT in here leaves the
    // lambda, not the test.
    const auto pressAutofill = [&] {
        click(sheet.saveButton());  // so that the message below is a new one
        ASSERT_EQ(sheet.statusText(), "Profile saved.");
        click(sheet.autofillButton());
        EXPECT_EQ(sheet.statusText(), "Open a page and select a profile.");
        EXPECT_FALSE(sheet.busy());
        EXPECT_TRUE(sheet.autofillButton().get_sensitive());
        EXPECT_FALSE(sheet.stopButton().get_sensitive());
    };

    // The window's first tab is the start page: no engine is made for it.
    auto startTab = view.store()->activeTab();
    ASSERT_TRUE(startTab && startTab->isStartPage.get());
    // The number of engines before the attempt is the measure: a run that asked the tab for its
    // engine in a way that creates one would raise it.
    const auto built = engines.built.size();
    pressAutofill();
    EXPECT_EQ(startTab->residentEngine, nullptr);
    EXPECT_EQ(engines.built.size(), built);

    // A page tab that has been put to sleep is not woken for it either.
    auto tab = addPageTab(view, server.url("/form"));
    // Putting the tab to sleep drops its engine. The count below is taken after that, so the
    // engine the page had before is already in it and any growth comes from the run.
    tab->suspend();
    settle(view);
    const auto awake = engines.built.size();
    pressAutofill();
    EXPECT_EQ(tab->residentEngine, nullptr);
    EXPECT_TRUE(tab->isSuspended.get());
    EXPECT_EQ(engines.built.size(), awake);

    // In Russian, from a provider that finds no page at all.
    auto& window = presentWorkspaceSheet(
        view.column(), std::make_unique<HalcyraWorkspaceView>([] { return nullptr; }, "ru"), nullptr);
    auto& russian = dynamic_cast<HalcyraWorkspaceView&>(window.content());
    // The button works in this second sheet because the profile saved above is still selected in
    // the shared store; a new sheet starts from that selection.
    click(russian.autofillButton());
    EXPECT_EQ(russian.statusText(), "Откройте страницу и выберите профиль.");
    EXPECT_FALSE(russian.busy());
    window.dismiss();
    // Holds for the whole test: none of the three attempts sent anything to the service.
    EXPECT_TRUE(ai.requests.empty());
}

TEST_F(WorkspaceSheetTest, SavingSaysWhetherTheProfileReachedTheKeyring) {
    // Reads the store with find(), since indexing would create an empty entry and so change what
    // the test is about to check.
    const auto stored = [&](const std::string& account) -> std::optional<std::string> {
        const auto it = secrets->items.find({HalcyraSecrets::service(), account});
        if (it == secrets->items.end()) return std::nullopt;
        return it->second;
    };
    // A well-formed list with one profile, for the cases in which the stored data is sound but the
    // keyring is locked.
    const std::string anna = R"([{"id":"11111111-1111-4111-8111-111111111111","name":"Anna","notes":""}])";
    // No storedList means that the keyring has no entry yet. An empty text in failed means that
    // the first save already succeeds, so the failing part of the pass is skipped. locked makes
    // the store unavailable; refusing makes it reject writes only.
    struct Case {
        const char* what;
        std::string language;
        std::optional<std::string> storedList;
        bool locked, refusing;
        std::string onOpening, failed, afterwards;
    } cases[] = {
        {"a keyring that refuses the write", "en", std::nullopt, false, true, "", "Profile could not be saved.",
         "Profile saved."},
        {"a locked keyring", "en", anna, true, false,
         "The profiles could not be read from the system keyring. Unlock it and open the workspace again.",
         "Profile could not be saved.", "Profile saved."},
        {"a locked keyring, in Russian", "ru", anna, true, false,
         "Не удалось прочитать профили из системной связки ключей. Разблокируйте её и откройте пространство снова.",
         "Не удалось сохранить профиль.", "Профиль сохранён."},
        {"an undecodable list", "en", std::string("[{\"id\":1}]"), false, false,
         "The stored profile list could not be read. It will be kept aside when a profile is saved.", "",
         "Profile saved. The earlier profile list could not be read and was kept aside in the system keyring as "
         "\"profiles.corrupt\"."},
        {"an undecodable list, in Russian", "ru", std::string("[{\"id\":1}]"), false, false,
         "Сохранённый список профилей не читается. При следующем сохранении он будет сохранён отдельно.", "",
         "Профиль сохранён. Прежний список профилей не читался и сохранён отдельно в системной связке ключей как "
         "«profiles.corrupt»."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The store is brought into the state of the case first and the shared profile store is
        // reset after that. The other way round it could still hold what it read in the pass
        // before.
        secrets->items.clear();
        if (c.storedList) secrets->items[{HalcyraSecrets::service(), WorkProfiles::kProfilesAccount}] = *c.storedList;
        secrets->unavailable = c.locked;
        secrets->refuseStores = c.refusing;
        WorkProfiles::resetSharedForTesting();
        SettingsStore::shared()->browserLanguage = c.language;
        auto& view = window();
        auto& sheet = openWorkspace(view);
        EXPECT_EQ(sheet.statusText(), c.onOpening);

        // New gives a draft with its own id, so that saving it adds an entry and cannot replace
        // Anna's.
        click(sheet.newButton());
        type(sheet.nameField(), "Boris");
        if (!c.failed.empty()) {
            click(sheet.saveButton());
            drainEvents();
            EXPECT_EQ(sheet.statusText(), c.failed);
            // Nothing was saved, nothing shows as saved, and the draft is still there to retry.
            EXPECT_EQ(sheet.pickerRows().size(), 1u);
            EXPECT_FALSE(sheet.autofillButton().get_sensitive());
            EXPECT_EQ(sheet.nameField().get_text().raw(), "Boris");
            // A failed save must leave the stored text exactly as it was, including a list that
            // could not be read because the keyring is locked.
            EXPECT_EQ(stored(WorkProfiles::kProfilesAccount), c.storedList);
            // Delete fails in the same way as save: it reports the failure and keeps both the
            // draft and the stored list.
            click(sheet.deleteButton());
            drainEvents();
            EXPECT_EQ(sheet.statusText(), c.language == "ru" ? "Не удалось удалить профиль." : "Profile could not be deleted.");
            EXPECT_EQ(sheet.nameField().get_text().raw(), "Boris");
            EXPECT_EQ(stored(WorkProfiles::kProfilesAccount), c.storedList);
        }
        // The keyring recovers while the sheet is still open. The same draft is saved with one
        // more click, without typing it again or opening the sheet anew.
        secrets->unavailable = false;
        secrets->refuseStores = false;
        click(sheet.saveButton());
        drainEvents();
        EXPECT_EQ(sheet.statusText(), c.afterwards);
        const auto list = decodeWorkProfiles(stored(WorkProfiles::kProfilesAccount).value_or(""));
        ASSERT_TRUE(list);
        // A list the keyring would not give is read first and kept; an undecodable one is kept aside.
        const bool keptAside = c.storedList && !c.locked;
        // After a locked keyring the list holds Anna, read at the time of the save, and Boris: 2.
        // In the other cases there was no list or no readable one, so Boris is alone: 1. New
        // profiles go to the end, so he is last both times.
        EXPECT_EQ(list->size(), c.locked ? 2u : 1u);
        EXPECT_EQ(list->back().name, "Boris");
        EXPECT_EQ(stored("profiles.corrupt"), keptAside ? c.storedList : std::nullopt);
        // One row more than there are profiles, for the "no selection" row.
        EXPECT_EQ(sheet.pickerRows().size(), list->size() + 1);
        closeAllWindows();
    }
}

// The full path: the sheet reads the form from the page, sends it with the profile to the service,
// and writes the reply's values back into the page. The results are checked at both ends, in the
// document and in the request the service received.
TEST_F(WorkspaceSheetTest, ARunFillsTheRealFormThroughTheService) {
    auto& view = window();
    auto [page, sheetPtr] = openFormWithWorkspace(view, "Anna Petrova", "Lives in Riga; writes briefly.");
    auto& sheet = *sheetPtr;

    click(sheet.autofillButton());
    // The busy state must already be there when the click returns; otherwise a second click could
    // start another run.
    EXPECT_TRUE(sheet.busy());
    EXPECT_EQ(sheet.statusText(), "Working…");
    EXPECT_FALSE(sheet.autofillButton().get_sensitive());
    EXPECT_FALSE(sheet.commentButton().get_sensitive());
    EXPECT_TRUE(sheet.stopButton().get_sensitive());
    ASSERT_TRUE(waitFor([&] { return !sheet.busy(); })) << sheet.statusText();
    // Three updates for the three ids in the reply. The password field is not among them.
    EXPECT_EQ(sheet.statusText(), "Updated 3 field(s). Review and submit yourself.");
    EXPECT_TRUE(sheet.autofillButton().get_sensitive());
    EXPECT_FALSE(sheet.stopButton().get_sensitive());

    EXPECT_EQ(evaluate(*page, "document.getElementById('name').value"), "Anna Petrova");
    EXPECT_EQ(evaluate(*page, "document.getElementById('mail').value"), "anna@example.org");
    EXPECT_EQ(evaluate(*page, "document.getElementById('msg').value"), "Hello there");
    EXPECT_EQ(evaluate(*page, "document.getElementById('pw').value"), "");
    // One request, with the stored profile and the fields, never the password field.
    ASSERT_EQ(ai.requests.size(), 1u);
    // The profile text and a field label show that both reached the service. The password field is
    // looked for by its label, which would be in the request if the field had been described
    // there.
    const std::string& body = ai.requests[0].body;
    EXPECT_NE(body.find("Anna Petrova"), std::string::npos);
    EXPECT_NE(body.find("Full name"), std::string::npos);
    EXPECT_EQ(body.find("Password"), std::string::npos);
    EXPECT_EQ(ai.requests[0].headers["authorization"], "Bearer tok-workspace-1");

    // With the workspace switch off the same run ends with the switch's text, sending nothing.
    HalcyraAccount::shared()->aiEnabled = false;
    click(sheet.commentButton());
    ASSERT_TRUE(waitFor([&] { return !sheet.busy(); }));
    EXPECT_EQ(ai.requests.size(), 1u);
    EXPECT_EQ(sheet.statusText(), WorkspaceAutomation::message(WorkspaceError::noKey, false));
}

TEST_F(WorkspaceSheetTest, StopAndCloseCancelARun) {
    auto& view = window();
    auto [page, sheetPtr] = openFormWithWorkspace(view, "Anna", "Notes");
    auto& sheet = *sheetPtr;
    // Holds the reply back, so that the run is still waiting for the service when it is stopped or
    // its sheet is closed.
    ai.delay = std::chrono::seconds(20);

    // "Stop" only asks: the buttons stay as they are until the run has given up.
    click(sheet.autofillButton());
    // Waits until the service has the request. Stopping sooner would test a run that has not got
    // that far.
    ASSERT_TRUE(waitFor([&] { return ai.requests.size() == 1; }));
    click(sheet.stopButton());
    EXPECT_TRUE(sheet.busy());
    EXPECT_EQ(sheet.statusText(), "Working…");
    ASSERT_TRUE(waitFor([&] { return !sheet.busy(); }));
    EXPECT_EQ(sheet.statusText(), "Stopped.");
    EXPECT_TRUE(sheet.autofillButton().get_sensitive());
    // The cancelled run has written nothing into the form.
    EXPECT_EQ(evaluate(*page, "document.getElementById('name').value"), "");

    // Closing the sheet during a run cancels it; the next opening starts afresh.
    click(sheet.commentButton());
    ASSERT_TRUE(waitFor([&] { return ai.requests.size() == 2; }));
    // The task is kept in a variable because the sheet, through which it was reached, goes away
    // when it closes. The cancellation can then still be checked.
    auto task = sheet.task();
    click(sheet.closeButton());
    settle(view);
    EXPECT_TRUE(task->isCancelled());
    EXPECT_FALSE(view.showWorkspace());
    auto& again = openWorkspace(view);
    EXPECT_FALSE(again.busy());
    EXPECT_EQ(again.statusText(), "");
    EXPECT_EQ(evaluate(*page, "document.getElementById('msg').value"), "");
}

// ----- the panels ------------------------------------------------------------------------------

class WorkspacePanelsTest : public WorkspaceSheetTest {
protected:
    // The panels' web views come from the engine layer, installed as the application installs it.
    void SetUp() override {
        // The base fixture comes first, because it sets up the window environment and the
        // settings; the engine layer is added to that.
        WorkspaceSheetTest::SetUp();
        installWebKitEngine();
    }
    WorkspacePanels& openPanels(HalcyraWorkspaceView& sheet) {
        // The events are drained so that the panels are up before they are looked up. The
        // exception plays the same part as in openWorkspace().
        click(sheet.panelsButton());
        drainEvents();
        auto* panels = sheet.panels();
        if (!panels) throw std::runtime_error("the panels are not shown");
        return *panels;
    }
    bool loaded(WorkspacePane& pane, const std::string& url) {
        // The address alone is not enough, as it can already be the new one while the page is
        // still coming in; the view must have stopped loading as well. The address is compared as
        // text, so it has to be written just as the view reports it.
        auto web = pane.state()->web();
        return waitFor([&] {
            auto current = web->currentURL();
            return current && current->absoluteString() == url && !web->isLoading();
        });
    }
    // Hides the overload of the base class that takes an engine. A test that wants to run a script
    // in a tab has to name WorkspaceSheetTest explicitly.
    static std::string evaluate(WorkspacePane& pane, const std::string& script) {
        return WorkspaceSheetTest::evaluate(*pane.state()->web(), script);
    }
};

TEST_F(WorkspacePanelsTest, FourPrivatePanelsAtHalfZoomOnTheStartAddress) {
    installWebKitEngine();
    auto& view = window();
    auto page = openPage(view, "/second");
    auto& sheet = openWorkspace(view);
    auto& panels = openPanels(sheet);
    EXPECT_TRUE(sheet.panelsShown());
    EXPECT_EQ(panels.count(), 4);
    EXPECT_EQ(panels.countText(), "Panels: 4");
    EXPECT_EQ(panels.humanSwitch().get_label().raw(), "Human timing");
    EXPECT_FALSE(panels.human());
    EXPECT_EQ(presentedWorkspaceSheet(sheet)->get_transient_for(), presentedWorkspaceSheet(view));

    // Starts with the sessions a panel must not share: the default one and that of the browser's
    // tab. Each panel's session is looked up in the list and added to it only afterwards, so the
    // count must be 0 for each panel and the later panels are also compared with the earlier ones.
    std::vector<WebKitNetworkSession*> sessions{webkit_network_session_get_default(),
                                                webkit_web_view_get_network_session(page->view())};
    for (int i = 0; i < 4; ++i) {
        auto& pane = panels.pane(i);
        EXPECT_EQ(pane.addressField().get_text().raw(), server.url("/start"));
        EXPECT_EQ(pane.addressField().get_placeholder_text().raw(), "URL");
        EXPECT_EQ(pane.goButton().get_label().raw(), "Go");
        ASSERT_TRUE(loaded(pane, server.url("/start"))) << i;
        auto web = pane.state()->web();
        EXPECT_DOUBLE_EQ(web->zoomLevel(), 0.5);
        EXPECT_TRUE(webkit_network_session_is_ephemeral(web->networkSession()));
        EXPECT_EQ(webkit_web_view_get_network_session(web->view()), web->networkSession());
        // A session of its own: neither the browser's nor another panel's.
        EXPECT_EQ(std::count(sessions.begin(), sessions.end(), web->networkSession()), 0) << i;
        sessions.push_back(web->networkSession());
    }

    // A cookie set in one panel reaches neither the other panels nor the browser's tab.
    EXPECT_EQ(evaluate(panels.pane(0), "document.cookie = 'login=1; path=/'; document.cookie"), "login=1");
    EXPECT_EQ(evaluate(panels.pane(1), "document.cookie"), "");
    // The same server is opened in a normal tab. The cookie would be visible there if the sessions
    // were shared, because the host and the path both match.
    auto tabPage = openPage(view, "/start");
    EXPECT_EQ(WorkspaceSheetTest::evaluate(*tabPage, "document.cookie"), "");

    // The grid follows the count: 5 panels in three columns and two rows.
    click(panels.moreButton());
    EXPECT_EQ(panels.count(), 5);
    EXPECT_EQ(panels.countText(), "Panels: 5");
    EXPECT_EQ(panels.layout().columns, 3);
    EXPECT_EQ(panels.layout().rows, 2);
    ASSERT_TRUE(loaded(panels.pane(4), server.url("/start")));
    EXPECT_DOUBLE_EQ(panels.pane(4).state()->web()->zoomLevel(), 0.5);
    // From 5 panels, four clicks reach the limit of 9; the remaining six must change nothing.
    for (int i = 0; i < 10; ++i) click(panels.moreButton());
    EXPECT_EQ(panels.count(), 9);
    EXPECT_FALSE(panels.moreButton().get_sensitive());
    drainEvents();
    // Nine panels make three rows. In this window a third of the height is less than the minimum,
    // so the minimum is used.
    EXPECT_DOUBLE_EQ(panels.layout().panelHeight, 260);  // the grid scrolls
    // From 9 panels, eight clicks go down to 1 and the last two must change nothing, because one
    // panel always stays.
    for (int i = 0; i < 10; ++i) click(panels.fewerButton());
    EXPECT_EQ(panels.count(), 1);
    EXPECT_EQ(panels.layout().columns, 1);
    EXPECT_FALSE(panels.fewerButton().get_sensitive());

    // Closing the sheet forgets everything: the next opening starts again with 4 panels.
    click(panels.closeButton());
    drainEvents();
    EXPECT_FALSE(sheet.panelsShown());
    auto& reopened = openPanels(sheet);
    EXPECT_EQ(reopened.count(), 4);
    ASSERT_TRUE(loaded(reopened.pane(0), server.url("/start")));
    // The first panel is loaded from the same address as before, yet the cookie set above is gone:
    // its session ended with the panels.
    EXPECT_EQ(evaluate(reopened.pane(0), "document.cookie"), "");
}

TEST_F(WorkspacePanelsTest, RussianTexts) {
    auto& view = window();
    // The panels are presented directly, with the language and the count as arguments, so the
    // texts can be checked without a workspace sheet. One panel is enough for its buttons and
    // captions.
    auto& window = presentWorkspaceSheet(view.column(), std::make_unique<WorkspacePanels>("ru", 1), nullptr);
    auto& panels = dynamic_cast<WorkspacePanels&>(window.content());
    EXPECT_EQ(window.get_title().raw(), "Многоэкранный авторежим");
    EXPECT_EQ(panels.countText(), "Панели: 1");
    EXPECT_EQ(panels.humanSwitch().get_label().raw(), "Паузы");
    EXPECT_EQ(panels.closeButton().get_label().raw(), "Закрыть");
    auto& pane = panels.pane(0);
    EXPECT_EQ(pane.addressField().get_placeholder_text().raw(), "Адрес");
    EXPECT_EQ(pane.goButton().get_label().raw(), "Перейти");
    EXPECT_EQ(pane.autofillButton().get_label().raw(), "Заполнить");
    EXPECT_EQ(pane.commentButton().get_label().raw(), "Комментарий");
    EXPECT_EQ(pane.stopButton().get_label().raw(), "Стоп");
    window.dismiss();
}

TEST_F(WorkspacePanelsTest, AddressFieldLoadsOnlyHttpAddressesAndKeepsTheText) {
    auto& view = window();
    auto& sheet = openWorkspace(view);
    auto& panels = openPanels(sheet);
    // All the panels must have finished first, because the visits to the start page are counted
    // further down. A late load would spoil that count.
    for (int i = 0; i < panels.count(); ++i) ASSERT_TRUE(loaded(panels.pane(i), server.url("/start")));
    auto& pane = panels.pane(0);

    type(pane.addressField(), "  " + server.url("/second") + " ");
    // The Return key in the field does the same as the Go button.
    pressReturn(pane.addressField());
    ASSERT_TRUE(loaded(pane, server.url("/second")));
    EXPECT_DOUBLE_EQ(pane.state()->web()->zoomLevel(), 0.5);
    // The blanks are dropped for loading only; the field keeps the text as it was typed.
    EXPECT_EQ(pane.addressField().get_text().raw(), "  " + server.url("/second") + " ");

    // Another scheme, or one written in capitals, loads nothing and says nothing.
    const int visits = server.count("/start");
    // substr(7) cuts off the seven characters of the lower-case scheme, so that just the scheme
    // differs from an address that loads.
    for (const std::string& typed : {std::string("ftp://127.0.0.1/file"), "HTTP://" + server.url("/start").substr(7)}) {
        type(pane.addressField(), typed);
        click(pane.goButton());
        drainEvents();
        EXPECT_EQ(pane.state()->web()->currentURL()->absoluteString(), server.url("/second")) << typed;
        EXPECT_EQ(pane.statusText(), "");
    }
    EXPECT_EQ(server.count("/start"), visits);

    // A file the panel cannot show is not downloaded behind the user's back.
    LoopbackServer::Page file;
    file.contentType = "application/octet-stream";
    file.body = "binary";
    file.headers["Content-Disposition"] = "attachment; filename=tool.bin";
    server.page("/tool.bin", file);
    int downloads = 0;
    int finished = 0;
    auto web = pane.state()->web();
    // The swapped form passes the counter as the first argument, which is why the handler takes
    // nothing but the pointer.
    const gulong downloadCounter = g_signal_connect_swapped(web->networkSession(), "download-started",
                                                            G_CALLBACK(+[](int* n) { ++*n; }), &downloads);
    const gulong loadCounter = g_signal_connect(
        web->view(), "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, int* n) {
            if (event == WEBKIT_LOAD_FINISHED) ++*n;
        }),
        &finished);
    type(pane.addressField(), server.url("/tool.bin"));
    click(pane.goButton());
    // The navigation ends (the response is dropped, or would have become a download) after the
    // decision about the response has been taken.
    ASSERT_TRUE(waitFor([&] { return server.count("/tool.bin") == 1 && finished == 1; }));
    EXPECT_EQ(downloads, 0);
    EXPECT_EQ(web->currentURL()->absoluteString(), server.url("/second"));
    // Both handlers point to local counters, so they are taken off before the counters go out of
    // scope.
    g_signal_handler_disconnect(web->networkSession(), downloadCounter);
    g_signal_handler_disconnect(web->view(), loadCounter);
}

// Each panel has its own state with its own run, while the profile and the AI switch are shared by
// them. The test goes through the ways a run ends: by itself, by Go to another address, and by the
// removal of its panel.
TEST_F(WorkspacePanelsTest, PanelRunsAreIndependentAndStopWithTheirPanel) {
    auto& view = window();
    auto& sheet = openWorkspace(view);
    auto& panels = openPanels(sheet);
    auto& first = panels.pane(0);
    auto& second = panels.pane(1);

    // Without a selected profile "Autofill" does nothing at all.
    click(first.autofillButton());
    drainEvents();
    EXPECT_FALSE(first.state()->busy.get());
    EXPECT_EQ(first.statusText(), "");
    // Not even a task was made, so there is nothing that could finish later and write a status.
    EXPECT_EQ(first.state()->task(), nullptr);

    WorkProfile anna;
    anna.name = "Anna Petrova";
    anna.notes = "Riga";
    // Saving through the shared store also selects the profile, and the panels' runs pick that
    // selection up. No sheet fields are involved here.
    WorkProfiles::shared()->save(anna);
    HalcyraAccount::shared()->aiEnabled = true;
    // Two ids out of three, so the caption later reads 2 and the message box is left alone.
    ai.replyWithContent(R"([{"id":0,"value":"Anna Petrova"},{"id":1,"value":"anna@example.org"}])");
    for (auto* pane : {&first, &second}) {
        type(pane->addressField(), server.url("/form"));
        click(pane->goButton());
        ASSERT_TRUE(loaded(*pane, server.url("/form")));
    }

    // A run in the first panel: its own buttons wait, the second panel's do not, and its
    // caption keeps its text until the run ends.
    click(first.autofillButton());
    first.redraw();  // what the next idle turn draws, before the run gets going
    EXPECT_FALSE(first.autofillButton().get_sensitive());
    EXPECT_FALSE(first.commentButton().get_sensitive());
    EXPECT_TRUE(first.stopButton().get_sensitive());
    EXPECT_TRUE(second.autofillButton().get_sensitive());
    EXPECT_EQ(first.statusText(), "");
    ASSERT_TRUE(waitFor([&] { return !first.state()->busy.get(); }));
    drainEvents();
    EXPECT_EQ(first.statusText(), "Updated: 2. Review the draft.");
    EXPECT_EQ(evaluate(first, "document.getElementById('mail').value"), "anna@example.org");
    EXPECT_EQ(evaluate(second, "document.getElementById('mail').value"), "");

    // "Go" during a run cancels it and loads the new address; the run ends as stopped.
    ai.delay = std::chrono::seconds(20);
    // Requests are counted from a baseline, because the first panel's run has already sent its
    // own.
    const auto before = ai.requests.size();
    click(second.autofillButton());
    ASSERT_TRUE(waitFor([&] { return ai.requests.size() == before + 1; }));
    type(second.addressField(), server.url("/second"));
    // The new address is accepted although the run is still waiting for its reply. The run has to
    // end before its late answer could be written into a page it was not meant for.
    click(second.goButton());
    ASSERT_TRUE(waitFor([&] { return !second.state()->busy.get(); }));
    drainEvents();
    EXPECT_EQ(second.statusText(), "Stopped.");
    ASSERT_TRUE(loaded(second, server.url("/second")));

    // Lowering the count stops the runs and the loading of the panels it removes; the state of
    // a removed panel lives only until its run has ended.
    LoopbackServer::Page slow;
    slow.body = "<!doctype html><title>Slow</title><p>Still coming";
    // The server keeps this page open until release() is called, so the panel stays in the loading
    // state for as long as the test needs it.
    slow.hold = true;
    server.page("/slow", slow);
    type(panels.pane(2).addressField(), server.url("/slow"));
    click(panels.pane(2).goButton());
    ASSERT_TRUE(waitFor([&] { return server.count("/slow") == 1 && panels.pane(2).state()->web()->isLoading(); }));
    type(panels.pane(3).addressField(), server.url("/form"));
    click(panels.pane(3).goButton());
    ASSERT_TRUE(loaded(panels.pane(3), server.url("/form")));
    const auto sent = ai.requests.size();
    click(panels.pane(3).commentButton());
    ASSERT_TRUE(waitFor([&] { return ai.requests.size() == sent + 1; }));
    // A strong reference on purpose: the state of the loading panel must outlive the panel, so
    // that its view can still be asked whether it stopped.
    auto loading = panels.pane(2).state();
    // A weak reference on purpose: it must not keep the state alive, as the test waits for it to
    // go away. The task has its own variable, so its cancellation can be checked without holding
    // the state.
    std::weak_ptr<WorkspacePaneState> running = panels.pane(3).state();
    auto task = panels.pane(3).state()->task();

    // Removes the panels with index 2 and 3, one of them loading and the other running. The first
    // two stay, and the caption of the first must be unchanged.
    panels.setCount(2);
    EXPECT_TRUE(waitFor([&] { return !loading->web()->isLoading(); }));
    EXPECT_TRUE(task->isCancelled());
    ASSERT_TRUE(waitFor([&] { return running.expired(); }));
    EXPECT_EQ(first.statusText(), "Updated: 2. Review the draft.");
    server.release();
}

// A panel never downloads, whoever asks: not its page's script clicking a download link or
// sending the page to an attachment, and not a person's real click on a download link either.
TEST_F(WorkspacePanelsTest, PanelsNeverDownload) {
    installWebKitEngine();
    const std::string folder = files::configHome() + "/../panel-downloads";
    files::makeDirectories(folder);
    // Points the user's download folder to an empty directory of this test, so that a file that
    // slipped through would be found there.
    files::writeAtomically(files::configHome() + "/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"" + folder + "\"\n");
    // GLib caches the special folders. Without the reload it would go on answering with the folder
    // it read earlier, and the check for an empty directory would look in the wrong place.
    g_reload_user_special_dirs_cache();
    const LoopbackServer::Page file{"application/octet-stream", std::string(2048, 'f'),
                                    {{"Content-Disposition", "attachment; filename=\"file.bin\""}}, false};
    server.page("/file.bin", file);
    // The link is clicked from a timer, so no person is behind it. Its content is in the address
    // itself, so this attempt never reaches the server and has to be seen through the session's
    // signals.
    server.page("/scripted", R"(<a id=a download=evil.txt href="data:application/octet-stream,evil">x</a>
        <script>setTimeout(() => document.getElementById('a').click(), 0);</script>)");
    server.page("/located", "<script>setTimeout(() => { location.href = '/file.bin'; }, 0);</script>");
    // The links are large blocks without margins, so the centre of each one is a sure target for
    // the pointer even at half zoom.
    server.page("/links", R"(<style>body{margin:0} a{display:block;width:400px;height:120px}</style>
        <a id=d download href=/file.bin>download</a><a id=l href=/file.bin>attachment</a>)");

    auto& view = window();
    openPage(view, "/second");
    auto& sheet = openWorkspace(view);
    auto& panels = openPanels(sheet);
    auto& pane = panels.pane(0);
    ASSERT_TRUE(loaded(pane, server.url("/start")));
    auto web = pane.state()->web();
    // What the panel's own session reports of downloads: how many started, how many ended.
    struct Count {
        int started = 0, ended = 0;
    } count;
    // Counted per download: the outer handler notes the start and attaches the inner one, which
    // notes the end. An end for each start shows that no download is left running that could write
    // its file later.
    g_signal_connect(web->networkSession(), "download-started",
                     G_CALLBACK(+[](WebKitNetworkSession*, WebKitDownload* d, gpointer data) {
                         ++static_cast<Count*>(data)->started;
                         g_signal_connect(d, "finished", G_CALLBACK(+[](WebKitDownload*, gpointer c) {
                                              ++static_cast<Count*>(c)->ended;
                                          }),
                                          data);
                     }),
                     &count);
    auto go = [&](const std::string& path) {
        type(pane.addressField(), server.url(path));
        click(pane.goButton());
    };
    // The centre is worked out by the page in its own coordinates. The zoom level is needed to
    // turn it into a place in the widget, as the panels show their pages at half size.
    auto clickAt = [&](const std::string& selector) {
        const std::string centre = evaluate(pane, elementCentreScript(selector));
        ASSERT_TRUE(pointerClickOnPage(web->widget(), web->zoomLevel(), centre)) << selector << ": " << centre;
    };

    go("/scripted");
    // WebKit may begin a download on its own before the panel can act. What matters is that it
    // ends at once and leaves no file.
    ASSERT_TRUE(waitFor([&] { return count.started == 1 && count.ended == 1; }));
    go("/located");
    // The server is asked for the file, but the response is dropped before it becomes a download.
    // That is why the next wait expects the count to go from 1 to 2 and not further.
    ASSERT_TRUE(waitFor([&] { return server.count("/file.bin") == 1; }));
    go("/links");
    ASSERT_TRUE(loaded(pane, server.url("/links")));
    clickAt("#d");
    ASSERT_TRUE(waitFor([&] { return count.started == 2 && count.ended == 2; }));
    clickAt("#l");
    ASSERT_TRUE(waitFor([&] { return server.count("/file.bin") >= 2; }));
    ASSERT_TRUE(waitFor([&] { return !web->isLoading(); }));
    // Something that must not happen cannot be waited for, so a little time is given in which a
    // late file could still turn up.
    test::spin(300);
    std::error_code ec;
    // The path in the message is read only if the check fails, that is, when the folder has an
    // entry to name or could not be looked at.
    EXPECT_TRUE(std::filesystem::is_empty(folder, ec)) << std::filesystem::directory_iterator(folder)->path();
    // The browser's own list of downloads must not have learned of these attempts either.
    EXPECT_TRUE(view.store()->downloads->items->empty());
    EXPECT_EQ(web->currentURL()->absoluteString(), server.url("/links"));
}

// While the window's hosts block holds, the panels load nothing and refuse their pages'
// navigations, and the workspace sheet and the panels cannot be used, as the window itself.
TEST_F(WorkspacePanelsTest, TheHostsBlockStopsThePanels) {
    installWebKitEngine();
    LoopbackServer::Page slow;
    slow.body = "<!doctype html><title>Slow</title><p>Still coming";
    slow.hold = true;
    server.page("/slow", slow);
    auto& view = window();
    auto store = view.store();
    openPage(view, "/second");
    auto& sheet = openWorkspace(view);
    auto& panels = openPanels(sheet);
    // Loads still under way would change the visit counts taken later, so the panels are brought
    // to rest first.
    for (int i = 0; i < panels.count(); ++i) ASSERT_TRUE(loaded(panels.pane(i), server.url("/start")));
    auto& pane = panels.pane(0);
    type(panels.pane(1).addressField(), server.url("/slow"));
    click(panels.pane(1).goButton());
    // The second panel has to be in the middle of a load when the block begins, to show that such
    // a load is stopped and not just new ones refused.
    ASSERT_TRUE(waitFor([&] { return server.count("/slow") == 1 && panels.pane(1).state()->web()->isLoading(); }));
    EXPECT_FALSE(sheet.hostsBlockNotice().get_visible());

    // The block is raised here by two things together: the protection is switched on and a
    // suspicious hosts entry is reported. Taking the entry away is enough to lift it later.
    store->settings->enhancedReadinessEnabled = true;
    store->hostsIntegrity->suspiciousOverrides = {HostsOverride{12, "10.0.0.1", "mail.google.com"}};
    ASSERT_TRUE(waitFor([&] { return panels.hostsBlockNotice().get_visible() && sheet.hostsBlockNotice().get_visible(); }));
    EXPECT_EQ(panels.hostsBlockNotice().get_text().raw(), "Blocked by hosts integrity protection");
    EXPECT_FALSE(pane.is_sensitive());
    // The sheets cannot be closed by their own button during the block; they are held like the
    // window beneath them.
    EXPECT_FALSE(sheet.closeButton().is_sensitive());
    EXPECT_TRUE(waitFor([&] { return !panels.pane(1).state()->web()->isLoading(); }));

    // Neither the address field, nor the page's own script, nor a new panel loads anything.
    const int before = server.count("/second") + server.count("/start");
    // Goes straight to the panel's state, because its field and button no longer take input. The
    // refusal must therefore sit in the navigation itself and not just in the widgets.
    pane.state()->url = server.url("/second");
    pane.state()->navigate();
    // The final 'sent' gives the script a value, which proves that it ran. The navigation it asked
    // for is then refused.
    EXPECT_EQ(evaluate(pane, "location.href = '/second'; 'sent'"), "sent");
    panels.setCount(5);
    // No request is expected, so there is nothing to wait for; the pause gives a wrong one the
    // time to arrive.
    test::spin(500);
    EXPECT_EQ(server.count("/second") + server.count("/start"), before);
    EXPECT_EQ(pane.state()->web()->currentURL()->absoluteString(), server.url("/start"));
    // The added panel exists but has never loaded anything, so it has no address at all.
    EXPECT_FALSE(panels.pane(4).state()->web()->currentURL().has_value());

    // The block lifted, the panels work again.
    store->hostsIntegrity->suspiciousOverrides = {};
    ASSERT_TRUE(waitFor([&] { return !panels.hostsBlockNotice().get_visible() && pane.is_sensitive(); }));
    EXPECT_TRUE(sheet.closeButton().is_sensitive());
    // The state still holds the address that was refused above, so calling the same method again
    // now loads it.
    pane.state()->navigate();
    ASSERT_TRUE(loaded(pane, server.url("/second")));
    server.release();
}

}  // namespace

// ----- every window and sheet ------------------------------------------------------------------

namespace {

// Where a GtkImage below `widget` draws GTK's missing-image icon: an icon name (or icon) the
// theme does not have, or a file that could not be loaded (GTK then names "image-missing").
void collectMissingImages(GtkWidget* widget, const std::string& where, std::vector<std::string>& out) {
    // Only what is drawn counts: a hidden image (such as the empty one of a tooltip) shows nothing.
    if (GTK_IS_IMAGE(widget) && gtk_widget_is_visible(widget)) {
        // An image can hold a name, an icon object or something else. Just the first two are
        // looked up in the theme; for the others icon stays null and nothing is reported.
        GtkImage* image = GTK_IMAGE(widget);
        GtkIconTheme* theme = gtk_icon_theme_get_for_display(gtk_widget_get_display(widget));
        GtkIconPaintable* icon = nullptr;
        std::string asked;
        if (gtk_image_get_storage_type(image) == GTK_IMAGE_ICON_NAME) {
            asked = gtk_image_get_icon_name(image) ? gtk_image_get_icon_name(image) : "";
            // The lookup serves to learn which icon the theme would give. GTK does not return null
            // for an unknown name but its missing-image icon, so the name of the result has to be
            // examined.
            icon = gtk_icon_theme_lookup_icon(theme, asked.c_str(), nullptr, 16, 1, GTK_TEXT_DIR_NONE,
                                              GtkIconLookupFlags(0));
        } else if (gtk_image_get_storage_type(image) == GTK_IMAGE_GICON) {
            // The text form is made for the report only. It may be null for an icon that has none,
            // and g_free() accepts that; a non-null one belongs to the caller.
            char* name = g_icon_to_string(gtk_image_get_gicon(image));
            asked = name ? name : "";
            g_free(name);
            icon = gtk_icon_theme_lookup_by_gicon(theme, gtk_image_get_gicon(image), 16, 1, GTK_TEXT_DIR_NONE,
                                                  GtkIconLookupFlags(0));
        }
        if (icon) {
            G_GNUC_BEGIN_IGNORE_DEPRECATIONS
            const char* used = gtk_icon_paintable_get_icon_name(icon);
            G_GNUC_END_IGNORE_DEPRECATIONS
            if (used && std::string(used) == "image-missing") {
                // Named by the widget types above it, so the failure says which image it is.
                std::string path;
                // Walks from the image up to its window and puts each parent in front, so the path
                // reads from the outside in, such as "GtkWindow > GtkButton > GtkImage".
                for (GtkWidget* w = widget; w; w = gtk_widget_get_parent(w)) {
                    path = std::string(G_OBJECT_TYPE_NAME(w)) + (path.empty() ? "" : " > " + path);
                }
                out.push_back(where + ": \"" + asked + "\" in " + path);
            }
            // The lookup hands over a reference, which is given back whether or not the icon was
            // reported.
            g_object_unref(icon);
        }
    }
    // Goes through the children of each widget, images included. Hidden branches need no special
    // case, because the visibility test above also looks at the parents.
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        collectMissingImages(child, where, out);
    }
}

}  // namespace

// Opens one place after another and searches it while it is showing. Findings are collected and
// reported together at the end, so one run names them all with the place where they were found.
TEST_F(WorkspacePanelsTest, NoWindowOrSheetShowsTheMissingImageIcon) {
    std::vector<std::string> missing;
    // Searches all the visible windows of the application and not just the newest, because sheets
    // are windows of their own. An image that stays on screen can therefore be listed under
    // several places.
    auto sweep = [&](const std::string& where) {
        GListModel* toplevels = gtk_window_get_toplevels();
        for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
            auto* window = static_cast<GtkWidget*>(g_list_model_get_item(toplevels, i));
            if (gtk_widget_get_visible(window)) collectMissingImages(window, where, missing);
            // The list belongs to GTK and is not released here, but each item fetched from it
            // comes with a reference that is.
            g_object_unref(window);
        }
    };

    installWebKitEngine();
    auto& view = window();
    auto store = view.store();
    openPage(view, "/second");
    sweep("window");

    for (const auto sheet : {PresentedSheet::history, PresentedSheet::downloads, PresentedSheet::clearData,
                             PresentedSheet::browserSettings, PresentedSheet::veritaglassSettings,
                             PresentedSheet::readinessSettings, PresentedSheet::telemetry,
                             PresentedSheet::remoteDesktop, PresentedSheet::networkInfo, PresentedSheet::siteInfo,
                             PresentedSheet::about}) {
        const std::string name(rawValue(sheet));
        store->sheet = sheet;
        // The sheet is presented only once the window has handled the change, so this has to come
        // before the check and the sweep.
        settle(view);
        ASSERT_NE(view.sheetWindow(), nullptr) << name;
        // The settings show one section at a time, so each is opened through its sidebar entry and
        // swept by itself. A single sweep would miss the hidden ones.
        if (auto* settings = dynamic_cast<BrowserSettingsView*>(&view.sheetWindow()->content())) {
            for (int i = 0; i < BrowserSettingsView::sectionCount; ++i) {
                click(settings->sidebarEntry(i));
                settle(view);
                sweep(name + " section " + std::to_string(i));
            }
        } else {
            sweep(name);
        }
        // The sheet is closed before the next one is asked for, so that a place is not swept with
        // the previous sheet still in front.
        view.sheetWindow()->dismiss();
        settle(view);
    }
    // The module details are opened by another property of the store than the sheets, and clearing
    // it closes them again.
    for (const auto module : kAllSecurityModules) {
        store->detailModule = module;
        settle(view);
        sweep("module detail " + std::string(rawValue(module)));
        store->detailModule = std::nullopt;
        settle(view);
    }

    auto& sheet = openWorkspace(view);
    for (int page = 0; page < sheet.tabs().get_n_pages(); ++page) {
        // As with the settings, a tab that is not shown would be skipped, so each is brought to
        // the front before its sweep.
        sheet.tabs().set_current_page(page);
        drainEvents();
        sweep("workspace tab " + std::to_string(page));
    }
    openPanels(sheet);
    sweep("workspace panels");

    // The lambda is called on the spot and builds a list with one finding per line. It runs only
    // if the check fails.
    EXPECT_TRUE(missing.empty()) << [&] {
        std::string all;
        for (const auto& m : missing) all += "\n  " + m;
        return all;
    }();
}
