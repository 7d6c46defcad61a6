#include "objectlayer/mbs/ZYRApplication.h"

#include <mutex>
#include <utility>

namespace objectlayer {

namespace {

struct ApplicationSlot {
    std::mutex mutex;
    std::shared_ptr<ZYRApplication> application;  // guarded by mutex
};

ApplicationSlot& slot() {
    static ApplicationSlot instance;
    return instance;
}

}  // namespace

std::shared_ptr<ZYRApplication> ZYRApplication::getInstance() {
    auto& s = slot();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.application;
}

std::shared_ptr<ZYRApplication> ZYRApplication::install(std::shared_ptr<ZYRApplication> application) {
    auto& s = slot();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::swap(s.application, application);
    return application;
}

bool ZYRApplication::isConnectionInfoConfigured() {
    const auto application = getInstance();
    return application && application->connectionInfoConfigured();
}

std::optional<std::u16string> ZYRApplication::domainName() {
    const auto application = getInstance();
    return application ? application->applicationDomainName() : std::nullopt;
}

}  // namespace objectlayer
