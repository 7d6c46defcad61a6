// Event: a wait-and-wake flag with manual or automatic reset and timed waits.
//
//   Manual     set() makes the event signalled until reset(); it releases every thread waiting at that moment
//              and every later wait returns at once.
//   Auto       set() releases exactly one waiter; with nobody waiting the signal is kept (once, not counted) for
//              the next wait, which takes it.
//   AutoPulse  set() releases exactly one thread that is waiting at that moment; with nobody waiting it is lost.
//              This is the trait of the messaging layer's events, whose callers re-check their own state.
//
// Waits never return early on a spurious wake-up. reset() clears the signal in every mode. Any thread may call any
// member; the event must outlive every thread inside one of its waits.
#pragma once

#include <cstdint>

#include "platform/dispatch/Interval.h"
#include "platform/dispatch/Mutex.h"

namespace platform {

enum class EventReset { Manual, Auto, AutoPulse };

class Event {
  public:
    explicit Event(EventReset reset, bool initiallySignalled = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    EventReset resetMode() const { return reset_; }

    void set();
    void reset();
    // Blocks until released.
    void wait();
    // True when released within the timeout, false when it ran out. A timeout of zero (or less) only tests.
    [[nodiscard]] bool waitFor(Interval timeout);
    // Manual: whether signalled. Auto: whether a kept signal waits for the next wait. AutoPulse: always false.
    bool isSignalled();
    // Threads inside wait() or waitFor() at this moment (for tests and diagnostics).
    int64_t waiting();

  private:
    bool releasedLocked(uint64_t entryGeneration) KOLVAET_REQUIRES(mutex_);
    void consumeLocked() KOLVAET_REQUIRES(mutex_);

    const EventReset reset_;
    Mutex mutex_;
    ConditionVariable changed_;
    bool signalled_ KOLVAET_GUARDED_BY(mutex_) = false;   // Manual and Auto: the lasting state
    uint64_t generation_ KOLVAET_GUARDED_BY(mutex_) = 0;  // Manual: counts set() calls, so that a set() followed
                                                          // at once by reset() still releases the waiters of then
    int64_t waiters_ KOLVAET_GUARDED_BY(mutex_) = 0;      // threads inside a wait
    int64_t releases_ KOLVAET_GUARDED_BY(mutex_) = 0;     // AutoPulse: releases granted and not yet taken
};

}  // namespace platform
