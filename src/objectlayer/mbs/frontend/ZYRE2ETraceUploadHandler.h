// The messaging front end's end-to-end trace upload: one business-transaction document sent as the remote call
// "Execute" of "quelm:ZYRBridge.dll:ZyrMessageChannel" under the handler id "BTXUpload", on a connection of its own
// made from the stored configuration, and the server's answer ("baData") returned as text.
//
// ZYRE2ETraceUploadHandler fills the trace service's ZYRBTXUploadHandler port; installUploadHandler() puts the
// process's instance there (the credentials the port keeps from its first getInstance() call go out as "sUpa").
//
// Threads: any thread; every upload makes its own connection and server object, and the request execution limit
// bounds how many run on the wire at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "messaging/client/CqdObject.h"
#include "objectlayer/trace/e2e/ZYRBTXUploadHandler.h"

namespace objectlayer {

inline constexpr const char* kZyrMessageChannelObject = "quelm:ZYRBridge.dll:ZyrMessageChannel";
inline constexpr const char* kZyrMessageChannelMethod = "Execute";
inline constexpr int32_t kBTXUploadTimeout = 60;           // seconds
inline constexpr uint32_t kAnswerReadPiece = 524288;       // bytes read from the answer at a time

// The server object of one upload, bound to the upload's connection.
class ZYRQdBTXUploadHandler : public qd::CqdObject {
  public:
    explicit ZYRQdBTXUploadHandler(qd::CqdConnection* connection) : CqdObject(connection) {}

    // Sends the four parameters and returns the answer's "baData" bytes, or nullopt when the answer carries none.
    // Raises MessagingClientException with the last error's code when the call fails.
    std::optional<std::vector<uint8_t>> upload(const std::vector<uint8_t>& headers, const std::vector<uint8_t>& data,
                                               const std::string& upa, qd::CqdRequestOptions& options);
};

class ZYRE2ETraceUploadHandler final : public ZYRBTXUploadHandler {
  public:
    // Installs a handler in the trace service's port (replacing any other).
    static void installUploadHandler();

    // The server's answer decoded as UTF-8 (the empty text for an empty "baData"), nullopt when it has none.
    // Raises MessagingClientException: the connection's code and "addDeviceRegistration: failed creating
    // connection" when no connection can be made, the call's code and message when the call fails.
    std::optional<std::u16string> upload(const std::vector<uint8_t>& xml) override;
};

}  // namespace objectlayer
