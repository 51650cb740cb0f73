/*
 * Checks that the profile list and the selected id in memory stay in step with their two keyring
 * entries, "profiles" (a JSON array) and "selectedProfile". Tests plant or inspect raw entries
 * behind the store's back, then load, save or remove through the shared store and compare both
 * sides. The later tests separate a list that cannot be decoded, which is copied aside before it
 * is replaced, from one the keyring would not give, which is read again and never overwritten.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/secret_store.hpp"
#include "tests/support/test_env.hpp"
#include "workspace/halcyra_account.hpp"
#include "workspace/work_profiles.hpp"

namespace morvela {
namespace {

// Digits only, so the upper-casing of ids on decoding leaves them unchanged and they can be
// compared as written.
constexpr const char* kA = "11111111-1111-4111-8111-111111111111";
constexpr const char* kB = "22222222-2222-4222-8222-222222222222";
constexpr const char* kC = "33333333-3333-4333-8333-333333333333";

// Matches the encoder's output byte for byte: keys in the order id, name, notes and no spaces.
// Nothing is escaped, so pass only text without quotes, backslashes or line breaks.
std::string profileJSON(const std::string& id, const std::string& name, const std::string& notes = "") {
    return R"({"id":")" + id + R"(","name":")" + name + R"(","notes":")" + notes + R"("})";
}

class WorkProfilesTest : public test::CoreEnv {
protected:
    void SetUp() override {
        CoreEnv::SetUp();
        // Must precede the first WorkProfiles::shared() of a test, since the store loads from the
        // keyring when it is created.
        setSystemSecretStore(secrets);
    }

    // What the keyring holds under the workspace's `account`, none when nothing.
    std::optional<std::string> stored(const std::string& account) const {
        const auto it = secrets->items.find({HalcyraSecrets::service(), account});
        if (it == secrets->items.end()) return std::nullopt;
        return it->second;
    }
    // Writes past the store, so an already loaded WorkProfiles does not notice the change.
    void put(const std::string& account, const std::string& value) {
        secrets->items[{HalcyraSecrets::service(), account}] = value;
    }
    // The store as a new process would load it from the keyring now.
    std::shared_ptr<WorkProfiles> reload() {
        // Only the shared instance is dropped; `secrets` keeps its items, and the next shared()
        // loads from them. Pointers obtained earlier still refer to the old instance.
        WorkProfiles::resetSharedForTesting();
        return WorkProfiles::shared();
    }

    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
};

TEST_F(WorkProfilesTest, FirstStartHasNothingAndStoresNoSelection) {
    put("selectedProfile", "not a uuid");
    auto store = WorkProfiles::shared();
    EXPECT_TRUE(store->items()->empty());
    EXPECT_EQ(store->selected().get(), std::nullopt);
    EXPECT_EQ(store->current(), std::nullopt);
    // Loading removes a selection that is no UUID when there is no profile to fall back on.
    EXPECT_EQ(stored("selectedProfile"), std::nullopt);
    EXPECT_EQ(stored("profiles"), std::nullopt);
}

TEST_F(WorkProfilesTest, LoadingChoosesTheStoredOrTheFirstProfileAndWritesItBack) {
    const std::string list = "[" + profileJSON(kA, "Anna") + "," + profileJSON(kB, "Boris") + "]";
    // A missing or malformed selection falls back to the first profile. A well-formed one is kept
    // even if no profile has it: the id ending in "22a" is upper-cased to "22A", matches neither
    // kA nor kB, and so gives a selection without a current profile.
    struct Case {
        std::optional<std::string> storedSelection;
        std::optional<std::string> selected;
        std::optional<std::string> current;  // its name
    } cases[] = {
        {std::nullopt, kA, "Anna"},
        {"garbage", kA, "Anna"},
        {kB, kB, "Boris"},
        {"22222222-2222-4222-8222-22222222222a", "22222222-2222-4222-8222-22222222222A", std::nullopt},
        {std::string(kC), kC, std::nullopt},  // not in the list: kept, no current profile
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storedSelection.value_or("(none)"));
        // Without this a selection written back by the previous case would leak into a case that
        // stores none.
        secrets->items.clear();
        put("profiles", list);
        if (c.storedSelection) put("selectedProfile", *c.storedSelection);
        auto store = reload();
        ASSERT_EQ(store->items()->size(), 2u);
        EXPECT_EQ(store->items()->at(1), (WorkProfile{kB, "Boris", ""}));
        EXPECT_EQ(store->selected().get(), c.selected);
        EXPECT_EQ(store->current() ? std::optional(store->current()->name) : std::nullopt, c.current);
        // The repaired or upper-cased id is written back, so the keyring ends up with the id that
        // memory holds.
        EXPECT_EQ(stored("selectedProfile"), c.selected);
        EXPECT_EQ(stored("profiles"), list);  // loading never rewrites the list
    }
}

TEST_F(WorkProfilesTest, SaveReplacesInPlaceOrAppendsAndSelects) {
    auto store = WorkProfiles::shared();
    int announcements = 0;
    // `sub` holds the connection for the length of the test.
    auto sub = store->objectWillChange.connect([&] { ++announcements; });

    store->save({kA, "Anna", "Writes briefly.\nБез эмодзи, \"в кавычках\"."});
    store->save({kB, "Boris", ""});
    EXPECT_EQ(store->selected().get(), kB);
    // Same id as the first entry, so it is replaced at index 0 and selected again. The stored
    // order stays kA, kB; appending would have given kB, kA.
    store->save({kA, "Anna K.", "Formal."});
    EXPECT_EQ(store->selected().get(), kA);
    EXPECT_EQ(store->current(), (WorkProfile{kA, "Anna K.", "Formal."}));
    EXPECT_GT(announcements, 0);

    EXPECT_EQ(stored("profiles"), "[" + profileJSON(kA, "Anna K.", "Formal.") + "," + profileJSON(kB, "Boris") + "]");
    EXPECT_EQ(stored("selectedProfile"), kA);

    // Notes with line breaks, quotes and Cyrillic come back unchanged.
    store->save({kC, "Вера", "Line one\nLine \"two\"\tЁж"});
    auto again = reload();
    EXPECT_EQ(again->items().get(), store->items().get());
    EXPECT_EQ(again->selected().get(), kC);
}

TEST_F(WorkProfilesTest, SavingAnElementOfTheListItself) {
    auto store = WorkProfiles::shared();
    store->save({kA, "Anna", ""});
    store->save(store->items()->front());  // a reference into the list being changed
    EXPECT_EQ(store->items().get(), (std::vector<WorkProfile>{{kA, "Anna", ""}}));
    // The id passed in belongs to the element being removed, so remove must not depend on it once
    // that element is gone.
    store->remove(store->items()->front().id);
    EXPECT_TRUE(store->items()->empty());
}

TEST_F(WorkProfilesTest, RemoveRepairsTheSelectionAndAlwaysRewritesTheList) {
    auto store = WorkProfiles::shared();
    store->save({kA, "Anna", ""});
    store->save({kB, "Boris", ""});
    store->save({kC, "Vera", ""});

    // Needed because each save selects what it saved: after three saves the selection is kC.
    store->setSelected(std::string(kB));
    store->remove(kA);  // not the selected one: the selection stays
    EXPECT_EQ(store->selected().get(), kB);
    store->remove(kB);  // the selected one: the first remaining is selected
    // With kA already gone, [kB, kC] loses kB and leaves kC as the first remaining profile.
    EXPECT_EQ(store->selected().get(), kC);
    EXPECT_EQ(stored("selectedProfile"), kC);

    // Planted behind the store's back: finding the real list here afterwards proves that remove
    // wrote, although nothing was removed.
    put("profiles", "stale");
    store->remove("44444444-4444-4444-8444-444444444444");  // no such profile: the list is still written
    EXPECT_EQ(stored("profiles"), "[" + profileJSON(kC, "Vera") + "]");

    store->remove(kC);
    EXPECT_EQ(store->selected().get(), std::nullopt);
    EXPECT_EQ(stored("selectedProfile"), std::nullopt);
    // An emptied list is stored as "[]", whereas an empty selection has its entry deleted.
    EXPECT_EQ(stored("profiles"), "[]");

    store->setSelected(std::nullopt);
    store->setSelected(std::string(kA));  // an id that is in no list may still be selected
    EXPECT_EQ(stored("selectedProfile"), kA);
    EXPECT_EQ(store->current(), std::nullopt);
}

TEST_F(WorkProfilesTest, DecodingFailsAsAWholeOnAnyBadElement) {
    const std::string good = profileJSON(kA, "Anna");
    // One bad element rejects the whole list, even when the others are good. Accepting the good
    // ones would let the next save drop the rest without a trace.
    struct Case {
        const char* what;
        std::string text;
        bool decodes;
    } cases[] = {
        {"empty list", "[]", true},
        {"any key order, unknown keys, lower-case id",
         R"([{"notes":"n","extra":1,"name":"x","id":"aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa"}])", true},
        {"missing notes", "[" + good + R"(,{"id":")" + kB + R"(","name":"Boris"}])", false},
        {"name of the wrong kind", R"([{"id":")" + std::string(kB) + R"(","name":5,"notes":""}])", false},
        {"id that is no UUID", R"([{"id":"B","name":"","notes":""}])", false},
        {"element that is no object", "[" + good + ",1]", false},
        {"not a list", good, false},
        {"not JSON", "[{", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decodeWorkProfiles(c.text).has_value(), c.decodes);
    }
    // Index 1 is the lower-case id case, so inserting a case before it breaks this check. It shows
    // the id upper-cased and the unknown key ignored.
    const auto lower = decodeWorkProfiles(cases[1].text);
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->front(), (WorkProfile{"AAAAAAAA-AAAA-4AAA-8AAA-AAAAAAAAAAAA", "x", "n"}));
    EXPECT_EQ(encodeWorkProfiles({}), "[]");
    // The byte 0xff is not valid UTF-8 and cannot go into JSON, so encoding gives nullopt instead
    // of a damaged list.
    EXPECT_EQ(encodeWorkProfiles({{kA, std::string("\xff", 1), ""}}), std::nullopt);
}

TEST_F(WorkProfilesTest, AnUndecodableListIsKeptAsideBeforeTheNextWrite) {
    // The second element lacks "notes", which makes the whole list undecodable although Anna's
    // entry is good.
    const std::string bad = "[" + profileJSON(kA, "Anna") + R"(,{"id":")" + kB + R"(","name":"Boris"}])";
    put("profiles", bad);
    // Takes the first name for a kept copy, so the store has to move on to "profiles.corrupt 2"
    // instead of overwriting it.
    put("profiles.corrupt", "an earlier one");
    auto store = WorkProfiles::shared();
    EXPECT_TRUE(store->items()->empty());
    EXPECT_EQ(store->selected().get(), std::nullopt);
    EXPECT_EQ(store->listState(), WorkProfiles::ListState::undecodable);
    EXPECT_EQ(stored("profiles"), bad);  // loading changes nothing

    // The raw text is copied aside first and only then replaced. The new list holds Vera alone, as
    // nothing was recovered from the bad one.
    const auto saved = store->save({kC, "Vera", ""});
    EXPECT_TRUE(saved.saved);
    EXPECT_EQ(saved.keptAside, "profiles.corrupt 2");
    EXPECT_EQ(stored("profiles.corrupt"), "an earlier one");
    EXPECT_EQ(stored("profiles.corrupt 2"), bad);
    EXPECT_EQ(stored("profiles"), "[" + profileJSON(kC, "Vera") + "]");
    EXPECT_EQ(store->listState(), WorkProfiles::ListState::read);

    // The save left the state at `read`, so this write has nothing to keep aside and makes no
    // further copy.
    const auto removed = store->remove(kC);  // only once
    EXPECT_TRUE(removed.saved);
    EXPECT_EQ(removed.keptAside, std::nullopt);
    EXPECT_EQ(stored("profiles.corrupt 3"), std::nullopt);
    EXPECT_EQ(stored("profiles"), "[]");
}

TEST_F(WorkProfilesTest, AWriteTheKeyringRefusesChangesNothing) {
    // A readable list, and an undecodable one that cannot even be kept aside.
    for (const std::string& before : {"[" + profileJSON(kA, "Anna") + "]", std::string("{broken")}) {
        SCOPED_TRACE(before);
        secrets->items.clear();
        put("profiles", before);
        auto store = reload();
        const auto items = store->items().get();
        const auto selected = store->selected().get();
        // Set only after loading, because reload() itself writes the chosen selection back.
        secrets->refuseStores = true;

        // For "{broken" the copy aside is refused too, and the save must then give up: going on
        // would lose the only copy of the old text.
        EXPECT_FALSE(store->save({kB, "Boris", ""}).saved);
        EXPECT_FALSE(store->remove(kA).saved);
        EXPECT_EQ(stored("profiles"), before);
        EXPECT_EQ(stored("profiles.corrupt"), std::nullopt);
        // The change reaches memory only if the write succeeds, so a failed save shows no Boris
        // and a failed remove leaves Anna.
        EXPECT_EQ(store->items().get(), items);  // memory shows what the keyring holds
        EXPECT_EQ(store->selected().get(), selected);

        secrets->refuseStores = false;
        // The same store recovers without a reload once the keyring accepts writes.
        const auto saved = store->save({kB, "Boris", ""});
        EXPECT_TRUE(saved.saved);
        EXPECT_EQ(store->selected().get(), kB);
        // The readable list gains Boris at its end, while the broken one counted as empty and is
        // replaced by Boris alone.
        if (before == "{broken") {
            EXPECT_EQ(saved.keptAside, "profiles.corrupt");
            EXPECT_EQ(stored("profiles.corrupt"), before);
            EXPECT_EQ(stored("profiles"), "[" + profileJSON(kB, "Boris") + "]");
        } else {
            EXPECT_EQ(saved.keptAside, std::nullopt);
            EXPECT_EQ(stored("profiles"), "[" + profileJSON(kA, "Anna") + "," + profileJSON(kB, "Boris") + "]");
        }
    }
}

TEST_F(WorkProfilesTest, AListTheKeyringWouldNotGiveIsReadAgainNeverOverwrittenOrMovedAside) {
    const std::string list = "[" + profileJSON(kA, "Anna") + "," + profileJSON(kB, "Boris") + "]";
    put("profiles", list);
    put("selectedProfile", kB);
    // Set before the first shared(), so the initial load already fails.
    secrets->unavailable = true;
    auto store = WorkProfiles::shared();
    EXPECT_TRUE(store->items()->empty());
    // An empty list here does not mean there are no profiles; listState() is what tells the two
    // apart.
    EXPECT_EQ(store->listState(), WorkProfiles::ListState::unreadable);
    // Still locked: nothing is written, nothing changes, and the caller is told.
    EXPECT_FALSE(store->save({kC, "Vera", ""}).saved);
    EXPECT_FALSE(store->remove(kA).saved);
    EXPECT_TRUE(store->items()->empty());

    secrets->unavailable = false;
    EXPECT_EQ(stored("profiles"), list);
    // The failed load must not have repaired the selection either: kB looks unknown only because
    // its list could not be read.
    EXPECT_EQ(stored("selectedProfile"), kB);
    // Unlocked: the save reads the list first and goes onto it; nothing is moved aside.
    const auto saved = store->save({kC, "Vera", ""});
    EXPECT_TRUE(saved.saved);
    EXPECT_EQ(saved.keptAside, std::nullopt);
    EXPECT_EQ(store->listState(), WorkProfiles::ListState::read);
    // Vera is added after the two profiles that were never in memory until this save. Writing the
    // empty list held before would have erased Anna and Boris.
    EXPECT_EQ(stored("profiles"), "[" + profileJSON(kA, "Anna") + "," + profileJSON(kB, "Boris") + "," +
                                      profileJSON(kC, "Vera") + "]");
    EXPECT_EQ(stored("profiles.corrupt"), std::nullopt);
    EXPECT_EQ(stored("selectedProfile"), kC);
    EXPECT_EQ(store->items()->size(), 3u);

    // Reading again on request (the sheet does so when it opens) picks up the list and, with
    // nothing selected, its first profile.
    secrets->items.clear();
    put("profiles", list);
    secrets->unavailable = true;
    store = reload();
    // A refresh against a keyring that is still unavailable leaves the state at `unreadable`, so a
    // later one can try again.
    store->refresh();
    EXPECT_EQ(store->listState(), WorkProfiles::ListState::unreadable);
    secrets->unavailable = false;
    store->refresh();
    EXPECT_EQ(store->listState(), WorkProfiles::ListState::read);
    EXPECT_EQ(store->items()->size(), 2u);
    EXPECT_EQ(store->selected().get(), kA);
    // Refreshing reads the list without rewriting it, just as loading does.
    EXPECT_EQ(stored("profiles"), list);
}

}  // namespace
}  // namespace morvela
