// The package database's read-write lock (ZYRConcurrentReadWriteLock) beside std::shared_mutex: a read and a write
// lock-unlock pair on one thread with nobody else, and 8 readers beside 1 writer, each holding the lock around a
// few reads of shared data.
//
// The two differ in what they promise: ours is re-entrant, admits threads in arrival order and lets one writer run
// beside the readers (writers exclude only each other); std::shared_mutex makes a writer exclusive. The contended
// case measures the cost of that bookkeeping under the same load, not identical semantics.
// Run by hand, on an optimised build: build/<dir>/bench/objectlayer/objectlayer_lock_bench
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>

#include "objectlayer/util/ZYRReadWriteLock.h"

namespace {

using objectlayer::ZYRConcurrentReadWriteLock;

// Data that the critical sections touch, so they are not empty.
struct Shared {
    std::atomic<int64_t> values[8] = {};
};

void BM_UncontendedReadOurs(benchmark::State& state) {
    ZYRConcurrentReadWriteLock lock;
    for (auto _ : state) {
        lock.readLock();
        lock.unlock();
    }
}

void BM_UncontendedReadSharedMutex(benchmark::State& state) {
    std::shared_mutex mutex;
    for (auto _ : state) {
        mutex.lock_shared();
        mutex.unlock_shared();
    }
}

void BM_UncontendedWriteOurs(benchmark::State& state) {
    ZYRConcurrentReadWriteLock lock;
    for (auto _ : state) {
        lock.writeLock();
        lock.unlock();
    }
}

void BM_UncontendedWriteSharedMutex(benchmark::State& state) {
    std::shared_mutex mutex;
    for (auto _ : state) {
        mutex.lock();
        mutex.unlock();
    }
}

// A finder nests: the entity delegate and the statement both take the lock.
void BM_UncontendedReentrantReadOurs(benchmark::State& state) {
    ZYRConcurrentReadWriteLock lock;
    lock.readLock();
    for (auto _ : state) {
        lock.readLock();
        lock.unlock();
    }
    lock.unlock();
}

template <class Lock, class Read, class Write, class Unlock, class UnlockWrite>
void mixed(benchmark::State& state, Lock& lock, Shared& shared, Read read, Write write, Unlock unlockRead,
           UnlockWrite unlockWrite) {
    const bool writer = state.thread_index() == 0;
    int64_t sum = 0;
    for (auto _ : state) {
        if (writer) {
            write(lock);
            for (auto& value : shared.values)
                value.fetch_add(1, std::memory_order_relaxed);
            unlockWrite(lock);
        } else {
            read(lock);
            for (auto& value : shared.values)
                sum += value.load(std::memory_order_relaxed);
            unlockRead(lock);
        }
    }
    benchmark::DoNotOptimize(sum);
}

void BM_EightReadersOneWriterOurs(benchmark::State& state) {
    static ZYRConcurrentReadWriteLock lock;
    static Shared shared;
    mixed(
        state, lock, shared, [](auto& l) { l.readLock(); }, [](auto& l) { l.writeLock(); }, [](auto& l) { l.unlock(); },
        [](auto& l) { l.unlock(); });
}

void BM_EightReadersOneWriterSharedMutex(benchmark::State& state) {
    static std::shared_mutex mutex;
    static Shared shared;
    mixed(
        state, mutex, shared, [](auto& m) { m.lock_shared(); }, [](auto& m) { m.lock(); },
        [](auto& m) { m.unlock_shared(); }, [](auto& m) { m.unlock(); });
}

BENCHMARK(BM_UncontendedReadOurs);
BENCHMARK(BM_UncontendedReadSharedMutex);
BENCHMARK(BM_UncontendedWriteOurs);
BENCHMARK(BM_UncontendedWriteSharedMutex);
BENCHMARK(BM_UncontendedReentrantReadOurs);
BENCHMARK(BM_EightReadersOneWriterOurs)->Threads(9)->UseRealTime();
BENCHMARK(BM_EightReadersOneWriterSharedMutex)->Threads(9)->UseRealTime();

}  // namespace
