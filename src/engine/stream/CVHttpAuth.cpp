/*
 * Builds the Authorization value for HTTP Basic or Digest and checks what the server sends back,
 * with all progress kept in a CVHttpAuthState. Reading a challenge switches the state to Digest
 * and stores the nonce; cvHttpAuthorization then derives and caches HA1 and raises the nonce count
 * for each request. cvHttpCheckAuthInfo recomputes with that same count, so it has to run after
 * the request it belongs to and before the next one is built.
 */
#include "engine/stream/CVHttpAuth.h"

#include "engine/stream/CVHttpParse.h"
#include "engine/stream/CVStreamParams.h"
#include "platform/crypto/CryptoError.h"
#include "platform/crypto/Digest.h"
#include "platform/crypto/HttpDigest.h"
#include "platform/crypto/Random.h"

// The Basic value is wiped like the password, since Base64 can be turned straight back into user
// and password.
CVHttpAuthState::~CVHttpAuthState() {
    platform::crypto::secureWipe(password);
    platform::crypto::secureWipe(ha1);
    platform::crypto::secureWipe(basic);
}

// The arithmetic is the platform's, shared with the messaging transport's HTTP carrier.
std::string cvMd5Hex(std::string_view text) {
    return platform::crypto::md5Hex(text);
}

std::string cvBase64(std::string_view bytes) {
    return platform::crypto::base64(bytes);
}

std::string cvHttpDigestHa1(std::string_view user, std::string_view realm, std::string_view password, bool md5Sess,
                            std::string_view nonce, std::string_view cnonce) {
    return platform::crypto::httpDigestHa1(user, realm, password, md5Sess, nonce, cnonce);
}

std::string cvHttpDigestResponse(const std::string& ha1, std::string_view nonce, std::string_view nc,
                                 std::string_view cnonce, std::string_view qop, std::string_view method,
                                 std::string_view uri) {
    return platform::crypto::httpDigestResponse(ha1, nonce, nc, cnonce, qop, method, uri);
}

// The state is changed only after parsing, the algorithm check and the random bytes have
// succeeded, so a refused challenge leaves the earlier state as it was.
bool cvHttpReadDigestChallenge(CVHttpAuthState& state, std::string_view value, CVStreamError& error) {
    CVAuthParams params;
    if (!cvHttpParseAuthParams(value, true, params))
        return error.SetWithText(kCVStreamErrHttpHeader, value), false;
    const std::string* nonce = cvHttpAuthParam(params, "nonce");
    if (nonce == nullptr)
        return error.SetWithText(kCVStreamErrHttpHeader, value), false;
    bool md5Sess = false;
    // A challenge without an algorithm counts as plain MD5; an unsupported one is reported by
    // name.
    if (const std::string* algorithm = cvHttpAuthParam(params, "algorithm")) {
        if (cvNamesEqual(*algorithm, "MD5-sess"))
            md5Sess = true;
        else if (!cvNamesEqual(*algorithm, "MD5"))
            return error.SetWithText(kCVStreamErrDigestAlgorithm, *algorithm), false;
    }
    uint8_t random[16];
    if (!platform::crypto::fillRandom(random))
        return error.SetWithNumber(kCVStreamErrInternal, 4011), false;
    state.digest = true;
    state.md5Sess = md5Sess;
    state.nonce = *nonce;
    const std::string* opaque = cvHttpAuthParam(params, "opaque");
    // Presence is kept apart from the text, so that an empty opaque value is still sent back.
    state.hasOpaque = opaque != nullptr;
    state.opaque = opaque != nullptr ? *opaque : "";
    const std::string* realm = cvHttpAuthParam(params, "realm");
    state.realm = realm != nullptr ? *realm : "";
    state.qopAuth = cvHttpAuthParam(params, "qop") != nullptr;
    state.clientNonce = platform::crypto::lowerHex(random);
    state.nonceCount = 0;
    // HA1 depends on the realm, and for MD5-sess on both nonces too. Wiping empties it, which
    // makes cvHttpAuthorization compute it afresh for this challenge.
    platform::crypto::secureWipe(state.ha1);
    return true;
}

std::string cvHttpAuthorization(CVHttpAuthState& state, std::string_view method, std::string_view uri) {
    if (!state.digest) {
        // The value is built once and reused, so a user or password changed later has no effect
        // while basic is filled.
        if (state.basic.empty()) {
            std::string pair = state.user + ":" + state.password;
            state.basic = "Basic " + cvBase64(pair);
            platform::crypto::secureWipe(pair);
        }
        return state.basic;
    }
    if (state.ha1.empty())
        state.ha1 =
            cvHttpDigestHa1(state.user, state.realm, state.password, state.md5Sess, state.nonce, state.clientNonce);
    // Raised before use, so the first request on a nonce carries count 1 and the second 2.
    ++state.nonceCount;
    const std::string nc = platform::crypto::httpDigestNonceCount(state.nonceCount);
    const std::string response =
        cvHttpDigestResponse(state.ha1, state.nonce, nc, state.clientNonce, state.qopAuth ? "auth" : "", method, uri);
    std::string out = "Digest username=\"" + state.user + "\", realm=\"" + state.realm + "\"";
    if (state.qopAuth)
        out += ", qop=\"auth\"";
    out += std::string(", algorithm=\"") + (state.md5Sess ? "MD5-Sess" : "MD5") + "\"";
    out += ", uri=\"" + std::string(uri) + "\", nonce=\"" + state.nonce + "\"";
    if (state.qopAuth)
        out += ", nc=" + nc + ", cnonce=\"" + state.clientNonce + "\"";
    out += ", response=\"" + response + "\"";
    if (state.hasOpaque)
        out += ", opaque=\"" + state.opaque + "\"";
    return out;
}

// A field is compared only if the server sent it; the uri must be the one given to
// cvHttpAuthorization.
bool cvHttpCheckAuthInfo(CVHttpAuthState& state, std::string_view value, std::string_view uri, CVStreamError& error) {
    CVAuthParams params;
    if (!cvHttpParseAuthParams(value, false, params))
        return error.SetWithText(kCVStreamErrHttpHeader, value), false;
    const std::string nc = platform::crypto::httpDigestNonceCount(state.nonceCount);
    if (const std::string* v = cvHttpAuthParam(params, "cnonce"); v != nullptr && *v != state.clientNonce)
        return error.Set(kCVStreamErrDigestInfo), false;
    if (const std::string* v = cvHttpAuthParam(params, "nc"); v != nullptr && !cvNamesEqual(*v, nc))
        return error.Set(kCVStreamErrDigestInfo), false;
    if (const std::string* v = cvHttpAuthParam(params, "qop"); v != nullptr && !cvNamesEqual(*v, "auth"))
        return error.Set(kCVStreamErrDigestInfo), false;
    // The server's proof is the same digest with an empty method, as the Digest scheme defines it.
    // It needs the cached HA1, so it fails if no Digest request has been built since the
    // challenge.
    if (const std::string* v = cvHttpAuthParam(params, "rspauth")) {
        if (state.ha1.empty())
            return error.Set(kCVStreamErrDigestInfo), false;
        std::string expected =
            cvHttpDigestResponse(state.ha1, state.nonce, nc, state.clientNonce, state.qopAuth ? "auth" : "", "", uri);
        if (*v != expected)
            return error.Set(kCVStreamErrDigestInfo), false;
    }
    // The new nonce is taken over only after the checks above, which still need the old one. Its
    // count restarts, so the next request sends 1. A plain MD5 HA1 does not contain the nonce and
    // stays cached.
    if (const std::string* next = cvHttpAuthParam(params, "nextnonce")) {
        state.nonce = *next;
        state.nonceCount = 0;
        if (state.md5Sess)
            platform::crypto::secureWipe(state.ha1);
    }
    return true;
}
