// Interval: a span of time in seconds, fractions allowed, as the dispatch functions take it. Any std::chrono
// duration converts to it implicitly (100ms, 0.1s, 20s).
#pragma once

#include <chrono>
#include <cmath>

namespace platform {

using Interval = std::chrono::duration<double>;

// The interval on the steady clock: negative and NaN give zero, and very long ones are capped at about 30 years,
// so that adding it to now() cannot overflow.
inline std::chrono::steady_clock::duration toSteadyDuration(Interval interval) {
    constexpr double kMaxSeconds = 1e9;
    const double seconds = interval.count();
    if (!(seconds > 0)) {
        return std::chrono::steady_clock::duration::zero();
    }
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(Interval(std::fmin(seconds, kMaxSeconds)));
}

}  // namespace platform
