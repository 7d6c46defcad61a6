#include "platform/ui/qt/MainLoopBridge.h"

#include <gtest/gtest.h>

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <atomic>
#include <thread>

#include "QtTestApp.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/RunLoop.h"

namespace ui::qt {
namespace {

class MainLoopBridgeTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { testing::ensureTestApplication(); }
    void SetUp() override { platform::MainQueue::runUntilIdle(); }

    // Runs Qt's loop (not the main queue's) until quit or a safety limit.
    static bool runQtLoop(QEventLoop& loop) {
        bool timedOut = false;
        QTimer::singleShot(10000, &loop, [&] {
            timedOut = true;
            loop.quit();
        });
        loop.exec();
        return !timedOut;
    }
};

TEST_F(MainLoopBridgeTest, TaskPostedFromAnotherThreadRunsWhileQtWaits) {
    MainLoopBridge bridge;
    QEventLoop loop;
    std::atomic<bool> ranOnMain{false};
    std::thread worker([&] {
        platform::MainQueue::async([&] {
            ranOnMain = platform::MainQueue::isMainThread();
            loop.quit();
        });
    });
    EXPECT_TRUE(runQtLoop(loop));
    worker.join();
    EXPECT_TRUE(ranOnMain);
}

TEST_F(MainLoopBridgeTest, RunLoopTimerFiresThroughTheQtLoop) {
    MainLoopBridge bridge;
    QEventLoop loop;
    int fired = 0;
    auto timer = platform::Timer::scheduleOnMainQueue(platform::Interval(0.05), false, [&](platform::Timer&) {
        ++fired;
        loop.quit();
    });
    EXPECT_TRUE(runQtLoop(loop));
    EXPECT_EQ(fired, 1);
    // A cancelled timer never fires, and the bridge's own timer does not spin.
    auto cancelled =
        platform::Timer::scheduleOnMainQueue(platform::Interval(0.02), false, [&](platform::Timer&) { ++fired; });
    cancelled->cancel();
    testing::processFor(0.1);
    EXPECT_EQ(fired, 1);
}

TEST_F(MainLoopBridgeTest, BlockingSliceOnTheMainThreadRunsBothQueues) {
    MainLoopBridge bridge;
    bool qtEvent = false;
    bool mainTask = false;
    QTimer::singleShot(0, qApp, [&] { qtEvent = true; });
    platform::MainQueue::async([&] { mainTask = true; });
    // A caller waiting in 0.1-second slices, as a blocked start-up step does.
    for (int i = 0; i < 20 && !(qtEvent && mainTask); ++i) {
        platform::MainQueue::runFor(platform::Interval(0.1));
    }
    EXPECT_TRUE(qtEvent);
    EXPECT_TRUE(mainTask);
}

TEST_F(MainLoopBridgeTest, WithoutTheBridgeTheQueueWaitsForItsPump) {
    bool ran = false;
    { MainLoopBridge bridge; }
    platform::MainQueue::async([&] { ran = true; });
    testing::processFor(0.05);
    EXPECT_FALSE(ran);  // nothing drains the queue but its pump
    platform::MainQueue::runUntilIdle();
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace ui::qt
