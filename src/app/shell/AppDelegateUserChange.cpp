// The start-up's change of user: the previous user's rows and messages are deleted only once nothing of theirs
// waits to be sent, or once the user has agreed to lose it.
//
//   nothing pending -----------------------------------------------> delete, the start goes on
//   pending -> send (connection, both packages, messaging queue) -> sent ---------> delete, restart
//                                                               \-> not sent -> ask -> "Aceptar": delete, restart
//                                                                                  \-> "Cancelar": keep everything
//
// Sending opens the messaging vault and store, starts the connection and opens both package databases; a
// process that then deletes their files cannot go on using them, so after such a deletion the application ends
// and the next start is the new user's first.
#include <chrono>
#include <future>

#include "app/shell/AppContext.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/InitializingView.h"
#include "app/shell/PackageLink.h"
#include "app/shell/XoSettingController.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/core/Format.h"
#include "platform/text/Utf.h"
#include "platform/ui/Alert.h"
#include "platform/ui/AppLifecycle.h"

namespace app {

bool BALMORID_NONAMEAppDelegate::isRealUserChange() const {
    // A first start that never completed records no user: that is no change of user.
    if (controller()->ultimaSincronizacionCompleta() == 0 || XoSettingController::upperCaseOldSyncUser().empty())
        return false;
    return XoSettingController::syncUserChange() && packageLinks().kolva->databaseExists();
}

bool BALMORID_NONAMEAppDelegate::previousUsersWorkPending(bool messagingOpen) {
    const auto links = packageLinks();
    for (PackageLink* link : {links.kolva, links.cmkt}) {
        try {
            if (link->hasPendingOperations())
                return true;
        } catch (const std::exception& e) {
            MBO_LOG(2, u"No se pueden contar las operaciones pendientes: %@", platform::u16(e.what()));
            return true;
        }
    }
    if (!middleware_.messagingDatabaseExists())
        return false;
    if (!messagingOpen)
        return true;
    return middleware_.hasQueuedMessages().value_or(true);
}

bool BALMORID_NONAMEAppDelegate::sendPreviousUsersWork(const std::u16string& previousUser) {
    const auto links = packageLinks();
    try {
        if (!middleware_.hasApplicationIdentifier())
            middleware_.setApplicationIdentifier(AppContext::current().variant.applicationId);
        middleware_.installCallback(cBack_);
        links.cmkt->registerCallbackHandler(cBack_);
        links.kolva->registerCallbackHandler(cBack_);
        if (!middleware_.isRegistered())
            return false;
        // The rows are the previous user's: they go up under that user's name, never the new one's.
        controller()->configuracionSincronizacion(previousUser);
        if (middleware_.connectionStatus() != 103)
            middleware_.startConnection(0);
        for (int waited = 0; middleware_.connectionStatus() != 103; ++waited) {
            if (stopping_.load() || waited >= kUserChangeConnectSeconds)
                return false;
            sleepFor(1);
        }
        links.kolva->synchronize(std::nullopt);
        links.cmkt->synchronize(std::nullopt);
        for (int waited = 0; middleware_.hasQueuedMessages().value_or(true); ++waited) {
            if (stopping_.load() || waited >= kUserChangeFlushSeconds)
                return false;
            sleepFor(1);
        }
        return true;
    } catch (const std::exception& e) {
        MBO_LOG(2, u"No se han podido enviar las operaciones pendientes del usuario anterior: %@",
                platform::u16(e.what()));
        return false;
    }
}

bool BALMORID_NONAMEAppDelegate::askToLosePreviousUsersWork(const std::u16string& previousUser,
                                                            const std::u16string& newUser) {
    auto answer = std::make_shared<std::promise<bool>>();
    auto answered = answer->get_future();
    const std::u16string message = platform::format(kUserChangeLosesPending, previousUser, newUser);
    onMain(
        [message, answer] {
            auto* alerts = AppContext::current().alerts;
            if (!alerts) {
                answer->set_value(false);
                return;
            }
            alerts->show(ui::AlertSpec{kUserChangeTitle, message, {kCancel, kAccept}, 0},
                         [answer](int button) { answer->set_value(button == 1); });
        },
        false);
    // The answer comes on the main thread; a quit meanwhile keeps everything.
    while (answered.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        if (stopping_.load())
            return false;
    }
    return answered.get();
}

BALMORID_NONAMEAppDelegate::UserChange BALMORID_NONAMEAppDelegate::settlePreviousUsersWork() {
    if (!isRealUserChange())
        return UserChange::goOn;
    const std::u16string previous = XoSettingController::upperCaseOldSyncUser();
    const std::u16string next = XoSettingController::upperCaseSyncUser();
    const auto links = packageLinks();
    const auto release = [&](bool connectionUsed) {
        if (connectionUsed)
            endConnection(middleware_);
        for (PackageLink* link : {links.kolva, links.cmkt}) {
            try {
                link->closeConnections();
            } catch (const std::exception& e) {
                MBO_LOG(2, u"%@", platform::u16(e.what()));
            }
        }
    };
    controller()->configurarDBConAplicacion();
    const bool messagingOpen = middleware_.messagingDatabaseExists() && configurarClienteMensajeria();
    if (!previousUsersWorkPending(messagingOpen)) {
        release(false);
        return UserChange::goOn;
    }
    MBO_LOG(4, u"Cambio de usuario de %@ a %@ con operaciones pendientes: se envían antes de borrar", previous, next);
    const bool sent = messagingOpen && sendPreviousUsersWork(previous) && !previousUsersWorkPending(true);
    if (!sent && !stopping_.load() && askToLosePreviousUsersWork(previous, next)) {
        MBO_LOG(2, u"Cambio de usuario: se pierden las operaciones pendientes de %@", previous);
        release(true);
        return UserChange::deleteAndRestart;
    }
    release(true);
    errorSincronizacion_ = true;
    if (sent)
        return UserChange::deleteAndRestart;
    if (stopping_.load())
        return UserChange::cancelled;
    MBO_LOG(2, u"Cambio de usuario cancelado: se conservan los datos de %@", previous);
    screen([](InitializingView& v) { v.setSyncError(); }, false);
    const std::u16string message = platform::format(kUserChangeCancelled, previous);
    auto view = startScreen_;
    onMain(
        [message, view] {
            if (auto* alerts = AppContext::current().alerts)
                alerts->show(ui::AlertSpec{u"Mensaje", message, {kOpenSettings}, 0}, [view](int) {
                    if (view)
                        view->openSettings();
                });
        },
        true);
    return UserChange::cancelled;
}

void BALMORID_NONAMEAppDelegate::endAfterUserChange(const std::u16string& newUser) {
    errorSincronizacion_ = true;
    const std::u16string message = platform::format(kUserChangeRestart, newUser);
    onMain(
        [message] {
            if (auto* alerts = AppContext::current().alerts)
                alerts->show(ui::AlertSpec{u"Mensaje", message, {kAccept}, 0},
                             [](int) { ui::AppLifecycle::terminate(0); });
        },
        true);
}

}  // namespace app
