// Message digests: MD5, SHA-1, SHA-256 and SHA-512, one-shot and incremental (OpenSSL EVP).
//
// A Digest object belongs to one thread at a time; the one-shot functions may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/crypto/CryptoError.h"

struct evp_md_ctx_st;

namespace platform::crypto {

enum class DigestAlgorithm { Md5, Sha1, Sha256, Sha512 };

// 16, 20, 32 or 64.
std::size_t digestSize(DigestAlgorithm algorithm);

// The digest of `data`; empty only when OpenSSL fails (Internal).
std::vector<uint8_t> digest(DigestAlgorithm algorithm, std::span<const uint8_t> data, CryptoError* error = nullptr);
inline std::vector<uint8_t> md5(std::span<const uint8_t> data) {
    return digest(DigestAlgorithm::Md5, data);
}
inline std::vector<uint8_t> sha1(std::span<const uint8_t> data) {
    return digest(DigestAlgorithm::Sha1, data);
}
inline std::vector<uint8_t> sha256(std::span<const uint8_t> data) {
    return digest(DigestAlgorithm::Sha256, data);
}
inline std::vector<uint8_t> sha512(std::span<const uint8_t> data) {
    return digest(DigestAlgorithm::Sha512, data);
}

// Incremental digest: update() any number of times, then finish(); finish() starts the object over, so it can hash
// the next message.
class Digest {
  public:
    explicit Digest(DigestAlgorithm algorithm);
    ~Digest();
    Digest(Digest&&) noexcept;
    Digest& operator=(Digest&&) noexcept;
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    DigestAlgorithm algorithm() const { return algorithm_; }
    std::size_t size() const { return digestSize(algorithm_); }
    // False when the object could not be set up (out of memory); every other call then fails too.
    bool ok() const { return ok_; }

    // Adds bytes to the message. False on an OpenSSL failure.
    bool update(std::span<const uint8_t> data);
    // The digest of everything added since construction or the last finish(); empty on failure.
    std::vector<uint8_t> finish();
    // The same into `out`, which must hold size() bytes (else false, nothing written).
    bool finish(std::span<uint8_t> out);
    // Drops what was added.
    bool reset();

  private:
    struct Free {
        void operator()(evp_md_ctx_st* context) const;
    };

    DigestAlgorithm algorithm_;
    std::unique_ptr<evp_md_ctx_st, Free> context_;
    bool ok_ = false;
};

}  // namespace platform::crypto
