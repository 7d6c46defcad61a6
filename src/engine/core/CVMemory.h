// The engine's allocator. Blocks that held parameter texts, passwords or keys are allocated with
// kCVAllocSized so that cvFree can wipe the whole allocation before releasing it.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr unsigned kCVAllocZero = 2;   // zero-fill
constexpr unsigned kCVAllocSized = 4;  // 16-byte header holding the allocated size; wiped on free

// Returns the block, or null on failure without reporting. With kCVAllocSized the first header word holds
// size + 16 rounded up to a multiple of 4, and the address after the header is returned. Any thread.
void* cvAlloc(size_t size, unsigned flags);
// Releases a block of cvAlloc (null allowed); flags must match. kCVAllocSized zero-fills the whole
// allocation, header included, first.
void cvFree(void* block, unsigned flags);
// As cvAlloc and the system reallocation, but post -78 on failure (engine mutex held). A reallocation to
// size 0 releases the block and is no failure. cvReallocChecked works on blocks allocated without flags.
void* cvAllocChecked(size_t size, unsigned flags);
void* cvReallocChecked(void* block, size_t size);
// Carves size bytes at the next multiple of alignment (a power of two) from a pool, updating its cursor and
// remaining count; null when they do not fit.
void* cvAllocAligned(size_t alignment, size_t size, uint8_t** poolCursor, size_t* poolRemaining);
// Overlapping copy through a 2048-byte bounce area.
void cvMemMove(void* destination, const void* source, size_t length);
// Overwrites n bytes with zeros in a way the compiler keeps.
void cvWipe(void* block, size_t n);
