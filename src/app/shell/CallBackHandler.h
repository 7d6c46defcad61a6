// CallBackHandler: the application's one receiver of what the middleware reports: connection and registration
// state, server-pushed settings, login, the start and end of every package synchronisation and the result of every
// replayed change. It turns the reports into the named notifications the screens observe (posted on the main
// queue, not waiting; only "ZYRMODELERRORVERSION" and the registration alert wait for the main thread) and keeps a
// little bookkeeping: the created activities that still need an activity load-control row, and the point of sale
// whose sales-front change was confirmed last. A refused change of rows the back end has is cancelled, so the device
// falls back to the back end's data; a refused change that holds a new row stays pending (it exists nowhere else)
// and the rep is told in an alert, not waited for.
//
// Threads: callbacks arrive on middleware threads; the list of created activities is guarded by its own lock and
// the end-of-synchronisation walk works on a copy.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "objectlayer/db/ZYRCallbackHandler.h"
#include "objectlayer/mbs/ZYRApplication.h"

namespace kolva {
class ZYR_KOLVAACTVT_ACTIVE;
}

namespace app {

// What the handler asks of the application delegate.
class SynchronizeDelegate {
  public:
    virtual ~SynchronizeDelegate() = default;
    virtual void changeOnSync(bool running) = 0;
    virtual void necesitaSuscribir() = 0;
    virtual void versionIncompatible(const std::optional<std::u16string>& required) = 0;
    // The server-pushed custom value 3 of the application object.
    virtual std::optional<std::u16string> custom3() = 0;
    virtual void inicioSincronizacion() = 0;
    virtual void finSincronizacion() = 0;
};

// The activity load control of a created activity. The activity load-control family is not generated yet: the
// default hooks find no row and cannot make one, so such activities stay in the list.
struct ActivityLoadControlHooks {
    std::function<bool(const std::u16string& activityId)> exists;
    // Creates the row with LOAD_ACTIVE_ACTVT_LDCTRL "X" for the user and submits it; false when it cannot.
    std::function<bool(const std::u16string& activityId, const std::u16string& user)> create;
};

// Compares two dotted version texts component by component as numbers ("1.9" < "1.10"). nullopt when either is
// not a version text (digits separated by single dots).
std::optional<int> compareVersions(std::u16string_view a, std::u16string_view b);

class CallBackHandler : public objectlayer::ZYRDefaultCallbackHandler, public objectlayer::ZYRApplicationCallback {
  public:
    static constexpr char16_t kRegistrationError[] =
        u"No se ha podido registrar el dispositivo. Compruebe que los datos de conexión son correctos";
    // What the rep is told when the back end refused a change that holds a new row, which stays on the device.
    static constexpr char16_t kNewRowKeyTaken[] =
        u"El servidor no ha aceptado el registro nuevo porque su clave ya era de otro registro; no se ha borrado "
        u"nada y se enviará de nuevo con una clave propia en la próxima sincronización.";
    static constexpr char16_t kNewRowRefused[] =
        u"El servidor no ha aceptado el registro nuevo; no se ha borrado nada y queda pendiente en el dispositivo.";
    // What the rep is told when the back end answered another device's change in place of this one's, which
    // stays on the device and goes again.
    static constexpr char16_t kChangeNotReceived[] =
        u"El servidor ha respondido con el cambio de otro dispositivo y no con el de este; no se ha borrado nada, "
        u"queda pendiente en el dispositivo y se enviará de nuevo en la próxima sincronización.";
    // The same with the reason that the back end's log record of the refusal gives (%@).
    static constexpr char16_t kNewRowRefusedFor[] =
        u"El servidor no ha aceptado el registro nuevo (%@); no se ha borrado nada y queda pendiente en el "
        u"dispositivo.";

    // A change of a point of sale that the back end merged into another and no longer has (its reason, %@):
    // nothing to fall back to, so it stays on the device.
    static constexpr char16_t kChangeRefusedFor[] =
        u"El servidor no ha aceptado el cambio (%@); no se ha borrado nada y queda pendiente en el dispositivo.";
    // The code of the back end's log record for that refusal.
    static constexpr int64_t kMergedAwayCode = 410;

    explicit CallBackHandler(SynchronizeDelegate* delegate);

    // Package databases.
    void onReplayFailure(const platform::ObjectPtr& entity) override;
    void onReplaySuccess(const platform::ObjectPtr& entity) override;
    void onLoginFailure() override;
    void onLoginSuccess() override;
    void onSubscribeSuccess() override;
    void onImportSuccess() override;
    int32_t onSynchronize(const std::shared_ptr<objectlayer::ZYRObjectList>& groups,
                          const std::shared_ptr<objectlayer::ZYRSynchronizationContext>& context) override;
    void onConnectionStatusChange(int32_t status, int32_t type, int32_t errorCode,
                                  const std::optional<std::u16string>& errorText) override;

    // Application object.
    void onHttpCommunicationError(int32_t errorCode, const std::u16string& message,
                                  const std::shared_ptr<platform::DictionaryBox>& headers) override;
    void onRegistrationStatusChanged(int32_t status, int32_t errorCode,
                                     const std::optional<std::u16string>& message) override;
    void onConnectionStatusChanged(int32_t status, int32_t errorCode,
                                   const std::optional<std::u16string>& message) override;
    void onApplicationSettingsChanged(const std::vector<std::u16string>& changes) override;

    // The data-model version check of one settings change ("[Custom3 - 2.1]").
    void comprobarCambioVersion(const std::u16string& changesText);
    // The first group is "SyncGrpPdvVOQDW".
    static bool controlPeticionDeudaVOQ(const std::vector<std::u16string>& groupNames);

    // The status answer of a synchronisation, from its status, user context and group names (what onSynchronize
    // does with them).
    int32_t synchronizationStatus(int32_t status, const std::optional<std::u16string>& userContext,
                                  const std::vector<std::u16string>& groupNames,
                                  const std::vector<std::pair<std::u16string, std::u16string>>& keptGroups);

    std::size_t createdActivitiesWaiting() const;
    std::optional<std::u16string> cambioFrenteEntity() const;
    bool mostrandoError() const { return mostrandoError_.load(); }
    void setActivityLoadControlHooks(ActivityLoadControlHooks hooks);
    // The delegate goes: later reports reach no delegate (the middleware keeps the handler).
    void detachDelegate() { delegate_.store(nullptr); }

    // While held, a server notice (the end of a replay) starts no synchronisation of its own: a package runs one
    // synchronisation at a time, and one started beside the start-up's subscriptions makes both fail. Its groups
    // are kept, by package key ("K_KOLVAET_DB", "K_CMKT_DB"), for the start-up to synchronise when it has ended.
    void holdServerNotices(bool on);
    // The groups kept while held, in arrival order without repeats, and forgets them.
    std::vector<std::pair<std::u16string, std::u16string>> takeHeldNotices();

  private:
    void post(const std::u16string& name, platform::ObjectPtr object = nullptr);
    void createLoadControls();

    std::atomic<SynchronizeDelegate*> delegate_;
    std::atomic<bool> mostrandoError_{false};
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<kolva::ZYR_KOLVAACTVT_ACTIVE>> listOfActv_;  // guarded by mutex_
    std::optional<std::u16string> cambioFrenteEntity_;                       // guarded by mutex_
    ActivityLoadControlHooks hooks_;                                         // guarded by mutex_
    bool holdNotices_ = false;                                               // guarded by mutex_
    std::vector<std::pair<std::u16string, std::u16string>> heldNotices_;     // guarded by mutex_
};

}  // namespace app
