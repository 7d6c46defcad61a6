// The delegate's callbacks: what the synchronisation, the notifications and the application's life call on the
// main thread once the start-up has set them up (the synchronisation's start and end, a new subscription, a data
// model too new for the installed version, the login's answers, the daily and the pending question, the sales
// front's change, the move to the background and the end).
#include <memory>
#include <optional>
#include <string>

#include "app/shell/AppContext.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/InitializingView.h"
#include "app/shell/PackageLink.h"
#include "app/shell/XoNetworkUtils.h"
#include "app/shell/XoSyncParameter.h"
#include "objectlayer/util/MBOLogger.h"
#include "packages/kolva/PdvHead.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"
#include "platform/ui/Alert.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/Navigator.h"

namespace app {

// These callbacks turn outside events into screen changes, alerts or a new run of the start. The
// synchronisation question takes two paths: askForSync puts the daily question at once, or sends a
// check of the pending operations to the background, whose answer comes back to the main queue and
// may lead to askForPendingOperations. Both paths end in ask and answerQuestion, with
// estaMostrando_ keeping a second question from opening over the first. The sales front's
// observers are registered as a pair, and either outcome removes them. State shared with the
// start's thread, such as errorSincronizacion_ and stopping_, is read through atomics.
void BALMORID_NONAMEAppDelegate::versionIncompatible(const std::optional<std::u16string>& required) {
    onMain([this, required] { mostrarVersionIncompatible(required); }, false);
}

// Runs the whole start again on a new thread, but only when the last one left errorSincronizacion_
// set; the new run clears that flag in its first step.
void BALMORID_NONAMEAppDelegate::necesitaSuscribir() {
    if (!errorSincronizacion_.load())
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    // Looked at under the lock, so that the check and the adding of the thread to threads_ are one
    // step for other holders of mutex_.
    if (stopping_.load())
        return;
    // Counted before the thread exists, so the run is never under way without being in active_.
    ++active_;
    threads_.emplace_back([this] {
        runStartup();
        --active_;
    });
}

// There may be no controller before the first start has made one. The local pointer shares
// ownership, so a start that replaces the controller meanwhile does not destroy it during the
// call.
void BALMORID_NONAMEAppDelegate::inicioSincronizacion() {
    if (const auto c = controller())
        c->estadoSincronizacion(true);
}

void BALMORID_NONAMEAppDelegate::finSincronizacion() {
    if (const auto c = controller())
        c->estadoSincronizacion(false);
}

void BALMORID_NONAMEAppDelegate::showLoginFailed() {
    // The exchange lets the first report through and drops the later ones. The start's login step
    // reads the same flag and skips the steps that need an accepted login; a failed subscription
    // sets it too, so no second alert follows that one.
    if (errorLoginActivo_.exchange(true))
        return;
    if (auto* alerts = AppContext::current().alerts)
        alerts->show(ui::AlertSpec{u"Error", kLoginFailed, {u"Aceptar"}, 0}, [](int) { ui::AppLifecycle::terminate(0); });
}

void BALMORID_NONAMEAppDelegate::onLoginSuccess() {
    if (startScreen_)
        startScreen_->setLoginSuccess();
}

void BALMORID_NONAMEAppDelegate::onLoginFailure() {
    if (startScreen_)
        startScreen_->setLoginFailure();
}

void BALMORID_NONAMEAppDelegate::askForSync() {
    const auto synStatus = controller();
    // 103 is the status the start itself waits for before it goes on; with any other, no question
    // is put.
    if (!synStatus || middleware_.connectionStatus() != 103 || !XoNetworkUtils::checkNetwork() ||
        synStatus->estaSincronizando() || estaMostrando_)
        return;
    // ask uses the alerts without checking them, so its callers must do so first.
    if (!AppContext::current().alerts)
        return;
    try {
        // A hook that is not set counts as a yes.
        const bool mayAsk = hooks_.mayAskNow ? hooks_.mayAskNow() : true;
        // A daily synchronisation that is due goes before the pending operations, whose check is
        // then not made. When mayAsk is false the pending check still runs, and the hook is
        // consulted again before its question.
        if (synStatus->sincronizacionDiaria() && mayAsk) {
            ask(u"Sincronización Diaria",
                u"Es necesario realizar una sincronización para obtener los datos actualizados. ¿Quieres lanzar la "
                u"sincronización?");
            return;
        }
    } catch (const std::exception& e) {
        MBO_LOG(4, u"Error al enviar operaciones: %@", platform::u16(e.what()));
        return;
    }
    // The pending check reads every pending table of the package, a while at field size: it runs off the main
    // thread, and the question follows its answer. A check still running answers for this call too.
    if (pendingCheckRunning_ || stopping_.load())
        return;
    pendingCheckRunning_ = true;
    // Unlike pendingCheckRunning_, which is cleared on the main queue, this counts the background
    // work that still uses the delegate.
    ++pendingChecks_;
    platform::performInBackground(
        [this, token = std::weak_ptr<int>(lifetime_)] {
            std::optional<std::u16string> failure;
            bool pending = false;
            try {
                pending = packageLinks().kolva->hasPendingOperations();
            } catch (const std::exception& e) {
                // The failure travels as text to the main queue, so that pendingCheckRunning_ is
                // cleared there after a failed check as well; otherwise no later check could
                // start.
                failure = platform::u16(e.what());
            }
            platform::MainQueue::async([this, token, pending, failure] {
                // The destructor waits for the background part, not for this queued block, so the
                // token must be tested before any member is touched.
                if (!token.lock())
                    return;  // the delegate is gone
                pendingCheckRunning_ = false;
                if (failure) {
                    MBO_LOG(4, u"Error al enviar operaciones: %@", *failure);
                    return;
                }
                if (!pending || stopping_.load())
                    return;
                askForPendingOperations();
            });
            --pendingChecks_;  // the last use of the delegate here: the destructor waits for it
        },
        "askForSyncPendingCheck");
}

void BALMORID_NONAMEAppDelegate::askForPendingOperations() {
    // What may have changed while the check ran is looked at again.
    const auto synStatus = controller();
    if (!synStatus || middleware_.connectionStatus() != 103 || !XoNetworkUtils::checkNetwork() ||
        synStatus->estaSincronizando() || estaMostrando_ || !AppContext::current().alerts)
        return;
    try {
        // maySynchronizeNow goes first; when it refuses, mayAskNow is not called.
        if ((hooks_.maySynchronizeNow ? hooks_.maySynchronizeNow() : true) &&
            (hooks_.mayAskNow ? hooks_.mayAskNow() : true))
            ask(u"Sincronización", u"Existen operaciones pendientes, ¿Quieres sincronizar?.");
    } catch (const std::exception& e) {
        MBO_LOG(4, u"Error al enviar operaciones: %@", platform::u16(e.what()));
    }
}

void BALMORID_NONAMEAppDelegate::ask(const char16_t* title, const char16_t* message) {
    estaMostrando_ = true;
    // The buttons count from 0: 0 is "No" and 1 is "Si". Any other index is taken as "No".
    AppContext::current().alerts->show(ui::AlertSpec{title, message, {u"No", u"Si"}, kAskTag},
                                       [this](int button) { answerQuestion(button == 1 ? u"Si" : u"No"); });
}

void BALMORID_NONAMEAppDelegate::answerQuestion(const std::u16string& button) {
    // Cleared whatever the answer, or askForSync would never ask again.
    estaMostrando_ = false;
    if (button == u"Si") {
        if (auto* navigator = AppContext::current().navigator) {
            // Open modals are closed before the front page is told to synchronise.
            for (const auto& modal : navigator->modals())
                navigator->dismiss(modal);
        }
        if (hooks_.frontPageSynchronize)
            hooks_.frontPageSynchronize();
    } else {
        // Only a "No" records the date of the question.
        XoSyncParameter::salvarFechaUltimaPregunta();
    }
}

// Serves one change of front: changeSuccess and changeFailure both end by removing the observers,
// so it must be called again before the next change.
void BALMORID_NONAMEAppDelegate::addObserverForCambioFrente() {
    auto& center = AppContext::current().notificationCenter();
    frenteSuccessObserver_ = platform::ScopedObserver(
        center, center.addObserver(std::u16string(u"PDVChangeFrenteSuccess"), nullptr,
                                   [this](const platform::Notification& n) { changeSuccess(n); }));
    frenteFailureObserver_ = platform::ScopedObserver(
        center, center.addObserver(std::u16string(u"PDVCHangeFrenteFailure"), nullptr,
                                   [this](const platform::Notification& n) { changeFailure(n); }));
}

void BALMORID_NONAMEAppDelegate::changeSuccess(const platform::Notification& n) {
    std::u16string message = u"Se ha actualizado el Frente de Ventas";
    if (const auto key = std::dynamic_pointer_cast<platform::StringBox>(n.object)) {
        std::u16string name;  // empty: none (an empty name names no point of sale either)
        try {
            // The extension table is searched only when no head has the key. A head without a name
            // does not lead there, but to the name in userInfo.
            if (const auto head = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(key->value())) {
                name = head->NAME().value_or(u"");
            } else if (const auto ext = kolva::ZYR_KOLVAPDV_HEAD_EXT::findByPDV_KEY(key->value());
                       ext && ext->size() > 0) {
                if (const auto e = std::dynamic_pointer_cast<kolva::ZYR_KOLVAPDV_HEAD_EXT>(ext->objectAtIndex(0)))
                    name = e->NAME().value_or(u"");
            }
        } catch (const std::exception& e) {
            MBO_LOG(2, u"%@", platform::u16(e.what()));
        }
        // Also the way out after a failed lookup. With "Bar Sol" under NAME the alert names the
        // PdV 'Bar Sol'; with no name from anywhere the general message stays.
        if (name.empty() && n.userInfo)
            if (const auto replayed = std::dynamic_pointer_cast<platform::StringBox>(n.userInfo->get(u"NAME")))
                name = replayed->value();
        if (!name.empty())
            message = u"Se ha actualizado el Frente de Ventas del PdV '" + name + u"' correctamente";
    }
    if (auto* alerts = AppContext::current().alerts)
        alerts->show(ui::AlertSpec{u"Mensaje", message, {u"Aceptar"}, 0}, nullptr);
    removeObserverForCambioFrente();
}

void BALMORID_NONAMEAppDelegate::changeFailure(const platform::Notification& n) {
    std::u16string message;
    // A dictionary gives at least the general error text, any other object gives its own
    // description, and no object leaves the message empty.
    if (const auto d = std::dynamic_pointer_cast<platform::DictionaryBox>(n.object)) {
        message = u"Se ha producido un error al realizar el cambio de Frente del PdV";
        const auto error = std::dynamic_pointer_cast<platform::StringBox>(d->get(u"ERROR"));
        const auto head = std::dynamic_pointer_cast<kolva::ZYR_KOLVAPDV_HEAD>(d->get(u"PDV_HEAD"));
        // The detailed text needs the error, the head and the head's name; if one is missing, the
        // general text stays.
        if (error && head) {
            if (const auto name = head->NAME())
                message = u"Se ha producido un error al realizar el cambio de Frente del PdV '" + *name +
                          u"'. \n Descripción del error: '" + error->value() + u"'";
        }
    } else if (n.object) {
        message = n.object->description();
    }
    if (auto* alerts = AppContext::current().alerts)
        alerts->show(ui::AlertSpec{u"Error", message, {u"Aceptar"}, 0}, nullptr);
    removeObserverForCambioFrente();
}

void BALMORID_NONAMEAppDelegate::applicationDidEnterBackground() {
    ui::AppLifecycle::background();  // "EXITAPP", then the hook that stops a running connection
    MBO_LOG(4, u"Parando aplicación");
    MBO_LOG(4, u"Parada");
}

void BALMORID_NONAMEAppDelegate::applicationWillTerminate() { ui::AppLifecycle::terminate(0); }

}  // namespace app
