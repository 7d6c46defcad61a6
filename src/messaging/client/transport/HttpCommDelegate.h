// What the HTTP carrier tells the messaging front end and asks of it. Every operation has a default that does
// nothing (or answers "no"); the front end installs its own. Calls come on the thread that runs the exchange.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "messaging/client/transport/HttpAuth.h"
#include "messaging/client/transport/HttpResponseParser.h"

// The front end's answer to a server certificate that did not verify.
enum class HttpTrustAnswer {
    noAnswer,  // nothing decided: this exchange fails
    decline,   // the user declined: every later exchange of the process is refused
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
    // A user-authentication challenge: the credential to use from now on, or nullopt.
    virtual std::optional<HttpCredential> challenge(const HttpChallengeInfo&) { return std::nullopt; }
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
