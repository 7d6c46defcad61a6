/*
 * Keeps the one TaskServices of the process behind a mutex. install replaces the whole object and
 * never changes it in place, so a caller that holds the pointer from current() goes on with the
 * set it got.
 */
#include "app/actions/TaskServices.h"

#include <mutex>
#include <utility>

namespace app {

namespace {

struct InstalledTaskServices {
    std::mutex mutex;
    // Starts as an empty set, so current() gives no null pointer even before install; its
    // callables are then unset.
    std::shared_ptr<const TaskServices> services = std::make_shared<TaskServices>();
};

InstalledTaskServices& installedTaskServices() {
    static InstalledTaskServices s;
    return s;
}

}  // namespace

std::shared_ptr<const TaskServices> TaskServices::current() {
    auto& s = installedTaskServices();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.services;
}

void TaskServices::install(TaskServices services) {
    auto& s = installedTaskServices();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.services = std::make_shared<const TaskServices>(std::move(services));
}

}  // namespace app
