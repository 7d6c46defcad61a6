/*
 * Checks the queue that hands synchronization requests to a waiting consumer, and the request
 * objects themselves. peek() waits until there is something to do and takes nothing out; dequeue()
 * hands out the oldest request and does not wait on an empty queue. Freezing holds peek() back
 * even with requests queued, while the resume flag releases it with true and shutdown with false.
 * Tests of the waiting run peek() on a second thread, pause briefly, look whether it came back,
 * and then release it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "objectlayer/db/ZYRCallbackHandler.h"
#include "objectlayer/db/ZYRSynchronizationRequest.h"
#include "objectlayer/util/ZYRArrayList.h"
#include "platform/core/Object.h"

namespace objectlayer {
namespace {

using Request = ZYRSynchronizationRequest;

// The context text serves as a label by which contextOf recognises the request later.
std::shared_ptr<Request> requestWithContext(const std::u16string& context) {
    return Request::initWithParams(nullptr, std::make_shared<platform::StringBox>(context), Request::SYNC_MODE_DOWNLOAD);
}

// A null item, another type or a request without context gives "?", so a wrong item fails the
// comparison instead of crashing the test.
std::u16string contextOf(const platform::ObjectPtr& item) {
    auto request = std::dynamic_pointer_cast<Request>(item);
    return request && request->userContext() ? request->userContext()->description() : u"?";
}

// Runs peek() on its own thread; returned() says whether it came back, result() what it said.
class PeekingConsumer {
  public:
    explicit PeekingConsumer(ZYRSynchronizationRequestQueue& queue)
        : thread_([this, &queue] {
              // The result is stored before the flag, so whoever sees returned() as true finds the
              // answer in place.
              result_.store(queue.peek());
              returned_.store(true);
          }) {}
    // Destroying a joinable thread would end the process, so a test that never called join() is
    // covered here. The join waits for peek(), which therefore has to be released first, and the
    // queue must be declared before its consumer to outlive it.
    ~PeekingConsumer() {
        if (thread_.joinable())
            thread_.join();
    }
    bool returned() const { return returned_.load(); }
    bool join() {
        thread_.join();
        return result_.load();
    }

  private:
    // Both flags stand before the thread, because members are initialised in this order and the
    // thread writes to them as soon as it starts.
    std::atomic<bool> returned_{false};
    std::atomic<bool> result_{false};
    std::thread thread_;
};

// A consumer that must still be waiting gets a moment in which it would have returned wrongly.
void letConsumerRun() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

TEST(SyncRequestQueue, RequestFieldsStartEmptyAndInitSetsGroupsContextAndMode) {
    auto fresh = Request::getInstance();
    EXPECT_EQ(fresh->syncGroups(), nullptr);
    EXPECT_EQ(fresh->userContext(), nullptr);
    EXPECT_EQ(fresh->syncStatusListener(), nullptr);
    EXPECT_EQ(fresh->syncReqMode(), 0);
    EXPECT_EQ(fresh->syncReqStatus(), Request::SYNC_REQUEST_NEW);

    auto groups = ZYRObjectList::getInstance();
    auto made = Request::initWithParams(groups, std::make_shared<platform::StringBox>(u"ctx"),
                                        Request::SYNC_MODE_DOWNLOAD | Request::SYNC_MODE_ASYNC);
    EXPECT_EQ(made->syncGroups(), groups);
    EXPECT_EQ(contextOf(made), u"ctx");
    // The modes are combined bit by bit, and download with async gives 3.
    EXPECT_EQ(made->syncReqMode(), 3);
    EXPECT_EQ(made->syncReqStatus(), Request::SYNC_REQUEST_NEW);
}

TEST(SyncRequestQueue, FirstInFirstOutAndCopyLeavesTheQueueAlone) {
    ZYRSynchronizationRequestQueue queue;
    EXPECT_EQ(queue.dequeue(), nullptr) << "an empty queue hands out nothing and does not wait";
    for (const auto* name : {u"a", u"b", u"c"})
        queue.enqueue(requestWithContext(name));
    EXPECT_EQ(queue.size(), 3);

    ZYRArrayList copy;
    copy.addObject(std::make_shared<platform::StringBox>(u"before"));
    queue.copyRequestsTo(copy);
    // The copy is appended: one entry was there and three follow, so a is at index 1 and c at
    // index 3.
    ASSERT_EQ(copy.size(), 4);
    EXPECT_EQ(contextOf(copy.getObject(1)), u"a");
    EXPECT_EQ(contextOf(copy.getObject(3)), u"c");
    EXPECT_EQ(queue.size(), 3);

    EXPECT_EQ(contextOf(queue.dequeue()), u"a");
    EXPECT_EQ(contextOf(queue.dequeue()), u"b");
    queue.clear();
    EXPECT_EQ(queue.size(), 0);
    EXPECT_EQ(queue.dequeue(), nullptr);
}

TEST(SyncRequestQueue, PeekReturnsAtOnceForAQueuedRequestAndRemovesNothing) {
    ZYRSynchronizationRequestQueue queue;
    queue.enqueue(requestWithContext(u"a"));
    EXPECT_TRUE(queue.peek());
    EXPECT_EQ(queue.size(), 1);
}

TEST(SyncRequestQueue, PeekWaitsWhileFrozenAndThawWakesIt) {
    ZYRSynchronizationRequestQueue queue;
    queue.freeze();
    EXPECT_TRUE(queue.isFrozen());
    queue.enqueue(requestWithContext(u"a"));
    PeekingConsumer consumer(queue);
    letConsumerRun();
    EXPECT_FALSE(consumer.returned()) << "a frozen queue holds its requests back";
    queue.freeze();  // a broadcast that changes nothing: the consumer re-checks and waits again
    letConsumerRun();
    EXPECT_FALSE(consumer.returned());
    queue.thaw();
    EXPECT_TRUE(consumer.join());
    EXPECT_EQ(queue.size(), 1);
}

TEST(SyncRequestQueue, ResumeFlagWakesThePeekEvenWhenTheQueueIsEmpty) {
    for (const bool frozen : {false, true}) {
        ZYRSynchronizationRequestQueue queue;
        // An unfrozen queue waits here because it is empty, a frozen one because of both; the
        // resume flag overrides either reason.
        queue.freezeQueue(frozen);
        PeekingConsumer consumer(queue);
        letConsumerRun();
        EXPECT_FALSE(consumer.returned()) << "nothing to do yet, frozen=" << frozen;
        queue.enableResumeSync(true);
        EXPECT_TRUE(consumer.join()) << "frozen=" << frozen;
        EXPECT_TRUE(queue.runResumedSync());
        // A true from peek() does not promise a request: here it stands for the resume flag alone.
        EXPECT_EQ(queue.size(), 0);
        // While the flag stays set, every peek returns at once.
        EXPECT_TRUE(queue.peek());
        queue.enableResumeSync(false);
        EXPECT_FALSE(queue.runResumedSync());
    }
}

TEST(SyncRequestQueue, FirstRequestWakesAWaitingConsumerAndLaterOnesAreKept) {
    ZYRSynchronizationRequestQueue queue;
    PeekingConsumer consumer(queue);
    letConsumerRun();
    EXPECT_FALSE(consumer.returned());
    queue.enqueue(requestWithContext(u"a"));
    queue.enqueue(requestWithContext(u"b"));
    EXPECT_TRUE(consumer.join());
    // Both requests are still there whether the consumer woke before or after the second one came
    // in, since peek() removes nothing.
    EXPECT_EQ(queue.size(), 2);
}

TEST(SyncRequestQueue, ShutdownReleasesAWaitingConsumerWithFalse) {
    ZYRSynchronizationRequestQueue queue;
    // Frozen so that the queued request cannot let peek() return true before the shutdown.
    queue.freeze();
    queue.enqueue(requestWithContext(u"a"));
    PeekingConsumer consumer(queue);
    // No pause is needed first: the answer is false whether the shutdown comes before the consumer
    // starts to wait or during the wait.
    queue.shutdown();
    EXPECT_FALSE(consumer.join());
    EXPECT_FALSE(queue.peek()) << "a shut-down queue never waits again";
    EXPECT_EQ(contextOf(queue.dequeue()), u"a") << "requests stay readable";
}

TEST(SyncRequestQueue, ListenerIsNotKeptAliveByTheRequest) {
    struct Listener : ZYRSyncStatusListener {
        void onGetSyncStatusChange(const std::shared_ptr<ZYRSyncStatusInfo>&) override {}
    };
    auto request = Request::getInstance();
    auto listener = std::make_shared<Listener>();
    request->setSyncStatusListener(listener);
    EXPECT_EQ(request->syncStatusListener(), listener);
    // Drops the last owning reference; the request holds none, so its getter answers null from
    // here on.
    listener.reset();
    EXPECT_EQ(request->syncStatusListener(), nullptr) << "a dropped listener is never called";
}

}  // namespace
}  // namespace objectlayer
