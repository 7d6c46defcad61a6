#pragma once
// Basic and Digest (RFC 2617, MD5 and MD5-sess, qop auth) credentials of the HTTP stream, one state for the server
// and one for the proxy. Client nonces come from the platform's random bytes.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/stream/CVStreamError.h"

struct CVHttpAuthState {
    std::string user;
    std::string password;
    bool configured = false;

    bool digest = false;
    bool md5Sess = false;
    bool qopAuth = false;
    std::string nonce, opaque, realm, clientNonce;
    bool hasOpaque = false;
    uint32_t nonceCount = 0;
    std::string ha1;    // cached per challenge
    std::string basic;  // cached "Basic ..." value
    bool sendAuthorization = false;
    bool infoReceived = false;  // a fresh challenge arrived after credentials were sent

    // Wipes the secrets.
    ~CVHttpAuthState();
};

// Reads a Digest challenge ("Digest realm=..., nonce=..."). Resets the state, makes a new client nonce of 32
// hexadecimal digits. Errors: 216 (no nonce or malformed), 215 with the name (unknown algorithm), 220 when no random
// bytes can be had.
bool cvHttpReadDigestChallenge(CVHttpAuthState& state, std::string_view value, CVStreamError& error);

// The value of an Authorization or Proxy-Authorization header for a request (counts the nonce for Digest).
std::string cvHttpAuthorization(CVHttpAuthState& state, std::string_view method, std::string_view uri);

// Checks Authentication-Info: cnonce, nc and qop must be ours and rspauth the digest computed with an empty method;
// "nextnonce" replaces the nonce and resets the count. Error 217 on a mismatch, 216 when malformed.
bool cvHttpCheckAuthInfo(CVHttpAuthState& state, std::string_view value, std::string_view uri, CVStreamError& error);

// RFC 2617 request digest from its parts (32 lower-case hexadecimal digits). qop empty: the RFC 2069 form.
std::string cvHttpDigestResponse(const std::string& ha1, std::string_view nonce, std::string_view nc,
                                 std::string_view cnonce, std::string_view qop, std::string_view method,
                                 std::string_view uri);
// HA1 for MD5 or MD5-sess.
std::string cvHttpDigestHa1(std::string_view user, std::string_view realm, std::string_view password, bool md5Sess,
                            std::string_view nonce, std::string_view cnonce);
std::string cvMd5Hex(std::string_view text);
std::string cvBase64(std::string_view bytes);
