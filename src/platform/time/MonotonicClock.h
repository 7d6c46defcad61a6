// The monotonic clock: time that only moves forward, unaffected by changes of the wall clock. Any thread may call.
//
// Readings are in ticks; ticks × numerator ÷ denominator of the timebase gives nanoseconds. On this platform a
// tick is one nanosecond (timebase 1/1), but callers that keep ticks convert through the timebase.
#pragma once

#include <cstdint>

namespace platform {

struct MonotonicTimebase {
    uint32_t numerator = 1;
    uint32_t denominator = 1;
};

// Ticks since an arbitrary fixed point (the system's boot, on Linux).
uint64_t monotonicTicks();
MonotonicTimebase monotonicTimebase();

// The same reading in nanoseconds, and in seconds.
uint64_t monotonicNanoseconds();
double monotonicSeconds();

}  // namespace platform
