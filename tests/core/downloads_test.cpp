/*
 * Checks which file name a download gets, how its record moves from running to an end state, and
 * which folder is used by default. registerDownload() takes an ID, a suggested name, an object to
 * keep alive and a folder, and returns the full target path; finish() with the same ID ends that
 * record. Registering creates no file, so a name counts as taken if it is on disk or held by a
 * running download. Each fixture test gets a new service and its own folder, and touch() puts
 * files there to force a clash.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/download_service.hpp"
#include "platform/files.hpp"
#include "tests/support/test_env.hpp"

using namespace morvela;

namespace {
// Stand-ins for platform download objects: only their addresses matter.
int objects[8];
// The same index gives the same address each time, so finish(download(0)) reaches the record made
// by start(0, ...). The index must stay within 0 to 7.
DownloadService::DownloadID download(int i) { return &objects[i]; }
}  // namespace

class DownloadServiceTest : public test::CoreEnv {
protected:
    void SetUp() override {
        CoreEnv::SetUp();
        folder = tempDir + "/Downloads";
        // A fatal failure here leaves SetUp() before the service exists, and the test body is then
        // skipped, so it cannot use a null service.
        ASSERT_TRUE(files::makeDirectories(folder));
        service = DownloadService::create();
    }
    std::string start(int i, const std::string& name) {
        return service->registerDownload(download(i), name, nullptr, folder);
    }
    // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper, not
    // the calling test.
    void touch(const std::string& name) { ASSERT_TRUE(files::writeAtomically(folder + "/" + name, "x")); }
    std::string folder;
    std::shared_ptr<DownloadService> service;
};

TEST(DownloadNames, SafeFileName) {
    // The last path component is used, without control characters, and a result that is empty, "."
    // or ".." becomes "Download". So "../../etc/passwd" gives "passwd", "dir/" gives "dir", and
    // "a/b/.." ends in ".." and gives "Download".
    const std::pair<const char*, const char*> cases[] = {
        {"report.pdf", "report.pdf"},
        {"", "Download"},
        {".", "Download"},
        {"..", "Download"},
        {"\x01\x02\x1f", "Download"},
        {"../../etc/passwd", "passwd"},
        {"a/b/..", "Download"},
        {"folder/inner/file.txt", "file.txt"},
        {"dir/", "dir"},
        {"/", "Download"},
        {"bad\nname\t.txt", "badname.txt"},
        {"\xC2\x85next\x7F.bin", "next.bin"},  // C1 and DEL control characters
        {"отчёт.docx", "отчёт.docx"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(DownloadService::safeFileName(in), out) << in;
}

TEST_F(DownloadServiceTest, TakenNamesGetTheNextNumberBeforeTheLastExtension) {
    touch("report.pdf");
    // Numbering starts at 2 and takes the first free number: with 2 and 3 also on disk, the next
    // call gives 4.
    EXPECT_EQ(start(0, "report.pdf"), folder + "/report 2.pdf");
    touch("report 2.pdf");
    touch("report 3.pdf");
    EXPECT_EQ(start(1, "report.pdf"), folder + "/report 4.pdf");

    // The name is split at the last dot, so "archive.tar" gets the number and ".gz" follows.
    // Without a dot, or with only a leading one as in ".profile", the number goes at the end.
    touch("archive.tar.gz");
    EXPECT_EQ(start(2, "archive.tar.gz"), folder + "/archive.tar 2.gz");
    touch("README");
    EXPECT_EQ(start(3, "README"), folder + "/README 2");
    touch(".profile");
    EXPECT_EQ(start(4, ".profile"), folder + "/.profile 2");

    // A dangling symbolic link is not a free name either: the download must not follow it.
    ASSERT_EQ(::symlink((tempDir + "/nowhere").c_str(), (folder + "/link.bin").c_str()), 0);
    EXPECT_EQ(start(5, "link.bin"), folder + "/link 2.bin");
    // The record carries the name really used, not the suggested one.
    EXPECT_EQ(service->items->front().fileName, "link 2.bin");
}

TEST_F(DownloadServiceTest, RunningDownloadsReserveTheirNamesUntilTheyEnd) {
    EXPECT_EQ(start(0, "same.zip"), folder + "/same.zip");
    // Nothing is on disk in this test, so the clash comes only from the download still running
    // under that name.
    EXPECT_EQ(start(1, "same.zip"), folder + "/same 2.zip");
    service->finish(download(0), std::string("Connection lost"));  // leaves no file behind
    EXPECT_EQ(start(2, "same.zip"), folder + "/same.zip");
}

TEST_F(DownloadServiceTest, FinishSetsStateProgressAndErrorOnce) {
    auto keeper = std::make_shared<int>(7);
    std::weak_ptr<int> weakKeeper = keeper;
    // Moving the pointer leaves the service with the only strong reference, so the weak pointer
    // shows exactly when the service lets go.
    service->registerDownload(download(0), "ok.bin", std::move(keeper), folder);
    start(1, "bad.bin");
    EXPECT_FALSE(weakKeeper.expired());  // kept alive while running
    EXPECT_TRUE(service->hasDownloadInProgress());

    // No error text means success, and a text means failure. The kept object is dropped as soon as
    // the download ends.
    service->finish(download(0), std::nullopt);
    EXPECT_TRUE(weakKeeper.expired());
    service->finish(download(1), std::string("Disk full"));
    service->finish(download(1), std::nullopt);  // "finished" after "failed": ignored
    service->finish(download(5), std::nullopt);  // unknown: ignored

    const auto& items = service->items.get();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].fileName, "bad.bin");  // newest first
    EXPECT_EQ(items[0].state, DownloadState::failed);
    EXPECT_EQ(items[0].progress, 0.0);
    EXPECT_EQ(items[0].error, "Disk full");
    EXPECT_EQ(items[1].state, DownloadState::finished);
    EXPECT_EQ(items[1].progress, 1.0);
    EXPECT_EQ(items[1].error, std::nullopt);
    // Exact equality works because the time comes from the environment's scheduler, which this
    // test does not advance.
    EXPECT_EQ(items[1].timestamp, scheduler->now());
    EXPECT_FALSE(service->hasDownloadInProgress());
}

TEST_F(DownloadServiceTest, ClearFinishedKeepsOnlyRunningOnesInOrder) {
    start(0, "a");
    start(1, "b");
    start(2, "c");
    start(3, "d");
    service->finish(download(1), std::nullopt);
    service->finish(download(2), std::string("x"));
    // Failed downloads are cleared as well as successful ones: "b" and "c" go, and "d" and "a"
    // stay, newest first.
    service->clearFinished();
    ASSERT_EQ(service->items->size(), 2u);
    EXPECT_EQ(service->items.get()[0].fileName, "d");
    EXPECT_EQ(service->items.get()[1].fileName, "a");
}

TEST_F(DownloadServiceTest, DefaultFolderIsTheXdgDownloadsFolder) {
    // The space in the name checks that the quoted value is read whole. The settings file is
    // written after the service was created, so the folder is looked up later than that.
    const std::string xdg = tempDir + "/my downloads";
    ASSERT_TRUE(files::makeDirectories(files::configHome()));
    ASSERT_TRUE(files::writeAtomically(files::configHome() + "/user-dirs.dirs",
                                       "XDG_DOWNLOAD_DIR=\"" + xdg + "\"\n"));
    EXPECT_EQ(service->registerDownload(download(0), "f.txt", nullptr), xdg + "/f.txt");
    EXPECT_TRUE(files::exists(xdg));  // created when missing
}

TEST(DownloadStates, RawValuesAndLabels) {
    EXPECT_EQ(rawValue(DownloadState::inProgress), "inProgress");
    EXPECT_EQ(rawValue(DownloadState::cancelled), "cancelled");
    EXPECT_EQ(label(DownloadState::inProgress, "en"), "Downloading…");
    // A language without its own texts falls back to English.
    EXPECT_EQ(label(DownloadState::finished, "xx"), "Finished");
    EXPECT_EQ(label(DownloadState::failed, "ru"), "Ошибка");
    EXPECT_EQ(label(DownloadState::cancelled, "ru"), "Отменено");
    EXPECT_EQ(label(DownloadState::inProgress, "ru"), "Загрузка…");
}
