#include "platform/dispatch/MainLoopDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/RunLoop.h"

namespace platform {
namespace {

// A toolkit stand-in: counts wakes, and sleeps in its slices as an event loop would.
class RecordingDriver final : public MainLoopDriver {
  public:
    void wake() override { ++wakes; }
    void runSlice(Interval limit) override {
        ++slices;
        longest = std::max(longest, limit.count());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::atomic<int> wakes{0};
    int slices = 0;
    double longest = 0;
};

class MainLoopDriverTest : public ::testing::Test {
  protected:
    void SetUp() override { MainQueue::runUntilIdle(); }
    void TearDown() override {
        MainQueue::installDriver(nullptr);
        MainQueue::runUntilIdle();
    }
};

TEST_F(MainLoopDriverTest, WorkFromAnyThreadWakesTheDriver) {
    auto driver = std::make_shared<RecordingDriver>();
    MainQueue::installDriver(driver);
    const int before = driver->wakes;
    std::thread([] { MainQueue::async([] {}); }).join();
    EXPECT_GT(driver->wakes, before);
    const int afterPost = driver->wakes;
    auto timer = Timer::scheduleOnMainQueue(Interval(60), false, [](Timer&) {});
    EXPECT_GT(driver->wakes, afterPost);  // a new timer changes the next deadline
    ASSERT_TRUE(MainQueue::nextTimerDeadline());
    const auto left = *MainQueue::nextTimerDeadline() - RunLoop::Clock::now();
    EXPECT_GT(left, std::chrono::seconds(50));
    const int afterTimer = driver->wakes;
    timer->cancel();
    EXPECT_GT(driver->wakes, afterTimer);
    MainQueue::runUntilIdle();
    EXPECT_FALSE(MainQueue::nextTimerDeadline());
}

TEST_F(MainLoopDriverTest, BlockingWaitsOnTheMainThreadRunInSlices) {
    auto driver = std::make_shared<RecordingDriver>();
    MainQueue::installDriver(driver);
    bool ran = false;
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        MainQueue::async([&] { ran = true; });
    });
    MainQueue::runFor(Interval(0.1));
    worker.join();
    MainQueue::runUntilIdle();
    EXPECT_TRUE(ran);
    EXPECT_GT(driver->slices, 0);
    EXPECT_LE(driver->longest, 0.1 + 1e-9);  // never past the caller's limit
}

TEST_F(MainLoopDriverTest, WithoutADriverNothingIsCalled) {
    auto driver = std::make_shared<RecordingDriver>();
    MainQueue::installDriver(driver);
    MainQueue::installDriver(nullptr);
    const int wakes = driver->wakes;
    MainQueue::async([] {});
    MainQueue::runFor(Interval(0.02));
    EXPECT_EQ(driver->wakes, wakes);
    EXPECT_EQ(driver->slices, 0);
}

}  // namespace
}  // namespace platform
