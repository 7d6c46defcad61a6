// MainLoopDriver: lets a toolkit's event loop own the main thread while the main queue keeps working.
//
// Without a driver nothing runs the main queue by itself (tests pump it). An application whose main thread sits in
// a toolkit's event loop installs a driver: the main queue then calls wake() whenever it gets work (a task, a
// timer, a cancelled timer), and the driver answers by draining the queue from inside the toolkit's loop
// (MainQueue::runUntilIdle()) and by arming a toolkit timer for MainQueue::nextTimerDeadline(). A caller on the main
// thread that blocks in MainQueue::runFor() (the 0.1-second slices of a waiting caller) has its sleeps replaced by
// runSlice(), so the toolkit's events keep being handled and the window does not freeze.
#pragma once

#include <memory>

#include "platform/dispatch/Interval.h"

namespace platform {

class MainLoopDriver {
  public:
    virtual ~MainLoopDriver() = default;
    // The main queue has new work or a changed timer set. Any thread; must not block and must not run the queue
    // inline (it may be called with the queue's lock held by the caller's caller).
    virtual void wake() = 0;
    // Handles toolkit events for at most `limit`, returning earlier when woken or when an event was handled.
    // Main thread only; the toolkit's handlers may run the main queue from inside it.
    virtual void runSlice(Interval limit) = 0;
};

}  // namespace platform
