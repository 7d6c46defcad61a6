// Scoped holds used by the package database code: the thread's pooled connection, a statement or result set
// that must be closed on every path, and a write under the package lock in a transaction of its own.
#pragma once

#include <memory>

#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRLocalTransaction.h"
#include "objectlayer/util/ZYRReadWriteLock.h"

namespace objectlayer::package_guards {

// Gives the connection back to the pool when the scope ends, unless it was handed on with release().
class PooledConnection {
  public:
    explicit PooledConnection(std::shared_ptr<ZYRConnectionWrapper> wrapper) : wrapper_(std::move(wrapper)) {}
    ~PooledConnection() {
        if (wrapper_)
            wrapper_->releaseToPool();
    }
    PooledConnection(const PooledConnection&) = delete;
    PooledConnection& operator=(const PooledConnection&) = delete;
    ZYRConnectionWrapper* operator->() const { return wrapper_.get(); }
    const std::shared_ptr<ZYRConnectionWrapper>& get() const { return wrapper_; }
    void release() { wrapper_.reset(); }

  private:
    std::shared_ptr<ZYRConnectionWrapper> wrapper_;
};

// Closes a statement or result set when the scope ends.
template <typename T>
class Closer {
  public:
    explicit Closer(std::shared_ptr<T> object) : object_(std::move(object)) {}
    ~Closer() {
        if (object_) {
            try {
                object_->close();
            } catch (...) {
                // Closing after a failure must not replace the failure.
            }
        }
    }
    Closer(const Closer&) = delete;
    Closer& operator=(const Closer&) = delete;
    T* operator->() const { return object_.get(); }

  private:
    std::shared_ptr<T> object_;
};

// The write lock, the thread's connection and a transaction of its own unless one is open; commit() ends it,
// anything else rolls it back, and the connection and lock are given back.
class WriteTransaction {
  public:
    WriteTransaction(std::shared_ptr<ZYRReadWriteLockManager> lock, std::shared_ptr<ZYRConnectionWrapper> wrapper)
        : lock_(std::move(lock)), wrapper_(std::move(wrapper)) {
        lock_->writeLock();
        try {
            if (!wrapper_->inTransaction())
                transaction_ = wrapper_->beginTransaction();
        } catch (...) {
            // Any failure: the cleanup here runs, and the failure goes on as it came.
            wrapper_->releaseToPool();
            lock_->unlock();
            throw;
        }
    }
    ~WriteTransaction() {
        if (transaction_) {
            try {
                transaction_->rollback();
            } catch (...) {
                // The failure that ends the scope is the one reported.
            }
        }
        wrapper_->releaseToPool();
        lock_->unlock();
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    ZYRConnectionWrapper& connection() const { return *wrapper_; }
    void commit() {
        if (transaction_)
            transaction_->commit();
        transaction_.reset();
    }

  private:
    std::shared_ptr<ZYRReadWriteLockManager> lock_;
    std::shared_ptr<ZYRConnectionWrapper> wrapper_;
    std::shared_ptr<ZYRLocalTransaction> transaction_;
};

}  // namespace objectlayer::package_guards
