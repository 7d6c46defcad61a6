// The statement pool: every node, plan operator, descriptor and the copy of the SQL text that a compile
// makes is bump-allocated from one pool and freed in one go when the statement is dropped.
//
// A pool belongs to one statement and is used by one thread at a time (under the engine mutex).
#pragma once

#include <cstddef>
#include <cstdint>

struct CVPoolChunk;

struct CVPool {
    uint32_t chunkSize = 0;         // capacity of the newest chunk
    uint32_t used = 0;              // bytes taken from it
    CVPoolChunk* chunks = nullptr;  // newest chunk first
};

constexpr uint32_t kCVPoolMinChunk = 512;

// No chunks.
void cvPoolInit(CVPool* pool);
// size rounded up to a multiple of 4, placed at the next multiple of align (a power of two, at most 16) in
// the newest chunk when it fits; otherwise a new chunk of max(size, 512) bytes becomes the newest and the
// rest of the older one is abandoned. The memory is not cleared. Returns null when memory is short (the
// caller reports -78); the pool stays usable.
void* cvPoolAlloc(CVPool* pool, size_t size, size_t align = 8);
// Frees every chunk, newest first; the pool is empty afterwards and can be used again.
void cvPoolRelease(CVPool* pool);

// Circular list in a pool: the header holds the tail cell and a count; the tail's next is the first cell.
struct CVListCell {
    CVListCell* next;
    void* value;
};
struct CVCircularList {
    CVListCell* tail = nullptr;
    uint16_t count = 0;
};

inline void cvListNew(CVCircularList* list) {
    *list = CVCircularList{};
}
// Both return false when memory is short (nothing changes then).
bool cvListAppend(CVPool* pool, CVCircularList* list, void* value);
bool cvListPrepend(CVPool* pool, CVCircularList* list, void* value);
// First cell for a null current cell, else the next one; null after the tail.
CVListCell* cvListNextCell(const CVCircularList* list, const CVListCell* cell);
// Removes the first cell and returns its value (null for an empty list).
void* cvListPopFirst(CVCircularList* list);

// A u16 length followed by a copy of the bytes; null when memory is short.
uint8_t* cvPoolCountedString(CVPool* pool, const void* bytes, uint16_t length);
