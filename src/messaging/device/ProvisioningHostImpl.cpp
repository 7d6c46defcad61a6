#include "messaging/device/ProvisioningHostImpl.h"

#include <memory>

#include "messaging/common/ECArray.h"
#include "messaging/device/AmpProvisioning.h"
#include "messaging/device/ClientApp.h"
#include "messaging/device/ClientEngineStartAndStop.h"
#include "messaging/device/FileTransfer.h"
#include "messaging/device/FrontEndCallbacks.h"
#include "messaging/device/SyncAgent.h"

namespace {

// Mail record ids are the row id's four bytes, least significant first.
constexpr int kRowIdBytes = 4;

ECArray<ETUINT8> recordIdOf(I32 rowId) {
    ECArray<ETUINT8> id;
    if (id.SetLength(kRowIdBytes, false) == ERR_Success)
        for (int i = 0; i < kRowIdBytes; ++i)
            id.GetRawBufferPtr()[i] = static_cast<ETUINT8>(static_cast<UI32>(rowId) >> (8 * i));
    return id;
}

}  // namespace

qd::CqdConnection* DeviceProvisioningHost::clientConnection() {
    return app_->GetConnection();
}

void DeviceProvisioningHost::logClientEvent(UI32 eventCode, UI32 area, UI32 retrySeconds) {
    app_->LogClientEvent(eventCode, static_cast<ApplogApp>(area), retrySeconds);
}

void DeviceProvisioningHost::logClientError(UI32 code, const char* text) {
    app_->LogClientError(code, text);
}

I32 DeviceProvisioningHost::injectInboxRecord(EDSRecord& record, I32* rowId) {
    const std::shared_ptr<CSyncAgent> agent = app_->SyncAgentRef();
    if (agent == nullptr || !agent->IsStarted())
        return -1;
    ECArray<ETUINT8> id;
    const ETINT32 rc = agent->AddDeviceRecord(kAmpMailDatastore, record, id);
    if (rc != 0)
        return rc;
    if (id.GetLength() < kRowIdBytes)
        return -1;
    const ETUINT8* b = id.GetRawBufferPtr();
    if (rowId != nullptr)
        *rowId = static_cast<I32>(UI32(b[0]) | UI32(b[1]) << 8 | UI32(b[2]) << 16 | UI32(b[3]) << 24);
    return 0;
}

bool DeviceProvisioningHost::notifyServerOfRecord(I32 datastore, I32 rowId, I32 changeKind) {
    if (changeKind != kRecordDeleted)
        return false;
    return NotifyServerOfDeletedRecord(datastore, recordIdOf(rowId));
}

void DeviceProvisioningHost::changeEvent(UI32 kind, UI32 subKind, I32 moduleId, I32 moduleVersion, I32 row) {
    CallChangeEventCallback(kind, subKind, moduleId, moduleVersion, row);
}

void DeviceProvisioningHost::pimChange(I32 datastore, I32 row, UI32 kind) {
    (void)NotifyPimChange(datastore, row, kind);
}

bool DeviceProvisioningHost::clientInitHook(const char* path) {
    return CallClientInitHook(path);
}

void DeviceProvisioningHost::tokenError(I32 code, const qd::CqdString& message) {
    mclOnTokenError(code, message);
}

void DeviceProvisioningHost::appLogMessage(const char* text, I32 code, I32 type) {
    mclAppLogMessage(text, code, type);
}

std::string DeviceProvisioningHost::applicationId() {
    std::string id = mclApplicationId();
    return id.empty() ? ProvisioningHost::applicationId() : id;
}

std::vector<std::string> DeviceProvisioningHost::queuedTraceFiles() {
    std::vector<std::string> paths;
    for (const CQdcaFileTransferFileName& entry : QueuedTraceFiles())
        paths.push_back(std::string(entry.directory.GetString()) + "/" + entry.fileName.GetString());
    return paths;
}
