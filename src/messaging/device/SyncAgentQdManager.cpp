#include "messaging/device/SyncAgentQdManager.h"

#include <chrono>
#include <thread>

#include "messaging/client/ClientConfig.h"
#include "messaging/common/Assert.h"
#include "messaging/common/LastError.h"
#include "messaging/common/MessagingLog.h"
#include "messaging/device/ClientApp.h"
#include "messaging/device/SyncAgentHandler.h"

namespace {

using qd::wire::QdDataType;

constexpr auto kBusyPoll = std::chrono::milliseconds(100);

// Runs the device client's error check when there is a client.
void checkError(CClientApp* app) {
    if (app != nullptr)
        (void)app->CheckAndLogQdError();
}

}  // namespace

void SyncEngine::ClientRecordsSoftDeleted(const qd::CqdString& deviceName, qd::CqdRecordset* records,
                                          qd::CqdRequestOptions* options) {
    GetLastErr()->Clear();
    ClearParams();
    (void)AddParam("DeviceName", static_cast<qd::QD_DATATYPE>(QdDataType::String), false, deviceName.c_str());
    (void)AddParam("pRecordSet", static_cast<qd::QD_DATATYPE>(QdDataType::Recordset), false, records);
    if (GetLastErr()->ErrorCode() == 0)
        ExecuteLimited(options, kSyncEngineServerObject, kClientRecordsSoftDeletedMethod);
}

CSyncAgentQdManager::CSyncAgentQdManager(CClientSyncAgent* agent)
    : provisioningHost_(GetClientApp()), agent_(agent), app_(GetClientApp()) {}

CSyncAgentQdManager::~CSyncAgentQdManager() = default;

ETINT32 CSyncAgentQdManager::Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (m_poQdSyncEngine == nullptr && m_poSyncAgentQdca == nullptr) {
        if (qd::CqdConnection* connection = app_->GetConnection()) {
            m_poQdSyncEngine = std::make_unique<SyncEngine>(connection);
            deviceId_ = qd::CqdString(connection->GetDeviceId());
            restoreRequester_ = std::make_unique<CQdRestore>(connection, app_);
            submitProcessor_ = std::make_unique<CQdAmpSubmitProcessor>(connection, app_);
        }
        if (CVelkoQdcaClient* client = app_->GetQdcaClient()) {
            m_poSyncAgentQdca = std::make_unique<CQdcaSyncAgent>(agent_, app_);
            client->RegisterObject(m_poSyncAgentQdca.get());
            checkError(app_);
            m_poRestoreQdca = std::make_unique<CQdcaRestore>(kRestoreResponseName, app_);
            client->RegisterAsyncResponse(m_poRestoreQdca.get());
            checkError(app_);
            submitResponse_ = std::make_unique<CQdcaSubmitSyncAmpResponse>(kSubmitSyncAmpResponseName, app_);
            client->RegisterAsyncResponse(submitResponse_.get());
            checkError(app_);
            if (qd::CqdConnection* connection = app_->GetConnection()) {
                provisioning_ =
                    std::make_unique<ProvisioningObjects>(StartProvisioning(*client, connection, provisioningHost_));
                checkError(app_);
            }
            client->RegisterAsyncResponse(&dummyResponse_);
            checkError(app_);
        }
    }
    (void)qdipAssert(m_poQdSyncEngine && m_poRestoreQdca && m_poSyncAgentQdca,
                     "m_poQdSyncEngine && m_poRestoreQdca && m_poSyncAgentQdca", "ETINT32 CSyncAgentQdManager::Start()",
                     __FILE__, __LINE__);
    return 0;
}

ETINT32 CSyncAgentQdManager::Stop() {
    // A synchronous submit ends within its own time limit; its processor goes only after that.
    for (;;) {
        CQdAmpSubmitProcessor* processor = GetAmpSubmitProcessor();
        if (processor == nullptr || !processor->IsBusy())
            break;
        std::this_thread::sleep_for(kBusyPoll);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    checkError(app_);
    auto drop = [this](auto& owned) {
        if (owned != nullptr) {
            owned.reset();
            checkError(app_);
        }
    };
    drop(m_poQdSyncEngine);
    drop(restoreRequester_);
    drop(submitProcessor_);
    drop(submitResponse_);
    drop(m_poSyncAgentQdca);
    drop(m_poRestoreQdca);
    drop(provisioning_);
    deviceId_ = qd::CqdString("");
    return 0;
}

void CSyncAgentQdManager::SubmitGetClientComponents(ETINT32 moduleId, ETINT32 moduleVersion) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (provisioning_ == nullptr) {
        QdLogf(CqdCALog::eLevel1,
               "CSyncAgentQdManager: hybrid-application provisioning not available; components of module %d "
               "version %d not requested",
               static_cast<int>(moduleId), static_cast<int>(moduleVersion));
        return;
    }
    provisioning_->amp->SubmitGetClientComponents(deviceId_.c_str(), moduleId, moduleVersion);
}

bool CSyncAgentQdManager::ClientRecordsSoftDeleted(qd::CqdRecordset* records, qd::CqdRequestOptions* options) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (m_poQdSyncEngine == nullptr)
        return false;
    m_poQdSyncEngine->ClientRecordsSoftDeleted(deviceId_, records, options);
    return true;
}

qd::CqdString CSyncAgentQdManager::DeviceId() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return deviceId_;
}

bool CSyncAgentQdManager::HasSyncEngine() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return m_poQdSyncEngine != nullptr;
}

CQdAmpSubmitProcessor* CSyncAgentQdManager::GetAmpSubmitProcessor() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return submitProcessor_.get();
}

bool CSyncAgentQdManager::HasProvisioning() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return provisioning_ != nullptr;
}
