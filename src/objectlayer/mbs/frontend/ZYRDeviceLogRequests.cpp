#include "objectlayer/mbs/frontend/ZYRDeviceLogRequests.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

#include "messaging/client/Connection.h"
#include "messaging/client/RequestOptions.h"
#include "messaging/common/CqdBinary.h"
#include "messaging/common/LastError.h"
#include "messaging/common/MessagingLog.h"
#include "messaging/common/ParamWireFormat.h"
#include "messaging/common/Paths.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/mbs/ZYRApplication.h"
#include "objectlayer/mbs/frontend/MessagingCallbacks.h"
#include "objectlayer/mbs/frontend/ZYRE2ETraceUploadHandler.h"
#include "platform/text/Redaction.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

constexpr qd::QD_DATATYPE kLogTypeText = static_cast<qd::QD_DATATYPE>(qd::wire::QdDataType::String);
constexpr qd::QD_DATATYPE kLogTypeBinary = static_cast<qd::QD_DATATYPE>(qd::wire::QdDataType::Binary);
constexpr qd::QD_DATATYPE kLogTypeStream = static_cast<qd::QD_DATATYPE>(qd::wire::QdDataType::D2sStream);
constexpr const char* kClientLogsHandlerId = "ClientLogs";

struct ChannelSourceSlot {
    std::mutex mutex;
    ZYRDeviceLogRequests::ChannelSource source;  // guarded by mutex
};
ChannelSourceSlot& channelSourceSlot() {
    static ChannelSourceSlot slot;
    return slot;
}

void deviceLogLine(const std::string& text) {
    (void)QdLog(text.c_str(), CqdCALog::eLevel4);
}

std::u16string folderOf(ETINT32 (*lookup)(ECString&)) {
    ECString path;
    if (lookup(path) != RETCODE_Success)
        return {};
    return platform::u16(path.GetString());
}

// The bytes of a buffer, handed out as a device-to-server stream.
class BufferStreamSource final : public CqdD2sStreamSource {
  public:
    explicit BufferStreamSource(std::string bytes) : bytes_(std::move(bytes)) {}
    I32 Read(void* buffer, I32 length) override {
        if (buffer == nullptr || length <= 0)
            return 0;
        const size_t n = std::min(bytes_.size() - at_, static_cast<size_t>(length));
        std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        return static_cast<I32>(n);
    }

  private:
    std::string bytes_;
    size_t at_ = 0;
};

// The server object of one log upload.
class CZyrHandlerQd final : public qd::CqdObject {
  public:
    explicit CZyrHandlerQd(qd::CqdConnection* connection) : CqdObject(connection) {}

    void UploadDeviceLog(const std::string& headers, std::unique_ptr<CqdD2sStreamSource> data, const std::string& upa,
                         qd::CqdRequestOptions& options) {
        GetLastErr()->Clear();
        ClearParams();
        CqdBinary headerValue;
        headerValue.SetData(headers.data(), static_cast<UI32>(headers.size()));
        CqdBinary dataValue(std::move(data));
        (void)AddParam("sHandlerId", kLogTypeText, false, kClientLogsHandlerId);
        (void)AddParam("sUpa", kLogTypeText, false, upa.c_str());
        (void)AddParam("baHeaders", kLogTypeBinary, false, &headerValue);
        (void)AddParam("baData", kLogTypeStream, true, &dataValue);
        ExecuteLimited(&options, kZyrMessageChannelObject, kZyrMessageChannelMethod);
    }
};

}  // namespace

void ZYRDeviceLogRequests::setChannelSource(ChannelSource source) {
    auto& slot = channelSourceSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.source.swap(source);
}

std::vector<DeviceLogFile> ZYRDeviceLogRequests::deviceLogFiles(const std::vector<DeviceLogChannel>& channels) {
    const std::u16string documents = folderOf(&GetDocumentsDirectory);
    const std::u16string caches = folderOf(&GetCachesDirectory) + u"/";
    std::vector<DeviceLogFile> files;
    files.push_back({u"perf", u"", documents + u"/PerfLog.txt"});
    for (const DeviceLogChannel& channel : channels) {
        if (!channel.packageName)
            continue;
        const std::u16string& package = *channel.packageName;
        const std::u16string trace = channel.traceFile.value_or(caches + package + u"_log.txt");
        files.push_back({u"sqlTrace", package, trace + u".bak"});
        files.push_back({u"sqlTrace", package, trace});
        files.push_back({u"sqlTrace", package, caches + package + u"Message_log.txt"});
    }
    files.push_back({u"qdcaLog", u"", documents + u"/WLData/qdcaLog.txt.bak"});
    files.push_back({u"qdcaLog", u"", documents + u"/WLData/qdcaLog.txt"});
    return files;
}

std::u16string ZYRDeviceLogRequests::describe(const DeviceLogFile& file, const std::u16string& applicationId,
                                              int64_t length) {
    auto json = ZYRJsonObject::getInstance();
    if (!file.packageName.empty())
        json->setString(u"packageName", file.packageName);
    json->setString(u"applicationId", applicationId);
    json->setString(u"logType", file.logType);
    const size_t slash = file.path.find_last_of(u'/');
    json->setString(u"fileName", slash == std::u16string::npos ? file.path : file.path.substr(slash + 1));
    json->setLong(u"fileLength", length);
    return json->toString();
}

bool ZYRDeviceLogRequests::sendLogToServer(qd::CqdConnection& connection, const std::string& upa,
                                           const DeviceLogFile& file) {
    std::ifstream in(platform::u8(file.path), std::ios::binary);
    if (!in)
        return false;
    try {
        const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (raw.empty())
            return false;
        // Decoded as a whole (no multi-byte character is cut) and redacted before it leaves the device.
        std::string content = platform::u8(platform::redact(platform::u16(raw)));
        const auto application = ZYRApplication::getInstance();
        const std::u16string applicationId =
            application ? application->applicationIdentifier().value_or(u"") : std::u16string();
        const std::string headers =
            platform::u8(describe(file, applicationId, static_cast<int64_t>(content.size())));
        qd::CqdRequestOptions options;
        options.setCommand(QD_CMD_SYNC_CALL);
        options.setClientTimeout(static_cast<unsigned short>(kDeviceLogUploadTimeout));
        CZyrHandlerQd server(&connection);
        server.UploadDeviceLog(headers, std::make_unique<BufferStreamSource>(std::move(content)), upa, options);
        if (CqdError* error = GetLastErr(); error->ErrorCode() != 0) {
            const char* display = error->Message();
            deviceLogLine(std::string("MessagingClient Lib Execute upload device log failed with error: ") +
                          (display != nullptr ? display : ""));
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        deviceLogLine(std::string("SendLogToServer failed.  Reason: ") + e.what());
        return false;
    }
}

bool ZYRDeviceLogRequests::handleGetDeviceLogsRequest() {
    ChannelSource source;
    {
        auto& slot = channelSourceSlot();
        std::lock_guard<std::mutex> lock(slot.mutex);
        source = slot.source;
    }
    std::vector<DeviceLogChannel> channels;
    if (source) {
        try {
            channels = source();
        } catch (const std::exception& e) {
            deviceLogLine(std::string("SendLogToServer failed.  Reason: ") + e.what());
        }
    }
    std::unique_ptr<qd::CqdConnection> connection;
    if (mclCreateConnectionFromConfig(connection) != 0 || !connection) {
        deviceLogLine("SendLogToServer failed.  Reason: no connection from the stored settings");
        return false;
    }
    if (const I32 connected = connection->Connect(); connected != 0) {
        const char* display = GetLastErr()->Message();
        const std::string why = display != nullptr && *display != '\0' ? std::string(": ") + display : std::string();
        deviceLogLine("SendLogToServer failed.  Reason: the connection to the server failed with code " +
                      std::to_string(connected) + why);
        connection->Disconnect();
        return false;
    }
    bool sent = true;
    for (const DeviceLogFile& file : deviceLogFiles(channels)) {
        // A missing or empty file is no failure: there is nothing of it to send.
        std::error_code ec;
        const bool holdsSomething = std::filesystem::file_size(platform::u8(file.path), ec) > 0 && !ec;
        if (!sendLogToServer(*connection, "", file) && holdsSomething)
            sent = false;
    }
    connection->Disconnect();
    return sent;
}

void CGetDeviceLogsQdcaObject::Run(const TCHAR* method, qd::CqdParamList& /*params*/) {
    if (method != nullptr && std::strcmp(method, "Invoke") == 0) {
        deviceLogLine("GetDeviceLogs: request from server received");
        if (!ZYRDeviceLogRequests::handleGetDeviceLogsRequest())
            deviceLogLine("GetDeviceLogs: the logs were not all sent");
        return;
    }
    deviceLogLine("GetDeviceLogs: Unknown method name received by ZyrHanlder");
}

}  // namespace objectlayer
