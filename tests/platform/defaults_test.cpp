/*
 * Checks how stored settings are read back, first in memory and then through a JSON file. The
 * in-memory tests fix the rules for types: the boolean read converts numbers and strings, while
 * the other typed reads give nothing for a wrong kind. The file tests write through one object and
 * read through a fresh one, so that the values must have come from disk. They also check the
 * file's mode and what happens to contents that cannot be used.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/defaults.hpp"
#include "platform/files.hpp"
#include "tests/support/test_env.hpp"

using namespace morvela;
using nlohmann::json;

TEST(UserDefaults, BooleanReadingOfEveryKindOfValue) {
    struct Case {
        std::optional<json> stored;
        bool expected;
    };
    // Strings are judged by their text: "007" is true despite its leading zeros and " -1" despite
    // the space and sign, while "0" and "abc" are false. An array is false even when it holds
    // true.
    const Case cases[] = {
        {std::nullopt, false}, {json(true), true},  {json(false), false}, {json(1), true},
        {json(0), false},      {json(0.5), true},   {json("YES"), true},  {json("yes"), true},
        {json("true"), true},  {json("T"), true},   {json("no"), false},  {json("false"), false},
        {json("0"), false},    {json("007"), true}, {json(" -1"), true},  {json(""), false},
        {json("abc"), false},  {json::array({true}), false},
    };
    for (const auto& c : cases) {
        MemoryDefaults d;
        // The absent case leaves the key unset instead of storing a null.
        if (c.stored) d.set("k", *c.stored);
        EXPECT_EQ(d.boolValue("k"), c.expected) << (c.stored ? c.stored->dump() : "absent");
    }
}

TEST(UserDefaults, TypedReadsKeepAbsentAndWrongKindsApart) {
    MemoryDefaults d;
    d.set("s", "text");
    d.set("n", 7.5);
    d.set("a", json::array({"x", "y"}));
    d.set("mixed", json::array({"x", 1}));
    EXPECT_EQ(d.string("s"), "text");
    EXPECT_EQ(d.string("n"), std::nullopt);
    EXPECT_EQ(d.number("n"), 7.5);
    EXPECT_EQ(d.number("s"), std::nullopt);
    EXPECT_EQ(d.stringArray("a"), (std::vector<std::string>{"x", "y"}));
    // One element that is not a string makes the whole read fail; no shortened list comes back.
    EXPECT_EQ(d.stringArray("mixed"), std::nullopt);
    EXPECT_EQ(d.boolean("missing"), std::nullopt);
}

TEST(JsonFileDefaults, PersistsAtomicallyWithPrivateMode) {
    const std::string dir = test::makeTempDir();
    // The test does not create the Morvela folder itself, so writing the settings has to.
    const std::string path = dir + "/Morvela/defaults.json";
    {
        JsonFileDefaults d(path);
        d.set("browserLanguage", "ru");
        d.set("hostsMonitorIntervalMinutes", 90);
        d.set("autoScanModules", json::array({"Scam"}));
        d.remove("missing");
    }
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits, leaving read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    JsonFileDefaults again(path);
    EXPECT_EQ(again.string("browserLanguage"), "ru");
    EXPECT_EQ(again.number("hostsMonitorIntervalMinutes"), 90);
    EXPECT_EQ(again.stringArray("autoScanModules"), (std::vector<std::string>{"Scam"}));
    test::removeTree(dir);
}

TEST(JsonFileDefaults, UndecodableFileIsKeptAsideAtTheFirstWrite) {
    const std::string dir = test::makeTempDir();
    const std::string path = dir + "/defaults.json";
    // The second text is valid JSON, but its top level is an array and not an object, so it counts
    // as undecodable too.
    for (const char* damaged : {"{not json", "[\"an array\"]"}) {
        ASSERT_TRUE(files::writeAtomically(path, damaged));
        JsonFileDefaults d(path);
        EXPECT_EQ(d.object("anything"), std::nullopt);
        // Reading alone changes nothing on disk.
        EXPECT_EQ(files::readWhole(path), damaged);
        d.set("k", true);
        d.set("l", 1);  // only the first write moves the old file
        EXPECT_EQ(JsonFileDefaults(path).boolean("k"), true);
    }
    // The first damaged file keeps the plain name, the second a numbered one.
    EXPECT_EQ(files::readWhole(path + ".corrupt"), "{not json");
    EXPECT_EQ(files::readWhole(path + ".corrupt 2"), "[\"an array\"]");
    // Each pass writes twice, yet two passes leave two kept files, not four.
    EXPECT_FALSE(files::exists(path + ".corrupt 3"));
    test::removeTree(dir);
}
