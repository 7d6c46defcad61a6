// The Qt bridge of the main queue: installs a MainLoopDriver while it lives, so the main queue runs inside Qt's
// event loop. It posts itself an event when the queue gets work (any thread) and drains the queue there; it keeps
// one single-shot timer armed for the queue's next timer; and it answers a blocking slice on the main thread
// (MainQueue::runFor, the 0.1-second waits) by processing Qt events, so such waits do not freeze the window.
#pragma once

#include <memory>

namespace ui::qt {

class MainLoopBridge {
  public:
    // Main thread, with a QCoreApplication in place.
    MainLoopBridge();
    ~MainLoopBridge();
    MainLoopBridge(const MainLoopBridge&) = delete;
    MainLoopBridge& operator=(const MainLoopBridge&) = delete;

    class Driver;

  private:
    std::shared_ptr<Driver> driver_;
};

}  // namespace ui::qt
