// The Qt bridge of the main queue: installs a MainLoopDriver while it lives, so the main queue runs inside Qt's
// event loop. It posts itself an event when the queue gets work (any thread) and drains the queue there; it keeps
// one single-shot timer armed for the queue's next timer; and it answers a blocking slice on the main thread
// (MainQueue::runFor, the 0.1-second waits) by processing Qt events, so such waits do not freeze the window.
// On request it also watches the main thread for stalls.
#pragma once

#include <QtWidgets/QApplication>

#include <exception>
#include <functional>
#include <memory>

#include "platform/dispatch/StallWatch.h"

namespace ui::qt {

// What becomes of an exception that escapes the handling of an event delivered on the main thread (a tap's slot, a
// timer, a key) under a TimedApplication, or a task of the main queue: the handler installed here gets it, and the
// event loop goes on with the next event. Without one it unwinds through Qt's loop, which ends the program. An
// event's exception has unwound through Qt's frames, whose locals (a copy of a mouse event) are not freed: a last
// line, for what no screen caught. The handler must not throw. Main thread.
using EventFailureHandler = std::function<void(std::exception_ptr)>;
void setEventFailureHandler(EventFailureHandler handler);

class MainLoopBridge {
  public:
    // Main thread, with a QCoreApplication in place.
    MainLoopBridge();
    ~MainLoopBridge();
    MainLoopBridge(const MainLoopBridge&) = delete;
    MainLoopBridge& operator=(const MainLoopBridge&) = delete;

    // Starts the main thread's stall watch (StallWatch.h) until the bridge goes: the queue's drains are timed as
    // "main-queue tasks", and the input events Qt delivers (a click, a key, a wheel) name the stretch they begin,
    // with the receiving control's text or accessible name. Under a TimedApplication every event Qt delivers on
    // the main thread is timed too (a paint, a layout, a deletion the loop runs), by its type and receiver.
    void watchStalls(platform::StallWatch::Sink sink, platform::Interval threshold = platform::StallWatch::kThreshold);

    class Driver;
    class EventNamer;

  private:
    std::shared_ptr<Driver> driver_;
    std::unique_ptr<EventNamer> namer_;
};

// The program's QApplication: while the stall watch is on, each event it delivers on the main thread is a timed
// piece of work ("Paint on app::DayGridWidget \"dayGrid\""), so that a stall outside the main queue's tasks (a
// widget's paint or layout, the deletion of a closed view's widgets) is named by what took its time. An exception
// that escapes an event's handling goes to the event failure handler (above).
class TimedApplication final : public QApplication {
  public:
    TimedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;

  private:
    bool deliver(QObject* receiver, QEvent* event);
};

}  // namespace ui::qt
