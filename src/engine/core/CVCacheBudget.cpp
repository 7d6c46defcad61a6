#include "engine/core/CVCacheBudget.h"

#include <algorithm>
#include <new>

#include "engine/core/CVMemory.h"
#include "engine/core/CVParmList.h"

namespace {

constexpr uint64_t kChunkBytes = kCVChunkSize;

// Clients in the order they give way: least important (largest priority number) first.
int clientsByImportance(const CVCacheBudget* budget, int order[2]) {
    int n = 0;
    for (int c = 0; c < 2; ++c) {
        if (budget->clients[c].registered) {
            order[n++] = c;
        }
    }
    if (n == 2 && budget->clients[order[0]].priority < budget->clients[order[1]].priority) {
        std::swap(order[0], order[1]);
    }
    return n;
}

bool appendChunk(CVCacheBudget* budget, int owner) {
    if (budget->chunkCount >= budget->chunks.size()) {
        return false;
    }
    void* chunk = cvAlloc(kCVChunkSize, 0);
    if (!chunk) {
        return false;
    }
    budget->chunks[budget->chunkCount] = chunk;
    budget->owners[budget->chunkCount] = static_cast<uint8_t>(owner);
    ++budget->chunkCount;
    ++budget->clients[owner].held;
    return true;
}

// Index of a chunk among the first `limit` entries, or limit when absent.
uint32_t findChunk(const CVCacheBudget* budget, void* chunk, uint32_t limit) {
    for (uint32_t i = 0; i < limit; ++i) {
        if (budget->chunks[i] == chunk) {
            return i;
        }
    }
    return limit;
}

void swapEntries(CVCacheBudget* budget, uint32_t a, uint32_t b) {
    std::swap(budget->chunks[a], budget->chunks[b]);
    std::swap(budget->owners[a], budget->owners[b]);
}

}  // namespace

CVCacheBounds cvCacheBudgetBounds(std::optional<uint64_t> minBytes, std::optional<uint64_t> maxBytes,
                                  const CVMemoryInfo& memory) {
    CVCacheBounds bounds;
    if (!minBytes) {
        bounds.minimum = 4;
    } else if (*minBytes > memory.paramMax) {
        bounds.minimum = static_cast<uint32_t>(memory.paramMax / kChunkBytes);
    } else {
        bounds.minimum = static_cast<uint32_t>(std::max(*minBytes, memory.paramMin) / kChunkBytes);
    }
    if (maxBytes) {
        if (*maxBytes < memory.paramMin) {
            bounds.maximum = 4;
        } else {
            bounds.maximum = static_cast<uint32_t>(std::min(*maxBytes, memory.paramMax) / kChunkBytes);
        }
    } else {
        uint64_t usable = memory.physical > memory.reserve ? memory.physical - memory.reserve : 0;
        uint64_t chunks = usable / (uint64_t{1} << 21) * 22 + (usable % (uint64_t{1} << 21)) * 22 / (uint64_t{1} << 21);
        bounds.maximum = static_cast<uint32_t>(std::min<uint64_t>(chunks, 320));
    }
    return bounds;
}

bool cvCacheBudgetInitBounds(CVCacheBudget* budget, CVCacheBounds bounds) {
    *budget = CVCacheBudget{};
    budget->minimum = bounds.minimum;
    budget->maximum = bounds.maximum;
    try {
        budget->chunks.assign(bounds.maximum, nullptr);
        budget->owners.assign(bounds.maximum, kCVChunkGivenBack);
    } catch (const std::bad_alloc&) {
        *budget = CVCacheBudget{};
        return false;
    }
    return true;
}

bool cvCacheBudgetInit(CVCacheBudget* budget, CVParmList* connectionParameters) {
    std::optional<uint64_t> minBytes;
    std::optional<uint64_t> maxBytes;
    if (connectionParameters) {
        uint32_t value = 0;
        if (cvParmGetUnsigned(connectionParameters, kCVParmCacheMinSize, &value)) {
            minBytes = value;
        }
        if (cvParmGetUnsigned(connectionParameters, kCVParmCacheMaxSize, &value)) {
            maxBytes = value;
        }
    }
    CVMemoryInfo memory;
    cvSystemMemoryInfo(&memory);
    return cvCacheBudgetInitBounds(budget, cvCacheBudgetBounds(minBytes, maxBytes, memory));
}

void cvCacheBudgetRegister(CVCacheBudget* budget, int client, uint8_t priority, CVChunkGiveBackFn giveBack,
                           CVChunkTakeFn take, uint32_t limit, void* context) {
    CVCacheClient& c = budget->clients[client];
    c.priority = priority;
    c.giveBack = giveBack;
    c.take = take;
    c.limit = limit;
    c.context = context;
    c.registered = true;
}

uint32_t cvCacheBudgetAllowance(const CVCacheBudget* budget, uint32_t wish) {
    uint32_t room = budget->maximum > budget->chunkCount ? budget->maximum - budget->chunkCount : 0;
    uint32_t n = std::min(wish, room);
    if (budget->chunkCount == 0) {
        return n;
    }
    CVMemoryInfo memory;
    cvSystemMemoryInfo(&memory);
    if (memory.freeBytes <= memory.reserve + kChunkBytes) {
        return 0;
    }
    return static_cast<uint32_t>(std::min<uint64_t>(n, (memory.freeBytes - memory.reserve) / kChunkBytes));
}

void** cvCacheBudgetAcquire(CVCacheBudget* budget, int client, uint32_t* count) {
    uint32_t wish = *count;
    *count = 0;
    if (wish == 0) {
        return nullptr;
    }
    uint32_t allowed = cvCacheBudgetAllowance(budget, wish);
    if (allowed > 0) {
        uint32_t first = budget->chunkCount;
        for (uint32_t i = 0; i < allowed && appendChunk(budget, client); ++i) {
        }
        *count = budget->chunkCount - first;
        return *count ? budget->chunks.data() + first : nullptr;
    }
    // Memory is short: take chunks from the clients that give way to this one.
    const uint8_t priority = budget->clients[client].priority;
    uint32_t held = 0;
    for (int c = 0; c < 2; ++c) {
        if (c != client && budget->clients[c].registered && budget->clients[c].priority > priority) {
            held += budget->clients[c].held;
        }
    }
    uint32_t take = std::min({held, wish, held < 16 ? 4u : held / 4});
    uint32_t tail = budget->chunkCount;
    int order[2];
    int n = clientsByImportance(budget, order);
    for (int k = 0; k < n && budget->chunkCount - tail < take; ++k) {
        CVCacheClient& giver = budget->clients[order[k]];
        if (order[k] == client || giver.priority <= priority || !giver.giveBack) {
            continue;
        }
        while (budget->chunkCount - tail < take && giver.held > 0) {
            void* chunk = giver.giveBack(giver.context);
            uint32_t at = chunk ? findChunk(budget, chunk, tail) : tail;
            if (at == tail) {
                break;
            }
            --tail;
            swapEntries(budget, at, tail);
            budget->owners[tail] = kCVChunkGivenBack;
            --giver.held;
        }
    }
    *count = budget->chunkCount - tail;
    for (uint32_t i = tail; i < budget->chunkCount; ++i) {
        budget->owners[i] = static_cast<uint8_t>(client);
    }
    budget->clients[client].held += *count;
    return *count ? budget->chunks.data() + tail : nullptr;
}

void cvCacheBudgetSetTarget(CVCacheBudget* budget, uint32_t target) {
    target = std::min(target, budget->maximum);
    if (budget->chunkCount > target) {
        int order[2];
        int n = clientsByImportance(budget, order);
        for (int k = 0; k < n && budget->chunkCount > target; ++k) {
            CVCacheClient& giver = budget->clients[order[k]];
            while (budget->chunkCount > target && giver.held > 0 && giver.giveBack) {
                void* chunk = giver.giveBack(giver.context);
                uint32_t at = chunk ? findChunk(budget, chunk, budget->chunkCount) : budget->chunkCount;
                if (at == budget->chunkCount) {
                    break;
                }
                --budget->chunkCount;
                swapEntries(budget, at, budget->chunkCount);
                cvFree(budget->chunks[budget->chunkCount], 0);
                budget->chunks[budget->chunkCount] = nullptr;
                budget->owners[budget->chunkCount] = kCVChunkGivenBack;
                --giver.held;
            }
        }
        return;
    }
    const uint32_t missing = target - budget->chunkCount;
    uint32_t toPageCache = 0;
    CVCacheClient& page = budget->clients[kCVPageCacheClient];
    CVCacheClient& row = budget->clients[kCVRowCacheClient];
    while (budget->chunkCount < target) {
        bool pageRoom = page.registered && page.held < page.limit;
        bool rowRoom = row.registered && row.held < row.limit;
        int client;
        if (pageRoom && (toPageCache * 4 <= missing || !rowRoom)) {
            client = kCVPageCacheClient;
        } else if (rowRoom) {
            client = kCVRowCacheClient;
        } else {
            break;
        }
        if (!appendChunk(budget, client)) {
            break;
        }
        if (client == kCVPageCacheClient) {
            ++toPageCache;
        }
        CVCacheClient& c = budget->clients[client];
        if (c.take) {
            c.take(budget->chunks[budget->chunkCount - 1], c.context);
        }
    }
}

void cvCacheBudgetFree(CVCacheBudget* budget) {
    for (uint32_t i = 0; i < budget->chunkCount; ++i) {
        cvFree(budget->chunks[i], 0);
    }
    *budget = CVCacheBudget{};
}
