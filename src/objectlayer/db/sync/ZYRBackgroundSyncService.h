// ZYRBackgroundSyncService: the background synchronisation thread of a package and its two request queues (the
// submission queue and the batch in progress), shared by the thread, the package's delegate and the package
// database.
//
// Life of the thread: stop() shuts the submission queue down, which ends the thread's wait and makes it return
// after the pass it may be in, and, from any other thread, waits for it to return. The delegate stops the service
// when it is destroyed and so does the package database, which keeps the service even when the thread holds the
// last reference to the delegate during a pass: whoever lets the package database go last waits for the thread,
// and nothing of the package runs on after it. On the thread itself (the last reference to the package dropped at
// the end of a pass) stop() only shuts the queue down; the thread returns right after, and the service's own
// destructor, on whichever thread runs it, joins the thread or, on the thread itself, lets it finish alone.
//
// Threads: every operation may be called from any thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "objectlayer/db/ZYRSynchronizationRequest.h"

namespace objectlayer {

class ZYRBackgroundSyncService {
  public:
    ZYRBackgroundSyncService() = default;
    ~ZYRBackgroundSyncService();
    ZYRBackgroundSyncService(const ZYRBackgroundSyncService&) = delete;
    ZYRBackgroundSyncService& operator=(const ZYRBackgroundSyncService&) = delete;

    // Takes the running thread over; once, before anyone can stop the service.
    void adopt(std::thread thread);
    // Shuts the submission queue down and waits for the thread to return (every caller but the thread itself, even
    // when another caller waits already); from the thread itself it only shuts the queue down. Queued requests
    // stay listed.
    void stop();

    const std::shared_ptr<ZYRSynchronizationRequestQueue>& srq() const { return srq_; }
    const std::shared_ptr<ZYRSynchronizationRequestQueue>& imq() const { return imq_; }

  private:
    const std::shared_ptr<ZYRSynchronizationRequestQueue> srq_ = ZYRSynchronizationRequestQueue::getInstance();
    const std::shared_ptr<ZYRSynchronizationRequestQueue> imq_ = ZYRSynchronizationRequestQueue::getInstance();
    // Held while the thread is joined, so that every other stopper waits too. The thread itself never takes it in
    // stop(): it tells itself apart by threadId_ first.
    std::mutex threadMutex_;
    std::thread thread_;                       // guarded by threadMutex_
    std::atomic<std::thread::id> threadId_{};  // written under threadMutex_
};

}  // namespace objectlayer
