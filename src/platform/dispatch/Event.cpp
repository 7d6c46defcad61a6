#include "platform/dispatch/Event.h"

#include <chrono>

namespace platform {

Event::Event(EventReset reset, bool initiallySignalled) : reset_(reset) {
    MutexLock lock(mutex_);
    signalled_ = initiallySignalled && reset != EventReset::AutoPulse;
}

void Event::set() {
    // Notify under the lock: a released waiter may destroy the event as soon as its wait returns.
    MutexLock lock(mutex_);
    switch (reset_) {
        case EventReset::Manual:
            signalled_ = true;
            ++generation_;
            changed_.notifyAll();
            break;
        case EventReset::Auto:
            signalled_ = true;
            changed_.notifyOne();
            break;
        case EventReset::AutoPulse:
            if (waiters_ > releases_) {
                ++releases_;
                // All wake, one takes the release; the others see none left and sleep again.
                changed_.notifyAll();
            }
            break;
    }
}

void Event::reset() {
    MutexLock lock(mutex_);
    signalled_ = false;
}

bool Event::releasedLocked(uint64_t entryGeneration) {
    switch (reset_) {
        case EventReset::Manual:
            return signalled_ || generation_ != entryGeneration;
        case EventReset::Auto:
            return signalled_;
        case EventReset::AutoPulse:
            return releases_ > 0;
    }
    return false;
}

void Event::consumeLocked() {
    if (reset_ == EventReset::Auto) {
        signalled_ = false;
    } else if (reset_ == EventReset::AutoPulse) {
        --releases_;
    }
}

void Event::wait() {
    MutexLock lock(mutex_);
    const uint64_t entry = generation_;
    ++waiters_;
    changed_.wait(mutex_, [&]() KOLVAET_NO_THREAD_SAFETY_ANALYSIS { return releasedLocked(entry); });
    --waiters_;
    consumeLocked();
}

bool Event::waitFor(Interval timeout) {
    MutexLock lock(mutex_);
    const uint64_t entry = generation_;
    ++waiters_;
    // The predicate's final value decides: a release granted at the deadline is taken, never left for a later
    // waiter that did not ask for it.
    const bool released = changed_.waitUntil(mutex_, std::chrono::steady_clock::now() + toSteadyDuration(timeout),
                                             [&]() KOLVAET_NO_THREAD_SAFETY_ANALYSIS { return releasedLocked(entry); });
    --waiters_;
    if (released)
        consumeLocked();
    return released;
}

int64_t Event::waiting() {
    MutexLock lock(mutex_);
    return waiters_;
}

bool Event::isSignalled() {
    MutexLock lock(mutex_);
    return signalled_;
}

}  // namespace platform
