#include "objectlayer/util/ZYRReadWriteLock.h"

#include <functional>

#include "objectlayer/util/ZYRExceptions.h"
#include "platform/core/Format.h"

namespace objectlayer {

namespace {

constexpr int32_t kLockMisuse = 555;

}  // namespace

std::u16string ZYRReadWriteThread::description() const {
    // The hash of a thread id is its native handle here, which is what a thread's address stands for.
    const auto address = reinterpret_cast<const void*>(std::hash<std::thread::id>()(thread));
    return platform::format(u"ZYRReadWriteThread: thread = %p, lockCount = %d", address, lockCount);
}

ZYRReadWriteLockBase::ZYRReadWriteLockBase(bool distinguishWriters)
    : distinguishWriters_(distinguishWriters), condition_(std::make_shared<ZYRCondition>()) {}

ZYRReadWriteLockBase::Holder* ZYRReadWriteLockBase::findHolder(std::thread::id thread) {
    for (Holder& holder : holders_) {
        if (holder.thread == thread)
            return &holder;
    }
    return nullptr;
}

const ZYRReadWriteLockBase::Holder* ZYRReadWriteLockBase::findHolder(std::thread::id thread) const {
    return const_cast<ZYRReadWriteLockBase*>(this)->findHolder(thread);
}

bool ZYRReadWriteLockBase::admissible(bool writer) const {
    if (writer && distinguishWriters_)
        return !writer_.has_value();  // a writer waits for the other writer only, never for readers
    const int32_t max = maxReaders_.load(std::memory_order_relaxed);
    return max <= 0 || holders_.size() < static_cast<std::size_t>(max);
}

void ZYRReadWriteLockBase::acquire(bool writer) {
    const std::thread::id self = std::this_thread::get_id();
    ZYRCondition& condition = *condition_;
    platform::MutexLock hold(condition.mutex());

    if (Holder* holder = findHolder(self)) {
        if (writer && distinguishWriters_ && writer_ != self) {
            throw ZYRPersistenceException::persistenceExceptionWithErrorCode(
                kLockMisuse, u"attempt to writelock inside an outermost readlock");
        }
        ++holder->lockCount;
        return;
    }

    // Nobody queued ahead and the rule allows it: admitted at once, exactly as after an empty queue turn.
    if (!waiting_.empty() || !admissible(writer)) {
        Waiter me;
        waiting_.push_back(&me);
        // Only the head of the queue waits on the lock's condition; the others wait for their turn, so a wake-up
        // reaches the one thread that can use it.
        while (waiting_.front() != &me)
            me.turn.wait(condition.mutex());
        while (!admissible(writer))
            condition.wait();
        waiting_.pop_front();
        if (!waiting_.empty())
            waiting_.front()->turn.notifyOne();
    }

    holders_.push_back(Holder{self, 1});
    if (writer && distinguishWriters_)
        writer_ = self;
    condition.broadcast();
}

void ZYRReadWriteLockBase::unlock() {
    const std::thread::id self = std::this_thread::get_id();
    ZYRCondition& condition = *condition_;
    platform::MutexLock hold(condition.mutex());

    Holder* holder = findHolder(self);
    if (!holder) {
        throw ZYRPersistenceException::persistenceExceptionWithErrorCode(kLockMisuse,
                                                                         u"attempt to unlock when not locked");
    }
    if (--holder->lockCount > 0)
        return;
    *holder = holders_.back();
    holders_.pop_back();
    if (writer_ == self)
        writer_.reset();
    condition.broadcast();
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
    const std::thread::id self = std::this_thread::get_id();
    platform::MutexLock hold(condition_->mutex());
    if (const Holder* holder = findHolder(self))
        return ZYRReadWriteThread{holder->thread, holder->lockCount};
    return std::nullopt;
}

int32_t ZYRReadWriteLockBase::holderCount() const {
    platform::MutexLock hold(condition_->mutex());
    return static_cast<int32_t>(holders_.size());
}

int32_t ZYRReadWriteLockBase::waitingCount() const {
    platform::MutexLock hold(condition_->mutex());
    return static_cast<int32_t>(waiting_.size());
}

}  // namespace objectlayer
