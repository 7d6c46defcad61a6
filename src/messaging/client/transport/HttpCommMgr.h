// HttpCommMgr: one HTTP channel of the packet transport (one server host and port, one exchange at a time), our
// own HTTP/1.1 client over the platform's sockets and TLS. For each exchange the transport hands it a path and a
// body source (sendRequest: the body goes out with chunked transfer coding as the source produces it), then waits
// for answer bytes (select) and reads them in pieces (readResponse).
//
// Around the bare exchange it adds what the middleware needs: the relay-server cookie headers ("Qvt-Rs-Cookie",
// "Qvt-Rs-Homing-Cookie", fed from "Qvt-Rs-Set-Cookie"), the headers and cookies the application set for all
// requests, the extra header lines of the session, cookies the answers set, and Basic or Digest credentials after
// a challenge. Redirects are never followed (a 3xx is an HTTP error); 200 and 204 are success.
//
// Exchange states: idle -> sending (sendRequest) -> receiving (sendRequest returned 0) -> complete (everything
// read) or failed (readCode set: 6, 15, 28 or -9) or cancelled (cancel(): from any thread, the waits notice it at
// once and the socket wait is broken off).
//
// Threads: one transport thread at a time drives a manager; cancel() may come from any thread. The process-wide
// tables (headers, pending cookies, homing cookie, declined flags) are guarded by one lock.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "messaging/client/transport/ChunkedBuffer.h"
#include "messaging/client/transport/HttpComm.h"
#include "messaging/client/transport/HttpResponseParser.h"
#include "messaging/client/transport/TMReadFunction.h"
#include "platform/net/TcpSocket.h"

// Result codes of the send and receive sides.
inline constexpr I32 kHttpCodeOk = 0;
inline constexpr I32 kHttpCodeFailure = 6;
inline constexpr I32 kHttpCodeNoServer = 15;
inline constexpr I32 kHttpCodeNoMemory = 21;
inline constexpr I32 kHttpCodeTimedOut = 28;
inline constexpr I32 kHttpCodeAbandoned = -9;  // receive side: given up after a challenge or a declined certificate
// Accounting codes, reported once per exchange.
inline constexpr int kHttpAccountSendFailed = 516;
inline constexpr int kHttpAccountHttpError = 6400;
// Front-end error codes of TLS failures.
inline constexpr int kHttpsClientCertificateInvalid = 7200;
inline constexpr int kHttpsServerUntrusted = 7201;

using HttpValueTable = std::map<std::string, std::vector<std::string>>;

class HttpCommMgr {
  public:
    static constexpr size_t kBodyBufferSize = 32768;   // body bytes pulled from the source at a time
    static constexpr int kRequestTimeoutSeconds = 300;  // an exchange without progress for this long times out
    // The no-progress limit in use (kRequestTimeoutSeconds unless a test moved it within reach).
    static int requestTimeoutSeconds();
    static void setRequestTimeoutForTesting(int seconds);
    static constexpr int kDefaultSelectTimeout = 60;
    static constexpr std::chrono::milliseconds kSlice{100};
    static constexpr std::chrono::milliseconds kShortSlice{10};

    HttpCommMgr(std::string host, int port, int protocol);
    ~HttpCommMgr();
    HttpCommMgr(const HttpCommMgr&) = delete;
    HttpCommMgr& operator=(const HttpCommMgr&) = delete;

    // Runs the send phase; returns sendCode. The body source is released before the return.
    [[nodiscard]] I32 sendRequest(const std::string& path, TMReadFunctionPtr readFunc);
    // Answer bytes ready (> 0), 0, -1 failure, -2 time-out.
    [[nodiscard]] I32 select();
    // 0 (destination full), -3 (answer complete and read; *numBytes tells this call's share), -9, -11.
    [[nodiscard]] I32 readResponse(UI8* destination, I32 length, I32* numBytes);
    // Any thread: readCode and sendCode become 6 and the exchange stops at once.
    void cancel();
    void getStatus(HttpCommStatusBlock* status) const;

    void setTimeout(int seconds) { timeout_ = seconds; }
    int timeout() const { return timeout_; }
    void setAdditionalHeaders(std::string headers) { additionalHeaders_ = std::move(headers); }
    const std::string& additionalHeaders() const { return additionalHeaders_; }
    void setSuppressHttpErrorCallback(bool flag) { suppressHttpErrorCallback_ = flag; }
    int lastHttpResponseCode() const { return lastHttpResponseCode_; }
    int port() const { return port_; }
    void setPort(int port) { port_ = port; }
    const std::string& relayServerCookie() const { return relayServerCookie_; }
    I32 readCode() const { return readCode_.load(); }
    I32 sendCode() const { return sendCode_.load(); }

    // Process-wide: the application's headers (replaced) and cookies (merged, sent with the next request).
    static void setHttpHeaders(const HttpValueTable* headers, const HttpValueTable* cookies);
    static void ResetRSHomingCookie();
    static std::string homingCookie();
    // TLS trust of every channel: anchors, name check, client identity. Default: the system's roots, names
    // checked.
    static void setTlsSettings(platform::TlsSettings settings);
    // Forgets declined certificates and challenge state (a new user session, and tests).
    static void resetProcessState();

  private:
    void resetExchange();
    I32 connectAndSend(const std::string& path, TMReadFunctionPtr& readFunc);
    std::string buildHead(const std::string& method, const std::string& path);
    bool writeAll(const void* data, size_t size);
    I32 failureCode(const platform::NetError& error) const;
    void pump(std::chrono::milliseconds wait);
    void handleHead();
    void stop(const char* why);
    void report(int code);

    std::string host_;
    int port_ = 0;
    int protocol_ = kHttpProtocolHttp;
    platform::TcpSocket socket_;
    ChunkedBuffer responseBuffer_;
    std::unique_ptr<HttpResponseParser> parser_;
    bool sendCompleted_ = false;
    bool responseReceived_ = false;
    bool headHandled_ = false;
    bool discardBody_ = false;
    std::atomic<bool> cancelledRequest_{false};
    std::atomic<I32> readCode_{kHttpCodeOk};
    std::atomic<I32> sendCode_{kHttpCodeOk};
    int timeout_ = kDefaultSelectTimeout;
    std::string relayServerCookie_;
    std::string additionalHeaders_;
    std::string requestPath_;
    int errorCodeReported_ = 0;
    bool suppressHttpErrorCallback_ = false;
    int lastHttpResponseCode_ = 200;
    uint64_t bytesSent_ = 0;
    uint64_t bytesReceived_ = 0;
    std::chrono::steady_clock::time_point lastProgress_{};
};
