// The loopback messaging server: HTTP on 127.0.0.1, TM packets with its own RSA key, and remote calls decoded with
// the server's own codec. Each decoded call goes to the test's handler and is kept in a log.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "support/httpserver/HttpTestServer.h"
#include "support/msgserver/RmiWireCodec.h"
#include "support/msgserver/TmWireCodec.h"

namespace testsupport {

class MsgServer {
  public:
    using Handler = std::function<RmiResponse(const RmiRequest&)>;
    // `key` signs the key exchange and must outlive the server (the process-wide test key when null).
    explicit MsgServer(Handler handler, const TmServerKey* key = nullptr);
    ~MsgServer();
    MsgServer(const MsgServer&) = delete;
    MsgServer& operator=(const MsgServer&) = delete;

    uint16_t port() const { return http_.port(); }
    // The calls decoded so far, and the reasons of requests that could not be decoded.
    std::vector<RmiRequest> calls() const;
    std::vector<std::string> failures() const;
    // The plain-text answer to "tm://getversion" queries, and how many came.
    void setVersionText(const std::string& text);
    int versionQueries() const;
    // The transport paths of the remote calls, in order (the part after the URL prefix).
    std::vector<std::string> callPaths() const;

    // A key pair made once per process (key generation is slow).
    static const TmServerKey& defaultKey();

  private:
    HttpReply answer(const HttpRequest& request);

    Handler handler_;
    const TmServerKey* key_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<RmiRequest> calls_;
    std::vector<std::string> failures_;
    std::vector<std::string> callPaths_;
    std::string versionText_ = "ServerVersionString=2.1.0.0\nQDProtocolVersion=12\n";
    int versionQueries_ = 0;
    HttpTestServer http_;  // last: it is stopped before the rest goes
};

}  // namespace testsupport
