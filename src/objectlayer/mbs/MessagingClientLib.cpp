#include "objectlayer/mbs/MessagingClientLib.h"

#include <mutex>
#include <utility>

namespace objectlayer {

namespace {

struct InstallPoint {
    std::mutex mutex;
    std::shared_ptr<MessagingClientLib> client;  // guarded by mutex
    std::function<bool()> registrationCheck;     // guarded by mutex
};

InstallPoint& installPoint() {
    static InstallPoint point;
    return point;
}

}  // namespace

std::shared_ptr<MessagingClientLib> MessagingClientLib::getInstance() {
    auto& point = installPoint();
    std::lock_guard<std::mutex> lock(point.mutex);
    return point.client;
}

std::shared_ptr<MessagingClientLib> MessagingClientLib::install(std::shared_ptr<MessagingClientLib> client) {
    auto& point = installPoint();
    std::lock_guard<std::mutex> lock(point.mutex);
    std::swap(point.client, client);
    // The previous client is released by the caller, outside the lock.
    return client;
}

bool MessagingClientLib::isApplicationRegistered() {
    std::function<bool()> check;
    {
        auto& point = installPoint();
        std::lock_guard<std::mutex> lock(point.mutex);
        check = point.registrationCheck;
    }
    if (!check)
        return false;
    try {
        return check();
    } catch (...) {
        // The registration check is the application's callback: one that fails answers "not registered".
        return false;
    }
}

void MessagingClientLib::setRegistrationCheck(std::function<bool()> check) {
    auto& point = installPoint();
    std::lock_guard<std::mutex> lock(point.mutex);
    std::swap(point.registrationCheck, check);
}

}  // namespace objectlayer
