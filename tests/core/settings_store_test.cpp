/*
 * Pins how preferences pass between the raw defaults and the typed properties of the shared
 * settings store. Tests put JSON values into the defaults, call resetShared() so that the next
 * SettingsStore::shared() reads them afresh, and compare the properties. Values of a wrong type or
 * out of range still yield a usable setting when read, while assignments are written through and
 * announced to observers.
 */
#include <gtest/gtest.h>

#include "core/session_search.hpp"
#include "core/settings_store.hpp"
#include "tests/support/test_env.hpp"

using namespace morvela;
using nlohmann::json;

class SettingsStoreTest : public test::CoreEnv {};

TEST_F(SettingsStoreTest, FreshDefaultsAreReadWithoutWriting) {
    // Set before the store is fetched, because the language default follows the system list: ru-RU
    // gives "ru".
    setPreferredLanguages({"ru-RU", "en-US"});
    auto s = SettingsStore::shared();
    EXPECT_EQ(s->browserLanguage.get(), "ru");
    EXPECT_EQ(s->homePage.get(), home(SessionProvider::google).absoluteString());
    EXPECT_EQ(s->searchEngine.get(), "google");
    EXPECT_TRUE(s->showBookmarks.get());
    EXPECT_TRUE(s->blockPopups.get());
    EXPECT_FALSE(s->aiProviderEnabled.get());
    EXPECT_EQ(s->autoScan.get(), std::set<SecurityModule>{SecurityModule::phishing});
    EXPECT_FALSE(s->enhancedReadinessConfigured.get());
    EXPECT_FALSE(s->enhancedReadinessEnabled.get());
    EXPECT_EQ(s->hostsMonitorIntervalMinutes.get(), 15.0);
    // Falling back to a default must not store it, or a later change of the system language would
    // be masked.
    EXPECT_EQ(defaults->writes, 0);
}

TEST_F(SettingsStoreTest, IntervalIsClampedOnlyWhenRead) {
    struct Case {
        json stored;
        double expected;
    };
    // Numbers are held between 5 and 60, so 2 and -4 become 5 and 90 becomes 60; the string "30"
    // is no number and gives the default 15.
    for (const auto& c : {Case{2, 5}, Case{90, 60}, Case{7.5, 7.5}, Case{"30", 15}, Case{-4, 5}}) {
        defaults->set("hostsMonitorIntervalMinutes", c.stored);
        resetShared();
        EXPECT_EQ(SettingsStore::shared()->hostsMonitorIntervalMinutes.get(), c.expected) << c.stored.dump();
    }
    SettingsStore::shared()->hostsMonitorIntervalMinutes = 90;
    // The assigned 90 is stored unclamped; only the fresh store below reads it as 60.
    EXPECT_EQ(defaults->number("hostsMonitorIntervalMinutes"), 90);
    resetShared();
    EXPECT_EQ(SettingsStore::shared()->hostsMonitorIntervalMinutes.get(), 60);
}

TEST_F(SettingsStoreTest, AutoScanDecoding) {
    using S = std::set<SecurityModule>;
    struct Case {
        json stored;
        S expected;
    };
    // Repeated and unknown names leave just scam. An empty list stays empty, while a bare string
    // is no list and gives the phishing default.
    const Case cases[] = {
        {json::array({"Scam", "scam", "Scam", "Nothing"}), S{SecurityModule::scam}},
        {json::array(), S{}},
        {"Scam", S{SecurityModule::phishing}},
        {json::array({"Phishing", 3}), S{SecurityModule::phishing}},
        {json::array({"AiPage", "Surveillance"}), S{SecurityModule::aiPage, SecurityModule::surveillance}},
    };
    for (const auto& c : cases) {
        defaults->set("autoScanModules", c.stored);
        resetShared();
        EXPECT_EQ(SettingsStore::shared()->autoScan.get(), c.expected) << c.stored.dump();
    }
}

TEST_F(SettingsStoreTest, LanguageAndBooleanReadings) {
    struct Case {
        std::optional<json> stored;
        std::vector<std::string> system;
        std::string expected;
    };
    // Only the exact codes "ru" and "en" override the system. "RU", "de" and a Boolean fall back
    // to it, and there both ru-RU and ru_RU mean "ru".
    const Case cases[] = {
        {json("ru"), {"en-US"}, "ru"},
        {json("en"), {"ru-RU"}, "en"},
        {json("RU"), {"en-US"}, "en"},
        {json("de"), {"ru-RU"}, "ru"},
        {std::nullopt, {"ru_RU"}, "ru"},
        {json(true), {"ru"}, "ru"},
    };
    for (const auto& c : cases) {
        // The key is removed for the case without a value, since the previous case left one
        // behind.
        if (c.stored) defaults->set("browserLanguage", *c.stored); else defaults->remove("browserLanguage");
        setPreferredLanguages(c.system);
        resetShared();
        EXPECT_EQ(SettingsStore::shared()->browserLanguage.get(), c.expected);
    }
    defaults->set("showBookmarks", "no");
    defaults->set("blockPopups", false);
    defaults->set("aiProviderEnabled", "yes");
    defaults->set("enhancedReadinessEnabled", 1);
    resetShared();
    auto s = SettingsStore::shared();
    EXPECT_TRUE(s->showBookmarks.get());   // not a Boolean: the default
    EXPECT_FALSE(s->blockPopups.get());
    EXPECT_TRUE(s->aiProviderEnabled.get());  // the defaults' Boolean conversion
    EXPECT_TRUE(s->enhancedReadinessEnabled.get());
}

TEST_F(SettingsStoreTest, EveryAssignmentNotifiesAndWrites) {
    auto s = SettingsStore::shared();
    int announced = 0;
    std::vector<bool> values;
    auto a = s->objectWillChange.connect([&] { ++announced; });
    auto b = s->blockPopups.source()([&](const bool& v) { values.push_back(v); });
    const int before = defaults->writes;
    s->blockPopups = false;
    s->blockPopups = false;
    EXPECT_EQ(announced, 2);
    // The leading true is the current value, delivered on connecting; the repeated false shows
    // that equal assignments are not dropped.
    EXPECT_EQ(values, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(defaults->writes - before, 2);
    EXPECT_EQ(defaults->boolean("blockPopups"), false);

    s->autoScan = {SecurityModule::scam, SecurityModule::phishing};
    auto stored = defaults->stringArray("autoScanModules").value();
    // Sorting keeps the comparison independent of the order in which the set was written.
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<std::string>{"Phishing", "Scam"}));
}
