#pragma once
// Our own HTTP/1.1 test server on 127.0.0.1 (plain or TLS). Each request is recorded exactly as it arrived (request
// line, header lines in order, body) and answered by the test's handler. Replies can be chunked, close the
// connection, break off after part of the body (to test resumption), or open a CONNECT tunnel to another loopback
// port (to act as a proxy). Helpers answer Basic and Digest challenges the way RFC 2617 computes them.

#include <cstdint>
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

class HttpTestServer {
  public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;

    // Listens on `port` (0: any free port); throws std::runtime_error when it cannot.
    explicit HttpTestServer(Handler handler, const ServerTls* tls = nullptr, uint16_t port = 0);
    ~HttpTestServer();

    uint16_t port() const { return server_.port(); }
    std::vector<HttpRequest> requests() const;
    int connections() const { return server_.accepted(); }
    void stop() { server_.stop(); }

  private:
    void serve(ServerConnection& connection);

    Handler handler_;
    mutable std::mutex mutex_;
    std::vector<HttpRequest> requests_;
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
