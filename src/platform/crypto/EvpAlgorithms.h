// Maps the library's algorithm names to OpenSSL objects (internal to platform_crypto).
#pragma once

#include <openssl/evp.h>

#include "platform/crypto/Digest.h"

namespace platform::crypto::detail {

inline const EVP_MD* evpDigest(DigestAlgorithm algorithm) {
    switch (algorithm) {
        case DigestAlgorithm::Md5:
            return EVP_md5();
        case DigestAlgorithm::Sha1:
            return EVP_sha1();
        case DigestAlgorithm::Sha256:
            return EVP_sha256();
        case DigestAlgorithm::Sha512:
            return EVP_sha512();
    }
    return nullptr;
}

// The OpenSSL name of the digest, for EVP_MAC parameters.
inline const char* evpDigestName(DigestAlgorithm algorithm) {
    switch (algorithm) {
        case DigestAlgorithm::Md5:
            return "MD5";
        case DigestAlgorithm::Sha1:
            return "SHA1";
        case DigestAlgorithm::Sha256:
            return "SHA256";
        case DigestAlgorithm::Sha512:
            return "SHA512";
    }
    return "";
}

}  // namespace platform::crypto::detail
