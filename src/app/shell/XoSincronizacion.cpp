/*
 * Drives a synchronisation by hand behind a modal sheet: a tap starts a background thread, which
 * sends what is pending, synchronises CMKT and then KOLVA, and tells the owner the outcome.
 * Progress flows from the engine to a listener made for one package, which turns running totals
 * into increments, and on to the sheet, whose fields change on the main thread through onMain. One
 * counter of live runs is shared by all sheets; it refuses a second run and lets the program's end
 * wait for the last. A run holds a shared pointer to its sheet, so closing the sheet neither stops
 * the run nor frees what it writes to.
 */
#include "app/shell/XoSincronizacion.h"

#include <chrono>
#include <exception>
#include <thread>

#include "app/shell/AppContext.h"
#include "app/shell/NoRoom.h"
#include "app/shell/ShellConstants.h"
#include "app/shell/SupportServices.h"
#include "app/shell/XoColorSelector.h"
#include "app/shell/XoNetworkUtils.h"
#include "app/shell/XoSettingController.h"
#include "app/shell/XoSyncController.h"
#include "app/shell/XoSyncListener.h"
#include "app/shell/XoSyncParameter.h"
#include "engine/core/CVError.h"
#include "objectlayer/db/ZYRSynchronizationContext.h"
#include "objectlayer/util/MBOLogger.h"
#include "objectlayer/util/ZYRBaseException.h"
#include "platform/core/Format.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/text/Utf.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/NetworkStatus.h"

namespace app {

namespace manualsync_texts = manual_sync;

namespace {

// Counts runs of every sheet and every BackgroundRun together. Each side raises it before its
// thread starts, so a waiter can't read 0 while a thread is still coming up.
std::atomic<int>& runningThreads() {
    static std::atomic<int> count{0};
    return count;
}

}  // namespace

// Listener ------------------------------------------------------------------------------------------------------

std::u16string XoSincListener::stateName(int32_t state) {
    return XoSyncListener::nombreEstado(state);
}

// Runs on the synchronising thread. A report without an entity still updates the byte counts; one
// without a delegate is dropped whole.
void XoSincListener::onGetSyncStatusChange(const std::shared_ptr<objectlayer::ZYRSyncStatusInfo>& info) {
    if (!info || !delegado_)
        return;
    if (info->currentMBO())
        delegado_->tratandoMBO(*info->currentMBO());
    // Running totals of this synchronisation: hand on what this report adds (a total that went back, as a new
    // attempt of the engine does, counts from 0 again).
    const int64_t received = info->receivedBytes();
    const int64_t sent = info->sentBytes();
    // Totals of 100, 250 and then 40 hand on 100, 150 and 40: the fall from 250 to 40 is taken as
    // a fresh count, not as -210.
    delegado_->actualizarRecibidos(received >= lastReceived_ ? received - lastReceived_ : received);
    delegado_->actualizarEnviados(sent >= lastSent_ ? sent - lastSent_ : sent);
    lastReceived_ = received;
    lastSent_ = sent;
    MBO_LOG(5, u"%@", stateName(info->state()));
}

// Screen --------------------------------------------------------------------------------------------------------

XoSincronizacion::~XoSincronizacion() {
    // Covers a sheet released without viewWillDisappear or cerrarVista having cancelled the timer.
    if (refresco_)
        refresco_->cancel();
}

std::u16string XoSincronizacion::backgroundImage() {
    return AppContext::current().variant.isZolt() ? manualsync_texts::kFondoZolt : manualsync_texts::kFondoVoq;
}

std::u16string XoSincronizacion::fechaUltimaSincronizacion() {
    return formatLastFullSync();
}

void XoSincronizacion::viewDidLoad() {
    // crearVista.
    progressAlpha_ = 0;
    progress_ = 0;
    auto& center = AppContext::current().notificationCenter();
    std::weak_ptr<ui::Screen> weak = weak_from_this();
    // The callback holds the sheet weakly, so the registration does not keep a closed sheet alive;
    // a notification that comes too late finds nothing to lock and does nothing.
    progressObserver_ = platform::ScopedObserver(
        center, center.addObserver(std::u16string(manualsync_texts::kUpdateProgressBar), nullptr,
                                   [weak](const platform::Notification&) {
                                       if (auto self = std::static_pointer_cast<XoSincronizacion>(weak.lock()))
                                           self->updateProgressBar();
                                   }));
    statusText_ = platform::format(manualsync_texts::kUltimaSincronizacion, fechaUltimaSincronizacion());
    buttonEnabled_ = true;
    buttonAlpha_ = 1.0;
    // crearContenedor: the table reads its rows. iniciarRefresco:
    senyal_ = obtenerFuerza();
    // The strength has just been read once by hand, so the row has a value without waiting for the
    // timer. The timer too holds the sheet weakly.
    refresco_ =
        platform::Timer::scheduleOnMainQueue(platform::Interval(kSenyalSeconds), true, [weak](platform::Timer&) {
            if (auto self = std::static_pointer_cast<XoSincronizacion>(weak.lock()))
                self->actualizarLabelSenyal();
        });
    notifyChanged();
}

void XoSincronizacion::viewWillDisappear() {
    if (refresco_)
        refresco_->cancel();
}

// Also false before viewDidLoad has made the timer.
bool XoSincronizacion::refreshing() const {
    return refresco_ && refresco_->isValid();
}

ui::CellModel XoSincronizacion::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.style = 1;
    c.height = 50;
    c.selectable = false;
    c.font = XoColorSelector::fontForTextWithSize(18);
    c.textColor = XoColorSelector::colorForText();
    c.detailColor = ui::Color::black();
    // Section 0 holds connection kind and signal, section 1 bytes sent and received. The last
    // branch takes whatever is left, so a third row or section would need its own case here.
    if (path.section == 0 && path.row == 0)
        c.texts = {manualsync_texts::kTipoConexion, XoNetworkUtils::checkNetworkConfig()};
    else if (path.section == 0)
        c.texts = {manualsync_texts::kFuerzaSenyal, labelSenyal()};
    else if (path.row == 0)
        c.texts = {manualsync_texts::kBytesEnviados, labelEnviados()};
    else
        c.texts = {manualsync_texts::kBytesRecibidos, labelRecibidos()};
    return c;
}

std::optional<ui::HeaderModel> XoSincronizacion::header(int) const {
    ui::HeaderModel h;
    h.height = 5;
    ui::DisplayList fill;
    fill.fillRect({0, 0, XoSincronizacion::kTable.width(), 5}, XoColorSelector::colorForText());
    h.drawing = std::move(fill);
    return h;
}

std::u16string XoSincronizacion::labelEnviados() const {
    // The cast makes the argument match %lld on platforms where int64_t is a plain long.
    return platform::format(u"%lld B", static_cast<long long>(enviados_));
}
std::u16string XoSincronizacion::labelRecibidos() const {
    return platform::format(u"%lld B", static_cast<long long>(recibidos_));
}
std::u16string XoSincronizacion::labelSenyal() const {
    // "%%" prints a single percent sign: a strength of 80 reads "80 %".
    return platform::format(u"%li %%", static_cast<long>(senyal_));
}

int XoSincronizacion::obtenerFuerza() {
    // The status is tested first, so with 105 the network check is not made at all. A missing
    // network object also gives 0.
    if (SupportServices::current().connectionStatus() == 105 || !XoNetworkUtils::checkNetwork())
        return 0;
    const ui::NetworkStatus* network = AppContext::current().network;
    return network ? network->signalStrength() : 0;
}

void XoSincronizacion::actualizarLabelSenyal() {
    senyal_ = obtenerFuerza();
    notifyChanged();
}

void XoSincronizacion::updateProgressBar() {
    // The notification moves the bar to a fixed point, 0.45, whatever it showed before; it does
    // not add to it.
    updateProgressBarB(kProgressReplay);
}

void XoSincronizacion::updateProgressBarB(double value) {
    onMain(
        [value](XoSincronizacion& s) { s.progress_ = value; },
        false);
}

void XoSincronizacion::cerrarVista() {
    // The flag is not cleared again, so the delayed close after a success does nothing when the
    // user has already closed the sheet. The run's failure branch reads the same flag to decide on
    // an alert.
    if (dismissing_)
        return;
    dismissing_ = true;
    if (refresco_)
        refresco_->cancel();
    if (auto* navigator = AppContext::current().navigator)
        navigator->dismiss(shared_from_this());
}

void XoSincronizacion::onMain(std::function<void(XoSincronizacion&)> change, bool wait) {
    // Needs a sheet owned by a shared pointer. The copy captured below keeps it alive until the
    // change has been applied, even if it was closed meanwhile.
    auto self = std::static_pointer_cast<XoSincronizacion>(shared_from_this());
    if (wait) {
        platform::MainQueue::sync([self, change = std::move(change)] { change(*self); });
        return;
    }
    // A synchronisation reports its progress thousands of times (several changes a report): the changes queue up,
    // and one main-queue task applies, in order, all that came before it runs. The sheet is told of each new status
    // text (an entity's name, shown as its turn comes) and once of the rest (bytes, progress), at the end.
    {
        // The push and the test of the flag share one lock, so a change either joins the task
        // already posted or posts a new one; none is left behind in the queue.
        std::lock_guard<std::mutex> lock(queuedMutex_);
        queued_.push_back(std::move(change));
        if (drainPosted_)
            return;
        drainPosted_ = true;
    }
    platform::MainQueue::async([self] {
        std::vector<std::function<void(XoSincronizacion&)>> changes;
        {
            // The list is taken over and the flag cleared under the lock, but the changes are
            // applied outside it. A change may therefore call onMain itself, and one that arrives
            // during the loop posts the next task.
            std::lock_guard<std::mutex> lock(self->queuedMutex_);
            changes.swap(self->queued_);
            self->drainPosted_ = false;
        }
        // Tells whether the latest change still has to be shown. Status A, bytes, bytes, status B,
        // bytes gives three notifications: after A, after B and at the end. If the batch ended
        // with B, its notification would cover the bytes before it.
        bool untold = false;
        for (const auto& apply : changes) {
            const std::u16string status = self->statusText_;
            apply(*self);
            untold = self->statusText_ == status;
            if (!untold)
                self->notifyChanged();
        }
        if (untold)
            self->notifyChanged();
    });
}

void XoSincronizacion::setStatus(std::u16string text, std::optional<bool> spin) {
    // Queued, never waited for: the listener calls it from inside the engine's progress report.
    onMain(
        [text = std::move(text), spin](XoSincronizacion& s) {
            // An empty `spin` leaves the spinner as it is. A text equal to the current one counts
            // as no new status, so it is told at the end of the batch.
            s.statusText_ = text;
            if (spin)
                s.spinning_ = *spin;
        },
        false);
}

void XoSincronizacion::tratandoMBO(const std::u16string& entity) {
    // The change log's class name would mean nothing to the user, so a general sentence replaces
    // it; other entities are shown under the name the engine reports.
    setStatus(entity == manualsync_texts::kChangeLogImpl ? std::u16string(manualsync_texts::kSincronizando) : entity,
              true);
}

void XoSincronizacion::actualizarRecibidos(int64_t bytes) {
    // Adds to the sum and is not reset between packages: 100 B from CMKT and 50 B from KOLVA show
    // as 150 B.
    onMain(
        [bytes](XoSincronizacion& s) { s.recibidos_ += bytes; },
        false);
}

void XoSincronizacion::actualizarEnviados(int64_t bytes) {
    onMain(
        [bytes](XoSincronizacion& s) { s.enviados_ += bytes; },
        false);
}

void XoSincronizacion::realizarSincronizacion() {
    // Call on the main thread: the view's fields are changed here directly. A second tap on the
    // same sheet is ignored silently, while a run of another sheet or a BackgroundRun gets a
    // message.
    if (running_.load())
        return;
    // A run of a sheet closed before its end still goes on: one synchronisation at a time.
    if (runningThreads().load() > 0) {
        statusText_ = manualsync_texts::kEnCurso;
        notifyChanged();
        return;
    }
    // Set before the thread exists, so a second tap is refused even if the thread has not begun.
    running_ = true;
    progressAlpha_ = 1.0;
    progress_ = kProgressStart;
    spinning_ = true;
    notifyChanged();
    auto self = std::static_pointer_cast<XoSincronizacion>(shared_from_this());
    // Raised here and not in the thread, so that waitForRuns can't miss a run that is about to
    // start.
    ++runningThreads();
    platform::performInBackground(
        [self]() mutable {
            self->procesoSincronizacion();
            // The run lets go of the sheet before it is counted as ended. In the other order,
            // waitForRuns could return while this thread still held the sheet and might yet
            // destroy it.
            self.reset();
            --runningThreads();
        },
        "XoSincronizacion");
}

XoSincronizacion::BackgroundRun::BackgroundRun() {
    // Uses the sheets' own counter, so realizarSincronizacion also refuses to start while such an
    // object lives.
    ++runningThreads();
}

XoSincronizacion::BackgroundRun::~BackgroundRun() {
    --runningThreads();
}

int XoSincronizacion::runsInProgress() {
    return runningThreads().load();
}

bool XoSincronizacion::waitForRuns(double limitSeconds) {
    // A steady clock keeps the limit right when the device's time is changed. With a limit of 0
    // the answer is immediate: true without runs, false otherwise.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (runningThreads().load() > 0) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        // The main queue must keep turning here: runs block in onMain until their waited changes
        // are applied, so a plain sleep would leave both sides waiting until the limit.
        platform::MainQueue::runFor(platform::Interval(0.01));
    }
    // Applies what the last run queued without waiting, which may still be there after its thread
    // has ended.
    platform::MainQueue::runUntilIdle();
    return true;
}

namespace {

// Whether the failure, or a cause of it, is the engine's failed network connection.
bool failedToCommunicate(const std::exception& e) {
    return objectlayer::engineCodeOf(e) == kCVErrCommunication;
}

void manualSyncPause(double seconds) {
    // Blocks the calling thread, so it belongs on the run's thread. Zero or less means no pause.
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace

void XoSincronizacion::procesoSincronizacion() {
    // Repeated for a caller that enters here directly and not through realizarSincronizacion.
    running_ = true;
    const SupportServices services = SupportServices::current();
    std::shared_ptr<XoSyncController> controller = services.synStatus();
    if (!controller) {
        // No application controller (a screen made outside the application): one for this run.
        controller = std::make_shared<XoSyncController>();
    }

    // 1.
    onMain(
        [](XoSincronizacion& s) {
            // Waited for, so the button is disabled before anything is sent.
            s.buttonEnabled_ = false;
            s.notifyChanged();
        },
        true);
    setStatus(manualsync_texts::kObteniendo, std::nullopt);

    // 2. Sending the pending operations.
    try {
        // With another status or no network the sending is skipped without an error, and the run
        // goes on to the packages.
        if (services.connectionStatus() == 103 && XoNetworkUtils::checkNetwork()) {
            // One or the other: pending operations are submitted and the pending groups then
            // restarted; without any, the controller deals with its own pending synchronisations.
            if (services.KZ01hasPendingOperations()) {
                services.submitPendingOperationForKZ01();
                XoSyncController::reiniciarGruposPendientes();
            } else {
                controller->tieneSincronizacionesPendientes();
            }
        }
    } catch (const std::exception& e) {
        // A failed send does not end the run. The sheet shows the reason with spinner and bar off,
        // and after the pause both return for the package steps.
        MBO_LOG(4, u"Error al enviar operaciones");
        MBO_LOG(4, u"Descripción %@", platform::u16(e.what()));
        onMain(
            [](XoSincronizacion& s) {
                s.progressAlpha_ = 0;
                s.notifyChanged();
            },
            true);
        setStatus(saysNoRoom(e) ? kNoRoomToSync : manualsync_texts::kNoEnviadas, false);
        // Holds the run back so that the message can be read before the next status replaces it.
        manualSyncPause(pauses_.afterSendFailure);
        onMain(
            [](XoSincronizacion& s) {
                s.spinning_ = true;
                s.progressAlpha_ = 1.0;
                s.notifyChanged();
            },
            true);
    }

    // 3. - 6.
    controller->estadoSincronizacion(true);
    try {
        XoSettingController::desactivarAsync();
    } catch (const std::exception& e) {
        // Only logged: the packages are synchronised even if the asynchronous replay could not be
        // switched off.
        MBO_LOG(2, u"%@", platform::u16(e.what()));
    }
    onMain([](XoSincronizacion& s) { s.sincronizando_ = true; }, true);
    // Clears what an earlier run of this sheet left, since a package that succeeds does not touch
    // these flags.
    noRoom_ = false;
    unreachable_ = false;
    // Asked once, before the first package, so both packages act on the same answer.
    const bool daily = controller->sincronizacionDiaria();
    bool failed = operacionesResetCMKT(daily);
    // Stopping at the first failure also means that noRoom_ and unreachable_ describe the package
    // that failed.
    if (!failed)
        failed = operacionesResetKOLVA(daily);
    // Reached after a failed package too, because packageStep turns the exception into a result.
    controller->estadoSincronizacion(false);

    // 7.
    if (failed) {
        // A full device is said as such: freeing space is what the rep can do about it; so is a server that could
        // not be reached. A sheet closed meanwhile says it in an alert.
        const char16_t* sentence = noRoom_        ? kNoRoomToSync
                                   : unreachable_ ? manualsync_texts::kServidorNoResponde
                                                  : manualsync_texts::kErrorSincronizar;
        // Want of room comes first: if both flags are set, the user reads about the space.
        setStatus(sentence, std::nullopt);
        onMain(
            [sentence](XoSincronizacion& s) {
                // Read on the main thread, where cerrarVista sets the flag. An open sheet already
                // shows the sentence in its status line and needs no alert.
                if (s.dismissing_)
                    if (auto* alerts = AppContext::current().alerts)
                        alerts->show(ui::AlertSpec{u"Error", sentence, {u"Aceptar"}, 0}, nullptr);
                if (s.delegado_) {
                    s.delegado_->actualizarEstadoBotonSincronizacion();
                    s.delegado_->sincronizacionCompletada(true);
                }
            },
            true);
    } else {
        // Saved before the owner is told of the success, and only when both packages succeeded.
        salvarFechaUltimaSincronizacion();
        onMain(
            [](XoSincronizacion& s) {
                if (s.delegado_)
                    s.delegado_->sincronizacionCompletada(false);
            },
            true);
        setStatus(manualsync_texts::kCompletada, std::nullopt);
        // Held weakly, so the pending close does not prolong the life of a sheet that has gone
        // already.
        std::weak_ptr<ui::Screen> weak = weak_from_this();
        platform::MainQueue::asyncAfter(platform::Interval(pauses_.beforeClose), [weak] {
            if (auto self = std::static_pointer_cast<XoSincronizacion>(weak.lock()))
                self->cerrarVista();
        });
        onMain(
            [](XoSincronizacion& s) {
                if (s.delegado_)
                    s.delegado_->actualizarElementosPortada();
            },
            true);
    }

    // 8.
    onMain(
        [](XoSincronizacion& s) {
            // All final values change in one main-thread step, so nobody there sees a finished run
            // with its spinner still turning. The button is enabled again but stays invisible with
            // alpha 0; viewDidLoad is what sets it back to 1.0.
            s.sincronizando_ = false;
            s.spinning_ = false;
            s.progressAlpha_ = 0;
            s.buttonAlpha_ = 0;
            s.buttonEnabled_ = true;
            s.running_ = false;
            s.notifyChanged();
        },
        true);
}

bool XoSincronizacion::operacionesResetCMKT(bool daily) {
    return packageStep(PackageId::cmkt, daily);
}

bool XoSincronizacion::operacionesResetKOLVA(bool daily) {
    return packageStep(PackageId::kolva, daily);
}

bool XoSincronizacion::packageStep(PackageId id, bool daily) {
    try {
        // The resets are recorded before the synchronisation starts; if that throws, this package
        // is not synchronised at all.
        if (daily) {
            MBO_LOG(4,
                    id == PackageId::cmkt ? u"INFO: Operaciones de Reset CMKT" : u"INFO: Operaciones de Reset KOLVA");
            (void)packageLinks().of(id).recordResetOperations(XoSettingController::upperCaseSyncUser());
        }
        // A new listener for each package starts its totals at 0. With a shared one, a last CMKT
        // total of 100 would make a first KOLVA total of 120 count as 20. It keeps a plain pointer
        // to this sheet, which the run's shared pointer keeps alive.
        auto listener = std::make_shared<XoSincListener>(this);
        SupportServices::current().synchronizeWithListener(id, listener);
        return false;
    } catch (const std::exception& e) {
        // A reset that could not be recorded counts as a failed package too: "kLastAllSync" stays, so the next
        // run records the day's resets again.
        MBO_LOG(4, u"Error en la sincronización");
        MBO_LOG(4, u"Descripción %@", platform::u16(e.what()));
        // Both flags are set at every failure, so they speak of the latest one.
        noRoom_ = saysNoRoom(e);
        unreachable_ = failedToCommunicate(e);
        return true;
    }
}

void XoSincronizacion::salvarFechaUltimaSincronizacion() {
    XoSyncParameter::salvarFechaUltimaSincronizacion();
}

}  // namespace app
