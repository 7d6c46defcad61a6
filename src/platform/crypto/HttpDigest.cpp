/*
 * Builds the hash strings of HTTP Digest authentication, plus small hex and Base64 helpers.
 * httpDigestHa1 hashes the credentials, and its result goes into httpDigestResponse, which joins
 * it with the request's values and hashes again. Hashes are joined as lower-case hex text, not as
 * raw bytes.
 */
#include "platform/crypto/HttpDigest.h"

#include "platform/crypto/Base64.h"
#include "platform/crypto/CryptoError.h"
#include "platform/crypto/Digest.h"

namespace platform::crypto {

std::string lowerHex(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * bytes.size());
    for (uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

std::string httpDigestNonceCount(uint32_t count) {
    std::string out(8, '0');
    // Fills from the last digit backwards, so leading zeros remain: 26 gives "0000001a".
    for (size_t i = 8; i-- > 0; count >>= 4)
        out[i] = "0123456789abcdef"[count & 15];
    return out;
}

std::string md5Hex(std::string_view text) {
    return lowerHex(md5(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
}

std::string base64(std::string_view bytes) {
    return base64Encode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::string httpDigestHa1(std::string_view user, std::string_view realm, std::string_view password, bool md5Sess,
                          std::string_view nonce, std::string_view cnonce) {
    std::string a1 = std::string(user) + ":" + std::string(realm) + ":" + std::string(password);
    std::string ha1 = md5Hex(a1);
    // a1 contains the password in clear text and is no longer needed once hashed.
    secureWipe(a1.data(), a1.size());
    // The session variant hashes the first hash again with both nonces, so its result holds only
    // for that nonce pair.
    if (md5Sess)
        ha1 = md5Hex(ha1 + ":" + std::string(nonce) + ":" + std::string(cnonce));
    return ha1;
}

std::string httpDigestResponse(const std::string& ha1, std::string_view nonce, std::string_view nc,
                               std::string_view cnonce, std::string_view qop, std::string_view method,
                               std::string_view uri) {
    std::string ha2 = md5Hex(std::string(method) + ":" + std::string(uri));
    // Without qop the older, shorter form applies, and nc and cnonce are ignored.
    if (qop.empty())
        return md5Hex(ha1 + ":" + std::string(nonce) + ":" + ha2);
    return md5Hex(ha1 + ":" + std::string(nonce) + ":" + std::string(nc) + ":" + std::string(cnonce) + ":" +
                  std::string(qop) + ":" + ha2);
}

}  // namespace platform::crypto
