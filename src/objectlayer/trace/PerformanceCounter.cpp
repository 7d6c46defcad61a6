/*
 * Measures an interval by taking clock and process usage readings at the start, then turning their
 * differences into milliseconds and megabytes at the stop. The readings, results, names and
 * attached figures live in fields under one mutex per counter, while the clock's timebase is
 * shared by all counters. The text builders go through the locking getters instead of reading the
 * fields, so they must run without mutex_ held. The description and the data line are built from
 * the same figure list, which keeps their columns in the same order. startMeasurement() has to
 * come before stopMeasurement() for the differences to mean anything.
 */
#include "objectlayer/trace/PerformanceCounter.h"

#include <algorithm>
#include <atomic>

#include "objectlayer/trace/ZYRSystemLog.h"
#include "objectlayer/util/ZYRLocaleAdapter.h"
#include "platform/core/Format.h"
#include "platform/process/ProcessInfo.h"
#include "platform/time/DateFormatter.h"
#include "platform/time/MonotonicClock.h"

namespace objectlayer {

namespace {

// The process-wide timebase, rewritten (with the same values) by every new counter.
std::atomic<uint32_t> timebaseNumerator{1};
std::atomic<uint32_t> timebaseDenominator{1};

struct CpuReading {
    int32_t userMs = 0;
    int32_t systemMs = 0;
    int64_t peakBytes = 0;
};

// Returns nothing when the reading fails, so that callers keep their earlier CPU and memory values
// instead of taking zeros for real readings.
std::optional<CpuReading> readUsage() {
    int errorNumber = 0;
    auto usage = platform::readProcessResourceUsage(&errorNumber);
    if (!usage) {
        ZYRSystemLog::log(u"Failed to call rusage %d", errorNumber);
        return std::nullopt;
    }
    // Seconds × 1,000 + microseconds ÷ 1,000, as the 32-bit millisecond counts of the log.
    return CpuReading{static_cast<int32_t>(usage->userMicroseconds / 1000),
                      static_cast<int32_t>(usage->systemMicroseconds / 1000),
                      static_cast<int64_t>(usage->peakResidentBytes)};
}

// The separator comes before each entry, so the result can be appended straight to the fixed
// columns: sentBytes and networkTime give "; sentBytes; networkTime", and an empty list adds
// nothing.
std::u16string joinFigures(const std::vector<std::pair<std::u16string, std::u16string>>& figures, bool names) {
    std::u16string out;
    for (const auto& [name, value] : figures) {
        out += u"; ";
        out += names ? name : value;
    }
    return out;
}

}  // namespace

PerformanceCounter::PerformanceCounter() {
    platform::MonotonicTimebase timebase = platform::monotonicTimebase();
    // Relaxed order is enough because each counter stores the same pair and no other data is
    // published through it.
    timebaseNumerator.store(timebase.numerator, std::memory_order_relaxed);
    timebaseDenominator.store(timebase.denominator, std::memory_order_relaxed);
}

// Multiplying before dividing keeps the fraction until the end: 48,000 ticks at 125/3 give
// 6,000,000, then 2,000,000 ns, then 2 ms. Parts of a millisecond are cut off, and a denominator
// of 0 counts as 1. The subtraction is unsigned, so end must not lie before start.
uint64_t PerformanceCounter::calcDifferenceEnd(uint64_t end, uint64_t start) {
    uint64_t denominator = timebaseDenominator.load(std::memory_order_relaxed);
    return (end - start) * timebaseNumerator.load(std::memory_order_relaxed) / (denominator ? denominator : 1) /
           1000000u;
}

// Replaces the step name even when none is given, but leaves the interval type, the attached
// figures and the last stop's results as they are.
void PerformanceCounter::startMeasurement(const std::optional<std::u16string>& stepName) {
    // The clock and the usage are read before the lock is taken, so waiting for another thread
    // does not shift the readings.
    uint64_t now = platform::monotonicTicks();
    auto usage = readUsage();
    platform::MutexLock lock(mutex_);
    isStopped_ = false;
    stepName_ = stepName;
    startTime_ = now;
    if (usage) {
        startUserTime_ = usage->userMs;
        startSystemTime_ = usage->systemMs;
        startMaxMemory_ = usage->peakBytes;
    }
}

// May be called again without a new start; it then measures from the same start readings to the
// new moment. When usage cannot be read, only the elapsed time is renewed and the CPU and memory
// figures stay.
void PerformanceCounter::stopMeasurement() {
    // The clock is read first, which keeps the cost of the usage call and the wait for the lock
    // out of the elapsed time.
    uint64_t now = platform::monotonicTicks();
    auto usage = readUsage();
    platform::MutexLock lock(mutex_);
    isStopped_ = true;
    elapsedTime_ = calcDifferenceEnd(now, startTime_);
    if (usage) {
        // Subtracting as unsigned gives the right difference even when the 32-bit count has
        // wrapped: from 2,147,483,000 to -2,147,483,296 is 1,000 ms. A signed subtraction would
        // overflow there, which is undefined.
        userTime_ = static_cast<int32_t>(static_cast<uint32_t>(usage->userMs) - static_cast<uint32_t>(startUserTime_));
        systemTime_ =
            static_cast<int32_t>(static_cast<uint32_t>(usage->systemMs) - static_cast<uint32_t>(startSystemTime_));
        // This is the peak of the whole process, not the growth during the interval: 157,286,400
        // bytes give 150.0 even if that peak was reached before the start.
        maxMemory_ = static_cast<float>(std::max(usage->peakBytes, startMaxMemory_)) / 1048576.0f;
    }
}

uint64_t PerformanceCounter::elapsedTime() const {
    platform::MutexLock lock(mutex_);
    return elapsedTime_;
}
int32_t PerformanceCounter::userTime() const {
    platform::MutexLock lock(mutex_);
    return userTime_;
}
int32_t PerformanceCounter::systemTime() const {
    platform::MutexLock lock(mutex_);
    return systemTime_;
}
int32_t PerformanceCounter::cpuTime() const {
    platform::MutexLock lock(mutex_);
    // Added as unsigned for the same reason as the differences in stopMeasurement(); both parts
    // are read under one lock, so they belong to the same stop.
    return static_cast<int32_t>(static_cast<uint32_t>(userTime_) + static_cast<uint32_t>(systemTime_));
}
float PerformanceCounter::maxMemory() const {
    platform::MutexLock lock(mutex_);
    return maxMemory_;
}
uint64_t PerformanceCounter::startTime() const {
    platform::MutexLock lock(mutex_);
    return startTime_;
}
std::optional<std::u16string> PerformanceCounter::stepName() const {
    platform::MutexLock lock(mutex_);
    return stepName_;
}
void PerformanceCounter::setStepName(std::optional<std::u16string> name) {
    platform::MutexLock lock(mutex_);
    stepName_ = std::move(name);
}
std::optional<std::u16string> PerformanceCounter::intervalType() const {
    platform::MutexLock lock(mutex_);
    return intervalType_;
}
void PerformanceCounter::setIntervalType(std::optional<std::u16string> type) {
    platform::MutexLock lock(mutex_);
    intervalType_ = std::move(type);
}
bool PerformanceCounter::isStopped() const {
    platform::MutexLock lock(mutex_);
    return isStopped_;
}
// Changes the flag alone: no reading is taken and the results stay as they were.
void PerformanceCounter::setIsStopped(bool stopped) {
    platform::MutexLock lock(mutex_);
    isStopped_ = stopped;
}
std::vector<std::pair<std::u16string, std::u16string>> PerformanceCounter::kpisMap() const {
    platform::MutexLock lock(mutex_);
    return kpis_;
}

// A linear search instead of a sorted map preserves the order of first setting, on which the
// column order of the log lines depends. Names are compared exactly, so a name occurs at most
// once.
void PerformanceCounter::setCounterValue(const std::u16string& name, const std::u16string& value) {
    platform::MutexLock lock(mutex_);
    for (auto& entry : kpis_) {
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    }
    kpis_.emplace_back(name, value);
}

std::optional<std::u16string> PerformanceCounter::getCounterValue(const std::u16string& name) const {
    platform::MutexLock lock(mutex_);
    for (const auto& entry : kpis_) {
        if (entry.first == name)
            return entry.second;
    }
    return std::nullopt;
}

// Later figures move up one place, and a name set again after its removal goes to the end, so its
// column changes.
bool PerformanceCounter::removeCounterValue(const std::u16string& name) {
    platform::MutexLock lock(mutex_);
    auto it = std::find_if(kpis_.begin(), kpis_.end(), [&](const auto& entry) { return entry.first == name; });
    if (it == kpis_.end())
        return false;
    kpis_.erase(it);
    return true;
}

// kpisMap() hands over a copy, so the joining runs without the lock.
std::u16string PerformanceCounter::getSelfDefinedNames() const {
    return joinFigures(kpisMap(), true);
}

std::u16string PerformanceCounter::getSelfDefinedValues() const {
    return joinFigures(kpisMap(), false);
}

std::u16string PerformanceCounter::getIntervalDescriptionAsString() const {
    return u"timeStamp; stepName; intervalType; elapsedTime; cpuTime; maxMemory" + getSelfDefinedNames() + u"\n";
}

std::u16string PerformanceCounter::getIntervalDataAsString() const {
    // The start ticks are written outside the try block, so the line begins with them even when a
    // later step throws.
    std::u16string out = platform::format(u"%llu;", startTime());
    try {
        auto step = stepName();
        auto type = intervalType();
        out += step ? *step : u"Undefined stepName";
        out += u";";
        out += type ? *type : u"Undefined intervalType";
        out += u";";
        std::string locale = detail::currentLocaleIdentifier();
        // With ticks 5000, step "Sync", no interval type, 12 ms, 8 ms and 150 MB, a locale with a
        // decimal point gives "5000;Sync;Undefined intervalType;12;8;150.00".
        out += platform::formatLocalized(locale.c_str(), u"%llu;%ld;%.2f", elapsedTime(), cpuTime(),
                                         static_cast<double>(maxMemory()));
    } catch (const std::exception& e) {
        ZYRSystemLog::log(u"EXCEPTION in getIntervalDataAsString: failed to convert number to string: %@", e.what());
    }
    // Reached after an exception too: the line then holds what was built before it, followed by
    // the figures and the line feed.
    return out + getSelfDefinedValues() + u"\n";
}

std::u16string PerformanceCounter::getUserReadableResult() const {
    auto step = stepName();
    auto type = intervalType();
    std::string locale = detail::currentLocaleIdentifier();
    return u"\n\ntimeStamp: " + getCurrentTime() + u"\nstepName: " + (step ? *step : u"Undefined stepName") +
           u"\nintervalType: " + (type ? *type : u"Undefined intervalType") +
           platform::formatLocalized(locale.c_str(),
                                     u"\nelapsedTime: %llu(ms)\ncpuTime: %ld(ms)\nmaxMemory: %.2f(kB)\n\n",
                                     elapsedTime(), cpuTime(), static_cast<double>(maxMemory()));
}

// Formatted without a locale, unlike the two texts above, so the result does not follow the user's
// settings.
std::u16string PerformanceCounter::shortDescription() const {
    return platform::format(u"elapsed time %llu ms, using %ld ms cpu time, consumed maximum of %.2f MB memory",
                            elapsedTime(), cpuTime(), static_cast<double>(maxMemory()));
}

std::u16string PerformanceCounter::getCurrentTime() {
    return PerformanceLog::getCurrentTime();
}

std::u16string PerformanceLog::getCurrentTime() {
    return platform::formatLocal(platform::Date::now(), u"dd-MM-yyyy HH:mm:ss");
}

// Keeps its own timebase, read once on the first call, and so does not depend on a counter having
// been made. The ticks become a double before the multiplication, which rules out integer
// overflow: 24,000,000 ticks at 125/3 are 1e9 ns, or 1.0 second.
double PerformanceLog::GetCurrentTime() {
    static const platform::MonotonicTimebase timebase = platform::monotonicTimebase();
    return static_cast<double>(platform::monotonicTicks()) * timebase.numerator / timebase.denominator / 1e9;
}

}  // namespace objectlayer
