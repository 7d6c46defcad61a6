// What submitting and cancelling a package's pending changes needs of the entity layer: an object with a change that
// can be submitted (ZYRPendingObject) and a class delegate that lists its class's pending objects and cancels them
// (ZYRPendingSource). Replicated entities and their class delegates implement them; ZYRDatabaseDelegate's
// submitPendingOperations() and cancelPendingOperations() find the sources among the registered class delegates.
//
// Threads: each submission and each cancellation is an operation of the entity layer with its own transaction and
// locking; nothing here locks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace objectlayer {

class ZYRPendingObject {
  public:
    virtual ~ZYRPendingObject() = default;
    // Two counters that differ while the object has a change that was not submitted yet.
    virtual int64_t replayCounter() const = 0;
    virtual int64_t replayPending() const = 0;
    // 'C' create, 'U' update, 'D' delete, 'N' none, 'P' submitted.
    virtual char16_t pendingChange() const = 0;
    // Records the change for replay and marks it submitted; throws when it cannot be submitted.
    virtual void submitPending() = 0;
};

class ZYRPendingSource {
  public:
    virtual ~ZYRPendingSource() = default;
    // The class's objects whose pending change is not 'N'.
    virtual std::vector<std::shared_ptr<ZYRPendingObject>> pendingObjects() = 0;
    // Cancels the pending change of every pending object of the class.
    virtual void cancelPendingOperations() = 0;
};

}  // namespace objectlayer
