/*
 * Tests the call trace at three depths: the request queue alone, a writer with a private output,
 * and the process-wide trace whose lines end in an installed client. Records pass from the calling
 * thread into a queue, and a writer thread, started by the first record that needs it, hands them
 * to the output. In the writer tests that output is a Collector, which stores records under a
 * mutex and lets the test thread wait for a count. Results are therefore read after waitFor or
 * waitForLines has succeeded, because delivery happens on another thread.
 */
#include "objectlayer/trace/ZYRCFSCTrace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

#include "objectlayer/mbs/ZYRServiceRegistry.h"
#include "objectlayer/trace/TraceTestSupport.h"
#include "objectlayer/util/ZYRErrorTraceService.h"
#include "platform/text/Utf.h"

namespace objectlayer {
namespace {

using testing::InstalledClient;

// Collects what a writer outputs; the first record can be held back to keep the writer inside a batch.
class Collector {
  public:
    // The returned callback keeps a raw pointer to this collector, so the collector must outlive
    // the writer that calls it. Each test declares the collector before the writer for that
    // reason.
    ZYRCFSCTraceWriter::Output output() {
        return [this](const std::shared_ptr<ZYRCFSCTraceRequest>& record) {
            std::unique_lock<std::mutex> lock(mutex_);
            // The empty check limits the hold to the very first record; once one is stored, later
            // records pass straight through.
            if (holdFirst_ && records_.empty()) {
                inside_ = true;
                changed_.notify_all();
                // Waiting gives up the mutex, so waitUntilHeld and release can take it while the
                // writer thread is parked here. The predicate guards against spurious wake-ups.
                changed_.wait(lock, [this] { return !holdFirst_; });
            }
            records_.push_back(record);
            changed_.notify_all();
        };
    }
    void holdFirst() {
        std::lock_guard<std::mutex> lock(mutex_);
        holdFirst_ = true;
    }
    // Returns false if no record reaches the output within 20 seconds, so a writer that never
    // starts fails the test instead of hanging it. The flag is not cleared again, so a collector
    // can stage one hold.
    bool waitUntilHeld() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [this] { return inside_; });
    }
    void release() {
        {
            // The flag changes under the mutex so that the writer cannot miss it between testing
            // its predicate and going to sleep. The notification follows outside the lock, so the
            // woken thread need not wait for it.
            std::lock_guard<std::mutex> lock(mutex_);
            holdFirst_ = false;
        }
        changed_.notify_all();
    }
    // Succeeds once at least count records are stored, so a surplus record does not make it fail.
    // Tests that care about the exact number check it separately.
    bool waitFor(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return records_.size() >= count; });
    }
    // Returns a copy of the list made under the lock, so a test can walk it while the writer
    // thread is still appending.
    std::vector<std::shared_ptr<ZYRCFSCTraceRequest>> records() {
        std::lock_guard<std::mutex> lock(mutex_);
        return records_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool holdFirst_ = false;
    bool inside_ = false;
    std::vector<std::shared_ptr<ZYRCFSCTraceRequest>> records_;
};

// Puts the number into the context as decimal text, which lets a test read the order of records
// back from the output.
std::shared_ptr<ZYRCFSCTraceRequest> numbered(int i) {
    auto record = ZYRCFSCTraceRequest::getInstance();
    record->setContext(platform::u16(std::to_string(i)));
    return record;
}

TEST(ZYRCFSCTraceRequestQueue, FifoWithoutWaitingOnDequeue) {
    auto queue = ZYRCFSCTraceRequestQueue::getInstance();
    // An empty queue answers dequeue with null at once; peek is the call that waits.
    EXPECT_EQ(queue->dequeue(), nullptr);
    for (int i = 0; i < 3; ++i)
        queue->enqueue(numbered(i));
    EXPECT_EQ(queue->size(), 3);
    EXPECT_TRUE(queue->peek());
    EXPECT_EQ(queue->size(), 3);  // peek removes nothing
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(queue->dequeue()->context(), platform::u16(std::to_string(i)));
    EXPECT_EQ(queue->dequeue(), nullptr);
}

TEST(ZYRCFSCTraceRequestQueue, PeekBlocksUntilAnotherThreadEnqueues) {
    auto queue = ZYRCFSCTraceRequestQueue::getInstance();
    // Atomic because the waiter thread writes it and the test thread reads it.
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        EXPECT_TRUE(queue->peek());
        returned = true;
    });
    // The waiter may or may not have reached peek by now. Either order must let it return true,
    // and the join would hang if the wake-up were lost.
    queue->enqueue(numbered(1));
    waiter.join();
    EXPECT_TRUE(returned);
    // The record is still queued, so the wait did not consume it.
    EXPECT_EQ(queue->size(), 1);
}

TEST(ZYRCFSCTraceWriter, DetailOperationNeverStartsTheWriter) {
    Collector collector;
    auto writer = std::make_shared<ZYRCFSCTraceWriter>(collector.output(), false);
    // Level 2 is the level at which detail records are kept, so the empty queue below comes from
    // the writer not running and not from the level.
    writer->setTraceLevel(2);
    writer->logDetail(u"PDV", u"save", u"1", {}, {}, false, false, false, false, false, u"sql", u"p");
    EXPECT_FALSE(writer->traceStarted());
    EXPECT_EQ(writer->inBufQ()->size(), 0);

    // A plain log call starts the writer, after which the same detail call is accepted.
    writer->log(numbered(0));
    EXPECT_TRUE(writer->traceStarted());
    writer->logDetail(u"PDV", u"save", u"1", {}, {}, true, false, false, false, false, u"sql", u"p");
    // Two records are expected: the plain one at index 0 and the detail one at index 1. The detail
    // call made before the start left nothing behind.
    ASSERT_TRUE(collector.waitFor(2));
    auto detail = std::dynamic_pointer_cast<ZYRCFSCTraceDetailRequest>(collector.records()[1]);
    ASSERT_TRUE(detail);
    // Pending is the first of the five flags in the call; the level test below sets the second one
    // and reads it back as isNew.
    EXPECT_TRUE(detail->isPending());
    EXPECT_EQ(detail->sqlquery(), u"sql");
    EXPECT_TRUE(detail->beginTime());

    writer->setTraceLevel(1);
    writer->logDetail(u"PDV", u"save", {}, {}, {}, false, false, false, false, false, {}, {});
    // A record may be waiting in the queue or already delivered, so both places are added up. The
    // sum stays at 2 when level 1 drops the detail call.
    EXPECT_EQ(writer->inBufQ()->size() + static_cast<int32_t>(collector.records().size()), 2);
}

TEST(ZYRCFSCTraceWriter, AllLevelsOperationPicksTheRecordByLevel) {
    Collector collector;
    auto writer = std::make_shared<ZYRCFSCTraceWriter>(collector.output(), false);
    // No level has been set yet, and the call still yields a record: an error one whose context is
    // the message behind "ERROR=" and which has no object name.
    writer->logAll(u"PDV", u"find", u"k", u"g", u"boom", false, false, false, false, false, u"sql", u"p");
    writer->setTraceLevel(1);
    writer->logAll(u"PDV", u"find", u"k", u"g", u"msg", false, false, false, false, false, u"sql", u"p");
    writer->setTraceLevel(2);
    writer->logAll(u"PDV", u"find", u"k", u"g", u"msg", false, true, false, false, false, u"sql", u"p");
    ASSERT_TRUE(collector.waitFor(3));
    const auto records = collector.records();
    EXPECT_EQ(records[0]->context(), u"ERROR=boom");
    EXPECT_FALSE(records[0]->mboName());
    EXPECT_EQ(records[1]->mboName(), u"PDV");
    EXPECT_EQ(records[1]->syncGroup(), u"g");
    EXPECT_EQ(records[1]->context(), u"msg");
    // Level 1 gives the plain record type, with name, group and message but no SQL; the detail
    // type appears at level 2.
    EXPECT_FALSE(std::dynamic_pointer_cast<ZYRCFSCTraceDetailRequest>(records[1]));
    auto detail = std::dynamic_pointer_cast<ZYRCFSCTraceDetailRequest>(records[2]);
    ASSERT_TRUE(detail);
    EXPECT_TRUE(detail->isNew());
    EXPECT_EQ(detail->parameters(), u"p");
}

TEST(ZYRCFSCTraceWriter, RacingFirstCallsStartOneThread) {
    Collector collector;
    auto writer = std::make_shared<ZYRCFSCTraceWriter>(collector.output(), false);
    constexpr int kThreads = 8;
    // The latch opens when all eight threads have arrived, so their first log calls fall as close
    // together as possible and compete to start the writer.
    std::latch go(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            go.arrive_and_wait();
            writer->log(numbered(t));
        });
    }
    for (auto& thread : threads)
        thread.join();
    ASSERT_TRUE(collector.waitFor(kThreads));
    // All eight records arriving is not enough, since two writer threads could deliver them as
    // well; the start counter is what rules that out.
    EXPECT_EQ(writer->threadStarts(), 1);
}

TEST(ZYRCFSCTraceWriter, RecordsAddedDuringABatchFollowItInOrder) {
    Collector collector;
    collector.holdFirst();
    auto writer = std::make_shared<ZYRCFSCTraceWriter>(collector.output(), false);
    writer->log(numbered(0));
    // Record 0 is now inside the output, so the writer is in the middle of a batch while records 1
    // to 49 are added. They must neither be lost nor overtake it.
    ASSERT_TRUE(collector.waitUntilHeld());
    for (int i = 1; i < 50; ++i)
        writer->log(numbered(i));
    collector.release();
    ASSERT_TRUE(collector.waitFor(50));
    const auto records = collector.records();
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(records[static_cast<std::size_t>(i)]->context(), platform::u16(std::to_string(i)));
}

TEST(ZYRCFSCTraceWriter, ManyProducersKeepTheirOwnOrder) {
    Collector collector;
    auto writer = std::make_shared<ZYRCFSCTraceWriter>(collector.output(), false);
    constexpr int kThreads = 4;
    constexpr int kEach = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // The number carries both the producer and its position: thread 2 at item 17 logs
            // 200017, which splits into 200017 / 100000 = 2 and 200017 % 100000 = 17. This works
            // while kEach stays below 100000.
            for (int i = 0; i < kEach; ++i)
                writer->log(numbered(t * 100000 + i));
        });
    }
    for (auto& thread : threads)
        thread.join();
    ASSERT_TRUE(collector.waitFor(kThreads * kEach));
    // Starting at -1 makes 0 the expected first item of each thread.
    std::vector<int> last(kThreads, -1);
    for (const auto& record : collector.records()) {
        const int value = std::stoi(platform::u8(*record->context()));
        const int t = value / 100000;
        // Each item must be exactly one above the previous item of the same thread, which catches
        // a gap, a duplicate and a swap. How the threads interleave is left open.
        EXPECT_EQ(value % 100000, last[static_cast<std::size_t>(t)] + 1);
        last[static_cast<std::size_t>(t)] = value % 100000;
    }
}

TEST(ZYRCFSCTraceProcessWide, ErrorsAreWrittenAtLevelZeroAndReachTheClientLog) {
    InstalledClient installed;
    // The rest of the test relies on the process-wide level being 0, so a level left raised by
    // another test in the same process stops it here.
    ASSERT_EQ(ZYRCFSCTrace::getTraceLevel(), 0);
    EXPECT_FALSE(ZYRCFSCTrace::isEnabled());
    // The percent sign is deliberate: the message is plain text and has to come out as "disk %d
    // full", not be treated as a format.
    ZYRCFSCTrace::logError(u"disk %d full");
    ASSERT_TRUE(installed.client->waitForLines(1));
    const std::u16string line = installed.client->loggedLines()[0];
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(line.rfind(u"OAPI: \nTHREAD:{0x", 0), 0u) << platform::u8(line);
    EXPECT_NE(line.find(u"\tTIMESTAMP:"), std::u16string::npos);
    EXPECT_NE(line.find(u"\tERROR=disk %d full\n==="), std::u16string::npos) << platform::u8(line);
    EXPECT_EQ(line.find(u"MESSAGE:"), std::u16string::npos);
    EXPECT_EQ(ZYRCFSCTrace::getInstance().threadStarts(), 1);

    // The utilities' error service is the call trace now.
    ZYRErrorTraceService::report(u"from a utility");
    ASSERT_TRUE(installed.client->waitForLines(2));
    EXPECT_NE(installed.client->loggedLines()[1].find(u"ERROR=from a utility"), std::u16string::npos);

    // Neither a null record nor a second start request may create another writer thread, so the
    // counter has to stay at 1.
    ZYRCFSCTrace::writeLog(nullptr);
    ZYRCFSCTrace::startTrace();
    EXPECT_EQ(ZYRCFSCTrace::getInstance().threadStarts(), 1);
}

}  // namespace
}  // namespace objectlayer
