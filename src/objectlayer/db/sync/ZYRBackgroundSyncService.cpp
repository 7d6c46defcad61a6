#include "objectlayer/db/sync/ZYRBackgroundSyncService.h"

namespace objectlayer {

ZYRBackgroundSyncService::~ZYRBackgroundSyncService() {
    srq_->shutdown();
    if (!thread_.joinable())
        return;
    // The last reference goes on the thread only as its body returns: nothing is left for it to do.
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
    else
        thread_.join();
}

void ZYRBackgroundSyncService::adopt(std::thread thread) {
    std::lock_guard<std::mutex> lock(threadMutex_);
    threadId_.store(thread.get_id());
    thread_ = std::move(thread);
}

void ZYRBackgroundSyncService::stop() {
    srq_->shutdown();
    const auto self = std::this_thread::get_id();
    if (threadId_.load() == self)
        return;  // the thread's own stop: it returns after its pass
    std::lock_guard<std::mutex> lock(threadMutex_);
    if (thread_.joinable() && thread_.get_id() != self)
        thread_.join();
}

}  // namespace objectlayer
