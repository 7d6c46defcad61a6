/*
 * Drives two kinds of read-write lock from several threads and checks who gets in, who queues and
 * what remains after release. A hold belongs to the thread that took it, so tests with several
 * parties use Actor threads: a lock call is submitted to one Actor, its future is kept, and the
 * unlock is submitted later to the same Actor. To show that a call is blocked, a test first waits
 * for it to appear in the lock's waiting count and then looks at its future, since an unfinished
 * future alone may belong to a thread that has not reached the lock yet. Locks are declared before
 * the Actors that use them, so the threads are joined before the lock is destroyed.
 */
#include "objectlayer/util/ZYRReadWriteLock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "objectlayer/util/ZYRExceptions.h"

namespace objectlayer {
namespace {

using namespace std::chrono_literals;

// Generous bound for anything that must happen; a test fails when it is exceeded, it never sleeps on a guess.
constexpr auto kLockBound = 10s;

// A thread that runs the tasks it is given in order, so that one test can lock on it now and unlock on it later.
class Actor {
  public:
    Actor() : thread_([this] { loop(); }) {}
    // Tasks still queued are run before the join returns. A task that stays blocked in a lock
    // would make this destructor hang, so a test has to release whatever its Actor waits for.
    ~Actor() {
        {
            // The flag is set under the mutex so the worker cannot check its wait condition, miss
            // the change and then sleep through the notification.
            std::lock_guard<std::mutex> hold(mutex_);
            stopping_ = true;
        }
        cv_.notify_one();
        thread_.join();
    }

    std::future<void> run(std::function<void()> task) {
        // std::function needs a copyable target and packaged_task can only be moved, hence the
        // shared pointer. An exception from the task is kept in the future and surfaces at get()
        // instead of ending the worker thread.
        auto packaged = std::make_shared<std::packaged_task<void()>>(std::move(task));
        std::future<void> done = packaged->get_future();
        {
            std::lock_guard<std::mutex> hold(mutex_);
            tasks_.push_back([packaged] { (*packaged)(); });
        }
        cv_.notify_one();
        return done;
    }

  private:
    void loop() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> hold(mutex_);
                // The condition covers spurious wakeups as well as a task queued before the worker
                // began to wait.
                cv_.wait(hold, [this] { return stopping_ || !tasks_.empty(); });
                // Stopping takes effect only on an empty queue: with the flag set and two tasks
                // left, the loop goes round twice more before it returns.
                if (tasks_.empty())
                    return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            // Runs outside the mutex, so run() can still queue work while this task is blocked in
            // a lock.
            task();
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    // Declared last because members are built in this order: the thread starts loop() at once,
    // which needs the mutex, the queue and the flag to exist.
    std::thread thread_;
};

// Returns as soon as the task ends. A task that ended by throwing also counts as ready; only get()
// would rethrow its exception.
bool ready(std::future<void>& f, std::chrono::milliseconds within = kLockBound) {
    return f.wait_for(within) == std::future_status::ready;
}

// Samples the state without waiting, so it means "blocked" only after waitForQueue has confirmed
// that the thread is in the queue.
bool pending(std::future<void>& f) {
    return f.wait_for(0s) != std::future_status::ready;
}

// Waits, bounded, until the lock reports that many queued threads: the proof that a thread is blocked in it.
bool waitForQueue(const ZYRReadWriteLockBase& lock, int32_t count) {
    const auto deadline = std::chrono::steady_clock::now() + kLockBound;
    // Compares for equality, so the caller must know the exact number of queued threads; a higher
    // count keeps this waiting until the deadline.
    while (lock.waitingCount() != count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Hands back a copy of the exception so the caller can check its fields. When nothing is thrown,
// the failure is recorded and a default exception is returned, so the test goes on; other
// exception types pass through.
template <class F>
ZYRPersistenceException catchPersistence(F f) {
    try {
        f();
    } catch (const ZYRPersistenceException& e) {
        return e;
    }
    ADD_FAILURE() << "no ZYRPersistenceException";
    return ZYRPersistenceException();
}

TEST(ZYRReadWriteLockTest, WriteInsideReadRaises555AndChangesNothing) {
    ZYRConcurrentReadWriteLock lock;
    lock.readLock();
    lock.readLock();
    const ZYRPersistenceException e = catchPersistence([&] { lock.writeLock(); });
    EXPECT_EQ(e.errorCode(), 555);
    EXPECT_EQ(e.message(), u"attempt to writelock inside an outermost readlock");
    ASSERT_TRUE(lock.currentThreadObject().has_value());
    EXPECT_EQ(lock.currentThreadObject()->lockCount, 2);
    EXPECT_EQ(lock.holderCount(), 1);

    // The refused write left the depth at 2, so it takes exactly two unlocks to give up the hold;
    // the third one below must fail.
    lock.unlock();
    lock.unlock();
    EXPECT_FALSE(lock.currentThreadObject().has_value());
    const ZYRPersistenceException notLocked = catchPersistence([&] { lock.unlock(); });
    EXPECT_EQ(notLocked.errorCode(), 555);
    EXPECT_EQ(notLocked.message(), u"attempt to unlock when not locked");
    EXPECT_EQ(lock.holderCount(), 0);
}

TEST(ZYRReadWriteLockTest, WriterReentersAndKeepsOtherWritersOutUntilLastUnlock) {
    ZYRConcurrentReadWriteLock lock;
    lock.writeLock();
    lock.readLock();
    lock.writeLock();
    // Each call adds one level whatever its mode: write, read, write gives 3. Another writer
    // therefore gets in only after the third unlock.
    EXPECT_EQ(lock.currentThreadObject()->lockCount, 3);

    Actor other;
    auto admitted = other.run([&] { lock.writeLock(); });
    ASSERT_TRUE(waitForQueue(lock, 1));
    lock.unlock();
    lock.unlock();
    EXPECT_TRUE(pending(admitted));
    EXPECT_EQ(lock.waitingCount(), 1);
    lock.unlock();
    EXPECT_TRUE(ready(admitted));
    // The unlock has to run on the Actor's thread, because that is the thread that holds the lock
    // now.
    other.run([&] { lock.unlock(); }).get();
    EXPECT_EQ(lock.holderCount(), 0);
}

TEST(ZYRReadWriteLockTest, WriterBesideReadersAndWaitingWriterHoldsBackLaterReaders) {
    ZYRConcurrentReadWriteLock lock;
    Actor reader1, writer1, reader2, writer2, reader3;

    reader1.run([&] { lock.readLock(); }).get();
    auto w1 = writer1.run([&] { lock.writeLock(); });
    ASSERT_TRUE(ready(w1)) << "a writer does not wait for readers";
    auto r2 = reader2.run([&] { lock.readLock(); });
    ASSERT_TRUE(ready(r2)) << "a reader does not wait for the writer that holds the lock";
    EXPECT_EQ(lock.holderCount(), 3);

    auto w2 = writer2.run([&] { lock.writeLock(); });
    // Queueing the writer before reader3 asks is essential: with no writer waiting, reader3 would
    // be admitted at once, as reader2 was.
    ASSERT_TRUE(waitForQueue(lock, 1));
    auto r3 = reader3.run([&] { lock.readLock(); });
    ASSERT_TRUE(waitForQueue(lock, 2)) << "the later reader queues behind the waiting writer";
    EXPECT_TRUE(pending(w2));
    EXPECT_TRUE(pending(r3));

    // The readers leaving admits nobody: the head is a writer and it waits for the writer only.
    reader1.run([&] { lock.unlock(); }).get();
    reader2.run([&] { lock.unlock(); }).get();
    EXPECT_TRUE(pending(w2));
    EXPECT_EQ(lock.waitingCount(), 2);

    // One unlock empties the queue of two: writer2 becomes the holder, and reader3, now at the
    // head, may join a holding writer.
    writer1.run([&] { lock.unlock(); }).get();
    EXPECT_TRUE(ready(w2));
    EXPECT_TRUE(ready(r3)) << "once the writer ahead is admitted the reader joins it";
    EXPECT_EQ(lock.holderCount(), 2);
    writer2.run([&] { lock.unlock(); }).get();
    reader3.run([&] { lock.unlock(); }).get();
    EXPECT_EQ(lock.holderCount(), 0);
}

TEST(ZYRReadWriteLockTest, MaximumHoldsBackAThirdReaderButNotAWriterBehindIt) {
    ZYRConcurrentReadWriteLock lock;
    lock.setMaxReaders(2);
    Actor a, b, c, w;
    a.run([&] { lock.readLock(); }).get();
    b.run([&] { lock.readLock(); }).get();

    auto third = c.run([&] { lock.readLock(); });
    // The two slots are taken by a and b, so c waits. The writer queued next could hold the lock
    // beside readers, but the queue is served from its head and c stands in front.
    ASSERT_TRUE(waitForQueue(lock, 1));
    auto writer = w.run([&] { lock.writeLock(); });
    ASSERT_TRUE(waitForQueue(lock, 2)) << "the writer waits for its turn behind the reader";
    EXPECT_TRUE(pending(third));
    EXPECT_TRUE(pending(writer));

    // One reader leaves, c fills the slot (1 + 1 = 2 readers), and the writer then reaches the
    // head and enters as the third holder.
    a.run([&] { lock.unlock(); }).get();
    EXPECT_TRUE(ready(third));
    EXPECT_TRUE(ready(writer)) << "a writer is not counted against the maximum";
    EXPECT_EQ(lock.holderCount(), 3);  // the maximum plus the writer

    for (Actor* actor : {&b, &c, &w})
        actor->run([&] { lock.unlock(); }).get();
    EXPECT_EQ(lock.holderCount(), 0);
}

TEST(ZYRReadWriteLockTest, RaisingTheMaximumAdmitsTheWaitingHead) {
    ZYRConcurrentReadWriteLock lock;
    lock.setMaxReaders(1);
    lock.readLock();
    Actor other;
    auto admitted = other.run([&] { lock.readLock(); });
    ASSERT_TRUE(waitForQueue(lock, 1));
    // No unlock happens here, so the waiting reader can only get in if changing the maximum makes
    // the lock look at its queue again.
    lock.setMaxReaders(0);  // no maximum
    EXPECT_TRUE(ready(admitted));
    other.run([&] { lock.unlock(); }).get();
    lock.unlock();
}

TEST(ZYRReadWriteLockTest, WithoutMaximumReadersNeverWait) {
    for (int32_t max : {-1, 0}) {
        ZYRConcurrentReadWriteLock lock;
        lock.setMaxReaders(max);
        std::vector<std::unique_ptr<Actor>> actors;
        // Nobody unlocks inside this loop, so the six readers hold the lock together.
        for (int i = 0; i < 6; ++i) {
            actors.push_back(std::make_unique<Actor>());
            auto f = actors.back()->run([&] { lock.readLock(); });
            ASSERT_TRUE(ready(f)) << "max " << max;
        }
        EXPECT_EQ(lock.holderCount(), 6);
        for (auto& actor : actors)
            actor->run([&] { lock.unlock(); }).get();
    }
}

TEST(ZYRReadWriteLockTest, MultipleKindAdmitsUpToTheMaximumWhateverIsAsked) {
    ZYRMultipleReadWriteLock lock;
    lock.setMaxReaders(2);
    Actor a, b, c;
    a.run([&] { lock.writeLock(); }).get();
    b.run([&] {
         lock.readLock();
         lock.writeLock();  // no upgrade error in this kind
     }).get();
    // Holders are counted by thread: b has two levels but fills one of the two places.
    EXPECT_EQ(lock.holderCount(), 2);

    auto third = c.run([&] { lock.writeLock(); });
    ASSERT_TRUE(waitForQueue(lock, 1));
    // Both levels must go before the place is free; after the first unlock b would still be a
    // holder.
    b.run([&] {
         lock.unlock();
         lock.unlock();
     }).get();
    EXPECT_TRUE(ready(third));
    a.run([&] { lock.unlock(); }).get();
    c.run([&] { lock.unlock(); }).get();
    EXPECT_EQ(lock.holderCount(), 0);
}

TEST(ZYRReadWriteLockTest, ThreadsAreAdmittedInArrivalOrder) {
    ZYRMultipleReadWriteLock lock;
    lock.setMaxReaders(1);  // exclusive
    lock.readLock();

    std::mutex orderMutex;
    std::vector<int> order;
    std::vector<std::unique_ptr<Actor>> actors;
    std::vector<std::future<void>> done;
    for (int i = 0; i < 4; ++i) {
        actors.push_back(std::make_unique<Actor>());
        // The index is captured by value because the loop changes it before the task reads it.
        done.push_back(actors.back()->run([&, i] {
            i % 2 ? lock.writeLock() : lock.readLock();
            {
                // The list has its own mutex, so it stays intact even if the lock lets two threads
                // in at once. The entry is made before unlock, which makes list order equal
                // admission order.
                std::lock_guard<std::mutex> hold(orderMutex);
                order.push_back(i);
            }
            lock.unlock();
        }));
        ASSERT_TRUE(waitForQueue(lock, i + 1));  // fixes the arrival order
    }
    lock.readLock();  // re-entry does not queue
    EXPECT_EQ(lock.waitingCount(), 4);
    lock.unlock();
    lock.unlock();
    // The list is read without its mutex below, which is sound only once all tasks have finished.
    for (auto& f : done)
        ASSERT_TRUE(ready(f));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(ZYRReadWriteLockTest, OneThreadHoldingManyLocksKeepsEachDepth) {
    std::vector<std::unique_ptr<ZYRConcurrentReadWriteLock>> locks;
    // Lock i is held i + 1 levels deep, odd ones for writing and even ones for reading: lock 4 has
    // five read levels, lock 11 twelve write levels. A record mixed up with another lock's shows
    // as a wrong depth.
    for (int i = 0; i < 13; ++i) {
        locks.push_back(std::make_unique<ZYRConcurrentReadWriteLock>());
        for (int depth = 0; depth <= i; ++depth)
            i % 2 ? locks.back()->writeLock() : locks.back()->readLock();
    }
    // Release from the middle so records move between places.
    for (int i : {4, 11, 0, 12, 7}) {
        ASSERT_EQ(locks[i]->currentThreadObject()->lockCount, i + 1);
        for (int depth = 0; depth <= i; ++depth)
            locks[i]->unlock();
        EXPECT_FALSE(locks[i]->currentThreadObject().has_value());
        EXPECT_EQ(locks[i]->holderCount(), 0);
    }
    for (int i : {1, 2, 3, 5, 6, 8, 9, 10}) {
        ASSERT_EQ(locks[i]->currentThreadObject()->lockCount, i + 1) << i;
        if (i % 2) {
            locks[i]->readLock();  // the writer may read
            locks[i]->unlock();
        } else {
            EXPECT_EQ(catchPersistence([&] { locks[i]->writeLock(); }).errorCode(), 555);
        }
        // Unlocks until no record is left, as another unlock would throw. The refused write above
        // has not added a level.
        while (locks[i]->currentThreadObject())
            locks[i]->unlock();
    }
}

TEST(ZYRReadWriteLockTest, GuardUnlocksWhenTheWorkThrows) {
    ZYRConcurrentReadWriteLock lock;
    try {
        // Unwinding destroys the guard before the catch block is entered, so the lock is free by
        // the time it is checked.
        ZYRLockGuard hold(lock, ZYRLockGuard::Mode::Write);
        throw std::runtime_error("work failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(lock.holderCount(), 0);
    EXPECT_FALSE(lock.currentThreadObject().has_value());
}

TEST(ZYRReadWriteLockTest, ManyThreadsKeepWritersExclusive) {
    ZYRConcurrentReadWriteLock lock;
    lock.setMaxReaders(4);
    std::atomic<int> writers{0};
    std::atomic<bool> overlap{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                if ((i + t) % 3 == 0) {
                    ZYRLockGuard hold(lock, ZYRLockGuard::Mode::Write);
                    // fetch_add returns the earlier value, so anything but 0 means a second writer
                    // is inside. Readers may be inside too and are not counted.
                    if (writers.fetch_add(1) != 0)
                        overlap = true;
                    // The same thread reads inside its own write hold, so this must not queue. The
                    // counter drops before either guard is released; otherwise the next writer
                    // could see a stale 1 and report an overlap.
                    ZYRLockGuard nested(lock, ZYRLockGuard::Mode::Read);
                    writers.fetch_sub(1);
                } else {
                    ZYRLockGuard hold(lock, ZYRLockGuard::Mode::Read);
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_FALSE(overlap);
    EXPECT_EQ(lock.holderCount(), 0);
    EXPECT_EQ(lock.waitingCount(), 0);
}

TEST(ZYRReadWriteLockTest, RecordDescription) {
    ZYRReadWriteThread record{std::this_thread::get_id(), 2};
    const std::u16string text = record.description();
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(text.rfind(u"ZYRReadWriteThread: thread = 0x", 0), 0u);
    EXPECT_TRUE(text.ends_with(u", lockCount = 2"));
}

}  // namespace
}  // namespace objectlayer
