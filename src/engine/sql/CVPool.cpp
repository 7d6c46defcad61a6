/*
 * Hands out memory by moving an offset through the newest chunk and starts another chunk when a
 * request does not fit. Single pieces are never given back; releasing the pool walks the chain of
 * chunks and frees them all. The circular lists and counted strings take their memory from the
 * same pool, so they live exactly as long as it does and must not be used after the release.
 */
#include "engine/sql/CVPool.h"

#include <cstring>

#include "engine/core/CVMemory.h"

// The chunk record sits in front of the chunk's memory, so one allocation serves both. Chunks come from the
// engine allocator, uncleared.
struct CVPoolChunk {
    CVPoolChunk* older;
    uint32_t usedAtRelease;
    uint32_t capacity;
    alignas(16) unsigned char memory[];
};

void cvPoolInit(CVPool* pool) {
    *pool = CVPool{};
}

void* cvPoolAlloc(CVPool* pool, size_t size, size_t align) {
    size_t rounded = (size + 3) & ~size_t{3};
    // The first test catches a size so large that adding 3 wrapped round; the second keeps the
    // capacity within the 32-bit fields.
    if (rounded < size || rounded > UINT32_MAX - 64)
        return nullptr;
    if (pool->chunks != nullptr) {
        size_t start = (static_cast<size_t>(pool->used) + align - 1) & ~(align - 1);
        // start is compared first, because chunkSize - start would wrap if alignment had moved
        // start past the end. For example, with used 12, align 16 and size 5, start is 16, rounded
        // is 8 and used becomes 24.
        if (start <= pool->chunkSize && rounded <= pool->chunkSize - start) {
            pool->used = static_cast<uint32_t>(start + rounded);
            return pool->chunks->memory + start;
        }
    }
    size_t capacity = rounded < kCVPoolMinChunk ? kCVPoolMinChunk : rounded;
    auto* chunk = static_cast<CVPoolChunk*>(cvAlloc(sizeof(CVPoolChunk) + capacity, 0));
    if (chunk == nullptr)
        return nullptr;
    chunk->older = pool->chunks;
    chunk->usedAtRelease = 0;
    chunk->capacity = static_cast<uint32_t>(capacity);
    pool->chunks = chunk;
    pool->chunkSize = static_cast<uint32_t>(capacity);
    pool->used = static_cast<uint32_t>(rounded);
    return chunk->memory;
}

void cvPoolRelease(CVPool* pool) {
    if (pool->chunks != nullptr)
        pool->chunks->usedAtRelease = pool->used;
    CVPoolChunk* chunk = pool->chunks;
    while (chunk != nullptr) {
        // Read before the free, since the link lies inside the chunk being freed.
        CVPoolChunk* older = chunk->older;
        cvFree(chunk, 0);
        chunk = older;
    }
    *pool = CVPool{};
}

bool cvListAppend(CVPool* pool, CVCircularList* list, void* value) {
    if (!cvListPrepend(pool, list, value))
        return false;
    // The prepended cell sits just after the tail, so moving the tail onto it makes it the last.
    // With A, B and a new C, the ring is C, A, B until the tail moves to C, giving A, B, C.
    list->tail = list->tail->next;
    return true;
}

bool cvListPrepend(CVPool* pool, CVCircularList* list, void* value) {
    auto* cell = static_cast<CVListCell*>(cvPoolAlloc(pool, sizeof(CVListCell)));
    if (cell == nullptr)
        return false;
    cell->value = value;
    if (list->tail == nullptr) {
        // A single cell points to itself, so tail->next is the first cell even in a list of one.
        cell->next = cell;
        list->tail = cell;
    } else {
        cell->next = list->tail->next;
        list->tail->next = cell;
    }
    ++list->count;
    return true;
}

CVListCell* cvListNextCell(const CVCircularList* list, const CVListCell* cell) {
    if (list->tail == nullptr)
        return nullptr;
    if (cell == nullptr)
        return list->tail->next;
    // The ring has no null link, so this test is what ends a walk.
    if (cell == list->tail)
        return nullptr;
    return cell->next;
}

void* cvListPopFirst(CVCircularList* list) {
    if (list->tail == nullptr)
        return nullptr;
    CVListCell* first = list->tail->next;
    // A first cell that is also the tail is the only one, so the list becomes empty. The cell's
    // memory stays in the pool.
    if (first == list->tail)
        list->tail = nullptr;
    else
        list->tail->next = first->next;
    --list->count;
    return first->value;
}

uint8_t* cvPoolCountedString(CVPool* pool, const void* bytes, uint16_t length) {
    auto* out = static_cast<uint8_t*>(cvPoolAlloc(pool, size_t{length} + 2, 2));
    if (out == nullptr)
        return nullptr;
    // The length is stored in the machine's byte order and no NUL follows the text. bytes may be
    // null when length is 0, as it is not read then.
    std::memcpy(out, &length, 2);
    if (length != 0)
        std::memcpy(out + 2, bytes, length);
    return out;
}
