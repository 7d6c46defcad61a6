// The Qt bridge of the main queue: installs a MainLoopDriver while it lives, so the main queue runs inside Qt's
// event loop. It posts itself an event when the queue gets work (any thread) and drains the queue there; it keeps
// one single-shot timer armed for the queue's next timer; and it answers a blocking slice on the main thread
// (MainQueue::runFor, the 0.1-second waits) by processing Qt events, so such waits do not freeze the window.
// On request it also watches the main thread for stalls.
#pragma once

#include <memory>

#include "platform/dispatch/StallWatch.h"

namespace ui::qt {

class MainLoopBridge {
  public:
    // Main thread, with a QCoreApplication in place.
    MainLoopBridge();
    ~MainLoopBridge();
    MainLoopBridge(const MainLoopBridge&) = delete;
    MainLoopBridge& operator=(const MainLoopBridge&) = delete;

    // Starts the main thread's stall watch (StallWatch.h) until the bridge goes: the queue's drains are timed as
    // "main-queue tasks", and the input events Qt delivers (a click, a key, a wheel) name the stretch they begin,
    // with the receiving control's text or accessible name.
    void watchStalls(platform::StallWatch::Sink sink, platform::Interval threshold = platform::StallWatch::kThreshold);

    class Driver;
    class EventNamer;

  private:
    std::shared_ptr<Driver> driver_;
    std::unique_ptr<EventNamer> namer_;
};

}  // namespace ui::qt
