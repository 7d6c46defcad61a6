// The page pass of the database check: the page map's counters and consistency, every page in use read raw
// through the map, decrypted and verified, and the record directory of every record page. Progress and the
// activity that failed reach a callback. Engine mutex held.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/storage/CVStore.h"

enum CVCheckPhase : uint16_t {
    kCVCheckStart = 1,
    kCVCheckFinished = 2,
    kCVCheckProgress = 10,
    kCVCheckFailed = 100,
    kCVCheckCannotOpen = 101,
    kCVCheckNoConnection = 102,
    kCVCheckStopped = 103,
    kCVCheckMap = 110,
    kCVCheckPage = 111,
    kCVCheckDirectory = 112,
};

constexpr uint32_t kCVCheckPages = 4;
constexpr uint32_t kCVCheckSkipDirectories = 0x8000;

struct CVCheckFinding {
    int kind = 0;  // 0 code, 1 name
    int32_t code = 0;
    std::string name;  // at most 127 characters
};

struct CVCheckStatus {
    uint16_t phase = 0;
    uint8_t stop = 0;
    uint32_t page = 0;
    std::vector<CVCheckFinding> findings;
};

// Returns non-zero to stop the check.
using CVCheckCallback = int (*)(const CVCheckStatus& status, void* context);

// Checks the pages of an open store (flags: kCVCheckPages, kCVCheckSkipDirectories). Findings are posted as
// -305 with their reasons and mark the database damaged; a callback that asks to stop gives -299. Without
// a callback the first failed activity stops the check. True when no error was posted.
[[nodiscard]] bool cvStoreCheck(CVStore* store, uint32_t flags, CVCheckCallback callback, void* context);
