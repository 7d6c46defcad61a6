#include "messaging/device/FileTransfer.h"

#include <strings.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string_view>

#include "messaging/client/ClientConfig.h"
#include "messaging/client/Connection.h"
#include "messaging/common/Assert.h"
#include "messaging/common/CqdBinary.h"
#include "messaging/common/MessagingLog.h"
#include "messaging/common/Stream.h"
#include "messaging/device/ClientApp.h"
#include "messaging/pim/store/SettingsTable.h"

namespace {

using qd::wire::QdDataType;

constexpr UI32 kLogUnknownMethod = 0x10000;
constexpr UI32 kLogUpload = 0x8000;
constexpr UI32 kLogQueued = 0x8012;

struct TraceFileQueue {
    std::mutex mutex;
    std::vector<CQdcaFileTransferFileName> entries;  // guarded by mutex
};

TraceFileQueue& traceFiles() {
    static TraceFileQueue queue;
    return queue;
}

std::string slotName(const char* prefix, int slot) {
    return std::string(prefix) + std::to_string(slot);
}

// The secrets an uploaded file must not carry: the stored secret properties and the connection's password.
std::vector<std::string> storedSecrets() {
    std::vector<std::string> secrets;
    CClientConfig* config = CClientConfig::GetInstance();
    for (int32_t id : SecretSettingIds()) {
        qd::CqdString value("");
        if (config->ReadPropertyValueAsString(id, value, nullptr) == CFGERR_VELKO_SUCCESS)
            secrets.push_back(value.value());
    }
    if (qd::CqdConnection* connection = GetClientApp()->GetConnection())
        if (const TCHAR* password = connection->GetPassword())
            secrets.emplace_back(password);
    secrets.erase(std::remove_if(secrets.begin(), secrets.end(),
                                 [](const std::string& s) { return s.size() < kMinRedactedSecretLength; }),
                  secrets.end());
    // The longest first, so a secret that contains another is hidden whole.
    std::sort(secrets.begin(), secrets.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return secrets;
}

// Hands `bytes`, with secrets hidden, to the slot's parameters as the file named `name`.
void fillSlot(qd::CqdParam& nameParam, qd::CqdParam& fileParam, const char* name, std::vector<uint8_t> bytes) {
    RedactSecrets(bytes);
    auto stream = std::make_unique<ECMemoryFile>();
    if (!bytes.empty())
        (void)stream->Write(bytes.data(), static_cast<ETINT32>(bytes.size()));
    (void)nameParam.SetString(name);
    (void)fileParam.SetBinaryStream(std::move(stream));
}

// The whole content of a binary value's stream.
std::vector<uint8_t> contentOf(CqdBinary& value) {
    std::vector<uint8_t> bytes(value.GetSize());
    if (bytes.empty())
        return bytes;
    value.Rewind();
    UI32 size = static_cast<UI32>(bytes.size());
    if (value.Read(bytes.data(), &size) != 0)
        size = 0;
    bytes.resize(size);
    return bytes;
}

}  // namespace

void RedactSecrets(std::vector<uint8_t>& bytes) {
    const std::vector<std::string> secrets = storedSecrets();
    if (secrets.empty() || bytes.empty())
        return;
    std::string text(bytes.begin(), bytes.end());
    const std::string hidden = kRedactedSecret;
    for (const std::string& secret : secrets)
        for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + hidden.size()))
            text.replace(at, secret.size(), hidden);
    bytes.assign(text.begin(), text.end());
}

void CQdcaFileTransfer::Run(const TCHAR* method, qd::CqdParamList& params) {
    const char* name = method != nullptr ? method : "";
    if (strcasecmp(name, "TransferCAB") == 0 || strcasecmp(name, "RunCAB") == 0)
        return;
    if (strcasecmp(name, "GetTraceFiles") == 0) {
        GetTraceFiles(params);
        return;
    }
    ClientLogPrintf(kLogUnknownMethod, "Unknown CQdcaFileTransfer method (%s) invoked.\n", name);
    (void)qdipAssert(false, "0", "virtual void CQdcaFileTransfer::Run(const TCHAR *, qd::CqdParamList &)", __FILE__,
                     __LINE__);
}

void CQdcaFileTransfer::GetTraceFiles(qd::CqdParamList& params) {
    if (qd::CqdParam* slots = params.GetParam("TraceFileSlots", true))
        SendTraceFiles(params, slots->GetLong());
}

void CQdcaFileTransfer::SendTraceFiles(qd::CqdParamList& params, int slots) {
    int slot = 1;
    if (slot < slots) {
        (void)SendQDCALog(slot, params, false, CqdCALog::kFileName);
        (void)SendQDCALog(slot, params, true, kMessagingLogBackupName);
    }
    for (const CQdcaFileTransferFileName& entry : QueuedTraceFiles()) {
        if (slot >= slots)
            break;
        (void)SendTraceFile(slot, params, entry.directory, entry.fileName);
    }
    qd::CqdConnection* connection = GetClientApp()->GetConnection();
    qd::CqdParam* user = params.GetParam("UserName", true);
    if (connection != nullptr && user != nullptr)
        (void)user->SetString(connection->GetUserName());
    qd::CqdParam* device = params.GetParam("DeviceName", true);
    if (connection != nullptr && device != nullptr)
        (void)device->SetString(connection->GetDeviceId());
}

void CQdcaFileTransfer::AddLogUploadParams(qd::CqdObject* request) {
    if (request == nullptr)
        return;
    const auto text = static_cast<qd::QD_DATATYPE>(QdDataType::String);
    const auto binary = static_cast<qd::QD_DATATYPE>(QdDataType::Binary);
    (void)request->AddParam("DeviceName", text, false, "");
    (void)request->AddParam("UserName", text, false, "");
    for (int n = 1; n <= kLogUploadSlots; ++n) {
        CqdBinary empty;
        (void)request->AddParam(slotName("TraceFileName", n).c_str(), text, false, "");
        (void)request->AddParam(slotName("TraceFile", n).c_str(), binary, false, &empty);
    }
}

bool CQdcaFileTransfer::SendQDCALog(int& slot, qd::CqdParamList& params, bool backup, const TCHAR* name) {
    qd::CqdParam* nameParam = params.GetParam(slotName("TraceFileName", slot).c_str(), false);
    qd::CqdParam* fileParam = params.GetParam(slotName("TraceFile", slot).c_str(), false);
    if (nameParam == nullptr) {
        ClientLogPrintf(kLogUpload, "**** SendQDCALog - poNameParam is NULL. Unable to send the file: %s", name);
        return false;
    }
    if (fileParam == nullptr) {
        ClientLogPrintf(kLogUpload, "**** SendQDCALog - poFileParam is NULL. Unable to send the file: %s", name);
        return false;
    }
    CqdBinary content;
    bool read = false;
    if (CqdCALog* log = CqdCALog::global()) {
        read = log->Read(content, backup, name);
    } else {
        // Without the process-wide log the file is read from the data folder directly.
        ECString folder;
        ECFile file;
        if (GetQdDataDirectory(folder) == ERR_Success &&
            file.Open((std::string(folder.GetString()) + "/" + name).c_str(), "rb") == ERR_Success) {
            ECMemoryFile* stream = content.CreateMemoryStream();
            char chunk[kTraceFileChunk];
            for (ETINT32 r; (r = file.Read(chunk, static_cast<ETINT32>(sizeof chunk))) > 0;)
                (void)stream->Write(chunk, r);
            read = true;
        }
    }
    if (!read) {
        ClientLogPrintf(kLogUpload, "**** SendQDCALog - File not sent. Unable to read contents. File: %s", name);
        return false;
    }
    fillSlot(*nameParam, *fileParam, name, contentOf(content));
    ClientLogPrintf(kLogUpload, "**** SendQDCALog - Successfully sent log file to server. File: %s", name);
    ++slot;
    return true;
}

bool CQdcaFileTransfer::SendTraceFile(int& slot, qd::CqdParamList& params, const ECString& directory,
                                      const ECString& file) {
    const std::string path = std::string(directory.GetString()) + "/" + file.GetString();
    ECFile input;
    if (input.Open(path.c_str(), "rb") != ERR_Success)
        return false;
    qd::CqdParam* nameParam = params.GetParam(slotName("TraceFileName", slot).c_str(), false);
    qd::CqdParam* fileParam = params.GetParam(slotName("TraceFile", slot).c_str(), false);
    if (nameParam == nullptr || fileParam == nullptr)
        return false;
    std::vector<uint8_t> bytes;
    char chunk[kTraceFileChunk];
    for (ETINT32 r; (r = input.Read(chunk, static_cast<ETINT32>(sizeof chunk))) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + r);
    (void)input.Close();
    fillSlot(*nameParam, *fileParam, file.GetString(), std::move(bytes));
    ++slot;
    return true;
}

void addTraceFileForUpload(const std::string& directory, const std::string& file) {
    const std::string line = "FileTransfer: addTraceFileForUpload: " + directory + "/" + file;
    ClientLogPrintf(kLogQueued, "%s", line.c_str());
    CQdcaFileTransferFileName entry;
    entry.directory = directory.c_str();
    entry.fileName = file.c_str();
    std::lock_guard<std::mutex> lock(traceFiles().mutex);
    traceFiles().entries.push_back(std::move(entry));
}

std::vector<CQdcaFileTransferFileName> QueuedTraceFiles() {
    std::lock_guard<std::mutex> lock(traceFiles().mutex);
    return traceFiles().entries;
}

void ClearQueuedTraceFilesForTesting() {
    std::lock_guard<std::mutex> lock(traceFiles().mutex);
    traceFiles().entries.clear();
}
