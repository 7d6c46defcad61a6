#pragma once
// The bottom layer of every stream stack (type "iphone", slot 11): a TCP connection to the server or to an HTTP
// proxy through the platform's sockets, optionally with TLS, verified before the first byte moves.
//
// Parameters: "host" ("localhost"), "port" (else "_default_port", else 2439), "proxy_host", "proxy_port",
// "_default_proxy_port" (used instead when a proxy is named), "timeout" (seconds 1-600, other values 600; default
// 240), "trusted_certificates" (file of trusted roots, PEM or DER; none: the system's roots), "certificate_name"
// (name check, below), "identity" and "identity_password" (PKCS#12 client identity). Credentials held by the
// database come through CVStreamParams::credentials.
//
// "certificate_name": absent or "@@__connect__": the certificate must name the host (the server's host, also when
// the connection goes through a proxy); "@@" + name: it must name that name; "@@__any__": no name check (the only
// way to turn it off); any other text: the common name of the server's certificate must equal it, ignoring case.
// The chain is always verified.

#include <memory>
#include <string>
#include <vector>

#include "engine/stream/CVStream.h"
#include "platform/net/TcpSocket.h"

class CVSocketStream : public CVStream {
  public:
    CVSocketStream(CVStreamError* error, const CVStreamAllocator* allocator, void* owner);
    ~CVSocketStream() override;

    bool Open(CVStreamParams& params) override;
    void Close() override;
    bool Connect() override;
    bool Disconnect() override;
    ptrdiff_t Write(const void* data, size_t n) override;
    ptrdiff_t Read(void* buffer, size_t n) override;
    bool EndRequest(int flag) override;
    bool SetOption(int layer, int option, int64_t value, const void* extra) override;
    int64_t GetOption(int layer, int option) override;
    int KeepAlive() override { return 0; }

    int Timeout() const { return timeout_; }
    uint16_t Port() const { return port_; }
    const std::string& Host() const { return host_; }
    size_t AnchorCount() const { return anchors_.size(); }
    bool TlsOn() const { return tls_ != TlsState::off; }
    // Any thread: makes the current and later waits fail with stream error 218.
    void Cancel() { socket_.cancel(); }

  private:
    enum class NameMode { connect, any, platformName, subject };
    enum class TlsState { off, on, verified };

    bool VerifyServer();
    void ReportNetError(const platform::NetError& error, bool reading, size_t n);
    bool LoadFile(const std::string& name, std::vector<uint8_t>& out);

    std::string host_ = "localhost";
    std::string serverHost_ = "localhost";  // the name TLS checks, also through a proxy
    uint16_t port_ = 2439;
    int timeout_ = 240;
    TlsState tls_ = TlsState::off;
    NameMode nameMode_ = NameMode::connect;
    std::string peerName_;
    std::vector<std::shared_ptr<platform::Certificate>> anchors_;
    std::shared_ptr<platform::ClientIdentity> identity_;
    platform::TcpSocket socket_;
};
