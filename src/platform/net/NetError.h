#pragma once
// Outcome of a socket or TLS operation of the platform's net layer.

#include <string>

namespace platform {

enum class NetStatus {
    ok,
    closed,                // the peer closed the connection
    timedOut,              // no progress within the time-out
    cancelled,             // cancel() from another thread, or the wait hook said stop
    refused,               // the peer refused the connection (code: ECONNREFUSED)
    hostNotFound,          // name resolution failed (code: the getaddrinfo result)
    certificateUntrusted,  // the server's chain did not verify (code: X509 verify result)
    nameMismatch,          // the server's certificate does not carry the expected name
    tlsFailed,             // handshake or record failure (code: OpenSSL error)
    identityPassword,      // wrong pass phrase of a PKCS#12 identity
    identityInvalid,       // PKCS#12 data could not be read
    certificateInvalid,    // certificate data could not be read
    systemError,           // another operating-system failure (code: errno)
};

struct NetError {
    NetStatus status = NetStatus::ok;
    int code = 0;
    std::string description;

    bool failed() const { return status != NetStatus::ok; }
};

}  // namespace platform
