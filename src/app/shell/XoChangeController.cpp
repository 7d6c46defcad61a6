/*
 * Registers eight handlers, one per notification name, with the notification centre of the
 * AppContext current at that moment, and turns each notification into one call on the delegate.
 * The constructor registers and the destructor clears, so the registrations last as long as the
 * object unless removeAllObservers ends them sooner. With no delegate set, a notification is
 * dropped.
 */
#include "app/shell/XoChangeController.h"

#include <functional>

#include "app/shell/AppContext.h"
#include "app/shell/ShellConstants.h"

namespace app {

XoChangeController::XoChangeController() { addAllobservers(); }
XoChangeController::~XoChangeController() { removeAllObservers(); }

void XoChangeController::removeAllObservers() { observers_.clear(); }

void XoChangeController::addAllobservers() {
    removeAllObservers();
    auto& center = AppContext::current().notificationCenter();
    using Forward = std::function<void(XoChangeControllerDelegate&, const platform::Notification&)>;
    const std::pair<const char16_t*, Forward> table[] = {
        {u"ControllerImport", [](auto& d, const auto& n) { d.receiveOnImportSuccess(n.object); }},
        {u"ControllerReplay", [](auto& d, const auto& n) { d.receiveOnReplaySuccess(n.object); }},
        {u"ControllerSync", [](auto& d, const auto& n) { d.receiveOnSyncSuccess(n.object); }},
        {u"ControllerSyncStart", [](auto& d, const auto& n) { d.receiveOnSyncStart(n.object); }},
        {constants::kOnDemand, [](auto& d, const auto& n) { d.receiveOnSyncOnDemandFinish(n); }},
        {constants::kSyncError, [](auto& d, const auto& n) { d.receiveOnSyncError(n); }},
        {constants::kChargerFromCDB, [](auto& d, const auto& n) { d.receiveOnSyncOnChargeCDB(n); }},
        {constants::kRemoveView, [](auto& d, const auto& n) { d.receiveOnRemoveView(n.object); }},
    };
    for (const auto& [name, forward] : table) {
        // The handler keeps its own copy of forward, because the table is a local array that is
        // gone once this method returns.
        observers_.emplace_back(center, center.addObserver(std::u16string(name), nullptr,
                                                           [this, forward = forward](const platform::Notification& n) {
                                                               // Loaded once, so the test and the call use the same
                                                               // pointer even if setDelegate runs in between. The
                                                               // delegate is not owned and must be unset before it
                                                               // is destroyed.
                                                               if (auto* d = delegate_.load())
                                                                   forward(*d, n);
                                                           }));
    }
}

}  // namespace app
