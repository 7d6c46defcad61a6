// CClientApp: the root of the device client, one per process (GetClientApp()). It owns the QDCA client with its
// server-to-device ("S2D") and device-to-server ("D2S") process queues, the connection that client-side request
// objects are bound to, the sync agent (with its object manager), the settings exchange and the file-transfer
// object, and keeps the device client's status and error history in its application log.
//
//   constructed --Initialize()--> initialised --Start()--> started --Uninitialize()--> constructed
//
// Initialize() on an initialised object and Uninitialize() on an uninitialised one do nothing and answer true.
// The messaging engine thread runs Initialize, Start and Uninitialize (through the functions of
// ClientEngineStartAndStop.h); the front end's restart and shutdown call Initialize and Uninitialize on their own
// thread. The object takes no lock: its callers never run those three at the same time (the front end serialises
// them under its instance lock and its engine stop waits for the engine thread). Errors of the messaging layer are
// not raised: after each call that can fail the calling thread's last error is written to the application log.
//
// OnConnectStatus and OnError of the QDCA client run on its queue threads; the log serialises its own entries.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "messaging/client/queues/CqdcaClient.h"
#include "messaging/common/CqdString.h"
#include "messaging/common/ECArray.h"
#include "messaging/common/MessagingTypes.h"
#include "messaging/device/AppLog.h"

namespace qd {
class CqdConnection;
}

class CClientApp;
class CClientSyncAgent;
class CQdSettingsExchange;
class CQdcaFileTransfer;
class CQdcaSettingsExchange;
class CSyncAgent;

// The engine version the device client reports ("WLEngine version: ...", property 1401).
inline constexpr const TCHAR* kWLEngineVersion = "2.3.5.7810";
// The connection type reported with every state change (the front end's "Always_ON").
inline constexpr I32 kConnectionTypeAlwaysOn = 1;
// Entries kept by the device client's application log.
inline constexpr ETUINT32 kClientAppLogSize = 10;
// The one messaging error that Uninitialize may meet without a programming error: a server queue that was not
// running was stopped.
inline constexpr I32 kQdcaErrServerQueueNotRunning = 5622;

// Status events of the application log. Codes from kStatusEventFirstAppEvent on are item events and carry an
// item kind (ApplogApp) in their upper bits.
enum StatusEvent : ETUINT32 {
    STATUS_EVENT_ENGINE_STARTUP = 1,
    STATUS_EVENT_ENGINE_SHUTDOWN = 2,
    STATUS_EVENT_CONNECTED = 3,
    STATUS_EVENT_BEGIN_SHUTDOWN = 4,
    STATUS_EVENT_CLIENT_INIT = 5,  // logged by the synchronisation agent; it has no text of its own
    STATUS_EVENT_CONNECTION_ENABLED = 6,
    STATUS_EVENT_CONNECTION_DISABLED = 7,
    STATUS_EVENT_DISCONNECTED = 8,
    STATUS_EVENT_FLIGHT_MODE = 9,
    STATUS_EVENT_OUT_OF_NETWORK = 10,
    STATUS_EVENT_WAITING_TO_CONNECT = 11,
    STATUS_EVENT_DISABLED_ROAMING = 20,
    STATUS_EVENT_DISABLED_LOW_STORAGE = 21,
    STATUS_EVENT_FIRST_APP_EVENT = 256,
    STATUS_EVENT_ITEM_CLEARED = 256,
    STATUS_EVENT_ITEM_RECEIVED = 257,
    STATUS_EVENT_ITEM_QUEUED = 258,
    STATUS_EVENT_ITEM_UPDATE_FAILED = 259,
    STATUS_EVENT_ITEM_DELETE_FAILED = 260,
    STATUS_EVENT_ITEM_CLEAR_FAILED = 261,
    STATUS_EVENT_ITEM_INSTALLED = 262,
    STATUS_EVENT_ITEM_ACTIVESYNC_CONFLICT = 263,
};

// Engine statuses handed to the application log with a status event.
enum EngineStatus : ETUINT32 {
    kEngineStatusUnchanged = 0,
    kEngineStatusConnected = 1,
    kEngineStatusNotConnected = 2,
    kEngineStatusDisabled = 3,
};

// The kind of item an item event names.
enum ApplogApp : ETUINT32 {
    APPLOG_APP_NONE = 0,
    APPLOG_APP_CALENDAR = 0x10000,
    APPLOG_APP_CONTACT = 0x20000,
    APPLOG_APP_INBOX = 0x30000,
    APPLOG_APP_FOLDER_LIST = 0x40000,
    APPLOG_APP_MEMO = 0x50000,
    APPLOG_APP_OUTBOX = 0x60000,
    APPLOG_APP_SENT = 0x70000,
    APPLOG_APP_TASK = 0x80000,
    APPLOG_APP_SETTINGS = 0x90000,
    APPLOG_APP_RESTORE = 0xA0000,
    APPLOG_APP_FILE = 0xB0000,
    APPLOG_APP_AMP = 0xC0000,
};

// The QDCA client of the device client: reports of its queues go to the owning CClientApp.
class CVelkoQdcaClient final : public qd::CqdcaClient {
  public:
    CVelkoQdcaClient(const TCHAR* server, UI16 port, const TCHAR* companyId, const TCHAR* userName,
                     const TCHAR* serverQueueName, const TCHAR* clientQueueName, const TCHAR* activationCode);
    // The queue threads call back into this object: they are ended before its own part goes.
    ~CVelkoQdcaClient() override;

    // Status 1-7 becomes its status event in the log (with the retry delay where the event has one), then goes to
    // the front end with connection type 1, the error code and the text.
    void OnConnectStatus(qd::eConnectionStatus status, UI32 retryDelay, I32 errorCode, const TCHAR* text) override;
    void OnError(CqdError* error) override;

  private:
    CClientApp* app_;
};

class CClientApp {
  public:
    CClientApp();
    virtual ~CClientApp();
    CClientApp(const CClientApp&) = delete;
    CClientApp& operator=(const CClientApp&) = delete;

    // Creates the QDCA client from the stored configuration (user name, server name and port, company id,
    // activation code, roaming permission) and the connection. True when initialised (already or now); false,
    // after an assertion, when an object could not be made.
    bool Initialize();
    // Reports "disconnected" to the front end, starts the QDCA client's queues, asks the server for its settings,
    // records the device model and the client version in the configuration and sends the device's modified
    // settings. Only after a successful Initialize().
    void Start();
    // Stops and deletes the QDCA client, deletes the connection, logs "Engine Shutdown". True.
    bool Uninitialize();

    // Writes the calling thread's last messaging error, when there is one, to the log (not clearing it); true
    // when one was written.
    bool CheckAndLogQdError();
    void LogClientError(ETUINT32 errorCode, const TCHAR* message);
    void LogClientEvent(ETUINT32 eventCode, ApplogApp app, ETUINT32 retryDelay);
    void ReportConnectionState(qd::eConnectionStatus status, I32 errorCode, const TCHAR* text);
    // True unless property 1401 reads exactly as kWLEngineVersion.
    bool IsNewClientVersion();
    // Asks the front end to restart the messaging engine. True.
    bool RequestEngineRestart();
    // Cancels the outstanding request of the server queue, then of the client queue, so that both reconnect. True.
    bool OnDeviceWokeUp();
    // Clears the non-persistent configuration, keeping property 10200; true when 10200 was written back.
    bool ClearNonPersistentSettings();

    bool IsInitialized() const { return initialized_.load(); }
    CVelkoQdcaClient* GetQdcaClient() const { return qdcaClient_.load(); }
    qd::CqdConnection* GetConnection() const { return connection_.get(); }
    CAppLog& GetAppLog() { return appLog_; }
    CQdSettingsExchange* GetSettingsExchange() const { return settingsExchange_.get(); }
    // The sync agent while initialised, else null. The raw forms are for the threads the agent's own life is
    // ordered with (engine thread, queue workers); another thread keeps it alive with SyncAgentRef.
    CSyncAgent* GetSyncAgent() const;
    CClientSyncAgent* GetSyncInterface() const;
    std::shared_ptr<CSyncAgent> SyncAgentRef() const;

    // The message store's close flag (see CloseMessageStoreUnlessKeptOpen).
    bool messagingCloseFlag() const { return messagingCloseFlag_.load(); }
    void setMessagingCloseFlag(bool value) { messagingCloseFlag_.store(value); }

  private:
    std::atomic<bool> messagingCloseFlag_{true};
    mutable std::mutex syncAgentMutex_;  // guards syncAgent_
    std::shared_ptr<CSyncAgent> syncAgent_;
    // Written by the thread that (un)initialises, read by the queue threads and the front end: atomic.
    std::atomic<CVelkoQdcaClient*> qdcaClient_{nullptr};
    std::unique_ptr<CVelkoQdcaClient> ownedClient_;
    std::unique_ptr<qd::CqdConnection> connection_;
    // Both halves of the settings exchange; the handler is registered with the QDCA client and goes before it.
    std::unique_ptr<CQdSettingsExchange> settingsExchange_;
    std::unique_ptr<CQdcaSettingsExchange> settingsHandler_;
    std::unique_ptr<CQdcaFileTransfer> fileTransfer_;
    CAppLog appLog_;
    std::atomic<bool> initialized_{false};
};

// The single device client of the process, made on first use.
CClientApp* GetClientApp();

void SetMessagingCloseFlag(CClientApp* app, bool value);
bool GetMessagingCloseFlag(CClientApp* app);

// A change notification record of the device datastores: the datastore type and the raw bytes of the record id.
struct IPHONE_CHANGE_EVENT {
    I32 datastoreType = 0;
    ECArray<ETUINT8> recordId;
};
