#include "messaging/common/CriticalSection.h"

#include <atomic>
#include <memory>

#include "messaging/common/Assert.h"

namespace {
constexpr const TCHAR* kUnknownOwner = "Unknown";
}

void CriticalSection::Enter() {
    Enter(kUnknownOwner);
}

void CriticalSection::Enter(const TCHAR* owner) {
    mutex_.lock();
    // Deeper levels are held and counted but their owners are not recorded.
    if (lockCount_ >= 0 && static_cast<size_t>(lockCount_) < kMaxOwnerNames)
        owners_[static_cast<size_t>(lockCount_)] = owner;
    std::atomic_ref<ETINT32>(lockCount_).store(lockCount_ + 1, std::memory_order_relaxed);
}

void CriticalSection::Leave() {
    if (!qdipAssert(lockCount() > 0, "m_lockCount > 0", __PRETTY_FUNCTION__, __FILE__, __LINE__))
        return;  // never drop below 0, never unlock a level nobody took
    ETINT32 next = lockCount_ - 1;
    if (next >= 0 && static_cast<size_t>(next) < kMaxOwnerNames)
        owners_[static_cast<size_t>(next)] = nullptr;
    std::atomic_ref<ETINT32>(lockCount_).store(next, std::memory_order_relaxed);
    mutex_.unlock();
}

ETINT32 CriticalSection::lockCount() {
    return std::atomic_ref<ETINT32>(lockCount_).load(std::memory_order_relaxed);
}

const TCHAR* CriticalSection::ownerAt(size_t level) const {
    return level < kMaxOwnerNames ? owners_[level] : nullptr;
}

csLock::csLock(LockableObject* object, const TCHAR* owner) {
    if (!qdipAssert(object != nullptr, "pObject", __PRETTY_FUNCTION__, __FILE__, __LINE__))
        return;
    object_ = object;
    object_->Enter(owner);
    mlLockCount = 1;
}

csLock::~csLock() {
    if (object_ == nullptr) {
        qdipAssert(mlLockCount == 0, "mlLockCount == 0", __PRETTY_FUNCTION__, __FILE__, __LINE__);
        return;
    }
    while (mlLockCount > 0)
        Unlock();
}

void csLock::Unlock() {
    if (!qdipAssert(mlLockCount > 0, "mlLockCount > 0", __PRETTY_FUNCTION__, __FILE__, __LINE__))
        return;
    object_->Leave();
    --mlLockCount;
}

ECSemaphore::~ECSemaphore() {
    qdipAssert(m_pLock == nullptr, "NULL == m_pLock", __PRETTY_FUNCTION__, __FILE__, __LINE__);
    m_pLock.reset();
}

void ECSemaphore::Enter() {
    {
        platform::MutexLock lock(stateMutex_);
        freed_.wait(stateMutex_, [this]() KOLVAET_REQUIRES(stateMutex_) { return !taken_; });
        taken_ = true;  // taken in the same step as the test that found it free
    }
    m_pLock = std::make_unique<csLock>(&base_);
    qdipAssert(m_pLock != nullptr, "NULL != m_pLock", __PRETTY_FUNCTION__, __FILE__, __LINE__);
}

void ECSemaphore::Leave() {
    if (!qdipAssert(m_pLock != nullptr, "NULL != m_pLock", __PRETTY_FUNCTION__, __FILE__, __LINE__))
        return;
    m_pLock.reset();
    {
        platform::MutexLock lock(stateMutex_);
        taken_ = false;
    }
    freed_.notifyOne();
}

CqdLock::CqdLock(CqdLockableObject* object) : object_(object) {
    if (object_ != nullptr)
        Lock();
}

CqdLock::~CqdLock() {
    while (levels_ > 0)
        Unlock();
}

void CqdLock::Lock() {
    if (object_ == nullptr)
        return;
    object_->Lock();
    ++levels_;
}

void CqdLock::Unlock() {
    if (object_ == nullptr || levels_ <= 0)
        return;
    object_->Unlock();
    --levels_;
}
