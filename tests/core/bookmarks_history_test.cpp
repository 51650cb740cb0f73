/*
 * Checks the bookmark and history services against real files in the test's support directory,
 * together with their JSON coding and the date conversion beneath it. The usual path is to write a
 * file, load a service from it, change the list, then decode the file again and compare it with
 * the list in memory. This works without waiting because each change is saved before the call
 * returns. Time comes from a fake scheduler, so rules about seconds are tested by moving its
 * clock.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/bookmarks_history.hpp"
#include "platform/files.hpp"
#include "tests/support/test_env.hpp"

using namespace morvela;

namespace {

// Upper case, the form the encoder writes, so that files built from these ids can be compared byte
// for byte.
constexpr const char* kUUID1 = "1B4E28BA-2FA1-11D2-883F-B9A761BDE3FB";
constexpr const char* kUUID2 = "6FA459EA-EE8A-3CA4-894E-DB77E160355E";

// Dereferences the result unchecked, so it is only for literals that are known to parse.
Url url(const char* text) { return *Url::parse(text); }

unsigned modeOf(const std::string& path) {
    // Zeroed first: if stat() fails, the mode reads as 0, which matches none of the expected
    // values.
    struct stat st {};
    ::stat(path.c_str(), &st);
    // Drops the file-type bits, leaving the nine permission bits.
    return st.st_mode & 0777;
}

// Builds a history file with the newest entry first: entry i has the address ending in /i and a
// date i seconds before the first one. A test can tell from the address which entries were
// dropped.
std::string historyFileWith(std::size_t entries, const std::string& firstID) {
    std::string text = "[";
    for (std::size_t i = 0; i < entries; ++i) {
        if (i) text += ",";
        char id[40];
        // Twelve padded digits fill the last group of a UUID, so i = 7 ends in 000000000007. The
        // 36 characters and the NUL fit into the 40 bytes.
        std::snprintf(id, sizeof id, "00000000-0000-0000-0000-%012zu", i);
        text += R"({"id":")" + (i == 0 ? firstID : std::string(id)) + R"(","title":"t","url":"https:\/\/e.example\/)" +
                std::to_string(i) + R"(","visitedAt":)" + std::to_string(790000000 - i) + "}";
    }
    return text + "]";
}

}  // namespace

class BookmarksHistoryTest : public test::CoreEnv {
protected:
    void SetUp() override {
        CoreEnv::SetUp();
        // Asked for after the base set-up, and not only a lookup: the call also creates the folder
        // when it is missing, as the legacy folder test shows.
        dir = AppFiles::supportDirectory();
    }
    std::string dir;
};

TEST_F(BookmarksHistoryTest, ToggleAddsAtTheEndAndRemovesTheFirstExactMatch) {
    auto bookmarks = BookmarkService::load(dir + "/bookmarks.json");
    bookmarks->toggle("One", url("https://one.example/"));
    bookmarks->toggle("", url("https://two.example/page"));       // title: the host
    bookmarks->toggle("", url("data:text/plain,hi"));             // no host: the address
    bookmarks->toggle("Slash", url("https://one.example"));       // a different string
    ASSERT_EQ(bookmarks->items->size(), 4u);
    EXPECT_EQ(bookmarks->items.get()[1].title, "two.example");
    EXPECT_EQ(bookmarks->items.get()[2].title, "data:text/plain,hi");
    // Exact equality works because the fake clock stands still unless a test advances it.
    EXPECT_EQ(bookmarks->items.get()[0].addedAt, scheduler->now());
    EXPECT_TRUE(bookmarks->contains(url("https://one.example/")));
    // The comparison is of address text, so even a host in another case is a different bookmark.
    EXPECT_FALSE(bookmarks->contains(url("https://ONE.example/")));
    EXPECT_FALSE(bookmarks->contains(std::nullopt));

    // A copy, because the next toggle removes the element it comes from.
    const std::string firstID = bookmarks->items->front().id;
    // Only the address decides whether toggle() adds or removes; the title plays no part in
    // finding the entry.
    bookmarks->toggle("ignored", url("https://one.example/"));
    ASSERT_EQ(bookmarks->items->size(), 3u);
    EXPECT_EQ(bookmarks->items->front().url, "https://two.example/page");
    bookmarks->toggle("One again", url("https://one.example/"));
    EXPECT_EQ(bookmarks->items->back().title, "One again");
    // Adding the address again makes a new bookmark at the end, with an id of its own.
    EXPECT_NE(bookmarks->items->back().id, firstID);

    auto onDisk = decodeBookmarks(*files::readWhole(bookmarks->file));
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(*onDisk, bookmarks->items.get());
    EXPECT_EQ(modeOf(bookmarks->file), 0600u);
    EXPECT_EQ(modeOf(dir), 0700u);

    // Removal by id, given the id of an element of the list itself, keeps the others' order.
    const auto& middle = bookmarks->items.get()[1];
    // Copied before the removal, since `middle` refers to the very element that is about to go.
    // The id passed below lies inside that element too, so remove() must not depend on it after it
    // starts changing the list.
    const std::string middleURL = middle.url;
    bookmarks->remove(middle.id);
    ASSERT_EQ(bookmarks->items->size(), 3u);
    for (const auto& b : bookmarks->items.get()) EXPECT_NE(b.url, middleURL);
    EXPECT_EQ(*decodeBookmarks(*files::readWhole(bookmarks->file)), bookmarks->items.get());
}

TEST_F(BookmarksHistoryTest, HistoryAddRules) {
    auto history = HistoryService::load(dir + "/history.json");
    for (const char* ignored : {"file:///etc/hosts", "about:blank", "data:text/html,x", "morvela://start",
                                "ftp://example.com/"}) {
        history->add("x", url(ignored));
    }
    EXPECT_TRUE(history->items->empty());
    // The file's absence shows that a rejected address does not even cause a save of an empty
    // list.
    EXPECT_FALSE(files::exists(history->file));  // nothing recorded, nothing saved

    history->add("", url("HTTPS://a.example/"));
    ASSERT_EQ(history->items->size(), 1u);
    // Without a title, history takes the whole address as it was typed, where a bookmark would
    // take the host.
    EXPECT_EQ(history->items->front().title, "HTTPS://a.example/");

    scheduler->advance(std::chrono::milliseconds(1500));
    history->add("A", url("HTTPS://a.example/"));  // same address 1.5 s later: skipped
    EXPECT_EQ(history->items->size(), 1u);
    // 1500 ms + 500 ms is exactly 2 s, which is already enough: the limit itself counts as far
    // enough apart.
    scheduler->advance(std::chrono::milliseconds(500));
    history->add("A", url("HTTPS://a.example/"));  // 2 s after the newest entry: recorded
    EXPECT_EQ(history->items->size(), 2u);

    history->add("B", url("http://b.example/"));
    // No time has passed since the last visit to this address, but "B" is now the newest entry, so
    // the visit is recorded.
    history->add("A", url("HTTPS://a.example/"));  // only the newest entry is compared
    ASSERT_EQ(history->items->size(), 4u);
    EXPECT_EQ(history->items->front().title, "A");

    // A clock that went back counts as "less than 2 seconds".
    auto earlier = std::make_shared<FakeScheduler>(scheduler->now() - std::chrono::hours(1));
    // Now is an hour before the newest entry, so the elapsed time is negative and below 2 s.
    setMainScheduler(earlier);
    history->add("A", url("HTTPS://a.example/"));
    EXPECT_EQ(history->items->size(), 4u);
    // Puts the fixture's own scheduler back before the test ends.
    setMainScheduler(scheduler);
}

TEST_F(BookmarksHistoryTest, HistoryKeepsTheNewest5000) {
    const std::string file = dir + "/history.json";
    // Starts exactly at the limit, so that a single addition goes over it.
    ASSERT_TRUE(files::writeAtomically(file, historyFileWith(5000, kUUID1)));
    auto history = HistoryService::load(file);
    ASSERT_EQ(history->items->size(), 5000u);
    history->add("new", url("https://new.example/"));
    ASSERT_EQ(history->items->size(), 5000u);
    EXPECT_EQ(history->items->front().url, "https://new.example/");
    // The addition makes 5001 entries and the oldest, /4999, is dropped, which leaves /4998 at the
    // end.
    EXPECT_EQ(history->items->back().url, "https://e.example/4998");
    // The limit applies to the saved file as well as to the list in memory.
    EXPECT_EQ(decodeHistory(*files::readWhole(file))->size(), 5000u);
}

TEST_F(BookmarksHistoryTest, RemoveTakesEveryDuplicateAndClearWritesAnEmptyArray) {
    const std::string file = dir + "/history.json";
    const std::string text = std::string("[") +
                             R"({"id":")" + kUUID1 + R"(","title":"a","url":"https:\/\/a\/","visitedAt":1},)" +
                             R"({"id":")" + kUUID2 + R"(","title":"b","url":"https:\/\/b\/","visitedAt":2},)" +
                             R"({"id":")" + kUUID1 + R"(","title":"c","url":"https:\/\/c\/","visitedAt":3}])";
    ASSERT_TRUE(files::writeAtomically(file, text));
    auto history = HistoryService::load(file);
    ASSERT_EQ(history->items->size(), 3u);
    // The first and third entries share an id, so removing "a" takes "c" with it and leaves "b".
    // The argument is again an element of the list being changed.
    history->remove(history->items->front());
    ASSERT_EQ(history->items->size(), 1u);
    EXPECT_EQ(history->items->front().title, "b");
    history->clear();
    EXPECT_EQ(*files::readWhole(file), "[]");
}

TEST_F(BookmarksHistoryTest, JsonFormatAndByteForByteRoundTrip) {
    // Written exactly as the standard encoder does: compact, "\/", shortest numbers.
    const std::string canonical =
        std::string("[") + R"({"id":")" + kUUID1 +
        R"(","title":"Q \"quoted\" \\ \u001f tab\t é 𝄞","url":"https:\/\/example.com\/a?b=c","addedAt":790000000.1234567},)" +
        R"({"id":")" + kUUID2 + R"(","title":"","url":"http:\/\/x\/","addedAt":-12.5},)" +
        R"({"id":")" + kUUID1 + R"(","title":"whole","url":"https:\/\/w\/","addedAt":700000000}])";
    const std::string file = dir + "/bookmarks.json";
    ASSERT_TRUE(files::writeAtomically(file, canonical));
    auto bookmarks = BookmarkService::load(file);
    ASSERT_EQ(bookmarks->items->size(), 3u);
    // The JSON escapes come back as the real control character and tab. In this literal the space
    // after \x1f also ends the hex escape.
    EXPECT_EQ(bookmarks->items->front().title, "Q \"quoted\" \\ \x1f tab\t é 𝄞");
    EXPECT_EQ(encodeBookmarks(bookmarks->items.get()), canonical);
    // A change and its undo rewrite the file with exactly the bytes it had.
    bookmarks->toggle("temp", url("https://temp.example/"));
    // The second call finds the address and removes the entry that the first one appended, so the
    // list is as it was but the file has been written twice.
    bookmarks->toggle("temp", url("https://temp.example/"));
    EXPECT_EQ(*files::readWhole(file), canonical);

    // Readers take any key order, plain slashes, integer dates and lower-case UUIDs.
    auto loose = decodeHistory(
        R"([{"visitedAt":5,"url":"https://a/","title":"t","id":"1b4e28ba-2fa1-11d2-883f-b9a761bde3fb","extra":1}])");
    ASSERT_TRUE(loose);
    // Ids are brought to upper case on reading, so the same UUID compares equal however a file
    // spells it.
    EXPECT_EQ(loose->front().id, kUUID1);
    // Writing restores the fixed form: the unknown key is gone, the keys are in order, slashes are
    // escaped and the whole-number date has no decimal point.
    EXPECT_EQ(encodeHistory(*loose),
              R"([{"id":"1B4E28BA-2FA1-11D2-883F-B9A761BDE3FB","title":"t","url":"https:\/\/a\/","visitedAt":5}])");
}

TEST_F(BookmarksHistoryTest, UndecodableFilesGiveEmptyListsAndAreMovedAsideBeforeTheFirstSave) {
    const std::pair<const char*, const char*> bad[] = {
        {"missing date", R"([{"id":"1B4E28BA-2FA1-11D2-883F-B9A761BDE3FB","title":"t","url":"u"}])"},
        {"object", R"({"id":"1B4E28BA-2FA1-11D2-883F-B9A761BDE3FB"})"},
        {"bad uuid", R"([{"id":"not-a-uuid","title":"t","url":"u","visitedAt":1}])"},
        {"wrong type", R"([{"id":"1B4E28BA-2FA1-11D2-883F-B9A761BDE3FB","title":1,"url":"u","visitedAt":1}])"},
        {"not json", "[{"},
        // A date no clock can hold (found by fuzzing: converting it was undefined behaviour).
        {"date out of range", R"([{"id":"1B4E28BA-2FA1-11D2-883F-B9A761BDE3FB","title":"t","url":"u","visitedAt":1e300}])"},
        {"date far in the past", R"([{"id":"1B4E28BA-2FA1-11D2-883F-B9A761BDE3FB","title":"t","url":"u","visitedAt":-9.5e9}])"},
    };
    // A bad entry makes the whole file undecodable instead of being skipped; the label names the
    // case that fails.
    for (const auto& [name, text] : bad) EXPECT_FALSE(decodeHistory(text)) << name;

    const std::string file = dir + "/history.json";
    ASSERT_TRUE(files::writeAtomically(file, bad[0].second));
    // Occupies the first name for a file moved aside, so that the numbered name has to be used and
    // the earlier copy survives.
    ASSERT_TRUE(files::writeAtomically(file + ".corrupt", "an earlier one"));
    {
        auto history = HistoryService::load(file);
        EXPECT_TRUE(history->items->empty());
        EXPECT_EQ(*files::readWhole(file), bad[0].second);  // loading never writes
        // The first save is what moves the unreadable file away, before its name is used for the
        // new list.
        history->add("new", url("https://new.example/"));
        EXPECT_EQ(history->items->size(), 1u);
    }
    EXPECT_EQ(*files::readWhole(file + ".corrupt"), "an earlier one");
    EXPECT_EQ(*files::readWhole(file + ".corrupt 2"), bad[0].second);
    EXPECT_EQ(decodeHistory(*files::readWhole(file))->size(), 1u);
}

TEST_F(BookmarksHistoryTest, EveryWindowSharesOneListPerFile) {
    const std::string file = dir + "/bookmarks.json";
    auto first = BookmarkService::load(file);
    auto second = BookmarkService::load(file);
    // Compares the pointers: both windows hold the same service object, not two equal ones.
    EXPECT_EQ(first, second);
    first->toggle("A", url("https://a.example/"));
    second->toggle("B", url("https://b.example/"));
    // With separate lists the second save would have overwritten the first and left one bookmark.
    EXPECT_EQ(decodeBookmarks(*files::readWhole(file))->size(), 2u);

    // Once no window holds it, the next window reads the file afresh.
    first.reset();
    // Both owners must let go. The table of loaded files does not keep a service alive, so the
    // next load() builds a new one.
    second.reset();
    ASSERT_TRUE(files::writeAtomically(file, "[]"));
    EXPECT_TRUE(BookmarkService::load(file)->items->empty());
}

TEST_F(BookmarksHistoryTest, LegacyFolderIsCopiedOnceWhenTheSupportFolderIsMissing) {
    const std::string base = files::dataHome();
    // The fixture's set-up has already created this folder, and the copy is made only when it is
    // missing.
    test::removeTree(base + "/Morvela");
    ASSERT_TRUE(files::makeDirectories(base + "/Kestrowane"));
    const std::string legacyBookmarks =
        std::string(R"([{"id":")") + kUUID1 + R"(","title":"Old","url":"https:\/\/old\/","addedAt":1}])";
    // Written readable by everyone, so that the 0600 checked below must come from the copying.
    ASSERT_TRUE(files::writeAtomically(base + "/Kestrowane/bookmarks.json", legacyBookmarks, 0644));

    const std::string support = AppFiles::supportDirectory();
    EXPECT_EQ(support, base + "/Morvela");
    EXPECT_EQ(modeOf(support), 0700u);
    EXPECT_EQ(modeOf(support + "/bookmarks.json"), 0600u);
    auto bookmarks = BookmarkService::load(support + "/bookmarks.json");
    ASSERT_EQ(bookmarks->items->size(), 1u);
    EXPECT_EQ(bookmarks->items->front().title, "Old");
    EXPECT_TRUE(files::exists(base + "/Kestrowane/bookmarks.json"));  // left in place
    // The temporary folder name must not be left behind when the copy is complete.
    EXPECT_FALSE(files::exists(base + "/Morvela.migrating"));

    // Once "Morvela" exists the legacy folder is never looked at again.
    ASSERT_TRUE(files::writeAtomically(base + "/Kestrowane/history.json", "[]"));
    // The legacy folder now has a history file that the new one lacks; it would turn up here if
    // the copy ran again.
    AppFiles::supportDirectory();
    EXPECT_FALSE(files::exists(support + "/history.json"));
}

TEST(ReferenceDate, SecondsRoundTripExactly) {
    for (double s : {0.0, 1.5, -12.5, 790000000.1234567, 812345678.987654321, 700000000.0,
                     123456789.000001}) {
        // Compared with == on purpose: a lost last bit would change the shortest decimal form, and
        // files would no longer be rewritten with the same bytes.
        EXPECT_EQ(referenceSeconds(fromReferenceSeconds(s)), s) << s;
    }
}
