/*
 * Seals and opens whole messages in single calls, each with its own EVP context that is freed on
 * every return path. Both functions check sizes first, then run EVP in a fixed order: init with
 * key and nonce, associated data, message body, final step. Sealing reads the tag after the final
 * step, while opening must supply it before. On failure the caller gets nullopt, with the reason
 * in error if that pointer is not null.
 */
#include "platform/crypto/AesGcm.h"

#include <algorithm>
#include <climits>
#include <memory>

#include <openssl/evp.h>

#include "platform/crypto/Random.h"

namespace platform::crypto {

namespace {

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

bool gcmFail(CryptoError* error, CryptoError code) {
    if (error)
        *error = code;
    return false;
}

// EVP takes int lengths; the messages sealed here are far smaller.
bool fitsInt(std::size_t size) {
    return size <= static_cast<std::size_t>(INT_MAX);
}

}  // namespace

std::optional<std::vector<uint8_t>> aesGcmSeal(std::span<const uint8_t> key, std::span<const uint8_t> plaintext,
                                               std::span<const uint8_t> associatedData, CryptoError* error) {
    if (error)
        *error = CryptoError::None;
    if (key.size() != kAesGcmKeySize) {
        gcmFail(error, CryptoError::InvalidKeySize);
        return std::nullopt;
    }
    if (!fitsInt(plaintext.size()) || !fitsInt(associatedData.size())) {
        gcmFail(error, CryptoError::InvalidDataLength);
        return std::nullopt;
    }
    // One buffer holds the whole result, so nonce, ciphertext and tag are written in place. A
    // 5-byte plaintext gives 12 + 5 + 16 = 33 bytes.
    std::vector<uint8_t> out(kAesGcmNonceSize + plaintext.size() + kAesGcmTagSize);
    if (!fillRandom(std::span(out.data(), kAesGcmNonceSize), error))
        return std::nullopt;

    CipherContext context(EVP_CIPHER_CTX_new());
    int written = 0;
    int finalWritten = 0;
    uint8_t* body = out.data() + kAesGcmNonceSize;
    // GCM's default nonce length in EVP is 12 bytes, equal to kAesGcmNonceSize, so no call to set
    // the length is needed.
    bool ok = context && EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), out.data()) == 1;
    // A null output buffer tells EVP that these bytes are associated data, which must go in before
    // any plaintext.
    if (ok && !associatedData.empty()) {
        ok = EVP_EncryptUpdate(context.get(), nullptr, &written, associatedData.data(),
                               static_cast<int>(associatedData.size())) == 1;
    }
    // The call above stored the associated data's length here. Left at 20, say, with an empty
    // plaintext, it would move the final step's output pointer beyond the buffer.
    written = 0;
    if (ok && !plaintext.empty()) {
        ok =
            EVP_EncryptUpdate(context.get(), body, &written, plaintext.data(), static_cast<int>(plaintext.size())) == 1;
    }
    ok = ok && EVP_EncryptFinal_ex(context.get(), body + written, &finalWritten) == 1;
    // The tag exists only once the final step has run.
    ok = ok && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kAesGcmTagSize),
                                   body + plaintext.size()) == 1;
    if (!ok) {
        gcmFail(error, CryptoError::Internal);
        return std::nullopt;
    }
    return out;
}

std::optional<std::vector<uint8_t>> aesGcmOpen(std::span<const uint8_t> key, std::span<const uint8_t> sealed,
                                               std::span<const uint8_t> associatedData, CryptoError* error) {
    if (error)
        *error = CryptoError::None;
    if (key.size() != kAesGcmKeySize) {
        gcmFail(error, CryptoError::InvalidKeySize);
        return std::nullopt;
    }
    if (sealed.size() < kAesGcmOverhead || !fitsInt(sealed.size()) || !fitsInt(associatedData.size())) {
        gcmFail(error, CryptoError::InvalidDataLength);
        return std::nullopt;
    }
    // The size check above keeps this from wrapping: 28 sealed bytes give an empty body, 33 give
    // 5.
    const std::size_t bodySize = sealed.size() - kAesGcmOverhead;
    const uint8_t* nonce = sealed.data();
    const uint8_t* body = sealed.data() + kAesGcmNonceSize;
    // The tag is copied because EVP's set-tag control takes a non-const buffer.
    uint8_t tag[kAesGcmTagSize] = {};
    std::copy(body + bodySize, body + bodySize + kAesGcmTagSize, tag);

    std::vector<uint8_t> out(bodySize);
    CipherContext context(EVP_CIPHER_CTX_new());
    int written = 0;
    int finalWritten = 0;
    bool ok = context && EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1;
    if (ok && !associatedData.empty()) {
        ok = EVP_DecryptUpdate(context.get(), nullptr, &written, associatedData.data(),
                               static_cast<int>(associatedData.size())) == 1;
    }
    written = 0;
    if (ok && bodySize > 0) {
        ok = EVP_DecryptUpdate(context.get(), out.data(), &written, body, static_cast<int>(bodySize)) == 1;
    }
    ok = ok && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kAesGcmTagSize), tag) == 1;
    if (!ok) {
        // By now out may hold decrypted bytes that no tag has vouched for.
        secureWipe(out);
        gcmFail(error, CryptoError::Internal);
        return std::nullopt;
    }
    // This step compares the tags, so only its failure is reported as BadDecrypt; earlier failures
    // are Internal.
    if (EVP_DecryptFinal_ex(context.get(), out.data() + written, &finalWritten) != 1) {
        secureWipe(out);
        gcmFail(error, CryptoError::BadDecrypt);
        return std::nullopt;
    }
    return out;
}

}  // namespace platform::crypto
