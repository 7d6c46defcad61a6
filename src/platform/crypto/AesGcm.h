// AES-256-GCM authenticated encryption of whole messages (OpenSSL EVP). Any thread may call.
//
// A sealed message is nonce (12 bytes) || ciphertext || tag (16 bytes). Each seal draws a fresh random nonce, so
// one key may seal many messages. The associated data is authenticated but not stored: the opener must pass the
// same bytes. Opening fails (BadDecrypt) for a wrong key, wrong associated data or any changed byte, and then
// returns nothing of the plaintext.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/crypto/CryptoError.h"

namespace platform::crypto {

inline constexpr std::size_t kAesGcmKeySize = 32;    // AES-256
inline constexpr std::size_t kAesGcmNonceSize = 12;  // the standard 96-bit GCM nonce
inline constexpr std::size_t kAesGcmTagSize = 16;    // the full 128-bit tag
inline constexpr std::size_t kAesGcmOverhead = kAesGcmNonceSize + kAesGcmTagSize;

// nullopt with InvalidKeySize (key not 32 bytes), RandomUnavailable or Internal.
[[nodiscard]] std::optional<std::vector<uint8_t>> aesGcmSeal(std::span<const uint8_t> key,
                                                             std::span<const uint8_t> plaintext,
                                                             std::span<const uint8_t> associatedData = {},
                                                             CryptoError* error = nullptr);

// nullopt with InvalidKeySize, InvalidDataLength (shorter than kAesGcmOverhead), BadDecrypt or Internal.
[[nodiscard]] std::optional<std::vector<uint8_t>> aesGcmOpen(std::span<const uint8_t> key,
                                                             std::span<const uint8_t> sealed,
                                                             std::span<const uint8_t> associatedData = {},
                                                             CryptoError* error = nullptr);

}  // namespace platform::crypto
