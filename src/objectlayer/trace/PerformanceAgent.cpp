/*
 * Times named intervals with counters and reports them when an interaction step ends.
 * startInterval() fills an ordered list of current counters, and stopped ones that are started
 * again move to an archive. stopInteractionStep() stops the counters, builds the summary line on
 * the calling thread and hands it to a process-wide serial queue, where saveEntryToFile() redacts
 * it, trims the file if needed and appends. Set the step name before starting intervals, because a
 * counter receives the name when it starts.
 */
#include "objectlayer/trace/PerformanceAgent.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <mutex>

#include "objectlayer/trace/ZYRSystemLog.h"
#include "platform/core/Format.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/files/ApplicationHome.h"
#include "platform/files/FileSystem.h"
#include "platform/text/Redaction.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

// The summary lines look counters up by these exact names. An interval started under another
// spelling is still measured, but its columns here show 0.
constexpr const char16_t* kEndToEnd = u"EndToEnd";
constexpr const char16_t* kHttpRequest = u"HttpRequest";
constexpr const char16_t* kUnzip = u"Unzip";
constexpr const char16_t* kParsing = u"Parsing";

// One queue serves every agent, so the size check, trim and append of one queued entry finish
// before the next entry begins. Separate queues could interleave these steps on the same file.
platform::SerialQueue& logQueue() {
    static platform::SerialQueue queue("test");
    return queue;
}

std::u16string pathText(const std::filesystem::path& path) {
    return platform::u16(path.string());
}

}  // namespace

// The buffer is made at full size and then shrunk to what was read: offset 8 and size 5 on a
// 10-byte file give 2 bytes. A negative offset or a failed seek gives an empty vector, not
// nullopt; nullopt is kept for a file that does not open.
std::optional<std::vector<uint8_t>> dataWithContentsOfFile(const std::filesystem::path& path, int64_t offset,
                                                           uint32_t size) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    std::vector<uint8_t> buffer(size);
    size_t read = 0;
    if (offset >= 0 && std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0)
        read = std::fread(buffer.data(), 1, buffer.size(), file);
    std::fclose(file);
    buffer.resize(read);
    return buffer;
}

PerformanceAgent::PerformanceAgent() {
    // Statics are destroyed in reverse order of construction. Making the queue inside the
    // constructor means the shared agent of performanceAgent() is destroyed before the queue it
    // uses.
    logQueue();  // the shared queue exists before the first agent is used
}

std::shared_ptr<PerformanceAgent> PerformanceAgent::performanceAgent() {
    static std::shared_ptr<PerformanceAgent> shared = create();
    return shared;
}

// The caller must hold mutex_. startInterval() keeps one entry per name, so the first match is the
// sole one.
std::shared_ptr<PerformanceCounter> PerformanceAgent::findLocked(const std::u16string& name) const {
    for (const auto& [key, counter] : counters_) {
        if (key == name)
            return counter;
    }
    return nullptr;
}

// Counters that are already running keep the step name they were started with until
// startInterval() is called for them again.
void PerformanceAgent::startInteractionStep(const std::optional<std::u16string>& name) {
    setStepName(name);
}

void PerformanceAgent::startInterval(const std::u16string& name) {
    std::shared_ptr<PerformanceCounter> counter;
    std::optional<std::u16string> step;
    {
        // The flag, the step name and the list are handled under one lock, so two threads starting
        // the same new name cannot both add a counter.
        platform::MutexLock lock(mutex_);
        if (counterIsDeactivated_)
            return;
        step = stepName_;
        auto it = std::find_if(counters_.begin(), counters_.end(), [&](const auto& e) { return e.first == name; });
        // Starting "Parsing", stopping it and starting it again leaves the first counter in the
        // archive with its figures, and a new one at the end of the list. A counter that is still
        // running is reused and not archived.
        if (it != counters_.end() && it->second->isStopped()) {
            countersWithSameName_.push_back(it->second);
            counters_.erase(it);
            // erase() invalidates the iterator; setting it to the new end also leads into the
            // creation branch below.
            it = counters_.end();
        }
        if (it == counters_.end()) {
            counter = PerformanceCounter::create();
            counter->setStepName(step);
            counter->setIntervalType(name);
            counters_.emplace_back(name, counter);
        } else {
            counter = it->second;
        }
    }
    // Runs after the lock is released, so the counter's own work does not hold up other threads
    // that use the agent. The local shared_ptr keeps the counter alive meanwhile.
    counter->startMeasurement(step);
}

void PerformanceAgent::stopInterval(const std::u16string& name) {
    std::shared_ptr<PerformanceCounter> counter;
    {
        platform::MutexLock lock(mutex_);
        if (counterIsDeactivated_)
            return;
        counter = findLocked(name);
    }
    if (counter)
        counter->stopMeasurement();
}

// Walks a copy of the list, so mutex_ is free while counters stop. The deactivation flag is not
// consulted: counters started before disablePerformanceCounter() are still stopped at the end of
// the step.
void PerformanceAgent::stopAllCounters() {
    for (const auto& [name, counter] : counters()) {
        if (!counter->isStopped())
            counter->stopMeasurement();
    }
}

void PerformanceAgent::stopInteractionStep() {
    // Must come first, since the line and the console output below read the counters' figures.
    stopAllCounters();
    if (useLogFile()) {
        // Built before queueing, so the line holds this step's name and figures even if the next
        // step starts before the queue gets to it.
        std::u16string line = createLogLine() + u"\n";
        // The captured pointer keeps the agent alive until the write has run. shared_from_this()
        // throws std::bad_weak_ptr when no shared_ptr owns the agent.
        auto self = std::static_pointer_cast<PerformanceAgent>(shared_from_this());
        logQueue().async([self, line] { self->saveEntryToFile(line); });
    }
    if (useLogConsole()) {
        // Snapshots: the maps may change while the lines are written.
        auto current = counters();
        // The description is written once, ahead of the first data line. With no current counters
        // it is left out, and archived counters are written without it.
        bool first = true;
        for (const auto& [name, counter] : current) {
            if (first)
                ZYRSystemLog::write(counter->getIntervalDescriptionAsString());
            first = false;
            ZYRSystemLog::write(counter->getIntervalDataAsString());
        }
        for (const auto& counter : countersWithSameName())
            ZYRSystemLog::write(counter->getIntervalDataAsString());
    }
}

void PerformanceAgent::writeToFile(bool enabled, int32_t kilobytes) {
    platform::MutexLock lock(mutex_);
    useLogFile_ = enabled;
    // The product is formed in unsigned arithmetic, where overflow wraps instead of being
    // undefined. 512 gives 524,288 bytes; 2,097,151 is the largest count whose product still fits
    // int32_t.
    logFileSize_ = static_cast<int32_t>(static_cast<uint32_t>(kilobytes) * 1024u);
}

void PerformanceAgent::writeToConsole(bool enabled) {
    setUseLogConsole(enabled);
}

void PerformanceAgent::enablePerformanceCounter() {
    setCounterIsDeactivated(false);
}

// Sets the flag and nothing more: existing counters stay in the list and running ones keep
// running, while startInterval() and stopInterval() return at once.
void PerformanceAgent::disablePerformanceCounter() {
    setCounterIsDeactivated(true);
}

// Archived counters are not searched, so a restarted interval answers with its latest counter.
std::shared_ptr<PerformanceCounter> PerformanceAgent::getInterval(const std::u16string& name) const {
    platform::MutexLock lock(mutex_);
    return findLocked(name);
}

std::optional<std::u16string> PerformanceAgent::getIntervalDescriptionAsString(const std::u16string& name) const {
    auto counter = getInterval(name);
    return counter ? std::optional(counter->getIntervalDescriptionAsString()) : std::nullopt;
}

std::optional<std::u16string> PerformanceAgent::getIntervalDataAsString(const std::u16string& name) const {
    auto counter = getInterval(name);
    return counter ? std::optional(counter->getIntervalDataAsString()) : std::nullopt;
}

// The column order is tied to the format string in createLogLine(); a column added, removed or
// moved here needs the same change there.
std::u16string PerformanceAgent::getHeaderForLogFile() {
    return u"timestamp; interactionName; totalTime; networkTime; requestTime; responseTime; unzipTime; "
           u"parsingTime; renderingTime; totalCpuTime; unzipCpuTime; parsingCpuTime; renderingTime; requestType; "
           u"roundTrips; totalBytes; sentBytes; receivedBytes; totalPackets;sentPackets; receivedPackets; "
           u"memAllocated; memMax; networkType; signalStrength; provider; batteryLevel; deviceType; deviceId; "
           u"otherKPIs; comments";
}

std::u16string PerformanceAgent::createLogLine() {
    std::u16string timestamp = PerformanceLog::getCurrentTime();
    uint64_t totalTime = elapsedTimeOfCounter(kEndToEnd);
    uint64_t requestTime = elapsedTimeOfCounter(kHttpRequest);
    uint64_t unzipTime = elapsedTimeOfCounter(kUnzip);
    uint64_t parsingTime = elapsedTimeOfCounter(kParsing);
    int32_t totalCpu = cpuTimeOfCounter(kEndToEnd);
    int32_t unzipCpu = cpuTimeOfCounter(kUnzip);
    int32_t parsingCpu = cpuTimeOfCounter(kParsing);
    float memMax = maxMemoryOfCounter(kEndToEnd);
    // Must run before the format call, whose networkTime(), roundTrips(), byte and memAllocated()
    // arguments read the members that it sets.
    checkHttpRquestValues();
    // Fills the responseTime and renderingTime columns, for which no counter is read. It is 64
    // bits wide to match %llu.
    const uint64_t zero = 0;
    return platform::format(
        u"%@; %@; %llu; %@; %llu; %llu; %llu; %llu; %llu; %ld; %ld; %ld; %ld; ; %@; %@; %@; %@; 0; 0; 0; %@; "
        u"%.2f;;;;;iOS;iOS;;",
        timestamp, stepName(), totalTime, networkTime(), requestTime, zero, unzipTime, parsingTime, zero, totalCpu,
        unzipCpu, parsingCpu, 0, roundTrips(), totalBytes(), sentBytes(), receivedBytes(), memAllocated(),
        static_cast<double>(memMax));
}

// Ten comma-separated fields in the order of getMeasuredDataAsStringDescription(). Unlike
// createLogLine() it leaves the network texts alone, which is why it can be const.
std::u16string PerformanceAgent::getMeasuredDataAsString() const {
    return platform::format(u"%@, %@, %llu, %llu, %llu, %llu, %ld, %ld, %ld, %.2f", PerformanceLog::getCurrentTime(),
                            stepName(), elapsedTimeOfCounter(kEndToEnd), elapsedTimeOfCounter(kHttpRequest),
                            elapsedTimeOfCounter(kUnzip), elapsedTimeOfCounter(kParsing), cpuTimeOfCounter(kEndToEnd),
                            cpuTimeOfCounter(kUnzip), cpuTimeOfCounter(kParsing),
                            static_cast<double>(maxMemoryOfCounter(kEndToEnd)));
}

std::u16string PerformanceAgent::getMeasuredDataAsStringDescription() {
    return u"timeStamp, stepName, totalTime, requestTime, unzipTime, parsingTime, totalCpuTime, unzipCpuTime, "
           u"parsingCpuTime, maxMemory";
}

uint64_t PerformanceAgent::elapsedTimeOfCounter(const std::u16string& name) const {
    auto counter = getInterval(name);
    return counter ? counter->elapsedTime() : 0;
}

int32_t PerformanceAgent::cpuTimeOfCounter(const std::u16string& name) const {
    auto counter = getInterval(name);
    return counter ? counter->cpuTime() : 0;
}

float PerformanceAgent::maxMemoryOfCounter(const std::u16string& name) const {
    auto counter = getInterval(name);
    return counter ? counter->maxMemory() : 0.0f;
}

bool PerformanceAgent::checkHttpRquestValues() {
    // The order is a contract with the assignments at the end, which pick the values by index.
    static const std::u16string kNames[6] = {u"sentBytes",  u"receivedBytes", u"networkTime",
                                             u"roundTrips", u"totalBytes",    u"memAllocated"};
    std::u16string values[6] = {u"0", u"0", u"0", u"0", u"0", u"0"};
    bool found = false;
    for (const auto& [name, counter] : counters()) {
        // All six values are overwritten for each counter, so figures of different counters are
        // not mixed or added up. If the first counter has only zeros and the second has sentBytes
        // "120", the result is "120" and five times "0"; a third counter is not looked at.
        for (int i = 0; i < 6; ++i)
            values[i] = counter->getCounterValue(kNames[i]).value_or(u"0");
        // The comparison is on text, so an empty string or "0.0" also counts as a figure.
        if (std::any_of(std::begin(values), std::end(values), [](const auto& v) { return v != u"0"; })) {
            found = true;
            break;
        }
    }
    if (!found) {
        const std::u16string zero(1, u'0');
        for (auto& v : values)
            v = zero;
    }
    // Taken this late because counters() above locks mutex_ itself. The six texts are replaced
    // under one lock, so another thread cannot store its own set in between.
    platform::MutexLock lock(mutex_);
    sentBytes_ = values[0];
    receivedBytes_ = values[1];
    networkTime_ = values[2];
    roundTrips_ = values[3];
    totalBytes_ = values[4];
    memAllocated_ = values[5];
    return found;
}

// saveEntryToFile() builds the same path from its own folder variable, so a new name or folder has
// to be changed in both places.
std::filesystem::path PerformanceAgent::logFilePath() {
    return platform::ApplicationHome::documents() / "PerfLog.txt";
}

void PerformanceAgent::waitForQueuedWrites() {
    // The queue is serial, so the empty task runs after the writes queued before it, and sync()
    // returns once it has run.
    logQueue().sync([] {});
}

void PerformanceAgent::saveEntryToFile(const std::u16string& entry) {
    platform::FileSystem& fs = platform::FileSystem::real();
    std::filesystem::path folder = platform::ApplicationHome::documents();
    if (!fs.isDirectory(folder)) {
        // A failure is logged but does not end the method; the write below is still tried and logs
        // its own error.
        if (fs.createDirectory(folder, false)) {
            ZYRSystemLog::log(u"Failed to create documents directory %@. Logging to PerfLog.txt will not work!",
                              pathText(folder));
        }
    }
    std::filesystem::path path = folder / "PerfLog.txt";
    std::string header = platform::u8(getHeaderForLogFile()) + "\n";
    // The file is uploaded with the device's logs.
    std::string text = platform::u8(platform::redact(entry));

    // A new file gets the header and the first entry in a single write, and the size limit is not
    // looked at.
    if (!fs.exists(path)) {
        if (std::error_code error = fs.writeAtomically(path, header + text, {})) {
            ZYRSystemLog::log(u"Failed to write into logfile %@ : %@", pathText(path), error.message());
        }
        return;
    }

    std::uintmax_t sizeOnDisk = 0;
    int32_t size = 0;
    // A failed size query leaves `size` at 0, so with a limit of 0 or more the file counts as
    // small and the entry is simply appended.
    if (!fs.size(path, sizeOnDisk)) {
        ZYRSystemLog::log(u"\nLogFile: %@   File size: %@ b", pathText(path), std::to_string(sizeOnDisk));
        // Capped before the cast, so a file beyond 2 GB gives INT32_MAX and not a negative size
        // that would pass as small.
        size = static_cast<int32_t>(std::min<std::uintmax_t>(sizeOnDisk, INT32_MAX));
    }
    // With a limit of 524,288, a file of 600,000 bytes becomes the header plus its bytes 300,000
    // to 599,999; the cut goes by bytes, not by lines. The size is tested before the entry is
    // added, so the file may pass the limit by that entry until the next write. With the initial
    // limit of 0, a file of 1 byte or more is trimmed on every write.
    if (size > logFileSize()) {
        std::string content = header;
        // Without a readable half, the file is rewritten with the header alone and the old entries
        // are dropped.
        if (auto half = getHalfFile(path, size))
            content.append(half->begin(), half->end());
        if (std::error_code error = fs.writeAtomically(path, content, {}))
            ZYRSystemLog::log(u"Failed to write into logfile %@ : %@", pathText(path), error.message());
        text += "\n";
    }
    if (std::error_code error = fs.append(path, text))
        ZYRSystemLog::log(u"Failed to write into logfile %@ : %@", pathText(path), error.message());
}

// Allocating the buffer can throw; the catch turns that into nullopt, so the caller can carry on
// with its entry. A negative size asks for 0 bytes.
std::optional<std::vector<uint8_t>> PerformanceAgent::getHalfFile(const std::filesystem::path& path, int32_t fileSize) {
    int32_t half = fileSize / 2;
    try {
        return dataWithContentsOfFile(path, half, static_cast<uint32_t>(half < 0 ? 0 : half));
    } catch (const std::exception& e) {
        ZYRSystemLog::log(u"getHalfFile failed: %@", e.what());
        return std::nullopt;
    }
}

// Archived counters appear in the console output but not in the log line, which reads the current
// list.
void PerformanceAgent::addToStoppedCounters(std::shared_ptr<PerformanceCounter> counter) {
    platform::MutexLock lock(mutex_);
    countersWithSameName_.push_back(std::move(counter));
}

bool PerformanceAgent::useLogFile() const {
    platform::MutexLock lock(mutex_);
    return useLogFile_;
}
void PerformanceAgent::setUseLogFile(bool value) {
    platform::MutexLock lock(mutex_);
    useLogFile_ = value;
}
bool PerformanceAgent::useLogConsole() const {
    platform::MutexLock lock(mutex_);
    return useLogConsole_;
}
void PerformanceAgent::setUseLogConsole(bool value) {
    platform::MutexLock lock(mutex_);
    useLogConsole_ = value;
}
int32_t PerformanceAgent::logFileSize() const {
    platform::MutexLock lock(mutex_);
    return logFileSize_;
}
// Takes bytes, whereas writeToFile() takes kilobytes; both set the same limit.
void PerformanceAgent::setLogFileSize(int32_t bytes) {
    platform::MutexLock lock(mutex_);
    logFileSize_ = bytes;
}
bool PerformanceAgent::counterIsDeactivated() const {
    platform::MutexLock lock(mutex_);
    return counterIsDeactivated_;
}
void PerformanceAgent::setCounterIsDeactivated(bool value) {
    platform::MutexLock lock(mutex_);
    counterIsDeactivated_ = value;
}
// Returned by value because the lock ends with the call. The list is a snapshot, but the counters
// in it are shared, so their figures can still change.
std::vector<std::shared_ptr<PerformanceCounter>> PerformanceAgent::countersWithSameName() const {
    platform::MutexLock lock(mutex_);
    return countersWithSameName_;
}
std::optional<std::u16string> PerformanceAgent::stepName() const {
    platform::MutexLock lock(mutex_);
    return stepName_;
}
void PerformanceAgent::setStepName(std::optional<std::u16string> name) {
    platform::MutexLock lock(mutex_);
    stepName_ = std::move(name);
}
std::vector<std::pair<std::u16string, std::shared_ptr<PerformanceCounter>>> PerformanceAgent::counters() const {
    platform::MutexLock lock(mutex_);
    return counters_;
}
// This and the five other network texts stay empty until checkHttpRquestValues() has run, directly
// or through createLogLine(). Each getter locks on its own, so a run between two calls can give
// texts from different runs.
std::u16string PerformanceAgent::sentBytes() const {
    platform::MutexLock lock(mutex_);
    return sentBytes_;
}
std::u16string PerformanceAgent::receivedBytes() const {
    platform::MutexLock lock(mutex_);
    return receivedBytes_;
}
std::u16string PerformanceAgent::networkTime() const {
    platform::MutexLock lock(mutex_);
    return networkTime_;
}
std::u16string PerformanceAgent::roundTrips() const {
    platform::MutexLock lock(mutex_);
    return roundTrips_;
}
std::u16string PerformanceAgent::totalBytes() const {
    platform::MutexLock lock(mutex_);
    return totalBytes_;
}
std::u16string PerformanceAgent::memAllocated() const {
    platform::MutexLock lock(mutex_);
    return memAllocated_;
}

}  // namespace objectlayer
