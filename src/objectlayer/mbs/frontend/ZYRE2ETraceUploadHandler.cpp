#include "objectlayer/mbs/frontend/ZYRE2ETraceUploadHandler.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "messaging/client/Connection.h"
#include "messaging/client/RequestOptions.h"
#include "messaging/common/CqdBinary.h"
#include "messaging/common/CqdParam.h"
#include "messaging/common/LastError.h"
#include "messaging/common/ParamWireFormat.h"
#include "objectlayer/mbs/frontend/MessagingCallbacks.h"
#include "objectlayer/mbs/frontend/MessagingClientException.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

constexpr qd::QD_DATATYPE kBtxTypeText = static_cast<qd::QD_DATATYPE>(qd::wire::QdDataType::String);
constexpr qd::QD_DATATYPE kBtxTypeBinary = static_cast<qd::QD_DATATYPE>(qd::wire::QdDataType::Binary);
constexpr qd::QD_PASSTYPE kBtxPassOut = static_cast<qd::QD_PASSTYPE>(qd::wire::QdPassType::Out);
constexpr const char* kBtxHandlerId = "BTXUpload";

// The whole value of a binary answer parameter, read in pieces.
std::vector<uint8_t> readBtxAnswer(qd::CqdParam& param) {
    CqdBinary value;
    (void)param.GetBinary(value);
    const UI32 size = value.GetSize();
    std::vector<uint8_t> bytes(size);
    value.Rewind();
    UI32 filled = 0;
    while (filled < size) {
        UI32 piece = std::min<UI32>(kAnswerReadPiece, size - filled);
        if (value.Read(bytes.data() + filled, &piece) != 0 || piece == 0)
            break;
        filled += piece;
    }
    bytes.resize(filled);
    return bytes;
}

}  // namespace

std::optional<std::vector<uint8_t>> ZYRQdBTXUploadHandler::upload(const std::vector<uint8_t>& headers,
                                                                  const std::vector<uint8_t>& data,
                                                                  const std::string& upa,
                                                                  qd::CqdRequestOptions& options) {
    GetLastErr()->Clear();
    ClearParams();
    CqdBinary headerValue;
    headerValue.SetData(headers.data(), static_cast<UI32>(headers.size()));
    CqdBinary dataValue;
    dataValue.SetData(data.data(), static_cast<UI32>(data.size()));
    (void)AddParam("sHandlerId", kBtxTypeText, false, kBtxHandlerId);
    (void)AddParam("sUpa", kBtxTypeText, false, upa.c_str());
    (void)AddParam("baHeaders", kBtxTypeBinary, false, &headerValue);
    // Sent as an input; the answer's "baData" (an output) replaces it, so a parameter still marked as input
    // afterwards means the answer carried none.
    (void)AddParam("baData", kBtxTypeBinary, false, &dataValue);
    if (GetLastErr()->ErrorCode() == 0)
        ExecuteLimited(&options, kZyrMessageChannelObject, kZyrMessageChannelMethod);
    if (CqdError* error = GetLastErr(); error->ErrorCode() != 0) {
        const char* display = error->Message();
        const std::string text =
            std::string("MessagingClient Lib Execute upload xml failed with error: ") + (display ? display : "");
        std::fprintf(stderr, "got error with code: %d message: %s\n", static_cast<int>(error->ErrorCode()),
                     text.c_str());
        throw MessagingClientException(error->ErrorCode(), platform::u16(text));
    }
    if (options.getCommand() != QD_CMD_SYNC_CALL)
        return std::nullopt;
    qd::CqdParam* answer = GetParam("baData");
    if (answer == nullptr || answer->getPassType() != kBtxPassOut)
        return std::nullopt;
    return readBtxAnswer(*answer);
}

void ZYRE2ETraceUploadHandler::installUploadHandler() {
    (void)ZYRBTXUploadHandler::install(std::make_shared<ZYRE2ETraceUploadHandler>());
}

std::optional<std::u16string> ZYRE2ETraceUploadHandler::upload(const std::vector<uint8_t>& xml) {
    std::unique_ptr<qd::CqdConnection> connection;
    const I32 created = mclCreateConnectionFromConfig(connection);
    if (created != 0)
        throw MessagingClientException(created, u"addDeviceRegistration: failed creating connection");
    // Declared after the connection so that it goes first; the connection is disconnected and destroyed on
    // every way out.
    struct Disconnect {
        qd::CqdConnection* connection;
        ~Disconnect() { connection->Disconnect(); }
    } disconnect{connection.get()};
    ZYRQdBTXUploadHandler server(connection.get());
    qd::CqdRequestOptions options;
    options.setCommand(QD_CMD_SYNC_CALL);
    options.setClientTimeout(static_cast<unsigned short>(kBTXUploadTimeout));
    options.setNoAuthRequest(false);
    const std::string upa = platform::u8(ZYRBTXUploadHandler::credentials().value_or(u""));
    (void)connection->Connect();
    if (CqdError* error = GetLastErr(); error->ErrorCode() != 0) {
        const char* message = error->Message();
        throw MessagingClientException(error->ErrorCode(), platform::u16(message != nullptr ? message : ""));
    }
    const auto answer = server.upload({}, xml, upa, options);
    if (!answer)
        return std::nullopt;
    return platform::u16(std::string(answer->begin(), answer->end()));
}

}  // namespace objectlayer
