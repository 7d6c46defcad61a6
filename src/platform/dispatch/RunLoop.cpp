/*
 * Runs a thread's queued tasks and timers in passes and sleeps between them. Callers on other
 * threads change the queues under mutex_, signal changed_, and then wake the driver once the mutex
 * is free. The owner thread takes work out in runPass() under the same mutex but runs it unlocked,
 * while runFor() alternates passes with a wait that ends at the next timer or the deadline. Timers
 * join through addTimer(); cancelling one only clears its valid flag, and a later pass removes the
 * entry.
 */
#include "platform/dispatch/RunLoop.h"

#include <algorithm>

#include "platform/dispatch/MainLoopDriver.h"
#include "platform/dispatch/MainQueue.h"

namespace platform {
// Owns the calling thread's private loop; marks it gone when the thread ends so later posts are dropped and the
// captures of queued tasks are released.
struct RunLoop::ThreadSlot {
    std::shared_ptr<RunLoop> loop;
    ~ThreadSlot() {
        if (!loop) {
            return;
        }
        // Raised before the queues are emptied, so a post that begins after this point returns
        // early.
        loop->ownerGone_ = true;
        // Declared outside the locked block so that the captures are destroyed after the mutex is
        // released; a capture's destructor may call back into this loop, and the mutex is not
        // recursive.
        std::deque<Task> tasks, idle;
        std::vector<std::shared_ptr<Timer>> timers;
        {
            MutexLock lock(loop->mutex_);
            tasks.swap(loop->tasks_);
            idle.swap(loop->idleTasks_);
            timers.swap(loop->timers_);
        }
        for (auto& timer : timers) {
            timer->valid_ = false;
        }
    }
};

namespace {
thread_local RunLoop::ThreadSlot tThreadLoop;
}  // namespace

RunLoop& RunLoop::current() {
    return *currentShared();
}

std::shared_ptr<RunLoop> RunLoop::currentShared() {
    if (MainQueue::isMainThread()) {
        return MainQueue::loop();
    }
    // Made on first use, and through make_shared because Timer::schedule() calls weak_from_this()
    // on the loop.
    if (!tThreadLoop.loop) {
        tThreadLoop.loop = std::make_shared<RunLoop>();
    }
    return tThreadLoop.loop;
}

RunLoop::RunLoop() = default;

RunLoop::~RunLoop() = default;

void RunLoop::post(Task task) {
    if (ownerGone_.load()) {
        return;
    }
    {
        MutexLock lock(mutex_);
        tasks_.push_back(std::move(task));
        changed_.notifyAll();
    }
    // Runs after the block above has closed, since notifyDriver() locks mutex_ itself.
    notifyDriver();
}

void RunLoop::postWhenIdle(Task task) {
    if (ownerGone_.load()) {
        return;
    }
    {
        MutexLock lock(mutex_);
        idleTasks_.push_back(std::move(task));
        changed_.notifyAll();
    }
    notifyDriver();
}

void RunLoop::stop() {
    {
        MutexLock lock(mutex_);
        stopRequested_ = true;
        changed_.notifyAll();
    }
    notifyDriver();
}

void RunLoop::wake() {
    {
        MutexLock lock(mutex_);
        // No task was queued, so the new generation is what makes the sleeping runFor() see a
        // change and work out its wake time again.
        ++generation_;
        changed_.notifyAll();
    }
    notifyDriver();
}

void RunLoop::notifyDriver() {
    // Loops without a driver leave here without taking the mutex a second time.
    if (!hasDriver_.load()) {
        return;
    }
    std::shared_ptr<MainLoopDriver> driver;
    {
        MutexLock lock(mutex_);
        // The copy keeps the driver alive through wake() even if setDriver() replaces it
        // meanwhile, and lets wake() run unlocked.
        driver = driver_;
    }
    if (driver) {
        driver->wake();
    }
}

void RunLoop::setDriver(std::shared_ptr<MainLoopDriver> driver) {
    const bool has = driver != nullptr;
    {
        MutexLock lock(mutex_);
        driver_ = std::move(driver);
    }
    hasDriver_ = has;
    // Wakes the new driver at once, so work queued before it was installed is noticed.
    notifyDriver();
}

std::optional<RunLoop::Clock::time_point> RunLoop::nextTimerDeadline() const {
    MutexLock lock(mutex_);
    std::optional<Clock::time_point> earliest;
    for (const auto& timer : timers_) {
        // Cancelled timers can still be in the list until the next pass erases them, so they are
        // skipped here.
        if (timer->isValid() && (!earliest || timer->fireTime_ < *earliest)) {
            earliest = timer->fireTime_;
        }
    }
    return earliest;
}

std::size_t RunLoop::pendingTasks() const {
    MutexLock lock(mutex_);
    return tasks_.size() + idleTasks_.size();
}

std::size_t RunLoop::scheduledTimers() const {
    MutexLock lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(timers_.begin(), timers_.end(), [](const auto& t) { return t->isValid(); }));
}

void RunLoop::addTimer(std::shared_ptr<Timer> timer) {
    if (ownerGone_.load()) {
        // The owner thread has ended, so the caller gets back a timer that already reports itself
        // invalid.
        timer->valid_ = false;
        return;
    }
    {
        MutexLock lock(mutex_);
        timers_.push_back(std::move(timer));
        ++generation_;
        changed_.notifyAll();
    }
    notifyDriver();
}

std::size_t RunLoop::runPass() {
    std::size_t handled = 0;

    // Tasks posted while this pass runs wait for the next pass, so a task that re-posts itself cannot starve
    // timers or keep runFor() past its end.
    std::size_t budget;
    {
        MutexLock lock(mutex_);
        budget = tasks_.size();
    }
    for (; budget > 0; --budget) {
        Task task;
        {
            MutexLock lock(mutex_);
            // A task of this pass may have run the loop itself and emptied the queue: with a
            // budget of 3, the first task can consume the other two.
            if (tasks_.empty()) {
                break;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        ++handled;
        task();
    }

    // Keeps the original due time beside each timer, because a repeating timer's fireTime_ is
    // moved on before the sort and the callbacks.
    std::vector<std::pair<Clock::time_point, std::shared_ptr<Timer>>> due;
    {
        MutexLock lock(mutex_);
        const auto now = Clock::now();
        std::erase_if(timers_, [](const auto& t) { return !t->isValid(); });
        for (auto& timer : timers_) {
            if (timer->fireTime_ <= now) {
                due.emplace_back(timer->fireTime_, timer);
                if (timer->repeats_) {
                    // Steps from the old due time so that small delays do not add up. With a 100
                    // ms interval and a due time of 1000, a pass at 1030 sets 1100; a pass at 1350
                    // finds 1100 already past and sets 1450, dropping the firings missed in
                    // between.
                    timer->fireTime_ += timer->interval_;
                    if (timer->fireTime_ <= now) {
                        timer->fireTime_ = now + timer->interval_;
                    }
                }
            }
        }
        // Fire in due order, earliest first.
        std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    for (auto& [when, timer] : due) {
        if (!timer->isValid()) {
            continue;  // cancelled by an earlier callback of this pass
        }
        // The entry is still in timers_ with a past fire time, so it must be invalid before the
        // callback starts; otherwise a nested run inside the callback would fire it again.
        if (!timer->repeats_) {
            timer->valid_ = false;
        }
        ++handled;
        timer->callback_(*timer);
    }

    if (handled == 0) {
        std::deque<Task> idle;
        {
            MutexLock lock(mutex_);
            // Takes the whole batch, so idle tasks posted by these tasks wait for a later pass.
            idle.swap(idleTasks_);
        }
        while (!idle.empty()) {
            Task task = std::move(idle.front());
            idle.pop_front();
            ++handled;
            try {
                task();
            } catch (...) {
                // Keep the idle tasks not yet run, ahead of any posted meanwhile.
                MutexLock lock(mutex_);
                idleTasks_.insert(idleTasks_.begin(), std::make_move_iterator(idle.begin()),
                                  std::make_move_iterator(idle.end()));
                throw;
            }
        }
    }
    return handled;
}

std::size_t RunLoop::runUntilIdle() {
    std::size_t total = 0;
    for (;;) {
        std::size_t handled = runPass();
        // A pass that handles nothing has also found no idle tasks, so all three sources are
        // exhausted. stop() is not consulted here; its request stays set for the next runFor().
        if (handled == 0) {
            return total;
        }
        total += handled;
    }
}

std::size_t RunLoop::runFor(Interval duration) {
    const auto deadline = Clock::now() + toSteadyDuration(duration);
    std::size_t total = 0;
    for (;;) {
        // The pass comes before the checks, so even a zero duration or an earlier stop() lets one
        // pass run.
        total += runPass();
        std::shared_ptr<MainLoopDriver> driver;
        Clock::duration slice{};
        {
            MutexLock lock(mutex_);
            if (stopRequested_) {
                // Clearing the flag uses the request up, so in nested runs the innermost one
                // returns and the outer ones go on.
                stopRequested_ = false;
                return total;
            }
            const auto now = Clock::now();
            if (now >= deadline) {
                return total;
            }
            if (!tasks_.empty() || (!idleTasks_.empty())) {
                continue;  // idle tasks: the next pass finds nothing else and runs them
            }
            // Sleep no longer than the earliest valid timer: with 500 ms left and timers due in
            // 200 and 350 ms, the wait is 200 ms.
            auto wakeAt = deadline;
            for (const auto& timer : timers_) {
                if (timer->isValid()) {
                    wakeAt = std::min(wakeAt, timer->fireTime_);
                }
            }
            if (wakeAt <= now) {
                continue;
            }
            if (!driver_) {
                // Read under the same lock as the timers above, so a timer added or cancelled
                // after wakeAt was computed changes the number and ends the wait.
                const auto seen = generation_;
                changed_.waitUntil(mutex_, wakeAt, [this, seen]() KOLVAET_NO_THREAD_SAFETY_ANALYSIS {
                    return stopRequested_ || !tasks_.empty() || !idleTasks_.empty() || generation_ != seen;
                });
                continue;
            }
            driver = driver_;
            slice = wakeAt - now;
        }
        // A toolkit owns this thread: wait inside its event loop, which drains this queue when woken.
        driver->runSlice(std::chrono::duration_cast<Interval>(slice));
    }
}

// The loop owns its timers through timers_, so the link back is weak; a strong one would form a
// cycle that keeps both alive.
Timer::Timer(Key, Clock::duration interval, bool repeats, Callback callback, std::weak_ptr<RunLoop> loop)
    : interval_(interval), repeats_(repeats), callback_(std::move(callback)), loop_(std::move(loop)) {}

std::shared_ptr<Timer> Timer::schedule(RunLoop& loop, Interval seconds, bool repeats, Callback callback) {
    Clock::duration interval = toSteadyDuration(seconds);
    // A repeating timer with no interval would spin the loop; give it the smallest step instead.
    if (repeats && interval <= Clock::duration::zero()) {
        interval = Clock::duration(1);
    }
    auto timer = std::make_shared<Timer>(Key{}, interval, repeats, std::move(callback), loop.weak_from_this());
    // Set without the loop's mutex, which is fine only because no other thread can reach the timer
    // before addTimer().
    timer->fireTime_ = Clock::now() + interval;
    loop.addTimer(timer);
    return timer;
}

std::shared_ptr<Timer> Timer::scheduleOnMainQueue(Interval interval, bool repeats, Callback callback) {
    return schedule(*MainQueue::loop(), interval, repeats, std::move(callback));
}

void Timer::cancel() {
    // The exchange lets only the call that ends the timer wake the loop; a repeated cancel, or one
    // after a one-shot has fired, stops here.
    if (!valid_.exchange(false)) {
        return;
    }
    if (auto loop = loop_.lock()) {
        loop->wake();
    }
}

}  // namespace platform
