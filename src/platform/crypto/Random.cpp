/*
 * Fills buffers from OpenSSL's RAND_bytes, in chunks because the size may exceed an int.
 * randomBytes allocates and delegates to fillRandom; an empty request skips the loop and succeeds.
 */
#include "platform/crypto/Random.h"

#include <algorithm>
#include <climits>

#include <openssl/rand.h>

namespace platform::crypto {

bool fillRandom(std::span<uint8_t> out, CryptoError* error) {
    // RAND_bytes takes an int length.
    constexpr std::size_t kChunk = INT_MAX / 2;
    for (std::size_t done = 0; done < out.size();) {
        const std::size_t chunk = std::min(kChunk, out.size() - done);
        if (RAND_bytes(out.data() + done, static_cast<int>(chunk)) != 1) {
            // Wipes the whole buffer, including chunks already filled, so a failed call leaves no
            // partial random data behind.
            secureWipe(out);
            if (error != nullptr) {
                *error = CryptoError::RandomUnavailable;
            }
            return false;
        }
        done += chunk;
    }
    if (error != nullptr) {
        *error = CryptoError::None;
    }
    return true;
}

std::optional<std::vector<uint8_t>> randomBytes(std::size_t count, CryptoError* error) {
    std::vector<uint8_t> bytes(count);
    if (!fillRandom(bytes, error)) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace platform::crypto
