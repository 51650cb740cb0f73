/*
 * Checks the persistent AI switch and the keyring access of the workspace. The switch is tested
 * against the fixture's defaults, with the shared account dropped to imitate a restart; secrets
 * are tested against an in-memory store whose items can be inspected or made to fail. Entries are
 * keyed by service and account name, and the service follows the default application's identifier.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/secret_store.hpp"
#include "tests/support/test_env.hpp"
#include "workspace/halcyra_account.hpp"

namespace morvela {
namespace {

class HalcyraAccountTest : public test::CoreEnv {
protected:
    void SetUp() override {
        CoreEnv::SetUp();
        // Installed after the base set-up and before a test body runs, so the secret calls below
        // land in `secrets`.
        setSystemSecretStore(secrets);
    }

    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
};

TEST_F(HalcyraAccountTest, SwitchStartsOffAndSurvivesARestartOnceOn) {
    auto account = HalcyraAccount::shared();
    EXPECT_FALSE(account->aiEnabled.get());
    // Reading the switch must not write its default: the key stays absent until the first
    // assignment.
    EXPECT_FALSE(defaults->object(HalcyraAccount::kEnabledDefaultsKey));
    EXPECT_EQ(HalcyraAccount::shared(), account);

    account->aiEnabled = true;
    EXPECT_EQ(defaults->object(HalcyraAccount::kEnabledDefaultsKey), nlohmann::json(true));

    HalcyraAccount::resetSharedForTesting();  // a new process over the same defaults
    EXPECT_TRUE(HalcyraAccount::shared()->aiEnabled.get());
}

TEST_F(HalcyraAccountTest, EveryAssignmentIsAnnouncedFirstAndWritten) {
    auto account = HalcyraAccount::shared();
    std::vector<bool> seenBefore;
    // The handler records the value still in force when it is called. Assigning false and then
    // true therefore gives {false, false}; a notice sent after the change would give {false,
    // true}.
    auto sub = account->objectWillChange.connect([&] { seenBefore.push_back(account->aiEnabled.get()); });

    const int writes = defaults->writes;
    account->aiEnabled = false;  // the value it already has
    EXPECT_EQ(defaults->writes, writes + 1);
    EXPECT_EQ(defaults->object(HalcyraAccount::kEnabledDefaultsKey), nlohmann::json(false));
    account->aiEnabled = true;
    EXPECT_EQ(seenBefore, (std::vector<bool>{false, false}));  // observers hear before the change
}

TEST_F(HalcyraAccountTest, SwitchReadsTheDefaultsOwnBooleanConversion) {
    defaults->set(HalcyraAccount::kEnabledDefaultsKey, "YES");
    EXPECT_TRUE(HalcyraAccount::shared()->aiEnabled.get());
    // The next shared() builds a new account, which picks up the 0 stored below instead of the
    // value already loaded from "YES".
    HalcyraAccount::resetSharedForTesting();
    defaults->set(HalcyraAccount::kEnabledDefaultsKey, 0);
    EXPECT_FALSE(HalcyraAccount::shared()->aiEnabled.get());
}

TEST_F(HalcyraAccountTest, SecretsLiveUnderTheWorkspaceServiceOnly) {
    EXPECT_EQ(HalcyraSecrets::service(), "com.morvela.browser.workspace");
    HalcyraSecrets::put("profiles", std::string("[]"));
    EXPECT_EQ(secrets->items.size(), 1u);
    EXPECT_EQ(secrets->items.at({"com.morvela.browser.workspace", "profiles"}), "[]");

    // A build with another application identifier has a service of its own.
    GApplication* app = g_application_new("org.example.Other", G_APPLICATION_DEFAULT_FLAGS);
    // From here service() derives from this application's identifier, so the "[]" stored earlier
    // is out of reach under the same account name.
    g_application_set_default(app);
    EXPECT_EQ(HalcyraSecrets::service(), "org.example.Other.workspace");
    EXPECT_EQ(HalcyraSecrets::get("profiles"), std::nullopt);
    HalcyraSecrets::put("profiles", std::string("[1]"));
    // The default is cleared before the reference is dropped, because GApplication's default
    // pointer holds no reference of its own.
    g_application_set_default(nullptr);
    g_object_unref(app);

    EXPECT_EQ(HalcyraSecrets::get("profiles"), "[]");
    EXPECT_EQ(secrets->items.at({"org.example.Other.workspace", "profiles"}), "[1]");
}

TEST_F(HalcyraAccountTest, PutCreatesReplacesAndDeletes) {
    HalcyraSecrets::put("selectedProfile", std::string("A"));
    EXPECT_EQ(HalcyraSecrets::get("selectedProfile"), "A");
    HalcyraSecrets::put("selectedProfile", std::string("Б"));
    EXPECT_EQ(HalcyraSecrets::get("selectedProfile"), "Б");
    EXPECT_EQ(secrets->items.size(), 1u);

    // An empty string deletes the entry just as nullopt does, so no empty secret is ever left in
    // the store.
    HalcyraSecrets::put("selectedProfile", std::string());
    EXPECT_EQ(HalcyraSecrets::get("selectedProfile"), std::nullopt);
    EXPECT_TRUE(secrets->items.empty());

    HalcyraSecrets::put("selectedProfile", std::string("C"));
    HalcyraSecrets::put("selectedProfile", std::nullopt);
    EXPECT_TRUE(secrets->items.empty());
    HalcyraSecrets::put("missing", std::nullopt);  // deleting nothing is no error
    EXPECT_TRUE(secrets->items.empty());
}

TEST_F(HalcyraAccountTest, UnreadableOrRefusingKeyringGivesNothingAndKeepsItems) {
    secrets->items[{HalcyraSecrets::service(), "profiles"}] = std::string("\xff\xfe", 2);
    EXPECT_EQ(HalcyraSecrets::get("profiles"), std::nullopt);  // not UTF-8
    // The store did answer, so bad text counts as no value, not as an unreadable keyring. Only
    // `unavailable` below sets that flag.
    EXPECT_FALSE(HalcyraSecrets::lookup("profiles").unreadable);

    secrets->items[{HalcyraSecrets::service(), "profiles"}] = "old";
    secrets->refuseStores = true;
    EXPECT_FALSE(HalcyraSecrets::store("profiles", std::string("new")));
    EXPECT_EQ(HalcyraSecrets::get("profiles"), "old");

    secrets->unavailable = true;
    EXPECT_EQ(HalcyraSecrets::get("profiles"), std::nullopt);
    EXPECT_TRUE(HalcyraSecrets::lookup("profiles").unreadable);
    // A delete while the keyring is unavailable is dropped silently; "old" is back as soon as the
    // keyring answers.
    HalcyraSecrets::put("profiles", std::nullopt);
    secrets->unavailable = false;
    EXPECT_EQ(HalcyraSecrets::get("profiles"), "old");
}

}  // namespace
}  // namespace morvela
