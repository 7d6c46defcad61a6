// XoSincronizacion: the modal screen with which the user synchronises by hand. On a background thread of its own
// it sends the main package's pending operations (or the queued synchronisation groups), records the daily
// load-control reset operations when the last full synchronisation was not today, synchronises the CMKT package
// and then the KOLVA package with a progress listener (XoSincListener), and reports the outcome to its owner
// (sincronizacionCompletada: YES when it failed). A failure of the CMKT package skips the KOLVA package.
//
// While it runs the screen shows the entity being transferred, the bytes sent and received, the connection kind
// and the signal strength (refreshed every 3 seconds). "Cerrar" closes the sheet at any time: a run goes on
// behind it and, when it fails, says so in an alert. After a success it stores "kLastAllSync" and closes itself
// 2 seconds later. A failure to reach the server is said as such (the engine's communication code).
//
// Threads: main thread, except procesoSincronizacion() (the run's thread) and the listener (the synchronising
// thread); both hand every view change and every call to the owner to the main thread. The listener's reports
// are queued without waiting: the engine reports while it holds its database lock, and a wait there for the main
// thread would hold every main-thread database call (and the program's end) behind it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/PackageLink.h"
#include "app/shell/XoStatusControlView.h"
#include "objectlayer/db/ZYRCallbackHandler.h"
#include "platform/dispatch/Interval.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/ui/Screen.h"

namespace platform {
class Timer;
}

namespace app {

class XoSyncController;

class XoSincListenerDelegado {
  public:
    virtual ~XoSincListenerDelegado() = default;
    virtual void tratandoMBO(const std::u16string& entity) = 0;
    virtual void actualizarRecibidos(int64_t bytes) = 0;
    virtual void actualizarEnviados(int64_t bytes) = 0;
};

// The progress listener of one package synchronisation. The engine reports running totals of the bytes sent and
// received; the listener hands its delegate what each report adds, so the screen's sums over both packages are
// the bytes really moved.
class XoSincListener : public objectlayer::ZYRSyncStatusListener {
  public:
    explicit XoSincListener(XoSincListenerDelegado* delegado) : delegado_(delegado) {}
    void onGetSyncStatusChange(const std::shared_ptr<objectlayer::ZYRSyncStatusInfo>& info) override;
    // The state's name as logged ("SYNC_STATE_NONE" ... "SYNC_STATE_DONE", any other "DEFAULT").
    static std::u16string stateName(int32_t state);

  private:
    XoSincListenerDelegado* delegado_;  // not owned; outlives the synchronisation
    int64_t lastReceived_ = 0;
    int64_t lastSent_ = 0;
};

namespace manual_sync {
inline constexpr char16_t kTitulo[] = u"Sincronización de KolvaEt";
inline constexpr char16_t kCerrar[] = u"Cerrar";
inline constexpr char16_t kSincronizar[] = u"Sincronizar";
inline constexpr char16_t kUltimaSincronizacion[] = u"Última Sincronización %@";
inline constexpr char16_t kObteniendo[] = u"Obteniendo operaciones pendientes ...";
inline constexpr char16_t kNoEnviadas[] = u"No se han podido enviar las operaciones pendientes ...";
inline constexpr char16_t kErrorSincronizar[] = u"Se ha producido un error al sincronizar";
inline constexpr char16_t kServidorNoResponde[] =
    u"No se ha podido comunicar con el servidor. Los cambios siguen en el dispositivo: inténtelo de nuevo más tarde.";
inline constexpr char16_t kEnCurso[] = u"Hay una sincronización en curso: espere a que termine.";
inline constexpr char16_t kCompletada[] = u"Sincronización Completada";
inline constexpr char16_t kSincronizando[] = u"Sincronizando ...";
inline constexpr char16_t kChangeLogImpl[] = u"ChangeLogImpl";
inline constexpr char16_t kTipoConexion[] = u"Tipo conexión";
inline constexpr char16_t kFuerzaSenyal[] = u"Fuerza de señal";
inline constexpr char16_t kBytesEnviados[] = u"Bytes Enviados";
inline constexpr char16_t kBytesRecibidos[] = u"Bytes Recibidos";
inline constexpr char16_t kUpdateProgressBar[] = u"UPDATE_PROGRESS_BAR";
inline constexpr char16_t kFondoZolt[] = u"expandList.png";
inline constexpr char16_t kFondoVoq[] = u"Fondo_land_VOQ.png";
}  // namespace manual_sync

class XoSincronizacion : public ui::Screen, public ui::TableSource, public XoSincListenerDelegado {
  public:
    static constexpr char16_t kClassName[] = u"XoSincronizacion";
    static constexpr double kSenyalSeconds = 3.0;
    static constexpr double kProgressStart = 0.1;
    static constexpr double kProgressReplay = 0.45;

    // The layout, in the form sheet's points.
    static constexpr ui::Rect kNavigationBar{5, 5, 530, 50};
    static constexpr ui::Rect kProgressBar{5, 550, 530, 50};
    static constexpr ui::Rect kStatusLine{0, 570, 540, 50};
    static constexpr ui::Rect kSpinner{10, 5, 35, 35};  // within the status line
    static constexpr ui::Rect kButton{120, 290, 300, 50};
    static constexpr ui::Rect kTable{10, 60, 520, 210};
    static constexpr ui::Size kSheetSize{540, 620};

    // The pauses of the run: after a failed send (3 s) and before closing after a success (2 s); tests shorten them.
    struct Pauses {
        double afterSendFailure = 3.0;
        double beforeClose = 2.0;
    };

    XoSincronizacion() = default;
    ~XoSincronizacion() override;

    std::u16string className() const override { return kClassName; }
    std::u16string title() const override { return manual_sync::kTitulo; }
    const ui::TableSource* tableSource() const override { return this; }

    void setDelegado(XoSincronizacionDelegado* d) { delegado_ = d; }
    XoSincronizacionDelegado* delegado() const { return delegado_; }
    void setPauses(Pauses p) { pauses_ = p; }

    // crearVista, crearContenedor, iniciarRefresco.
    void viewDidLoad() override;
    void viewWillDisappear() override;

    // Information table: two sections of two rows.
    int numberOfSections() const override { return 2; }
    int numberOfRows(int) const override { return 2; }
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<ui::HeaderModel> header(int section) const override;
    std::optional<ui::Color> backgroundColor() const override { return ui::Color::clear(); }

    // The button's action: starts the run on its own thread (nothing while one runs).
    void realizarSincronizacion();
    // The runs whose threads have not ended yet (any screen). Any thread.
    static int runsInProgress();
    // A synchronisation that a screen runs on a thread of its own counts among the runs while this lives, so
    // that the program's end waits for it too: made before the thread is started, released when its work ends.
    class BackgroundRun {
      public:
        BackgroundRun();
        ~BackgroundRun();
        BackgroundRun(const BackgroundRun&) = delete;
        BackgroundRun& operator=(const BackgroundRun&) = delete;
    };
    // The program's end, once synchronisations are switched off: waits for the runs' threads to end, running
    // the main queue meanwhile (a run hands its last changes to it). False when the limit passed first. Main
    // thread.
    static bool waitForRuns(double limitSeconds);
    // The run's body (the background thread).
    void procesoSincronizacion();
    // The package steps; YES when the package failed. Background thread.
    bool operacionesResetCMKT(bool daily);
    bool operacionesResetKOLVA(bool daily);
    void salvarFechaUltimaSincronizacion();
    static std::u16string fechaUltimaSincronizacion();
    // The signal strength: 0 with connection status 105 or without a network.
    static int obtenerFuerza();
    void actualizarLabelSenyal();
    void updateProgressBar();
    void updateProgressBarB(double value);
    // "Cerrar": the screen is dismissed once; a run on goes on behind it.
    void cerrarVista();

    // XoSincListenerDelegado (any thread).
    void tratandoMBO(const std::u16string& entity) override;
    void actualizarRecibidos(int64_t bytes) override;
    void actualizarEnviados(int64_t bytes) override;

    // What the view shows (main thread).
    const std::u16string& statusText() const { return statusText_; }
    bool spinning() const { return spinning_; }
    double progress() const { return progress_; }
    double progressAlpha() const { return progressAlpha_; }
    bool buttonEnabled() const { return buttonEnabled_; }
    double buttonAlpha() const { return buttonAlpha_; }
    int64_t enviados() const { return enviados_; }
    int64_t recibidos() const { return recibidos_; }
    int senyal() const { return senyal_; }
    bool sincronizando() const { return sincronizando_; }
    // The run's thread is between its start and its last view change.
    bool running() const { return running_.load(); }
    bool dismissed() const { return dismissing_; }
    bool refreshing() const;
    // The detail texts of the live labels.
    std::u16string labelEnviados() const;
    std::u16string labelRecibidos() const;
    std::u16string labelSenyal() const;
    // The sheet's background pattern for the company mode.
    static std::u16string backgroundImage();

  private:
    bool packageStep(PackageId id, bool daily);
    // Runs `change` on the main thread: waited for, or queued with the other changes not waited for (see there).
    void onMain(std::function<void(XoSincronizacion&)> change, bool wait);
    void setStatus(std::u16string text, std::optional<bool> spin);

    XoSincronizacionDelegado* delegado_ = nullptr;
    // The last package's failure was for want of room on the device, or to reach the server (the run's thread
    // only).
    bool noRoom_ = false;
    bool unreachable_ = false;
    Pauses pauses_;
    std::u16string statusText_;
    bool spinning_ = false;
    double progress_ = 0;
    double progressAlpha_ = 0;
    bool buttonEnabled_ = true;
    double buttonAlpha_ = 1.0;
    int64_t enviados_ = 0;
    int64_t recibidos_ = 0;
    int senyal_ = 0;
    bool sincronizando_ = false;
    bool dismissing_ = false;
    std::atomic<bool> running_{false};
    std::shared_ptr<platform::Timer> refresco_;
    platform::ScopedObserver progressObserver_;
    // The queued changes and whether a task to apply them is on the main queue.
    std::mutex queuedMutex_;
    std::vector<std::function<void(XoSincronizacion&)>> queued_;
    bool drainPosted_ = false;
};

}  // namespace app
