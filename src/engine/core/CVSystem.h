// Operating-system services of the engine: the millisecond clock, memory figures and thin file wrappers.
// The clock and the memory figures can be replaced, so that tests choose "now" and the device's memory.
#pragma once

#include <cstddef>
#include <cstdint>

// Wall-clock seconds * 1000 + microseconds / 1000, as a wrapping u32. Any thread.
uint32_t cvClockMillis();
using CVClockFn = uint32_t (*)();
// Replaces the clock (null restores the system clock); returns the previous replacement or null.
CVClockFn cvSetClock(CVClockFn clock);

constexpr uint64_t kCVMemoryReserve = 0x500000;    // 5 MiB kept free for the system
constexpr uint64_t kCVCacheParamMin = 256 * 1024;  // bounds of the cache size parameters
constexpr uint64_t kCVCacheParamMax = 256 * 1024 * 1024;

struct CVMemoryInfo {
    uint64_t physical = 0;   // physical memory size
    uint64_t freeBytes = 0;  // free pages * page size
    uint64_t reserve = kCVMemoryReserve;
    uint64_t paramMin = kCVCacheParamMin;
    uint64_t paramMax = kCVCacheParamMax;
};
// Fills out from the memory-figure source (the system's by default).
void cvSystemMemoryInfo(CVMemoryInfo* out);
using CVMemoryFiguresFn = void (*)(uint64_t* physical, uint64_t* freeBytes);
// Replaces the memory figures (null restores the system's); returns the previous replacement or null.
CVMemoryFiguresFn cvSetMemoryFigures(CVMemoryFiguresFn figures);

// Opens read-write (or read-only), never creating. On failure returns false with errno in *error.
[[nodiscard]] bool cvFileOpen(const char* path, int* fd, bool readOnly, int* error);
void cvFileClose(int fd);
// True only when exactly length bytes were read; *readOut gets the count read.
[[nodiscard]] bool cvFileRead(int fd, void* buffer, size_t length, size_t* readOut);
// Seeks to the end and back to where it was.
[[nodiscard]] bool cvFileSize(int fd, uint64_t* size);
