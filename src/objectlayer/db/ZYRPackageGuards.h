// Scoped holds used by the package database code: the thread's pooled connection and a statement or result set
// that must be closed on every path.
#pragma once

#include <memory>

#include "objectlayer/db/ZYRConnectionWrapper.h"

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

}  // namespace objectlayer::package_guards
