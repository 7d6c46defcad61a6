#pragma once
// A blocking TCP client connection with optional TLS, built for callers that must stay responsive: every wait polls
// in short slices, checks a cancel flag that any thread may raise, honours a time-out and calls a hook about once
// per second (the caller's chance to send keep-alives or to stop).
//
// Threads: one thread drives the socket; cancel() may be called from any thread at any time.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/Certificate.h"
#include "platform/net/NetError.h"

namespace platform {

struct TlsSettings {
    enum class NameCheck {
        connectedHost,  // the certificate must name the host we connected to (the default)
        explicitName,   // the certificate must name peerName
        none,           // no name check: only by an explicit choice of the caller
    };
    // Trusted roots. Empty: the system's trust store.
    std::vector<std::shared_ptr<Certificate>> anchors;
    NameCheck nameCheck = NameCheck::connectedHost;
    std::string peerName;
    std::shared_ptr<ClientIdentity> identity;
    // Asked when the server requests a client certificate and no identity is set; nullptr sends none. Runs on
    // the handshaking thread, inside startTls().
    std::function<std::shared_ptr<ClientIdentity>()> identityRequested;
};

class TcpSocket {
  public:
    TcpSocket();
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Seconds a single wait may last without progress (default 240).
    void setTimeout(int seconds) { timeoutSeconds_ = seconds; }
    int timeout() const { return timeoutSeconds_; }
    // Length of one polling slice (default 100 ms).
    void setSlice(std::chrono::milliseconds slice) { slice_ = slice; }
    // Called about once per second while waiting; returning false cancels the operation.
    void setWaitHook(std::function<bool()> hook) { waitHook_ = std::move(hook); }

    // Resolves host and connects. On failure returns false; lastError() tells why (refused, hostNotFound, timedOut,
    // cancelled, systemError). A connected socket is closed first.
    bool connect(const std::string& host, uint16_t port);

    // Runs a TLS 1.2+ handshake on the connected socket and verifies the server's chain and name as the settings say.
    // On failure the connection is closed and lastError() is certificateUntrusted, nameMismatch, tlsFailed, ...
    bool startTls(const TlsSettings& settings);

    // Reads at most n bytes once data is available: the count, 0 when the peer closed, -1 on failure (lastError()).
    ptrdiff_t read(void* buffer, size_t n);
    // Waits at most `limit` for data to read (TLS records already decrypted count): 1 when a read would not block,
    // 0 when the time passed, -1 when not connected or cancelled (lastError()). Never blocks longer than `limit`.
    int waitReadable(std::chrono::milliseconds limit);
    // Writes at least one byte once the socket accepts data: the count, or -1 on failure.
    ptrdiff_t write(const void* data, size_t n);

    // Closes the connection (with a TLS close alert when TLS is on). Idempotent.
    void close();

    // Any thread: makes the current and every later wait fail with NetStatus::cancelled until resetCancel().
    void cancel() { cancelled_.store(true); }
    void resetCancel() { cancelled_.store(false); }

    bool isConnected() const { return fd_ >= 0; }
    bool tlsActive() const;
    // The server's leaf certificate after a successful startTls(), else nullptr.
    std::shared_ptr<Certificate> peerCertificate() const;
    // The server's leaf certificate after a startTls() that failed because the chain did not verify (untrusted or
    // wrong name), so that a caller can tell which certificate was refused; nullptr otherwise.
    std::shared_ptr<Certificate> refusedCertificate() const { return refused_; }
    const NetError& lastError() const { return error_; }
    // Time of the last successful connect, read or write.
    std::chrono::steady_clock::time_point lastActivity() const { return lastActivity_; }

    // The TLS state of a socket (defined in the source, where OpenSSL's callbacks reach it).
    struct Tls;

  private:
    enum class Direction { readable, writable };
    bool waitFor(Direction direction);
    bool fail(NetStatus status, int code, std::string description);
    bool failErrno(int err);
    ptrdiff_t tlsIo(bool reading, void* buffer, size_t n);

    int fd_ = -1;
    std::string host_;
    int timeoutSeconds_ = 240;
    std::chrono::milliseconds slice_{100};
    std::function<bool()> waitHook_;
    std::atomic<bool> cancelled_{false};
    NetError error_;
    std::chrono::steady_clock::time_point lastActivity_{};
    std::unique_ptr<Tls> tls_;
    std::shared_ptr<Certificate> refused_;  // see refusedCertificate()
};

}  // namespace platform
