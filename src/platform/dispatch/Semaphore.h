#pragma once

#include <chrono>
#include <cstdint>

#include "platform/dispatch/Interval.h"
#include "platform/dispatch/Mutex.h"

namespace platform {

// A counting semaphore: signal() adds one, a wait takes one, blocking while the count is zero.
// Any thread may call any member. Waiters are woken one per signal, in no guaranteed order.
class Semaphore {
  public:
    explicit Semaphore(std::int64_t initial = 0) : count_(initial) {}
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void signal();
    // Blocks until a unit is available and takes it.
    void wait();
    // Takes a unit if one becomes available within the timeout; returns false (and takes nothing) otherwise.
    bool waitFor(Interval timeout);
    // Takes a unit without blocking when one is available.
    bool tryWait();

  private:
    Mutex mutex_;
    ConditionVariable available_;
    std::int64_t count_ KOLVAET_GUARDED_BY(mutex_);
};

}  // namespace platform
