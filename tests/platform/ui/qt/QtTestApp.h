// One QApplication for the widget tests of a program, on the offscreen platform (CTest sets QT_QPA_PLATFORM).
#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "platform/ui/qt/AppWindow.h"

namespace ui::qt::testing {

inline void ensureTestApplication() {
    static int argc = 1;
    static char name[] = "kolvaet-widget-test";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    ensureApplication(argc, argv);
}

// The least time a wait gives its event before it fails: only a hang takes that long, however loaded the
// machine (sanitizers, two tests a core on two cores).
inline constexpr double kHangSeconds = 120.0;

// Runs Qt's events until `done` holds; returns whether it held. It gives up after `seconds` or kHangSeconds,
// whichever is longer: every caller waits for something that must come, and a busy machine only makes it late.
// Each pass waits for the next event; the waker's ticks bound the wait, so that a condition that another
// thread makes true without posting an event is seen within a tick, and the wait never spins a core.
class EventWaker {
  public:
    EventWaker() { timer_.start(kTickMs); }
    void pass() { QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents); }

  private:
    static constexpr int kTickMs = 2;
    QTimer timer_;
};

inline bool processUntil(const std::function<bool()>& done, double seconds = 5.0) {
    const double limit = seconds > kHangSeconds ? seconds : kHangSeconds;
    QElapsedTimer timer;
    timer.start();
    EventWaker waker;
    while (!done()) {
        if (timer.elapsed() > limit * 1000) {
            return false;
        }
        waker.pass();
    }
    return true;
}

// A finger's drag from `at` of `top`, on whatever widget lies there, moved by `by` in `steps` moves; the calls the
// release posts (a page's swipe) have run when it returns.
inline void dragAt(QWidget* top, QPoint at, QPoint by, int steps = 4) {
    QWidget* under = top->childAt(at);
    QWidget* widget = under ? under : top;
    const QPoint from = widget->mapFrom(top, at);
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    for (int step = 1; step <= steps; ++step)
        QTest::mouseMove(widget, from + by * step / steps);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, from + by);
    QCoreApplication::processEvents();
}

// Runs Qt's events for a while (animations, deferred deletes).
inline void processFor(double seconds) {
    QElapsedTimer timer;
    timer.start();
    EventWaker waker;
    while (timer.elapsed() < seconds * 1000) {
        waker.pass();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A fixture with the application window shown for each test and gone, with its deferred deletes, after it.
class WindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ensureTestApplication(); }
    void SetUp() override {
        window_ = std::make_unique<AppWindow>();
        window_->show();
    }
    void TearDown() override {
        window_.reset();
        processFor(0.01);
    }
    std::unique_ptr<AppWindow> window_;
};

}  // namespace ui::qt::testing
