/*
 * Exercises the recursive locks and the semaphore through their level counts, and with a second
 * thread where blocking matters. One thread may enter a section several times, and others get in
 * only when the last level is released. The scoped locks give back what they hold on destruction,
 * including when an exception leaves the scope.
 */
#include "messaging/common/CriticalSection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "messaging/common/Assert.h"

namespace {

TEST(CriticalSectionTest, ScopedLocksReleaseEveryLevelTheyTook) {
    CriticalSection section("DBLOCK");
    EXPECT_EQ(0, section.lockCount());
    {
        csLock outer(&section, "outer");
        {
            csLock inner(&section, "inner");
            section.Enter("bare");
            EXPECT_EQ(3, section.lockCount());
            EXPECT_STREQ("outer", section.ownerAt(0));
            EXPECT_STREQ("inner", section.ownerAt(1));
            // Pairs with the bare Enter. The inner lock gives back only the level it took itself,
            // so without this call the count after the block would be 2.
            section.Leave();
        }
        EXPECT_EQ(1, section.lockCount());
        // After an early Unlock the destructor has nothing left to release, and the count has to
        // stay 0.
        outer.Unlock();
        EXPECT_EQ(0, section.lockCount());
    }
    EXPECT_EQ(0, section.lockCount());
    try {
        csLock held(&section, "throws");
        throw std::runtime_error("leave by exception");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(0, section.lockCount());
}

TEST(CriticalSectionTest, OtherThreadWaitsForTheLastLevel) {
    CriticalSection section("NETWORKINDICATOR");
    std::atomic<bool> entered{false};
    std::thread other;
    {
        csLock a(&section);
        csLock b(&section);
        other = std::thread([&] {
            csLock lock(&section, "other");
            entered = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(entered.load());
        // One of the two levels is released, but a still holds the other, so the thread must keep
        // waiting.
        b.Unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(entered.load());
    }
    // Joining inside the block above would deadlock, as the thread waits for the level that a
    // holds until the block ends.
    other.join();
    EXPECT_TRUE(entered.load());
    EXPECT_EQ(0, section.lockCount());
}

TEST(CriticalSectionTest, MisuseAssertsAndChangesNothing) {
    CriticalSection section;
    uint64_t before = assertionFailureCount();
    section.Leave();  // nothing held
    EXPECT_EQ(0, section.lockCount());
    {
        csLock none(nullptr, "none");
        none.Unlock();
    }
    // The bare Leave and the null lock account for three failures together.
    EXPECT_EQ(before + 3, assertionFailureCount());
    // Nesting deeper than the remembered owner names still counts and releases correctly.
    for (int i = 0; i < 15; ++i)
        section.Enter("deep");
    EXPECT_EQ(15, section.lockCount());
    EXPECT_EQ(nullptr, section.ownerAt(12));
    for (int i = 0; i < 15; ++i)
        section.Leave();
    EXPECT_EQ(0, section.lockCount());
}

TEST(CriticalSectionTest, SemaphoreAdmitsOneHolder) {
    ECSemaphore semaphore(0, 0);
    semaphore.Enter();
    EXPECT_EQ(1, semaphore.lockCount());
    std::atomic<bool> entered{false};
    std::thread other([&] {
        semaphore.Enter();
        entered = true;
        semaphore.Leave();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered.load());
    semaphore.Leave();
    other.join();
    EXPECT_TRUE(entered.load());
    EXPECT_EQ(0, semaphore.lockCount());
}

TEST(CriticalSectionTest, CqdLockReleasesEveryLevelItHolds) {
    CqdCriticalSection section;
    {
        CqdLock lock(&section);
        lock.Lock();
        EXPECT_EQ(2, lock.levels());
        lock.Unlock();
        // Two levels are held again when the scope ends. If the destructor released just one, the
        // thread below would block and the join would not return.
        lock.Lock();
    }
    // Free again: another thread can take it at once.
    std::thread([&] {
        CqdLock lock(&section);
        EXPECT_EQ(1, lock.levels());
    }).join();
}

}  // namespace
