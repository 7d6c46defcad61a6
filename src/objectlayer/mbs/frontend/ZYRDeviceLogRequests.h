// Device-log requests: the server calls "Invoke" on the server-callable object "GetDeviceLogs" and the device
// uploads, one after the other, the performance log, every package's SQL trace (backup, current, message log) and
// the messaging log (backup, current), each as the remote call "Execute" of "quelm:ZYRBridge.dll:ZyrMessageChannel"
// under the handler id "ClientLogs": a JSON description of the file in "baHeaders" and its content streamed in
// "baData".
//
// The package channels are asked for through a source that the object layer's channel registry installs
// (setChannelSource); without one only the performance and messaging logs go. Missing and empty files are skipped; a
// failed upload is logged and the next file still goes, and the request then reports a failure, as it does when the
// connection cannot be made. Every content passes the diagnostics redaction before it leaves the device, so a trace
// written by an older build still carries no secrets (values bound to secret columns, passwords, keys).
//
// Threads: the messaging client's server-request worker that runs the request; the uploads are synchronous
// calls within the request execution limit.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "messaging/client/CqdObject.h"
#include "messaging/client/CqdcaObject.h"

namespace objectlayer {

inline constexpr const char* kGetDeviceLogsObject = "GetDeviceLogs";
inline constexpr int32_t kDeviceLogUploadTimeout = 300;  // seconds

// What the device-log upload needs of one package channel's connection profile.
struct DeviceLogChannel {
    std::optional<std::u16string> packageName;  // the profile's "packageName"; channels without one are skipped
    std::optional<std::u16string> traceFile;    // the profile's "traceFile"
};

// One file to upload.
struct DeviceLogFile {
    std::u16string logType;      // "perf", "sqlTrace", "qdcaLog"
    std::u16string packageName;  // empty for the logs that belong to no package
    std::u16string path;
};

class ZYRDeviceLogRequests {
  public:
    using ChannelSource = std::function<std::vector<DeviceLogChannel>()>;

    ZYRDeviceLogRequests() = delete;

    // The package channels in the registry's order (an empty function removes the source).
    static void setChannelSource(ChannelSource source);

    // The files of one request, in upload order.
    static std::vector<DeviceLogFile> deviceLogFiles(const std::vector<DeviceLogChannel>& channels);
    // The description of one file: "packageName" (only when not empty), "applicationId", "logType", "fileName",
    // "fileLength".
    static std::u16string describe(const DeviceLogFile& file, const std::u16string& applicationId, int64_t length);

    // A complete upload on a connection made from the stored configuration: true when the connection came up and
    // every file that holds something was sent; false (logged) when no connection could be made or connected, or an
    // upload failed.
    static bool handleGetDeviceLogsRequest();
    // Uploads one file on `connection`; returns whether it was sent (false for a missing or empty file, or a failed
    // call, which is logged at level 4).
    static bool sendLogToServer(qd::CqdConnection& connection, const std::string& upa, const DeviceLogFile& file);
};

// The server-callable object "GetDeviceLogs".
class CGetDeviceLogsQdcaObject final : public qd::CqdcaObject {
  public:
    CGetDeviceLogsQdcaObject() : CqdcaObject(kGetDeviceLogsObject) {}
    void Run(const TCHAR* method, qd::CqdParamList& params) override;
};

}  // namespace objectlayer
