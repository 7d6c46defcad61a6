#include "messaging/device/ClientApp.h"

#include <cstdio>
#include <new>
#include <string>

#include "messaging/client/ClientConfig.h"
#include "messaging/client/ClientPlatform.h"
#include "messaging/client/Connection.h"
#include "messaging/common/Assert.h"
#include "messaging/common/LastError.h"
#include "messaging/common/MessagingLog.h"
#include "messaging/device/FileTransfer.h"
#include "messaging/device/FrontEndCallbacks.h"
#include "messaging/device/SettingsExchange.h"
#include "messaging/device/SyncAgent.h"

namespace {

constexpr int kPropAllowRoaming = 1304;
constexpr int kPropConnectionEnabled = 10200;  // "Enabled" of the Advanced folder

struct StatusEventRow {
    ETUINT32 code;
    const char* text;
    ETUINT32 engineStatus;
    bool retry;  // " - Retry in: <delay>" follows the text
};

constexpr StatusEventRow kStatusEvents[] = {
    {STATUS_EVENT_ENGINE_STARTUP, "Engine Startup", kEngineStatusUnchanged, false},
    {STATUS_EVENT_ENGINE_SHUTDOWN, "Engine Shutdown", kEngineStatusUnchanged, false},
    {STATUS_EVENT_CONNECTED, "Connected", kEngineStatusConnected, false},
    {STATUS_EVENT_BEGIN_SHUTDOWN, "Begin Shutdown", kEngineStatusUnchanged, false},
    {STATUS_EVENT_CONNECTION_ENABLED, "Connection Enabled ", kEngineStatusUnchanged, false},
    {STATUS_EVENT_CONNECTION_DISABLED, "Connection Disabled", kEngineStatusDisabled, false},
    {STATUS_EVENT_DISCONNECTED, "Disconnected", kEngineStatusNotConnected, false},
    {STATUS_EVENT_FLIGHT_MODE, "Flight Mode", kEngineStatusNotConnected, true},
    {STATUS_EVENT_OUT_OF_NETWORK, "Out of Network", kEngineStatusNotConnected, true},
    {STATUS_EVENT_WAITING_TO_CONNECT, "Waiting to Connect", kEngineStatusNotConnected, true},
    {STATUS_EVENT_DISABLED_ROAMING, "Disabled: Roaming", kEngineStatusNotConnected, true},
    {STATUS_EVENT_DISABLED_LOW_STORAGE, "Disabled: Low Storage", kEngineStatusNotConnected, true},
    {STATUS_EVENT_ITEM_CLEARED, "Cleared ", kEngineStatusUnchanged, false},
    {STATUS_EVENT_ITEM_RECEIVED, "Received ", kEngineStatusConnected, false},
    {STATUS_EVENT_ITEM_QUEUED, "Queued ", kEngineStatusUnchanged, false},
    {STATUS_EVENT_ITEM_UPDATE_FAILED, "Update Failed", kEngineStatusUnchanged, false},
    {STATUS_EVENT_ITEM_DELETE_FAILED, "Delete Failed", kEngineStatusUnchanged, false},
    {STATUS_EVENT_ITEM_CLEAR_FAILED, "Clear Failed", kEngineStatusUnchanged, false},
    {STATUS_EVENT_ITEM_INSTALLED, "Installed ", kEngineStatusUnchanged, false},
    {STATUS_EVENT_ITEM_ACTIVESYNC_CONFLICT, "ActiveSync Conflict", kEngineStatusUnchanged, false},
};
constexpr StatusEventRow kUnknownEvent = {0, "Unknown", kEngineStatusUnchanged, false};

const StatusEventRow& statusEventRow(ETUINT32 code) {
    for (const StatusEventRow& row : kStatusEvents)
        if (row.code == code)
            return row;
    return kUnknownEvent;
}

// The text of an item kind, or null for a value that names none.
const char* applogAppText(ETUINT32 app) {
    switch (app) {
        case APPLOG_APP_CALENDAR: return "Calendar";
        case APPLOG_APP_CONTACT: return "Contact";
        case APPLOG_APP_INBOX: return "Inbox";
        case APPLOG_APP_FOLDER_LIST: return "Folder List";
        case APPLOG_APP_MEMO: return "Memo";
        case APPLOG_APP_OUTBOX: return "Outbox";
        case APPLOG_APP_SENT: return "Sent";
        case APPLOG_APP_TASK: return "Task";
        case APPLOG_APP_SETTINGS: return "Settings";
        case APPLOG_APP_RESTORE: return "Restore";
        case APPLOG_APP_FILE: return "File";
        case APPLOG_APP_AMP: return "AMP";
        default: return nullptr;
    }
}

// The status event of a connection status, or 0 for a status the messaging layer does not report.
ETUINT32 statusEventOf(qd::eConnectionStatus status) {
    switch (status) {
        case qd::Connected: return STATUS_EVENT_CONNECTED;
        case qd::Disconnected: return STATUS_EVENT_DISCONNECTED;
        case qd::DeviceInFlightMode: return STATUS_EVENT_FLIGHT_MODE;
        case qd::DeviceOutOfNetworkCoverage: return STATUS_EVENT_OUT_OF_NETWORK;
        case qd::WaitingToConnect: return STATUS_EVENT_WAITING_TO_CONNECT;
        case qd::DeviceRoaming: return STATUS_EVENT_DISABLED_ROAMING;
        case qd::DeviceLowStorage: return STATUS_EVENT_DISABLED_LOW_STORAGE;
        default: return 0;
    }
}

}  // namespace

CVelkoQdcaClient::CVelkoQdcaClient(const TCHAR* server, UI16 port, const TCHAR* companyId, const TCHAR* userName,
                                   const TCHAR* serverQueueName, const TCHAR* clientQueueName,
                                   const TCHAR* activationCode)
    : CqdcaClient(server, port, companyId, userName, serverQueueName, clientQueueName, activationCode),
      app_(GetClientApp()) {}

CVelkoQdcaClient::~CVelkoQdcaClient() {
    // The base's queues would otherwise call the overrides below while this object is being destroyed.
    CqdcaClient::Stop();
}

void CVelkoQdcaClient::OnConnectStatus(qd::eConnectionStatus status, UI32 retryDelay, I32 errorCode,
                                       const TCHAR* text) {
    const ETUINT32 event = statusEventOf(status);
    if (event == 0) {
        (void)qdipAssert(false, "0",
                         "virtual void CVelkoQdcaClient::OnConnectStatus(qd::eConnectionStatus, UI32, I32, "
                         "const TCHAR *)",
                         __FILE__, __LINE__);
        return;  // no status event exists for it, and the front end knows no such state
    }
    app_->LogClientEvent(event, APPLOG_APP_NONE, retryDelay);
    app_->ReportConnectionState(status, errorCode, text);
}

void CVelkoQdcaClient::OnError(CqdError* error) {
    qd::CqdString text("");
    ETUINT32 code = 0;
    if (error != nullptr) {
        error->GetDisplayString(text, true);
        code = static_cast<ETUINT32>(error->ErrorCode());
    }
    app_->LogClientError(code, text.c_str());
}

CClientApp::CClientApp() {
    (void)appLog_.Init(kClientAppLogSize, nullptr);
}

CClientApp::~CClientApp() {
    appLog_.Uninit();
}

bool CClientApp::Initialize() {
    if (initialized_.load())
        return true;
    auto agent = std::make_shared<CSyncAgent>();
    {
        std::lock_guard<std::mutex> lock(syncAgentMutex_);
        syncAgent_ = agent;
    }
    CClientConfig* config = CClientConfig::GetInstance();
    const std::string versionLine = std::string("WLEngine version: ") + kWLEngineVersion;
    if (CqdCALog* log = CqdCALog::global())
        (void)log->Write(versionLine.c_str(), CqdCALog::eLevel1);

    const qd::CqdString userName = config->GetPropString(PROP_USER_NAME);
    const qd::CqdString serverName = config->GetPropString(PROP_SERVER_NAME);
    const int port = config->GetPropInt(PROP_SERVER_PORT);
    const qd::CqdString companyId = config->GetPropString(PROP_COMPANY_ID);
    const qd::CqdString activationCode = config->GetPropString(PROP_ACTIVATION_CODE);
    const bool allowRoaming = config->GetPropInt(kPropAllowRoaming) != 0;

    auto client = std::unique_ptr<CVelkoQdcaClient>(new (std::nothrow) CVelkoQdcaClient(
        serverName.c_str(), static_cast<UI16>(port), companyId.c_str(), userName.c_str(), qd::kServerQueueName,
        qd::kClientQueueName, activationCode.c_str()));
    if (!qdipAssert(client != nullptr, "0", "bool CClientApp::Initialize()", __FILE__, __LINE__))
        return false;
    client->SetAllowRoaming(allowRoaming);

    auto connection = std::unique_ptr<qd::CqdConnection>(new (std::nothrow) qd::CqdConnection());
    if (!qdipAssert(connection != nullptr, "0", "bool CClientApp::Initialize()", __FILE__, __LINE__))
        return false;

    auto settings = std::make_unique<CQdSettingsExchange>(connection.get(), this);
    auto handler = std::make_unique<CQdcaSettingsExchange>(kSettingsExchangeObjectName, settings.get(), this);
    client->RegisterObject(handler.get());
    (void)CheckAndLogQdError();
    auto fileTransfer = std::make_unique<CQdcaFileTransfer>(kFileTransferObjectName, this);
    client->RegisterObject(fileTransfer.get());
    (void)CheckAndLogQdError();

    ownedClient_ = std::move(client);
    connection_ = std::move(connection);
    settingsExchange_ = std::move(settings);
    settingsHandler_ = std::move(handler);
    fileTransfer_ = std::move(fileTransfer);
    qdcaClient_.store(ownedClient_.get());
    initialized_.store(true);
    return true;
}

void CClientApp::Start() {
    CVelkoQdcaClient* client = qdcaClient_.load();
    if (!initialized_.load() || client == nullptr)
        return;
    if (CSyncAgent* agent = GetSyncAgent())
        (void)agent->Start();
    ReportConnectionState(qd::Disconnected, 0, nullptr);
    client->Start();
    (void)CheckAndLogQdError();

    CClientConfig* config = CClientConfig::GetInstance();
    ECString model;
    (void)GetDeviceModelString(model);
    if (config->GetPropString(PROP_DEVICE_MODEL).value() != model.GetString())
        (void)config->WriteUserProperty(PROP_DEVICE_MODEL, model.GetString(), nullptr);
    settingsExchange_->RequestServerSettings(IsNewClientVersion());
    (void)CheckAndLogQdError();
    (void)config->WriteUserProperty(PROP_CLIENT_WL_VERSION, kWLEngineVersion, nullptr);
    (void)settingsExchange_->SendClientSettings();
    (void)CheckAndLogQdError();
}

bool CClientApp::Uninitialize() {
    if (!initialized_.load())
        return true;
    if (CVelkoQdcaClient* client = qdcaClient_.load()) {
        client->Stop();
        (void)CheckAndLogQdError();
        qdcaClient_.store(nullptr);
        ownedClient_.reset();
        (void)CheckAndLogQdError();
    }
    // The agent's request objects use the connection: they go before it.
    std::shared_ptr<CSyncAgent> agent;
    {
        std::lock_guard<std::mutex> lock(syncAgentMutex_);
        agent = std::move(syncAgent_);
    }
    if (agent != nullptr)
        (void)agent->Stop();
    agent.reset();
    settingsHandler_.reset();
    settingsExchange_.reset();
    fileTransfer_.reset();
    connection_.reset();
    (void)CheckAndLogQdError();
    LogClientEvent(STATUS_EVENT_ENGINE_SHUTDOWN, APPLOG_APP_NONE, 0);
    initialized_.store(false);
    return true;
}

bool CClientApp::CheckAndLogQdError() {
    CqdError* error = GetLastErr();
    const I32 code = error != nullptr ? error->ErrorCode() : 0;
    if (code == 0)
        return false;
    if (code != kQdcaErrServerQueueNotRunning)
        (void)qdipAssert(false, "0", "bool CClientApp::CheckAndLogQdError()", __FILE__, __LINE__);
    qd::CqdString text("");
    error->GetDisplayString(text, true);
    LogClientError(static_cast<ETUINT32>(code), text.c_str());
    return true;
}

void CClientApp::LogClientError(ETUINT32 errorCode, const TCHAR* message) {
    (void)qdipAssert(errorCode != 0 && message != nullptr, "iErrorCode && szErrMsg",
                     "void CClientApp::LogClientError(ETUINT32, const TCHAR *)", __FILE__, __LINE__);
    (void)appLog_.LogError(errorCode, message);
}

void CClientApp::LogClientEvent(ETUINT32 eventCode, ApplogApp app, ETUINT32 retryDelay) {
    const StatusEventRow& row = statusEventRow(eventCode & 0xFFFF);
    std::string text = "Status Event: ";
    text += row.text;
    if (row.retry)
        text += " - Retry in: " + std::to_string(retryDelay);
    ETUINT32 code = eventCode;
    if (app != APPLOG_APP_NONE) {
        (void)qdipAssert(eventCode >= STATUS_EVENT_FIRST_APP_EVENT, "iEventCode >= STATUS_EVENT_FIRST_APP_EVENT",
                         "void CClientApp::LogClientEvent(ETUINT32, ApplogApp, ETUINT32)", __FILE__, __LINE__);
        const char* appText = applogAppText(app);
        if (qdipAssert(appText != nullptr, "0", "void CClientApp::LogClientEvent(ETUINT32, ApplogApp, ETUINT32)",
                       __FILE__, __LINE__)) {
            code |= app;
            text += appText;
        } else {
            text += "Unknown";
        }
        text += " Item";
    } else {
        (void)qdipAssert(eventCode < STATUS_EVENT_FIRST_APP_EVENT, "iEventCode < STATUS_EVENT_FIRST_APP_EVENT",
                         "void CClientApp::LogClientEvent(ETUINT32, ApplogApp, ETUINT32)", __FILE__, __LINE__);
    }
    (void)appLog_.LogStatus(code, text.c_str(), row.engineStatus);
}

void CClientApp::ReportConnectionState(qd::eConnectionStatus status, I32 errorCode, const TCHAR* text) {
    mclOnConnectionStateChanged(status, kConnectionTypeAlwaysOn, errorCode, text);
}

bool CClientApp::IsNewClientVersion() {
    qd::CqdString version("");
    if (CClientConfig::GetInstance()->ReadPropertyValueAsString(PROP_CLIENT_WL_VERSION, version, nullptr) !=
        CFGERR_VELKO_SUCCESS)
        return true;
    return version.value() != kWLEngineVersion;
}

bool CClientApp::RequestEngineRestart() {
    mclRequestEngineRestart();
    return true;
}

bool CClientApp::OnDeviceWokeUp() {
    if (CVelkoQdcaClient* client = qdcaClient_.load())
        client->StopOutstandingRequests();
    return true;
}

bool CClientApp::ClearNonPersistentSettings() {
    CClientConfig* config = CClientConfig::GetInstance();
    const int enabled = config->GetPropInt(kPropConnectionEnabled);
    (void)config->ClearNonPersistentConfig();
    return config->SetPropInt(kPropConnectionEnabled, enabled, nullptr) == CFGERR_VELKO_SUCCESS;
}

CSyncAgent* CClientApp::GetSyncAgent() const {
    std::lock_guard<std::mutex> lock(syncAgentMutex_);
    return syncAgent_.get();
}

CClientSyncAgent* CClientApp::GetSyncInterface() const {
    return GetSyncAgent();
}

std::shared_ptr<CSyncAgent> CClientApp::SyncAgentRef() const {
    std::lock_guard<std::mutex> lock(syncAgentMutex_);
    return syncAgent_;
}

CClientApp* GetClientApp() {
    static CClientApp app;
    return &app;
}

void SetMessagingCloseFlag(CClientApp* app, bool value) {
    if (app != nullptr)
        app->setMessagingCloseFlag(value);
}

bool GetMessagingCloseFlag(CClientApp* app) {
    return app != nullptr && app->messagingCloseFlag();
}
