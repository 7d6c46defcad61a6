/*
 * Checks which observers a NotificationCenter calls, in which order and on which thread. Observers
 * append to local lists or counters, so a test can compare the exact sequence after each post. A
 * plain post delivers at once on the calling thread, while postOnMainQueue from another thread and
 * enqueueWhenIdle deliver only when the MainQueue runs. That queue is shared by the tests, so the
 * fixture drains it before and after each one.
 */
#include "platform/notify/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/MainQueue.h"

namespace platform {
namespace {

// Each test has its own center_, so observers never leak from one test to the next; only the queue
// needs draining.
class NotificationCenterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Makes the thread that runs the tests the main thread, on which the checks with
        // isMainThread and the synchronous delivery depend.
        MainQueue::setMainThread();
        MainQueue::runUntilIdle();
    }
    void TearDown() override { MainQueue::runUntilIdle(); }

    NotificationCenter center_;
};

// A missing name or a null object in addObserver means no filter on it. Matching observers are
// called in the order they were added, whichever filter they use.
TEST_F(NotificationCenterTest, FiltersByNameAndObjectIdentity) {
    auto sender = box(u"sender");
    // Holds the same text in a different object, to show that the filter compares identity and not
    // value.
    auto equalButOther = box(u"sender");
    std::vector<std::string> seen;
    center_.addObserver(u"SYNC_KZ01_COMPLETED", nullptr, [&](const Notification&) { seen.push_back("name-any"); });
    center_.addObserver(u"SYNC_KZ01_COMPLETED", sender, [&](const Notification&) { seen.push_back("name-sender"); });
    center_.addObserver(std::nullopt, nullptr, [&](const Notification& n) {
        seen.push_back("all:" + std::string(n.name.begin(), n.name.end()));
    });

    center_.post(u"SYNC_KZ01_COMPLETED", sender);
    EXPECT_EQ(seen, (std::vector<std::string>{"name-any", "name-sender", "all:SYNC_KZ01_COMPLETED"}));
    seen.clear();
    center_.post(u"SYNC_KZ01_COMPLETED", equalButOther);  // equal value, other object
    EXPECT_EQ(seen, (std::vector<std::string>{"name-any", "all:SYNC_KZ01_COMPLETED"}));
    seen.clear();
    center_.post(u"EXITAPP");
    EXPECT_EQ(seen, (std::vector<std::string>{"all:EXITAPP"}));
}

TEST_F(NotificationCenterTest, CarriesObjectAndUserInfo) {
    auto info = std::make_shared<DictionaryBox>();
    info->set(u"progress", box(0.5));
    ObjectPtr gotObject;
    std::shared_ptr<DictionaryBox> gotInfo;
    auto object = box(u"x");
    center_.addObserver(u"UPDATE_PROGRESS_BAR", nullptr, [&](const Notification& n) {
        gotObject = n.object;
        gotInfo = n.userInfo;
    });
    center_.post(u"UPDATE_PROGRESS_BAR", object, info);
    // Comparing shared pointers compares addresses: the observer must receive the very objects
    // that were posted, not copies.
    EXPECT_EQ(gotObject, object);
    EXPECT_EQ(gotInfo, info);
}

TEST_F(NotificationCenterTest, ObjectFilterMatchesNothingOnceTheObjectIsGone) {
    int calls = 0;
    auto sender = box(u"short-lived");
    const Object* address = sender.get();
    center_.addObserver(u"N", sender, [&](const Notification&) { ++calls; });
    // Drops the test's reference. The registration must not keep the object alive by itself.
    sender.reset();
    // A new object may reuse the address; without the weak check it would match.
    auto reused = std::shared_ptr<Object>(std::shared_ptr<Object>{}, const_cast<Object*>(address));
    // The pointer made by the aliasing constructor carries the old address but owns nothing, which
    // imitates reuse without depending on the allocator.
    center_.post(u"N", reused);
    EXPECT_EQ(calls, 0);
}

TEST_F(NotificationCenterTest, RemovalDuringDelivery) {
    std::vector<std::string> seen;
    // Declared ahead because the first callback captures both tokens by reference; they are filled
    // in before the post reads them.
    ObserverToken second, first;
    first = center_.addObserver(u"N", nullptr, [&](const Notification&) {
        seen.push_back("first");
        // The callback goes on using its captures after this call, so the center has to keep it
        // alive until it returns.
        center_.removeObserver(first);   // itself
        center_.removeObserver(second);  // a later one of this same delivery
        center_.addObserver(u"N", nullptr, [&](const Notification&) { seen.push_back("added"); });
    });
    second = center_.addObserver(u"N", nullptr, [&](const Notification&) { seen.push_back("second"); });
    center_.addObserver(u"N", nullptr, [&](const Notification&) { seen.push_back("third"); });

    center_.post(u"N");
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "third"})) << "added observers wait for the next post";
    seen.clear();
    center_.post(u"N");
    // The first post removed two observers and added one, which leaves "third" and, behind it,
    // "added".
    EXPECT_EQ(seen, (std::vector<std::string>{"third", "added"}));
    EXPECT_EQ(center_.observerCount(), 2u);

    center_.removeObserver(first);  // already gone: ignored
    center_.removeObserver(ObserverToken{});
    EXPECT_EQ(center_.observerCount(), 2u);
}

// Only the address of owner matters, as a key that groups observers; its value is never read.
TEST_F(NotificationCenterTest, OwnerAndScopedRemoval) {
    int calls = 0;
    int owner = 0;
    center_.addObserver(
        u"N", nullptr, [&](const Notification&) { ++calls; }, &owner);
    center_.addObserver(
        u"M", nullptr, [&](const Notification&) { ++calls; }, &owner);
    {
        ScopedObserver scoped(center_, center_.addObserver(u"N", nullptr, [&](const Notification&) { calls += 10; }));
        // The moved-from guard must give up its observer: the post adds 1 + 10 = 11, and the
        // removal happens once, when the block ends.
        ScopedObserver moved = std::move(scoped);
        center_.post(u"N");
        EXPECT_EQ(calls, 11);
    }
    // Removes the observers of both names in one call, so the two posts that follow leave the
    // count at 11.
    center_.removeObservers(&owner);
    center_.post(u"N");
    center_.post(u"M");
    EXPECT_EQ(calls, 11);
    EXPECT_EQ(center_.observerCount(), 0u);
}

TEST_F(NotificationCenterTest, BackgroundPostsReachTheMainThreadInOrder) {
    std::vector<int> seen;
    bool allOnMain = true;
    center_.addObserver(u"N", nullptr, [&](const Notification& n) {
        allOnMain = allOnMain && isMainThread();
        seen.push_back(static_cast<int>(std::static_pointer_cast<NumberBox>(n.object)->int64Value()));
    });
    // The list needs no lock: the worker only queues, and the callbacks run on the main thread
    // after the join.
    std::thread poster([&] {
        for (int i = 0; i < 50; ++i) {
            center_.postOnMainQueue(u"N", box(i));
        }
    });
    poster.join();
    EXPECT_TRUE(seen.empty()) << "nothing is delivered until the main queue runs";
    MainQueue::runUntilIdle();
    ASSERT_EQ(seen.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(seen[i], i);
    }
    EXPECT_TRUE(allOnMain);

    seen.clear();
    center_.postOnMainQueue(u"N", box(7));
    EXPECT_EQ(seen, std::vector<int>{7}) << "on the main thread delivery is synchronous";
}

TEST_F(NotificationCenterTest, SynchronousPostRunsOnThePostingThread) {
    // Starts as true so that a delivery that never happens fails the test as well.
    std::atomic<bool> onMain{true};
    center_.addObserver(u"N", nullptr, [&](const Notification&) { onMain = isMainThread(); });
    std::thread([&] { center_.post(u"N"); }).join();
    EXPECT_FALSE(onMain);
}

TEST_F(NotificationCenterTest, IdleNotificationsWaitForOtherWork) {
    std::vector<std::string> seen;
    center_.addObserver(u"App_Log_Notification", nullptr, [&](const Notification&) { seen.push_back("log"); });
    // Queued before the task below, yet delivered after it: idle notifications yield to ordinary
    // work already waiting.
    center_.enqueueWhenIdle(Notification{u"App_Log_Notification", nullptr, nullptr});
    EXPECT_TRUE(seen.empty());
    MainQueue::async([&] { seen.push_back("task"); });
    MainQueue::runUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::string>{"task", "log"}));
}

// An exception passes straight through post and ends that delivery, so observers added later are
// not called.
TEST_F(NotificationCenterTest, ObserverExceptionReachesThePoster) {
    int later = 0;
    center_.addObserver(u"N", nullptr, [](const Notification&) { throw std::runtime_error("observer"); });
    center_.addObserver(u"N", nullptr, [&](const Notification&) { ++later; });
    EXPECT_THROW(center_.post(u"N"), std::runtime_error);
    EXPECT_EQ(later, 0);
}

TEST_F(NotificationCenterTest, QueuedDeliveryAfterTheCentreIsGoneDoesNothing) {
    int calls = 0;
    {
        NotificationCenter local;
        local.addObserver(u"N", nullptr, [&](const Notification&) { ++calls; });
        // Posted from another thread because on the main thread it would be delivered at once. The
        // delivery is then still queued when local is destroyed.
        std::thread([&] { local.postOnMainQueue(u"N"); }).join();
    }
    MainQueue::runUntilIdle();
    EXPECT_EQ(calls, 0);
}

TEST(NotificationCenterDefault, IsOneInstance) {
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}

}  // namespace
}  // namespace platform
