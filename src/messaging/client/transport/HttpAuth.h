// Basic and Digest (RFC 2617: MD5, MD5-sess, qop "auth") credentials of the HTTP carrier. The credential an
// application gives for a host lives in the process's credential store; after a challenge the next request of any
// channel to that host carries it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dispatch/Mutex.h"

struct HttpCredential {
    std::string user;
    std::string password;
};

using HttpAuthParams = std::vector<std::pair<std::string, std::string>>;

// The scheme word and parameters of a challenge ("Digest realm="x", nonce=..."). False when malformed.
bool HttpParseChallenge(std::string_view value, std::string* scheme, HttpAuthParams* params);
const std::string* HttpAuthParam(const HttpAuthParams& params, std::string_view name);

struct HttpAuthEntry {
    HttpCredential credential;
    bool digest = false;
    bool md5Sess = false;
    bool qopAuth = false;
    std::string realm, nonce, opaque;
    bool hasOpaque = false;
    uint32_t nonceCount = 0;
};

class HttpCredentialStore {
  public:
    static HttpCredentialStore& shared();

    // Reads a challenge for host:port and keeps the credential with it. False for a scheme we do not speak or a
    // malformed challenge.
    bool Accept(const std::string& hostPort, std::string_view challenge, HttpCredential credential);
    // The Authorization value for a request, or nullopt when none is held (Digest counts its nonce).
    std::optional<std::string> Authorization(const std::string& hostPort, std::string_view method,
                                             std::string_view uri);
    void Forget(const std::string& hostPort);
    void RemoveAll();

  private:
    platform::Mutex mutex_;
    std::map<std::string, HttpAuthEntry> entries_ KOLVAET_GUARDED_BY(mutex_);
};
