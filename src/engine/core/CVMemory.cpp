/*
 * Hands out heap blocks that may carry a hidden size header, carves aligned pieces from a caller's
 * pool, and copies or wipes bytes. The total that cvAlloc stores in front of a sized block is what
 * cvFree later reads to know how much to wipe, so both calls must agree on that flag. The checked
 * variants add an error post when the system has no memory.
 */
#include "engine/core/CVMemory.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/CVErrorPost.h"

namespace {
constexpr size_t kHeader = 16;
constexpr size_t kBounce = 2048;
}  // namespace

void cvWipe(void* block, size_t n) {
    volatile uint8_t* p = static_cast<volatile uint8_t*>(block);
    while (n--) {
        *p++ = 0;
    }
}

void* cvAlloc(size_t size, unsigned flags) {
    size_t total = size;
    if (flags & kCVAllocSized) {
        // Tested before the sum below, which could otherwise wrap to a small total and yield a
        // block shorter than asked for.
        if (size > SIZE_MAX - kHeader - 3) {
            return nullptr;
        }
        total = (size + kHeader + 3) & ~static_cast<size_t>(3);
    }
    // A request for 0 bytes asks the system for 1, so a null result means failure alone.
    void* raw = (flags & kCVAllocZero) ? std::calloc(1, total ? total : 1) : std::malloc(total ? total : 1);
    if (!raw) {
        return nullptr;
    }
    if (!(flags & kCVAllocSized)) {
        return raw;
    }
    std::memcpy(raw, &total, sizeof total);
    return static_cast<uint8_t*>(raw) + kHeader;
}

void cvFree(void* block, unsigned flags) {
    if (!block) {
        return;
    }
    if (flags & kCVAllocSized) {
        uint8_t* raw = static_cast<uint8_t*>(block) - kHeader;
        size_t total;
        std::memcpy(&total, raw, sizeof total);
        cvWipe(raw, total);
        std::free(raw);
        return;
    }
    std::free(block);
}

void* cvAllocChecked(size_t size, unsigned flags) {
    void* block = cvAlloc(size, flags);
    if (!block) {
        cvSetError(kCVErrOutOfMemory);
    }
    return block;
}

void* cvReallocChecked(void* block, size_t size) {
    if (size == 0) {
        std::free(block);
        return nullptr;
    }
    // On failure the old block stays allocated and still belongs to the caller.
    void* grown = std::realloc(block, size);
    if (!grown) {
        cvSetError(kCVErrOutOfMemory);
    }
    return grown;
}

void* cvAllocAligned(size_t alignment, size_t size, uint8_t** poolCursor, size_t* poolRemaining) {
    uintptr_t at = reinterpret_cast<uintptr_t>(*poolCursor);
    // Cursor 0x1003 with alignment 8 gives 0x100A, masked to 0x1008, so 5 bytes are skipped.
    uintptr_t aligned = (at + alignment - 1) & ~(static_cast<uintptr_t>(alignment) - 1);
    size_t skip = aligned - at;
    // Subtracting after the first test keeps the unsigned difference from wrapping; on failure the
    // pool is unchanged.
    if (skip > *poolRemaining || size > *poolRemaining - skip) {
        return nullptr;
    }
    *poolCursor += skip + size;
    *poolRemaining -= skip + size;
    return reinterpret_cast<void*>(aligned);
}

void cvMemMove(void* destination, const void* source, size_t length) {
    uint8_t bounce[kBounce];
    uint8_t* to = static_cast<uint8_t*>(destination);
    const uint8_t* from = static_cast<const uint8_t*>(source);
    if (to == from || length == 0) {
        return;
    }
    if (to < from) {  // moving down: copy from the front
        for (size_t done = 0; done < length;) {
            size_t n = length - done < kBounce ? length - done : kBounce;
            std::memcpy(bounce, from + done, n);
            std::memcpy(to + done, bounce, n);
            done += n;
        }
    } else {  // moving up: copy from the end
        // 5000 bytes go as offsets 2952 to 4999, 904 to 2951, then 0 to 903, so no source byte is
        // overwritten before it is read.
        for (size_t left = length; left > 0;) {
            size_t n = left < kBounce ? left : kBounce;
            left -= n;
            std::memcpy(bounce, from + left, n);
            std::memcpy(to + left, bounce, n);
        }
    }
}
