// BALMORID_NONAMEAppDelegate: the application delegate. It runs the middleware start-up on a thread of its own
// (settings check, messaging vault, application object, both package databases, registration or connection, the
// data-model version check, subscription, on a first start the first full synchronisation and the reset
// operations) and ends it by replacing the start screen with the split view. It also offers the shared services of
// the screens: posting on the main thread, the standard alert, the daily-synchronisation question, the sales-front
// result alerts, the pending-creation list, background and termination.
//
// The start-up reaches the middleware application object through MiddlewareLink and the package databases through
// packageLinks(); the start screen and the split view only through the main queue.
//
// Threads: runStartup() on the start-up thread (launch() makes one); every other operation on the main thread
// unless it says otherwise.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/CallBackHandler.h"
#include "app/shell/XoSyncController.h"
#include "platform/notify/NotificationCenter.h"

namespace app {

class InitializingView;

// What the start-up asks of the messaging vault and the middleware application object.
class MiddlewareLink {
  public:
    virtual ~MiddlewareLink() = default;
    virtual bool messagingDatabaseExists() = 0;
    // Opens the messaging vault, or creates it when opening fails or `create`; then unlocks it. Raises when the
    // vault cannot be unlocked.
    virtual void openMessagingVault(bool create) = 0;
    virtual bool hasApplicationIdentifier() = 0;
    virtual void setApplicationIdentifier(const std::u16string& id) = 0;  // raises when it can no longer change
    // registroManual: server, port, farm, activation user and code; the security configuration when not
    // registered. Failures are logged by the caller.
    virtual void setConnectionProperties(const std::optional<std::u16string>& server, int port,
                                         const std::optional<std::u16string>& farm,
                                         const std::optional<std::u16string>& activationUser,
                                         const std::optional<std::u16string>& activationCode) = 0;
    virtual void installCallback(const std::shared_ptr<CallBackHandler>& handler) = 0;
    virtual bool isRegistered() = 0;
    virtual void registerApplication(int seconds) = 0;
    // 0: start without waiting.
    virtual void startConnection(int seconds) = 0;
    virtual void stopConnection(int seconds) = 0;
    virtual int connectionStatus() = 0;
    virtual std::optional<std::u16string> custom3() = 0;
    // Whether the messaging client still holds requests it has not sent; nullopt when that cannot be read. Only
    // after openMessagingVault().
    virtual std::optional<bool> hasQueuedMessages() = 0;
};

class BALMORID_NONAMEAppDelegate : public SynchronizeDelegate {
  public:
    static constexpr int64_t kAskTag = 100000123;
    static constexpr char16_t kSettingsMissing[] =
        u"Los datos de conexión no se han rellenado. Por favor cierre la aplicación y realice los ajustes en "
        u"Configuración > KolvaEt. Si no conoce los datos necesarios pongase en contacto con su administrador.";
    static constexpr char16_t kProfileError[] =
        u"No se ha podido configurar correctamente la aplicación, por favor reinicie KolvaEt y vuelva a intentarlo";
    static constexpr char16_t kSubscriptionError[] =
        u"Se ha producido un error al realizar el proceso de Suscripción del dispositivo ...";
    static constexpr char16_t kRegisterError[] = u"No se puede registrar la aplicación.";
    // A registration that failed for a reason the person can mend.
    static constexpr char16_t kRegisterNoNetwork[] =
        u"No se puede registrar la aplicación: no hay conexión de red o no se puede conectar con el servidor. "
        u"Compruebe la conexión y vuelva a abrir KolvaEt.";
    static constexpr char16_t kRegisterUserRefused[] =
        u"No se puede registrar la aplicación: el servidor ha rechazado el usuario. Compruebe el usuario y la "
        u"contraseña en Configuración > KolvaEt.";
    static constexpr char16_t kRegisterCodeRefused[] =
        u"No se puede registrar la aplicación: el servidor ha rechazado el código de activación. Compruebe el código "
        u"de activación en Configuración > KolvaEt.";
    static constexpr char16_t kTimeoutError[] =
        u"Timeout en el inicio de la aplicación, no se puede conectar con el servidor";
    static constexpr char16_t kLoginFailed[] =
        u"El Usuario/Contraseña son incorrectos. Recuerde que si ha modificado la contraseña en otro sistema, debe de "
        u"modificarla en Ajustes > KolvaEt";
    static constexpr char16_t kDatabaseError[] =
        u"No se ha podido crear la base de datos de la aplicación, por favor reinicie KolvaEt y vuelva a intentarlo";
    // A stored file that cannot be read (its path follows): nothing is deleted, the settings sheet is offered.
    static constexpr char16_t kStoredFileUnreadable[] =
        u"No se puede leer el fichero %@. No se ha borrado ningún dato guardado: revise la configuración y vuelva "
        u"a abrir KolvaEt.";
    static constexpr char16_t kOpenSettings[] = u"Configuración";
    // A damaged preferences file: the start goes on with restored values and every stored row.
    static constexpr char16_t kPreferencesRestored[] =
        u"El fichero de preferencias de KolvaEt estaba dañado y se ha restablecido. No se ha borrado ningún dato "
        u"guardado; la fecha de la última sincronización se conocerá tras la próxima.";
    // A stored package database that cannot be read; the support screen's restart restores it from the server.
    static constexpr char16_t kPackageDatabaseDamaged[] =
        u"La base de datos %@ de la aplicación está dañada y no se puede leer. Reinicie la aplicación para "
        u"recuperar los datos del servidor (las operaciones no enviadas se perderán).";
    static constexpr char16_t kRestart[] = u"Reiniciar";
    // A stored package database that another program holds open: it is not damaged, and nothing is offered that
    // would delete it.
    static constexpr char16_t kPackageDatabaseInUse[] =
        u"La base de datos %@ de la aplicación está abierta en otro programa. Cierre ese programa y vuelva a abrir "
        u"KolvaEt. No se ha borrado ningún dato guardado.";
    // A stored package database that cannot be opened for want of room on the device, of permission, or for
    // another reason than damage (the engine's error follows the name): nothing is offered that would delete it.
    static constexpr char16_t kPackageDatabaseNoSpace[] =
        u"No queda espacio en el dispositivo para abrir la base de datos %@ de la aplicación. Libere espacio y "
        u"vuelva a abrir KolvaEt. No se ha borrado ningún dato guardado.";
    static constexpr char16_t kPackageDatabaseNoAccess[] =
        u"No hay permiso para abrir la base de datos %@ de la aplicación. Revise los permisos del fichero y vuelva "
        u"a abrir KolvaEt. No se ha borrado ningún dato guardado.";
    static constexpr char16_t kPackageDatabaseNotOpened[] =
        u"No se puede abrir la base de datos %@ de la aplicación (%@). Vuelva a abrir KolvaEt; si sigue sin poder "
        u"abrirse, póngase en contacto con su administrador. No se ha borrado ningún dato guardado.";
    static constexpr char16_t kCancel[] = u"Cancelar";
    // A start over (new server or data-model version) put off because the package databases hold changes not
    // yet sent: nothing is deleted, the start goes on and sends them.
    static constexpr char16_t kStartOverWaitsForPending[] =
        u"Hay cambios guardados en el dispositivo que todavía no se han enviado al servidor. No se ha borrado ningún "
        u"dato: primero se enviarán esos cambios y KolvaEt se preparará de nuevo en el siguiente inicio sin cambios "
        u"pendientes.";
    // The same start over put off because the changes not yet sent could not be counted.
    static constexpr char16_t kStartOverNotCounted[] =
        u"No se han podido contar los cambios guardados en el dispositivo que todavía no se han enviado al servidor. "
        u"No se ha borrado ningún dato: KolvaEt se preparará de nuevo en un inicio en el que se puedan contar y no "
        u"quede ninguno pendiente.";
    // A change of user while the previous user's operations could not be sent (previous user, new user).
    static constexpr char16_t kUserChangeTitle[] = u"Importante";
    static constexpr char16_t kUserChangeLosesPending[] =
        u"El usuario ha cambiado de %@ a %@ y hay operaciones pendientes del usuario anterior que no se han podido "
        u"enviar al servidor. Si continúa, se borrarán sus datos y las operaciones pendientes se perderán. "
        u"\n¿Estás seguro de que quiere realizar esta operación?";
    static constexpr char16_t kAccept[] = u"Aceptar";
    // The change of user was cancelled (previous user): nothing is deleted.
    static constexpr char16_t kUserChangeCancelled[] =
        u"No se ha borrado ningún dato del usuario %@. Para seguir con él, vuelva a poner sus datos en "
        u"Configuración; para enviar sus operaciones pendientes, conecte el dispositivo y vuelva a abrir KolvaEt.";
    // The previous user's data went after the messaging connection had been used to send it (new user).
    static constexpr char16_t kUserChangeRestart[] =
        u"Se han borrado los datos del usuario anterior. KolvaEt se cerrará: vuelva a abrirlo para empezar con el "
        u"usuario %@.";
    // How long a later start gives the server's settings exchange once the connection is up, unless the security
    // files come first, in seconds.
    static constexpr double kSettingsExchangeSeconds = 2;
    // The longest waits of the sending before a change of user, in seconds.
    static constexpr int kUserChangeConnectSeconds = 60;
    static constexpr int kUserChangeFlushSeconds = 60;
    // A first start whose device has too little room left for the registration and the first download (it would
    // wait at the registration for ever): said once, the wait goes on (room may be freed meanwhile).
    static constexpr char16_t kNoRoomForDownload[] =
        u"No queda espacio suficiente en el dispositivo para descargar los datos de KolvaEt. Libere espacio; la "
        u"descarga continuará cuando lo haya.";
    // The room below which the messaging client does not connect (its low-storage rule), in bytes: with less the
    // registration waits for ever. A download that needs more than there is fails on its write, which says so.
    static constexpr uint64_t kRegistrationRoom = uint64_t{4} << 20;
    static constexpr char16_t kVaultError[] =
        u"No se ha podido abrir el almacén seguro de la aplicación, por favor reinicie KolvaEt y vuelva a intentarlo";

    struct Hooks {
        // Replaces the start screen by the split view (main thread).
        std::function<void()> installSplitView;
        // Sleeps the start-up thread (empty: a sleep that a stop request, or what the start-up waits for once it
        // has come, ends early); tests count.
        std::function<void(double seconds)> sleep;
        // The start screen's synchronisation (front page's realizarSincronizacion).
        std::function<void()> frontPageSynchronize;
        // The end of a start-up that left the connection up (front page's showSuscribed, main thread).
        std::function<void()> frontPageSubscribed;
        // Whether the status panel allows a question (puedePreguntarCadaTresHoras) and a synchronisation now.
        std::function<bool()> mayAskNow;
        std::function<bool()> maySynchronizeNow;
        // The back end's start-up downloads (action priority, bottle parametrisation).
        std::function<void()> startDownloads;
        // The support screen's restart with data reset (empty: XoSoporte's, on a thread of its own).
        std::function<void()> restartWithReset;
        // The bytes free for the application's files (empty: what the free-space source says of the home's
        // Documents).
        std::function<uint64_t()> freeRoom;
        // Ends the application in order after an alert that ends it, as closing the window does (main thread;
        // empty: ui::AppLifecycle::terminate).
        std::function<void()> endApplication;
    };

    BALMORID_NONAMEAppDelegate(MiddlewareLink& middleware, std::shared_ptr<InitializingView> startScreen, Hooks hooks);
    ~BALMORID_NONAMEAppDelegate() override;

    // Stops the messaging connection while it is up, as the move to the background does.
    static void stopConnection(MiddlewareLink& middleware);
    // The program's end: stops the messaging connection in every state (connecting, retrying, disconnected,
    // connected), so that no messaging engine thread outlives the program's objects.
    static void endConnection(MiddlewareLink& middleware);
    // The program's end, before the package databases close and the context goes: the back end's answers still
    // to come are dropped (BackendStartup::stop), then the work still running on background threads ends (the
    // tasks of platform::performInBackground and of every BackgroundThreads, the back-end requests in flight, the
    // pending operations' count), the main queue served meanwhile on the main thread for work that hands its result
    // there or waits on it. False when some is still running after `limitSeconds`.
    static bool endBackgroundWork(double limitSeconds);
    BALMORID_NONAMEAppDelegate(const BALMORID_NONAMEAppDelegate&) = delete;
    BALMORID_NONAMEAppDelegate& operator=(const BALMORID_NONAMEAppDelegate&) = delete;

    // Launch: the breadcrumb emptied, the start-up started on its own thread.
    void launch();
    // The start-up, on the calling thread (the start-up thread).
    void runStartup();
    // Asks a running start-up to stop at its next wait; a registration that is waiting for the server is ended
    // by stopping the messaging connection. Any thread.
    void requestStop();
    // Waits for the start-up thread(s) to end, running the main queue meanwhile when called on the main thread
    // (the start-up may be waiting for it); after requestStop() a registration still waiting is asked again.
    void join();

    // The data-model version check: true when the installed version is lower than the required one (numeric
    // dotted components); false when either is absent or not a version text.
    static bool installedVersionIsLower(const std::optional<std::u16string>& installed,
                                        const std::optional<std::u16string>& required);
    void mostrarVersionIncompatible(const std::optional<std::u16string>& required);

    // Services.
    static void postNotification(const std::u16string& name, platform::ObjectPtr object = nullptr);
    // An alert whose "Aceptar" ends the application when `endsApplication`; one about the server that the start
    // screen shows (`offersSettings`) also offers "Configuración", the settings sheet, and comes again after it.
    void showAlert(const std::u16string& title, const std::u16string& message, bool endsApplication,
                   bool offersSettings = false);
    void showLoginFailed();
    void onLoginSuccess();
    void onLoginFailure();
    // The daily question, or (once the pending check, off the main thread, answers YES) the pending one.
    void askForSync();
    void answerQuestion(const std::u16string& button);
    void changeSuccess(const platform::Notification& n);
    void changeFailure(const platform::Notification& n);
    void addObserverForCambioFrente();
    // The front change's outcome is said once: the observers go with the first success or failure.
    void removeObserverForCambioFrente() {
        frenteSuccessObserver_.reset();
        frenteFailureObserver_.reset();
    }
    void applicationDidEnterBackground();
    void applicationWillTerminate();
    // The log text of an uncaught exception.
    static std::u16string exceptionReport(const std::optional<std::u16string>& description,
                                          const std::optional<std::u16string>& callStack);

    // The `activities` flag that screens set and read (the distributor detail sets it as it opens a dashboard or
    // its action plans); each launch clears it. Any thread.
    static void setActivities(bool value);
    static bool activities();

    void pendienteCrear(const std::u16string& id) { controller()->anadirACTVT_CREATE_PENDING(id); }
    void eliminarPendienteCrear(const std::u16string& id) { controller()->borrarACTVT_CREATE_PENDING(id); }
    bool estaPendienteCrear(const std::u16string& id) { return controller()->estaPendienteCrear(id); }
    std::vector<std::u16string> pendientesCrear() { return controller()->obtenerACTVT_CREATE_PENDING(); }

    // SynchronizeDelegate.
    void changeOnSync(bool running) override { isOnSync_ = running; }
    void necesitaSuscribir() override;
    void versionIncompatible(const std::optional<std::u16string>& required) override;
    std::optional<std::u16string> custom3() override { return middleware_.custom3(); }
    void inicioSincronizacion() override;
    void finSincronizacion() override;

    std::shared_ptr<XoSyncController> controller() const;
    const std::shared_ptr<CallBackHandler>& callbackHandler() const { return cBack_; }
    bool errorSincronizacion() const { return errorSincronizacion_.load(); }
    bool errorLoginActivo() const { return errorLoginActivo_.load(); }
    bool existDB() const { return existDB_.load(); }
    bool estaMostrando() const { return estaMostrando_; }
    bool checkingPending() const { return pendingCheckRunning_; }
    bool isOnSync() const { return isOnSync_.load(); }
    bool splitViewInstalled() const { return splitInstalled_.load(); }
    int startupRuns() const { return runs_.load(); }
    // How many of the starts' registrations failed (any thread).
    int registrationFailures() const { return registrationFailures_.load(); }

  private:
    void onMain(std::function<void()> task, bool wait);
    void screen(std::function<void(InitializingView&)> change, bool wait);
    void progress(double increment);
    void dismissInitViewController();
    // The start's steps (AppDelegateStartup.cpp: their table, run by StartupRun).
    friend class StartupRun;
    void runStartupSteps();
    // Before a change of user deletes the previous user's rows: sends what is pending, or asks the user.
    enum class UserChange { goOn, cancelled, deleteAndRestart };
    UserChange settlePreviousUsersWork();
    bool isRealUserChange() const;
    // True when rows or messages wait to be sent, or that cannot be told.
    bool previousUsersWorkPending(bool messagingOpen);
    bool sendPreviousUsersWork(const std::u16string& previousUser);
    bool askToLosePreviousUsersWork(const std::u16string& previousUser, const std::u16string& newUser);
    void endAfterUserChange(const std::u16string& newUser);
    // The groups of the server notices that came while the start-up ran, synchronised now that it has ended.
    void synchronizeHeldNotices();
    // Opens (or creates) the messaging vault; raises when it cannot. The second form logs the failure instead
    // and answers false.
    void abrirClienteMensajeria();
    bool configurarClienteMensajeria();
    void inicioZYRApplication();
    // The start-up thread's sleep of `seconds`: the hook's; or one that a stop request ends early, and `woken` once
    // it answers true (asked every 50 ms), so that a wait for the connection ends when the connection is up.
    void sleepFor(double seconds, const std::function<bool()>& woken = {});
    void registroManual();
    // Creates both package databases; after a failure it removes what the attempt made and tries once more,
    // and raises when that fails too.
    void createDatabases();
    void operacionesReset(PackageId package);
    // The settings file when it cannot be read (damaged, or missing while package databases are stored), or the
    // user-defaults file when it could not be read at all; empty otherwise. Such a file tells nothing about a
    // change of user.
    std::filesystem::path unreadableStoredFile() const;
    // Whether the user defaults were found damaged (this start, or a start that ended before it restored them)
    // while package databases are stored; then restores what the start's checks read, as a home that completed
    // a synchronisation of the settings' user and server on an unknown day, so that nothing stored is deleted.
    bool restoreDamagedDefaults();
    void activarControlCambios();
    void saveDateForActReSync();
    // The pending question, when what askForSync required still holds (main thread).
    void askForPendingOperations();
    // Shows a synchronisation question (kAskTag, "No" / "Si") and marks it shown.
    void ask(const char16_t* title, const char16_t* message);

    MiddlewareLink& middleware_;
    std::shared_ptr<InitializingView> startScreen_;
    Hooks hooks_;
    std::shared_ptr<CallBackHandler> cBack_;
    mutable std::mutex mutex_;
    std::shared_ptr<XoSyncController> synStatus_;  // guarded by mutex_
    std::vector<std::thread> threads_;             // guarded by mutex_
    std::atomic<bool> errorSincronizacion_{false};
    std::atomic<bool> errorLoginActivo_{false};
    std::atomic<bool> existDB_{false};
    std::atomic<bool> initEnabled_{false};
    std::atomic<bool> isOnSync_{false};
    std::atomic<bool> splitInstalled_{false};
    std::atomic<int> runs_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> registering_{false};  // the start-up is inside the middleware's registration
    std::atomic<int> registrationFailures_{0};
    std::atomic<int> active_{0};  // runs of the start-up not yet ended
    bool estaMostrando_ = false;
    // A pending check of askForSync is reading (main thread); the checks whose thread has not ended yet.
    bool pendingCheckRunning_ = false;
    std::atomic<int> pendingChecks_{0};
    // Expires with the delegate: a check's answer that comes later is dropped.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
    platform::ScopedObserver loginFailureObserver_;
    platform::ScopedObserver frenteSuccessObserver_, frenteFailureObserver_;
};

}  // namespace app
