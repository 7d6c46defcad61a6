// XoSoporte: the modal support screen (a form sheet over the front page). Its menu offers the restart of the
// application with a data reset; the restart page shows how many operations are still pending before the user
// decides and asks for confirmation, and the restart itself is the owner's reiniciarAplicacion. A second entry, the
// pending-operations procedure, is shown only when its build switch is "YES" ("NO" in the standard build).
//
// XoSoporte::reinicio() is the restart with data reset that the owner runs on a background thread: unsubscribe
// both packages while connected, stop the messaging connection, delete the Documents folder's files except those
// with ".sqlite" in their path, clean the stored settings, then end the process through ui::AppLifecycle (which
// posts "EXITAPP" and flushes the defaults first). A failure of each of the first three steps is logged and the
// procedure goes on, so the settings are always cleaned and the process always ends.
//
// Threads: main thread, except the counting thread (it hands its reload to the main thread) and reinicio().
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/RowButtons.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/ui/Screen.h"

namespace app {

class XoSoporteDelegado {
  public:
    virtual ~XoSoporteDelegado() = default;
    virtual void reiniciarAplicacion() = 0;
};

namespace support_screen {
inline constexpr char16_t kSoporte[] = u"Soporte";
inline constexpr char16_t kTituloReinicio[] = u"Soporte - Reinicio Aplicación";
inline constexpr char16_t kTituloOperaciones[] = u"Soporte - Las operaciones pendientes no disminuyen";
inline constexpr char16_t kCerrar[] = u"Cerrar";
inline constexpr char16_t kMenuReinicio[] = u" Reinicio Aplicación";
inline constexpr char16_t kMenuOperaciones[] = u" El número de operaciones pendientes nunca disminuye";
inline constexpr char16_t kAyudaInicio[] =
    u"Recordamos que ... \n ... Si tienes dudas sobre el uso \n de esta pantalla, contacta con el CIS \n en el "
    u"habitual ";
// The support telephone number of the help text.
inline constexpr char16_t kTelefonoSoporte[] = u"900 100 200";
inline constexpr char16_t kReinicioAviso[] =
    u"Al reiniciar vas a restaurar la última copia existente en el servidor.\n \n No debes usar esta opción si tienes "
    u"operaciones pendientes \n en la tablet.";
inline constexpr char16_t kOperacionesPendientes[] = u"Operaciones pendientes:";
inline constexpr char16_t kCalculando[] = u"Calculando ...";
inline constexpr char16_t kReinicio[] = u"Reinicio";
inline constexpr char16_t kImportante[] = u"Importante";
inline constexpr char16_t kCancelar[] = u"Cancelar";
inline constexpr char16_t kAceptar[] = u"Aceptar";
inline constexpr char16_t kConfirmacion[] =
    u"Este proceso reiniciara los datos de la aplicación, si tiene operaciones pendientes se perderán. \n¿Estás "
    u"seguro de que quiere realizar esta operación?\n Al finalizar el proceso se cerrará la aplicación";
inline constexpr char16_t kExtraidas[] = u"Operaciones extraídas a la copia de seguridad:";
inline constexpr char16_t kCalculandoExtraidas[] = u" Calculando operaciones extraídas";
inline constexpr char16_t kCalculandoPendientes[] = u" Calculando operaciones pendientes";
inline constexpr char16_t kParaSolucionar[] =
    u"Para solucionar el hecho de que las operaciones pendientes no disminuyan vamos a:.";
inline constexpr char16_t kPaso1[] =
    u"1) Copiar operaciones pendientes. (Hace una copia de seguridad en tu propia tablet).";
inline constexpr char16_t kPaso2[] =
    u"2) Reiniciar la aplicación. (Forzamos la sincronización con el servidor. Una vez se cierre la aplicación, "
    u"volvemos a entrar y si sincroniza vamos al paso 3º.";
inline constexpr char16_t kPaso3[] = u"3) Recuperar operaciones pendientes. (Espere hasta el mensaje de confirmación).";
inline constexpr char16_t kCopiar[] = u"Copiar Operaciones Pendientes";
inline constexpr char16_t kReiniciarAplicacion[] = u"Reiniciar Aplicación";
inline constexpr char16_t kRecuperar[] = u"Recuperar Operaciones Pendientes";
inline constexpr char16_t kRecuperando[] = u"... Recuperando operaciones";
inline constexpr char16_t kError[] = u"Error";
inline constexpr char16_t kMensaje[] = u"Mensaje";
inline constexpr char16_t kSinConexion[] = u"No tiene conexión con el servidor";
inline constexpr char16_t kNoEnviadas[] =
    u"No se han podido enviar todas las operaciones. Repita los pasos:\n 1) Copiar operaciones Pendientes \n 2) "
    u"Reiniciar Aplicación.\n 3) Recuperar Operaciones Pendientes";
inline constexpr char16_t kGrabadas[] = u"Se han grabado todas las operaciones pendientes";
inline constexpr char16_t kGrabarFondo[] = u"GRABAR_FONDO";
inline constexpr char16_t kFinGrabarOperacion[] = u"FIN_GRABAR_OPERACION";
// Button ids.
inline constexpr char16_t kReinicioButton[] = u"reinicio";
inline constexpr char16_t kCopiarButton[] = u"copiar";
inline constexpr char16_t kReiniciarButton[] = u"reiniciar";
inline constexpr char16_t kRecuperarButton[] = u"recuperar";
// Log lines of the restart.
inline constexpr char16_t kUnsubscribeError[] = u"No se ha podido realizar el unsubscribe: Error %@";
inline constexpr char16_t kStopError[] = u"No se ha podido realizar la parada de la conexión: Error %@";
inline constexpr char16_t kCleanError[] = u"No se ha podido limpiar los datos de la aplicación Error %@";
// Said once the restart has deleted the device's data, before the application closes.
inline constexpr char16_t kRestartEndedTitle[] = u"Mensaje";
inline constexpr char16_t kRestartEnded[] =
    u"Se han borrado los datos del dispositivo y KolvaEt se ha cerrado. Vuelva a abrir KolvaEt para recuperar los "
    u"datos del servidor.";
}  // namespace support_screen

class XoSoporte : public ui::Screen, public ui::TableSource, public RowButtonSource {
  public:
    static constexpr char16_t kClassName[] = u"XoSoporte";
    // The build switch of the pending-operations procedure.
    static constexpr char16_t kProcedimientoOperaciones[] = u"NO";
    static constexpr double kFadeSeconds = 0.1;
    static constexpr ui::Rect kHeader{5, 5, 530, 50};
    static constexpr ui::Rect kTable{10, 60, 520, 600};
    static constexpr ui::Rect kLabelCIS{10, 480, 520, 150};
    static constexpr ui::Size kSheetSize{540, 620};

    enum class Vista { menu, reinicio, operaciones };

    XoSoporte() = default;
    ~XoSoporte() override;

    std::u16string className() const override { return kClassName; }
    // The header's title.
    std::u16string title() const override { return title_; }
    const ui::TableSource* tableSource() const override { return this; }

    // The owner; not owned (the owner keeps the screen while it is shown).
    void setDelegado(XoSoporteDelegado* d) { delegado_ = d; }
    XoSoporteDelegado* delegado() const { return delegado_; }
    // The procedure switch in use ("YES" shows the second entry); the build's constant unless set.
    void setProcedureSwitch(std::u16string value) { switch_ = std::move(value); }

    void viewDidLoad() override;

    // The table of the page shown.
    int numberOfSections() const override;
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<ui::Color> backgroundColor() const override { return ui::Color::clear(); }
    void tapRow(ui::IndexPath path) override;

    std::vector<RowButton> rowButtons(ui::IndexPath path) const override;
    void pressRowButton(const std::u16string& id) override;

    void crearBarraNavegacionConTitulo(std::u16string title);
    void obtenerOperacionesPendientes();
    void obtenerOperacionesExtraidas();
    void mostrarConfirmacion();
    void accionExtraerOperaciones() {}
    void accionGrabarOperaciones();
    void mostrarPantallaBloqueo();
    void accionFinSincronizacion();
    void accionAtras();
    void cerrarVista();

    Vista vista() const { return vista_; }
    bool procedimientoVisible() const { return switch_ == u"YES"; }
    int operacionesPendientes() const;
    int operacionesExtraidas() const { return extraidas_; }
    bool lanzandoOperaciones() const { return lanzando_; }
    // The help text below the menu, and whether it shows (the menu page only).
    std::u16string labelCIS() const;
    bool dismissed() const { return dismissed_; }
    static std::u16string backgroundImage();

    // The restart with data reset. `sleep` waits the first 3 seconds (empty: a real sleep). Ends the process.
    [[noreturn]] static void reinicio(const std::function<void(double seconds)>& sleep = {});
    // The same steps through the caller's own means (the front page's restart): the wait, the connection status,
    // the two unsubscriptions (KOLVA first) and the connection's stop; each must be set.
    struct RestartSteps {
        std::function<void(double seconds)> sleep;
        std::function<int()> connectionStatus;
        std::function<void()> unsubscribeKolva;
        std::function<void()> unsubscribeCmkt;
        std::function<void(int seconds)> stopConnection;
        // Tells the person that the application has ended and must be opened again, before it closes (empty:
        // nothing is said).
        std::function<void()> tellEnded;
    };
    [[noreturn]] static void reinicio(const RestartSteps& steps);
    // The restart's tellEnded: an alert over the window, its "Aceptar" waited for off the main thread.
    static void tellEndedByAlert();
    // Runs reinicio() on a background thread of its own (the owner's restart, after it covered the window).
    static void reinicioEnFondo();

  private:
    void mostrar(Vista v, std::u16string title);

    XoSoporteDelegado* delegado_ = nullptr;
    std::u16string switch_ = kProcedimientoOperaciones;
    std::u16string title_;
    Vista vista_ = Vista::menu;
    int extraidas_ = -1;
    bool lanzando_ = false;
    bool dismissed_ = false;
    platform::ScopedObserver grabarObserver_, finObserver_;
    mutable std::mutex mutex_;
    int pendientes_ = -1;  // guarded by mutex_
};

}  // namespace app
