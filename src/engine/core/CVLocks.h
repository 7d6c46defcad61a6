// The engine's locks: a process-wide spin lock, shared recursive mutexes and auto-reset events.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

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

// A recursive mutex plus a user count: created on first acquisition, destroyed when the count returns to 0.
struct CVSharedMutex {
    std::recursive_mutex mutex;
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
