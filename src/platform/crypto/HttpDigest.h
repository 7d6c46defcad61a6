// The arithmetic of HTTP authentication (RFC 2617) shared by every HTTP client of the system: MD5 in lower-case
// hexadecimal, Base64 of Basic credentials, and the Digest HA1 and request digest. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform::crypto {

// Two lower-case hexadecimal digits a byte (a client nonce from random bytes, a digest).
std::string lowerHex(std::span<const uint8_t> bytes);
// The nonce count as a Digest header carries it: eight lower-case hexadecimal digits ("0000000a").
std::string httpDigestNonceCount(uint32_t count);
// 32 lower-case hexadecimal digits of MD5(text).
std::string md5Hex(std::string_view text);
// Standard Base64 with padding, no line breaks.
std::string base64(std::string_view bytes);
// HA1 for MD5 (user:realm:password) or MD5-sess (that, then :nonce:cnonce). The intermediate text is wiped.
std::string httpDigestHa1(std::string_view user, std::string_view realm, std::string_view password, bool md5Sess,
                          std::string_view nonce, std::string_view cnonce);
// The request digest from its parts; qop empty: the RFC 2069 form without nc and cnonce.
std::string httpDigestResponse(const std::string& ha1, std::string_view nonce, std::string_view nc,
                               std::string_view cnonce, std::string_view qop, std::string_view method,
                               std::string_view uri);

}  // namespace platform::crypto
