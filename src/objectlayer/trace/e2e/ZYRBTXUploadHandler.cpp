#include "objectlayer/trace/e2e/ZYRBTXUploadHandler.h"

#include <mutex>

namespace objectlayer {

namespace {

struct HandlerPoint {
    std::mutex mutex;
    std::shared_ptr<ZYRBTXUploadHandler> handler;  // guarded by mutex
    std::optional<std::u16string> credentials;     // guarded by mutex
};

HandlerPoint& handlerPoint() {
    static HandlerPoint point;
    return point;
}

}  // namespace

std::shared_ptr<ZYRBTXUploadHandler> ZYRBTXUploadHandler::getInstance(const std::u16string& credentials) {
    auto& point = handlerPoint();
    std::lock_guard<std::mutex> lock(point.mutex);
    if (!point.credentials)
        point.credentials = credentials;
    return point.handler;
}

std::shared_ptr<ZYRBTXUploadHandler> ZYRBTXUploadHandler::install(std::shared_ptr<ZYRBTXUploadHandler> handler) {
    auto& point = handlerPoint();
    std::lock_guard<std::mutex> lock(point.mutex);
    std::swap(point.handler, handler);
    return handler;
}

std::optional<std::u16string> ZYRBTXUploadHandler::credentials() {
    auto& point = handlerPoint();
    std::lock_guard<std::mutex> lock(point.mutex);
    return point.credentials;
}

void ZYRBTXUploadHandler::resetCredentialsForTesting() {
    auto& point = handlerPoint();
    std::lock_guard<std::mutex> lock(point.mutex);
    point.credentials.reset();
}

}  // namespace objectlayer
