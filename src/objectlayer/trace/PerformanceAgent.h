// PerformanceAgent: measures named intervals inside one interaction step and, when the step ends, appends one
// summary line to the performance log "PerfLog.txt" in the application's documents folder, writes the counters to
// the system log, or both.
//
//     auto agent = PerformanceAgent::create();
//     agent->writeToFile(true, 512);            // file output on, cut beyond 512 KB
//     agent->startInteractionStep(u"open PDV");
//     agent->startInterval(u"EndToEnd");
//     ...
//     agent->stopInteractionStep();             // stops every counter, queues the line
//
// The log file is written on one serial queue, labelled "test", shared by every agent of the process; the line is
// made on the calling thread and the thread never waits for the file. Header and line layout are fixed: 31
// semicolon-separated names and fields (see getHeaderForLogFile and createLogLine). Before an entry is written,
// a file larger than the limit is replaced by the header and the second half of its old content, and the entry is
// then followed by an empty line.
//
// Threads: every operation may be called from any thread; the counter map, the archive and the texts are guarded by
// the agent's mutex, which is never held while the file is written or the system log is called. An agent must be
// held by a std::shared_ptr (the queued write keeps it alive).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "objectlayer/trace/PerformanceCounter.h"
#include "platform/core/Object.h"
#include "platform/dispatch/Mutex.h"

namespace objectlayer {

class PerformanceAgent : public platform::Object {
  public:
    static constexpr const char16_t* kLogFileName = u"PerfLog.txt";

    // init: no counters, both outputs off, limit 0, counters active.
    PerformanceAgent();
    static std::shared_ptr<PerformanceAgent> create() { return std::make_shared<PerformanceAgent>(); }
    // The process-wide shared agent, made on the first call.
    static std::shared_ptr<PerformanceAgent> performanceAgent();

    // Sets the step name; nothing else.
    void startInteractionStep(const std::optional<std::u16string>& name);
    // Stops every running counter, then queues the log line (file output) and writes the counters and the archive
    // to the system log (console output). Nothing is reset.
    void stopInteractionStep();

    // Starts the interval's counter; a running one restarts in place, a stopped one moves to the archive and a new
    // counter takes its place. Nothing while deactivated.
    void startInterval(const std::u16string& name);
    // Stops the interval's counter; nothing when there is none or while deactivated.
    void stopInterval(const std::u16string& name);
    void stopAllCounters();

    // File output on or off; the limit in kilobytes (× 1,024 bytes).
    void writeToFile(bool enabled, int32_t kilobytes);
    void writeToConsole(bool enabled);
    void enablePerformanceCounter();
    void disablePerformanceCounter();

    // The current counter of the name, or nullptr.
    std::shared_ptr<PerformanceCounter> getInterval(const std::u16string& name) const;
    std::optional<std::u16string> getIntervalDescriptionAsString(const std::u16string& name) const;
    std::optional<std::u16string> getIntervalDataAsString(const std::u16string& name) const;

    // The log file's header line, without line feed.
    static std::u16string getHeaderForLogFile();
    // The step's summary line, without line feed; fills the network texts first.
    std::u16string createLogLine();
    std::u16string getMeasuredDataAsString() const;
    static std::u16string getMeasuredDataAsStringDescription();

    // The counter's figure; 0 without a counter of that name.
    uint64_t elapsedTimeOfCounter(const std::u16string& name) const;
    int32_t cpuTimeOfCounter(const std::u16string& name) const;
    float maxMemoryOfCounter(const std::u16string& name) const;

    // Sets the six network texts from the first counter (in map order) that has a figure other than "0"; true
    // when one was found, otherwise all six are "0".
    bool checkHttpRquestValues();

    // Writes the entry (ending in a line feed) to the log file, cutting the file first when it is over the limit.
    // Runs on the calling thread; stopInteractionStep queues it on the shared queue.
    void saveEntryToFile(const std::u16string& entry);
    // The second half of the file: bytes [n/2, n/2 + n/2), or nullopt.
    static std::optional<std::vector<uint8_t>> getHalfFile(const std::filesystem::path& path, int32_t fileSize);
    // Appends the counter to the archive.
    void addToStoppedCounters(std::shared_ptr<PerformanceCounter> counter);

    // The log file's path: the documents folder and "PerfLog.txt".
    static std::filesystem::path logFilePath();
    // Waits until every write queued so far on the shared queue has run. For tests and orderly shutdown.
    static void waitForQueuedWrites();

    bool useLogFile() const;
    void setUseLogFile(bool value);
    bool useLogConsole() const;
    void setUseLogConsole(bool value);
    int32_t logFileSize() const;
    void setLogFileSize(int32_t bytes);
    bool counterIsDeactivated() const;
    void setCounterIsDeactivated(bool value);
    std::vector<std::shared_ptr<PerformanceCounter>> countersWithSameName() const;
    std::optional<std::u16string> stepName() const;
    void setStepName(std::optional<std::u16string> name);
    // Interval names and counters in the order the names were first put in.
    std::vector<std::pair<std::u16string, std::shared_ptr<PerformanceCounter>>> counters() const;
    std::u16string sentBytes() const;
    std::u16string receivedBytes() const;
    std::u16string networkTime() const;
    std::u16string roundTrips() const;
    std::u16string totalBytes() const;
    std::u16string memAllocated() const;

  private:
    std::shared_ptr<PerformanceCounter> findLocked(const std::u16string& name) const KOLVAET_REQUIRES(mutex_);

    mutable platform::Mutex mutex_;
    bool useLogFile_ KOLVAET_GUARDED_BY(mutex_) = false;
    bool useLogConsole_ KOLVAET_GUARDED_BY(mutex_) = false;
    int32_t logFileSize_ KOLVAET_GUARDED_BY(mutex_) = 0;
    bool counterIsDeactivated_ KOLVAET_GUARDED_BY(mutex_) = false;
    std::vector<std::shared_ptr<PerformanceCounter>> countersWithSameName_ KOLVAET_GUARDED_BY(mutex_);
    std::optional<std::u16string> stepName_ KOLVAET_GUARDED_BY(mutex_);
    std::vector<std::pair<std::u16string, std::shared_ptr<PerformanceCounter>>> counters_ KOLVAET_GUARDED_BY(mutex_);
    std::u16string sentBytes_ KOLVAET_GUARDED_BY(mutex_);
    std::u16string receivedBytes_ KOLVAET_GUARDED_BY(mutex_);
    std::u16string networkTime_ KOLVAET_GUARDED_BY(mutex_);
    std::u16string roundTrips_ KOLVAET_GUARDED_BY(mutex_);
    std::u16string totalBytes_ KOLVAET_GUARDED_BY(mutex_);
    std::u16string memAllocated_ KOLVAET_GUARDED_BY(mutex_);
};

// Reads up to `size` bytes of the file from `offset`; nullopt when the file cannot be opened. A range beyond the
// end of the file comes back shorter.
std::optional<std::vector<uint8_t>> dataWithContentsOfFile(const std::filesystem::path& path, int64_t offset,
                                                           uint32_t size);

}  // namespace objectlayer
