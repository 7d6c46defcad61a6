// LogUploaderQd: sends the device's messaging logs to the server when the user asks. It refuses when log
// retrieval is switched off (property 1309, error 14903) or when property 1310's number of earlier uploads still
// wait in the client queue (error 14904); otherwise it queues one asynchronous "RequestTraceFilesCallback" call to
// the server's file-transfer helper with the messaging log, its backup and the queued trace files, each with the
// secrets a log may have picked up masked.
//
// The messaging stack throws nothing: a refusal is the result code, with the code and its message in the thread's
// last error, for the front end to raise as its messaging-client exception. One upload per object; the caller's
// thread.
#pragma once

#include <string>

#include "messaging/client/CqdObject.h"

class ProvisioningHost;

inline constexpr const char* kFileTransferHelper = "quelm:DeviceManagement.dll:FTHelper";
inline constexpr const char* kTraceFilesMethod = "RequestTraceFilesCallback";
inline constexpr int PROP_LOG_RETRIEVAL_ENABLED = 1309;
inline constexpr int PROP_LOG_RETRIEVAL_PENDING_COUNT = 1310;
inline constexpr I32 kErrLogRetrievalDisabled = 14903;
inline constexpr I32 kErrLogUploadsPending = 14904;
// Pairs of trace-file parameters; the last pair number stays free.
inline constexpr int kTraceFilePairs = 10;
inline constexpr const char* kMessagingLogBackupSuffix = ".bak";

// Pair n's "TraceFileName<n>" and "TraceFile<n>" parameters in a list; either is nullptr where the list lacks it.
struct TraceFilePair {
    qd::CqdParam* name = nullptr;
    qd::CqdParam* file = nullptr;
};
TraceFilePair FindTraceFilePair(qd::CqdParamList& params, int pair);
// Sets "UserName" and "DeviceName" from the connection; nothing without a connection. A parameter the list lacks
// is skipped, and also goes into the thread's last error when `reportMissing`.
void FillLogUploadNames(qd::CqdParamList& params, qd::CqdConnection* connection, bool reportMissing);

// Adds "DeviceName", "UserName" and the ten empty "TraceFileName<n>" / "TraceFile<n>" pairs.
void AddLogUploadParams(qd::CqdObject& object);
// Fills the pairs from 1 while the pair number stays below `maximum`: the messaging log, its backup, then the
// queued trace files (a file that cannot be read takes no pair), and the device and user names of the host's
// connection. Secrets are masked with '*'. The number of files filled in.
int FillLogUploadParams(qd::CqdParamList& params, ProvisioningHost& host, int maximum);

class LogUploaderQd final : public qd::CqdObject {
  public:
    // Bound to the connection (not owned); the host must outlive the object.
    LogUploaderQd(qd::CqdConnection* connection, ProvisioningHost& host);

    // 0 once the call is queued (a failure to queue stays in the last error), or 14903 / 14904.
    [[nodiscard]] I32 SendLogsToServer();

  private:
    ProvisioningHost& host_;
};
