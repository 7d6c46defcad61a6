// The memory budget shared by the page cache (client 0) and the row cache (client 1), handed out in chunks
// of 64 KiB. Page frames and row-cache blocks are drawn only from here. A cache never grows while free
// physical memory is within 5 MiB of exhaustion; instead the more important client (smaller priority
// number) takes chunks from the other. Used under the engine mutex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/CVSystem.h"

constexpr size_t kCVChunkSize = 65536;
constexpr uint8_t kCVChunkGivenBack = 255;
constexpr int kCVPageCacheClient = 0;
constexpr int kCVRowCacheClient = 1;

class CVParmList;

// Names the chunk that the client releases (null when it holds none it can give).
using CVChunkGiveBackFn = void* (*)(void* context);
// Receives a new chunk for the client.
using CVChunkTakeFn = void (*)(void* chunk, void* context);

struct CVCacheClient {
    uint8_t priority = 0;  // a larger number gives way to a smaller one
    uint32_t held = 0;
    uint32_t limit = 0;
    CVChunkGiveBackFn giveBack = nullptr;
    CVChunkTakeFn take = nullptr;
    void* context = nullptr;
    bool registered = false;
};

struct CVCacheBudget {
    CVCacheClient clients[2];
    std::vector<void*> chunks;    // addresses of all chunks; the first chunkCount are in use
    std::vector<uint8_t> owners;  // per chunk: owner client, 255 = given back
    uint32_t chunkCount = 0;
    uint32_t maximum = 0;  // in chunks
    uint32_t minimum = 0;
};

struct CVCacheBounds {
    uint32_t minimum = 0;
    uint32_t maximum = 0;
};
// Bounds in chunks from the cache_min_size and cache_max_size parameters (in bytes, absent when not given)
// and the device's memory.
CVCacheBounds cvCacheBudgetBounds(std::optional<uint64_t> minBytes, std::optional<uint64_t> maxBytes,
                                  const CVMemoryInfo& memory);

// Sets the bounds (from the parameters of the list, which may be null) and sizes the tables for the maximum.
// Returns false and leaves the budget empty when memory is short.
[[nodiscard]] bool cvCacheBudgetInit(CVCacheBudget* budget, CVParmList* connectionParameters);
[[nodiscard]] bool cvCacheBudgetInitBounds(CVCacheBudget* budget, CVCacheBounds bounds);
void cvCacheBudgetRegister(CVCacheBudget* budget, int client, uint8_t priority, CVChunkGiveBackFn giveBack,
                           CVChunkTakeFn take, uint32_t limit, void* context);
// How many chunks may be allocated now for a wish of n.
uint32_t cvCacheBudgetAllowance(const CVCacheBudget* budget, uint32_t wish);
// Gives the client up to *count chunks: newly allocated ones or, when memory is short, chunks taken from
// clients that give way to it. Returns the slice of the chunk table that now belongs to the client and sets
// *count to its length; null (count 0) when nothing could be had. The slice is valid until the next call.
void** cvCacheBudgetAcquire(CVCacheBudget* budget, int client, uint32_t* count);
// Grows or shrinks the total towards target chunks (capped at the maximum).
void cvCacheBudgetSetTarget(CVCacheBudget* budget, uint32_t target);
// Releases every chunk and both tables.
void cvCacheBudgetFree(CVCacheBudget* budget);
