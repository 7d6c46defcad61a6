// XoStatusControlView: the status panel of the front page's statistics panel. A grouped table of seven rows
// (network, connection state, pending operations, company mode, last full synchronisation, version, and a row
// with the "Soporte" and synchronisation buttons); the panel counts the pending operations on a background thread,
// reports the connection state to its delegate (the front page) on every reload, keeps the synchronisation button
// in step with the synchronisation notifications and hands button presses to the delegate.
//
// Its class operations hold the interval rule between synchronisation prompts and synchronisations (three hours,
// or custom value 2 of the server-pushed settings) that the daily-synchronisation prompt uses.
//
// Embedding: the front page makes the panel with create(itself), shows it with shellqt::createStatusPanelView()
// (qt/SupportViews.h) inside its statistics container at x 2, y 120, width - 25, height 350, and calls setTable()
// once that view is installed.
//
// Threads: main thread, except getPendingObjects() (a counting thread's body, any thread) and the class operations
// (any thread). At most one count runs at a time: a count asked for while one runs makes the running one count
// again when it ends.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/RowButtons.h"
#include "app/shell/ThemeControls.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/ui/Screen.h"

namespace app {

// The manual synchronisation screen's owner (the front page; the panel as well).
class XoSincronizacionDelegado {
  public:
    virtual ~XoSincronizacionDelegado() = default;
    // `error` is YES when the synchronisation failed.
    virtual void sincronizacionCompletada(bool error) = 0;
    virtual void actualizarElementosPortada() = 0;
    virtual void actualizarEstadoBotonSincronizacion() = 0;
};

// The front page as the panel sees it.
class XoStatusControllerConnectionUpdater {
  public:
    virtual ~XoStatusControllerConnectionUpdater() = default;
    // "SC" no network, "S" connected, "N" disconnected, "W" waiting for the connection.
    virtual void updateConnectionStatus(const std::u16string& code) = 0;
    virtual void mostrarPantallaReinicio() = 0;
    virtual void accionSalvame() = 0;
    virtual void accionGrabar() = 0;
    virtual void mostrarVentanaSoporte() = 0;
    virtual bool existeConexion() = 0;
    virtual bool estaSincronizando() = 0;
    virtual void realizarSincronizacion() = 0;
    // The panel is on screen.
    virtual bool estaMostrando() = 0;
};

namespace status_panel {
inline constexpr char16_t kCodeNoNetwork[] = u"SC";
inline constexpr char16_t kCodeConnected[] = u"S";
inline constexpr char16_t kCodeDisconnected[] = u"N";
inline constexpr char16_t kCodeWaiting[] = u"W";

inline constexpr char16_t kConexionActiva[] = u"Conexión activa";
inline constexpr char16_t kEstadoConexion[] = u"Estado de la conexión";
inline constexpr char16_t kOperacionesPendientes[] = u"Operaciones pendientes";
inline constexpr char16_t kTipoAplicacion[] = u"Tipo de aplicación";
inline constexpr char16_t kUltimaSincronizacion[] = u"Última sincronización";
inline constexpr char16_t kVersion[] = u"Versión";
inline constexpr char16_t kObteniendo[] = u"Obteniendo operaciones pendientes";
inline constexpr char16_t kSinConexion[] = u"Sin conexión";
inline constexpr char16_t kStatus101[] = u"Se ha producido un error en la conexión";
inline constexpr char16_t kStatus102[] = u"Conectando ...";
inline constexpr char16_t kStatus103[] = u"Conectado";
inline constexpr char16_t kStatus104[] = u"Desconectando ...";
inline constexpr char16_t kStatus105[] = u"Desconectado";
inline constexpr char16_t kStatus106[] = u"Esperando notificación";
inline constexpr char16_t kStatusOther[] = u"Esperando conexión";
inline constexpr char16_t kSoporte[] = u"Soporte";
inline constexpr char16_t kSincronizar[] = u"Sincronizar";
inline constexpr char16_t kSincronizacionEnCurso[] = u"Sincronización en curso";
inline constexpr char16_t kImportante[] = u"Importante";
inline constexpr char16_t kCancelar[] = u"Cancelar";
inline constexpr char16_t kAceptar[] = u"Aceptar";
inline constexpr char16_t kConfirmacionReinicio[] =
    u"Este proceso reiniciara los datos de la aplicación, si tiene operaciones pendientes se perderán. \n¿Estás "
    u"seguro de que quiere realizar esta operación?\n Al finalizar el proceso se cerrará la aplicación";
// The user-default time format of the last synchronisation.
inline constexpr char16_t kDateFormat[] = u"dd/MM/yyyy HH:mm:ss";
// The button ids of row 6.
inline constexpr char16_t kSoporteButton[] = u"soporte";
inline constexpr char16_t kSyncButton[] = u"sincronizar";
}  // namespace status_panel

// "kLastAllSync" (seconds since 1970, absent = 0) as "dd/MM/yyyy HH:mm:ss" in the device's zone.
std::u16string formatLastFullSync();

class XoStatusControlView : public ui::Screen,
                            public ui::TableSource,
                            public RowButtonSource,
                            public XoSincronizacionDelegado {
  public:
    static constexpr char16_t kClassName[] = u"XoStatusControlView";
    static constexpr int kRows = 7;
    static constexpr double kIntervaloPorDefecto = 10800;  // three hours

    // init: the count unknown (-1) and a first count started; the delegate is not owned and must outlive the
    // panel's use of it (the front page owns the panel).
    static std::shared_ptr<XoStatusControlView> create(XoStatusControllerConnectionUpdater* delegate);
    XoStatusControlView() = default;
    ~XoStatusControlView() override;

    std::u16string className() const override { return kClassName; }
    const ui::TableSource* tableSource() const override { return this; }

    void setDelegate(XoStatusControllerConnectionUpdater* d) { delegate_ = d; }
    XoStatusControllerConnectionUpdater* delegate() const { return delegate_; }

    // The table is installed (the front page's setTable:): a first reload.
    void setTable();
    bool hasTable() const { return hasTable_; }
    // A reload of the whole table: the connection state goes to the delegate, row 2 starts a count when none
    // runs and the count is unknown, row 6 rebuilds the synchronisation button and re-registers the observers.
    void reloadData();

    // TableSource: one section of seven rows.
    ui::TableStyle tableStyle() const override { return ui::TableStyle::grouped; }
    int numberOfSections() const override { return 1; }
    int numberOfRows(int) const override { return kRows; }
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<ui::HeaderModel> header(int) const override;
    std::optional<ui::Color> backgroundColor() const override;
    // Selecting row 2 starts a count when none runs.
    void tapRow(ui::IndexPath path) override;
    void viewWillDisappear() override;

    // RowButtonSource: "Soporte" and the synchronisation button in row 6.
    std::vector<RowButton> rowButtons(ui::IndexPath path) const override;
    void pressRowButton(const std::u16string& id) override;

    // The connection text of row 1 and the code reported with it (nullopt: none reported). Main thread.
    struct ConnectionState {
        std::u16string text;
        std::optional<std::u16string> code;
    };
    static ConnectionState connectionState();

    void crearBotonSincronizacion();
    void realizarSincronizacion();
    bool puedeSincronizar() const { return true; }
    void mostrarVentanaSoporte();
    void crearObservadores();
    void notificacionInicioSincronizacion();
    void notificacionFinSincronizacion();
    void notificacionConectado();
    void notificacionNoConectado();
    void mostrarConfirmacion();
    void accionSalvame();
    void accionGrabar();

    // XoSincronizacionDelegado.
    void sincronizacionCompletada(bool error) override;
    void actualizarElementosPortada() override {}
    void actualizarEstadoBotonSincronizacion() override {}

    // The counting thread's body: the count, then a reload of row 2 on the main thread (waiting). Any thread;
    // while another count runs it only asks that one to count again.
    void getPendingObjects();
    // Starts a counting thread unless a count runs.
    void iniciarCuenta();
    void actualizarTabla();
    bool contando() const;
    // Set when the screen was left while a count ran (the count still finishes).
    bool cuentaCancelada() const { return cancelled_; }

    int operacionesPendientes() const;
    void setOperacionesPendientes(int n);
    const XoUIButton& botonSincronizacion() const { return boton_; }
    bool botonSincronizacionEnabled() const { return botonEnabled_; }
    double botonSincronizacionAlpha() const { return botonAlpha_; }

    // The interval rule.
    static double planificacionEntreSincronizaciones();
    static bool puedePreguntarCadaTresHoras();
    static bool puedeSincronizarCadaTresHoras();

  private:
    void countLoop();
    void setBoton(std::u16string title, bool enabled, std::optional<double> alpha);

    XoStatusControllerConnectionUpdater* delegate_ = nullptr;
    bool hasTable_ = false;
    XoUIButton boton_{ui::Rect{370, 10, 230, 30}};
    bool botonEnabled_ = false;
    double botonAlpha_ = 1.0;
    bool cancelled_ = false;
    platform::ScopedObserver inicioObserver_, finObserver_;

    mutable std::mutex mutex_;
    int operaciones_ = -1;   // guarded by mutex_
    bool counting_ = false;  // guarded by mutex_
    bool again_ = false;     // guarded by mutex_
};

}  // namespace app
