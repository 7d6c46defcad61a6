// A mutex, its scoped lock and a condition variable: thin annotated wrappers over std so that members can say
// which lock guards them (KOLVAET_GUARDED_BY). Not recursive: locking a Mutex twice on one thread is undefined.
// RecursiveMutex is the one to use where a holder may enter again (the message store's critical sections).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/dispatch/ThreadAnnotations.h"

namespace platform {

class KOLVAET_CAPABILITY("mutex") Mutex {
  public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() KOLVAET_ACQUIRE() { mutex_.lock(); }
    void unlock() KOLVAET_RELEASE() { mutex_.unlock(); }
    bool tryLock() KOLVAET_TRY_ACQUIRE(true) { return mutex_.try_lock(); }

    // For std algorithms that need the underlying mutex.
    std::mutex& native() { return mutex_; }

  private:
    std::mutex mutex_;
};

// Holds the mutex for its lifetime.
class KOLVAET_SCOPED_CAPABILITY MutexLock {
  public:
    explicit MutexLock(Mutex& mutex) KOLVAET_ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
    ~MutexLock() KOLVAET_RELEASE() { mutex_.unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

  private:
    Mutex& mutex_;
};

// A mutex that the holding thread may lock again; each lock needs its own unlock. Other threads block until the
// last level is released. Unlocking a level the calling thread does not hold is undefined.
class KOLVAET_CAPABILITY("mutex") RecursiveMutex {
  public:
    RecursiveMutex() = default;
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    void lock() KOLVAET_ACQUIRE() { mutex_.lock(); }
    void unlock() KOLVAET_RELEASE() { mutex_.unlock(); }
    bool tryLock() KOLVAET_TRY_ACQUIRE(true) { return mutex_.try_lock(); }

  private:
    std::recursive_mutex mutex_;
};

// Holds one level of the recursive mutex for its lifetime.
class KOLVAET_SCOPED_CAPABILITY RecursiveMutexLock {
  public:
    explicit RecursiveMutexLock(RecursiveMutex& mutex) KOLVAET_ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
    ~RecursiveMutexLock() KOLVAET_RELEASE() { mutex_.unlock(); }
    RecursiveMutexLock(const RecursiveMutexLock&) = delete;
    RecursiveMutexLock& operator=(const RecursiveMutexLock&) = delete;

  private:
    RecursiveMutex& mutex_;
};

// A condition variable used with a Mutex that the caller holds. Waits may wake spuriously: wait in a loop on the
// condition, or use the predicate forms.
class ConditionVariable {
  public:
    ConditionVariable() = default;
    ConditionVariable(const ConditionVariable&) = delete;
    ConditionVariable& operator=(const ConditionVariable&) = delete;

    void wait(Mutex& mutex) KOLVAET_REQUIRES(mutex) {
        std::unique_lock<std::mutex> lock(mutex.native(), std::adopt_lock);
        cv_.wait(lock);
        lock.release();
    }
    template <typename Predicate>
    void wait(Mutex& mutex, Predicate predicate) KOLVAET_REQUIRES(mutex) {
        std::unique_lock<std::mutex> lock(mutex.native(), std::adopt_lock);
        cv_.wait(lock, predicate);
        lock.release();
    }
    // Returns false when the time ran out.
    template <typename Rep, typename Period>
    bool waitFor(Mutex& mutex, std::chrono::duration<Rep, Period> timeout) KOLVAET_REQUIRES(mutex) {
        std::unique_lock<std::mutex> lock(mutex.native(), std::adopt_lock);
        bool signalled = cv_.wait_for(lock, timeout) == std::cv_status::no_timeout;
        lock.release();
        return signalled;
    }
    // Returns the predicate's final value (false when the time ran out first).
    template <typename Rep, typename Period, typename Predicate>
    bool waitFor(Mutex& mutex, std::chrono::duration<Rep, Period> timeout, Predicate predicate)
        KOLVAET_REQUIRES(mutex) {
        std::unique_lock<std::mutex> lock(mutex.native(), std::adopt_lock);
        bool result = cv_.wait_for(lock, timeout, predicate);
        lock.release();
        return result;
    }
    template <typename Clock, typename Duration, typename Predicate>
    bool waitUntil(Mutex& mutex, std::chrono::time_point<Clock, Duration> deadline, Predicate predicate)
        KOLVAET_REQUIRES(mutex) {
        std::unique_lock<std::mutex> lock(mutex.native(), std::adopt_lock);
        bool result = cv_.wait_until(lock, deadline, predicate);
        lock.release();
        return result;
    }

    void notifyOne() { cv_.notify_one(); }
    void notifyAll() { cv_.notify_all(); }

  private:
    std::condition_variable cv_;
};

}  // namespace platform
