#include "messaging/client/provisioning/LogUploader.h"

#include <fstream>
#include <iterator>

#include "messaging/client/ClientConfig.h"
#include "messaging/client/Connection.h"
#include "messaging/client/provisioning/ParamTypes.h"
#include "messaging/client/provisioning/ProvisioningHost.h"
#include "messaging/client/provisioning/UploadSecrets.h"
#include "messaging/client/queues/CqdcaClient.h"
#include "messaging/common/CqdBinary.h"
#include "messaging/common/LastError.h"
#include "messaging/common/MessagingLog.h"
#include "messaging/common/ParamWireFormat.h"

namespace {

I32 refuse(I32 code, const std::string& message) {
    QdLog(message.c_str(), CqdCALog::eLevel4);
    QD_SET_LAST_ERR(code, message.c_str(), 0, message.c_str());
    return code;
}

}  // namespace

TraceFilePair FindTraceFilePair(qd::CqdParamList& params, int pair) {
    const std::string n = std::to_string(pair);
    return {params.GetParam(("TraceFileName" + n).c_str(), false), params.GetParam(("TraceFile" + n).c_str(), false)};
}

void FillLogUploadNames(qd::CqdParamList& params, qd::CqdConnection* connection, bool reportMissing) {
    if (connection == nullptr)
        return;
    const auto text = [](const TCHAR* value) { return value != nullptr ? value : ""; };
    if (qd::CqdParam* user = params.GetParam("UserName", reportMissing))
        (void)user->SetString(text(connection->GetUserName()));
    if (qd::CqdParam* device = params.GetParam("DeviceName", reportMissing))
        (void)device->SetString(text(connection->GetDeviceId()));
}

void AddLogUploadParams(qd::CqdObject& object) {
    (void)object.AddParam("DeviceName", provisioning_types::kString, false, "");
    (void)object.AddParam("UserName", provisioning_types::kString, false, "");
    CqdBinary empty;
    for (int i = 1; i <= kTraceFilePairs; ++i) {
        const std::string n = std::to_string(i);
        (void)object.AddParam(("TraceFileName" + n).c_str(), provisioning_types::kString, false, "");
        (void)object.AddParam(("TraceFile" + n).c_str(), provisioning_types::kBinary, false, &empty);
    }
}

int FillLogUploadParams(qd::CqdParamList& params, ProvisioningHost& host, int maximum) {
    std::vector<std::string> files;
    if (CqdCALog* log = CqdCALog::global()) {
        files.push_back(log->path());
        files.push_back(log->path() + kMessagingLogBackupSuffix);
    }
    for (std::string& queued : host.queuedTraceFiles())
        files.push_back(std::move(queued));
    const std::vector<std::string> secrets = LogUploadSecrets(host.clientConnection());
    int pair = 1;
    int filled = 0;
    for (const std::string& path : files) {
        if (pair >= maximum)
            break;
        std::string content;
        if (!ReadWholeFile(path, content))
            continue;
        RedactSecrets(content, secrets);
        const TraceFilePair slot = FindTraceFilePair(params, pair);
        if (slot.name == nullptr || slot.file == nullptr)
            break;
        (void)slot.name->SetString(LastPathComponent(path).c_str());
        (void)slot.file->SetBinary(content.data(), static_cast<UI32>(content.size()));
        QdLogf(CqdCALog::eLevel4, "**** SendQDCALog - Successfully sent log file to server. File: %s", path.c_str());
        ++pair;
        ++filled;
    }
    FillLogUploadNames(params, host.clientConnection(), false);
    return filled;
}

LogUploaderQd::LogUploaderQd(qd::CqdConnection* connection, ProvisioningHost& host)
    : qd::CqdObject(connection), host_(host) {}

I32 LogUploaderQd::SendLogsToServer() {
    QdLog("LogUploaderQd::SendLogsToServer called", CqdCALog::eLevel4);
    CClientConfig* config = CClientConfig::GetInstance();
    if (config->GetPropInt(PROP_LOG_RETRIEVAL_ENABLED) != 1)
        return refuse(kErrLogRetrievalDisabled,
                      "LogUploaderQd::SendLogsToServer failed.  Sending logs to server is not allowed.");
    const int maximum = config->GetPropInt(PROP_LOG_RETRIEVAL_PENDING_COUNT);
    long pending = 0;
    if (qd::CqdcaClient* client = qd::CqdcaClient::DefaultClient(); client != nullptr)
        pending = client->GetQueuedRequestCount(kFileTransferHelper, kTraceFilesMethod);
    else
        QD_SET_LAST_ERR(qd::kRmiErrNoQdcaClient, nullptr, 0, nullptr);
    if (pending >= maximum) {
        char message[160];
        std::snprintf(message, sizeof message,
                      "LogUploaderQd::SendLogsToServer failed.  Max number of pending requests has been reached.  "
                      "Max number: %d",
                      maximum);
        return refuse(kErrLogUploadsPending, message);
    }
    ClearParams();
    AddLogUploadParams(*this);
    (void)FillLogUploadParams(*GetParamList(), host_, kTraceFilePairs);
    qd::CqdRequestOptions options;
    options.setCommand(QD_CMD_ASYNC_CALL);
    GetLastErr()->Clear();
    ExecuteLimited(&options, kFileTransferHelper, kTraceFilesMethod);
    QdLog("LogUploaderQd::SendLogsToServer execute is called", CqdCALog::eLevel4);
    return 0;
}
