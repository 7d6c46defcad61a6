// ZYRLocalTransaction: an explicit transaction of the object layer on one database connection. The package
// database takes its lock for writing, begins the transaction and hands the lock over; commit() or rollback() ends
// the transaction and releases the lock, whatever the engine answers.
//
// Threads: used by the thread that began it.
#pragma once

#include <memory>

#include "platform/core/Object.h"

namespace objectlayer {

class ZYRReadWriteLockManager;

class ZYRLocalTransaction : public platform::Object {
  public:
    ~ZYRLocalTransaction() override = default;

    // Ends the transaction. Engine failures are traced, not raised; other failures are raised after the lock was
    // released.
    virtual void commit() = 0;
    virtual void rollback() = 0;

    // Construction steps of the transaction classes: the object itself / nothing to set up here.
    ZYRLocalTransaction& finishInit() { return *this; }
    virtual void initFields() {}

    // The lock held for the transaction (one hold of the calling thread), or nullptr.
    const std::shared_ptr<ZYRReadWriteLockManager>& lock() const { return lock_; }
    void setLock(std::shared_ptr<ZYRReadWriteLockManager> lock) { lock_ = std::move(lock); }

  protected:
    std::shared_ptr<ZYRReadWriteLockManager> lock_;
};

}  // namespace objectlayer
