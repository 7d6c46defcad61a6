// The main queue: the main thread's run loop, to which every other thread hands its results.
//
// The main thread is the thread that started the process (the one that runs main()), unless the application or a
// test names another one with setMainThread(). Nothing runs the main queue by itself: the
// application's event loop pumps it, and tests call runUntilIdle() or runFor() on the main thread. On the main
// thread, RunLoop::current() is the main queue's loop, so a blocked caller that turns its run loop there also
// drains the main queue.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/dispatch/MainLoopDriver.h"
#include "platform/dispatch/RunLoop.h"

namespace platform {

class MainQueue {
  public:
    using Task = std::function<void()>;

    // Queues the task on the main queue; it runs on the main thread in posting order. Any thread.
    static void async(Task task);
    // The same for a task with a name, by which a stall it causes is reported (StallWatch.h).
    static void async(Task task, std::string name);
    // Runs the task on the main thread once the delay has passed (a one-shot timer on the main queue; cancel
    // the returned timer to drop it). Any thread.
    static std::shared_ptr<Timer> asyncAfter(Interval delay, Task task);
    // Queues the task to run when the main queue has nothing else to do. Any thread.
    static void asyncWhenIdle(Task task);
    // Runs the task on the main thread and waits until it is done; on the main thread it runs inline. An
    // exception thrown by the task is rethrown to the caller. Any thread; the main thread must be pumping the
    // queue (or get to it) or a background caller waits for ever.
    static void sync(Task task);

    // Runs what is queued and due until the queue is idle, without sleeping. Returns the number of tasks and
    // timer firings run. Main thread only (throws std::logic_error elsewhere).
    static std::size_t runUntilIdle();
    // Runs the main queue for the given time, sleeping when idle. Main thread only (std::logic_error elsewhere).
    static std::size_t runFor(Interval duration);

    // Makes the calling thread the main thread (tests, or an application whose event loop runs elsewhere).
    static void setMainThread();
    static bool isMainThread();

    // The main queue's run loop (for timers and posting). Any thread.
    static std::shared_ptr<RunLoop> loop();

    // Installs the toolkit's driver (MainLoopDriver.h); nullptr removes it. Main thread, while no runFor() is in
    // progress. The driver is woken at once when work is already queued.
    static void installDriver(std::shared_ptr<MainLoopDriver> driver);
    // When the earliest scheduled timer of the main queue is due (nullopt: none is scheduled). Any thread.
    static std::optional<RunLoop::Clock::time_point> nextTimerDeadline();
};

inline bool isMainThread() {
    return MainQueue::isMainThread();
}

// Runs the task on the main thread. Waiting: as MainQueue::sync (inline on the main thread, exceptions rethrown).
// Not waiting: queued with MainQueue::async, also when called on the main thread. Any thread.
void performOnMainThread(MainQueue::Task task, bool waitUntilDone);

// Runs the task on a new detached thread named `name` (first 15 bytes). The task must not throw: an exception
// that escapes it ends the process, as an uncaught exception on any thread does. Any thread.
void performInBackground(MainQueue::Task task, const std::string& name = {});

// How many tasks of performInBackground have not ended yet (their captures destroyed included). The end of a
// program waits for them before its objects and statics go, since a detached task may still be using them.
std::size_t backgroundTasksRunning();

}  // namespace platform
