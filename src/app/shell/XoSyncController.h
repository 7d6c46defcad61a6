// XoSyncController: the application's own synchronisation bookkeeping, one per run of the start-up. It keeps a
// state record per data package (XoPk), sets up both package databases' profiles, subscribes them, runs the first
// full synchronisation, records when a full synchronisation completed and answers whether the daily one is due,
// keeps the activities waiting for their creation or closure to reach the server, and the debounced queue of
// synchronisation groups.
//
// The package databases are reached through packageLinks() (PackageLink.h). The user-default lists are changed
// under the one defaults-list lock (DefaultsLists.h).
//
// Threads: the start-up thread, background synchronisation threads and the main thread use one controller; the
// flags are atomic, the lists locked. The group queue's timer runs on the main queue.
#pragma once

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/PackageLink.h"
#include "platform/dispatch/Interval.h"
#include "platform/notify/NotificationCenter.h"

namespace platform {
class Timer;
}

namespace app {

struct XoPk {
    std::u16string pkName;
    bool isLogged = false;
    bool isSubscribed = false;
    bool isReset = false;
    bool isCompleted = false;
    std::u16string description() const;
};

// One group of a running synchronisation, as kept over a close of the application.
struct RunningGroup {
    std::u16string name;
    std::u16string packageKey;  // "K_KOLVAET_DB", "K_CMKT_DB" or empty
};

class XoSyncController {
  public:
    static constexpr char16_t kKolvaName[] = u"KZ01";
    static constexpr char16_t kCmktName[] = u"CMKT";
    static constexpr char16_t kSyncStatus[] = u"syncStatus";
    static constexpr char16_t kFinalizada[] = u"finalizada";
    static constexpr char16_t kEstaSincronizando[] = u"kEstaSincronizando";
    static constexpr char16_t kSyncGroupKept[] = u"K_KOLVAET_SYNC_GROUP";
    static constexpr char16_t kDictSync[] = u"K_KOLVAET_DICT_SYNC";
    static constexpr char16_t kDictPk[] = u"K_KOLVAET_DICT_PK";
    static constexpr char16_t kKolvaDbKey[] = u"K_KOLVAET_DB";
    static constexpr char16_t kCmktDbKey[] = u"K_CMKT_DB";
    static constexpr double kQueueSeconds = 20;

    // initKolvaEt: registers the observers, both records with every flag NO.
    explicit XoSyncController(platform::Interval queueDelay = platform::Interval(kQueueSeconds));
    ~XoSyncController();
    XoSyncController(const XoSyncController&) = delete;
    XoSyncController& operator=(const XoSyncController&) = delete;

    XoPk obtenerKZ01Pk() const;
    XoPk obtenerCMKTPk() const;
    void setLoginKZ01(bool v);
    void setSubscribeKZ01(bool v);
    void setResetKZ01(bool v);
    void setCompletedKZ01(bool v);
    void setLoginCMKT(bool v);
    void setSubscribeCMKT(bool v);
    void setResetCMKT(bool v);
    void setCompletedCMKT(bool v);
    bool getIsLoggedKZ01() const { return obtenerKZ01Pk().isLogged; }
    bool getIsSubscribedKZ01() const { return obtenerKZ01Pk().isSubscribed; }
    bool getIsResetKZ01() const { return obtenerKZ01Pk().isReset; }
    bool getIsCompletedKZ01() const { return obtenerKZ01Pk().isCompleted; }
    bool getIsLoggedCMKT() const { return obtenerCMKTPk().isLogged; }
    bool getIsSubscribedCMKT() const { return obtenerCMKTPk().isSubscribed; }
    bool getIsResetCMKT() const { return obtenerCMKTPk().isReset; }
    bool getIsCompletedCMKT() const { return obtenerCMKTPk().isCompleted; }

    void crearObservs();
    void eliminarObservs();
    void finSincronizacionActividades() { sincronizandoActividades = false; }
    std::atomic<bool> sincronizandoActividades{false};
    std::atomic<bool> sincronizandoCupos{false};

    // Database set-up.
    void configurarDBConAplicacion();
    // The synchronisation profiles of both packages, for the settings' user or for `user`. Raises.
    void configuracionSincronizacion(const std::optional<std::u16string>& user = std::nullopt);
    void reinicioDB();
    // The package database files in Documents, in the order borrarBasesDatos looks for them.
    static constexpr std::array<const char*, 4> kDatabaseFiles{"KOLVA1_0.cvl", "CMKT1_0.cvl", "KOLVA1_0.cvl.new",
                                                               "CMKT1_0.cvl.new"};
    static void borrarBasesDatos();
    static void borrarDocuments();
    void guardarParametrosPersonalizacion();
    // True when either subscription raised.
    bool suscripcion();
    void sincronizacionInicial();  // raises
    // Starts the device over when the user, the server or the data-model version changed, or no full
    // synchronisation was ever completed. A first start that was cut short once its registration had delivered a
    // security file (no user recorded yet) keeps that registration: only the package databases go, and the next
    // start goes on without registering again (the server counts a file it was told of as delivered and sends it
    // once; one still on its way comes with the next connection).
    // After a completed start, nothing is deleted while a package database holds a change not yet sent (unless
    // `pendingGivenUp`: the user agreed to lose it): the start over waits for the first start with nothing to
    // send, and the answer is StartOver::putOff (the user is to be told). When the changes not yet sent cannot be
    // counted, nothing is deleted either and the answer is StartOver::notCounted (the user is told that): the
    // start over stays owed.
    enum class StartOver { none, done, putOff, notCounted };
    StartOver controlSincronizacion(bool pendingGivenUp = false);
    // Whether either package database holds a change not yet sent; nullopt when one could not be counted (the
    // reason is logged).
    static std::optional<bool> pendingChangesStored();
    // Whether the messaging registration delivered either of its two security files (the key, the certificates).
    static bool aRegistrationFileDelivered();
    // When the older of the two was last written (on the file clock, since its epoch); zero while either is
    // missing. A server may push them again with the settings of a connection, new keys among them.
    static std::chrono::nanoseconds registrationFilesWritten();

    // Full-synchronisation record.
    void sincronizacionCompletada();
    double ultimaSincronizacionCompleta() const;
    bool realizandoSincronizacionInicial() const { return ultimaSincronizacionCompleta() == 0; }
    bool sincronizacionDiaria() const;
    bool estaSincronizando() const;
    void estadoSincronizacion(bool running);

    // Pending activities, by ACTVT_ID.
    std::vector<std::u16string> obtenerACTVT_CLOSED_PENDING() const;
    void anadirACTVT_CLOSED_PENDING(const std::u16string& id);
    void borrarACTVT_CLOSED_PENDING(const std::u16string& id);
    bool estaPendienteCerrar(const std::u16string& id) const;
    std::vector<std::u16string> obtenerACTVT_CREATE_PENDING() const;
    void anadirACTVT_CREATE_PENDING(const std::u16string& id);
    void borrarACTVT_CREATE_PENDING(const std::u16string& id);
    bool estaPendienteCrear(const std::u16string& id) const;

    // Group queue.
    void nuevaPeticion(const std::optional<std::u16string>& group);
    void guardarGrupoSincronizacion(const std::u16string& group);
    std::vector<std::u16string> controlCambiosServidorParaGrupo(const std::u16string& group) const;
    void finTimerPeticiones();
    void tieneSincronizacionesPendientes();
    static void reiniciarGruposPendientes();
    std::vector<std::u16string> obtenerGruposSincronizacionKOLVA() const;
    std::vector<std::u16string> obtenerGruposSincronizacionCMKT() const;
    void eliminarGruposSincronizacionKOLVA();
    void eliminarGruposSincronizacionCMKT();
    bool queueTimerRunning() const;
    static const std::vector<std::u16string>& kolvaQueueGroups();
    static const std::vector<std::u16string>& cmktQueueGroups();

    // Groups kept over a close of the application.
    static void guardarGruposSincronizacionEnCierre(const std::vector<RunningGroup>& groups);
    static std::map<std::u16string, std::u16string> gruposSincronizacionEnCierre();
    static bool existenGruposPendientes();
    static void eliminarGruposSincronizacion();
    static void sincronizarPendienteCierreApp();

  private:
    void setFlag(int pk, int which, bool v);
    void runQueue(bool fromTimer);

    platform::Interval queueDelay_;
    mutable std::mutex mutex_;
    XoPk pks_[2];  // guarded by mutex_
    std::shared_ptr<platform::Timer> timer_;  // guarded by mutex_
    std::vector<platform::ScopedObserver> observers_;
};

}  // namespace app
