/*
 * Reads std::chrono::steady_clock in nanoseconds and derives the ticks and seconds from that one
 * reading, which is why the timebase stays at its default 1/1.
 */
#include "platform/time/MonotonicClock.h"

#include <chrono>

namespace platform {

uint64_t monotonicNanoseconds() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

uint64_t monotonicTicks() {
    return monotonicNanoseconds();
}

MonotonicTimebase monotonicTimebase() {
    return {};
}

double monotonicSeconds() {
    return static_cast<double>(monotonicNanoseconds()) / 1e9;
}

}  // namespace platform
