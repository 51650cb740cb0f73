// The analysis-engine settings form against an in-memory keyring and a loopback AI service: the
// token's states, the connection test's outcomes and what Save, Remove Key and the module
// switches write.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "analysis/ai_provider_access.hpp"
#include "analysis/provider_client.hpp"
#include "analysis/veritaglass_settings_model.hpp"
#include "core/keychain_store.hpp"
#include "core/settings_store.hpp"
#include "platform/secret_store.hpp"
#include "tests/ai/ai_service_env.hpp"
#include "tests/support/test_env.hpp"

namespace morvela {
namespace {

using Status = AIConnectionStatus;
constexpr const char* kAccount = AIProviderAccess::kKeyAccount;
constexpr const char* kFingerprint = AIProviderAccess::kFingerprintDefaultsKey;

class VeritaglassSettingsModelTest : public test::AIServiceEnv {
protected:
    void SetUp() override {
        AIServiceEnv::SetUp();
        secrets = std::make_shared<MemorySecretStore>();
        setSystemSecretStore(secrets);
        settings = SettingsStore::shared();
        model = VeritaglassSettingsModel::create(settings);
    }
    void TearDown() override {
        model.reset();
        settings.reset();
        AIServiceEnv::TearDown();
    }

    std::optional<std::string> storedKey() const {
        auto it = secrets->items.find({KeychainStore::service, kAccount});
        if (it == secrets->items.end()) return std::nullopt;
        return it->second;
    }
    // A token that passed a test earlier, with AI analysis on and both AI modules scanning.
    void storeReadyKey(const std::string& key) {
        secrets->items[{KeychainStore::service, kAccount}] = key;
        defaults->set(kFingerprint, AIProviderAccess::fingerprint(key));
        settings->aiProviderEnabled = true;
        settings->autoScan = {SecurityModule::phishing, SecurityModule::aiPage, SecurityModule::aiSection};
    }
    void runTest() {
        model->testConnection();
        ASSERT_TRUE(test::spinUntil([&] { return !model->testingConnection(); }));
    }
    void expectGateClosed() {
        EXPECT_FALSE(defaults->object(kFingerprint).has_value());
        EXPECT_FALSE(settings->aiProviderEnabled.get());
        EXPECT_FALSE(settings->autoScan.get().contains(SecurityModule::aiPage));
        EXPECT_FALSE(settings->autoScan.get().contains(SecurityModule::aiSection));
        EXPECT_FALSE(VeritaglassSettingsModel::keyReady());
    }

    std::shared_ptr<MemorySecretStore> secrets;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<VeritaglassSettingsModel> model;
};

TEST(VeritaglassSettingsTexts, StatusLinesInBothLanguagesAndTheModuleSwitches) {
    struct Row {
        Status status;
        const char* en;
        const char* ru;
    };
    for (const auto& r : std::vector<Row>{
             {Status::none, "", ""},
             {Status::previouslyVerified, "Connection previously verified.", "Подключение ранее проверено."},
             {Status::checking, "Checking AI access…", "Проверка доступа к ИИ…"},
             {Status::verified, "Connection verified. Now enable AI analysis.",
              "Подключение проверено. Теперь включите ИИ-анализ."},
             {Status::failed, "Connection failed.", "Ошибка подключения."},
             {Status::removed, "Token removed.", "Токен удалён."},
             {Status::enableFirst, "Test the token and enable AI analysis first.",
              "Сначала проверьте токен и включите ИИ-анализ."}}) {
        EXPECT_EQ(aiConnectionStatusText(r.status, "en"), r.en);
        EXPECT_EQ(aiConnectionStatusText(r.status, "de"), r.en);
        EXPECT_EQ(aiConnectionStatusText(r.status, "ru"), r.ru);
    }

    const std::set<SecurityModule> scans = {SecurityModule::scam, SecurityModule::aiPage};
    EXPECT_TRUE(autoScanSwitchShownOn(SecurityModule::scam, scans, false));
    EXPECT_FALSE(autoScanSwitchShownOn(SecurityModule::phishing, scans, true));
    EXPECT_FALSE(autoScanSwitchShownOn(SecurityModule::aiPage, scans, false));  // in the set, no key
    EXPECT_TRUE(autoScanSwitchShownOn(SecurityModule::aiPage, scans, true));
    EXPECT_FALSE(autoScanSwitchShownOn(SecurityModule::aiSection, scans, true));
}

TEST_F(VeritaglassSettingsModelTest, PaddedTokenIsTestedStoredAndFingerprintedTrimmedButAIStaysOff) {
    model->appear();
    EXPECT_EQ(model->apiKey(), "");
    EXPECT_FALSE(model->canTest());
    EXPECT_TRUE(model->canSave());
    model->editKey(" \n\t ");  // only white space counts as empty
    EXPECT_FALSE(model->canTest());
    EXPECT_TRUE(model->canSave());

    model->editKey("  tok-123\n");
    EXPECT_TRUE(model->canTest());
    EXPECT_FALSE(model->canSave());
    EXPECT_FALSE(model->canEnableAI());

    model->testConnection();
    EXPECT_TRUE(model->testingConnection());
    EXPECT_FALSE(model->canTest());
    EXPECT_EQ(model->connectionStatus(), Status::checking);
    EXPECT_FALSE(model->connectionSucceeded());
    ASSERT_TRUE(test::spinUntil([&] { return !model->testingConnection(); }));

    ASSERT_EQ(service.requests.size(), 1u);
    EXPECT_EQ(service.requests[0].method, "GET");
    EXPECT_EQ(service.requests[0].path, "/v1/models");
    EXPECT_EQ(service.requests[0].headers["authorization"], "Bearer tok-123");
    EXPECT_EQ(storedKey(), "tok-123");
    EXPECT_EQ(defaults->string(kFingerprint), AIProviderAccess::fingerprint("tok-123"));
    EXPECT_EQ(model->connectionStatus(), Status::verified);
    EXPECT_TRUE(model->connectionSucceeded());
    EXPECT_FALSE(model->enableAI());
    EXPECT_TRUE(model->canEnableAI());
    EXPECT_TRUE(model->canSave());
    EXPECT_FALSE(settings->aiProviderEnabled.get());
    EXPECT_FALSE(VeritaglassSettingsModel::keyReady());

    // Only Save with the switch on opens the gate, and with it the AI module switches.
    model->setModule(SecurityModule::aiPage, true);
    EXPECT_EQ(model->connectionStatus(), Status::enableFirst);
    EXPECT_FALSE(settings->autoScan.get().contains(SecurityModule::aiPage));
    model->setEnableAI(true);
    model->save();
    EXPECT_TRUE(settings->aiProviderEnabled.get());
    EXPECT_EQ(AIProviderAccess::currentKeyIfReady(), "tok-123");
    model->setModule(SecurityModule::aiPage, true);
    EXPECT_TRUE(settings->autoScan.get().contains(SecurityModule::aiPage));
}

TEST_F(VeritaglassSettingsModelTest, EveryFailedTestClosesTheGateAndKeepsTheStoredKey) {
    struct Case {
        const char* name;
        int status;
        bool serverDown;
    };
    for (const auto& c : std::vector<Case>{{"refused", 401, false},
                                           {"forbidden", 403, false},
                                           {"server error", 500, false},
                                           {"server down", 200, true}}) {
        SCOPED_TRACE(c.name);
        storeReadyKey("old-key");
        auto fresh = VeritaglassSettingsModel::create(settings);
        fresh->appear();
        EXPECT_TRUE(fresh->enableAI());
        fresh->editKey("new-key");
        if (c.serverDown) {
            // An address where nothing listens any more.
            std::string address;
            {
                test::FakeAIService gone;
                address = gone.baseAddress();
            }
            defaults->set(ProviderClient::kBaseAddressDefaultsKey, address);
        } else {
            defaults->set(ProviderClient::kBaseAddressDefaultsKey, service.baseAddress());
            service.status = c.status;
        }
        fresh->testConnection();
        // A new token's test starts from a closed gate, before the service answers.
        expectGateClosed();
        EXPECT_TRUE(settings->autoScan.get().contains(SecurityModule::phishing));
        ASSERT_TRUE(test::spinUntil([&] { return !fresh->testingConnection(); }));
        EXPECT_EQ(fresh->connectionStatus(), Status::failed);
        EXPECT_EQ(aiConnectionStatusText(fresh->connectionStatus(), "en"), "Connection failed.");
        EXPECT_FALSE(fresh->connectionSucceeded());
        EXPECT_FALSE(fresh->enableAI());
        EXPECT_FALSE(fresh->canSave());
        expectGateClosed();
        EXPECT_EQ(storedKey(), "old-key");
    }
}

TEST_F(VeritaglassSettingsModelTest, AKeyringThatRefusesTheTokenFailsTheTestAndKeepsTheOldOne) {
    secrets->items[{KeychainStore::service, kAccount}] = "old-key";
    secrets->refuseStores = true;
    model->appear();
    model->editKey("new-key");
    runTest();
    EXPECT_EQ(model->connectionStatus(), Status::failed);
    EXPECT_EQ(storedKey(), "old-key");
    expectGateClosed();
}

TEST_F(VeritaglassSettingsModelTest, RetestingTheReadyKeyKeepsTheGateOpenThroughout) {
    storeReadyKey("ready-key");
    model->appear();
    EXPECT_EQ(model->apiKey(), "ready-key");
    EXPECT_TRUE(model->enableAI());
    EXPECT_EQ(model->connectionStatus(), Status::previouslyVerified);
    EXPECT_TRUE(model->connectionSucceeded());
    model->testConnection();
    EXPECT_TRUE(settings->aiProviderEnabled.get());
    EXPECT_TRUE(model->enableAI());
    ASSERT_TRUE(test::spinUntil([&] { return !model->testingConnection(); }));
    EXPECT_EQ(model->connectionStatus(), Status::verified);
    EXPECT_TRUE(settings->autoScan.get().contains(SecurityModule::aiSection));
    EXPECT_TRUE(VeritaglassSettingsModel::keyReady());

    // The same key refused now: the gate that stayed open during the test closes.
    service.status = 401;
    runTest();
    EXPECT_EQ(model->connectionStatus(), Status::failed);
    EXPECT_FALSE(model->enableAI());
    expectGateClosed();
    EXPECT_EQ(storedKey(), "ready-key");
}

TEST_F(VeritaglassSettingsModelTest, AppearanceReadsTheStoredStateAndEditingFollowsVerification) {
    storeReadyKey("ready-key");
    settings->aiProviderEnabled = false;
    model->appear();
    EXPECT_FALSE(model->enableAI());  // AI off: switch off but usable
    EXPECT_TRUE(model->canEnableAI());
    EXPECT_EQ(model->connectionStatus(), Status::previouslyVerified);

    model->setEnableAI(true);
    model->editKey("ready-kez");
    EXPECT_FALSE(model->enableAI());
    EXPECT_FALSE(model->canEnableAI());
    EXPECT_FALSE(model->canSave());
    EXPECT_EQ(model->connectionStatus(), Status::none);
    model->editKey("ready-key ");
    EXPECT_TRUE(model->canEnableAI());
    EXPECT_TRUE(model->canSave());
    EXPECT_FALSE(model->enableAI());  // stays off until switched on
    // Editing never writes anything.
    EXPECT_EQ(storedKey(), "ready-key");
    EXPECT_EQ(defaults->string(kFingerprint), AIProviderAccess::fingerprint("ready-key"));

    // A token left only under the old service name comes back, copied, and unverified.
    secrets->items.clear();
    defaults->remove(kFingerprint);
    secrets->items[{KeychainStore::legacyService, kAccount}] = "legacy-key";
    model->appear();
    EXPECT_EQ(model->apiKey(), "legacy-key");
    EXPECT_EQ(storedKey(), "legacy-key");
    EXPECT_FALSE(model->canEnableAI());

    // An unreadable keyring gives an empty field.
    secrets->unavailable = true;
    model->appear();
    EXPECT_EQ(model->apiKey(), "");
}

TEST_F(VeritaglassSettingsModelTest, SaveRemoveKeyAndTheModuleSwitchesWriteAtOnce) {
    storeReadyKey("ready-key");
    model->appear();
    model->setModule(SecurityModule::noCode, true);
    model->setModule(SecurityModule::phishing, false);
    EXPECT_EQ(settings->autoScan.get(),
              (std::set<SecurityModule>{SecurityModule::noCode, SecurityModule::aiPage, SecurityModule::aiSection}));
    EXPECT_EQ(defaults->stringArray("autoScanModules")->size(), 3u);

    // Save with the AI switch off drops only the AI modules.
    model->setEnableAI(false);
    model->save();
    EXPECT_FALSE(settings->aiProviderEnabled.get());
    EXPECT_EQ(settings->autoScan.get(), std::set<SecurityModule>{SecurityModule::noCode});
    EXPECT_EQ(storedKey(), "ready-key");

    // A non-empty untested token saves nothing.
    model->editKey("untested");
    model->save();
    EXPECT_EQ(storedKey(), "ready-key");

    // Remove Key deletes the token and takes AI analysis away; cancelling afterwards undoes nothing.
    storeReadyKey("ready-key");
    model->appear();
    model->removeKey();
    EXPECT_EQ(model->apiKey(), "");
    EXPECT_EQ(model->connectionStatus(), Status::removed);
    EXPECT_EQ(storedKey(), std::nullopt);
    expectGateClosed();

    // Save with an empty field deletes the token, the legacy copy too, and closes the gate.
    storeReadyKey("ready-key");
    secrets->items[{KeychainStore::legacyService, kAccount}] = "legacy-key";
    model->appear();
    model->editKey("   ");
    model->save();
    EXPECT_TRUE(secrets->items.empty());
    expectGateClosed();
}

// A test's outcome counts only for the form it was started from. Whatever the user does while
// the service is slow (removes the key, types another one, saves, closes the form), the late
// answer writes neither the tested token nor its fingerprint, and leaves the new state's line.
TEST_F(VeritaglassSettingsModelTest, ALateOutcomeOfAnAbandonedTestChangesNothing) {
    const struct {
        const char* name;
        std::function<void(std::shared_ptr<VeritaglassSettingsModel>&)> meanwhile;
        Status line;
    } cases[] = {
        {"Remove Key", [](auto& m) { m->removeKey(); }, Status::removed},
        {"another token typed", [](auto& m) { m->editKey("tok-second"); }, Status::none},
        {"Save", [](auto& m) { m->save(); }, Status::none},
        {"form closed", [](auto& m) { m->close(); }, Status::none},
        {"form gone", [](auto& m) { m.reset(); }, Status::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        secrets->items.clear();
        defaults->remove(kFingerprint);
        model = VeritaglassSettingsModel::create(settings);
        model->editKey("tok-first");
        service.hold = true;
        const auto sent = service.requests.size();
        const int answered = service.answered();
        model->testConnection();
        ASSERT_TRUE(test::spinUntil([&] { return service.requests.size() == sent + 1; }));
        c.meanwhile(model);
        if (model) {
            EXPECT_FALSE(model->testingConnection());  // the test button is free again
            EXPECT_TRUE(model->canTest() || model->trimmedKey().empty());
        }
        service.releaseHeld();
        ASSERT_TRUE(test::spinUntil([&] { return service.answered() == answered + 1; }));
        // A request sent now is answered after the released one has reached the client.
        bool probed = false;
        ProviderClient::testConnection("probe", [&](std::optional<ProviderClient::ProviderError>) { probed = true; });
        ASSERT_TRUE(test::spinUntil([&] { return probed; }));

        EXPECT_EQ(storedKey(), std::nullopt);
        expectGateClosed();
        if (model) {
            EXPECT_EQ(model->connectionStatus(), c.line);
        }
    }

    // Typing another token and testing that one stores the second, never the first.
    model = VeritaglassSettingsModel::create(settings);
    model->editKey("tok-first");
    service.hold = true;
    model->testConnection();
    model->editKey("tok-second");
    model->testConnection();
    service.releaseHeld();
    ASSERT_TRUE(test::spinUntil([&] { return !model->testingConnection(); }));
    EXPECT_EQ(storedKey(), "tok-second");
    EXPECT_EQ(defaults->string(kFingerprint), AIProviderAccess::fingerprint("tok-second"));
    EXPECT_EQ(model->connectionStatus(), Status::verified);
}

}  // namespace
}  // namespace morvela
