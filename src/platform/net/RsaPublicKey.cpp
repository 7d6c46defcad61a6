/*
 * Takes an RSA key from a certificate or from DER bytes and encrypts single blocks with it. Both
 * factories hand the key to an Impl that frees it, and refuse other key types, so encrypt() can
 * rely on RSA.
 */
#include "platform/net/RsaPublicKey.h"

#include <openssl/err.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <climits>

#include "platform/net/CertificateImpl.h"

namespace platform {

struct RsaPublicKey::Impl {
    std::unique_ptr<EVP_PKEY, PkeyFree> key;
};

RsaPublicKey::RsaPublicKey(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RsaPublicKey::~RsaPublicKey() = default;

std::shared_ptr<RsaPublicKey> RsaPublicKey::fromCertificate(const Certificate& certificate) {
    // X509_get_pubkey returns a reference of our own, so each way out must free it or store it.
    EVP_PKEY* key = X509_get_pubkey(certificate.impl().x509.get());
    if (key == nullptr)
        return nullptr;
    if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
        EVP_PKEY_free(key);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->key.reset(key);
    return std::make_shared<RsaPublicKey>(std::move(impl));
}

std::shared_ptr<RsaPublicKey> RsaPublicKey::fromDer(const uint8_t* data, size_t size) {
    if (data == nullptr || size == 0 || size > static_cast<size_t>(LONG_MAX))
        return nullptr;
    const unsigned char* p = data;
    EVP_PKEY* key = d2i_PUBKEY(nullptr, &p, static_cast<long>(size));
    // The whole input must be used up: a valid key followed by one extra byte does not count. The
    // second format then starts again from `data`, because the first parse may have moved `p`.
    if (key == nullptr || p != data + size) {
        EVP_PKEY_free(key);
        p = data;
        key = d2i_PublicKey(EVP_PKEY_RSA, nullptr, &p, static_cast<long>(size));
        if (key != nullptr && p != data + size) {
            EVP_PKEY_free(key);
            key = nullptr;
        }
    }
    // A failed first attempt leaves errors queued even when the second one succeeds.
    ERR_clear_error();
    if (key == nullptr)
        return nullptr;
    if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
        EVP_PKEY_free(key);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->key.reset(key);
    return std::make_shared<RsaPublicKey>(std::move(impl));
}

size_t RsaPublicKey::blockSize() const {
    return static_cast<size_t>(EVP_PKEY_get_size(impl_->key.get()));
}

bool RsaPublicKey::encrypt(const uint8_t* data, size_t size, std::vector<uint8_t>& out) const {
    const size_t block = blockSize();
    // The padding takes at least 11 bytes. With a 256-byte block, 245 bytes fit (245 + 11 = 256)
    // and 246 are refused.
    if (size + 11 > block)
        return false;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(impl_->key.get(), nullptr);
    if (ctx == nullptr)
        return false;
    bool ok = EVP_PKEY_encrypt_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1;
    size_t length = block;
    // This overwrites `out` before the input is read, so `data` must not point into it.
    out.assign(block, 0);
    // `length` goes in as the room available and comes back as the bytes written.
    ok = ok && EVP_PKEY_encrypt(ctx, out.data(), &length, data, size) == 1 && length == block;
    EVP_PKEY_CTX_free(ctx);
    ERR_clear_error();
    if (!ok)
        out.clear();
    return ok;
}

}  // namespace platform
