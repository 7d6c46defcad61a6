// HMAC (RFC 2104) over SHA-1, SHA-256 or any other digest of Digest.h, one-shot and incremental (OpenSSL EVP_MAC).
//
// The key is copied into OpenSSL's MAC context, which wipes it when freed. An Hmac object belongs to one thread at
// a time; the one-shot function may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/crypto/CryptoError.h"
#include "platform/crypto/Digest.h"

struct evp_mac_ctx_st;

namespace platform::crypto {

// HMAC of `data` under `key` (any length, empty included); digestSize(algorithm) bytes, empty on failure.
std::vector<uint8_t> hmac(DigestAlgorithm algorithm, std::span<const uint8_t> key, std::span<const uint8_t> data,
                          CryptoError* error = nullptr);
inline std::vector<uint8_t> hmacSha1(std::span<const uint8_t> key, std::span<const uint8_t> data) {
    return hmac(DigestAlgorithm::Sha1, key, data);
}
inline std::vector<uint8_t> hmacSha256(std::span<const uint8_t> key, std::span<const uint8_t> data) {
    return hmac(DigestAlgorithm::Sha256, key, data);
}

class Hmac {
  public:
    Hmac(DigestAlgorithm algorithm, std::span<const uint8_t> key);
    ~Hmac();
    Hmac(Hmac&&) noexcept;
    Hmac& operator=(Hmac&&) noexcept;
    Hmac(const Hmac&) = delete;
    Hmac& operator=(const Hmac&) = delete;

    // False when the object could not be set up; every other call then fails too.
    bool ok() const { return ok_; }
    std::size_t size() const { return digestSize(algorithm_); }

    bool update(std::span<const uint8_t> data);
    // The MAC of everything added since construction or the last finish(); the object then starts over with the
    // same key. Empty on failure.
    std::vector<uint8_t> finish();

  private:
    struct Free {
        void operator()(evp_mac_ctx_st* context) const;
    };
    bool restart();

    DigestAlgorithm algorithm_;
    std::unique_ptr<evp_mac_ctx_st, Free> context_;
    // A fresh copy of the keyed context, so that finish() can start over without keeping the key here.
    std::unique_ptr<evp_mac_ctx_st, Free> keyed_;
    bool ok_ = false;
};

}  // namespace platform::crypto
