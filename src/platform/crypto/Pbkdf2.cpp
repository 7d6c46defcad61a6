/*
 * Derives key bytes from a password and salt through OpenSSL's PBKDF2. pbkdf2Into does the
 * checking, the derivation and the error report; pbkdf2 allocates a vector and hands it to
 * pbkdf2Into, so a length of 0 comes back as nullopt with InvalidArgument.
 */
#include "platform/crypto/Pbkdf2.h"

#include <climits>

#include <openssl/evp.h>

#include "platform/crypto/EvpAlgorithms.h"

namespace platform::crypto {

bool pbkdf2Into(std::span<uint8_t> out, DigestAlgorithm algorithm, std::span<const uint8_t> password,
                std::span<const uint8_t> salt, uint32_t iterations, CryptoError* error) {
    CryptoError result = CryptoError::None;
    // OpenSSL takes these counts and lengths as int, so a value above INT_MAX must be turned away
    // before the casts below could change it.
    if (iterations == 0 || iterations > INT_MAX || out.empty() || out.size() > INT_MAX || password.size() > INT_MAX ||
        salt.size() > INT_MAX) {
        result = CryptoError::InvalidArgument;
    } else {
        // An empty span may have a null data(); this byte supplies a valid address to go with
        // length 0.
        static const uint8_t kEmpty = 0;
        const char* passwordBytes = reinterpret_cast<const char*>(password.empty() ? &kEmpty : password.data());
        if (PKCS5_PBKDF2_HMAC(passwordBytes, static_cast<int>(password.size()), salt.empty() ? &kEmpty : salt.data(),
                              static_cast<int>(salt.size()), static_cast<int>(iterations), detail::evpDigest(algorithm),
                              static_cast<int>(out.size()), out.data()) != 1) {
            result = CryptoError::Internal;
        }
    }
    if (result != CryptoError::None) {
        // Also reached for rejected arguments, so old buffer contents cannot be taken for a key.
        secureWipe(out);
    }
    if (error != nullptr) {
        *error = result;
    }
    return result == CryptoError::None;
}

std::optional<std::vector<uint8_t>> pbkdf2(DigestAlgorithm algorithm, std::span<const uint8_t> password,
                                           std::span<const uint8_t> salt, uint32_t iterations, std::size_t length,
                                           CryptoError* error) {
    std::vector<uint8_t> out(length);
    if (!pbkdf2Into(out, algorithm, password, salt, iterations, error)) {
        return std::nullopt;
    }
    return out;
}

}  // namespace platform::crypto
