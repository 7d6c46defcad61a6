#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/Mutex.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/Semaphore.h"
#include "platform/dispatch/SerialQueue.h"

namespace platform {
namespace {
using namespace std::chrono_literals;

// Generous bound for waits that should end quickly; never an assertion of speed.
constexpr auto kPatience = 10s;

// Pumps the main queue until the condition holds or patience runs out.
template <typename Condition>
bool pumpUntil(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        MainQueue::runFor(10ms);
    }
    return true;
}

// Without setMainThread() the main thread is the process's initial thread (the one running the tests); naming the
// same thread later changes nothing, so the result does not depend on test order.
TEST(MainThreadDefault, IsTheProcessInitialThread) {
    EXPECT_TRUE(isMainThread());
    bool otherIsMain = true;
    std::thread([&] { otherIsMain = isMainThread(); }).join();
    EXPECT_FALSE(otherIsMain);
}

class DispatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MainQueue::setMainThread();
        MainQueue::runUntilIdle();  // nothing left over from an earlier test
    }
};

TEST_F(DispatchTest, MainThreadIdentity) {
    // Another thread can be named the main thread (and the queue then refuses to run elsewhere).
    std::thread([] {
        MainQueue::setMainThread();
        EXPECT_TRUE(isMainThread());
    }).join();
    EXPECT_FALSE(isMainThread());
    EXPECT_THROW(MainQueue::runUntilIdle(), std::logic_error);
    MainQueue::setMainThread();
    EXPECT_TRUE(isMainThread());
    EXPECT_EQ(&RunLoop::current(), MainQueue::loop().get()) << "the main thread's run loop is the main queue";
    std::thread([] { EXPECT_THROW(MainQueue::runUntilIdle(), std::logic_error); }).join();
}

TEST_F(DispatchTest, MainQueueRunsWhatOtherThreadsPostedInOrder) {
    std::vector<int> seen;  // only touched on the main thread
    std::vector<std::thread> threads;
    constexpr int kThreads = 4, kEach = 200;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &seen] {
            for (int i = 0; i < kEach; ++i) {
                MainQueue::async([t, i, &seen] {
                    EXPECT_TRUE(isMainThread());
                    seen.push_back(t * kEach + i);
                });
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    EXPECT_EQ(MainQueue::runUntilIdle(), static_cast<std::size_t>(kThreads * kEach));
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kEach));
    // Per posting thread, order is kept.
    std::vector<int> last(kThreads, -1);
    for (int v : seen) {
        EXPECT_GT(v % kEach, last[v / kEach]);
        last[v / kEach] = v % kEach;
    }
    EXPECT_EQ(MainQueue::runUntilIdle(), 0u);
}

TEST_F(DispatchTest, TasksPostedWhileRunningRunInLaterPassesAndIdleTasksLast) {
    std::vector<std::string> order;
    MainQueue::asyncWhenIdle([&] { order.push_back("idle"); });
    MainQueue::async([&] {
        order.push_back("a");
        MainQueue::async([&] { order.push_back("c"); });
    });
    MainQueue::async([&] { order.push_back("b"); });
    MainQueue::runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "idle"}));
}

TEST_F(DispatchTest, ExceptionLeavesThroughThePumpAndKeepsTheRest) {
    int ran = 0;
    MainQueue::async([] { throw std::runtime_error("boom"); });
    MainQueue::async([&] { ++ran; });
    EXPECT_THROW(MainQueue::runUntilIdle(), std::runtime_error);
    EXPECT_EQ(ran, 0);
    MainQueue::runUntilIdle();
    EXPECT_EQ(ran, 1);
}

TEST_F(DispatchTest, PerformOnMainThreadWaitingFromBackground) {
    std::atomic<bool> finished{false};
    std::atomic<bool> ranOnMain{false};
    std::atomic<int> value{0};
    std::thread worker([&] {
        performOnMainThread(
            [&] {
                ranOnMain = isMainThread();
                value = 42;
            },
            true);
        // The wait returned only after the task ran.
        EXPECT_EQ(value.load(), 42);
        EXPECT_THROW(MainQueue::sync([] { throw std::runtime_error("on main"); }), std::runtime_error);
        finished = true;
    });
    EXPECT_TRUE(pumpUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_TRUE(ranOnMain);
}

TEST_F(DispatchTest, PerformOnMainThreadFromMainThread) {
    int ran = 0;
    performOnMainThread([&] { ++ran; }, true);
    EXPECT_EQ(ran, 1) << "waiting on the main thread runs inline";
    performOnMainThread([&] { ++ran; }, false);
    EXPECT_EQ(ran, 1) << "not waiting queues even on the main thread";
    MainQueue::runUntilIdle();
    EXPECT_EQ(ran, 2);
}

TEST_F(DispatchTest, SerialQueueIsFifoOnOneThread) {
    std::vector<int> seen;
    std::thread::id workerId;
    std::atomic<bool> otherThread{true};
    {
        SerialQueue queue("kolvaet.test.fifo");
        EXPECT_EQ(queue.label(), "kolvaet.test.fifo");
        EXPECT_FALSE(queue.isCurrent());
        for (int i = 0; i < 500; ++i) {
            queue.async([&, i] {
                if (i == 0) {
                    workerId = std::this_thread::get_id();
                }
                otherThread = otherThread && workerId == std::this_thread::get_id();
                seen.push_back(i);
            });
        }
        std::optional<std::string> label;
        queue.sync([&] {
            label = SerialQueue::currentLabel();
            EXPECT_TRUE(queue.isCurrent());
            queue.sync([&] { seen.push_back(-1); });  // nested sync runs inline
        });
        EXPECT_EQ(label, "kolvaet.test.fifo");
        EXPECT_THROW(queue.sync([] { throw std::runtime_error("x"); }), std::runtime_error);
    }
    ASSERT_EQ(seen.size(), 501u);
    for (int i = 0; i < 500; ++i) {
        EXPECT_EQ(seen[i], i);
    }
    EXPECT_EQ(seen.back(), -1);
    EXPECT_TRUE(otherThread);
    EXPECT_NE(workerId, std::this_thread::get_id());
    EXPECT_EQ(SerialQueue::currentLabel(), std::nullopt);
}

TEST_F(DispatchTest, SerialQueueShutdownDrainsEverythingQueued) {
    std::atomic<int> ran{0};
    Semaphore started, release;
    std::thread releaser;
    {
        SerialQueue queue("kolvaet.test.drain");
        queue.async([&] {
            started.signal();
            release.wait();
            ++ran;
            queue.async([&] { ++ran; });  // queued while draining: runs too
        });
        for (int i = 0; i < 10; ++i) {
            queue.async([&] { ++ran; });
        }
        ASSERT_TRUE(started.waitFor(kPatience));
        releaser = std::thread([&] {
            std::this_thread::sleep_for(20ms);  // most likely the destructor is waiting by now; either way is fine
            release.signal();
        });
    }  // ~SerialQueue
    releaser.join();
    EXPECT_EQ(ran.load(), 12);
}

TEST_F(DispatchTest, SerialQueueShutdownDiscardsWhatIsLeft) {
    // The last owner lets go inside a task, so the shutdown starts at a known point: after that task.
    auto queue = std::make_shared<SerialQueue>("kolvaet.test.discard", SerialQueue::Shutdown::Discard);
    std::atomic<int> ran{0};
    Semaphore gate, discarded;
    // Signals when the last queued task is destroyed without running.
    auto sentinel = std::shared_ptr<void>(nullptr, [&](void*) { discarded.signal(); });
    queue->async([&] { gate.wait(); });
    queue->async([&ran, q = queue]() mutable {
        ++ran;
        q.reset();
    });
    for (int i = 0; i < 10; ++i) {
        queue->async([&ran, sentinel] { ran += 100; });
    }
    sentinel.reset();
    queue.reset();  // the task above now holds the last owner
    gate.signal();
    ASSERT_TRUE(discarded.waitFor(kPatience));
    EXPECT_EQ(ran.load(), 1);
}

TEST_F(DispatchTest, SerialQueueDestroyedFromItsOwnTask) {
    auto queue = std::make_shared<SerialQueue>("kolvaet.test.self");
    Semaphore done;
    std::atomic<int> ran{0};
    queue->async([&done, &ran, q = queue]() mutable {
        ++ran;
        q->async([&done, &ran] {
            ++ran;
            done.signal();
        });
        q.reset();  // not yet the last owner
    });
    queue->async([&done, &ran, q = std::move(queue)]() mutable {
        ++ran;
        q.reset();  // the last owner lets go inside the queue's own task
        done.signal();
    });
    EXPECT_TRUE(done.waitFor(kPatience));
    EXPECT_TRUE(done.waitFor(kPatience));
    EXPECT_EQ(ran.load(), 3);
}

TEST_F(DispatchTest, SemaphoreCountsAndTimesOut) {
    Semaphore sem(2);
    EXPECT_TRUE(sem.tryWait());
    EXPECT_TRUE(sem.waitFor(0s));
    EXPECT_FALSE(sem.tryWait());
    EXPECT_FALSE(sem.waitFor(0.02s)) << "no unit: the wait times out";
    EXPECT_FALSE(sem.waitFor(-1s)) << "a negative timeout is no wait";

    std::thread signaller([&] {
        std::this_thread::sleep_for(20ms);
        sem.signal();
    });
    EXPECT_TRUE(sem.waitFor(kPatience));
    signaller.join();
    EXPECT_FALSE(sem.tryWait()) << "the unit was taken once";
}

TEST_F(DispatchTest, MutexAndConditionVariable) {
    Mutex mutex;
    ConditionVariable cv;
    int value = 0;
    std::thread setter([&] {
        MutexLock lock(mutex);
        value = 7;
        cv.notifyAll();
    });
    {
        MutexLock lock(mutex);
        EXPECT_TRUE(cv.waitFor(mutex, kPatience, [&] { return value == 7; }));
    }
    setter.join();
    MutexLock lock(mutex);
    EXPECT_FALSE(cv.waitFor(mutex, 10ms, [] { return false; }));
}

TEST_F(DispatchTest, BackgroundRunLoopProcessesPostedTasksAndTimersInSlices) {
    std::atomic<bool> stop{false};
    std::atomic<int> tasks{0}, oneShot{0}, repeating{0};
    std::shared_ptr<RunLoop> loop;
    Semaphore ready;
    std::thread thread([&] {
        loop = RunLoop::currentShared();
        EXPECT_NE(loop, MainQueue::loop());
        ready.signal();
        // A blocked caller waiting for an answer turns its loop in 0.1-second slices.
        while (!stop) {
            RunLoop::current().runFor(0.1s);
        }
    });
    ASSERT_TRUE(ready.waitFor(kPatience));
    loop->post([&] { ++tasks; });
    auto once = Timer::schedule(*loop, 10ms, false, [&](Timer& t) {
        EXPECT_FALSE(t.isValid()) << "a one-shot timer is spent when it fires";
        ++oneShot;
    });
    auto every = Timer::schedule(*loop, 5ms, true, [&](Timer& t) {
        if (++repeating == 3) {
            t.cancel();
        }
    });
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while ((tasks < 1 || oneShot < 1 || repeating < 3) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(tasks.load(), 1);
    EXPECT_EQ(oneShot.load(), 1);
    EXPECT_EQ(repeating.load(), 3);
    stop = true;
    loop->stop();
    thread.join();
    EXPECT_FALSE(once->isValid());
    EXPECT_FALSE(every->isValid());
    // The thread has ended: its loop drops what is posted now instead of keeping it.
    loop->post([&] { ++tasks; });
    EXPECT_EQ(loop->pendingTasks(), 0u);
}

TEST_F(DispatchTest, TimersOnTheMainQueue) {
    int fired = 0;
    auto cancelled = Timer::scheduleOnMainQueue(1ms, false, [&](Timer&) { fired += 100; });
    cancelled->cancel();
    Timer::scheduleOnMainQueue(1ms, false, [&](Timer&) { ++fired; });  // handle dropped: the loop keeps it
    bool delayed = false;
    auto dropped = MainQueue::asyncAfter(1ms, [&] { fired += 1000; });
    dropped->cancel();
    std::thread([&] { MainQueue::asyncAfter(1ms, [&] { delayed = isMainThread(); }); }).join();
    int repeats = 0;
    auto repeating = Timer::scheduleOnMainQueue(2ms, true, [&](Timer&) { ++repeats; });
    EXPECT_TRUE(pumpUntil([&] { return fired >= 1 && repeats >= 2 && delayed; }));
    repeating->cancel();
    const int afterCancel = repeats;
    MainQueue::runFor(20ms);
    EXPECT_EQ(repeats, afterCancel);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(MainQueue::loop()->scheduledTimers(), 0u);
}

TEST_F(DispatchTest, RunForReturnsEarlyOnStopAndRunLoopOnMainDrainsMainQueue) {
    int ran = 0;
    std::thread poster([] { MainQueue::async([] { RunLoop::current().stop(); }); });
    poster.join();
    MainQueue::async([&] { ++ran; });
    // Without the stop this would run for the whole patience.
    RunLoop::current().runFor(kPatience);
    EXPECT_EQ(ran, 1) << "tasks queued before the stop in the same pass still run";
}

TEST_F(DispatchTest, PerformInBackgroundRunsOnAnotherThread) {
    Semaphore done;
    std::atomic<bool> onMain{true};
    performInBackground(
        [&] {
            onMain = isMainThread();
            done.signal();
        },
        "kolvaet.test.background.thread");
    EXPECT_TRUE(done.waitFor(kPatience));
    EXPECT_FALSE(onMain);
}

// A background task counts as running until it and what it captured are gone: the end of a program waits on it.
TEST_F(DispatchTest, ABackgroundTaskCountsUntilItsCapturesAreGone) {
    const auto settled = [](std::size_t count) {
        const auto until = std::chrono::steady_clock::now() + kPatience;
        while (backgroundTasksRunning() != count && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return backgroundTasksRunning() == count;
    };
    ASSERT_TRUE(settled(0)) << "the earlier tests' tasks did not end";
    struct Gate {
        Semaphore started, release;
    };
    auto gate = std::make_shared<Gate>();
    auto captured = std::make_shared<int>(7);
    std::weak_ptr<int> watch = captured;
    performInBackground([gate, captured = std::move(captured)] {
        gate->started.signal();
        (void)gate->release.waitFor(kPatience);
    });
    ASSERT_TRUE(gate->started.waitFor(kPatience));
    EXPECT_EQ(backgroundTasksRunning(), 1u);
    gate->release.signal();
    EXPECT_TRUE(settled(0));
    EXPECT_TRUE(watch.expired()) << "counted as ended while its captures were alive";
}

}  // namespace
}  // namespace platform
