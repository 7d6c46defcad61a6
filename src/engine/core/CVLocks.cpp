/*
 * Holds the slower paths of the engine's locks: a spin lock on one atomic word, the sleeping path
 * of the recursive mutex, counted creation of a shared mutex and auto-reset events. The spin lock
 * protects the slot and user count of the shared mutex, while the mutex inside is locked
 * separately. Failed allocations come back as false with an error code.
 */
#include "engine/core/CVLocks.h"

#include <atomic>
#include <chrono>
#include <new>
#include <thread>

#include "engine/core/CVError.h"

CVLockCapability gCVSpinLock;
CVLockCapability gCVEngineMutex;

namespace {
std::atomic<uint32_t> gSpinWord{0};
}

// Not recursive: a thread that takes it twice yields forever.
void cvSpinLock() KOLVAET_NO_THREAD_SAFETY_ANALYSIS {
    for (;;) {
        // Reset on each round, because a failed exchange stores the value it saw, 1, in expected;
        // the next try would then succeed on a held lock.
        uint32_t expected = 0;
        if (gSpinWord.compare_exchange_strong(expected, 1, std::memory_order_seq_cst)) {
            return;
        }
        std::this_thread::yield();
    }
}

void cvSpinUnlock() KOLVAET_NO_THREAD_SAFETY_ANALYSIS {
    uint32_t expected = 1;
    gSpinWord.compare_exchange_strong(expected, 0, std::memory_order_seq_cst);
}

void CVRecursiveMutex::lockContended() {
    // Marks the word waited on before sleeping, so that the holder's unlock wakes a sleeper.
    int seen = state_.exchange(kWaited, std::memory_order_acquire);
    while (seen != kFree) {
        // Returns at once if the word is no longer kWaited, so an unlock just before the sleep is
        // not missed.
        state_.wait(kWaited, std::memory_order_relaxed);
        seen = state_.exchange(kWaited, std::memory_order_acquire);
    }
}

bool cvMutexAcquireShared(std::unique_ptr<CVSharedMutex>& slot, int32_t* error) {
    if (!slot) {
        try {
            slot = std::make_unique<CVSharedMutex>();
        } catch (const std::bad_alloc&) {  // reported as -78, never thrown on
        }
        if (!slot) {
            if (error) {
                *error = kCVErrOutOfMemory;
            }
            return false;
        }
    }
    // Counted only once the mutex exists, so a failed call needs no release.
    ++slot->users;
    return true;
}

// The last release destroys the mutex, so no thread may still hold it or wait on it.
void cvMutexReleaseShared(std::unique_ptr<CVSharedMutex>& slot) {
    if (slot && --slot->users == 0) {
        slot.reset();
    }
}

// An event already in the slot is destroyed whether or not creation succeeds, so nobody may still
// be using it.
bool cvEventCreate(std::unique_ptr<CVEvent>& slot, int32_t* error) {
    try {
        slot = std::make_unique<CVEvent>();
    } catch (const std::bad_alloc&) {
        slot.reset();
    }
    if (!slot) {
        if (error) {
            *error = kCVErrOutOfMemory;
        }
        return false;
    }
    return true;
}

void cvEventDestroy(std::unique_ptr<CVEvent>& slot) {
    slot.reset();
}

void cvEventSignal(CVEvent* event) {
    if (!event) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(event->mutex);
        event->signalled = true;
    }
    // Notifies after unlocking, so the woken thread does not run straight into a held mutex.
    // Signals sent before a wait merge into one.
    event->condition.notify_one();
}

int cvEventWaitFor(CVEvent* event, uint32_t milliseconds) {
    if (!event) {
        return 0;
    }
    std::unique_lock<std::mutex> lock(event->mutex);
    if (!event->signalled) {
        if (milliseconds == 0) {
            return 0;
        }
        if (milliseconds == kCVWaitForever) {
            event->condition.wait(lock, [event] { return event->signalled; });
        } else {
            // One fixed deadline keeps spurious wake-ups from extending the wait.
            auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
            if (!event->condition.wait_until(lock, deadline, [event] { return event->signalled; })) {
                return 0;
            }
        }
    }
    // Cleared under the mutex, so one signal releases only one waiter.
    event->signalled = false;
    return 1;
}

int cvEventWait(const std::unique_ptr<CVEvent>& slot, uint32_t milliseconds) {
    return cvEventWaitFor(slot.get(), milliseconds);
}
