/*
 * Runs tasks one after another on a dedicated thread that shares ownership of a State with the
 * queue object. async() appends under the state's mutex and signals; runWorker() pops a task under
 * that mutex and runs it unlocked, so a task may queue more. sync() is built on async() with a
 * completion record of its own. The destructor sets the stopping flag, and the worker leaves its
 * loop according to the shutdown mode.
 */
#include "platform/dispatch/SerialQueue.h"

#include <pthread.h>

#include <deque>
#include <exception>
#include <thread>

#include "platform/dispatch/Mutex.h"

namespace platform {

struct SerialQueue::State {
    std::string label;
    Shutdown shutdown;
    Mutex mutex;
    ConditionVariable changed;
    std::deque<Task> tasks KOLVAET_GUARDED_BY(mutex);
    bool stopping KOLVAET_GUARDED_BY(mutex) = false;
    std::thread worker;
    std::thread::id workerId;  // written before the worker starts, read-only afterwards
};

namespace {

// Identifies the queue by its state's address, which isCurrent() compares; null on threads that
// are not workers.
thread_local const SerialQueue::State* tCurrentQueue = nullptr;

void runWorker(std::shared_ptr<SerialQueue::State> state) {
    tCurrentQueue = state.get();
    ::pthread_setname_np(::pthread_self(), state->label.substr(0, 15).c_str());
    for (;;) {
        SerialQueue::Task task;
        {
            MutexLock lock(state->mutex);
            state->changed.wait(state->mutex, [&]() KOLVAET_NO_THREAD_SAFETY_ANALYSIS {
                return !state->tasks.empty() || state->stopping;
            });
            // With three tasks left, Drain keeps looping until all three have run, while Discard
            // drops them here.
            if (state->stopping && (state->tasks.empty() || state->shutdown == SerialQueue::Shutdown::Discard)) {
                state->tasks.clear();
                break;
            }
            task = std::move(state->tasks.front());
            state->tasks.pop_front();
        }
        task();
    }
    tCurrentQueue = nullptr;
}

}  // namespace

SerialQueue::SerialQueue(std::string label, Shutdown shutdown) : state_(std::make_shared<State>()) {
    state_->label = std::move(label);
    state_->shutdown = shutdown;
    // The worker holds the state too, so it can outlive this object when destroyed from inside a task.
    MutexLock lock(state_->mutex);
    // The constructor still holds the mutex, so the worker blocks before its first task until
    // workerId is stored.
    state_->worker = std::thread(runWorker, state_);
    state_->workerId = state_->worker.get_id();
}

SerialQueue::~SerialQueue() {
    {
        MutexLock lock(state_->mutex);
        state_->stopping = true;
        state_->changed.notifyAll();
    }
    // A thread cannot join itself, so a queue destroyed by its own task detaches the worker, whose
    // own reference keeps the state alive.
    if (std::this_thread::get_id() == state_->workerId) {
        state_->worker.detach();
    } else {
        state_->worker.join();
    }
}

const std::string& SerialQueue::label() const {
    return state_->label;
}

void SerialQueue::async(Task task) {
    // Nothing of *this is touched after the unlock: the task may hold the queue's last owner and destroy it.
    MutexLock lock(state_->mutex);
    state_->tasks.push_back(std::move(task));
    state_->changed.notifyAll();
}

void SerialQueue::sync(Task task) {
    if (isCurrent()) {
        task();
        return;
    }
    struct Completion {
        Mutex mutex;
        ConditionVariable doneChanged;
        bool done = false;
        std::exception_ptr error;
    };
    // Shared, because the worker may still be unlocking the mutex inside it when the caller has
    // already returned.
    auto completion = std::make_shared<Completion>();
    // Capturing the task by reference works because the caller stays in sync() until done is set.
    // The exception is caught here, as one that reached runWorker() would end the process.
    async([completion, &task]() {
        std::exception_ptr error;
        try {
            task();
        } catch (...) {
            error = std::current_exception();
        }
        MutexLock lock(completion->mutex);
        completion->done = true;
        completion->error = error;
        completion->doneChanged.notifyAll();
    });
    MutexLock lock(completion->mutex);
    completion->doneChanged.wait(completion->mutex, [&] { return completion->done; });
    if (completion->error) {
        std::rethrow_exception(completion->error);
    }
}

bool SerialQueue::isCurrent() const {
    return tCurrentQueue == state_.get();
}

std::optional<std::string> SerialQueue::currentLabel() {
    if (tCurrentQueue == nullptr) {
        return std::nullopt;
    }
    return tCurrentQueue->label;
}

}  // namespace platform
