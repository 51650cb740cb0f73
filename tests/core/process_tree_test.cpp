/*
 * Checks the sum of resident memory over a process and its descendants, first on a fake tree held
 * in maps, then through a proc-like folder written to a temporary directory, and last on the
 * running system with a forked child. The fake can list cycles and record the order of visits,
 * while the folder tests pin how the text files are parsed. The closing test turns to memory
 * pressure: reading the stall counter, judging its growth over a time span, and starting and
 * stopping the watch.
 */
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/memory_governor.hpp"
#include "platform/memory_pressure.hpp"
#include "platform/process_tree.hpp"
#include "tests/support/test_env.hpp"

using namespace morvela;

TEST(ProcessTreeWalk, CountsEachProcessOnceAndVisitsChildrenOfUnreadableOnes) {
    FakeProcessTree tree;
    tree.resident = {{1, 100}, {2, 20}, {3, 3}, {5, 5000}, {6, 60000}};  // 4 is unreadable
    tree.childList = {
        {1, {2, 3, 0, -7}},  // 0 and negative identifiers are no processes
        {2, {4, 1}},         // a cycle back to the root
        {3, {3, 5}},         // itself
        {4, {6}},
    };
    // Process 4 adds nothing itself, yet its child 6 is counted, giving 65123 in all.
    EXPECT_EQ(processTreeResidentBytes(tree, 1), 100u + 20 + 3 + 5000 + 60000);
    // Depth first from the last child listed; every process read once.
    EXPECT_EQ(tree.visited, (std::vector<ProcessId>{1, 3, 5, 2, 4, 6}));
}

TEST(ProcessTreeWalk, FollowsAtMost2048ChildrenOfOneProcess) {
    FakeProcessTree tree;
    // The root holds 0 bytes and each child 1, so the sum equals the number of children followed.
    tree.resident[1] = 0;
    for (ProcessId p = 1000; p < 4000; ++p) {
        tree.childList[1].push_back(p);
        tree.resident[p] = 1;
    }
    EXPECT_EQ(processTreeResidentBytes(tree, 1), 2048u);
    // Of the 3000 children listed, the first 2048 are 1000 to 3047, so 3047 is the last one read
    // and 3048 the first left out.
    EXPECT_EQ(std::count(tree.visited.begin(), tree.visited.end(), 3047), 1);
    EXPECT_EQ(std::count(tree.visited.begin(), tree.visited.end(), 3048), 0);
}

class ProcFolder : public ::testing::Test {
protected:
    void SetUp() override { root = test::makeTempDir(); }
    void TearDown() override { test::removeTree(root); }
    void write(const std::string& relative, const std::string& text) {
        // The parent folders come first because std::ofstream does not create them. The stream is
        // a temporary, so the file is complete when the statement ends.
        const auto path = std::filesystem::path(root) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    void folder(const std::string& relative) {
        std::filesystem::create_directories(std::filesystem::path(root) / relative);
    }
    std::string root;
};

TEST_F(ProcFolder, ReadsResidentPagesAndChildListsOfEveryThread) {
    write("10/statm", "1000 25 3 1 0 40 0\n");
    // Process 10 has two threads with a list each; the result joins them to 11, 12, 14.
    write("10/task/10/children", "11 12 ");
    write("10/task/13/children", "14\n");
    write("11/statm", "garbage");
    write("12/statm", "7\n");
    folder("15/task/15");
    write("15/task/15/children", "");
    // Linux keeps at most 15 characters of a process name, hence the missing last letter.
    write("10/comm", "WebKitWebProces\n");
    const ProcProcessTree tree(root);
    // The second field of statm counts resident pages, so 25 pages of 4096 bytes would be 102400.
    EXPECT_EQ(tree.residentBytes(10), 25u * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(tree.residentBytes(11), std::nullopt);
    // A single field leaves no resident count to read, which gives no value rather than 0.
    EXPECT_EQ(tree.residentBytes(12), std::nullopt);
    EXPECT_EQ(tree.residentBytes(99), std::nullopt);
    EXPECT_EQ(tree.children(10), (std::vector<ProcessId>{11, 12, 14}));
    EXPECT_TRUE(tree.children(15).empty());  // the kernel lists children, and there are none
    EXPECT_TRUE(tree.children(99).empty());  // gone
    EXPECT_EQ(tree.name(10), "WebKitWebProces");
    EXPECT_EQ(tree.name(99), "");
}

TEST_F(ProcFolder, WithoutChildListsTheParentFieldsGiveTheChildren) {
    folder("20/task/20");
    folder("20/task/23");
    write("20/stat", "20 (main) S 1 20 20 0");
    // The parent is found only after the last closing parenthesis; stopping at the first would
    // read "x)" as the state.
    write("21/stat", "21 (web (1) x) S 20 20 20 0");  // parentheses and spaces in the name
    write("22/stat", "22 (net) R 20 20 20 0");
    write("30/stat", "30 (other) S 21 30 30 0");
    write("31/stat", "broken");
    const ProcProcessTree tree(root);
    EXPECT_EQ(tree.children(20), (std::vector<ProcessId>{21, 22}));
    // Process 30 names 21 as its parent, but without a task folder for 21 the stat files do not
    // count.
    EXPECT_EQ(tree.children(21), std::vector<ProcessId>{});  // no task folder: gone
}

TEST(ProcessTreeOfThisProcess, IncludesAChildProcess) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child sleeps until the signal below, so it is still alive while the tree is read.
        pause();
        _exit(0);
    }
    const ProcProcessTree tree;
    const auto kids = tree.children(ownProcessId());
    EXPECT_NE(std::find(kids.begin(), kids.end(), child), kids.end());
    const uint64_t own = tree.residentBytes(ownProcessId()).value_or(0);
    EXPECT_GT(own, 0u);
    // Resident size can change between the two readings, so the total is held against half of the
    // first.
    EXPECT_GT(MemoryGovernor::accessibleProcessTreeBytes(), own / 2);
    kill(child, SIGKILL);
    // Waiting reaps the killed child, which would otherwise stay as a zombie.
    waitpid(child, nullptr, 0);
}

TEST(MemoryPressure, StallFileAndShare) {
    EXPECT_EQ(parsePressureStallTotal("some avg10=0.00 avg60=0.00 avg300=0.00 total=123456\n"
                                      "full avg10=0.00 avg60=0.00 avg300=0.00 total=99\n"),
              123456u);
    // The "some" line counts wherever it stands, and needs no final newline.
    EXPECT_EQ(parsePressureStallTotal("full avg10=0.00 total=5\nsome avg10=1.00 total=7"), 7u);
    EXPECT_EQ(parsePressureStallTotal("some avg10=0.00"), std::nullopt);
    EXPECT_EQ(parsePressureStallTotal(""), std::nullopt);

    EXPECT_TRUE(stallIsPressure(1000, 1000 + 140'000, 2'000'000));   // 7 %
    // The limit is inclusive: 140000 of 2000000 is exactly 7 % and counts, one microsecond less
    // does not.
    EXPECT_FALSE(stallIsPressure(1000, 1000 + 139'999, 2'000'000));
    EXPECT_TRUE(stallIsPressure(0, 300'000, 3'000'000));              // 10 %
    EXPECT_FALSE(stallIsPressure(500, 100, 2'000'000));               // counter went back
    EXPECT_FALSE(stallIsPressure(0, 100, 0));

    // The system watch starts and stops cleanly, also without a pressure file.
    int fired = 0;
    auto monitor = startSystemMemoryPressureMonitor([&] { ++fired; }, "/nonexistent/pressure");
    monitor.reset();
    monitor = startSystemMemoryPressureMonitor([&] { ++fired; });
    monitor.reset();
    EXPECT_EQ(fired, 0);
}
