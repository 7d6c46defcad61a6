#pragma once
// RSA public-key encryption with PKCS#1 v1.5 padding, for key exchanges with a server whose certificate we hold.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/net/Certificate.h"

namespace platform {

class RsaPublicKey {
  public:
    struct Impl;

    // The RSA key of the certificate; nullptr when it holds another kind of key.
    static std::shared_ptr<RsaPublicKey> fromCertificate(const Certificate& certificate);
    // An RSA key sent as bytes: DER SubjectPublicKeyInfo or DER PKCS#1 RSAPublicKey. nullptr for anything else.
    static std::shared_ptr<RsaPublicKey> fromDer(const uint8_t* data, size_t size);

    // Modulus size in bytes (256 for a 2048-bit key).
    size_t blockSize() const;

    // Encrypts at most blockSize() - 11 bytes. Returns false when the input is too long or encryption fails;
    // on success out holds exactly blockSize() bytes.
    bool encrypt(const uint8_t* data, size_t size, std::vector<uint8_t>& out) const;

    explicit RsaPublicKey(std::unique_ptr<Impl> impl);
    ~RsaPublicKey();

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
