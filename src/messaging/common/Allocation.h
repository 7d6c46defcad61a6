// Allocation that reports exhaustion instead of throwing, for the parts of the messaging layer whose contract is
// a -500 result (ERR_OutOfMemory) when memory cannot be had.
//
// Tests reach those paths through a per-thread fault switch rather than by exhausting memory: after
// FailAllocationsAfter(n) the thread's next n allocations succeed and every later one fails, until
// FailAllocationsAfter(kNeverFail) switches it off. The switch is off on every thread at start.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <list>
#include <memory>
#include <new>
#include <utility>

#include "messaging/common/MessagingTypes.h"

inline constexpr ETINT32 kNeverFail = -1;  // the fault switch is off

void FailAllocationsAfter(ETINT32 successes);
// Counts one allocation against the switch; true when it is to fail.
[[nodiscard]] bool AllocationShouldFail();

// n value-initialised elements, or null when memory cannot be had (or the fault switch says so).
template <typename T>
[[nodiscard]] std::unique_ptr<T[]> TryAllocateArray(size_t n) {
    if (AllocationShouldFail())
        return nullptr;
    return std::unique_ptr<T[]>(new (std::nothrow) T[n]());
}

// A new T built from args, or null when memory cannot be had (or the fault switch says so).
template <typename T, typename... Args>
[[nodiscard]] std::unique_ptr<T> TryMakeUnique(Args&&... args) {
    if (AllocationShouldFail())
        return nullptr;
    try {
        return std::unique_ptr<T>(new (std::nothrow) T{std::forward<Args>(args)...});
    } catch (const std::bad_alloc&) {
        return nullptr;  // T's own members could not be had
    }
}

// A list of one node holding a copy of x, to splice into place (splicing allocates nothing); an empty list when
// memory cannot be had.
template <typename T>
[[nodiscard]] std::list<T> TryMakeNode(const T& x) {
    std::list<T> node;
    if (AllocationShouldFail())
        return node;
    try {
        node.push_back(x);
    } catch (const std::bad_alloc&) {
        node.clear();
    }
    return node;
}

// calloc for the C-style utilities whose memory the caller releases with free; null when it cannot be had.
[[nodiscard]] inline void* TryCalloc(size_t count, size_t size) {
    return AllocationShouldFail() ? nullptr : std::calloc(count, size);
}
