// The engine's locks: a process-wide spin lock, shared recursive mutexes and auto-reset events.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/dispatch/ThreadAnnotations.h"

struct CVContext;

// The spin lock and the engine mutex as clang's thread-safety analysis sees them. The engine mutex is made on
// first use and destroyed with the last registration, so no lasting object stands for it: these capabilities
// do, whichever object holds the lock at the time. They have no state and are never locked themselves.
struct KOLVAET_CAPABILITY("mutex") CVLockCapability {};
extern CVLockCapability gCVSpinLock;
extern CVLockCapability gCVEngineMutex;

// A process-wide word taken by compare-and-swap 0 -> 1 (full barrier), yielding between attempts. Guards
// only the short creation and destruction of the engine mutex and the registration count; never held while
// waiting for the engine mutex. Any thread.
void cvSpinLock() KOLVAET_ACQUIRE(gCVSpinLock);
void cvSpinUnlock() KOLVAET_RELEASE(gCVSpinLock);

// A recursive mutex whose lock and unlock, when no other thread wants it, are one atomic operation each: the
// engine takes it around every call of a result set. The word is free, held, or held with threads waiting
// on it (they sleep in the kernel until the holder's last unlock wakes one). The owner and the depth are
// written only by the holding thread; another thread reading the owner never sees its own id there.
class CVRecursiveMutex {
  public:
    void lock() {
        const std::thread::id self = std::this_thread::get_id();
        if (owner_.load(std::memory_order_relaxed) == self) {
            ++depth_;
            return;
        }
        int expected = kFree;
        if (!state_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire))
            lockContended();
        owner_.store(self, std::memory_order_relaxed);
        depth_ = 1;
    }
    bool try_lock() {
        const std::thread::id self = std::this_thread::get_id();
        if (owner_.load(std::memory_order_relaxed) == self) {
            ++depth_;
            return true;
        }
        int expected = kFree;
        if (!state_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire))
            return false;
        owner_.store(self, std::memory_order_relaxed);
        depth_ = 1;
        return true;
    }
    void unlock() {
        if (--depth_ != 0)
            return;
        owner_.store(std::thread::id(), std::memory_order_relaxed);
        if (state_.exchange(kFree, std::memory_order_release) == kWaited)
            state_.notify_one();
    }

  private:
    static constexpr int kFree = 0;
    static constexpr int kHeld = 1;
    static constexpr int kWaited = 2;

    void lockContended();

    std::atomic<int> state_{kFree};
    std::atomic<std::thread::id> owner_{};
    uint32_t depth_ = 0;
};

// A recursive mutex plus a user count: created on first acquisition, destroyed when the count returns to 0.
struct CVSharedMutex {
    CVRecursiveMutex mutex;
    uint32_t users = 0;
};

// With an empty slot allocates and initialises the mutex (-78 into *error when memory is short, returns
// false); counts one user. Call under the spin lock.
[[nodiscard]] bool cvMutexAcquireShared(std::unique_ptr<CVSharedMutex>& slot, int32_t* error)
    KOLVAET_REQUIRES(gCVSpinLock);
// Drops one user; the last one destroys the mutex and empties the slot. Call under the spin lock.
void cvMutexReleaseShared(std::unique_ptr<CVSharedMutex>& slot) KOLVAET_REQUIRES(gCVSpinLock);

// Auto-reset event: a signal wakes one waiter and stays set until a wait consumes it.
struct CVEvent {
    std::mutex mutex;
    std::condition_variable condition;
    bool signalled = false;
};

constexpr uint32_t kCVWaitForever = 0xFFFFFFFFu;

// Creates an event into the slot (-78 into *error on failure, returns false).
[[nodiscard]] bool cvEventCreate(std::unique_ptr<CVEvent>& slot, int32_t* error);
// Destroys the event of the slot (an empty slot allowed) and empties it.
void cvEventDestroy(std::unique_ptr<CVEvent>& slot);
// Sets the flag and wakes one waiter.
void cvEventSignal(CVEvent* event);
// If the flag is not set, waits: 0 ms only polls, kCVWaitForever without limit, else until now + ms.
// Returns 0 on time-out; otherwise clears the flag and returns 1. Any thread.
[[nodiscard]] int cvEventWaitFor(CVEvent* event, uint32_t milliseconds);
[[nodiscard]] int cvEventWait(const std::unique_ptr<CVEvent>& slot, uint32_t milliseconds);
