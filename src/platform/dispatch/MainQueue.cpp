#include "platform/dispatch/MainQueue.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <exception>
#include <stdexcept>
#include <thread>

#include "platform/core/NoDestructor.h"
#include "platform/dispatch/StallWatch.h"

namespace platform {
namespace {

// Constant-initialised, so they are valid even for code that runs during static initialisation.
std::atomic<bool> gMainThreadSet{false};
std::atomic<std::thread::id> gMainThread{};
// Tasks of performInBackground not ended yet; constant-initialised and trivially destroyed, so a task that ends
// while the program's statics are destroyed still counts down safely.
std::atomic<std::size_t> gBackgroundTasks{0};

void requireMainThread(const char* what) {
    if (!MainQueue::isMainThread()) {
        throw std::logic_error(std::string(what) + " called off the main thread");
    }
}

// Completion state shared between a waiting caller and the task it posted.
struct Completion {
    Mutex mutex;
    ConditionVariable doneChanged;
    bool done KOLVAET_GUARDED_BY(mutex) = false;
    std::exception_ptr error KOLVAET_GUARDED_BY(mutex);
};

}  // namespace

std::shared_ptr<RunLoop> MainQueue::loop() {
    // Never destroyed: work on other threads may still post to the main queue while the program's statics go
    // (what it posts then is never run).
    static NoDestructor<std::shared_ptr<RunLoop>> mainLoop(std::make_shared<RunLoop>());
    return mainLoop.get();
}

void MainQueue::async(Task task) {
    loop()->post(std::move(task));
}

void MainQueue::async(Task task, std::string name) {
    loop()->post([task = std::move(task), name = std::move(name)] {
        const StallWatch::Scope scope(name);
        task();
    });
}

std::shared_ptr<Timer> MainQueue::asyncAfter(Interval delay, Task task) {
    return Timer::schedule(*loop(), delay, false, [task = std::move(task)](Timer&) { task(); });
}

void MainQueue::asyncWhenIdle(Task task) {
    loop()->postWhenIdle(std::move(task));
}

void MainQueue::sync(Task task) {
    if (isMainThread()) {
        task();
        return;
    }
    auto completion = std::make_shared<Completion>();
    loop()->post([completion, task = std::move(task)]() {
        std::exception_ptr error;
        try {
            task();
        } catch (...) {
            error = std::current_exception();
        }
        {
            MutexLock lock(completion->mutex);
            completion->done = true;
            completion->error = error;
        }
        completion->doneChanged.notifyAll();
    });
    std::exception_ptr error;
    {
        MutexLock lock(completion->mutex);
        completion->doneChanged.wait(completion->mutex,
                                     [&]() KOLVAET_NO_THREAD_SAFETY_ANALYSIS { return completion->done; });
        error = completion->error;
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

std::size_t MainQueue::runUntilIdle() {
    requireMainThread("MainQueue::runUntilIdle");
    return loop()->runUntilIdle();
}

std::size_t MainQueue::runFor(Interval duration) {
    requireMainThread("MainQueue::runFor");
    return loop()->runFor(duration);
}

void MainQueue::installDriver(std::shared_ptr<MainLoopDriver> driver) {
    requireMainThread("MainQueue::installDriver");
    loop()->setDriver(std::move(driver));
}

std::optional<RunLoop::Clock::time_point> MainQueue::nextTimerDeadline() {
    return loop()->nextTimerDeadline();
}

void MainQueue::setMainThread() {
    gMainThread.store(std::this_thread::get_id());
    gMainThreadSet.store(true);
}

bool MainQueue::isMainThread() {
    if (gMainThreadSet.load()) {
        return gMainThread.load() == std::this_thread::get_id();
    }
    // Until one is named, the main thread is the process's initial thread: the one whose id is the process id.
    return ::gettid() == ::getpid();
}

void performOnMainThread(MainQueue::Task task, bool waitUntilDone) {
    if (waitUntilDone) {
        MainQueue::sync(std::move(task));
    } else {
        MainQueue::async(std::move(task));
    }
}

void performInBackground(MainQueue::Task task, const std::string& name) {
    gBackgroundTasks.fetch_add(1);
    std::thread thread([task = std::move(task), name]() mutable {
        if (!name.empty()) {
            ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
        }
        task();
        task = nullptr;  // its captures go before the task counts as ended
        gBackgroundTasks.fetch_sub(1);
    });
    thread.detach();
}

std::size_t backgroundTasksRunning() {
    return gBackgroundTasks.load();
}

}  // namespace platform
