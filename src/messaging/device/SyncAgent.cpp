#include "messaging/device/SyncAgent.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "messaging/client/ClientConfig.h"
#include "messaging/common/Assert.h"
#include "messaging/common/LastError.h"
#include "messaging/device/ClientApp.h"
#include "messaging/device/ClientEngineStartAndStop.h"
#include "messaging/device/FrontEndCallbacks.h"
#include "messaging/device/SettingsExchange.h"
#include "messaging/pim/records/XMLRecord.h"
#include "messaging/pim/store/ClientQueueTable.h"
#include "messaging/pim/store/apps/WidgetFiles.h"
#include "messaging/pim/store/apps/WidgetRecords.h"
#include "messaging/pim/store/apps/WidgetStatus.h"
#include "messaging/pim/store/apps/Workflows.h"

namespace {

// Masks of the agent's client debug lines.
constexpr UI32 kLogLifecycle = 2;
constexpr UI32 kLogFailure = 8;
constexpr UI32 kLogStore = 0x8000;

constexpr const TCHAR* kQueuedStatus = "Queued";
constexpr size_t kItemNumberBytes = 4;

std::atomic<bool> g_syncedOnceWritten{false};

// The item number a record id starts with (little-endian), when it has four bytes.
bool itemNumberOf(const ECArray<ETUINT8>& recordId, ETUINT32& number) {
    if (recordId.GetLength() < static_cast<ETINT32>(kItemNumberBytes))
        return false;
    const ETUINT8* b = recordId.GetRawBufferPtr();
    number = ETUINT32(b[0]) | ETUINT32(b[1]) << 8 | ETUINT32(b[2]) << 16 | ETUINT32(b[3]) << 24;
    return true;
}

// The application part of a datastore type's events.
ApplogApp applogAppOf(eSyncDatastoreType type) {
    switch (type) {
        case DSType_Inbox:
            return APPLOG_APP_INBOX;
        case DSType_Outbox:
            return APPLOG_APP_OUTBOX;
        case DSType_SentMail:
            return APPLOG_APP_SENT;
        default:
            (void)qdipAssert(false, "0", "void CSyncAgent::LogClientPimEvent(int, eSyncDatastoreType)", __FILE__,
                             __LINE__);
            return APPLOG_APP_NONE;
    }
}

bool agentIntField(const EDSRecord& record, ETUINT32 id, ETINT32& out) {
    EDSField* field = nullptr;
    if (record.GetField(id, &field) != ERR_Success || field == nullptr)
        return false;
    out = static_cast<int>(field->data);
    return true;
}

bool agentTextField(const EDSRecord& record, ETUINT32 id, std::string& out) {
    EDSField* field = nullptr;
    if (record.GetField(id, &field) != ERR_Success || field == nullptr)
        return false;
    const char* text = static_cast<const char*>(field->data);
    out = text != nullptr ? text : "";
    return true;
}

}  // namespace

CSyncAgent::CSyncAgent() : m_oQdManager(this), m_poApp(GetClientApp()) {
    const int size = CClientConfig::GetInstance()->GetPropInt(kPropStatusCount);
    (void)m_oAppLog.Init(static_cast<ETUINT32>(size > 0 ? size : 0), nullptr);
}

CSyncAgent::~CSyncAgent() {
    m_oAppLog.Uninit();
}

bool CSyncAgent::IsStarted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return m_poFactory != nullptr;
}

ETINT32 CSyncAgent::Start() {
    ClientLogPrintf(kLogLifecycle, "CSyncAgent::Start() : Begin\n");
    bool startManager = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (m_poFactory != nullptr)
            return -1;
        m_poApp->LogClientEvent(STATUS_EVENT_ENGINE_STARTUP, APPLOG_APP_NONE, 0);
        m_poFactory = std::make_unique<iPhoneDSFactory>();
        startManager = m_poFactory->Init() == RETCODE_Success;
        m_dwHasSynced.store(static_cast<ETUINT32>(CClientConfig::GetInstance()->GetPropInt(kPropSyncedStores)));
    }
    if (startManager)
        (void)m_oQdManager.Start();
    ClientLogPrintf(kLogLifecycle, "CSyncAgent::Start() : End\n");
    return 0;
}

ETINT32 CSyncAgent::Stop() {
    m_poApp->LogClientEvent(STATUS_EVENT_BEGIN_SHUTDOWN, APPLOG_APP_NONE, 0);
    ETINT32 result = m_oQdManager.Stop();
    std::lock_guard<std::mutex> lock(mutex_);
    if (m_poFactory != nullptr) {
        const ETINT32 rc = m_poFactory->Uninit();
        if (rc != 0)
            result = rc;
        m_poFactory.reset();
    }
    for (auto& slot : m_datastores) {
        if (slot != nullptr) {
            (void)slot->Close();
            slot.reset();
        }
    }
    return result;
}

IPimDatastore* CSyncAgent::GetOpenDatastore(eSyncDatastoreType type) {
    std::lock_guard<std::mutex> lock(mutex_);
    return openDatastoreLocked(type);
}

IPimDatastore* CSyncAgent::openDatastoreLocked(eSyncDatastoreType type) {
    (void)qdipAssert(type >= 0 && type < DSType_Max, "eDsType < DSType_Max",
                     "IPimDatastore *CSyncAgent::GetOpenDatastore(eSyncDatastoreType)", __FILE__, __LINE__);
    IPimDatastore* datastore = nullptr;
    if (type >= 0 && type < DSType_Max) {
        auto& slot = m_datastores[static_cast<size_t>(type)];
        (void)qdipAssert(m_poFactory != nullptr, "m_poFactory",
                         "IPimDatastore *CSyncAgent::GetOpenDatastore(eSyncDatastoreType)", __FILE__, __LINE__);
        if (m_poFactory != nullptr && slot == nullptr && type != DSType_None) {
            std::unique_ptr<IPimDatastore> made = m_poFactory->CreateDatastore(type);
            if (made != nullptr) {
                const ETINT32 rc = made->Open();
                (void)qdipAssert(rc == ERR_Success, "ERR_Success == iRetCode",
                                 "IPimDatastore *CSyncAgent::GetOpenDatastore(eSyncDatastoreType)", __FILE__, __LINE__);
                if (rc == ERR_Success)
                    slot = std::move(made);
            }
        }
        datastore = slot.get();
    }
    if (datastore == nullptr) {
        const std::string text = "Can't open Datastore:" + std::to_string(type);
        m_poApp->LogClientError(kClientErrorCantOpenDatastore, text.c_str());
        ClientLogPrintf(kLogFailure, "GetOpenDatastore: Failed to open datastore.\n");
    }
    return datastore;
}

void CSyncAgent::LogClientPimEvent(ETUINT32 code, eSyncDatastoreType type) {
    m_poApp->LogClientEvent(code, applogAppOf(type), 0);
}

bool CSyncAgent::IsStoreSynced(eSyncDatastoreType type) const {
    if (type == DSType_Inbox)
        return (m_dwHasSynced.load() & kSyncedInbox) != 0;
    if (type == DSType_SentMail)
        return (m_dwHasSynced.load() & kSyncedSentItems) != 0;
    return true;
}

void CSyncAgent::ClearStoreData(eSyncDatastoreType type) {
    std::lock_guard<std::mutex> lock(mutex_);
    clearStoreLocked(type);
}

void CSyncAgent::clearStoreLocked(eSyncDatastoreType type) {
    IPimDatastore* datastore = openDatastoreLocked(type);
    if (datastore != nullptr && datastore->Truncate() != 0)
        LogClientPimEvent(STATUS_EVENT_ITEM_CLEAR_FAILED, type);
    else
        LogClientPimEvent(STATUS_EVENT_ITEM_CLEARED, type);
}

void CSyncAgent::setHasSynced(ETUINT32 value) {
    m_dwHasSynced.store(value);
    (void)CClientConfig::GetInstance()->SetPropInt(kPropSyncedStores, static_cast<int>(value));
}

void CSyncAgent::checkModuleLocked(EXMLRecord& record) {
    ETINT32 moduleId = 0;
    ETINT32 moduleVersion = 0;
    ETINT32 iconIndex = 0;
    std::string moduleName;
    if (!agentIntField(record, kFieldModuleId, moduleId) ||
        !agentIntField(record, kFieldModuleVersion, moduleVersion) ||
        !agentIntField(record, kFieldIconIndex, iconIndex) || !agentTextField(record, kFieldModuleName, moduleName))
        return;
    m_poApp->LogClientEvent(STATUS_EVENT_ITEM_RECEIVED, APPLOG_APP_AMP, 0);

    bool prepackaged = false;
    I32 prepackagedId = 0;
    I32 prepackagedVersion = 0;
    char* path = nullptr;
    const int rc = GetPrepackagedWorkflowInfo(&prepackaged, &prepackagedId, &prepackagedVersion, &path);
    std::free(path);
    bool renumbered = false;
    if (rc == 0 && prepackaged && prepackagedId == kPrepackagedModuleId && prepackagedVersion == moduleVersion) {
        WidgetItem* widget = nullptr;
        if (ReadWidgetRecordFromDB(kPrepackagedModuleId, moduleVersion, &widget) == 0 && widget != nullptr) {
            if (widget->ModuleName != nullptr && moduleName == widget->ModuleName) {
                (void)MigrateModuleId(kPrepackagedModuleId, moduleId);
                renumbered = true;
            }
            FreeWidgetItemRecord(widget, 1);
        }
    }
    if (!renumbered && !ComponentExists(moduleId, moduleVersion, iconIndex, moduleName.c_str(), false)) {
        m_oQdManager.SubmitGetClientComponents(moduleId, moduleVersion);
        (void)SetAmpComponentStatus(moduleId, moduleVersion, kQueuedStatus);
        m_poApp->LogClientEvent(STATUS_EVENT_ITEM_QUEUED, APPLOG_APP_AMP, 0);
        ClientLogPrintf(kLogFailure, "Queued AMP ModuleID: %d  Version: %d Icon: %d Name: %s.\n",
                        static_cast<int>(moduleId), static_cast<int>(moduleVersion), static_cast<int>(iconIndex),
                        moduleName.c_str());
    }
}

bool CSyncAgent::UpdateRecord(eSyncDatastoreType type, ECArray<ETUINT8>& recordId, EXMLRecord& record,
                              tSyncRecordVer& version, const TCHAR* appId) {
    bool result = true;
    UI32 notifyKind = 0;
    ETUINT32 itemNumber = 0;
    bool notify = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        (void)qdipAssert(m_poFactory != nullptr, "m_poFactory",
                         "virtual bool CSyncAgent::UpdateRecord(eSyncDatastoreType, ECArray<ETUINT8> &, EXMLRecord "
                         "&, tSyncRecordVer &, const TCHAR *)",
                         __FILE__, __LINE__);
        if (!g_syncedOnceWritten.exchange(true))
            (void)CClientConfig::GetInstance()->WriteUserProperty(kPropSyncedOnce, "1");
        IPimDatastore* datastore = openDatastoreLocked(type);
        if (datastore == nullptr) {
            QD_SET_LAST_ERR(kSyncErrCantOpenDatastore, nullptr, kSyncNativeCantOpenDatastore,
                            "Unable to open datastore.");
            return true;
        }
        if (!IsStoreSynced(type)) {
            ClientLogPrintf(kLogStore,
                            "CSyncAgent::UpdateRecord - Store is not synced yet. Clearing the store data. Store "
                            "Type: %d",
                            static_cast<int>(type));
            clearStoreLocked(type);
            setHasSynced(m_dwHasSynced.load() | (type == DSType_SentMail ? kSyncedSentItems : kSyncedInbox));
        }
        LogClientPimEvent(STATUS_EVENT_ITEM_RECEIVED, type);
        if (type != DSType_Inbox && type != DSType_SentMail) {
            (void)qdipAssert(false, "0",
                             "virtual bool CSyncAgent::UpdateRecord(eSyncDatastoreType, ECArray<ETUINT8> &, "
                             "EXMLRecord &, tSyncRecordVer &, const TCHAR *)",
                             __FILE__, __LINE__);
            return true;
        }
        if (type == DSType_Inbox)
            checkModuleLocked(record);

        UI32 kind = recordId.GetLength() == 0 ? kPimChangeAdded : kPimChangeChanged;
        ETINT32 updateRc = static_cast<iPhoneDatastoreBase*>(datastore)->UpdateRecord(recordId, record, appId);
        if (updateRc == kDatastoreNoSuchRecord) {
            kind = kPimChangeAdded;
            recordId.RemoveAll();
            updateRc = static_cast<iPhoneDatastoreBase*>(datastore)->UpdateRecord(recordId, record, appId);
        }
        ETINT32 versionRc = -1;
        if (updateRc == 0)
            versionRc = datastore->GetRecordVersion(recordId, version);
        if (updateRc == 0 && versionRc == 0) {
            notify = itemNumberOf(recordId, itemNumber);
            notifyKind = kind;
        } else {
            result = false;
            LogClientPimEvent(STATUS_EVENT_ITEM_UPDATE_FAILED, type);
            if (updateRc == kSyncErrRepeatPattern)
                QD_SET_LAST_ERR(kSyncErrRepeatPattern, nullptr, kSyncErrRepeatPattern,
                                "Unsupported repeat pattern - Sync Engine needs to expand pattern.");
            else if (updateRc != 0)
                QD_SET_LAST_ERR(kSyncErrUpdateFailed, nullptr, updateRc,
                                "Unable to update the PIM item on the device.");
            else
                QD_SET_LAST_ERR(kSyncErrUpdateFailed, nullptr, 0,
                                "Unable to get the PIM record version on the device.");
        }
    }
    if (notify)
        (void)NotifyPimChange(type, static_cast<I32>(itemNumber), notifyKind);
    return result;
}

bool CSyncAgent::DeleteRecord(eSyncDatastoreType type, ECArray<ETUINT8>& recordId) {
    bool result = true;
    bool notify = false;
    ETUINT32 itemNumber = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        (void)qdipAssert(m_poFactory != nullptr, "m_poFactory",
                         "virtual bool CSyncAgent::DeleteRecord(eSyncDatastoreType, ECArray<ETUINT8> &)", __FILE__,
                         __LINE__);
        IPimDatastore* datastore = openDatastoreLocked(type);
        if (!qdipAssert(datastore != nullptr, "pDatastore",
                        "virtual bool CSyncAgent::DeleteRecord(eSyncDatastoreType, ECArray<ETUINT8> &)", __FILE__,
                        __LINE__))
            return true;
        LogClientPimEvent(STATUS_EVENT_ITEM_RECEIVED, type);
        if (type != DSType_Inbox && type != DSType_SentMail) {
            (void)qdipAssert(false, "0",
                             "virtual bool CSyncAgent::DeleteRecord(eSyncDatastoreType, ECArray<ETUINT8> &)", __FILE__,
                             __LINE__);
            return true;
        }
        tSyncRecordVer scratch = 0;
        const ETINT32 versionRc = datastore->GetRecordVersion(recordId, scratch);
        const ETINT32 deleteRc = datastore->DeleteRecord(recordId);
        if (deleteRc != 0 && versionRc == 0) {
            result = false;
            LogClientPimEvent(STATUS_EVENT_ITEM_DELETE_FAILED, type);
            QD_SET_LAST_ERR(kSyncErrDeleteFailed, nullptr, deleteRc, "Unable to delete the PIM item on the device.");
        } else {
            notify = itemNumberOf(recordId, itemNumber);
        }
    }
    if (notify)
        (void)NotifyPimChange(type, static_cast<I32>(itemNumber), kPimChangeDeleted);
    return result;
}

void CSyncAgent::InitClient(ETUINT32 enabledFlags) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        CClientConfig* config = CClientConfig::GetInstance();
        m_poApp->LogClientEvent(STATUS_EVENT_CLIENT_INIT, APPLOG_APP_NONE, 0);
        ClientLogPrintf(kLogLifecycle, "InitClient: dwEnabledFlags=%lu, m_dwHasSynced=%lu.\n",
                        static_cast<unsigned long>(enabledFlags), static_cast<unsigned long>(m_dwHasSynced.load()));
        if (config->GetPropInt(kPropRestoreState) != 0)
            (void)config->SetPropInt(kPropRestoreState, 0);
        ETUINT32 synced = m_dwHasSynced.load();
        if (((enabledFlags | synced) & kSyncedInbox) != 0) {
            ClientLogPrintf(kLogLifecycle, "InitClient: Clear Inbox.\n");
            clearStoreLocked(DSType_Inbox);
            synced |= kSyncedInbox;
        }
        if (((enabledFlags | synced) & kSyncedSentItems) != 0) {
            ClientLogPrintf(kLogLifecycle, "InitClient: Clear Sent Items.\n");
            clearStoreLocked(DSType_SentMail);
            synced |= kSyncedSentItems;
        }
        setHasSynced(enabledFlags & kSyncedStoresMask);
        ClientLogPrintf(kLogLifecycle, "InitClient: Deleting the queues");
        (void)DeleteAllQDCARequests();
        (void)DeleteAllQDCAResponsesFromDB();
        if ((enabledFlags & kInitResetConfiguration) != 0) {
            (void)m_poApp->ClearNonPersistentSettings();
            if (CQdSettingsExchange* settings = m_poApp->GetSettingsExchange())
                settings->RequestServerSettings(false);
        }
        config->MarkConnectionPropertiesModified();

        bool prepackaged = false;
        I32 moduleId = 0;
        I32 moduleVersion = 0;
        char* path = nullptr;
        const int rc = GetPrepackagedWorkflowInfo(&prepackaged, &moduleId, &moduleVersion, &path);
        (void)DeleteAllWidgetsFromDB();
        (void)DeleteAllWidgetFiles(moduleId, moduleVersion);
        if (rc == 0 && prepackaged) {
            if (moduleId != kPrepackagedModuleId)
                (void)MigrateModuleId(moduleId, kPrepackagedModuleId);
            (void)CallClientInitHook(path);
        }
        std::free(path);
    }
    CallChangeEventCallback(1, DSType_Inbox, -1, -1, -1);
    CallChangeEventCallback(2, DSType_Inbox, -1, -1, -1);
    mclOnClientInitialize();
}

void CSyncAgent::NotifyServerOfRecord(const IPHONE_CHANGE_EVENT& event) {
    qd::CqdRecordset records;
    (void)records.AddField("DsType", qd::QDFieldType::UInt16, 0);
    (void)records.AddField("RecordId", qd::QDFieldType::Bytes, 0);
    (void)records.CreateTempTable();
    (void)records.Open();
    (void)records.AddNew();
    (void)records.SetUShort("DsType", static_cast<UI16>(event.datastoreType & 0xFFFF));
    (void)records.SetBinary("RecordId", event.recordId.GetRawBufferPtr(), event.recordId.GetLength());
    (void)records.Update();

    qd::CqdRequestOptions options;
    options.setClientTimeout(kSoftDeleteTimeout);
    options.setCommand(QD_CMD_ASYNC_CALL);
    // Answers go to the handler that consumes them; without a name each would be logged as unhandled.
    options.setAsyncObjectName(kSyncEngineServerObject);
    if (m_oQdManager.ClientRecordsSoftDeleted(&records, &options))
        (void)m_poApp->CheckAndLogQdError();
}

ETINT32 CSyncAgent::AddDeviceRecord(eSyncDatastoreType type, EDSRecord& record, ECArray<ETUINT8>& recordId) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (type != DSType_Inbox && type != DSType_Outbox && type != DSType_SentMail)
        return kDatastoreNotSupported;
    IPimDatastore* datastore = m_poFactory != nullptr ? openDatastoreLocked(type) : nullptr;
    if (datastore == nullptr)
        return kSyncNativeCantOpenDatastore;
    recordId.RemoveAll();
    return datastore->UpdateRecord(recordId, record, nullptr);
}

void ResetSyncedOnceForTesting() {
    g_syncedOnceWritten.store(false);
}

bool NotifyServerOfDeletedRecord(I32 datastoreType, const ECArray<ETUINT8>& recordId) {
    const std::shared_ptr<CSyncAgent> agent = GetClientApp()->SyncAgentRef();
    if (agent == nullptr || !agent->IsStarted())
        return false;
    IPHONE_CHANGE_EVENT event;
    event.datastoreType = datastoreType;
    event.recordId = recordId;
    agent->NotifyServerOfRecord(event);
    return true;
}
