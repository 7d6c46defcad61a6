#include "objectlayer/util/ZYRReadWriteLock.h"

#include <algorithm>
#include <functional>

#include "objectlayer/util/ZYRExceptions.h"
#include "platform/core/Format.h"

namespace objectlayer {

namespace {

constexpr int32_t kLockMisuse = 555;

// The calling thread's holds: one record per lock it holds, so a re-entry or the last unlock is found without
// looking at shared state. A thread holds a handful of locks at most: they live in a fixed, trivially constructed
// table (no initialisation check on each access), with a list for any beyond it.
struct Hold {
    uint64_t lock;
    int32_t lockCount;
    bool writer;
};
constexpr uint32_t kInlineHolds = 8;
struct Holds {
    Hold table[kInlineHolds];
    uint32_t count;
};
thread_local Holds tlsHolds;
thread_local std::vector<Hold> tlsMoreHolds;  // touched only while a thread holds more than kInlineHolds locks

Hold& holdAt(uint32_t index) {
    return index < kInlineHolds ? tlsHolds.table[index] : tlsMoreHolds[index - kInlineHolds];
}

Hold* findHold(uint64_t lock) {
    const uint32_t count = tlsHolds.count;
    for (uint32_t i = 0; i < count; ++i) {
        Hold& hold = holdAt(i);
        if (hold.lock == lock)
            return &hold;
    }
    return nullptr;
}

// Makes room for one more record, so that recording a hold once the lock is taken cannot fail.
void reserveHold() {
    if (tlsHolds.count >= kInlineHolds)
        tlsMoreHolds.reserve(tlsHolds.count - kInlineHolds + 1);
}

void addHold(const Hold& hold) {
    if (tlsHolds.count < kInlineHolds) {
        tlsHolds.table[tlsHolds.count] = hold;
    } else {
        tlsMoreHolds.push_back(hold);
    }
    ++tlsHolds.count;
}

void removeHold(Hold* hold) {
    const uint32_t last = tlsHolds.count - 1;
    *hold = holdAt(last);
    if (last >= kInlineHolds)
        tlsMoreHolds.pop_back();
    tlsHolds.count = last;
}

uint64_t nextLockId() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

std::u16string ZYRReadWriteThread::description() const {
    // The hash of a thread id is its native handle here, which is what a thread's address stands for.
    const auto address = reinterpret_cast<const void*>(std::hash<std::thread::id>()(thread));
    return platform::format(u"ZYRReadWriteThread: thread = %p, lockCount = %d", address, lockCount);
}

ZYRReadWriteLockBase::ZYRReadWriteLockBase(bool distinguishWriters)
    : distinguishWriters_(distinguishWriters), id_(nextLockId()), condition_(std::make_shared<ZYRCondition>()) {}

bool ZYRReadWriteLockBase::admissible(uint64_t word, bool writer) const {
    if (writer && distinguishWriters_)
        return (word & kWriter) == 0;  // a writer waits for the other writer only, never for readers
    const int32_t max = maxReaders_.load(std::memory_order_relaxed);
    return max <= 0 || (word & kHolderMask) < static_cast<uint64_t>(max);
}

uint64_t ZYRReadWriteLockBase::admitted(uint64_t word, bool writer) const {
    return word + kHolder + (writer && distinguishWriters_ ? kWriter : 0);
}

void ZYRReadWriteLockBase::acquire(bool writer) {
    if (Hold* hold = findHold(id_)) {
        if (writer && distinguishWriters_ && !hold->writer) {
            throw ZYRPersistenceException::persistenceExceptionWithErrorCode(
                kLockMisuse, u"attempt to writelock inside an outermost readlock");
        }
        ++hold->lockCount;
        return;
    }
    reserveHold();

    // Nobody queued and the rule allows it: admitted at once, exactly as after an empty queue turn.
    uint64_t word = word_.load(std::memory_order_relaxed);
    for (;;) {
        if (word >= kQueued || !admissible(word, writer)) {
            acquireQueued(writer);
            break;
        }
        if (word_.compare_exchange_weak(word, admitted(word, writer), std::memory_order_acquire,
                                        std::memory_order_relaxed)) {
            break;
        }
    }
    addHold(Hold{id_, 1, writer && distinguishWriters_});
}

void ZYRReadWriteLockBase::acquireQueued(bool writer) {
    ZYRCondition& condition = *condition_;
    platform::MutexLock hold(condition.mutex());
    // Counted before the test, so that no thread gets in ahead through the free path from now on.
    word_.fetch_add(kQueued, std::memory_order_relaxed);
    Waiter me;
    waiting_.push_back(&me);
    // Only the head of the queue waits on the lock's condition; the others wait for their turn, so a wake-up
    // reaches the one thread that can use it.
    while (waiting_.front() != &me)
        me.turn.wait(condition.mutex());
    uint64_t word = word_.load(std::memory_order_relaxed);
    for (;;) {
        if (!admissible(word, writer)) {
            condition.wait();
            word = word_.load(std::memory_order_relaxed);
            continue;
        }
        if (word_.compare_exchange_weak(word, admitted(word, writer) - kQueued, std::memory_order_acquire,
                                        std::memory_order_relaxed)) {
            break;
        }
    }
    waiting_.pop_front();
    if (!waiting_.empty())
        waiting_.front()->turn.notifyOne();
    condition.broadcast();
}

void ZYRReadWriteLockBase::unlock() {
    Hold* hold = findHold(id_);
    if (!hold) {
        throw ZYRPersistenceException::persistenceExceptionWithErrorCode(kLockMisuse,
                                                                         u"attempt to unlock when not locked");
    }
    if (--hold->lockCount > 0)
        return;
    const uint64_t release = kHolder + (hold->writer ? kWriter : 0);
    removeHold(hold);
    const uint64_t before = word_.fetch_sub(release, std::memory_order_release);
    if (before >= kQueued) {
        // Someone waits: the head tests its rule again. Taking the mutex orders this after its test.
        ZYRCondition& condition = *condition_;
        platform::MutexLock lock(condition.mutex());
        condition.broadcast();
    }
}

void ZYRReadWriteLockBase::setMaxReaders(int32_t maxReaders) {
    maxReaders_.store(maxReaders, std::memory_order_relaxed);
    ZYRCondition& condition = *condition_;
    platform::MutexLock hold(condition.mutex());
    condition.broadcast();  // a raised maximum may admit the head of the queue
}

void ZYRReadWriteLockBase::setCondition(std::shared_ptr<ZYRCondition> condition) {
    condition_ = condition ? std::move(condition) : std::make_shared<ZYRCondition>();
}

std::optional<ZYRReadWriteThread> ZYRReadWriteLockBase::currentThreadObject() const {
    if (const Hold* hold = findHold(id_))
        return ZYRReadWriteThread{std::this_thread::get_id(), hold->lockCount};
    return std::nullopt;
}

int32_t ZYRReadWriteLockBase::holderCount() const {
    return static_cast<int32_t>(word_.load(std::memory_order_relaxed) & kHolderMask);
}

int32_t ZYRReadWriteLockBase::waitingCount() const {
    platform::MutexLock hold(condition_->mutex());
    return static_cast<int32_t>(waiting_.size());
}

}  // namespace objectlayer
