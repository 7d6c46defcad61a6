#include "platform/dispatch/ThreadSpecific.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/dispatch/Mutex.h"

namespace platform {
namespace {

std::atomic<int> destroyed{0};

struct Tracked {
    explicit Tracked(int v) : value(v) {}
    ~Tracked() { ++destroyed; }
    int value = 0;
};

ThreadSpecific<Tracked>& slot() {
    static ThreadSpecific<Tracked> instance;
    return instance;
}

TEST(ThreadSpecific, EachThreadHasItsOwnValueDestroyedAtThreadExit) {
    ASSERT_TRUE(slot().ok());
    destroyed = 0;
    ASSERT_TRUE(slot().set(std::make_unique<Tracked>(1)));

    int seenByOther = -1;
    std::thread other([&] {
        seenByOther = slot().get() ? slot().get()->value : 0;  // starts empty
        ASSERT_TRUE(slot().set(std::make_unique<Tracked>(2)));
        ASSERT_TRUE(slot().set(std::make_unique<Tracked>(3)));  // the 2 is destroyed now
    });
    other.join();
    EXPECT_EQ(seenByOther, 0);
    EXPECT_EQ(destroyed.load(), 2) << "the replaced value and the value left at thread exit";
    ASSERT_NE(slot().get(), nullptr);
    EXPECT_EQ(slot().get()->value, 1);

    slot().reset();
    EXPECT_EQ(slot().get(), nullptr);
    EXPECT_EQ(destroyed.load(), 3);
}

TEST(ThreadSpecific, AReleasedValueIsNotDestroyedByTheThread) {
    destroyed = 0;
    std::unique_ptr<Tracked> taken;
    std::thread other([&] {
        ASSERT_TRUE(slot().set(std::make_unique<Tracked>(7)));
        taken = slot().release();
    });
    other.join();
    EXPECT_EQ(destroyed.load(), 0);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->value, 7);
}

TEST(RecursiveMutex, TheHolderEntersAgainOthersWaitForTheLastLevel) {
    RecursiveMutex mutex;
    std::atomic<bool> otherGotIt{false};
    auto tryFromOtherThread = [&] {
        std::thread other([&] {
            if (mutex.tryLock()) {
                otherGotIt = true;
                mutex.unlock();
            }
        });
        other.join();
    };
    {
        RecursiveMutexLock outer(mutex);
        {
            RecursiveMutexLock inner(mutex);
            tryFromOtherThread();
            EXPECT_FALSE(otherGotIt.load());
        }
        tryFromOtherThread();
        EXPECT_FALSE(otherGotIt.load()) << "one level is still held";
    }
    tryFromOtherThread();
    EXPECT_TRUE(otherGotIt.load());
}

}  // namespace
}  // namespace platform
