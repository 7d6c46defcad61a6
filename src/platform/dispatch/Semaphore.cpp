#include "platform/dispatch/Semaphore.h"

namespace platform {

void Semaphore::signal() {
    // Notify under the lock: a waiter may destroy the semaphore as soon as its wait returns.
    MutexLock lock(mutex_);
    ++count_;
    available_.notifyOne();
}

void Semaphore::wait() {
    MutexLock lock(mutex_);
    available_.wait(mutex_, [this]() KOLVAET_NO_THREAD_SAFETY_ANALYSIS { return count_ > 0; });
    --count_;
}

bool Semaphore::waitFor(Interval timeout) {
    MutexLock lock(mutex_);
    if (!available_.waitUntil(mutex_, std::chrono::steady_clock::now() + toSteadyDuration(timeout),
                              [this]() KOLVAET_NO_THREAD_SAFETY_ANALYSIS { return count_ > 0; })) {
        return false;
    }
    --count_;
    return true;
}

bool Semaphore::tryWait() {
    MutexLock lock(mutex_);
    if (count_ <= 0) {
        return false;
    }
    --count_;
    return true;
}

}  // namespace platform
