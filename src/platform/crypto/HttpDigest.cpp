#include "platform/crypto/HttpDigest.h"

#include "platform/crypto/Base64.h"
#include "platform/crypto/CryptoError.h"
#include "platform/crypto/Digest.h"

namespace platform::crypto {

namespace {

std::string hex(const uint8_t* data, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

}  // namespace

std::string md5Hex(std::string_view text) {
    auto d = md5(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    return hex(d.data(), d.size());
}

std::string base64(std::string_view bytes) {
    return base64Encode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::string httpDigestHa1(std::string_view user, std::string_view realm, std::string_view password, bool md5Sess,
                          std::string_view nonce, std::string_view cnonce) {
    std::string a1 = std::string(user) + ":" + std::string(realm) + ":" + std::string(password);
    std::string ha1 = md5Hex(a1);
    secureWipe(a1.data(), a1.size());
    if (md5Sess)
        ha1 = md5Hex(ha1 + ":" + std::string(nonce) + ":" + std::string(cnonce));
    return ha1;
}

std::string httpDigestResponse(const std::string& ha1, std::string_view nonce, std::string_view nc,
                               std::string_view cnonce, std::string_view qop, std::string_view method,
                               std::string_view uri) {
    std::string ha2 = md5Hex(std::string(method) + ":" + std::string(uri));
    if (qop.empty())
        return md5Hex(ha1 + ":" + std::string(nonce) + ":" + ha2);
    return md5Hex(ha1 + ":" + std::string(nonce) + ":" + std::string(nc) + ":" + std::string(cnonce) + ":" +
                  std::string(qop) + ":" + ha2);
}

}  // namespace platform::crypto
