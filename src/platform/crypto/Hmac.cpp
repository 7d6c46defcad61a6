/*
 * Computes MACs from two contexts: keyed_ is set up with the key once and never fed data, while
 * context_ is a duplicate that takes the message. restart() replaces context_ with a new
 * duplicate, which is how one object serves many messages without asking for the key again. ok_
 * tells whether a usable duplicate exists.
 */
#include "platform/crypto/Hmac.h"

#include <utility>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include "platform/crypto/EvpAlgorithms.h"

namespace platform::crypto {

namespace {

// The HMAC implementation, fetched once; EVP_MAC objects may be shared between threads.
EVP_MAC* hmacImplementation() {
    // Initialisation of a function-local static is thread-safe, so concurrent first calls fetch
    // once. The outcome is kept for the life of the process, null included.
    static EVP_MAC* const mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    return mac;
}

// A context keyed for `algorithm`, or nullptr.
EVP_MAC_CTX* newKeyedContext(DigestAlgorithm algorithm, std::span<const uint8_t> key) {
    EVP_MAC* mac = hmacImplementation();
    if (mac == nullptr) {
        return nullptr;
    }
    EVP_MAC_CTX* context = EVP_MAC_CTX_new(mac);
    if (context == nullptr) {
        return nullptr;
    }
    // The parameter constructor wants a non-const pointer, hence the cast; length 0 makes OpenSSL
    // measure the string itself.
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>(detail::evpDigestName(algorithm)), 0),
        OSSL_PARAM_construct_end(),
    };
    // An empty key needs a valid pointer.
    static const uint8_t kNoKey = 0;
    if (EVP_MAC_init(context, key.empty() ? &kNoKey : key.data(), key.size(), params) != 1) {
        // The context is still a raw pointer here, so this path must free it; on success the
        // caller takes ownership.
        EVP_MAC_CTX_free(context);
        return nullptr;
    }
    return context;
}

}  // namespace

std::vector<uint8_t> hmac(DigestAlgorithm algorithm, std::span<const uint8_t> key, std::span<const uint8_t> data,
                          CryptoError* error) {
    Hmac mac(algorithm, key);
    std::vector<uint8_t> out;
    // A failed key setup shows up here too, because update() returns false when ok_ is false.
    if (mac.update(data)) {
        out = mac.finish();
    }
    if (error != nullptr) {
        *error = out.empty() ? CryptoError::Internal : CryptoError::None;
    }
    return out;
}

void Hmac::Free::operator()(evp_mac_ctx_st* context) const {
    EVP_MAC_CTX_free(context);
}

Hmac::Hmac(DigestAlgorithm algorithm, std::span<const uint8_t> key)
    : algorithm_(algorithm), keyed_(newKeyedContext(algorithm, key)) {
    // Runs in the body because keyed_ is declared after context_ and must be built before it can
    // be duplicated.
    ok_ = restart();
}

Hmac::~Hmac() = default;

Hmac::Hmac(Hmac&& other) noexcept
    : algorithm_(other.algorithm_),
      context_(std::move(other.context_)),
      keyed_(std::move(other.keyed_)),
      ok_(std::exchange(other.ok_, false)) {}

Hmac& Hmac::operator=(Hmac&& other) noexcept {
    algorithm_ = other.algorithm_;
    context_ = std::move(other.context_);
    keyed_ = std::move(other.keyed_);
    ok_ = std::exchange(other.ok_, false);
    return *this;
}

bool Hmac::restart() {
    // reset() frees the previous duplicate. With no keyed_, as after a move, context_ becomes
    // null.
    context_.reset(keyed_ ? EVP_MAC_CTX_dup(keyed_.get()) : nullptr);
    return context_ != nullptr;
}

bool Hmac::update(std::span<const uint8_t> data) {
    return ok_ && EVP_MAC_update(context_.get(), data.data(), data.size()) == 1;
}

std::vector<uint8_t> Hmac::finish() {
    if (!ok_) {
        return {};
    }
    std::vector<uint8_t> out(size());
    size_t length = 0;
    const bool done = EVP_MAC_final(context_.get(), out.data(), &length, out.size()) == 1 && length == out.size();
    // Finalising uses up context_, so a new duplicate is made whether or not it worked. If
    // duplicating fails, this MAC is still returned and only later calls fail.
    ok_ = restart();
    if (!done) {
        return {};
    }
    return out;
}

}  // namespace platform::crypto
