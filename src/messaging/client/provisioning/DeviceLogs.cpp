#include "messaging/client/provisioning/DeviceLogs.h"

#include <exception>
#include <fstream>
#include <iterator>
#include <memory>

#include "messaging/client/provisioning/AmpResponseStreamer.h"
#include "messaging/client/provisioning/CQdAMP.h"
#include "messaging/client/provisioning/ModuleJson.h"
#include "messaging/client/provisioning/ParamTypes.h"
#include "messaging/client/provisioning/ProvisioningHost.h"
#include "messaging/client/provisioning/UploadSecrets.h"
#include "messaging/common/CqdBinary.h"
#include "messaging/common/ECString.h"
#include "messaging/common/LastError.h"
#include "messaging/common/MessagingLog.h"
#include "messaging/common/ParamWireFormat.h"
#include "messaging/common/Paths.h"

CAMPSendDeviceLogsQdObject::CAMPSendDeviceLogsQdObject(qd::CqdConnection* connection, ProvisioningHost& host)
    : qd::CqdObject(connection), host_(host) {}

void CAMPSendDeviceLogsQdObject::SendLogToServer(const std::string& logType, const std::string& path) {
    std::string content;
    if (!ReadWholeFile(path, content) || content.empty())
        return;
    RedactSecrets(content, LogUploadSecrets(host_.clientConnection()));

    std::lock_guard<std::mutex> guard(uploadLock_);
    qd::CqdRequestOptions options;
    options.setClientTimeout(kDeviceLogUploadTimeout);
    options.setCommand(QD_CMD_SYNC_CALL);
    std::unique_ptr<qd::CqdConnection> connection;
    if (CQdAMP::CreateAmpConnection(connection) != 0)
        return;
    qd::CqdConnection* previous = GetConnection();
    SetConnection(connection.get());
    (void)connection->Connect();
    try {
        const std::string headers = DeviceLogDescription(host_.applicationId(), logType, LastPathComponent(path),
                                                         static_cast<int64_t>(content.size()));
        const std::string credential = Base64Text(DeviceLogUploadCredential());
        GetLastErr()->Clear();
        ClearParams();
        (void)AddParam("sHandlerId", provisioning_types::kString, false, kDeviceLogHandlerId);
        (void)AddParam("sUpa", provisioning_types::kString, false, credential.c_str());
        CqdBinary headerBytes;
        headerBytes.SetData(headers.data(), static_cast<UI32>(headers.size()));
        (void)AddParam("baHeaders", provisioning_types::kBinary, false, &headerBytes);
        CqdBinary data(std::make_unique<CQdAmpResponseStreamer>(std::string_view(content)));
        (void)AddParam("baData", provisioning_types::kStream, false, &data);
        ExecuteLimited(&options, kMessageChannelObject, "Execute");
    } catch (const std::exception& e) {
        QdLogf(CqdCALog::eLevel4, "SendLogToServer failed.  Reason: %s", e.what());
    }
    if (GetLastErr()->ErrorCode() != 0) {
        qd::CqdString display("");
        GetLastErr()->GetDisplayString(display);
        QdLogf(CqdCALog::eLevel4, "SendLogToServer failed  with error: %s", display.c_str());
    }
    // The streamed content lives in this scope: drop the parameters that point into it (the error stays).
    ClearParams();
    connection->Disconnect();
    SetConnection(previous);
}

void CAMPGetDeviceLogsQdcaObject::Run(const TCHAR*, qd::CqdParamList&) {
    SendPerfLog();
}

void CAMPGetDeviceLogsQdcaObject::SendPerfLog() {
    ECString documents;
    GetDocumentsDirectory(documents);
    sender_.SendLogToServer(kPerfLogType, std::string(documents.GetString()) + "/" + kPerfLogFileName);
}
