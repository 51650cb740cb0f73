/*
 * Exercises signals, published values and the stream helpers built on them. A subscription is an
 * object that keeps its callback connected while it lives, so the tests hold each one in a
 * variable. Assigning a published value first fires the shared signal and then delivers the new
 * value to its subscribers. Subscribing to a source also delivers the current value at once, which
 * several expected lists depend on.
 */
#include <gtest/gtest.h>

#include "platform/observable.hpp"

using namespace morvela;

namespace {
// The signal must stay the first member: the published values take it when they are built, and
// members are built in declaration order.
struct Model {
    Signal<> objectWillChange;
    Published<int> value{objectWillChange, 1};
    Published<std::string> name{objectWillChange, "a"};
};
}  // namespace

TEST(Observable, PublishedAnnouncesBeforeAndEmitsAfterEveryAssignment) {
    Model m;
    std::vector<std::string> log;
    auto a = m.objectWillChange.connect([&] { log.push_back("will:" + std::to_string(m.value.get())); });
    auto b = m.value.source()([&](const int& v) { log.push_back("value:" + std::to_string(v)); });
    m.value = 2;
    m.value = 2;  // an equal value still announces and emits
    // The first entry comes from subscribing. Each "will" entry shows the value from before the
    // assignment, so the change to 2 logs "will:1" and then "value:2".
    EXPECT_EQ(log, (std::vector<std::string>{"value:1", "will:1", "value:2", "will:2", "value:2"}));
}

TEST(Observable, SubscriptionEndsWhenDroppedEvenDuringEmission) {
    Model m;
    int first = 0, second = 0;
    Subscription s2;
    auto s1 = m.objectWillChange.connect([&] {
        ++first;
        s2.reset();  // cancelling a later slot mid-emission stops it at once
    });
    // Connected after the first slot, so that it is still waiting its turn when that slot cancels
    // it.
    s2 = m.objectWillChange.connect([&] { ++second; });
    m.value = 5;
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    s1.reset();
    m.value = 6;
    EXPECT_EQ(first, 1);
    EXPECT_EQ(m.objectWillChange.subscriberCount(), 0u);
}

TEST(Observable, SubscriptionOutlivingItsSignalIsHarmless) {
    Subscription s;
    {
        Model m;
        s = m.value.onChange([](const int&) {});
    }
    s.reset();
    SUCCEED();
}

TEST(Observable, DropFirstRemoveDuplicatesAndCombineLatest) {
    Model m;
    std::vector<int> seen;
    auto s = removeDuplicates(dropFirst(m.value.source()))([&](const int& v) { seen.push_back(v); });
    m.value = 1;  // equal to the dropped current value, but the first delivered: kept
    m.value = 1;
    m.value = 3;
    m.value = 1;
    // Each value is compared only with the one before it: 1, 1, 3, 1 becomes 1, 3, 1.
    EXPECT_EQ(seen, (std::vector<int>{1, 3, 1}));

    std::vector<std::pair<int, std::string>> pairs;
    auto c = combineLatest(m.value.source(), m.name.source())(
        [&](const std::pair<int, std::string>& p) { pairs.push_back(p); });
    m.name = "b";
    m.value = 7;
    // One pair arrives on subscribing, (1, "a"), then one per change: (1, "b") and (7, "b").
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0], (std::pair<int, std::string>{1, "a"}));
    EXPECT_EQ(pairs[2], (std::pair<int, std::string>{7, "b"}));
}

TEST(Observable, WeaklyDoesNothingOnceOwnerIsGone) {
    auto owner = std::make_shared<int>(0);
    auto fn = weakly(owner, [](int& o, int add) { o += add; });
    fn(2);
    EXPECT_EQ(*owner, 2);
    std::weak_ptr<int> w = owner;
    owner.reset();
    fn(3);  // must not crash
    // The wrapped function holds no ownership, or the owner would still be alive here.
    EXPECT_TRUE(w.expired());
}
