// CSyncAgent: the device end of the server's PIM synchronisation. It stores the records the server pushes into the
// mail datastores (Inbox and Sent items; deletions), reinitialises the client when the server asks, and reports
// the items the device deleted itself to the server's sync engine (NotifyServerOfRecord: "soft deletes").
//
//   created --Start()--> started (factory, object manager, SyncedStores loaded) --Stop()--> stopped
//
// A store that has not had its first record since the last reinitialisation (bit 0x1 Inbox, 0x8 Sent items of
// m_dwHasSynced, mirrored in property 10300) is emptied before that record is stored. Datastores open on first use
// and stay open until Stop. The agent writes no entries to its own log ring; its events go to the device client's.
//
// Threads: Start and Stop on the thread that (un)initialises the device client; the record operations and
// InitClient on the server-request workers; NotifyServerOfRecord on the provisioning agent's thread. The record
// operations and InitClient are serialised by one lock (a store is never cleared under a record being stored);
// configuration writes made under it may report to the configuration-change listener, which must not call back
// into the agent. The change-event callback and the front end's client-initialise report run outside the lock.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

#include "messaging/client/provisioning/ProvisioningHost.h"
#include "messaging/common/CqdString.h"
#include "messaging/common/ECArray.h"
#include "messaging/device/AppLog.h"
#include "messaging/device/PimDatastore.h"
#include "messaging/device/SyncAgentQdManager.h"

class CClientApp;
class EXMLRecord;
struct IPHONE_CHANGE_EVENT;

// Bits of m_dwHasSynced and of InitClient's flags.
inline constexpr ETUINT32 kSyncedInbox = 0x1;
inline constexpr ETUINT32 kSyncedSentItems = 0x8;
inline constexpr ETUINT32 kSyncedStoresMask = 0x7F;
inline constexpr ETUINT32 kInitResetConfiguration = 0x10000000;
inline constexpr eSyncDatastoreType DSType_None = 9;  // never has a datastore

// Configuration properties of the agent.
inline constexpr int kPropStatusCount = 1301;    // "StatusCount" (Advanced), the agent's ring size
inline constexpr int kPropSyncedStores = 10300;  // "SyncedStores" (DeviceInfo)
inline constexpr int kPropSyncedOnce = 11007;    // "SyncedOnce" (DeviceInfo)
inline constexpr int kPropRestoreState = 11002;  // "RestoreState" (Advanced)
inline constexpr const TCHAR* kFolderAdvanced = "Advanced";
inline constexpr const TCHAR* kFolderDeviceInfo = "DeviceInfo";

// Hybrid-application fields of an Inbox record.
inline constexpr ETUINT32 kFieldModuleId = 0x19000001;
inline constexpr ETUINT32 kFieldModuleVersion = 0x19000003;
inline constexpr ETUINT32 kFieldIconIndex = 0x19000005;
inline constexpr ETUINT32 kFieldModuleName = 0x49000002;

// Client errors and last errors of the agent.
inline constexpr ETUINT32 kClientErrorCantOpenDatastore = 20003;
inline constexpr I32 kSyncErrUpdateFailed = 12004;
inline constexpr I32 kSyncErrDeleteFailed = 12006;
inline constexpr I32 kSyncErrCantOpenDatastore = 12011;
inline constexpr I32 kSyncNativeCantOpenDatastore = -505;
inline constexpr I32 kSyncErrUnsupportedType = 12013;
inline constexpr I32 kSyncErrRepeatPattern = 12014;

// Soft-delete reports: the request's client time-out in seconds.
inline constexpr unsigned short kSoftDeleteTimeout = 900;

// What the request handler drives.
class CClientSyncAgent {
  public:
    virtual ~CClientSyncAgent() = default;
    // Stores `record` in the datastore of `type`; `recordId` (empty for a new item) and `version` come back as
    // stored. True unless the datastore refused the record (last error set).
    virtual bool UpdateRecord(eSyncDatastoreType type, ECArray<ETUINT8>& recordId, EXMLRecord& record,
                              tSyncRecordVer& version, const TCHAR* appId) = 0;
    // True unless an existing item could not be deleted (last error set).
    virtual bool DeleteRecord(eSyncDatastoreType type, ECArray<ETUINT8>& recordId) = 0;
    virtual void InitClient(ETUINT32 enabledFlags) = 0;
    virtual const TCHAR* GetTimestamp() = 0;
};

class CSyncAgent final : public CClientSyncAgent {
  public:
    CSyncAgent();
    ~CSyncAgent() override;
    CSyncAgent(const CSyncAgent&) = delete;
    CSyncAgent& operator=(const CSyncAgent&) = delete;

    // 0, or -1 when already started. The object manager starts only when the factory initialised.
    ETINT32 Start();
    // The manager's result, replaced by the factory's Uninit result when that is not 0.
    ETINT32 Stop();

    bool UpdateRecord(eSyncDatastoreType type, ECArray<ETUINT8>& recordId, EXMLRecord& record, tSyncRecordVer& version,
                      const TCHAR* appId) override;
    bool DeleteRecord(eSyncDatastoreType type, ECArray<ETUINT8>& recordId) override;
    // Reinitialises: clears the stores named by the flags or already synced, resets SyncedStores to the low seven
    // flag bits, empties the request and response queues and the widgets (keeping the prepackaged workflow), and
    // with kInitResetConfiguration resets the non-persistent configuration and asks for the server's settings.
    void InitClient(ETUINT32 enabledFlags) override;
    const TCHAR* GetTimestamp() override { return m_strTimestamp.c_str(); }

    // The opened datastore of the type, or null (client error 20003 logged).
    IPimDatastore* GetOpenDatastore(eSyncDatastoreType type);
    void LogClientPimEvent(ETUINT32 code, eSyncDatastoreType type);
    bool IsStoreSynced(eSyncDatastoreType type) const;
    void ClearStoreData(eSyncDatastoreType type);
    // Reports one item the device deleted to the server's sync engine (a queued "ClientRecordsSoftDeleted" with
    // one row of "DsType" and "RecordId"). Nothing is sent while the manager has no sync-engine requester.
    void NotifyServerOfRecord(const IPHONE_CHANGE_EVENT& event);
    // Adds a record the device made itself (a message of the provisioning agent) to the mail datastore of `type`
    // as a new item: the datastore's code, 0 with the new id in `recordId`. Unlike UpdateRecord it clears no
    // unsynced store, requests no module and reports no change: the caller does what it needs of those.
    ETINT32 AddDeviceRecord(eSyncDatastoreType type, EDSRecord& record, ECArray<ETUINT8>& recordId);

    ETUINT32 HasSynced() const { return m_dwHasSynced.load(); }
    CSyncAgentQdManager& Manager() { return m_oQdManager; }
    bool IsStarted() const;

  private:
    IPimDatastore* openDatastoreLocked(eSyncDatastoreType type);
    void clearStoreLocked(eSyncDatastoreType type);
    void checkModuleLocked(EXMLRecord& record);
    void setHasSynced(ETUINT32 value);

    CSyncAgentQdManager m_oQdManager;
    CAppLog m_oAppLog;
    CClientApp* m_poApp;
    mutable std::mutex mutex_;  // serialises the record operations, InitClient, Start and Stop; guards the fields below
    std::array<std::unique_ptr<IPimDatastore>, DSType_Max> m_datastores;
    std::unique_ptr<iPhoneDSFactory> m_poFactory;
    std::atomic<ETUINT32> m_dwHasSynced{0};
    qd::CqdString m_strTimestamp{""};
};

// Test hook: the next UpdateRecord of the process writes SyncedOnce again.
void ResetSyncedOnceForTesting();

// Reports a device-side deletion through the device client's sync agent: false (nothing sent) when the client has
// no started agent.
bool NotifyServerOfDeletedRecord(I32 datastoreType, const ECArray<ETUINT8>& recordId);
