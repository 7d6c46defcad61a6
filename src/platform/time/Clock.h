// Clock: the wall clock and the monotonic clock behind one interface, so that code which reads the time can be
// given a ManualClock in tests instead of waiting for real time to pass.
//
// Code that needs the time takes a `const Clock&` (defaulting to Clock::system()); tests pass a ManualClock.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/core/Date.h"

namespace platform {

class Clock {
  public:
    virtual ~Clock() = default;

    // The current wall-clock instant.
    virtual Date now() const = 0;
    // Nanoseconds since an arbitrary fixed point; never goes back.
    virtual uint64_t monotonicNanoseconds() const = 0;

    // The real clocks (Date::now() and the monotonic clock). Shared; any thread may use it.
    static const Clock& system();
};

// A clock that moves only when told to. Thread-safe.
class ManualClock : public Clock {
  public:
    explicit ManualClock(Date start = Date(), uint64_t monotonicStart = 0) : now_(start), monotonic_(monotonicStart) {}

    Date now() const override;
    uint64_t monotonicNanoseconds() const override;

    // Moves both clocks forward by `seconds` (negative values are ignored by the monotonic clock).
    void advance(double seconds);
    // Sets the wall clock only, forward or back (as a user changing the device's time would).
    void setNow(Date date);

  private:
    mutable std::mutex mutex_;
    Date now_;            // guarded by mutex_
    uint64_t monotonic_;  // guarded by mutex_
};

// A clock that runs as `base` does, moved by a fixed number of seconds; the monotonic clock is the base's. A run
// on another day than the machine's, whose time of day still runs. `base` must outlive it. Thread-safe.
class ShiftedClock : public Clock {
  public:
    ShiftedClock(const Clock& base, double seconds) : base_(base), seconds_(seconds) {}

    Date now() const override { return base_.now() + seconds_; }
    uint64_t monotonicNanoseconds() const override { return base_.monotonicNanoseconds(); }

  private:
    const Clock& base_;
    double seconds_ = 0;
};

}  // namespace platform
