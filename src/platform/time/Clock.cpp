/*
 * Implements the system clock as a stateless shared object, and the manual clock as two values
 * behind one mutex, so each reading is taken whole while another thread moves them.
 */
#include "platform/time/Clock.h"

#include "platform/time/MonotonicClock.h"

namespace platform {

namespace {

class SystemClock final : public Clock {
  public:
    Date now() const override { return Date::now(); }
    uint64_t monotonicNanoseconds() const override { return platform::monotonicNanoseconds(); }
};

}  // namespace

const Clock& Clock::system() {
    static const SystemClock clock;
    return clock;
}

Date ManualClock::now() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
}

uint64_t ManualClock::monotonicNanoseconds() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return monotonic_;
}

void ManualClock::advance(double seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    now_ += seconds;
    // Converting a negative double to uint64_t is undefined, so only positive steps get here; 1.5
    // adds 1500000000 ns.
    if (seconds > 0) {
        monotonic_ += static_cast<uint64_t>(seconds * 1e9);
    }
}

void ManualClock::setNow(Date date) {
    std::lock_guard<std::mutex> lock(mutex_);
    now_ = date;
}

}  // namespace platform
