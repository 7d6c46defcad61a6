// ZYROCHandler: the object layer's own endpoint on the messaging connection.
//
// Sending: one connection of its own (made from the stored client configuration by initialize_handler) through
// which object-layer messages are queued for the server ("MessageFromClient" on "quelm:ZYRBridge.dll:ZYRBridge",
// answered through the asynchronous response "ZYRAsyncResponse") and the registration ping is made.
//
// Receiving: the server-callable object "ZYR" takes "Message" requests (handed to zyrDispatchServerMessage) and
// "PutSecFile" requests (the security files). Both report a failure to the server as the last error 29999.
//
// Security files: the trusted certificates and the end-to-end key, stored in the Documents folder as
// "<application id with '_' for '.'>_<type>.crt" (".key" for "e2eeKey"). A file type from the server names a file
// only when it is 1 to 64 letters, digits, '_' or '-'; chunks are written at their offset (offset 0 starts the
// file, a gap or a chunk past the announced size is refused) and the file is announced only when its last chunk
// has made it exactly the announced size.
//
// Threads: any. lock() is the one lock that serialises the connection start and stop, the ping, every package
// channel's send and the replacement of the connection; Run and the asynchronous response run on the messaging
// client's worker threads.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CqdBinary;

namespace platform {
class Clock;
}

namespace objectlayer {

class ZYRMBOReplayStream;

class ZYROCHandler {
  public:
    static constexpr int32_t kErrNoHandler = 5616;
    static constexpr int32_t kErrMessageProcessing = 29999;
    static constexpr int32_t kErrBufferMemory = 14815;
    // Bodies above this size are refused before anything is allocated (a setting; tests lower it).
    static constexpr uint32_t kDefaultMaxBodyBytes = 128u << 20;
    // Security files above this size are refused.
    static constexpr uint32_t kDefaultMaxSecFileBytes = 16u << 20;
    static constexpr uint32_t kCopyPieceBytes = 524288;

    // The lock of the connection start, stop, ping and sends (re-entrant).
    static std::recursive_mutex& lock();

    // Replaces the connection and the handler and registers "ZYR" and "ZYRAsyncResponse" with the messaging
    // client. Raises MessagingClientException with the configuration's code when no connection can be made (then
    // no handler exists until a later call succeeds), or the client's state error while it is started.
    static void initialize_handler();
    // Queues one message for the server: the header JSON text, and the body as bytes or as a stream (which then
    // supplies `length` bytes). 5616 without a handler; otherwise the messaging error code, 0 on success.
    static int32_t callForServer(const std::string& headers, const std::optional<std::string>& data,
                                 std::shared_ptr<ZYRMBOReplayStream> stream, uint32_t length);
    // A synchronous ping over a fresh connection; raises MessagingClientException with the error code.
    static void pingMessagingServer();
    // Downloads the metadata container `name` ("Execute" on "quelm:ZYRBridge.dll:ZyrMessageChannel" with the
    // application's login) into `out`, which is flushed after the one write. True when all went well; otherwise
    // errorText says why ("Null stream parameter error", "stream not ready", "user name not set", "password not
    // set", the messaging error's text, "No data from server", "Output stream write error"), logged at level 4.
    static bool downloadMetadataContainer(const std::optional<std::u16string>& name, std::ostream* out,
                                          std::u16string& errorText);
    // The whole binary in memory. Raises MessagingClientException 14815 when it is larger than the body limit;
    // a binary that gives fewer bytes than its size gives what it has.
    static std::vector<uint8_t> content_from_qdbinary(CqdBinary& binary);
    // "<label>: <data>" ("(empty string)", "(null)") into the messaging log at level 4.
    static void logToQdca(const std::u16string& label, const std::optional<std::u16string>& data);

    // Security files.
    static bool isValidSecFileType(std::u16string_view fileType);
    // The full path; nullopt for a file type that may not name a file.
    static std::optional<std::u16string> getSecFileName(std::u16string_view fileType);
    static std::optional<std::u16string> getSecFile(std::u16string_view fileType);
    static std::optional<std::u16string> getSyncTrustedCertificates();
    static std::optional<std::u16string> getSyncE2EEEncryptionKey();
    static void deleteSecFile();
    static void notifySecFileChange(std::u16string_view fileType);
    // One chunk; false (nothing announced) for a refused type, offset or size, or a failed write.
    static bool secFileProcess(std::u16string_view fileType, int32_t offset, CqdBinary& data, int32_t size,
                               uint32_t length);

    static void setMaxBodyBytes(uint32_t bytes);
    static uint32_t maxBodyBytes();
    static void setMaxSecFileBytes(uint32_t bytes);
    static uint32_t maxSecFileBytes();

    // The retry delay the asynchronous response asks for after a failed attempt of the request: -1 drops it.
    // Each request has its own delay: 5 seconds after its first failure, doubled after each further one, at most
    // 1,800; errors 1000 to 1299 are final. Entries of requests not heard of for longer than kForgetAfter seconds
    // (by the handler's clock) are forgotten.
    static constexpr int32_t kFirstRetryDelay = 5;
    static constexpr int32_t kMaxRetryDelay = 1800;
    static constexpr double kForgetAfter = 2.0 * 3600;
    // The clock of the retry bookkeeping (nullptr: the system clock); forgets every entry.
    static void setClock(const platform::Clock* clock);
    // Tells the handler an attempt of `requestId` ended (error 0: success); the delay for the queue.
    static long asyncResponse(int32_t requestId, int32_t errorCode);
    static size_t trackedRequestsForTesting();

    // Drops the connection and the handler (the server-side objects stay).
    static void forgetForTesting();
};

// The last error that Run reports for a failed message or security file.
void zyrSetProcessingError(const char* detail);

}  // namespace objectlayer
