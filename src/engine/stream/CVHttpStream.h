#pragma once
// The HTTP layer (types "http" and "https", slot 2): turns the record stream into HTTP/1.1 (or 1.0) requests, direct
// or through a proxy. The client's bytes go to the server in POST bodies; the answer to the POST that ends a message
// (EndRequest(1)) and to the GETs that follow carry the server's bytes. A session id, a request number and byte
// counters ("qz-" headers) let a broken request be resumed on a new connection.
//
// Safety rules of this layer: Basic credentials are never sent over plain HTTP unless "allow_plain_basic_auth"
// (server) or "allow_plain_proxy_basic_auth" (proxy) is true; Digest client nonces come from the platform's random
// bytes; a CR, LF or other control character in any header line or cookie is stream error 219 (88 for cookies) before
// anything is sent; a response line longer than "_http_max_line" bytes (default 65536) is stream error 216.
//
// Threads: one thread; re-entering Read or Write from inside them is stream error 220 with 1003, except for the
// keep-alive, which is deferred until the read is done.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/stream/CVHttpAuth.h"
#include "engine/stream/CVHttpParse.h"
#include "engine/stream/CVStream.h"

class CVHttpStream : public CVStream {
  public:
    CVHttpStream(std::unique_ptr<CVStream> lower, CVStreamError* error, const CVStreamAllocator* allocator,
                 void* owner);
    ~CVHttpStream() override;

    bool Open(CVStreamParams& params) override;
    void Close() override;
    bool Connect() override;
    bool Disconnect() override;
    ptrdiff_t Write(const void* data, size_t n) override;
    ptrdiff_t Read(void* buffer, size_t n) override;
    bool EndRequest(int flag) override;
    bool SetOption(int layer, int option, int64_t value, const void* extra) override;
    int64_t GetOption(int layer, int option) override;
    std::optional<std::string> GetTextOption(int layer, int option) override;
    int KeepAlive() override;

    const std::string& SessionId() const { return sessionId_; }
    bool ResumptionEnabled() const { return resumption_; }
    uint64_t RequestCount() const { return requestNo_; }
    const CVCookieList& Cookies() const { return cookies_; }

  private:
    enum class Kind { get, post, connect, endSession };
    enum Flags : unsigned {
        kEndsMessage = 1,  // POST that ends a message: its answer is the pending response
        kResendProbe = 2,  // POST without body asking how much of a broken POST the server holds
        kAuthRequest = 4,  // the authentication request after connecting
    };

    bool Request(Kind kind, const uint8_t* body, size_t length, unsigned flags);
    bool ResumePost(const uint8_t* body, size_t length, unsigned flags, int attempts);
    bool Attempt(Kind kind, const uint8_t* body, size_t length, unsigned flags);
    bool BuildHead(Kind kind, size_t length, unsigned flags, std::string& head);
    bool ReadHead(Kind kind, unsigned flags);
    bool ProcessHeader(const std::string& line, unsigned flags);
    bool FinishAnswer(Kind kind, unsigned flags);
    bool EnsureConnected();
    bool OpenTunnel();
    void DropConnection();
    bool Resumable() const;
    bool StatusAccepted(unsigned flags);

    bool ReadLine(std::string& line);
    bool FillInput();
    ptrdiff_t ReadBodyBytes(void* buffer, size_t n);
    bool StartBody(bool pending);
    bool NextChunk();
    bool DiscardBody();
    bool AfterBody();
    bool SendHeldAside();
    bool PostBuffer(bool endsMessage);
    bool DoKeepAlive();
    std::string Path(unsigned flags) const;

    // Settings.
    bool persistent_ = true;
    bool http11_ = true;
    bool viaProxy_ = false;
    bool https_ = false;
    std::string host_ = "localhost";
    std::string port_ = "80";
    std::string clientId_;
    std::string urlSuffix_;
    bool hasUrlSuffix_ = false;
    std::string userAgent_ = "Corvalden/16.0.0.2087";
    std::vector<std::string> customHeaders_;
    size_t bufferSize_ = 16384;
    bool bufferResponses_ = false;
    bool resumption_ = true;
    std::optional<std::string> authSuffix_;
    std::optional<std::string> authContent_;
    bool allowPlainBasic_ = false;
    bool allowPlainProxyBasic_ = false;
    size_t maxLine_ = 65536;

    // Session.
    std::string sessionId_;
    bool sessionConfirmed_ = false;
    uint64_t requestNo_ = 0;
    uint64_t responseBytes_ = 0;
    uint64_t postHeld_ = 0;
    bool havePostBytes_ = false;

    // Buffers.
    std::vector<uint8_t> request_;
    std::vector<uint8_t> heldAside_;
    int heldEnd_ = -1;  // EndRequest flag given while a response was pending
    std::vector<uint8_t> in_;
    size_t inPos_ = 0;
    std::vector<uint8_t> buffered_;  // a whole body read at once (http_buffer_responses)
    size_t bufferedPos_ = 0;

    // Response.
    std::string status_;
    uint64_t contentLength_ = 0;
    bool chunked_ = false;
    bool closeAfter_ = false;
    bool pending_ = false;
    uint64_t bodyLeft_ = 0;
    bool connected_ = false;
    int requestsOnConnection_ = 0;
    bool insideIo_ = false;
    bool keepAliveDeferred_ = false;
    bool challengeSeen_ = false;
    bool proxyChallengeSeen_ = false;
    std::string lastUri_;

    CVCookieList cookies_;
    CVCookieList relayCookies_;
    CVHttpAuthState server_;
    CVHttpAuthState proxy_;
    bool ownsClientId_ = false;
};
