// The read-write lock of a package database: ZYRReadWriteLockManager (the interface), ZYRConcurrentReadWriteLock
// and ZYRMultipleReadWriteLock (its two kinds), ZYRCondition (the lock's mutex and condition variable, shared with
// the engine wrapper's connection pool) and ZYRLockGuard (a scoped hold).
//
// Both kinds are re-entrant per thread and admit threads strictly in arrival order: a thread that holds nothing
// queues behind every earlier waiter, whatever either asks for, so a waiting writer holds back every later reader.
//   ZYRConcurrentReadWriteLock  readers run beside each other and beside at most one writer; writers exclude each
//                               other. A writer neither waits for readers nor counts against maxReaders; a reader
//                               is admitted only while fewer than maxReaders threads (readers and writer) hold it.
//   ZYRMultipleReadWriteLock    no difference between reading and writing: any thread is admitted while fewer
//                               than maxReaders threads hold it (maxReaders 1: an exclusive re-entrant lock).
// maxReaders of 0 or less means no maximum; a new lock has -1.
//
// Re-entry never waits: the holder's depth goes up by one (a writer that takes a read lock stays the writer).
// There is no upgrade: writeLock() on a ZYRConcurrentReadWriteLock from a thread whose hold is a read hold throws.
// Every successful readLock()/writeLock() must be matched by one unlock() on the same thread; ZYRLockGuard does
// that also when the guarded work throws.
//
// Errors (ZYRPersistenceException, code 555, nothing changed):
//   "attempt to writelock inside an outermost readlock"  writeLock() inside a read hold (concurrent kind only)
//   "attempt to unlock when not locked"                  unlock() by a thread that holds nothing
// Waiting has no time-out.
//
// Threads: every operation may be called from any thread; the calling thread is the one that locks or unlocks.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/Mutex.h"

namespace objectlayer {

// A mutex with a condition variable. The read-write lock guards its holders and wait queue with it; the engine
// wrapper's connection pool locks it around its own changes and signals it, which only makes the thread at the head
// of the wait queue test its admission rule again.
class ZYRCondition {
  public:
    ZYRCondition() = default;
    ZYRCondition(const ZYRCondition&) = delete;
    ZYRCondition& operator=(const ZYRCondition&) = delete;

    void lock() KOLVAET_ACQUIRE(mutex_) { mutex_.lock(); }
    void unlock() KOLVAET_RELEASE(mutex_) { mutex_.unlock(); }
    // The caller holds the condition; waits may wake spuriously.
    void wait() KOLVAET_REQUIRES(mutex_) { cv_.wait(mutex_); }
    // Wakes one / every thread that waits on the condition.
    void signal() { cv_.notifyOne(); }
    void broadcast() { cv_.notifyAll(); }

    platform::Mutex& mutex() { return mutex_; }
    platform::ConditionVariable& variable() { return cv_; }

  private:
    platform::Mutex mutex_;
    platform::ConditionVariable cv_;
};

// A snapshot of one holder's record: the thread and its nesting depth.
struct ZYRReadWriteThread {
    std::thread::id thread;
    int32_t lockCount = 1;

    // "ZYRReadWriteThread: thread = 0x..., lockCount = 2".
    std::u16string description() const;
};

class ZYRReadWriteLockManager {
  public:
    virtual ~ZYRReadWriteLockManager() = default;

    // Takes the lock for reading; returns when it is held. Never throws.
    virtual void readLock() = 0;
    // Takes the lock for writing; returns when it is held. Throws the 555 error above from a read hold
    // (ZYRConcurrentReadWriteLock only).
    virtual void writeLock() = 0;
    // Gives up one level of the calling thread's hold; throws "attempt to unlock when not locked" when it holds
    // nothing.
    virtual void unlock() = 0;

    virtual int32_t maxReaders() const = 0;
    // Takes effect for the next admission test; a thread waiting at the head of the queue tests again at once.
    virtual void setMaxReaders(int32_t maxReaders) = 0;

    // The lock's condition (shared). Lock it around changes of state that admission may depend on, then signal it.
    virtual const std::shared_ptr<ZYRCondition>& condition() const = 0;
    // Replaces the condition. Only while no thread holds the lock or waits for it.
    virtual void setCondition(std::shared_ptr<ZYRCondition> condition) = 0;
};

// The shared machinery of both kinds; `distinguishWriters` selects the concurrent kind's rules.
class ZYRReadWriteLockBase : public ZYRReadWriteLockManager {
  public:
    void readLock() override { acquire(false); }
    void writeLock() override { acquire(true); }
    void unlock() override;

    int32_t maxReaders() const override { return maxReaders_.load(std::memory_order_relaxed); }
    void setMaxReaders(int32_t maxReaders) override;
    const std::shared_ptr<ZYRCondition>& condition() const override { return condition_; }
    void setCondition(std::shared_ptr<ZYRCondition> condition) override;

    // The calling thread's record among the holders, or nullopt.
    std::optional<ZYRReadWriteThread> currentThreadObject() const;
    // Diagnostics and tests: threads holding the lock / waiting for admission now.
    int32_t holderCount() const;
    int32_t waitingCount() const;

  protected:
    explicit ZYRReadWriteLockBase(bool distinguishWriters);

  private:
    // A thread waiting for admission; lives on that thread's stack while it is queued.
    struct Waiter {
        platform::ConditionVariable turn;
    };

    void acquire(bool writer);
    void acquireQueued(bool writer);
    bool admissible(uint64_t word, bool writer) const;
    uint64_t admitted(uint64_t word, bool writer) const;

    // The admission state in one word, so that a thread arriving at a free lock with nobody queued, and a holder
    // leaving with nobody queued, never touch the mutex: holders in the low 32 bits, the writer flag in bit 32, the
    // number of queued threads above it. Each thread's own depth is kept in a thread-local record.
    static constexpr uint64_t kHolder = 1;
    static constexpr uint64_t kHolderMask = 0xffffffffu;
    static constexpr uint64_t kWriter = uint64_t{1} << 32;
    static constexpr uint64_t kQueued = uint64_t{1} << 33;

    const bool distinguishWriters_;
    const uint64_t id_;  // names this lock in the thread-local records
    std::shared_ptr<ZYRCondition> condition_;
    std::atomic<uint64_t> word_{0};
    std::deque<Waiter*> waiting_;  // guarded by condition_->mutex()
    std::atomic<int32_t> maxReaders_{-1};
};

class ZYRConcurrentReadWriteLock final : public ZYRReadWriteLockBase {
  public:
    ZYRConcurrentReadWriteLock() : ZYRReadWriteLockBase(true) {}
    static std::shared_ptr<ZYRConcurrentReadWriteLock> getInstance() {
        return std::make_shared<ZYRConcurrentReadWriteLock>();
    }
};

class ZYRMultipleReadWriteLock final : public ZYRReadWriteLockBase {
  public:
    ZYRMultipleReadWriteLock() : ZYRReadWriteLockBase(false) {}
    static std::shared_ptr<ZYRMultipleReadWriteLock> getInstance() {
        return std::make_shared<ZYRMultipleReadWriteLock>();
    }
};

// Holds the lock for its lifetime: readLock() or writeLock() in the constructor (which may throw, holding
// nothing), unlock() in the destructor.
class ZYRLockGuard {
  public:
    enum class Mode { Read, Write };
    ZYRLockGuard(ZYRReadWriteLockManager& lock, Mode mode) : lock_(lock) {
        if (mode == Mode::Write) {
            lock_.writeLock();
        } else {
            lock_.readLock();
        }
    }
    ~ZYRLockGuard() { lock_.unlock(); }
    ZYRLockGuard(const ZYRLockGuard&) = delete;
    ZYRLockGuard& operator=(const ZYRLockGuard&) = delete;

  private:
    ZYRReadWriteLockManager& lock_;
};

}  // namespace objectlayer
