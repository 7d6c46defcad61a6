// ZYRCFSCTraceRequestQueue: the first-in, first-out queue of call-trace records between the threads that trace
// and the writer thread.
//
// The records live in the array list, oldest first, guarded by the queue's mutex; enqueue() wakes every thread
// waiting in peek(). getObject() (inherited) reads without the lock: the writer uses it only on its own batch.
// Threads: every operation but getObject() may be called from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "objectlayer/trace/ZYRCFSCTraceRequest.h"
#include "objectlayer/util/ZYRArrayList.h"

namespace objectlayer {

class ZYRCFSCTraceRequestQueue : public ZYRArrayList {
  public:
    ZYRCFSCTraceRequestQueue() = default;
    static std::shared_ptr<ZYRCFSCTraceRequestQueue> getInstance() {
        return std::make_shared<ZYRCFSCTraceRequestQueue>();
    }

    // Appends the record at the end and wakes all waiters.
    void enqueue(std::shared_ptr<ZYRCFSCTraceRequest> record);
    // Removes and returns the oldest record; nullptr at once when the queue is empty. Never waits.
    std::shared_ptr<ZYRCFSCTraceRequest> dequeue();
    // Waits while the queue is empty, then answers true; removes nothing. Answers false when the wait fails
    // (logged through MBOLogger) or when the queue has been closed.
    bool peek();
    // Ends every present and future wait of peek() (which then answers false while the queue is empty). For an
    // owner that stops its writer.
    void close();

    int32_t size() const override;
    void clear() override;

  private:
    mutable std::mutex mutex_;
    std::condition_variable condition_;
    bool closed_ = false;  // guarded by mutex_
};

}  // namespace objectlayer
