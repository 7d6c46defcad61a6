/*
 * Holds one process-wide set of services behind a mutex and falls back to the platform when a hook
 * is empty. Installing swaps in a new const object, so a caller still holding the earlier pointer
 * goes on with an unchanged set.
 */
#include "app/actions/AlertServices.h"

#include <mutex>
#include <utility>

#include "objectlayer/mbs/application/ZYRApplicationImpl.h"
#include "platform/dispatch/MainQueue.h"

namespace app {

namespace {

struct InstalledAlertServices {
    std::mutex mutex;
    // Starts as a default set with empty hooks, so current() never returns null before the first
    // install.
    std::shared_ptr<const AlertServices> services = std::make_shared<AlertServices>();
};

InstalledAlertServices& installedAlertServices() {
    static InstalledAlertServices s;
    return s;
}

}  // namespace

std::shared_ptr<const AlertServices> AlertServices::current() {
    auto& s = installedAlertServices();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.services;
}

void AlertServices::install(AlertServices services) {
    auto& s = installedAlertServices();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.services = std::make_shared<const AlertServices>(std::move(services));
}

int AlertServices::status() const {
    if (connectionStatus)
        return connectionStatus();
    return objectlayer::ZYRApplicationImpl::getInstance()->connectionStatus();
}

void AlertServices::background(std::function<void()> task) const {
    if (runInBackground)
        runInBackground(std::move(task));
    else
        platform::performInBackground(std::move(task), "alert-send");
}

}  // namespace app
