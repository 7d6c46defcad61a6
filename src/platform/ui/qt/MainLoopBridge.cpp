#include "platform/ui/qt/MainLoopBridge.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QEventLoop>
#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <atomic>
#include <chrono>
#include <cmath>

#include "platform/dispatch/MainLoopDriver.h"
#include "platform/dispatch/MainQueue.h"

namespace ui::qt {

class MainLoopBridge::Driver final : public QObject, public platform::MainLoopDriver {
  public:
    static QEvent::Type wakeType() {
        static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    Driver() {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { drain(); });
        sliceTimer_.setSingleShot(true);
        sliceTimer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&sliceTimer_, &QTimer::timeout, this, [] {});
    }

    void wake() override {
        if (!wakePosted_.exchange(true)) {
            QCoreApplication::postEvent(this, new QEvent(wakeType()));  // Qt owns posted events
        }
    }

    void runSlice(platform::Interval limit) override {
        sliceTimer_.start(toMilliseconds(limit));
        QEventLoop loop;
        loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
        sliceTimer_.stop();
    }

    bool event(QEvent* e) override {
        if (e->type() == wakeType()) {
            wakePosted_ = false;
            drain();
            return true;
        }
        return QObject::event(e);
    }

  private:
    static int toMilliseconds(platform::Interval interval) {
        const double ms = std::ceil(interval.count() * 1000.0);
        return ms <= 0 ? 0 : ms > 1e9 ? 1000000000 : static_cast<int>(ms);
    }

    void drain() {
        platform::MainQueue::runUntilIdle();
        const auto next = platform::MainQueue::nextTimerDeadline();
        if (!next) {
            timer_.stop();
            return;
        }
        const auto wait = *next - platform::RunLoop::Clock::now();
        timer_.start(toMilliseconds(std::chrono::duration_cast<platform::Interval>(wait)));
    }

    std::atomic<bool> wakePosted_{false};
    QTimer timer_;
    QTimer sliceTimer_;
};

MainLoopBridge::MainLoopBridge() : driver_(std::make_shared<Driver>()) {
    platform::MainQueue::installDriver(driver_);
}

MainLoopBridge::~MainLoopBridge() {
    platform::MainQueue::installDriver(nullptr);
}

}  // namespace ui::qt
