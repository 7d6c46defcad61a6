#include "app/shell/XoSoporte.h"

#include <chrono>
#include <exception>
#include <future>
#include <memory>
#include <thread>

#include "app/shell/AppContext.h"
#include "app/shell/SupportServices.h"
#include "app/shell/XoColorSelector.h"
#include "app/shell/XoSettingController.h"
#include "app/shell/XoSyncController.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/core/Format.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/process/ProcessExit.h"
#include "platform/text/Utf.h"
#include "platform/ui/Alert.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace supportscreen_texts = support_screen;

XoSoporte::~XoSoporte() = default;

std::u16string XoSoporte::backgroundImage() {
    return AppContext::current().variant.isZolt() ? u"expandList.png" : u"Fondo_land_VOQ.png";
}

void XoSoporte::viewDidLoad() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pendientes_ = -1;
    }
    extraidas_ = -1;
    vista_ = Vista::menu;
    crearBarraNavegacionConTitulo(supportscreen_texts::kSoporte);
    obtenerOperacionesPendientes();
    obtenerOperacionesExtraidas();
}

std::u16string XoSoporte::labelCIS() const {
    return std::u16string(supportscreen_texts::kAyudaInicio) + supportscreen_texts::kTelefonoSoporte + u".";
}

void XoSoporte::crearBarraNavegacionConTitulo(std::u16string title) {
    title_ = std::move(title);
    notifyChanged();
}

int XoSoporte::operacionesPendientes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pendientes_;
}

void XoSoporte::obtenerOperacionesPendientes() {
    auto self = std::static_pointer_cast<XoSoporte>(shared_from_this());
    platform::performInBackground(
        [self] {
            int n = -1;
            try {
                n = SupportServices::current().obtenerOperacionesPendientes();
            } catch (const std::exception& e) {
                MBO_LOG(2, u"No se han podido contar las operaciones pendientes: %@", platform::u16(e.what()));
            }
            {
                std::lock_guard<std::mutex> lock(self->mutex_);
                self->pendientes_ = n;
            }
            platform::MainQueue::sync([self] { self->notifyChanged(); });
        },
        "XoSoporteCount");
}

void XoSoporte::obtenerOperacionesExtraidas() {
    // calcularOperacionesExtraidas does no work: the extracted count stays unknown.
    if (vista_ == Vista::operaciones)
        notifyChanged();
}

int XoSoporte::numberOfSections() const {
    return vista_ == Vista::operaciones ? 4 : 1;
}

int XoSoporte::numberOfRows(int section) const {
    switch (vista_) {
        case Vista::menu:
            return procedimientoVisible() ? 2 : 1;
        case Vista::reinicio:
            return 3;
        case Vista::operaciones:
            return section == 0 ? 3 : 2;
    }
    return 0;
}

namespace {

std::u16string supportCountText(int n, const char16_t* unknown) {
    return n < 0 ? std::u16string(unknown) : platform::format(u"%li", static_cast<long>(n));
}

}  // namespace

ui::CellModel XoSoporte::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.textColor = XoColorSelector::colorForText();
    c.font = XoColorSelector::fontForTextWithSize(vista_ == Vista::menu ? 18 : 15);
    c.detailColor = ui::Color::black();
    switch (vista_) {
        case Vista::menu:
            c.height = 70;
            c.accessory = ui::Accessory::disclosure;
            c.texts = {path.row == 0 ? supportscreen_texts::kMenuReinicio : supportscreen_texts::kMenuOperaciones};
            break;
        case Vista::reinicio:
            c.selectable = false;
            if (path.row == 0) {
                c.height = 150;
                c.texts = {supportscreen_texts::kReinicioAviso};
                c.lines = ui::kUnlimitedLines;  // the warning shows whole, on as many lines as it needs
                c.fitsText = true;
            } else if (path.row == 1) {
                c.height = 40;
                c.style = 1;
                c.texts = {supportscreen_texts::kOperacionesPendientes,
                           supportCountText(operacionesPendientes(), supportscreen_texts::kCalculando)};
            } else {
                c.height = 70;
                c.texts = {u""};
            }
            break;
        case Vista::operaciones: {
            c.selectable = false;
            const bool buttonRow = path.section > 0 && path.row == 1;
            if (path.section == 0)
                c.height = path.row == 2 ? 100 : 40;
            else if (buttonRow)
                c.height = 45;
            else
                c.height = path.section == 2 ? 95 : 70;
            if (path.section == 0 && path.row == 0) {
                c.style = 1;
                c.texts = {supportscreen_texts::kExtraidas,
                           supportCountText(extraidas_, supportscreen_texts::kCalculandoExtraidas)};
            } else if (path.section == 0 && path.row == 1) {
                c.style = 1;
                c.texts = {supportscreen_texts::kOperacionesPendientes,
                           supportCountText(operacionesPendientes(), supportscreen_texts::kCalculandoPendientes)};
            } else if (path.section == 0) {
                c.texts = {supportscreen_texts::kParaSolucionar};
            } else if (!buttonRow) {
                c.texts = {path.section == 1   ? supportscreen_texts::kPaso1
                           : path.section == 2 ? supportscreen_texts::kPaso2
                                               : supportscreen_texts::kPaso3};
            } else if (path.section == 3 && lanzando_) {
                c.texts = {supportscreen_texts::kRecuperando};
            } else {
                c.texts = {u""};
            }
            break;
        }
    }
    return c;
}

std::vector<RowButton> XoSoporte::rowButtons(ui::IndexPath path) const {
    if (vista_ == Vista::reinicio && path.row == 2)
        return {RowButton{supportscreen_texts::kReinicioButton, supportscreen_texts::kReinicio,
                          ui::Rect{150, 10, 230, 50}}};
    if (vista_ != Vista::operaciones || path.section == 0 || path.row != 1)
        return {};
    const ui::Rect frame{120, 5, 300, 35};
    switch (path.section) {
        case 1:
            return {RowButton{supportscreen_texts::kCopiarButton, supportscreen_texts::kCopiar, frame}};
        case 2:
            return {RowButton{supportscreen_texts::kReiniciarButton, supportscreen_texts::kReiniciarAplicacion, frame}};
        default:
            if (lanzando_)
                return {};
            return {RowButton{supportscreen_texts::kRecuperarButton, supportscreen_texts::kRecuperar, frame}};
    }
}

void XoSoporte::pressRowButton(const std::u16string& id) {
    if (id == supportscreen_texts::kReinicioButton || id == supportscreen_texts::kReiniciarButton)
        mostrarConfirmacion();
    else if (id == supportscreen_texts::kCopiarButton)
        accionExtraerOperaciones();
    else if (id == supportscreen_texts::kRecuperarButton && !lanzando_)
        accionGrabarOperaciones();
}

void XoSoporte::tapRow(ui::IndexPath path) {
    if (vista_ == Vista::menu) {
        if (path.row == 0)
            mostrar(Vista::reinicio, supportscreen_texts::kTituloReinicio);
        else if (path.row == 1 && procedimientoVisible())
            mostrar(Vista::operaciones, supportscreen_texts::kTituloOperaciones);
        return;
    }
    // The row of a button does what the button does.
    const auto buttons = rowButtons(path);
    if (!buttons.empty())
        pressRowButton(buttons.front().id);
}

void XoSoporte::mostrar(Vista v, std::u16string title) {
    vista_ = v;
    crearBarraNavegacionConTitulo(std::move(title));
}

void XoSoporte::accionAtras() {
    mostrar(Vista::menu, supportscreen_texts::kSoporte);
}

void XoSoporte::mostrarConfirmacion() {
    auto* alerts = AppContext::current().alerts;
    if (!alerts)
        return;
    std::weak_ptr<ui::Screen> weak = weak_from_this();
    alerts->show({supportscreen_texts::kImportante,
                  supportscreen_texts::kConfirmacion,
                  {supportscreen_texts::kCancelar, supportscreen_texts::kAceptar}},
                 [weak](int button) {
                     auto self = std::static_pointer_cast<XoSoporte>(weak.lock());
                     if (!self || button != 1)
                         return;  // "Cancelar": nothing changes
                     if (self->delegado_)
                         self->delegado_->reiniciarAplicacion();
                     self->cerrarVista();
                 });
}

void XoSoporte::accionGrabarOperaciones() {
    if (SupportServices::current().connectionStatus() != 103) {
        if (auto* alerts = AppContext::current().alerts)
            alerts->show(
                {supportscreen_texts::kError, supportscreen_texts::kSinConexion, {supportscreen_texts::kAceptar}},
                nullptr);
        return;
    }
    auto& center = AppContext::current().notificationCenter();
    // Nothing posts "GRABAR_FONDO" and the recovery does no work: the row keeps its spinner until the screen goes.
    grabarObserver_ =
        platform::ScopedObserver(center, center.addObserver(std::u16string(supportscreen_texts::kGrabarFondo), nullptr,
                                                            [](const platform::Notification&) {}));
    lanzando_ = true;
    notifyChanged();
}

void XoSoporte::mostrarPantallaBloqueo() {
    auto& center = AppContext::current().notificationCenter();
    std::weak_ptr<ui::Screen> weak = weak_from_this();
    finObserver_ = platform::ScopedObserver(
        center, center.addObserver(std::u16string(supportscreen_texts::kFinGrabarOperacion), nullptr,
                                   [weak](const platform::Notification&) {
                                       if (auto self = std::static_pointer_cast<XoSoporte>(weak.lock()))
                                           self->accionFinSincronizacion();
                                   }));
}

void XoSoporte::accionFinSincronizacion() {
    lanzando_ = false;
    finObserver_.reset();
    const int n = SupportServices::current().obtenerOperacionesPendientes();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pendientes_ = n;
    }
    auto* alerts = AppContext::current().alerts;
    if (n > 0) {
        if (alerts)
            alerts->show(
                {supportscreen_texts::kError, supportscreen_texts::kNoEnviadas, {supportscreen_texts::kAceptar}},
                nullptr);
        notifyChanged();
    } else {
        if (alerts)
            alerts->show(
                {supportscreen_texts::kMensaje, supportscreen_texts::kGrabadas, {supportscreen_texts::kAceptar}},
                nullptr);
        cerrarVista();
    }
}

void XoSoporte::cerrarVista() {
    if (dismissed_)
        return;
    dismissed_ = true;
    if (auto* navigator = AppContext::current().navigator)
        navigator->dismiss(shared_from_this());
}

// Restart with data reset ---------------------------------------------------------------------------------------

void XoSoporte::reinicioEnFondo() {
    platform::performInBackground([] { reinicio(); }, "XoReinicio");
}

void XoSoporte::tellEndedByAlert() {
    auto* alerts = AppContext::current().alerts;
    if (!alerts)
        return;
    // The restart's own thread waits for the answer; on the main thread nothing could answer while it waited.
    const bool wait = !platform::MainQueue::isMainThread();
    auto read = std::make_shared<std::promise<void>>();
    auto answered = read->get_future();
    platform::MainQueue::sync([alerts, read] {
        alerts->show(ui::AlertSpec{supportscreen_texts::kRestartEndedTitle, supportscreen_texts::kRestartEnded,
                                   {u"Aceptar"}, 0},
                     [read](int) { read->set_value(); });
    });
    if (wait)
        answered.wait();
}

void XoSoporte::reinicio(const std::function<void(double seconds)>& sleep) {
    RestartSteps steps;
    steps.sleep = sleep ? sleep : [](double seconds) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    };
    const SupportServices services = SupportServices::current();
    steps.connectionStatus = [services] { return services.connectionStatus(); };
    steps.unsubscribeKolva = [services] { services.unsubscribe(PackageId::kolva); };
    steps.unsubscribeCmkt = [services] { services.unsubscribe(PackageId::cmkt); };
    steps.stopConnection = [services](int seconds) { services.stopConnection(seconds); };
    steps.tellEnded = tellEndedByAlert;
    reinicio(steps);
}

void XoSoporte::reinicio(const RestartSteps& steps) {
    steps.sleep(3.0);
    try {
        if (steps.connectionStatus() == 103) {
            steps.unsubscribeKolva();
            steps.unsubscribeCmkt();
        }
    } catch (const std::exception& e) {
        MBO_LOG(2, supportscreen_texts::kUnsubscribeError, platform::u16(e.what()));
    }
    try {
        steps.stopConnection(10);
    } catch (const std::exception& e) {
        MBO_LOG(2, supportscreen_texts::kStopError, platform::u16(e.what()));
    }
    try {
        // Removes every entry of Documents whose relative path does not hold ".sqlite" (deepest first; a folder
        // that still holds a kept file stays with it).
        XoSyncController::borrarDocuments();
    } catch (const std::exception& e) {
        MBO_LOG(2, supportscreen_texts::kCleanError, platform::u16(e.what()));
    }
    XoSettingController::cleanSettings();
    if (steps.tellEnded)
        steps.tellEnded();
    // On the main thread: "EXITAPP" reaches the screens there, the defaults are flushed, then the process ends.
    platform::MainQueue::sync([] { ui::AppLifecycle::terminate(0); });
    platform::exitProcess(0);  // terminate() does not return; this only states it
}

}  // namespace app
