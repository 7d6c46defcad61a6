#include "messaging/client/CqdObject.h"

#include <cstdarg>
#include <cstdio>
#include <optional>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "messaging/client/AsyncCallRouter.h"
#include "messaging/client/ClientConfigHelpers.h"
#include "messaging/client/InternalCalls.h"
#include "messaging/client/transport/HttpComm.h"
#include "messaging/client/JqdObjectLookup.h"
#include "messaging/client/ServerVersionInfo.h"
#include "messaging/common/Assert.h"
#include "messaging/common/CqdBinary.h"
#include "messaging/common/CqdDateTime.h"
#include "messaging/common/CqdParam.h"
#include "messaging/common/CqdRecordset.h"
#include "messaging/common/LastError.h"
#include "messaging/common/MessagingLog.h"
#include "messaging/common/Stream.h"
#include "messaging/common/StreamWrapper.h"
#include "messaging/common/UrlUtil.h"
#include "platform/crypto/Uuid.h"

namespace qd {
namespace {

using wire::QdDataType;
using wire::QdPassType;

constexpr const char* kDeleteRegistration = "DeleteDeviceRegistration";
constexpr const char* kTransportPath = "tm";
constexpr const char* kSourceAddress = "qd://";
constexpr const char* kTargetAddress = "qd://rmi";
constexpr const char* kRequestIdKey = "zyrid";
constexpr UI16 kParamPrecision = 4;

bool lastErrorSet() {
    return GetLastErr()->ErrorCode() != 0;
}

// The server-queue poll sends only what the server fills or the batch's request ids.
bool skippedInPoll(const CqdParam& p) {
    const auto pass = static_cast<QdPassType>(p.getPassType());
    return pass == QdPassType::In || pass == QdPassType::ObjectName || pass == QdPassType::MethodName;
}

constexpr const char* kJqdMarker = "jqd:";
constexpr const char* kJqdTransportPath = "tm2";

// Before a call: fetch the server version when it was never fetched or is older than its period. A failed refresh
// never fails the call.
void refreshStaleVersion(CqdConnection& connection) {
    ServerVersionInfo& info = ServerVersionInfo::GetInstance();
    const std::time_t last = info.GetLastRefreshTime();
    const int period = info.GetRefreshPeriod();
    if (last != 0 && !(period > 0 && std::time(nullptr) - last > period))
        return;
    QdLogf(CqdCALog::eLevel1, "execute:  refreshing stale ServerVersionInfo");
    info.RefreshVersionInfo(connection);
    CqdErr* err = GetLastErr();
    if (err->ErrorCode() == 0) {
        std::string version;
        info.GetServerVersion(version);
        QdLogf(CqdCALog::eLevel1, "got ServerVersionInfo: %s,%d", version.c_str(), info.GetQdProtocolVersion());
    } else {
        QdLogf(CqdCALog::eLevel1, "RefreshVersionInfo failed.");
        QdLogf(CqdCALog::eLevel1, "error %d native %d: %s", static_cast<int>(err->ErrorCode()),
               static_cast<int>(err->NativeErrorCode()), err->Detail() != nullptr ? err->Detail() : "");
    }
    err->Clear();
}

}  // namespace

// The request body, produced as the transport pulls it: the header sits in the memory file first, and parameters
// are encoded only when more bytes are asked for than are buffered, so a long binary is never held whole.
class CqdSendStream final : public ECMemoryFile {
  public:
    CqdSendStream(CqdObject& object, QD_COMMAND command) : object_(object), command_(command), wrapper_(this) {}
    CqdStreamWrapper& wrapper() { return wrapper_; }

    ETINT32 Read(void* buffer, ETINT32 n) override {
        QDAssertFunc(buffer != nullptr);
        if (buffer == nullptr || n <= 0)
            return 0;
        auto* out = static_cast<uint8_t*>(buffer);
        ETINT32 got = readBuffered(out, n);
        if (got == n)
            return got;
        for (;;) {
            (void)Truncate();
            CqdParamList& list = *object_.params_;
            while (index_ < list.GetParamCount() && GetLength() < n - got) {
                CqdParam* p = list.GetParamByIndex(index_);
                if (p == nullptr) {
                    QD_SET_LAST_ERR(kErrParamNotFound, nullptr, 0, nullptr);
                    return 0;
                }
                if (command_ == QD_CMD_SERVER_QUEUE_POLL && skippedInPoll(*p)) {
                    ++index_;
                    continue;
                }
                if (p->WriteToStream(&wrapper_, &state_) != 0)
                    return 0;
                if (state_ == kStreamStateDone) {
                    ++index_;
                    state_ = kStreamStateStart;
                }
            }
            if (got == 0 && GetLength() == 0 && index_ >= list.GetParamCount() && object_.LoadNextParamSet()) {
                index_ = 0;
                continue;
            }
            return got + readBuffered(out + got, n - got);
        }
    }

  private:
    // Bytes already encoded and not yet handed out.
    ETINT32 readBuffered(uint8_t* out, ETINT32 n) {
        const ETINT32 r = ECMemoryFile::Read(out, n);
        return r > 0 ? r : 0;
    }

    CqdObject& object_;
    QD_COMMAND command_ = QD_CMD_SYNC_CALL;
    UI32 index_ = 0;
    STREAM_STATE state_ = kStreamStateStart;
    CqdStreamWrapper wrapper_;
};

namespace {

// The transport's payload source over a send stream; the transport owns it, and with it the stream.
class SendStreamSource final : public TMReadFunction {
  public:
    explicit SendStreamSource(std::unique_ptr<CqdSendStream> stream) : stream_(std::move(stream)) {}
    I32 Read(UI8* buffer, I32 size) override {
        if (!stream_)
            return 0;
        if (buffer == nullptr) {
            if (size == kTMReleaseSize) {
                stream_.reset();
                return 0;
            }
            return stream_->GetLength();
        }
        return stream_->Read(buffer, size);
    }

  private:
    std::unique_ptr<CqdSendStream> stream_;
};

// The answer as a stream: each read delivers exactly what was asked or fails with 6400.
class CqdReceiveStream final : public ECStream {
  public:
    explicit CqdReceiveStream(CqdConnection& connection) : connection_(connection) {}
    ETINT32 Read(void* buffer, ETINT32 n) override {
        auto* out = static_cast<uint8_t*>(buffer);
        UI32 filled = 0;
        I32 rc = 0;
        while (rc == 0 && filled < static_cast<UI32>(n)) {
            UI32 got = 0;
            rc = connection_.ReadResponse(out + filled, static_cast<UI32>(n) - filled, &got);
            if (rc == 0 && got == 0)
                break;  // no progress: the answer has ended
            filled += got;
        }
        if (lastErrorSet())
            return 0;
        if (filled < static_cast<UI32>(n)) {
            QD_SET_LAST_ERR(kErrStreamTruncated, nullptr, 0, nullptr);
            return 0;
        }
        return n;
    }
    ETINT32 Write(const void*, ETINT32) override {
        QDAssertFunc(false);
        return 0;
    }

  private:
    CqdConnection& connection_;
};

}  // namespace

CqdObject::CqdObject(CqdConnection* connection) {
    Initialize(connection);
}

CqdObject::CqdObject(const TCHAR* server, UI16 port, const TCHAR* companyId, const TCHAR* activationCode,
                     const TCHAR* userName) {
    ownedConnection_ = std::make_unique<CqdConnection>(server, port, companyId, nullptr, activationCode, userName,
                                                       "", false, true, false);
    Initialize(ownedConnection_.get());
}

CqdObject::~CqdObject() = default;

void CqdObject::Initialize(CqdConnection* connection) {
    if (!IsQdClientLibraryStarted()) {
        // A call object before the library's start is a programming error that nothing can recover from.
        QDAssertFunc(false);
        std::exit(1);
    }
    params_ = std::make_unique<CqdParamList>(kParamPrecision);
    if (connection == nullptr) {
        QD_SET_LAST_ERR(kRmiErrNoConnection, nullptr, 0, nullptr);
        return;
    }
    connection_ = connection;
}

I32 CqdObject::Connect() {
    if (connection_ == nullptr) {
        QD_SET_LAST_ERR(kRmiErrNoConnection, nullptr, 0, nullptr);
        return kRmiErrNoConnection;
    }
    return connection_->Connect();
}

void CqdObject::Disconnect() {
    if (connection_ != nullptr)
        connection_->Disconnect();
}

CqdParam* CqdObject::AddParam(const TCHAR* name, QD_DATATYPE type, bool output, const void* value) {
    CqdParam* p = params_->AddNew();
    if (p == nullptr)
        return nullptr;
    p->setName(name);
    p->setDataType(type);
    p->setPassType(static_cast<QD_PASSTYPE>(output ? QdPassType::Out : QdPassType::In));
    if (value == nullptr) {
        p->SetEmpty();
        return p;
    }
    switch (static_cast<QdDataType>(type)) {
        case QdDataType::String: (void)p->SetString(static_cast<const TCHAR*>(value)); break;
        case QdDataType::Bool: (void)p->SetBool(*static_cast<const bool*>(value)); break;
        case QdDataType::Int32Type3: (void)p->SetType3Value(*static_cast<const I32*>(value)); break;
        case QdDataType::Int64Type4: (void)p->SetType4Value(*static_cast<const I64*>(value)); break;
        case QdDataType::Long: (void)p->SetLong(*static_cast<const I32*>(value)); break;
        case QdDataType::Short: (void)p->SetShort(*static_cast<const I16*>(value)); break;
        case QdDataType::UInt32Type9: (void)p->SetType9Value(*static_cast<const UI32*>(value)); break;
        case QdDataType::UShort: (void)p->SetUShort(*static_cast<const UI16*>(value)); break;
        case QdDataType::DateTime: (void)p->SetDateTime(*static_cast<const CqdDateTime*>(value)); break;
        case QdDataType::Int64Type19: (void)p->SetType19Value(*static_cast<const I64*>(value)); break;
        case QdDataType::Recordset:
            (void)p->SetRecordset(const_cast<CqdRecordset*>(static_cast<const CqdRecordset*>(value)), false);
            p->setDataType(type);
            break;
        case QdDataType::Binary: {
            // A stream is taken over (its content is sent in pieces); plain bytes are copied.
            auto* binary = const_cast<CqdBinary*>(static_cast<const CqdBinary*>(value));
            if (binary->IsStream())
                (void)p->SetBinaryStream(binary->DetachStream());
            else
                (void)p->SetBinary(binary->GetData(), binary->GetSize());
            break;
        }
        case QdDataType::D2sStream: {
            auto* binary = const_cast<CqdBinary*>(static_cast<const CqdBinary*>(value));
            if (!binary->HasStreamSource()) {
                QD_SET_LAST_ERR(kErrNullStream, nullptr, 0, nullptr);
                break;
            }
            (void)p->SetD2sStream(binary->DetachStreamSource());
            break;
        }
        default: QD_SET_LAST_ERR(kErrUnknownDataType2, nullptr, 0, nullptr); break;
    }
    return p;
}

UI32 CqdObject::GetParamCount(bool outputOnly) const {
    return params_->GetParamCount(outputOnly);
}
CqdParam* CqdObject::GetParamByIndex(unsigned long index) {
    return params_->GetParamByIndex(static_cast<UI32>(index));
}
CqdParam* CqdObject::GetParam(const char* name) {
    return params_->GetParam(name);
}
CqdParam* CqdObject::GetReturnParam() const {
    return params_->getReturnParam();
}
void CqdObject::ClearParams() {
    params_->Clear();
}

I32 CqdObject::responseType() const {
    UI16 type = 0;
    std::memcpy(&type, responseHeader_.data() + 4, sizeof(type));
    return type;
}

void CqdObject::clearResponseState() {
    responseHeader_.fill(0);
    paramsRead_ = 0;
}

bool CqdObject::HasMoreResponseParams() const {
    return responseParamCount() != 0 && paramsRead_ < responseParamCount();
}

I32 CqdObject::StreamHeader(void* wrapperPtr, void*, CqdRequestOptions* options, const TCHAR* objectName,
                            const TCHAR* methodName) {
    auto& out = *static_cast<CqdStreamWrapper*>(wrapperPtr);
    const size_t objectLength = objectName != nullptr ? std::strlen(objectName) : 0;
    const size_t methodLength = methodName != nullptr ? std::strlen(methodName) : 0;
    const QD_COMMAND command = options != nullptr ? options->getCommand() : QD_CMD_SYNC_CALL;
    UI8 flags = 0;
    UI16 headerLength = static_cast<UI16>(kRequestHeaderBytes + objectLength + methodLength);
    if (hasObjectHandle_) {
        flags |= kRequestFlagHandle;
        headerLength = static_cast<UI16>(headerLength + kObjectHandleBytes);
    }
    if (streamCookie_ != 0) {
        flags |= kRequestFlagCookie;
        headerLength = static_cast<UI16>(headerLength + sizeof(UI32));
    }
    const UI32 count = command == QD_CMD_SERVER_QUEUE_POLL ? batchedParamCount_ : params_->GetParamCount();
    UI8 header[kRequestHeaderBytes] = {};
    const UI16 commandField = static_cast<UI16>(command);
    const UI16 marker = kRequestHeaderMarker;
    const UI16 codePage = GetRequestCodePage();
    header[0] = kRequestHeaderKind;
    header[2] = flags;
    std::memcpy(header + 3, &headerLength, 2);
    std::memcpy(header + 5, &commandField, 2);
    std::memcpy(header + 11, &marker, 2);
    std::memcpy(header + 13, &codePage, 2);
    header[15] = static_cast<UI8>(count & 0xFFu);
    header[16] = static_cast<UI8>(objectLength);
    header[17] = static_cast<UI8>(methodLength);
    if (I32 rc = out.WriteRequestHeader(header); rc != 0)
        return rc;
    if (objectLength != 0)
        if (I32 rc = out.WriteRaw(objectName, static_cast<I32>(objectLength)); rc != 0)
            return rc;
    if (methodLength != 0)
        if (I32 rc = out.WriteRaw(methodName, static_cast<I32>(methodLength)); rc != 0)
            return rc;
    if (hasObjectHandle_)
        if (I32 rc = out.WriteRaw(objectHandle_.data(), static_cast<I32>(kObjectHandleBytes)); rc != 0)
            return rc;
    if (streamCookie_ != 0) {
        if (I32 rc = out.WriteU32(streamCookie_); rc != 0)
            return rc;
        streamCookie_ = 0;
    }
    return 0;
}

void CqdObject::ParseStreamedResponse(CqdRequestOptions* options, I32* responseTypeOut) {
    if (connection_ == nullptr) {
        QD_SET_LAST_ERR(kRmiErrNoConnection, nullptr, 0, nullptr);
        return;
    }
    CqdReceiveStream stream(*connection_);
    CqdStreamWrapper in(&stream);
    I32 type = options != nullptr ? static_cast<I32>(options->getCommand()) : static_cast<I32>(QD_CMD_SYNC_CALL);
    bool ok = true;
    if (paramsRead_ == responseParamCount()) {
        ok = in.ReadResponseHeader(responseHeader_.data()) == 0;
        if (ok) {
            type = responseType();
            paramsRead_ = 0;
            if (type == kResponseError || responseParamCount() == 0)
                params_->Clear();
            if (responseHeader_[1] & kResponseFlagHandle) {
                ok = in.ReadRaw(objectHandle_.data(), static_cast<I32>(kObjectHandleBytes)) == 0;
                hasObjectHandle_ = hasObjectHandle_ || ok;
            }
        }
    } else {
        type = responseType();
        params_->Clear();
    }
    if (ok && responseParamCount() > paramsRead_) {
        params_->setAssociatedConnection(connection_);
        if (params_->ReadFromStream(&in, responseParamCount() - paramsRead_, type) == 0)
            paramsRead_ += type == kResponseResult ? responseParamCount() - paramsRead_ : params_->GetParamCount();
    }
    if (responseTypeOut != nullptr)
        *responseTypeOut = type;
    if (lastErrorSet()) {
        clearResponseState();
        QdLogf(CqdCALog::eLevel1, "CqdObject::ParseStreamedResponse: CancelRequest: Error: %d",
               static_cast<int>(GetLastErr()->ErrorCode()));
        (void)connection_->CancelRequest();
    }
}

void CqdObject::copyErrorAnswer() {
    // Looked up in this order; a missing field leaves 1304 in the code until a later field overwrites it.
    I32 code = 0;
    I32 native = 0;
    std::optional<std::string> message;
    std::optional<std::string> detail;
    std::optional<std::string> source;
    const auto text = [this](const char* name) -> std::optional<std::string> {
        CqdParam* p = params_->GetParam(name);
        if (p == nullptr)
            return std::nullopt;
        CqdString value("");
        (void)p->GetString(value);
        return value.value();
    };
    bool missing = false;
    if (CqdParam* p = params_->GetParam("EC"))
        code = static_cast<I32>(p->GetInt64());
    else
        missing = true;
    if (CqdParam* p = params_->GetParam("NEC"))
        native = static_cast<I32>(p->GetInt64());
    else
        missing = true;
    message = text("MSG");
    detail = text("DET");
    source = text("SRC");
    missing = missing || !message || !detail || !source;
    CqdErr* err = GetLastErr();
    err->Clear();
    err->SetErrorCode(code != 0 ? code : (missing ? kErrParamNotFound : code));
    err->SetNativeErrorCode(native);
    if (message)
        err->SetMessage(message->c_str());
    if (detail)
        err->SetDetail(detail->c_str());
    if (source)
        err->SetSource(source->c_str(), -1);
}

void CqdObject::executeSync(CqdRequestOptions& options, const std::string& objectName, const std::string& methodName,
                            bool deletingRegistration) {
    connection_->SetClientTimeout(options.getClientTimeout());
    if (lastErrorSet())
        return;
    auto stream = std::make_unique<CqdSendStream>(*this, options.getCommand());
    if (StreamHeader(&stream->wrapper(), nullptr, &options, objectName.c_str(), methodName.c_str()) != 0)
        return;
    std::string url = kTargetAddress;
    if (options.isZyrRequestIdSet()) {
        url += "?";
        url += kRequestIdKey;
        url += "=";
        url += UrlEscape(options.getZyrRequestId().value().c_str());
    }
    if (connection_->SendRequest(transportPath_.c_str(), kSourceAddress, url.c_str(),
                                 std::make_unique<SendStreamSource>(std::move(stream)), &options) != 0)
        return;
    clearResponseState();
    if (const I32 rc = connection_->WaitForResponse(); rc != 0) {
        if (deletingRegistration && rc == kRmiErrSessionFailed)
            QD_SET_LAST_ERR(kRmiErrBadRegistration, nullptr, 0, nullptr);
        return;
    }
    if (options.getCommand() == QD_CMD_SYNC_CALL_NO_BODY)
        return;
    if (options.getCommand() == QD_CMD_SERVER_QUEUE_POLL)
        params_->Clear();
    I32 type = 0;
    ParseStreamedResponse(&options, &type);
    if (lastErrorSet())
        return;
    if (type == kResponseError)
        copyErrorAnswer();
    else if (type != kResponseResult && type != kResponseServerRequests)
        QD_SET_LAST_ERR(kRmiErrUnknownResponse, nullptr, 0, nullptr);
}

void CqdObject::Execute(CqdRequestOptions* options, const TCHAR* objectNameIn, const TCHAR* methodNameIn) {
    transportPath_ = kTransportPath;
    std::string objectName = objectNameIn != nullptr ? objectNameIn : "";
    std::string methodName = methodNameIn != nullptr ? methodNameIn : "";
    const bool deletingRegistration = methodName == kDeleteRegistration;
    QdLogf(CqdCALog::eLevel1, "CqdObject::Execute: %s:%s", objectName.c_str(), methodName.c_str());
    CqdRequestOptions defaults;
    CqdRequestOptions& opts = options != nullptr ? *options : defaults;
    if (opts.getCommand() != QD_CMD_ASYNC_CALL && connection_ != nullptr)
        refreshStaleVersion(*connection_);
    if (ServerVersionInfo::GetInstance().IsServerCapableOf("jqd")) {
        QdLogf(CqdCALog::eLevel4, "CqdObject::Execute connecting to Jqd channel capable server");
        CqdString method(methodName);
        CqdString object(objectName);
        if (JqdObjectLookup::GetInstance().Lookup(method, object)) {
            QdLogf(CqdCALog::eLevel1, "CqdObject::Execute:  Switching object call from '%s' to '%s' ",
                   objectName.c_str(), object.value().c_str());
            methodName = method.value();
            objectName = object.value();
        }
    }
    if (const size_t jqd = objectName.find(kJqdMarker); jqd != std::string::npos) {
        transportPath_ = std::string(kJqdTransportPath) + "/" + DeviceIdSuffix().value() + "/" +
                         objectName.substr(jqd + std::strlen(kJqdMarker));
        opts.setJqdRequest(true);
    }
    if (connection_ == nullptr) {
        QD_SET_LAST_ERR(kRmiErrNoConnection, nullptr, 0, nullptr);
    } else if (methodName.size() > kMaxMethodNameBytes) {
        QD_SET_LAST_ERR(kRmiErrMethodTooLong, nullptr, 0, nullptr);
    } else if (opts.getCommand() == QD_CMD_ASYNC_CALL) {
        queueAsync(opts, objectName, methodName);
    } else {
        executeSync(opts, objectName, methodName, deletingRegistration);
        // A cancel still pending here came while the answer was read, or after it: a failure it caused is the
        // cancel; an answered call stays answered. Either way the cancel is used up with this request.
        if (connection_->ClearUserCancel() && lastErrorSet() && GetLastErr()->ErrorCode() != kRmiErrCancelled)
            QD_SET_LAST_ERR(kRmiErrCancelled, nullptr, 0, nullptr);
    }
    if (lastErrorSet()) {
        const I32 code = GetLastErr()->ErrorCode();
        QdLogf(CqdCALog::eLevel1, "CqdObject::Execute: CancelRequest: Error: %d", static_cast<int>(code));
        if (connection_ != nullptr)
            (void)connection_->CancelRequest();
        if (code == kRmiErrOldKey) {
            (void)SetServerPublicKeyProperty("", nullptr);
            (void)SetServerAuthKeyProperty("", nullptr);
            QD_SET_LAST_ERR(kRmiErrOldKey, nullptr, 0, nullptr);
        }
    }
}

void CqdObject::ExecuteLimited(CqdRequestOptions* options, const TCHAR* objectName, const TCHAR* methodName) {
    httpCommExecWait();
    Execute(options, objectName, methodName);
    httpCommExecSignal();
}

void CqdObject::queueAsync(CqdRequestOptions& options, const std::string& objectName, const std::string& methodName) {
    const AsyncCallRouter router = GetAsyncCallRouter();
    if (router == nullptr) {
        QD_SET_LAST_ERR(kRmiErrNoQdcaClient, nullptr, 0, nullptr);
        return;
    }
    HandleD2sStreaming(options);
    if (lastErrorSet())
        return;
    const long id = router(options.getQdcaClient(), objectName.c_str(), methodName.c_str(),
                           options.getClientTimeout(), params_.get(), options.getAsyncObjectName().value().c_str());
    if (id != 0)
        options.setRequestHandle(id);
}

namespace {

// A GUID as 32 hexadecimal digits, without dashes; empty when the random source fails.
std::string newStreamGuid() {
    const auto text = platform::crypto::randomUuidString();
    if (!text)
        return {};
    std::string guid;
    for (char c : *text)
        if (c != '-')
            guid += c;
    return guid;
}

// Fills `buffer` from `source` until it is full or a read gives nothing more.
size_t fillFragment(CqdD2sStreamSource& source, std::vector<uint8_t>& buffer) {
    size_t filled = 0;
    while (filled < buffer.size()) {
        const I32 got = source.Read(buffer.data() + filled, static_cast<I32>(buffer.size() - filled));
        if (got <= 0)
            break;
        filled += static_cast<size_t>(got);
    }
    return filled;
}

}  // namespace

void CqdObject::HandleD2sStreaming(CqdRequestOptions& options) {
    if (options.getCommand() != QD_CMD_ASYNC_CALL)
        return;
    const char* internalObject = options.isJqdRequest() ? kJqdInternalObject : kInternalObject;
    for (UI32 i = 0; i < params_->GetParamCount(); ++i) {
        CqdParam* param = params_->GetParamByIndex(i);
        if (param == nullptr || param->getDataType() != static_cast<QD_DATATYPE>(QdDataType::D2sStream))
            continue;
        const std::string guid = newStreamGuid();
        std::unique_ptr<CqdD2sStreamSource> source = param->DetachD2sStream();
        if (guid.empty() || source == nullptr) {
            QD_SET_LAST_ERR(kRmiErrBadStreamParam, nullptr, 0, nullptr);
            return;
        }
        std::vector<uint8_t> buffer(kD2sFragmentBytes);
        size_t filled = fillFragment(*source, buffer);
        if (filled < buffer.size()) {
            // Short content goes inline; a later stream parameter is handled the same way.
            (void)param->SetBinary(buffer.data(), static_cast<UI32>(filled));
            continue;
        }
        UI32 sequence = 1;
        UI32 fragments = 0;
        uint64_t total = 0;
        while (filled > 0) {
            total += filled;
            GetLastErr()->Clear();
            CqdObject fragment(connection_);
            CqdBinary data;
            data.SetData(buffer.data(), static_cast<UI32>(filled));
            (void)fragment.AddParam("Data", static_cast<QD_DATATYPE>(QdDataType::Binary), false, &data);
            (void)fragment.AddParam("SeqNum", static_cast<QD_DATATYPE>(QdDataType::UInt32Type9), false, &sequence);
            (void)fragment.AddParam("GUID", static_cast<QD_DATATYPE>(QdDataType::String), false, guid.c_str());
            CqdRequestOptions fragmentOptions;
            CopyRequestOptions(&options, &fragmentOptions);
            if (!lastErrorSet())
                fragment.Execute(&fragmentOptions, internalObject, kSaveD2sDataMethod);
            if (lastErrorSet())
                break;
            ++fragments;
            ++sequence;
            filled = fillFragment(*source, buffer);
        }
        if (lastErrorSet()) {
            const I32 code = GetLastErr()->ErrorCode();
            QdLogf(CqdCALog::eLevel4, "CqdObject::HandleD2sStreaming: ERROR fragment:%lu error:%lu",
                   static_cast<unsigned long>(fragments), static_cast<unsigned long>(code));
            return;
        }
        QdLogf(CqdCALog::eLevel4, "CqdObject::HandleD2sStreaming: fragments:%lu size:%lu",
               static_cast<unsigned long>(fragments), static_cast<unsigned long>(total));
        const std::string reference = guid + "^" + std::to_string(total);
        (void)param->SetFragmentGuid(reference.c_str());
    }
}

}  // namespace qd
