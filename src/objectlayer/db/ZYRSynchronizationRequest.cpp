/*
 * Fills synchronisation requests and passes them between threads through a locked list. A producer
 * enqueues, a consumer blocks in peek() and then takes the request with dequeue(). The frozen,
 * resume and shutdown flags share the list's mutex and condition, so a change to one of them wakes
 * a waiting consumer to test everything again.
 */
#include "objectlayer/db/ZYRSynchronizationRequest.h"

#include <exception>

#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/util/MBOLogger.h"
#include "objectlayer/util/ZYRBaseException.h"
#include "platform/core/Format.h"

namespace objectlayer {

std::shared_ptr<ZYRSynchronizationRequest> ZYRSynchronizationRequest::initWithParams(
    std::shared_ptr<ZYRObjectList> groups, platform::ObjectPtr userContext, int32_t mode) {
    auto request = getInstance();
    request->setSyncGroups(std::move(groups));
    request->setUserContext(std::move(userContext));
    request->setSyncReqStatus(SYNC_REQUEST_NEW);
    request->setSyncReqMode(mode);
    return request;
}

void ZYRSynchronizationRequestQueue::enqueue(std::shared_ptr<ZYRSynchronizationRequest> request) {
    std::lock_guard<std::mutex> lock(mutex_);
    addObject(std::move(request));
    // Only the first request can find a consumer asleep on an empty queue.
    if (ZYRArrayList::size() == 1)
        condition_.notify_all();
}

std::shared_ptr<ZYRSynchronizationRequest> ZYRSynchronizationRequestQueue::dequeue() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The base class size is called by name because the queue's own size() would lock the same
    // non-recursive mutex again.
    if (ZYRArrayList::size() == 0)
        return nullptr;
    auto request = std::dynamic_pointer_cast<ZYRSynchronizationRequest>(objectAtIndex(0));
    removeObjectAt(0);
    return request;
}

// The mutex is released on return, so true is no promise that dequeue() finds a request: a resume
// may have ended the wait with the list empty, or another thread may have emptied it since.
bool ZYRSynchronizationRequestQueue::peek() {
    try {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            // The order decides: shutdown wins over waiting work, and a resume gets through even
            // while the queue is frozen.
            if (shutdown_.load())
                return false;
            if (runResumedSync_.load())
                return true;
            if (!isFrozen_.load() && ZYRArrayList::size() > 0)
                return true;
            condition_.wait(lock);
        }
    } catch (const std::exception&) {
        // The lock was released when the try block was left, so logging does not hold up other
        // users of the queue.
        const auto reason = ZYRBaseException::reasonOf(std::current_exception());
        const auto text = platform::format(u"ZYRSynchronizationRequestQueue:peek failed: %@", reason);
        ZYRCFSCTrace::getInstance().logError(text);
        MBOLogger::withLevel(2, "ZYRSynchronizationRequestQueue", 0, u"%@", text);
        return false;
    }
}

int32_t ZYRSynchronizationRequestQueue::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ZYRArrayList::size();
}

void ZYRSynchronizationRequestQueue::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    ZYRArrayList::clear();
}

void ZYRSynchronizationRequestQueue::copyRequestsTo(ZYRArrayList& list) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const int32_t count = ZYRArrayList::size();
    for (int32_t i = 0; i < count; ++i)
        list.addObject(objectAtIndex(i));
}

void ZYRSynchronizationRequestQueue::freezeQueue(bool frozen) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Changed under the mutex although atomic: otherwise the change and its notification could
    // fall between a consumer's test and its wait, and the consumer would sleep on.
    isFrozen_.store(frozen);
    condition_.notify_all();
}

void ZYRSynchronizationRequestQueue::enableResumeSync(bool resume) {
    std::lock_guard<std::mutex> lock(mutex_);
    runResumedSync_.store(resume);
    condition_.notify_all();
}

void ZYRSynchronizationRequestQueue::shutdown() {
    std::lock_guard<std::mutex> lock(mutex_);
    shutdown_.store(true);
    condition_.notify_all();
}

}  // namespace objectlayer
