/*
 * Reads the process's CPU times and memory use from getrusage() and /proc/self/statm. The two
 * convenience functions build on the full reading and turn its failure into zeros.
 */
#include "platform/process/ProcessInfo.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>

namespace platform {

namespace {

int64_t microseconds(const timeval& value) {
    // Widened before multiplying so that the product is computed in 64 bits: 2 s and 500,000 µs
    // give 2,500,000.
    return static_cast<int64_t>(value.tv_sec) * 1'000'000 + static_cast<int64_t>(value.tv_usec);
}

}  // namespace

std::optional<ProcessResourceUsage> readProcessResourceUsage(int* errorNumber) {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) {
        if (errorNumber != nullptr) {
            *errorNumber = errno;
        }
        return std::nullopt;
    }
    ProcessResourceUsage result;
    result.userMicroseconds = microseconds(usage.ru_utime);
    result.systemMicroseconds = microseconds(usage.ru_stime);
    // Linux reports ru_maxrss in kilobytes, and updates it lazily: the current size can be a little ahead.
    result.peakResidentBytes = std::max(static_cast<uint64_t>(usage.ru_maxrss) * 1024, processResidentBytes());
    return result;
}

ProcessCpuTimes processCpuTimes() {
    const std::optional<ProcessResourceUsage> usage = readProcessResourceUsage();
    if (!usage) {
        return {};
    }
    return {usage->userSeconds(), usage->systemSeconds()};
}

uint64_t processPeakResidentBytes() {
    const std::optional<ProcessResourceUsage> usage = readProcessResourceUsage();
    return usage ? usage->peakResidentBytes : 0;
}

uint64_t processResidentBytes() {
    // statm: total program size and resident set, in pages.
    std::ifstream statm("/proc/self/statm");
    uint64_t sizePages = 0;
    uint64_t residentPages = 0;
    // A file that could not be opened fails here too. The resulting 0 leaves the peak above to
    // ru_maxrss alone.
    if (!(statm >> sizePages >> residentPages)) {
        return 0;
    }
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf() returns -1 on failure, which the unsigned cast would turn into a huge factor. With
    // 4096-byte pages, 2,500 resident pages give 10,240,000 bytes.
    return pageSize > 0 ? residentPages * static_cast<uint64_t>(pageSize) : 0;
}

}  // namespace platform
