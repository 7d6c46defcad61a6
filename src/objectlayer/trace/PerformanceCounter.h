// PerformanceCounter: one measured interval: wall-clock time, CPU time and peak memory of the whole process between
// startMeasurement() and stopMeasurement(), and a map of named figures ("sentBytes", "networkTime" ...) that callers
// attach as decimal texts.
//
// Elapsed, CPU and memory figures are 0 until the counter is first stopped; a counter started again keeps its last
// stop values until it is stopped again.
//
// Threads: every operation may be called from any thread; one mutex per counter guards its fields (the figures are
// written by the HTTP callbacks while another thread writes the step's log line).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Object.h"
#include "platform/dispatch/Mutex.h"

namespace objectlayer {

class PerformanceCounter : public platform::Object {
  public:
    // init: reads the clock's timebase; not stopped; no figures.
    PerformanceCounter();
    static std::shared_ptr<PerformanceCounter> create() { return std::make_shared<PerformanceCounter>(); }

    // Starts (or restarts) the measurement for the step: takes the clock and the process's CPU times and peak
    // memory. When the resource usage cannot be read, writes "Failed to call rusage %d" to the system log and keeps
    // the earlier CPU and memory start readings.
    void startMeasurement(const std::optional<std::u16string>& stepName);
    // Stops it: elapsed milliseconds, CPU milliseconds spent, and the larger peak memory in MB (bytes / 1,048,576).
    void stopMeasurement();

    // (end - start) ticks in milliseconds: × numerator ÷ denominator ÷ 1,000,000 in unsigned 64-bit arithmetic.
    static uint64_t calcDifferenceEnd(uint64_t end, uint64_t start);

    uint64_t elapsedTime() const;
    int32_t userTime() const;
    int32_t systemTime() const;
    // userTime() + systemTime().
    int32_t cpuTime() const;
    float maxMemory() const;
    uint64_t startTime() const;
    std::optional<std::u16string> stepName() const;
    void setStepName(std::optional<std::u16string> name);
    std::optional<std::u16string> intervalType() const;
    void setIntervalType(std::optional<std::u16string> type);
    bool isStopped() const;
    void setIsStopped(bool stopped);
    // A copy of the figures, in the order they were first set.
    std::vector<std::pair<std::u16string, std::u16string>> kpisMap() const;

    // Stores the value under the name, replacing an earlier one (which keeps its place).
    void setCounterValue(const std::u16string& name, const std::u16string& value);
    std::optional<std::u16string> getCounterValue(const std::u16string& name) const;
    // Removes the figure; returns whether there was one.
    bool removeCounterValue(const std::u16string& name);

    // "" followed by "; name" for each figure, in the map's order.
    std::u16string getSelfDefinedNames() const;
    // The same with the values.
    std::u16string getSelfDefinedValues() const;
    // "timeStamp; stepName; intervalType; elapsedTime; cpuTime; maxMemory", the figure names and a line feed.
    std::u16string getIntervalDescriptionAsString() const;
    // "startTicks;step;interval;elapsed;cpu;maxMemory", the figure values and a line feed; the three figures in the
    // current locale's decimal form. Absent names read "Undefined stepName" and "Undefined intervalType".
    std::u16string getIntervalDataAsString() const;
    // A block of lines for a person.
    std::u16string getUserReadableResult() const;
    // "elapsed time %llu ms, using %ld ms cpu time, consumed maximum of %.2f MB memory".
    std::u16string shortDescription() const;
    // The time stamp of PerformanceLog::getCurrentTime().
    static std::u16string getCurrentTime();

  private:
    mutable platform::Mutex mutex_;
    uint64_t startTime_ KOLVAET_GUARDED_BY(mutex_) = 0;
    int32_t startUserTime_ KOLVAET_GUARDED_BY(mutex_) = 0;
    int32_t startSystemTime_ KOLVAET_GUARDED_BY(mutex_) = 0;
    int64_t startMaxMemory_ KOLVAET_GUARDED_BY(mutex_) = 0;
    uint64_t elapsedTime_ KOLVAET_GUARDED_BY(mutex_) = 0;
    int32_t userTime_ KOLVAET_GUARDED_BY(mutex_) = 0;
    int32_t systemTime_ KOLVAET_GUARDED_BY(mutex_) = 0;
    float maxMemory_ KOLVAET_GUARDED_BY(mutex_) = 0;
    std::optional<std::u16string> stepName_ KOLVAET_GUARDED_BY(mutex_);
    std::optional<std::u16string> intervalType_ KOLVAET_GUARDED_BY(mutex_);
    bool isStopped_ KOLVAET_GUARDED_BY(mutex_) = false;
    std::vector<std::pair<std::u16string, std::u16string>> kpis_ KOLVAET_GUARDED_BY(mutex_);
};

// PerformanceLog: the time stamps of the performance log.
class PerformanceLog {
  public:
    // The current time as "dd-MM-yyyy HH:mm:ss" in the device's time zone.
    static std::u16string getCurrentTime();
    // Seconds since an arbitrary fixed point of the monotonic clock.
    static double GetCurrentTime();
};

}  // namespace objectlayer
