// AES-128/192/256 (by key size) in CBC, ECB, CFB8 and CFB128 over OpenSSL EVP.
//
// Sizes: keys of 16, 24 or 32 bytes; a 16-byte IV for CBC and the CFB modes; no IV (empty) for ECB.
// Padding: PKCS#7 is available for CBC and ECB; without it CBC and ECB data must be whole 16-byte blocks.
// The CFB modes are stream modes: any length, never padded.
// Wrong sizes and bad padding are reported as errors (see CryptoError.h); nothing throws.
//
// The key is held only inside OpenSSL's cipher context, which wipes it when the AesCipher is destroyed.
// An AesCipher belongs to one thread at a time; the one-shot functions may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/crypto/CryptoError.h"

struct evp_cipher_ctx_st;

namespace platform::crypto {

enum class AesMode { Cbc, Ecb, Cfb8, Cfb128 };
enum class AesPadding { None, Pkcs7 };
enum class CipherDirection { Encrypt, Decrypt };

inline constexpr std::size_t kAesBlockSize = 16;

// A keyed cipher for one direction, for messages processed in pieces or many messages under one key.
//
// CBC and CFB keep their chain across update() calls; resetIv() restarts the chain with a new IV and keeps the key
// (how a page cipher encrypts each page under its own IV). After finish(), call resetIv() before the next message.
class AesCipher {
  public:
    // Returns nullopt on InvalidKeySize, InvalidIvSize, InvalidArgument (padding for a CFB mode) or Internal.
    static std::optional<AesCipher> create(AesMode mode, CipherDirection direction, std::span<const uint8_t> key,
                                           std::span<const uint8_t> iv, AesPadding padding = AesPadding::None,
                                           CryptoError* error = nullptr);
    ~AesCipher();
    AesCipher(AesCipher&&) noexcept;
    AesCipher& operator=(AesCipher&&) noexcept;
    AesCipher(const AesCipher&) = delete;
    AesCipher& operator=(const AesCipher&) = delete;

    AesMode mode() const { return mode_; }
    CipherDirection direction() const { return direction_; }

    // Starts a new message with `iv` (empty for ECB). Data buffered from the previous message is dropped.
    bool resetIv(std::span<const uint8_t> iv, CryptoError* error = nullptr);

    // Processes `input` and appends what is ready to `output`. Block modes hold back a partial block (and, when
    // decrypting with padding, the last whole block) until more data or finish() comes.
    bool update(std::span<const uint8_t> input, std::vector<uint8_t>& output, CryptoError* error = nullptr);

    // Processes `data` in place. Only without padding, and for CBC and ECB only whole blocks with nothing held back
    // from an earlier update(); else InvalidDataLength or InvalidArgument and `data` is unchanged.
    bool processInPlace(std::span<uint8_t> data, CryptoError* error = nullptr);

    // Ends the message: appends the padding block (encrypting) or checks and strips the padding (decrypting;
    // BadDecrypt when it is wrong). A partial block left over is InvalidDataLength, except when encrypting with
    // padding.
    bool finish(std::vector<uint8_t>& output, CryptoError* error = nullptr);

  private:
    struct Free {
        void operator()(evp_cipher_ctx_st* context) const;
    };
    AesCipher(AesMode mode, CipherDirection direction, AesPadding padding);
    bool isBlockMode() const { return mode_ == AesMode::Cbc || mode_ == AesMode::Ecb; }
    bool process(const uint8_t* input, std::size_t size, uint8_t* output, std::size_t* written);

    AesMode mode_;
    CipherDirection direction_;
    AesPadding padding_;
    std::unique_ptr<evp_cipher_ctx_st, Free> context_;
    std::size_t pending_ = 0;  // bytes of a partial block held by OpenSSL (block modes)
    bool finished_ = false;
};

// One whole message. Decrypted output is wiped and dropped on failure.
std::optional<std::vector<uint8_t>> aesEncrypt(AesMode mode, std::span<const uint8_t> key, std::span<const uint8_t> iv,
                                               std::span<const uint8_t> data, AesPadding padding = AesPadding::None,
                                               CryptoError* error = nullptr);
std::optional<std::vector<uint8_t>> aesDecrypt(AesMode mode, std::span<const uint8_t> key, std::span<const uint8_t> iv,
                                               std::span<const uint8_t> data, AesPadding padding = AesPadding::None,
                                               CryptoError* error = nullptr);

}  // namespace platform::crypto
