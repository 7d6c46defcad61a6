#include "platform/ui/qt/MainLoopBridge.h"

#include <gtest/gtest.h>

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <QtTest/QTest>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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

// The stall watch through the bridge: what a person did names the stall it caused, and so does a named task.
TEST_F(MainLoopBridgeTest, AClickThatBlocksTheMainThreadIsReportedWithTheControlsText) {
    std::vector<platform::StallWatch::Stall> stalls;
    MainLoopBridge bridge;
    bridge.watchStalls([&](const platform::StallWatch::Stall& s) { stalls.push_back(s); });
    QPushButton button(QStringLiteral("Mis Clientes"));
    button.resize(200, 40);
    button.show();
    QObject::connect(&button, &QPushButton::clicked, [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_TRUE(testing::processUntil([&] { return !stalls.empty(); }));
    EXPECT_GE(stalls.front().length.count(), 0.3 - platform::StallWatch::kBeat.count());
    EXPECT_NE(stalls.front().what.find("QPushButton \"Mis Clientes\""), std::string::npos) << stalls.front().what;

    stalls.clear();
    platform::MainQueue::async([] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }, "week layout");
    ASSERT_TRUE(testing::processUntil([&] { return !stalls.empty(); }));
    EXPECT_NE(stalls.front().what.find("main-queue tasks ("), std::string::npos) << stalls.front().what;
    EXPECT_NE(stalls.front().what.find("week layout ("), std::string::npos) << stalls.front().what;
}

// A widget whose handling of the event type throws, as a slot whose read fails does, the first time.
class FailingOnce : public QWidget {
  public:
    static QEvent::Type type() {
        static const auto t = static_cast<QEvent::Type>(QEvent::registerEventType());
        return t;
    }
    int handled = 0;

  protected:
    bool event(QEvent* e) override {
        if (e->type() != type())
            return QWidget::event(e);
        if (++handled == 1)
            throw std::runtime_error("the week cannot be read");
        return true;
    }
};

// An exception that escapes an event's handling or a main-queue task goes to the installed handler, and the loop
// goes on: the next event is delivered, and the tasks queued behind the failed one run.
TEST_F(MainLoopBridgeTest, AnExceptionThatEscapesAnEventGoesToTheHandlerAndTheLoopGoesOn) {
    MainLoopBridge bridge;
    std::vector<std::string> caught;
    setEventFailureHandler([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            caught.emplace_back(e.what());
        }
    });
    FailingOnce widget;
    QEvent first(FailingOnce::type());
    QCoreApplication::sendEvent(&widget, &first);
    EXPECT_EQ(caught, std::vector<std::string>{"the week cannot be read"});
    QEvent second(FailingOnce::type());
    QCoreApplication::sendEvent(&widget, &second);
    EXPECT_EQ(widget.handled, 2) << "the next event is delivered";

    bool behind = false;
    platform::MainQueue::async([] { throw std::runtime_error("the list cannot be read"); });
    platform::MainQueue::async([&] { behind = true; });
    EXPECT_TRUE(testing::processUntil([&] { return behind; }));
    EXPECT_EQ(caught.size(), 2u);
    EXPECT_EQ(caught.back(), "the list cannot be read");
    setEventFailureHandler(nullptr);
}

// A widget whose drawing takes 300 ms, as a grid of thousands of blocks may.
class SlowPaint : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }
};

// An object whose end takes 300 ms, as a closed view's many widgets may.
class SlowEnd : public QObject {
  public:
    ~SlowEnd() override { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }
};

// Work that Qt runs outside the main queue's tasks and outside any input (a paint, a deletion the loop runs) is
// named by the event and the object that took the time, never left as unnamed work.
TEST_F(MainLoopBridgeTest, AStallOutsideTheQueuesTasksIsNamedByTheEventThatTookItsTime) {
    std::vector<platform::StallWatch::Stall> stalls;
    MainLoopBridge bridge;
    bridge.watchStalls([&](const platform::StallWatch::Stall& s) { stalls.push_back(s); });
    const auto named = [&](const std::string& what) {
        return std::any_of(stalls.begin(), stalls.end(), [&](const platform::StallWatch::Stall& s) {
            return s.what.find(what) != std::string::npos && s.length.count() >= 0.3 - platform::StallWatch::kBeat.count();
        });
    };
    const auto said = [&] {
        std::string all;
        for (const auto& s : stalls)
            all += s.what + "; ";
        return all;
    };

    SlowPaint grid;
    grid.setObjectName(QStringLiteral("dayGrid"));
    grid.resize(200, 200);
    grid.show();
    EXPECT_TRUE(testing::processUntil([&] { return named("Paint on QWidget \"dayGrid\" ("); })) << said();
    grid.hide();

    // Deleted by the loop it was handed to, as a closed view's widgets are.
    auto* closed = new SlowEnd;  // Qt's deletion owns it from deleteLater on
    closed->setObjectName(QStringLiteral("closedView"));
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [closed] { closed->deleteLater(); });
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (named("DeferredDelete on QObject \"closedView\" ("))
            loop.quit();
    });
    look.start(5);
    EXPECT_TRUE(runQtLoop(loop)) << said();
}

}  // namespace
}  // namespace ui::qt
