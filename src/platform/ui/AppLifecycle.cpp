/*
 * Keeps two process-wide hook lists and drives them when the application goes to the background or
 * ends. Both paths post the exit notification first, so that observers have stored their edits
 * before any hook runs. Ending also synchronizes the defaults as the last step, which covers
 * values that observers or hooks have just set.
 */
#include "platform/ui/AppLifecycle.h"

#include <vector>

#include "platform/defaults/UserDefaults.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/process/ProcessExit.h"

namespace ui {
namespace {

struct Hooks {
    std::vector<AppLifecycle::Hook> terminate;
    std::vector<AppLifecycle::Hook> background;
};

Hooks& hooks() {
    static Hooks h;
    return h;
}

void runAll(const std::vector<AppLifecycle::Hook>& list) {
    // A hook added during the run goes into the stored list, not this copy, so it first runs at
    // the next event.
    const auto copy = list;  // a hook may add hooks
    for (const auto& hook : copy) {
        if (hook) {
            hook();
        }
    }
}

}  // namespace

void AppLifecycle::addTerminateHook(Hook hook) {
    hooks().terminate.push_back(std::move(hook));
}

void AppLifecycle::addBackgroundHook(Hook hook) {
    hooks().background.push_back(std::move(hook));
}

void AppLifecycle::clearHooks() {
    // Both lists go at once; observers made by observeExit are registered with the notification
    // centre and stay.
    hooks() = Hooks{};
}

platform::ScopedObserver AppLifecycle::observeExit(platform::NotificationCenter& center, Hook onExit) {
    return platform::ScopedObserver(
        center, center.addObserver(std::u16string(kExitNotification), nullptr,
                                   [onExit = std::move(onExit)](const platform::Notification&) { onExit(); }));
}

void AppLifecycle::background() {
    platform::NotificationCenter::defaultCenter().post(kExitNotification);
    runAll(hooks().background);
}

void AppLifecycle::prepareToTerminate() {
    platform::NotificationCenter::defaultCenter().post(kExitNotification);
    runAll(hooks().terminate);
    (void)platform::UserDefaults::standard().synchronize();
}

void AppLifecycle::terminate(int status) {
    prepareToTerminate();
    platform::exitProcess(status);
}

}  // namespace ui
