// CPU time and memory of the whole process (all threads), from getrusage and /proc. Any thread may call.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

struct ProcessResourceUsage {
    int64_t userMicroseconds = 0;    // user CPU time since the process started
    int64_t systemMicroseconds = 0;  // system CPU time since the process started
    uint64_t peakResidentBytes = 0;  // the largest resident set the process has had

    double userSeconds() const { return static_cast<double>(userMicroseconds) / 1e6; }
    double systemSeconds() const { return static_cast<double>(systemMicroseconds) / 1e6; }
};

// One reading of the process's resource usage. When the system call fails, returns nullopt and stores the system
// error number (errno) in *errorNumber when given.
std::optional<ProcessResourceUsage> readProcessResourceUsage(int* errorNumber = nullptr);

struct ProcessCpuTimes {
    double user = 0;    // seconds
    double system = 0;  // seconds
};
// User and system CPU time in seconds; both 0 when they cannot be read.
ProcessCpuTimes processCpuTimes();

// Peak resident set in bytes; 0 when it cannot be read.
uint64_t processPeakResidentBytes();
// Current resident set in bytes (/proc/self/statm); 0 when it cannot be read.
uint64_t processResidentBytes();

}  // namespace platform
