// The performance log the server asks a device for: the server-callable object "GetDeviceLogs" takes any request
// and uploads "PerfLog.txt" of the Documents folder through CAMPSendDeviceLogsQdObject, which calls "Execute" of
// the server's message channel with the handler "ClientLogs", the upload credential in Base64, a JSON description
// ({"applicationId", "logType", "fileName", "fileLength"}) and the file's content as a device-to-server stream.
// The content goes with the secrets a log may have picked up masked (UploadSecrets.h).
//
// Outcomes go to the messaging log and the thread's last error (a failed upload makes the server queue answer the
// request with its error result). Runs on the server queue's request thread; the upload object serialises its
// uploads, as each rebinds its connection for the length of one upload.
#pragma once

#include <mutex>
#include <string>

#include "messaging/client/CqdObject.h"
#include "messaging/client/CqdcaObject.h"

class ProvisioningHost;

inline constexpr const char* kGetDeviceLogsName = "GetDeviceLogs";
inline constexpr const char* kMessageChannelObject = "quelm:ZYRBridge.dll:ZyrMessageChannel";
inline constexpr const char* kDeviceLogHandlerId = "ClientLogs";
inline constexpr const char* kPerfLogFileName = "PerfLog.txt";
inline constexpr const char* kPerfLogType = "perf";
inline constexpr unsigned short kDeviceLogUploadTimeout = 300;

class CAMPSendDeviceLogsQdObject final : public qd::CqdObject {
  public:
    // Bound to the client's connection (not owned) between uploads; the host must outlive the object.
    CAMPSendDeviceLogsQdObject(qd::CqdConnection* connection, ProvisioningHost& host);

    // Uploads the file over a connection made from the configuration for this one call. A missing or empty file,
    // or a connection that cannot be made, uploads nothing and writes nothing.
    void SendLogToServer(const std::string& logType, const std::string& path);

  private:
    ProvisioningHost& host_;
    std::mutex uploadLock_;  // one upload at a time
};

class CAMPGetDeviceLogsQdcaObject final : public qd::CqdcaObject {
  public:
    explicit CAMPGetDeviceLogsQdcaObject(CAMPSendDeviceLogsQdObject& sender)
        : qd::CqdcaObject(kGetDeviceLogsName), sender_(sender) {}

    // Ignores method and parameters and uploads the performance log; the parameters go back unchanged.
    void Run(const TCHAR* method, qd::CqdParamList& params) override;
    void SendPerfLog();

  private:
    CAMPSendDeviceLogsQdObject& sender_;
};
