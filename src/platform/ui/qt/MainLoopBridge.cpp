#include "platform/ui/qt/MainLoopBridge.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QEventLoop>
#include <QtCore/QMetaEnum>
#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QWidget>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/dispatch/MainLoopDriver.h"
#include "platform/dispatch/MainQueue.h"

namespace ui::qt {

namespace {

// The driver's own objects (its wake events and timers): their drain is timed as "main-queue tasks" already.
std::atomic<const QObject*> gDriverObjects[3] = {nullptr, nullptr, nullptr};

bool isDriverObject(const QObject* o) {
    for (const auto& d : gDriverObjects)
        if (d.load(std::memory_order_relaxed) == o)
            return true;
    return false;
}

// "QPushButton \"Mis Clientes\"": the class and what a person reads on the control (or its accessible name).
std::string describe(QObject* receiver) {
    std::string text = receiver->metaObject()->className();
    QString label;
    if (auto* button = qobject_cast<QAbstractButton*>(receiver))
        label = button->text();
    else if (auto* shown = qobject_cast<QLabel*>(receiver))
        label = shown->text();
    else if (auto* edit = qobject_cast<QLineEdit*>(receiver))
        label = edit->placeholderText();
    if (auto* widget = qobject_cast<QWidget*>(receiver); widget && label.isEmpty())
        label = widget->accessibleName();
    if (label.isEmpty())
        label = receiver->objectName();
    if (!label.isEmpty())
        text += " \"" + label.toStdString() + "\"";
    return text;
}

EventFailureHandler& eventFailureHandler() {
    static EventFailureHandler handler;
    return handler;
}

// Hands the exception being handled to the installed handler; rethrows it without one (or off the main thread).
void handOverFailure() {
    const EventFailureHandler handler = eventFailureHandler();
    if (!handler || !platform::MainQueue::isMainThread())
        throw;
    try {
        handler(std::current_exception());
    } catch (...) {
        std::fputs("the event failure handler failed\n", stderr);
    }
}

}  // namespace

void setEventFailureHandler(EventFailureHandler handler) {
    eventFailureHandler() = std::move(handler);
}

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
        gDriverObjects[0] = this;
        gDriverObjects[1] = &timer_;
        gDriverObjects[2] = &sliceTimer_;
    }
    ~Driver() override {
        for (auto& d : gDriverObjects)
            d = nullptr;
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
        try {
            const platform::StallWatch::Scope scope("main-queue tasks");
            platform::MainQueue::runUntilIdle();
        } catch (...) {
            // Handed over here, before it unwinds through Qt's frames (which would leak the event Qt delivers).
            wake();  // the tasks behind the one that failed run at the next turn of the loop
            handOverFailure();
            return;
        }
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

// Names the input events that begin a stretch of main-thread work for the stall watch. It only reads.
class MainLoopBridge::EventNamer final : public QObject {
  public:
    EventNamer() { QCoreApplication::instance()->installEventFilter(this); }
    ~EventNamer() override {
        if (auto* app = QCoreApplication::instance())
            app->removeEventFilter(this);
    }

    bool eventFilter(QObject* receiver, QEvent* e) override {
        const char* action = inputAction(e->type());
        if (action && platform::StallWatch::wantsNote(platform::StallWatch::NoteKind::input)) {
            std::string what = action;
            if (e->type() == QEvent::KeyPress)
                what += " \"" + static_cast<QKeyEvent*>(e)->text().toStdString() + "\"";
            platform::StallWatch::note(platform::StallWatch::NoteKind::input, what + " on " + describe(receiver));
        }
        return false;
    }

  private:
    static const char* inputAction(QEvent::Type type) {
        switch (type) {
            case QEvent::MouseButtonPress:
                return "the press";
            case QEvent::MouseButtonRelease:
                return "the click";
            case QEvent::KeyPress:
                return "the key";
            case QEvent::Wheel:
                return "the wheel";
            default:
                return nullptr;
        }
    }
};

MainLoopBridge::MainLoopBridge() : driver_(std::make_shared<Driver>()) {
    platform::MainQueue::installDriver(driver_);
}

MainLoopBridge::~MainLoopBridge() {
    if (namer_) {
        platform::StallWatch::stop();
        namer_.reset();
    }
    platform::MainQueue::installDriver(nullptr);
}

void MainLoopBridge::watchStalls(platform::StallWatch::Sink sink, platform::Interval threshold) {
    if (!namer_)
        namer_ = std::make_unique<EventNamer>();
    platform::StallWatch::start(std::move(sink), threshold);
}

bool TimedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return deliver(receiver, event);
    } catch (...) {
        // Caught by the innermost delivery, so the events around it are delivered as if this one had been handled.
        // What Qt's own frames held on the way (a copy of a mouse event) is not freed: a last line only, for
        // what no screen caught.
        handOverFailure();
        return true;
    }
}

bool TimedApplication::deliver(QObject* receiver, QEvent* event) {
    if (!platform::StallWatch::watching() || !receiver || !event || !platform::MainQueue::isMainThread() ||
        isDriverObject(receiver))
        return QApplication::notify(receiver, event);
    // Named before the delivery: a deletion ends the receiver.
    static const QMetaEnum types = QMetaEnum::fromType<QEvent::Type>();
    const char* type = types.valueToKey(event->type());
    std::string name = type ? type : "event " + std::to_string(static_cast<int>(event->type()));
    name += " on " + describe(receiver);
    const platform::StallWatch::Scope scope(name);
    return QApplication::notify(receiver, event);
}

}  // namespace ui::qt
