/*
 * Builds the panel's rows on demand from the current state and keeps two things up to date beside
 * them: the synchronisation button and the count of pending operations. A call to reloadData
 * drives the main thread's part: it reports the connection code, starts a count while the number
 * is unknown, and rebuilds the button with its observers. The count itself runs in countLoop,
 * which shares operaciones_, counting_ and again_ with the main thread under mutex_; the other
 * fields have no lock. A shared_ptr must own the panel before a count starts, because the counting
 * thread holds the panel through shared_from_this.
 */
#include "app/shell/XoStatusControlView.h"

#include <exception>

#include "app/shell/AppContext.h"
#include "app/shell/ShellConstants.h"
#include "app/shell/SupportServices.h"
#include "app/shell/XoColorSelector.h"
#include "app/shell/XoNetworkUtils.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/core/Format.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/NumberParse.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"
#include "platform/time/DateFormatter.h"
#include "platform/ui/Alert.h"

namespace app {

namespace statuspanel_texts = status_panel;

// With no synchronisation recorded the seconds are 0, so the text is the start of 1970, for
// instance 01/01/1970 01:00:00 in a zone one hour ahead of UTC. If the formatter cannot be made,
// the text is empty.
std::u16string formatLastFullSync() {
    auto& defaults = AppContext::current().userDefaults();
    const double seconds = defaults.doubleForKey(constants::kLastAllSync);
    const auto formatter = platform::DateFormatter::create(std::u16string_view(statuspanel_texts::kDateFormat),
                                                           AppContext::current().zone());
    return formatter ? formatter->format(platform::Date::fromTimeIntervalSince1970(seconds)) : std::u16string();
}

std::shared_ptr<XoStatusControlView> XoStatusControlView::create(XoStatusControllerConnectionUpdater* delegate) {
    auto panel = std::make_shared<XoStatusControlView>();
    panel->delegate_ = delegate;
    // Starts the count here and not in a constructor: shared_from_this throws until make_shared
    // has returned an owner.
    panel->iniciarCuenta();
    return panel;
}

XoStatusControlView::~XoStatusControlView() = default;

void XoStatusControlView::setTable() {
    hasTable_ = true;
    reloadData();
}

XoStatusControlView::ConnectionState XoStatusControlView::connectionState() {
    // The network comes first: without one, the service's status is not read, so an old 103 cannot
    // be shown as connected.
    if (XoNetworkUtils::checkNetworkConfig() == statuspanel_texts::kSinConexion)
        return {statuspanel_texts::kSinConexion, statuspanel_texts::kCodeNoNetwork};
    switch (SupportServices::current().connectionStatus()) {
        case 101:
            return {statuspanel_texts::kStatus101, std::nullopt};
        case 102:
            return {statuspanel_texts::kStatus102, std::nullopt};
        case 103:
            return {statuspanel_texts::kStatus103, statuspanel_texts::kCodeConnected};
        case 104:
            return {statuspanel_texts::kStatus104, std::nullopt};
        case 105:
            return {statuspanel_texts::kStatus105, statuspanel_texts::kCodeDisconnected};
        case 106:
            return {statuspanel_texts::kStatus106, std::nullopt};
        default:
            return {statuspanel_texts::kStatusOther, statuspanel_texts::kCodeWaiting};
    }
}

void XoStatusControlView::reloadData() {
    // Building row 1 reports the state: the front page's banner follows every reload.
    const auto state = connectionState();
    // States 101, 102, 104 and 106 have a text but no code. On those the delegate is not called
    // and keeps the last code it received; a move from 103 to 104 and then 105 reports "S",
    // nothing, then "N".
    if (state.code && delegate_)
        delegate_->updateConnectionStatus(*state.code);
    // Row 2.
    if (operacionesPendientes() == -1)
        iniciarCuenta();
    // Row 6.
    crearBotonSincronizacion();
    notifyChanged();
}

ui::CellModel XoStatusControlView::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.style = 1;  // value style: title left, detail right
    c.selectable = false;
    // Row 6 is taller to hold its buttons: they start at 10 and are 30 high, which leaves 10 below
    // them in the 50.
    c.height = path.row == 6 ? 50 : 40;
    c.font = XoColorSelector::fontForTextWithSize(15);
    c.textColor = XoColor::greenBalmorid();
    c.detailColor = ui::Color::black();
    std::u16string title, detail;
    switch (path.row) {
        case 0:
            title = statuspanel_texts::kConexionActiva;
            detail = XoNetworkUtils::checkNetworkConfig();
            break;
        case 1:
            title = statuspanel_texts::kEstadoConexion;
            detail = connectionState().text;
            break;
        case 2: {
            title = statuspanel_texts::kOperacionesPendientes;
            // Read once into n, since the counting thread may store a new number between the test
            // for -1 and the formatting.
            const int n = operacionesPendientes();
            detail = n == -1 ? std::u16string(statuspanel_texts::kObteniendo)
                             : platform::format(u"%li", static_cast<long>(n));
            break;
        }
        case 3:
            title = statuspanel_texts::kTipoAplicacion;
            detail = AppContext::current().variant.companyMode;
            break;
        case 4:
            title = statuspanel_texts::kUltimaSincronizacion;
            detail = formatLastFullSync();
            break;
        case 5:
            title = statuspanel_texts::kVersion;
            detail = AppContext::current().variant.bundleVersion;
            break;
        // Row 6 ends here with both texts empty; what it shows comes from rowButtons.
        default:
            break;
    }
    c.texts = {title, detail};
    return c;
}

std::optional<ui::HeaderModel> XoStatusControlView::header(int) const {
    ui::HeaderModel h;
    h.height = 50;
    return h;
}

std::optional<ui::Color> XoStatusControlView::backgroundColor() const {
    return ui::Color::white();
}

void XoStatusControlView::tapRow(ui::IndexPath path) {
    if (path.row == 2)
        iniciarCuenta();
}

void XoStatusControlView::viewWillDisappear() {
    if (contando())
        cancelled_ = true;
}

std::vector<RowButton> XoStatusControlView::rowButtons(ui::IndexPath path) const {
    if (path.row != 6)
        return {};
    RowButton soporte{statuspanel_texts::kSoporteButton, statuspanel_texts::kSoporte, ui::Rect{110, 10, 230, 30}};
    RowButton sync{statuspanel_texts::kSyncButton, boton_.title(), boton_.frame(), botonEnabled_, botonAlpha_};
    return {soporte, sync};
}

void XoStatusControlView::pressRowButton(const std::u16string& id) {
    if (id == statuspanel_texts::kSoporteButton)
        mostrarVentanaSoporte();
    else if (id == statuspanel_texts::kSyncButton && botonEnabled_)
        realizarSincronizacion();
}

// The one place where the notification handlers change the button. An alpha of nullopt keeps the
// present one, so a handler can switch the button on or off without touching its look.
void XoStatusControlView::setBoton(std::u16string title, bool enabled, std::optional<double> alpha) {
    boton_.setTitle(std::move(title));
    botonEnabled_ = enabled;
    if (alpha)
        botonAlpha_ = *alpha;
    notifyChanged();
}

// Replaces the button object, so frame, title and alpha are set anew and whatever a notification
// had changed is lost; the delegate is asked for the state instead. Connected and idle gives an
// enabled button; no connection and idle a disabled one at alpha 1.0; a running synchronisation a
// disabled one with its own title at 0.5. Without a delegate the button stays disabled.
void XoStatusControlView::crearBotonSincronizacion() {
    boton_ = XoColorSelector::createFlatButton();
    boton_.setFrame(ui::Rect{370, 10, 230, 30});
    boton_.setTitle(statuspanel_texts::kSincronizar);
    botonAlpha_ = 1.0;
    const bool conexion = delegate_ && delegate_->existeConexion();
    const bool sincronizando = delegate_ && delegate_->estaSincronizando();
    if (conexion && !sincronizando) {
        botonEnabled_ = true;
    } else {
        botonEnabled_ = false;
        if (sincronizando) {
            boton_.setTitle(statuspanel_texts::kSincronizacionEnCurso);
            botonAlpha_ = 0.5;
        }
    }
    crearObservadores();
}

void XoStatusControlView::crearObservadores() {
    // One registration per name however often the row is rebuilt.
    auto& center = AppContext::current().notificationCenter();
    // The handlers hold the panel weakly, so a registration does not keep it alive. A notification
    // that arrives after the last owner has gone finds lock() empty and does nothing.
    std::weak_ptr<ui::Screen> weak = weak_from_this();
    auto on = [weak](void (XoStatusControlView::*handler)()) {
        return [weak, handler](const platform::Notification&) {
            if (auto self = std::static_pointer_cast<XoStatusControlView>(weak.lock()))
                ((*self).*handler)();
        };
    };
    inicioObserver_ = platform::ScopedObserver(
        center, center.addObserver(std::u16string(u"kINICIO_SINCRONIZACION"), nullptr,
                                   on(&XoStatusControlView::notificacionInicioSincronizacion)));
    finObserver_ =
        platform::ScopedObserver(center, center.addObserver(std::u16string(u"kFIN_SINCRONIZACION"), nullptr,
                                                            on(&XoStatusControlView::notificacionFinSincronizacion)));
}

void XoStatusControlView::notificacionInicioSincronizacion() {
    setBoton(statuspanel_texts::kSincronizacionEnCurso, false, 0.5);
}

void XoStatusControlView::notificacionFinSincronizacion() {
    setBoton(statuspanel_texts::kSincronizar, true, 1.0);
}

// The title tells whether a synchronisation runs: under the "in progress" title a regained
// connection must not enable the button, which would let a second synchronisation be asked for.
void XoStatusControlView::notificacionConectado() {
    if (boton_.title() == statuspanel_texts::kSincronizar)
        setBoton(statuspanel_texts::kSincronizar, true, 1.0);
}

// Title and alpha stay, so the title can still tell notificacionConectado later whether the button
// may be enabled again.
void XoStatusControlView::notificacionNoConectado() {
    setBoton(boton_.title(), false, std::nullopt);
}

void XoStatusControlView::sincronizacionCompletada(bool error) {
    if (error)
        setBoton(statuspanel_texts::kSincronizar, true, std::nullopt);
    // The number of pending operations may have changed with the synchronisation, so it is counted
    // again, but only while the panel is on screen.
    if (delegate_ && delegate_->estaMostrando() && !contando())
        iniciarCuenta();
}

void XoStatusControlView::realizarSincronizacion() {
    // The interval rule does not restrict the button.
    if (puedeSincronizar() && delegate_)
        delegate_->realizarSincronizacion();
}

void XoStatusControlView::mostrarVentanaSoporte() {
    if (delegate_)
        delegate_->mostrarVentanaSoporte();
}

void XoStatusControlView::mostrarConfirmacion() {
    auto* alerts = AppContext::current().alerts;
    if (!alerts)
        return;
    std::weak_ptr<ui::Screen> weak = weak_from_this();
    alerts->show({statuspanel_texts::kImportante,
                  statuspanel_texts::kConfirmacionReinicio,
                  {statuspanel_texts::kCancelar, statuspanel_texts::kAceptar}},
                 [weak](int button) {
                     // The answer comes later, so both the panel and its delegate are checked at
                     // that moment. Button 1 is the second title in the list, kAceptar; 0,
                     // kCancelar, changes nothing. The order of the titles and this number belong
                     // together.
                     auto self = std::static_pointer_cast<XoStatusControlView>(weak.lock());
                     if (self && button == 1 && self->delegate_)
                         self->delegate_->mostrarPantallaReinicio();
                 });
}

void XoStatusControlView::accionSalvame() {
    if (delegate_)
        delegate_->accionSalvame();
}

void XoStatusControlView::accionGrabar() {
    if (operacionesPendientes() == -1)
        iniciarCuenta();
    // The reload comes before the delegate's action, so the delegate has received the current
    // connection code, if there is one, when accionGrabar is called on it.
    reloadData();
    if (delegate_)
        delegate_->accionGrabar();
}

// Counting ------------------------------------------------------------------------------------------------------

bool XoStatusControlView::contando() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return counting_;
}

int XoStatusControlView::operacionesPendientes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return operaciones_;
}

// The inner block releases mutex_ before notifyChanged. A listener that reads
// operacionesPendientes takes the same mutex, which is not recursive, and would block for ever if
// it were still held.
void XoStatusControlView::setOperacionesPendientes(int n) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        operaciones_ = n;
    }
    notifyChanged();
}

// Tests and sets counting_ under one lock, so of two simultaneous callers one starts a thread and
// the other returns. Unlike getPendingObjects, a call during a running count is dropped and does
// not ask for another round.
void XoStatusControlView::iniciarCuenta() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (counting_)
            return;
        counting_ = true;
    }
    cancelled_ = false;
    auto self = std::static_pointer_cast<XoStatusControlView>(shared_from_this());
    platform::performInBackground([self] { self->countLoop(); }, "XoStatusCount");
}

// Counts on the calling thread and returns when the count is done. When another count runs it sets
// again_ and returns at once, without a new number.
void XoStatusControlView::getPendingObjects() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (counting_) {
            again_ = true;
            return;
        }
        counting_ = true;
    }
    countLoop();
}

// Expects counting_ to be true already, set by iniciarCuenta or getPendingObjects, and clears it
// itself on leaving. Several requests during one round give one more round, since again_ is a flag
// and not a counter.
void XoStatusControlView::countLoop() {
    // Holds the panel while it counts (the caller passed ownership of the running flag).
    auto self = std::static_pointer_cast<XoStatusControlView>(shared_from_this());
    for (;;) {
        try {
            const int n = SupportServices::current().obtenerOperacionesPendientes();
            std::lock_guard<std::mutex> lock(mutex_);
            operaciones_ = n;
        } catch (const std::exception& e) {
            // A failed count keeps the previous number. If that is still -1, row 2 goes on showing
            // the "obtaining" text and the next reloadData starts a new count.
            MBO_LOG(2, u"No se han podido contar las operaciones pendientes: %@", platform::u16(e.what()));
        }
        // Waits for the main thread, so mutex_ must not be held here: the main thread may itself
        // be waiting for it in operacionesPendientes or contando, and neither would go on.
        platform::MainQueue::sync([self] { self->actualizarTabla(); });
        // again_ is read and counting_ cleared under the same lock. A request therefore either is
        // seen here and gets its round, or finds counting_ false and starts a count itself; none
        // falls in between.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!again_) {
            counting_ = false;
            return;
        }
        again_ = false;
    }
}

void XoStatusControlView::actualizarTabla() {
    notifyChanged();
}

// Interval rule -------------------------------------------------------------------------------------------------

double XoStatusControlView::planificacionEntreSincronizaciones() {
    // The custom value is in seconds, like the default of 10800: "7200" gives two hours.
    const auto custom2 = SupportServices::current().custom2();
    if (!custom2 || custom2->empty())
        return kIntervaloPorDefecto;
    // A text that is not a number would make the interval 0 and ask at every chance: three hours instead.
    const auto parsed = platform::parseDouble(*custom2);
    return parsed.valid ? parsed.value : kIntervaloPorDefecto;
}

namespace {

double statusPanelSecondsSince(std::u16string_view key) {
    auto& defaults = AppContext::current().userDefaults();
    (void)defaults.synchronize();
    const double then = defaults.doubleForKey(key);
    // With no time stored, then is 0 and the result is the whole time since 1970, far above the
    // default interval, so the first question or synchronisation is not held back.
    return AppContext::current().clockOrSystem().now().timeIntervalSince1970() - then;
}

}  // namespace

bool XoStatusControlView::puedePreguntarCadaTresHoras() {
    // The comparison is strict: at exactly 10800 s with the default interval the answer is still
    // no.
    return statusPanelSecondsSince(constants::kLastAsk) > planificacionEntreSincronizaciones();
}

bool XoStatusControlView::puedeSincronizarCadaTresHoras() {
    return statusPanelSecondsSince(constants::kLastAllSync) > planificacionEntreSincronizaciones();
}

}  // namespace app
