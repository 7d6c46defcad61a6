// The device's diagnostic files in the parameters of a messaging request: the messaging log ("qdcaLog.txt"), its
// backup ("qdcaLog.txt.bak") and the trace files the application queued (addTraceFileForUpload). They travel when
// the server calls "GetTraceFiles" on the server-callable object "VelkoFileTransfer" (they go back in its
// response), and when the log uploader builds its request with AddLogUploadParams and SendTraceFiles.
//
// A request has numbered slots from 1: slot n is "TraceFileName<n>" (the file's name without its folder) and
// "TraceFile<n>" (the file's bytes as a stream). The slot counter starts at 1; the two log files take the first
// slots when the count exceeds 1, then queued trace files while the counter is below the count. "UserName" and
// "DeviceName" get the device client's connection values.
//
// Nothing secret leaves the device this way: every occurrence of a secret the log uploads know (LogUploadSecrets:
// the stored secret configuration properties, the device-log upload credential, the connection's password) is
// replaced by "<hidden>" in each file before it goes into a slot. The parameters, the secrets and their masking
// are the provisioning log uploader's; this class keeps the server-callable object and its slot order.
//
// Threads: Run on the server-request workers; SendTraceFiles also on the log uploader's caller; the trace-file
// queue has its own lock, and a file is read whole into memory while the request is built.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "messaging/client/CqdObject.h"
#include "messaging/client/CqdcaObject.h"
#include "messaging/client/provisioning/LogUploader.h"
#include "messaging/common/ECString.h"

class CClientApp;

inline constexpr const TCHAR* kFileTransferObjectName = "VelkoFileTransfer";
inline constexpr int kLogUploadSlots = kTraceFilePairs;
inline constexpr const TCHAR* kMessagingLogBackupName = "qdcaLog.txt.bak";
inline constexpr const TCHAR* kRedactedSecret = "<hidden>";

// One queued trace file.
struct CQdcaFileTransferFileName {
    ECString directory;
    ECString fileName;
};

class CQdcaFileTransfer final : public qd::CqdcaObject {
  public:
    CQdcaFileTransfer(const TCHAR* name, CClientApp* app) : qd::CqdcaObject(name), app_(app) {}

    // "TransferCAB" and "RunCAB" do nothing; "GetTraceFiles" fills the slots; names compared without regard to
    // case; any other is logged and asserted.
    void Run(const TCHAR* method, qd::CqdParamList& params) override;
    // Fills the request's "TraceFileSlots" slots.
    void GetTraceFiles(qd::CqdParamList& params);

    // Fills up to `slots` - 1 slots of `params` (see the file comment).
    static void SendTraceFiles(qd::CqdParamList& params, int slots);
    // Declares "DeviceName", "UserName" and the ten slots on an upload request (nothing without one).
    static void AddLogUploadParams(qd::CqdObject* request);
    // Fills the counter's slot with a file of the messaging log's folder; true (counter advanced) when it did.
    static bool SendQDCALog(int& slot, qd::CqdParamList& params, bool backup, const TCHAR* name);
    // Fills the counter's slot with the file directory + "/" + file; false (nothing used) when the file cannot
    // be opened or the slot is missing.
    static bool SendTraceFile(int& slot, qd::CqdParamList& params, const ECString& directory, const ECString& file);

  private:
    CClientApp* app_;  // not owned
};

// Queues a trace file for the next uploads (copies of the texts). Entries are never removed.
void addTraceFileForUpload(const std::string& directory, const std::string& file);
// The queued files, oldest first.
std::vector<CQdcaFileTransferFileName> QueuedTraceFiles();
// Test hook: forgets the queued files.
void ClearQueuedTraceFilesForTesting();
