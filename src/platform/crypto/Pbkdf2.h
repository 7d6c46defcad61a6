// PBKDF2 (RFC 2898 / RFC 8018) with HMAC-SHA1 or HMAC-SHA256 (or any digest of Digest.h). Any thread may call.
//
// The derived key is key material: callers wipe it with secureWipe() when done (pbkdf2Into lets them derive
// straight into a buffer they already manage).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/crypto/CryptoError.h"
#include "platform/crypto/Digest.h"

namespace platform::crypto {

// Fills `out` (any non-zero length) with the key derived from password and salt. Returns false with
// InvalidArgument for 0 iterations or an empty `out`, Internal when OpenSSL fails; `out` is wiped on failure.
bool pbkdf2Into(std::span<uint8_t> out, DigestAlgorithm algorithm, std::span<const uint8_t> password,
                std::span<const uint8_t> salt, uint32_t iterations, CryptoError* error = nullptr);

// The same, as a new vector of `length` bytes; nullopt on failure.
std::optional<std::vector<uint8_t>> pbkdf2(DigestAlgorithm algorithm, std::span<const uint8_t> password,
                                           std::span<const uint8_t> salt, uint32_t iterations, std::size_t length,
                                           CryptoError* error = nullptr);

}  // namespace platform::crypto
