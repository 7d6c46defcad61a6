/*
 * Hashes data in one call or piece by piece through a reusable EVP context. In the class, ok_
 * gates update() and finish(), and reset() is the one place that starts a message and sets ok_
 * from the outcome. The constructor and finish() both go through it.
 */
#include "platform/crypto/Digest.h"

#include <utility>

#include <openssl/evp.h>

#include "platform/crypto/EvpAlgorithms.h"

namespace platform::crypto {

std::size_t digestSize(DigestAlgorithm algorithm) {
    switch (algorithm) {
        case DigestAlgorithm::Md5:
            return 16;
        case DigestAlgorithm::Sha1:
            return 20;
        case DigestAlgorithm::Sha256:
            return 32;
        case DigestAlgorithm::Sha512:
            return 64;
    }
    return 0;
}

std::vector<uint8_t> digest(DigestAlgorithm algorithm, std::span<const uint8_t> data, CryptoError* error) {
    std::vector<uint8_t> out(digestSize(algorithm));
    unsigned int length = 0;
    // The reported length must match digestSize(), which sized the buffer.
    if (EVP_Digest(data.data(), data.size(), out.data(), &length, detail::evpDigest(algorithm), nullptr) != 1 ||
        length != out.size()) {
        if (error != nullptr) {
            *error = CryptoError::Internal;
        }
        return {};
    }
    if (error != nullptr) {
        *error = CryptoError::None;
    }
    return out;
}

void Digest::Free::operator()(evp_md_ctx_st* context) const {
    EVP_MD_CTX_free(context);
}

// A failed allocation leaves context_ null; reset() then sets ok_ to false instead of throwing.
Digest::Digest(DigestAlgorithm algorithm) : algorithm_(algorithm), context_(EVP_MD_CTX_new()) {
    reset();
}

Digest::~Digest() = default;

// The source loses its context, so its ok_ must become false to keep its later calls away from a
// null pointer.
Digest::Digest(Digest&& other) noexcept
    : algorithm_(other.algorithm_), context_(std::move(other.context_)), ok_(std::exchange(other.ok_, false)) {}

Digest& Digest::operator=(Digest&& other) noexcept {
    algorithm_ = other.algorithm_;
    context_ = std::move(other.context_);
    ok_ = std::exchange(other.ok_, false);
    return *this;
}

bool Digest::reset() {
    ok_ = context_ != nullptr && EVP_DigestInit_ex(context_.get(), detail::evpDigest(algorithm_), nullptr) == 1;
    return ok_;
}

bool Digest::update(std::span<const uint8_t> data) {
    return ok_ && EVP_DigestUpdate(context_.get(), data.data(), data.size()) == 1;
}

bool Digest::finish(std::span<uint8_t> out) {
    // EVP is not told the size of out, so a short buffer must be refused first. The message so far
    // is kept.
    if (!ok_ || out.size() < size()) {
        return false;
    }
    unsigned int length = 0;
    const bool done = EVP_DigestFinal_ex(context_.get(), out.data(), &length) == 1 && length == size();
    // A finalised context takes no more data until it is initialised again. This runs even when
    // finalising failed, and done keeps that result apart.
    reset();
    return done;
}

std::vector<uint8_t> Digest::finish() {
    std::vector<uint8_t> out(size());
    if (!finish(std::span<uint8_t>(out))) {
        return {};
    }
    return out;
}

}  // namespace platform::crypto
