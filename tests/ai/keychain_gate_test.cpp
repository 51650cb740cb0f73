/*
 * Tests the keychain and the AI key gate above it against a secret store held in memory. The tests
 * plant items directly in that store, call KeychainStore or AIProviderAccess, and then look at the
 * items left and at the number of reads. Two switches on the store, refuseStores and unavailable,
 * play a keyring that rejects writes and one that cannot be reached. The gate gives out a key only
 * if AI analysis is on and the key's fingerprint matches the one in the defaults, and it keeps its
 * answer until one of its inputs changes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "analysis/ai_provider_access.hpp"
#include "core/keychain_store.hpp"
#include "core/settings_store.hpp"
#include "platform/secret_store.hpp"
#include "tests/support/test_env.hpp"

namespace morvela {
namespace {

constexpr const char* kCurrent = KeychainStore::service;
constexpr const char* kLegacy = KeychainStore::legacyService;

// Puts a fresh in-memory store under KeychainStore for each test and keeps a pointer to it, so a
// test can plant items and see the effects without going through the keychain.
class KeychainOverMemory : public test::CoreEnv {
protected:
    void SetUp() override {
        CoreEnv::SetUp();
        secrets = std::make_shared<MemorySecretStore>();
        setSystemSecretStore(secrets);
    }
    // Runs SetUp backwards: the store is taken out before the core environment goes.
    void TearDown() override {
        setSystemSecretStore(nullptr);
        CoreEnv::TearDown();
    }
    KeychainStore& keychain() { return KeychainStore::shared(); }
    std::shared_ptr<MemorySecretStore> secrets;
};

TEST_F(KeychainOverMemory, LegacyItemIsCopiedToTheCurrentServiceAndKept) {
    // Only the legacy service has the key at first, so the read must fall back to it, and the read
    // itself makes the copy.
    secrets->items[{kLegacy, "togetherApiKey"}] = "legacy-key";
    EXPECT_EQ(keychain().get("togetherApiKey"), "legacy-key");
    EXPECT_EQ(secrets->items.at({kCurrent, "togetherApiKey"}), "legacy-key");
    EXPECT_EQ(secrets->items.at({kLegacy, "togetherApiKey"}), "legacy-key");

    // The two services now hold different values, which shows that the current one wins.
    secrets->items[{kCurrent, "togetherApiKey"}] = "current-key";
    EXPECT_EQ(keychain().get("togetherApiKey"), "current-key");
}

TEST_F(KeychainOverMemory, SavingReplacesInOneStepAndARefusedSaveKeepsTheOldValue) {
    EXPECT_TRUE(keychain().set("first", "togetherApiKey"));
    EXPECT_TRUE(keychain().set("second", "togetherApiKey"));
    // One item after two saves: the second save replaced the first instead of adding to it.
    EXPECT_EQ(secrets->items.size(), 1u);
    EXPECT_EQ(keychain().get("togetherApiKey"), "second");

    // If set removed the old item before storing the new one, the refusal would lose the key;
    // "second" must still be there.
    secrets->refuseStores = true;
    EXPECT_FALSE(keychain().set("third", "togetherApiKey"));
    EXPECT_EQ(keychain().get("togetherApiKey"), "second");
}

TEST_F(KeychainOverMemory, EmptyValueRemovesTheAccountUnderBothServices) {
    EXPECT_TRUE(keychain().set("", "togetherApiKey"));  // nothing there: still a success
    secrets->items[{kCurrent, "togetherApiKey"}] = "k1";
    secrets->items[{kLegacy, "togetherApiKey"}] = "k0";
    // An account with another name under the same service must survive the removal and is the one
    // item left at the end.
    secrets->items[{kCurrent, "other"}] = "kept";
    EXPECT_TRUE(keychain().set("", "togetherApiKey"));
    // The legacy copy cannot come back on the next read.
    EXPECT_EQ(keychain().get("togetherApiKey"), std::nullopt);
    EXPECT_EQ(secrets->items.size(), 1u);

    secrets->unavailable = true;
    EXPECT_FALSE(keychain().set("", "other"));  // a removal that did not happen is not reported as done
}

TEST_F(KeychainOverMemory, RemoveAllClearsBothServicesForEveryAccount) {
    secrets->items[{kCurrent, "a"}] = "1";
    secrets->items[{kCurrent, "b"}] = "2";
    secrets->items[{kLegacy, "a"}] = "3";
    // An item of a foreign service; of the four planted here it alone may remain.
    secrets->items[{"some.other.service", "a"}] = "4";
    keychain().removeAll();
    ASSERT_EQ(secrets->items.size(), 1u);
    EXPECT_EQ(secrets->items.begin()->first.first, "some.other.service");
}

TEST_F(KeychainOverMemory, BytesThatAreNotUTF8ReadAsNoneAndAnUnreadableStoreSaysSo) {
    // 0xFF and 0xFE never occur in UTF-8. The lookup then reports no value but does not call the
    // store unreadable, because the read itself worked.
    secrets->items[{kCurrent, "togetherApiKey"}] = std::string("\xff\xfe key", 6);
    const auto bad = keychain().lookup("togetherApiKey");
    EXPECT_EQ(bad.value, std::nullopt);
    EXPECT_FALSE(bad.unreadable);

    secrets->items.clear();
    // A legacy key does exist here, so reporting a missing key would be wrong; lookup has to say
    // that it could not find out.
    secrets->items[{kLegacy, "togetherApiKey"}] = "legacy";
    secrets->unavailable = true;
    const auto locked = keychain().lookup("togetherApiKey");
    EXPECT_EQ(locked.value, std::nullopt);
    EXPECT_TRUE(locked.unreadable);
    EXPECT_FALSE(keychain().set("new", "togetherApiKey"));
}

class AIKeyGate : public KeychainOverMemory {
protected:
    // Sets up all that the gate asks for: the key, its matching fingerprint and the switch. The
    // key is written straight into the store, past KeychainStore, so it is the two writes after it
    // that make the gate drop an answer it kept.
    void verify(const std::string& key) {
        secrets->items[{kCurrent, AIProviderAccess::kKeyAccount}] = key;
        defaults->set(AIProviderAccess::kFingerprintDefaultsKey, AIProviderAccess::fingerprint(key));
        SettingsStore::shared()->aiProviderEnabled = true;
    }
};

TEST_F(AIKeyGate, FingerprintIsSHA256OfTheTrimmedKeyInLowerCaseHex) {
    EXPECT_EQ(AIProviderAccess::fingerprint("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Blanks and line breaks around a pasted key, the no-break space included, do not change its
    // fingerprint.
    EXPECT_EQ(AIProviderAccess::fingerprint(" abc\n"), AIProviderAccess::fingerprint("abc"));
    EXPECT_EQ(AIProviderAccess::fingerprint("\u00A0abc\r\n\t"), AIProviderAccess::fingerprint("abc"));
}

TEST_F(AIKeyGate, VerificationRules) {
    defaults->set(AIProviderAccess::kFingerprintDefaultsKey, AIProviderAccess::fingerprint("tok-123"));
    EXPECT_TRUE(AIProviderAccess::isVerified("tok-123"));
    EXPECT_TRUE(AIProviderAccess::isVerified(" tok-123\n"));
    EXPECT_FALSE(AIProviderAccess::isVerified("tok-124"));

    // The stored fingerprint is compared with regard to letter case, so the same digits in upper
    // case do not match.
    std::string upper = AIProviderAccess::fingerprint("tok-123");
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    defaults->set(AIProviderAccess::kFingerprintDefaultsKey, upper);
    EXPECT_FALSE(AIProviderAccess::isVerified("tok-123"));

    // A blank key is never verified, even against the fingerprint of the empty text.
    defaults->set(AIProviderAccess::kFingerprintDefaultsKey, AIProviderAccess::fingerprint(""));
    EXPECT_FALSE(AIProviderAccess::isVerified(" \n "));
    // With no fingerprint stored, no key counts as verified.
    defaults->remove(AIProviderAccess::kFingerprintDefaultsKey);
    EXPECT_FALSE(AIProviderAccess::isVerified("tok-123"));
}

TEST_F(AIKeyGate, KeyIsReadyOnlyWhileAIAnalysisIsOnAndTheKeyIsVerified) {
    // The key is stored with blanks around it and must come back trimmed.
    verify("  tok-123\n");
    EXPECT_EQ(AIProviderAccess::currentKeyIfReady(), "tok-123");

    SettingsStore::shared()->aiProviderEnabled = false;
    EXPECT_EQ(AIProviderAccess::currentKeyIfReady(), std::nullopt);
    const int readsBefore = secrets->reads;
    EXPECT_EQ(AIProviderAccess::lookupKey().storeUnreadable, false);
    EXPECT_EQ(secrets->reads, readsBefore);  // switched off: the keyring is not even asked

    // Switching on drops the kept answer, so the key planted on the next line is read. It does not
    // match the fingerprint of "tok-123", and the gate stays shut.
    SettingsStore::shared()->aiProviderEnabled = true;
    secrets->items[{kCurrent, AIProviderAccess::kKeyAccount}] = "another-key";
    EXPECT_EQ(AIProviderAccess::currentKeyIfReady(), std::nullopt);
}

TEST_F(AIKeyGate, LegacyKeyIsUsableAndMoved) {
    verify("tok-legacy");
    // verify put the key under the current service; moving it to the legacy one leaves the
    // fingerprint and the switch valid. Nothing has asked the gate yet, so no earlier answer hides
    // the move.
    secrets->items.clear();
    secrets->items[{kLegacy, AIProviderAccess::kKeyAccount}] = "tok-legacy";
    EXPECT_EQ(AIProviderAccess::currentKeyIfReady(), "tok-legacy");
    EXPECT_TRUE(secrets->items.contains({kCurrent, AIProviderAccess::kKeyAccount}));
}

TEST_F(AIKeyGate, UnreadableKeyringIsToldApartFromAMissingKeyAndAskedOncePerChange) {
    SettingsStore::shared()->aiProviderEnabled = true;
    // The store can be read but holds no key: no key, and not unreadable.
    EXPECT_EQ(AIProviderAccess::lookupKey().key, std::nullopt);
    EXPECT_FALSE(AIProviderAccess::lookupKey().storeUnreadable);
    secrets->unavailable = true;
    // Assigning true over true still counts as a change. Without it the gate would go on giving
    // the answer it kept from before the store became unavailable.
    SettingsStore::shared()->aiProviderEnabled = true;  // switched again: the keyring is asked anew
    const int reads = secrets->reads;
    EXPECT_TRUE(AIProviderAccess::lookupKey().storeUnreadable);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(AIProviderAccess::currentKeyIfReady(), std::nullopt);
    // A locked keyring may prompt or block on every question: it is asked once, not per call.
    EXPECT_EQ(secrets->reads, reads + 1);
}

// The answer is kept until something it depends on changes; each change costs one read.
TEST_F(AIKeyGate, TheKeyringIsReadOncePerChange) {
    verify("tok-1");
    EXPECT_EQ(AIProviderAccess::currentKeyIfReady(), "tok-1");
    int reads = secrets->reads;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(AIProviderAccess::currentKeyIfReady(), "tok-1");
    EXPECT_EQ(secrets->reads, reads);

    // The steps build on each other, so their order matters. After "tok-2" is stored, the defaults
    // still hold the fingerprint of "tok-1" and no key is given; storing the new fingerprint makes
    // "tok-2" ready.
    const struct {
        const char* change;
        std::function<void()> apply;
        std::optional<std::string> key;
    } steps[] = {
        {"another key stored", [] { KeychainStore::shared().set("tok-2", AIProviderAccess::kKeyAccount); },
         std::nullopt},
        {"its fingerprint stored",
         [&] { defaults->set(AIProviderAccess::kFingerprintDefaultsKey, AIProviderAccess::fingerprint("tok-2")); },
         "tok-2"},
        {"AI analysis switched", [] { SettingsStore::shared()->aiProviderEnabled = true; }, "tok-2"},
        {"the keyring replaced", [&] { setSystemSecretStore(secrets); }, "tok-2"},
        {"the key removed", [] { KeychainStore::shared().set("", AIProviderAccess::kKeyAccount); }, std::nullopt},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.change);
        s.apply();
        // Taken after the change, since the change may read the store itself; only the reads of
        // the two questions below are counted.
        reads = secrets->reads;
        EXPECT_EQ(AIProviderAccess::currentKeyIfReady(), s.key);
        // Asked twice so that a second reading would push the count over the upper bound below.
        EXPECT_EQ(AIProviderAccess::currentKeyIfReady(), s.key);
        EXPECT_GE(secrets->reads, reads + 1);
        EXPECT_LE(secrets->reads, reads + 2);  // a missing item is looked for under both names
    }
}

TEST_F(AIKeyGate, InvalidateForgetsTheVerificationAndSwitchesAIOff) {
    verify("tok-123");
    auto settings = SettingsStore::shared();
    // Two AI modules among two others: invalidate must drop the AI ones from the automatic scan
    // and keep the rest.
    settings->autoScan = std::set<SecurityModule>{SecurityModule::phishing, SecurityModule::aiPage,
                                                  SecurityModule::aiSection, SecurityModule::surveillance};
    AIProviderAccess::invalidate();
    EXPECT_EQ(AIProviderAccess::currentKeyIfReady(), std::nullopt);
    EXPECT_FALSE(settings->aiProviderEnabled.get());
    EXPECT_FALSE(defaults->object(AIProviderAccess::kFingerprintDefaultsKey).has_value());
    EXPECT_EQ(settings->autoScan.get(),
              (std::set<SecurityModule>{SecurityModule::phishing, SecurityModule::surveillance}));
    // The key itself stays in the keyring.
    EXPECT_EQ(KeychainStore::shared().get(AIProviderAccess::kKeyAccount), "tok-123");
    // Saved at once: a fresh settings store reads the same.
    resetShared();
    EXPECT_FALSE(SettingsStore::shared()->aiProviderEnabled.get());
}

}  // namespace
}  // namespace morvela
