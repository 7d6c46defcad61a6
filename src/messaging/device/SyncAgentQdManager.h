// CSyncAgentQdManager: creates, registers and deletes the messaging objects of the synchronisation agent: the
// request objects bound to the device client's connection (the server sync engine, restore, the synchronous
// hybrid-application submit) and the objects registered with its QDCA client (the server-callable "SyncAgent",
// the response handlers "RestoreResponse", "SubmitSyncAmpResponse" and "RSyncEngine.SyncEngine"), plus the
// hybrid-application provisioning objects (StartProvisioning: "GetClientComponents", "AMPAgent" and, with
// AppSupportHWA, the device's "GetDeviceLogs") when the device client has both its connection and its QDCA client.
//
//   not started (nothing) --Start()--> started (objects made and registered) --Stop()--> not started
//
// A second Start while the objects exist makes nothing. Stop runs after the QDCA client is gone, so nothing is
// unregistered; it waits for a running synchronous submit to end first.
//
// Threads: Start and Stop on the thread that starts and stops the device client. SubmitGetClientComponents and
// ClientRecordsSoftDeleted on the server-request workers and the provisioning thread: a lock keeps the request
// objects alive while they are used and lets one such call use them at a time.
#pragma once

#include <memory>
#include <mutex>

#include "messaging/client/CqdObject.h"
#include "messaging/client/provisioning/Provisioning.h"
#include "messaging/common/CqdRecordset.h"
#include "messaging/common/CqdString.h"
#include "messaging/device/AmpSubmit.h"
#include "messaging/device/ProvisioningHostImpl.h"
#include "messaging/device/RestoreResponse.h"

class CClientApp;
class CClientSyncAgent;
class CQdcaSyncAgent;

inline constexpr const TCHAR* kSyncEngineServerObject = "RSyncEngine.SyncEngine";
inline constexpr const TCHAR* kClientRecordsSoftDeletedMethod = "ClientRecordsSoftDeleted";

// The request object of the server's sync engine.
class SyncEngine final : public qd::CqdObject {
  public:
    explicit SyncEngine(qd::CqdConnection* connection) : CqdObject(connection) {}

    // Queues "ClientRecordsSoftDeleted" on "RSyncEngine.SyncEngine" with "DeviceName" and "pRecordSet" (the table
    // is copied into the request). The outcome is the thread's last error.
    void ClientRecordsSoftDeleted(const qd::CqdString& deviceName, qd::CqdRecordset* records,
                                  qd::CqdRequestOptions* options);
};

// The request half of the restore pair: no request of its own.
class CQdRestore final : public qd::CqdObject {
  public:
    CQdRestore(qd::CqdConnection* connection, CClientApp* app) : CqdObject(connection), app_(app) {}
    CClientApp* app() const { return app_; }

  private:
    CClientApp* app_;  // not owned
};

class CSyncAgentQdManager {
  public:
    // `agent` (not owned; it owns the manager) is what the "SyncAgent" object drives.
    explicit CSyncAgentQdManager(CClientSyncAgent* agent);
    ~CSyncAgentQdManager();
    CSyncAgentQdManager(const CSyncAgentQdManager&) = delete;
    CSyncAgentQdManager& operator=(const CSyncAgentQdManager&) = delete;

    // Makes the objects: request objects when the device client has a connection, registered objects when it has
    // a QDCA client. 0 (missing parts are only asserted).
    ETINT32 Start();
    // Deletes them (after a running submit has ended). 0.
    ETINT32 Stop();

    // Forwards to the provisioning request object; without one the request is only logged.
    void SubmitGetClientComponents(ETINT32 moduleId, ETINT32 moduleVersion);
    // Queues the soft-deleted records for the server's sync engine; false (nothing sent) when the manager has no
    // sync-engine requester.
    bool ClientRecordsSoftDeleted(qd::CqdRecordset* records, qd::CqdRequestOptions* options);

    qd::CqdString DeviceId() const;
    bool HasSyncEngine() const;
    // The submit processor while started, else null; it stays valid until Stop.
    CQdAmpSubmitProcessor* GetAmpSubmitProcessor() const;
    CQdcaSyncAgent* GetSyncAgentObject() const { return m_poSyncAgentQdca.get(); }
    bool HasProvisioning() const;

  private:
    mutable std::mutex mutex_;  // guards the device id, the request objects and the provisioning set
    qd::CqdString deviceId_{""};
    std::unique_ptr<SyncEngine> m_poQdSyncEngine;
    std::unique_ptr<CQdRestore> restoreRequester_;
    DeviceProvisioningHost provisioningHost_;
    // The provisioning objects; goes only after the QDCA client (whose queues call them) is gone.
    std::unique_ptr<ProvisioningObjects> provisioning_;
    std::unique_ptr<CQdAmpSubmitProcessor> submitProcessor_;
    std::unique_ptr<CQdcaSyncAgent> m_poSyncAgentQdca;
    std::unique_ptr<CQdcaRestore> m_poRestoreQdca;
    std::unique_ptr<CQdcaSubmitSyncAmpResponse> submitResponse_;
    CDummyAsyncResponse dummyResponse_{kSyncEngineServerObject};
    CClientSyncAgent* agent_;
    CClientApp* app_;
};
