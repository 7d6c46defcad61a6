// Cryptographically secure random bytes (OpenSSL's default generator). Any thread may call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/crypto/CryptoError.h"

namespace platform::crypto {

// Fills `out`. Returns false (RandomUnavailable) when the generator cannot deliver; `out` is then wiped.
bool fillRandom(std::span<uint8_t> out, CryptoError* error = nullptr);
// `count` new random bytes, or nullopt as fillRandom fails.
std::optional<std::vector<uint8_t>> randomBytes(std::size_t count, CryptoError* error = nullptr);

}  // namespace platform::crypto
