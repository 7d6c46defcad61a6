// RunLoop: a per-thread loop of posted tasks and timers, run by its own thread in slices.
//
// Every thread has one run loop, made on first use of RunLoop::current(). Other threads post tasks to it or
// schedule timers on it through a shared handle (currentShared()); only its own thread runs it, with runFor()
// (a blocked caller waiting for an answer turns its loop in 0.1-second slices) or runUntilIdle(). The main
// thread's run loop is the main queue (MainQueue.h): running it on the main thread also drains the main queue.
//
// Order: posted tasks run in posting order; timers run when due, after the tasks that were queued before the
// pass began; tasks posted with postWhenIdle() run only in a pass that found no other work.
// Tasks and timer callbacks run without any lock held, so they may post, schedule, cancel and run the loop
// again (nested runs are allowed).
// An exception that escapes a task or a timer callback leaves the loop through the runFor()/runUntilIdle() call
// that ran it; the tasks not yet run stay queued.
// Tasks still queued when the loop's thread ends are discarded; posting to such a loop does nothing.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/dispatch/Interval.h"
#include "platform/dispatch/Mutex.h"

namespace platform {

class MainLoopDriver;
class Timer;

class RunLoop : public std::enable_shared_from_this<RunLoop> {
  public:
    using Clock = std::chrono::steady_clock;
    using Task = std::function<void()>;

    // The calling thread's run loop (the main loop on the main thread). Valid while the thread runs.
    static RunLoop& current();
    // The same, as a handle that other threads may keep to post to this loop.
    static std::shared_ptr<RunLoop> currentShared();

    RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;
    ~RunLoop();

    struct ThreadSlot;  // the per-thread owner of a private loop

    // Queues a task. Any thread.
    void post(Task task);
    // Queues a task that runs when the loop has nothing else to do. Any thread.
    void postWhenIdle(Task task);

    // Runs tasks and due timers for the given time, sleeping while there is nothing to do; returns early only
    // when stop() is called. Returns the number of tasks and timer firings handled. Owner thread only.
    std::size_t runFor(Interval duration);
    // Runs until no task is queued and no timer is due (never sleeps); returns the count handled. Owner only.
    std::size_t runUntilIdle();
    // Makes the innermost runFor() in progress (or the next one) return as soon as its current task is done.
    // Any thread.
    void stop();

    // Number of queued tasks (idle tasks included) and scheduled timers. Any thread; for tests and diagnostics.
    std::size_t pendingTasks() const;
    std::size_t scheduledTimers() const;

  private:
    friend class Timer;
    friend class MainQueue;

    // The earliest due time of a valid timer (nullopt when none). Any thread.
    std::optional<Clock::time_point> nextTimerDeadline() const;
    // The main loop's toolkit driver (MainQueue::installDriver); nullptr for every other loop.
    void setDriver(std::shared_ptr<MainLoopDriver> driver);

    // One pass: the tasks queued at its start, then the due timers, then (when nothing else ran) idle tasks.
    std::size_t runPass();
    void addTimer(std::shared_ptr<Timer> timer);
    void wake();
    // Tells the driver (if any) that there is work; called after the mutex is released.
    void notifyDriver() KOLVAET_EXCLUDES(mutex_);

    mutable Mutex mutex_;
    ConditionVariable changed_;
    std::deque<Task> tasks_ KOLVAET_GUARDED_BY(mutex_);
    std::deque<Task> idleTasks_ KOLVAET_GUARDED_BY(mutex_);
    std::vector<std::shared_ptr<Timer>> timers_ KOLVAET_GUARDED_BY(mutex_);
    bool stopRequested_ KOLVAET_GUARDED_BY(mutex_) = false;
    std::uint64_t generation_ KOLVAET_GUARDED_BY(mutex_) = 0;  // bumped when the timer set changes
    std::atomic<bool> ownerGone_{false};
    // Read without the mutex by wake paths on any thread; replaced only on the owner thread.
    std::shared_ptr<MainLoopDriver> driver_ KOLVAET_GUARDED_BY(mutex_);
    std::atomic<bool> hasDriver_{false};
};

// A one-shot or repeating timer on a run loop. The loop holds the timer while it is scheduled, so the returned
// handle may be dropped; keep it to cancel. The callback runs on the loop's thread when the loop runs.
// A repeating timer fires every `interval` from its scheduling; firings missed while the loop was not running
// collapse into one.
class Timer {
  public:
    using Clock = RunLoop::Clock;
    using Callback = std::function<void(Timer&)>;

    // Schedules on the given loop (any thread may schedule on any loop).
    static std::shared_ptr<Timer> schedule(RunLoop& loop, Interval interval, bool repeats, Callback callback);
    // Schedules on the main queue's loop.
    static std::shared_ptr<Timer> scheduleOnMainQueue(Interval interval, bool repeats, Callback callback);

    // Stops the timer: after cancel() returns the callback is not started again (a firing already running on the
    // loop's thread finishes). Any thread; cancelling twice is harmless.
    void cancel();
    // False once cancelled, or once a one-shot timer has fired.
    bool isValid() const { return valid_.load(); }
    Clock::duration interval() const { return interval_; }
    bool repeats() const { return repeats_; }

    // Use schedule(); public only for std::make_shared.
    struct Key {};
    Timer(Key, Clock::duration interval, bool repeats, Callback callback, std::weak_ptr<RunLoop> loop);

  private:
    friend class RunLoop;

    const Clock::duration interval_;
    const bool repeats_;
    Callback callback_;
    std::weak_ptr<RunLoop> loop_;
    std::atomic<bool> valid_{true};
    Clock::time_point fireTime_;  // guarded by the loop's mutex
};

}  // namespace platform
