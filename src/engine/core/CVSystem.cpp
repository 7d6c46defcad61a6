/*
 * Wraps the few system calls the engine needs for time, memory figures and files. Two process-wide
 * function pointers choose the source of the clock and of the memory figures, and the system is
 * asked while they are null. The file functions keep no state of their own and work on the
 * descriptor the caller holds.
 */
#include "engine/core/CVSystem.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

namespace {

CVClockFn gClock = nullptr;
CVMemoryFiguresFn gMemoryFigures = nullptr;

void systemMemoryFigures(uint64_t* physical, uint64_t* freeBytes) {
    // sysconf gives -1 for a figure it cannot tell, so a figure that is not positive is reported
    // as 0.
    long pageSize = sysconf(_SC_PAGESIZE);
    long pages = sysconf(_SC_PHYS_PAGES);
    long freePages = sysconf(_SC_AVPHYS_PAGES);
    *physical = pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) : 0;
    *freeBytes = freePages > 0 && pageSize > 0 ? static_cast<uint64_t>(freePages) * static_cast<uint64_t>(pageSize) : 0;
}

}  // namespace

uint32_t cvClockMillis() {
    if (gClock) {
        return gClock();
    }
    timeval now{};
    gettimeofday(&now, nullptr);
    // Only the low 32 bits are kept, so the value wraps about every 49.7 days; 5 s and 250999 us
    // give 5250.
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_usec) / 1000u);
}

CVClockFn cvSetClock(CVClockFn clock) {
    CVClockFn previous = gClock;
    gClock = clock;
    return previous;
}

void cvSystemMemoryInfo(CVMemoryInfo* out) {
    *out = CVMemoryInfo{};
    (gMemoryFigures ? gMemoryFigures : systemMemoryFigures)(&out->physical, &out->freeBytes);
}

CVMemoryFiguresFn cvSetMemoryFigures(CVMemoryFiguresFn figures) {
    CVMemoryFiguresFn previous = gMemoryFigures;
    gMemoryFigures = figures;
    return previous;
}

bool cvFileOpen(const char* path, int* fd, bool readOnly, int* error) {
    int opened = ::open(path, (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (opened < 0) {
        if (error) {
            *error = errno;
        }
        return false;
    }
    *fd = opened;
    return true;
}

void cvFileClose(int fd) {
    ::close(fd);
}

bool cvFileRead(int fd, void* buffer, size_t length, size_t* readOut) {
    size_t done = 0;
    while (done < length) {
        ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, length - done);
        // A signal may interrupt the call before any byte arrives, which is no error; end of file
        // (0) ends the loop with a short count.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (readOut) {
        *readOut = done;
    }
    return done == length;
}

bool cvFileSize(int fd, uint64_t* size) {
    off_t here = ::lseek(fd, 0, SEEK_CUR);
    if (here < 0) {
        return false;
    }
    off_t end = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, here, SEEK_SET);
    if (end < 0) {
        return false;
    }
    *size = static_cast<uint64_t>(end);
    return true;
}
