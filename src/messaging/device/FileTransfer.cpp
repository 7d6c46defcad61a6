#include "messaging/device/FileTransfer.h"

#include <strings.h>

#include <memory>
#include <mutex>

#include "messaging/client/Connection.h"
#include "messaging/client/provisioning/UploadSecrets.h"
#include "messaging/common/Assert.h"
#include "messaging/common/CqdBinary.h"
#include "messaging/common/MessagingLog.h"
#include "messaging/common/Stream.h"
#include "messaging/device/ClientApp.h"

namespace {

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

// Hands `bytes`, with secrets hidden, to the slot's parameters as the file named `name`.
void fillSlot(const TraceFilePair& slot, const char* name, std::string bytes) {
    RedactSecrets(bytes, LogUploadSecrets(GetClientApp()->GetConnection()), kRedactedSecret);
    auto stream = std::make_unique<ECMemoryFile>();
    if (!bytes.empty())
        (void)stream->Write(bytes.data(), static_cast<ETINT32>(bytes.size()));
    (void)slot.name->SetString(name);
    (void)slot.file->SetBinaryStream(std::move(stream));
}

// The whole content of a binary value's stream.
std::string contentOf(CqdBinary& value) {
    std::string bytes(value.GetSize(), '\0');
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
    FillLogUploadNames(params, GetClientApp()->GetConnection(), true);
}

void CQdcaFileTransfer::AddLogUploadParams(qd::CqdObject* request) {
    if (request != nullptr)
        ::AddLogUploadParams(*request);
}

bool CQdcaFileTransfer::SendQDCALog(int& slot, qd::CqdParamList& params, bool backup, const TCHAR* name) {
    const TraceFilePair pair = FindTraceFilePair(params, slot);
    if (pair.name == nullptr) {
        ClientLogPrintf(kLogUpload, "**** SendQDCALog - poNameParam is NULL. Unable to send the file: %s", name);
        return false;
    }
    if (pair.file == nullptr) {
        ClientLogPrintf(kLogUpload, "**** SendQDCALog - poFileParam is NULL. Unable to send the file: %s", name);
        return false;
    }
    std::string bytes;
    bool read = false;
    if (CqdCALog* log = CqdCALog::global()) {
        CqdBinary content;
        read = log->Read(content, backup, name);
        if (read)
            bytes = contentOf(content);
    } else {
        // Without the process-wide log the file is read from the data folder directly.
        ECString folder;
        read = GetQdDataDirectory(folder) == ERR_Success &&
               ReadWholeFile(std::string(folder.GetString()) + "/" + name, bytes);
    }
    if (!read) {
        ClientLogPrintf(kLogUpload, "**** SendQDCALog - File not sent. Unable to read contents. File: %s", name);
        return false;
    }
    fillSlot(pair, name, std::move(bytes));
    ClientLogPrintf(kLogUpload, "**** SendQDCALog - Successfully sent log file to server. File: %s", name);
    ++slot;
    return true;
}

bool CQdcaFileTransfer::SendTraceFile(int& slot, qd::CqdParamList& params, const ECString& directory,
                                      const ECString& file) {
    std::string bytes;
    if (!ReadWholeFile(std::string(directory.GetString()) + "/" + file.GetString(), bytes))
        return false;
    const TraceFilePair pair = FindTraceFilePair(params, slot);
    if (pair.name == nullptr || pair.file == nullptr)
        return false;
    fillSlot(pair, file.GetString(), std::move(bytes));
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
