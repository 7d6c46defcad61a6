// Named recursive critical sections and scoped locks of the messaging layer.
//
//   LockableObject   the lock interface: Enter (optionally for a named owner), Leave one level, lockCount.
//   CriticalSection  a recursive lock with a diagnostic name and a count of the levels held; the owner names of
//                    the first kMaxOwnerNames nesting levels are kept for diagnostics.
//   csLock           enters a LockableObject on construction and leaves every level it still holds on
//                    destruction (also when the scope is left by an exception).
//   ECSemaphore      a binary semaphore on a critical section: one holder at a time, not re-entrant; the thread
//                    that entered leaves.
//   CqdCriticalSection / CqdLock   the client library's own recursive lock and scoped lock.
//
// The count and the owner names change only while the mutex is held. csLock objects belong to one thread.
#pragma once

#include <array>
#include <memory>

#include "messaging/common/MessagingTypes.h"
#include "platform/dispatch/Mutex.h"

class LockableObject {
  public:
    virtual ~LockableObject() = default;
    virtual void Enter() = 0;
    virtual void Leave() = 0;
    virtual void Enter(const TCHAR* owner) = 0;
    virtual ETINT32 lockCount() = 0;
};

class CriticalSection : public LockableObject {
  public:
    static constexpr size_t kMaxOwnerNames = 10;  // nesting levels whose owner names are remembered

    CriticalSection() = default;
    // `name` is not copied: pass a text that outlives the section (a literal).
    explicit CriticalSection(const TCHAR* name) : name_(name) {}
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() override;
    void Enter(const TCHAR* owner) override;
    // Leaves one level. Without a level held (count 0) it asserts and unlocks nothing.
    void Leave() override;
    // Levels currently held (by whichever thread holds the section).
    ETINT32 lockCount() override;

    const TCHAR* name() const { return name_; }
    // The owner of nesting level `level`, null beyond the levels recorded. Only meaningful to the holder.
    const TCHAR* ownerAt(size_t level) const;

  private:
    platform::RecursiveMutex mutex_;
    const TCHAR* name_ = nullptr;
    ETINT32 lockCount_ = 0;  // changed only by the holder, read by anyone: see lockCount()
    std::array<const TCHAR*, kMaxOwnerNames> owners_{};
};

class csLock {
  public:
    // Enters `object` for `owner`; a null object holds nothing (and asserts).
    explicit csLock(LockableObject* object, const TCHAR* owner = "Unknown");
    ~csLock();
    csLock(const csLock&) = delete;
    csLock& operator=(const csLock&) = delete;

    // Leaves one level early; asserts when none is held.
    void Unlock();
    ETINT32 levels() const { return mlLockCount; }

  private:
    LockableObject* object_ = nullptr;
    ETINT32 mlLockCount = 0;
};

class ECSemaphore : public CriticalSection {
  public:
    ECSemaphore(int = 0, int = 0) {}
    ~ECSemaphore() override;

    // Waits until no other holder has the semaphore, then takes it.
    void Enter() override;
    void Enter(const TCHAR*) override { Enter(); }
    // Gives the semaphore up (the thread that entered calls it).
    void Leave() override;

  private:
    // What the holder's csLock enters: the critical section itself, not the semaphore's own Enter and Leave.
    class BaseSection : public LockableObject {
      public:
        explicit BaseSection(ECSemaphore& owner) : owner_(owner) {}
        void Enter() override { owner_.CriticalSection::Enter(); }
        void Enter(const TCHAR* name) override { owner_.CriticalSection::Enter(name); }
        void Leave() override { owner_.CriticalSection::Leave(); }
        ETINT32 lockCount() override { return owner_.CriticalSection::lockCount(); }

      private:
        ECSemaphore& owner_;
    };

    BaseSection base_{*this};
    platform::Mutex stateMutex_;
    platform::ConditionVariable freed_;
    bool taken_ KOLVAET_GUARDED_BY(stateMutex_) = false;
    // The holder's scoped lock; set and cleared only by the holding thread.
    std::unique_ptr<csLock> m_pLock;
};

class CqdLockableObject {
  public:
    virtual ~CqdLockableObject() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

class CqdCriticalSection : public CqdLockableObject {
  public:
    CqdCriticalSection() = default;
    CqdCriticalSection(const CqdCriticalSection&) = delete;
    CqdCriticalSection& operator=(const CqdCriticalSection&) = delete;
    void Lock() override { mutex_.lock(); }
    void Unlock() override { mutex_.unlock(); }

  private:
    platform::RecursiveMutex mutex_;
};

class CqdLock {
  public:
    // Locks once; a null object holds nothing.
    explicit CqdLock(CqdLockableObject* object);
    ~CqdLock();
    CqdLock(const CqdLock&) = delete;
    CqdLock& operator=(const CqdLock&) = delete;

    // Takes one more level.
    void Lock();
    // Releases one level early; nothing when none is held.
    void Unlock();
    ETINT32 levels() const { return levels_; }

  private:
    CqdLockableObject* object_ = nullptr;
    ETINT32 levels_ = 0;
};
