#include "objectlayer/mbs/application/ZYROCHandler.h"

#include <climits>
#include <map>
#include <new>
#include <ostream>

#include "messaging/client/Connection.h"
#include "messaging/client/CqdObject.h"
#include "messaging/client/CqdcaObject.h"
#include "messaging/client/RequestOptions.h"
#include "messaging/client/queues/CqdcaAsyncResponse.h"
#include "messaging/common/CqdBinary.h"
#include "messaging/common/LastError.h"
#include "messaging/common/MessagingLog.h"
#include "objectlayer/db/ZYRMBOReplayStream.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/mbs/MessagingClientLib.h"
#include "objectlayer/mbs/ZYRApplication.h"
#include "objectlayer/mbs/ZYRConnectionProperties.h"
#include "objectlayer/mbs/application/ZYRQdBinaryStreamReader.h"
#include "objectlayer/mbs/application/ZYRServerMessageDispatch.h"
#include "objectlayer/mbs/frontend/MessagingCallbacks.h"
#include "objectlayer/mbs/frontend/MessagingClientFrontEnd.h"
#include "objectlayer/util/ZYRBase64Encoding.h"
#include "objectlayer/vault/ZYRLoginCredentials.h"
#include "platform/core/Exception.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"

namespace objectlayer {

namespace {

constexpr const char* kBridgeObject = "quelm:ZYRBridge.dll:ZYRBridge";
constexpr const char* kMessageFromClient = "MessageFromClient";
constexpr const char* kChannelObject = "quelm:ZYRBridge.dll:ZyrMessageChannel";
constexpr unsigned short kDownloadTimeout = 300;  // seconds
constexpr const char* kAsyncResponseName = "ZYRAsyncResponse";
constexpr unsigned short kCallTimeout = 60;  // seconds
constexpr int32_t kFinalErrorFirst = 1000;
constexpr int32_t kFinalErrorEnd = 1300;
constexpr UI32 kLogLevelInfo = 4;

// The request object of the object layer's own server calls.
class CZyrHandlerQd final : public qd::CqdObject {
  public:
    explicit CZyrHandlerQd(qd::CqdConnection* connection) : CqdObject(connection) {}

    int32_t callForServer(const std::string& headers, const std::optional<std::string>& data,
                          std::shared_ptr<ZYRMBOReplayStream> stream, uint32_t length, bool synchronous) {
        GetLastErr()->Clear();
        qd::CqdRequestOptions options;
        if (!synchronous) {
            options.setAsyncObjectName(kAsyncResponseName);
            options.setCommand(QD_CMD_ASYNC_CALL);
        }
        options.setClientTimeout(kCallTimeout);
        ClearParams();
        (void)AddParam("Header", static_cast<qd::QD_DATATYPE>(qd::wire::QdDataType::String), false, headers.c_str());
        if (stream) {
            CqdBinary body(std::make_unique<ZYRQdBinaryStreamReader>(std::move(stream)));
            (void)AddParam("Data", static_cast<qd::QD_DATATYPE>(qd::wire::QdDataType::D2sStream), false, &body);
        } else {
            CqdBinary body;
            body.CreateMemoryStream();
            if (data && length > 0)
                (void)body.Write(data->data(), static_cast<I32>(std::min<size_t>(length, data->size())));
            (void)AddParam("Data", static_cast<qd::QD_DATATYPE>(qd::wire::QdDataType::Binary), false, &body);
        }
        if (GetLastErr()->ErrorCode() != 0)
            return GetLastErr()->ErrorCode();
        ExecuteLimited(&options, kBridgeObject, kMessageFromClient);
        const int32_t code = GetLastErr()->ErrorCode();
        const std::string id = std::to_string(options.getRequestHandle()).substr(0, 15);
        ZYROCHandler::logToQdca(u"Outgoing message enqueued with request ID = ", platform::u16(id));
        return code;
    }

    void downloadMetadataContainer(const std::optional<std::u16string>& name, std::ostream* out,
                                   std::u16string& errorText) {
        if (out == nullptr) {
            errorText = u"Null stream parameter error";
            return;
        }
        if (!out->good()) {
            errorText = u"stream not ready";
            return;
        }
        std::shared_ptr<ZYRLoginCredentials> login;
        if (const auto application = ZYRApplication::getInstance())
            if (const auto properties = application->connectionProperties())
                login = properties->loginCredentials();
        if (!login || !login->username()) {
            errorText = u"user name not set";
            return;
        }
        if (!login->password()) {
            errorText = u"password not set";
            return;
        }
        qd::CqdRequestOptions options;
        options.setClientTimeout(kDownloadTimeout);
        GetLastErr()->Clear();
        ClearParams();
        const std::string upa = platform::u8(*login->username() + u":" + *login->password());
        const std::string upaText =
            platform::u8(ZYRBase64Encoding::encode(std::vector<uint8_t>(upa.begin(), upa.end())));
        auto headers = ZYRJsonObject::getInstance();
        if (name)
            headers->setString(u"mdc", *name);
        const std::string headerText = platform::u8(headers->toString());
        CqdBinary headerBytes;
        headerBytes.SetData(headerText.data(), static_cast<UI32>(headerText.size()));
        CqdBinary empty;
        const auto string = static_cast<qd::QD_DATATYPE>(qd::wire::QdDataType::String);
        const auto binary = static_cast<qd::QD_DATATYPE>(qd::wire::QdDataType::Binary);
        (void)AddParam("sHandlerId", string, false, "MetadataContainer");
        (void)AddParam("sUpa", string, true, upaText.c_str());
        (void)AddParam("baHeaders", binary, true, &headerBytes);
        (void)AddParam("baData", binary, true, &empty);
        ExecuteLimited(&options, kChannelObject, "Execute");
        if (GetLastErr()->ErrorCode() != 0) {
            qd::CqdString display("");
            GetLastErr()->GetDisplayString(display);
            errorText = platform::u16(display.c_str());
            return;
        }
        qd::CqdParam* data = GetParam("baData");
        if (data == nullptr) {
            errorText = u"No data from server";
            return;
        }
        CqdBinary received;
        (void)data->GetBinary(received);
        const std::vector<uint8_t> bytes = ZYROCHandler::content_from_qdbinary(received);
        out->write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out->flush();
        errorText = out->good() ? u"" : u"Output stream write error";
    }
};

// Server-callable object "ZYR".
class CZyrHandlerQdca final : public qd::CqdcaObject {
  public:
    CZyrHandlerQdca() : CqdcaObject("ZYR") {}
    void Run(const TCHAR* method, qd::CqdParamList& params) override;
};

// Asynchronous response "ZYRAsyncResponse": the retry delay of each queued request.
class CZyrHandlerQdcaAsyncResponse final : public qd::CqdcaAsyncResponse {
  public:
    CZyrHandlerQdcaAsyncResponse() : CqdcaAsyncResponse(kAsyncResponseName) {}
    void Response(I32 requestId, CqdError* error, const TCHAR*, qd::CqdParamList*) override {
        setRetryRequestDelay(ZYROCHandler::asyncResponse(requestId, error != nullptr ? error->ErrorCode() : 0));
    }
};

struct RetryEntry {
    int32_t delay = 0;
    double lastHeard = 0;
};

struct HandlerState {
    std::recursive_mutex lock;
    // guarded by lock
    std::unique_ptr<qd::CqdConnection> connection;
    std::unique_ptr<CZyrHandlerQd> handler;
    bool registered = false;

    // Created once, never destroyed: the messaging client keeps pointers to them.
    CZyrHandlerQdca* messageObject = nullptr;
    CZyrHandlerQdcaAsyncResponse* asyncResponse = nullptr;

    std::mutex retryMutex;
    std::map<int32_t, RetryEntry> retries;   // guarded by retryMutex
    const platform::Clock* clock = nullptr;  // guarded by retryMutex

    std::atomic<uint32_t> maxBodyBytes{ZYROCHandler::kDefaultMaxBodyBytes};
    std::atomic<uint32_t> maxSecFileBytes{ZYROCHandler::kDefaultMaxSecFileBytes};
};

HandlerState& state() {
    static HandlerState* s = [] {
        static HandlerState instance;
        instance.messageObject = new CZyrHandlerQdca();               // NOLINT: lives for the process
        instance.asyncResponse = new CZyrHandlerQdcaAsyncResponse();  // NOLINT: lives for the process
        return &instance;
    }();
    return *s;
}

// The handler first: it is bound to the connection. Called with s.lock held.
void dropConnection(HandlerState& s) {
    s.handler.reset();
    if (s.connection) {
        s.connection->Disconnect();
        s.connection.reset();
    }
    s.registered = false;
}

std::u16string textParam(qd::CqdParam* param) {
    qd::CqdString text("");
    if (param != nullptr)
        (void)param->GetString(text);
    return platform::u16(text.c_str());
}

void runMessage(qd::CqdParamList& params) {
    qd::CqdParam* header = params.GetParam("Header", true);
    std::optional<std::u16string> headerText;
    if (header != nullptr)
        headerText = textParam(header);
    qd::CqdParam* data = params.GetParam("Data", true);
    if (data == nullptr)
        return;
    CqdBinary body;
    (void)data->GetBinary(body);
    const bool materialized = body.IsMaterialized();
    const uint32_t size = body.GetSize();
    if (!zyrDispatchServerMessage(headerText, &body, size))
        zyrSetProcessingError("ZYRObj Client Error");
    if (!materialized)
        body.ReleaseCookie();
}

void runPutSecFile(qd::CqdParamList& params) {
    if (const auto client = MessagingClientLib::getInstance())
        client->log(u"PutSecFile from server received", static_cast<int32_t>(kLogLevelInfo));
    struct Named {
        const char* name;
        const char* missing;
    };
    static constexpr Named kParams[] = {
        {"FileType", "Error in PutSecFile, FileType missing"},
        {"FileOffset", "Error in PutSecFile, FileOffset missing"},
        {"FileSize", "Error in PutSecFile, FileSize missing"},
        {"FileData", "Error in PutSecFile, FileData missing"},
    };
    qd::CqdParam* found[4] = {};
    bool missing = false;
    for (size_t i = 0; i < 4; ++i) {
        found[i] = params.GetParam(kParams[i].name, true);
        if (found[i] == nullptr) {
            missing = true;
            (void)QdLog(kParams[i].missing, 1);
        }
    }
    if (missing)
        return;
    const std::u16string type = textParam(found[0]);
    // Any integer type is taken; a value outside 32 bits is refused as a negative one.
    const auto int32Of = [](qd::CqdParam* param) {
        const I64 value = param->GetInt64();
        return value < 0 || value > INT32_MAX ? int32_t{-1} : static_cast<int32_t>(value);
    };
    const int32_t offset = int32Of(found[1]);
    const int32_t size = int32Of(found[2]);
    CqdBinary data;
    (void)found[3]->GetBinary(data);
    const bool materialized = data.IsMaterialized();
    GetLastErr()->Clear();
    if (!ZYROCHandler::secFileProcess(type, offset, data, size, data.GetSize()))
        zyrSetProcessingError("PutSecFile Error");
    if (!materialized)
        data.ReleaseCookie();
}

void CZyrHandlerQdca::Run(const TCHAR* method, qd::CqdParamList& params) {
    const std::string name = method != nullptr ? method : "";
    if (name == "Message")
        runMessage(params);
    else if (name == "PutSecFile")
        runPutSecFile(params);
}

}  // namespace

void zyrSetProcessingError(const char* detail) {
    SetLastErr(ZYROCHandler::kErrMessageProcessing, "ZYRHandler", 0, detail, 0, true, "Error in message processing");
}

std::recursive_mutex& ZYROCHandler::lock() {
    return state().lock;
}

void ZYROCHandler::initialize_handler() {
    HandlerState& s = state();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    dropConnection(s);
    std::unique_ptr<qd::CqdConnection> connection;
    const I32 created = mclCreateConnectionFromConfig(connection);
    if (created != 0)
        MessagingClientFrontEnd::throwMessagingClientException(created,
                                                               u"addDeviceRegistration: failed creating connection");
    s.registered = false;
    s.connection = std::move(connection);
    auto handler = std::make_unique<CZyrHandlerQd>(s.connection.get());
    mclRegisterQdcaObject(s.messageObject);
    mclRegisterQdcaAsyncResponse(s.asyncResponse);
    s.registered = true;
    s.handler = std::move(handler);
}

int32_t ZYROCHandler::callForServer(const std::string& headers, const std::optional<std::string>& data,
                                    std::shared_ptr<ZYRMBOReplayStream> stream, uint32_t length) {
    HandlerState& s = state();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (!s.handler)
        return kErrNoHandler;
    return s.handler->callForServer(headers, data, std::move(stream), length, false);
}

void ZYROCHandler::pingMessagingServer() {
    HandlerState& s = state();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    initialize_handler();
    (void)s.connection->Connect();
    auto headers = ZYRJsonObject::getInstance();
    headers->setString(u"method", u"pingMessagingServer");
    const std::string body = platform::u8(ZYRJsonObject::getInstance()->toString());
    const int32_t code = s.handler->callForServer(platform::u8(headers->toString()), body, nullptr,
                                                  static_cast<uint32_t>(body.size()), true);
    if (code != 0)
        MessagingClientFrontEnd::throwMessagingClientException(code, u"");
}

bool ZYROCHandler::downloadMetadataContainer(const std::optional<std::u16string>& name, std::ostream* out,
                                             std::u16string& errorText) {
    HandlerState& s = state();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (!s.handler)
        initialize_handler();
    (void)s.connection->Connect();
    try {
        s.handler->downloadMetadataContainer(name, out, errorText);
    } catch (const std::exception& e) {
        const auto* p = dynamic_cast<const platform::Exception*>(&e);
        errorText = p ? p->name() + u": " + p->reason().value_or(u"") : platform::u16(e.what());
    }
    if (!errorText.empty())
        logToQdca(u"Customization resource download failed", errorText);
    return errorText.empty();
}

std::vector<uint8_t> ZYROCHandler::content_from_qdbinary(CqdBinary& binary) {
    const uint32_t size = binary.GetSize();
    if (size > maxBodyBytes())
        MessagingClientFrontEnd::throwMessagingClientException(kErrBufferMemory, u"failed to allocate buffer memory.");
    std::vector<uint8_t> out;
    try {
        out.resize(size);
    } catch (const std::bad_alloc&) {
        MessagingClientFrontEnd::throwMessagingClientException(kErrBufferMemory, u"failed to allocate buffer memory.");
    }
    binary.Rewind();
    uint32_t filled = 0;
    while (filled < size) {
        UI32 piece = std::min(kCopyPieceBytes, size - filled);
        if (binary.Read(out.data() + filled, &piece) != 0 || piece == 0)
            break;
        filled += piece;
    }
    out.resize(filled);
    return out;
}

void ZYROCHandler::logToQdca(const std::u16string& label, const std::optional<std::u16string>& data) {
    std::u16string line = label + u": ";
    if (!data)
        line += u"(null)";
    else if (data->empty())
        line += u"(empty string)";
    else
        line += *data;
    if (auto client = MessagingClientLib::getInstance())
        client->log(line, static_cast<int32_t>(kLogLevelInfo));
}

void ZYROCHandler::setMaxBodyBytes(uint32_t bytes) {
    state().maxBodyBytes.store(bytes);
}
uint32_t ZYROCHandler::maxBodyBytes() {
    return state().maxBodyBytes.load();
}
void ZYROCHandler::setMaxSecFileBytes(uint32_t bytes) {
    state().maxSecFileBytes.store(bytes);
}
uint32_t ZYROCHandler::maxSecFileBytes() {
    return state().maxSecFileBytes.load();
}

void ZYROCHandler::setClock(const platform::Clock* clock) {
    HandlerState& s = state();
    std::lock_guard<std::mutex> guard(s.retryMutex);
    s.clock = clock;
    s.retries.clear();
}

long ZYROCHandler::asyncResponse(int32_t requestId, int32_t errorCode) {
    HandlerState& s = state();
    std::lock_guard<std::mutex> guard(s.retryMutex);
    const platform::Clock& clock = s.clock != nullptr ? *s.clock : platform::Clock::system();
    const double now = static_cast<double>(clock.monotonicNanoseconds()) / 1e9;
    for (auto it = s.retries.begin(); it != s.retries.end();)
        it = now - it->second.lastHeard > kForgetAfter ? s.retries.erase(it) : std::next(it);
    if (errorCode == 0) {
        s.retries.erase(requestId);
        return 0;
    }
    if (errorCode >= kFinalErrorFirst && errorCode < kFinalErrorEnd) {
        s.retries.erase(requestId);
        const std::u16string text = u"ReqID: " + platform::u16(std::to_string(requestId)) + u", Error: " +
                                    platform::u16(std::to_string(errorCode));
        logToQdca(u"CZyrHandlerQdcaAsyncResponse::Response: ZYR request failed, will not retry", text);
        return qd::kNoRetry;
    }
    RetryEntry& entry = s.retries[requestId];
    entry.delay = entry.delay == 0 ? kFirstRetryDelay : std::min(entry.delay * 2, kMaxRetryDelay);
    entry.lastHeard = now;
    return entry.delay;
}

size_t ZYROCHandler::trackedRequestsForTesting() {
    HandlerState& s = state();
    std::lock_guard<std::mutex> guard(s.retryMutex);
    return s.retries.size();
}

void ZYROCHandler::forgetForTesting() {
    HandlerState& s = state();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    dropConnection(s);
}

}  // namespace objectlayer
