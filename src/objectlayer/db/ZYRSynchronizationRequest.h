// ZYRSynchronizationRequest: one background synchronisation asked for by a caller or by a server message: the
// groups, the caller's context, the mode bits and where the request stands.
//
// ZYRSynchronizationRequestQueue: the blocking first-in, first-out queue that carries requests to the package's
// background thread, with the two flags that hold a partially downloaded synchronisation back (frozen) and wake
// the consumer to resume it (runResumedSync).
//
// Threads: a request is filled by its producer before it is queued and then changed by the background thread only.
// The queue's own operations (enqueue, dequeue, peek, size, clear, copyRequestsTo, freezeQueue, enableResumeSync)
// take its mutex and may be called from any thread; isFrozen() and runResumedSync() read atomics without it. The
// inherited list operations take no lock and are for the thread that owns the queue.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "objectlayer/util/ZYRArrayList.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Object.h"

namespace objectlayer {

class ZYRSyncStatusListener;

class ZYRSynchronizationRequest : public platform::Object {
  public:
    // Mode bits; 0 is upload only.
    static constexpr int32_t SYNC_MODE_DOWNLOAD = 1;  // download as well as upload
    static constexpr int32_t SYNC_MODE_ASYNC = 2;     // asked for in answer to a server message
    // Where the request stands.
    static constexpr int32_t SYNC_REQUEST_NEW = 0;
    static constexpr int32_t SYNC_REQUEST_QUEUED = 1;
    static constexpr int32_t SYNC_REQUEST_CANCELLED = 2;  // the user callback refused it
    static constexpr int32_t SYNC_REQUEST_TAKEN = 3;      // moved into the batch being worked on

    // No groups, no context, no listener, mode 0, status 0.
    static std::shared_ptr<ZYRSynchronizationRequest> getInstance() {
        return std::make_shared<ZYRSynchronizationRequest>();
    }
    // initWithParams: the groups, the context, status 0 and the mode; no listener.
    static std::shared_ptr<ZYRSynchronizationRequest> initWithParams(std::shared_ptr<ZYRObjectList> groups,
                                                                     platform::ObjectPtr userContext, int32_t mode);

    const std::shared_ptr<ZYRObjectList>& syncGroups() const { return syncGroups_; }
    void setSyncGroups(std::shared_ptr<ZYRObjectList> groups) { syncGroups_ = std::move(groups); }
    int32_t syncReqMode() const { return syncReqMode_; }
    void setSyncReqMode(int32_t mode) { syncReqMode_ = mode; }
    int32_t syncReqStatus() const { return syncReqStatus_; }
    void setSyncReqStatus(int32_t status) { syncReqStatus_ = status; }
    const platform::ObjectPtr& userContext() const { return userContext_; }
    void setUserContext(platform::ObjectPtr context) { userContext_ = std::move(context); }
    // The listener is not kept alive by the request: a listener its owner dropped is nullptr here.
    std::shared_ptr<ZYRSyncStatusListener> syncStatusListener() const { return syncStatusListener_.lock(); }
    void setSyncStatusListener(const std::shared_ptr<ZYRSyncStatusListener>& listener) {
        syncStatusListener_ = listener;
    }

  private:
    std::shared_ptr<ZYRObjectList> syncGroups_;
    int32_t syncReqMode_ = 0;
    int32_t syncReqStatus_ = SYNC_REQUEST_NEW;
    platform::ObjectPtr userContext_;
    std::weak_ptr<ZYRSyncStatusListener> syncStatusListener_;
};

class ZYRSynchronizationRequestQueue : public ZYRArrayList {
  public:
    // An empty queue, open, no resume asked for.
    static std::shared_ptr<ZYRSynchronizationRequestQueue> getInstance() {
        return std::make_shared<ZYRSynchronizationRequestQueue>();
    }

    // Appends; wakes the waiting consumers when the queue then holds exactly one request.
    void enqueue(std::shared_ptr<ZYRSynchronizationRequest> request);
    // The first request, removed; nullptr when the queue is empty. Never waits.
    std::shared_ptr<ZYRSynchronizationRequest> dequeue();
    // Waits until a resume is asked for, or the queue is open and holds a request, and returns true; removes
    // nothing. False when the wait failed (logged) or the queue was shut down.
    bool peek();
    int32_t size() const override;
    void clear() override;
    // Appends every queued request, in order, to the list; the queue is unchanged.
    void copyRequestsTo(ZYRArrayList& list) const;
    // Sets the frozen flag and wakes every consumer.
    void freezeQueue(bool frozen);
    void freeze() { freezeQueue(true); }
    void thaw() { freezeQueue(false); }
    // Sets the resume flag and wakes every consumer.
    void enableResumeSync(bool resume);
    bool isFrozen() const { return isFrozen_.load(); }
    bool runResumedSync() const { return runResumedSync_.load(); }

    // Makes every present and later peek() return false at once, so a consumer thread can be stopped; the queue
    // stays usable for enqueue and dequeue.
    void shutdown();
    bool isShutdown() const { return shutdown_.load(); }

  private:
    mutable std::mutex mutex_;
    std::condition_variable condition_;       // waited on by peek(), under mutex_
    std::atomic<bool> isFrozen_{false};       // written under mutex_
    std::atomic<bool> runResumedSync_{false};  // written under mutex_
    std::atomic<bool> shutdown_{false};       // written under mutex_
};

}  // namespace objectlayer
