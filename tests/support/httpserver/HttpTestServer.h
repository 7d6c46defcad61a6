#pragma once
// Our own HTTP/1.1 test server on 127.0.0.1 (plain or TLS). Each request is recorded exactly as it arrived (request
// line, header lines in order, body) and answered by the test's handler. Replies can be chunked, close the
// connection, break off after part of the body (to test resumption), or open a CONNECT tunnel to another loopback
// port (to act as a proxy). Helpers answer Basic and Digest challenges the way RFC 2617 computes them.
//
// Any local process can reach the server, so a malformed or oversized head (a bad Content-Length or chunk size,
// too many header lines) is answered 400 or 413 and that connection closed; the server goes on serving.

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/httpserver/LoopbackServer.h"

namespace testsupport {

struct HttpRequest {
    std::string method, target, version;
    std::vector<std::string> headerLines;  // as sent, without CR LF
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool chunkedBody = false;
    int connectionIndex = 0;  // n-th connection of the server (1-based)
    std::string clientCommonName;

    // The value of the first header of that name (case ignored), or nullopt.
    std::optional<std::string> header(const std::string& name) const;
    bool has(const std::string& name) const { return header(name).has_value(); }
};

struct HttpReply {
    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    size_t chunkSize = 0;              // > 0: send the body chunked in pieces of this size
    bool close = false;                // close the connection after this reply
    bool dropAfterReply = false;       // close the connection after this reply without saying so
    std::optional<size_t> breakAfter;  // send the head and this many body bytes, then break the connection
    bool breakBeforeReply = false;     // break the connection without any answer
    uint16_t tunnelPort = 0;           // for CONNECT: after the reply, relay bytes to 127.0.0.1:tunnelPort
    bool noContentLength = false;      // leave Content-Length out (the body then ends with the connection)
    bool rawHead = false;              // body holds the complete raw answer (head included); sent as it is

    HttpReply& add(const std::string& name, const std::string& value) {
        headers.emplace_back(name, value);
        return *this;
    }
};

// What one request may claim: a body (Content-Length, or the sum of its chunks) of at most this many bytes, at most
// this many header lines. A request past them is answered 413 (body) or 400 and its connection closed.
constexpr size_t kHttpMaxRequestBody = size_t{64} << 20;
constexpr size_t kHttpMaxHeaderLines = 256;
// What a server keeps in its record: the latest requests, at most this many, whose bodies together take at most
// kHttpRecordedBytes (the latest one is always kept). A long-running server would otherwise grow without end.
constexpr size_t kHttpRecordedRequests = 1024;
constexpr size_t kHttpRecordedBytes = kHttpMaxRequestBody;

enum class HttpLength { ok, malformed, tooLarge };
// A Content-Length value: decimal digits only (no sign, no space inside), at most `limit`.
HttpLength parseContentLength(const std::string& value, size_t limit, size_t* length);
// A chunk-size line: 1 to 16 hex digits, then optionally ";" and extensions (ignored), at most `limit`.
HttpLength parseChunkSize(const std::string& line, size_t limit, size_t* size);

// Reads one request (request line, header lines, body by Content-Length or chunks) within the bounds above. False
// when the connection ended first, or when the request was malformed or too large: then it has been answered 400
// or 413 and the caller closes the connection.
bool readHttpRequest(ServerConnection& connection, HttpRequest* request);

class HttpTestServer {
  public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;

    // Listens on `port` (0: any free port); throws std::runtime_error when it cannot.
    explicit HttpTestServer(Handler handler, const ServerTls* tls = nullptr, uint16_t port = 0);
    ~HttpTestServer();

    uint16_t port() const { return server_.port(); }
    // The requests received, oldest first: the latest of them, within the record's bounds above.
    std::vector<HttpRequest> requests() const;
    int connections() const { return server_.accepted(); }
    int connectionsFinished() const { return server_.finished(); }
    void stop() { server_.stop(); }

  private:
    void serve(ServerConnection& connection);

    Handler handler_;
    mutable std::mutex mutex_;
    std::deque<HttpRequest> requests_;
    size_t recordedBytes_ = 0;  // of the bodies in requests_
    int connectionCounter_ = 0;
    LoopbackServer server_;
};

// Helpers for handlers.
std::string md5Hex(const std::string& text);
std::string base64(const std::string& bytes);
// "Basic " + Base64(user:password).
std::string basicCredentials(const std::string& user, const std::string& password);
// The parameters of a Digest header value ("Digest a=b, c=\"d\"") by name.
std::vector<std::pair<std::string, std::string>> parseAuthParams(const std::string& value);
std::string authParam(const std::vector<std::pair<std::string, std::string>>& params, const std::string& name);
// The response digest of RFC 2617 (qop may be empty; algorithm "MD5" or "MD5-sess").
std::string digestResponse(const std::string& user, const std::string& realm, const std::string& password,
                           const std::string& algorithm, const std::string& nonce, const std::string& nc,
                           const std::string& cnonce, const std::string& qop, const std::string& method,
                           const std::string& uri);

}  // namespace testsupport
