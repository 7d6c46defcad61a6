// What the HTTP carrier tells the messaging front end and asks of it. Every operation has a default that does
// nothing (or answers "no"); the front end installs its own. Calls come on the thread that runs the exchange.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "messaging/client/transport/HttpAuth.h"
#include "messaging/client/transport/HttpResponseParser.h"

// The front end's answer to a server certificate that did not verify.
enum class HttpTrustAnswer {
    noAnswer,  // nothing decided: this exchange fails
    decline,   // the user declined: every later exchange of the process is refused
    trust,     // verify the server once more against the decision's anchors (in place of the system store)
};

namespace platform {
class Certificate;
class ClientIdentity;
}  // namespace platform

// A server certificate that did not verify against the process's trust settings.
struct HttpServerTrustInfo {
    std::string host;
    int port = 0;
    std::string description;                          // why it did not verify
    std::shared_ptr<platform::Certificate> refused;   // the server's leaf certificate, when it could be read
};

struct HttpTrustDecision {
    HttpTrustAnswer answer = HttpTrustAnswer::noAnswer;
    std::vector<std::shared_ptr<platform::Certificate>> anchors;  // with trust: what the server is verified against
};

struct HttpChallengeInfo {
    std::string host;
    int port = 0;
    std::string scheme;  // "Basic" or "Digest"
    std::string realm;
    int previousFailures = 0;
};

class HttpCommDelegate {
  public:
    virtual ~HttpCommDelegate() = default;
    // An HTTP error status (not 200 or 204) with its reason and the answer's headers.
    virtual void httpError(int, const std::string&, const HttpHeaderList&) {}
    // A TLS failure: code 7200 for a refused client certificate, 7201 for an untrusted server.
    virtual void httpsError(int, const std::string&) {}
    virtual HttpTrustAnswer serverTrust(const std::string&, const std::string&) { return HttpTrustAnswer::noAnswer; }
    // The full question: by default serverTrust() with the host and the reason, and no anchors.
    virtual HttpTrustDecision judgeServerTrust(const HttpServerTrustInfo& info) {
        return {serverTrust(info.host, info.description), {}};
    }
    // A user-authentication challenge: the credential to use from now on, or nullopt.
    virtual std::optional<HttpCredential> challenge(const HttpChallengeInfo&) { return std::nullopt; }
    // The server asks for a client certificate (only the host and port are set): the identity to present, or
    // nullptr for none. Asked inside the TLS handshake.
    virtual std::shared_ptr<platform::ClientIdentity> clientIdentity(const HttpChallengeInfo&) { return nullptr; }
    // Every answer's status, as soon as its head has arrived (before the error handling of a status).
    virtual void responseReceived(int) {}
    // The network is there again (after a challenge was answered).
    virtual void networkStatusChanged(int) {}
    // Request accounting: an exchange began, ended, or was interrupted with a code (516, 6400).
    virtual void beginRequest() {}
    virtual void endRequest(uint64_t, uint64_t) {}
    virtual void interrupted(int) {}
};

// The process's delegate (none: the defaults). Any thread may set it.
void setHttpCommDelegate(std::shared_ptr<HttpCommDelegate> delegate);
std::shared_ptr<HttpCommDelegate> httpCommDelegate();
