#include "objectlayer/trace/ZYRCFSCTraceRequestQueue.h"

#include <exception>

#include "objectlayer/util/MBOLogger.h"
#include "objectlayer/util/ZYRBaseException.h"

namespace objectlayer {

void ZYRCFSCTraceRequestQueue::enqueue(std::shared_ptr<ZYRCFSCTraceRequest> record) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        addObject(std::move(record));
    }
    condition_.notify_all();
}

std::shared_ptr<ZYRCFSCTraceRequest> ZYRCFSCTraceRequestQueue::dequeue() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ZYRArrayList::size() == 0)
        return nullptr;
    auto record = std::static_pointer_cast<ZYRCFSCTraceRequest>(objectAtIndex(0));
    removeObjectAt(0);
    return record;
}

bool ZYRCFSCTraceRequestQueue::peek() {
    try {
        std::unique_lock<std::mutex> lock(mutex_);
        condition_.wait(lock, [this] { return ZYRArrayList::size() != 0 || closed_; });
        return ZYRArrayList::size() != 0;
    } catch (const std::exception&) {
        MBOLogger::withLevel(2, "codegen/afx/src/oc/framework/util/ZYRCFSCTraceRequestQueue", 78,
                             u"ZYRCFSCTraceRequestQueue:peek failed: %@",
                             ZYRBaseException::reasonOf(std::current_exception()));
        return false;
    }
}

void ZYRCFSCTraceRequestQueue::close() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
    }
    condition_.notify_all();
}

int32_t ZYRCFSCTraceRequestQueue::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ZYRArrayList::size();
}

void ZYRCFSCTraceRequestQueue::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    ZYRArrayList::clear();
}

}  // namespace objectlayer
