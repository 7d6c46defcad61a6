/*
 * Runs AES messages through an OpenSSL cipher context, in pieces or in one call. create() checks
 * the sizes, keys the context and sets the padding; update() and processInPlace() feed data
 * through process(); finish() closes the message, after which data is refused until resetIv()
 * succeeds. pending_ mirrors the partial block that OpenSSL holds, so a wrong length can be told
 * apart from other cipher failures. The one-shot functions chain create(), update() and finish().
 */
#include "platform/crypto/Aes.h"

#include <algorithm>
#include <utility>

#include <openssl/evp.h>

namespace platform::crypto {

namespace {

// EVP takes int lengths; large inputs go through in pieces of whole blocks.
constexpr std::size_t kMaxPiece = std::size_t{1} << 30;

// A null result stands for an unsupported key size; create() reports it as InvalidKeySize.
const EVP_CIPHER* evpCipher(AesMode mode, std::size_t keySize) {
    switch (keySize) {
        case 16:
            switch (mode) {
                case AesMode::Cbc:
                    return EVP_aes_128_cbc();
                case AesMode::Ecb:
                    return EVP_aes_128_ecb();
                case AesMode::Cfb8:
                    return EVP_aes_128_cfb8();
                case AesMode::Cfb128:
                    return EVP_aes_128_cfb128();
            }
            break;
        case 24:
            switch (mode) {
                case AesMode::Cbc:
                    return EVP_aes_192_cbc();
                case AesMode::Ecb:
                    return EVP_aes_192_ecb();
                case AesMode::Cfb8:
                    return EVP_aes_192_cfb8();
                case AesMode::Cfb128:
                    return EVP_aes_192_cfb128();
            }
            break;
        case 32:
            switch (mode) {
                case AesMode::Cbc:
                    return EVP_aes_256_cbc();
                case AesMode::Ecb:
                    return EVP_aes_256_ecb();
                case AesMode::Cfb8:
                    return EVP_aes_256_cfb8();
                case AesMode::Cfb128:
                    return EVP_aes_256_cfb128();
            }
            break;
        default:
            break;
    }
    return nullptr;
}

// Stores the outcome if the caller asked for it and returns true only for None, so success and
// failure can both end in `return fail(...)`. Success overwrites an error left from an earlier
// call.
bool fail(CryptoError* error, CryptoError value) {
    if (error != nullptr) {
        *error = value;
    }
    return value == CryptoError::None;
}

CryptoError checkIv(AesMode mode, std::span<const uint8_t> iv) {
    // ECB demands an empty IV; a 16-byte one is rejected, not ignored.
    const std::size_t expected = mode == AesMode::Ecb ? 0 : kAesBlockSize;
    return iv.size() == expected ? CryptoError::None : CryptoError::InvalidIvSize;
}

}  // namespace

void AesCipher::Free::operator()(evp_cipher_ctx_st* context) const {
    EVP_CIPHER_CTX_free(context);
}

// Allocation can fail and leave context_ null, which create() checks before it uses the object.
AesCipher::AesCipher(AesMode mode, CipherDirection direction, AesPadding padding)
    : mode_(mode), direction_(direction), padding_(padding), context_(EVP_CIPHER_CTX_new()) {}

AesCipher::~AesCipher() = default;

// The source is left with no context and marked finished, so its data calls and resetIv() return
// InvalidArgument instead of touching a null context.
AesCipher::AesCipher(AesCipher&& other) noexcept
    : mode_(other.mode_),
      direction_(other.direction_),
      padding_(other.padding_),
      context_(std::move(other.context_)),
      pending_(std::exchange(other.pending_, 0)),
      finished_(std::exchange(other.finished_, true)) {}

AesCipher& AesCipher::operator=(AesCipher&& other) noexcept {
    mode_ = other.mode_;
    direction_ = other.direction_;
    padding_ = other.padding_;
    // Frees the context held until now, along with any message in progress in it.
    context_ = std::move(other.context_);
    pending_ = std::exchange(other.pending_, 0);
    finished_ = std::exchange(other.finished_, true);
    return *this;
}

std::optional<AesCipher> AesCipher::create(AesMode mode, CipherDirection direction, std::span<const uint8_t> key,
                                           std::span<const uint8_t> iv, AesPadding padding, CryptoError* error) {
    const EVP_CIPHER* cipher = evpCipher(mode, key.size());
    if (cipher == nullptr) {
        fail(error, CryptoError::InvalidKeySize);
        return std::nullopt;
    }
    if (const CryptoError ivError = checkIv(mode, iv); ivError != CryptoError::None) {
        fail(error, ivError);
        return std::nullopt;
    }
    // Refused because a stream mode has no block to fill, so the request for padding could not be
    // honoured.
    if (padding == AesPadding::Pkcs7 && mode != AesMode::Cbc && mode != AesMode::Ecb) {
        fail(error, CryptoError::InvalidArgument);
        return std::nullopt;
    }
    // OpenSSL pads by default, so AesPadding::None has to be switched on explicitly, once the
    // cipher is set.
    AesCipher result(mode, direction, padding);
    const int encrypt = direction == CipherDirection::Encrypt ? 1 : 0;
    if (!result.context_ ||
        EVP_CipherInit_ex(result.context_.get(), cipher, nullptr, key.data(), iv.empty() ? nullptr : iv.data(),
                          encrypt) != 1 ||
        EVP_CIPHER_CTX_set_padding(result.context_.get(), padding == AesPadding::Pkcs7 ? 1 : 0) != 1) {
        fail(error, CryptoError::Internal);
        return std::nullopt;
    }
    fail(error, CryptoError::None);
    return result;
}

// Works in the middle of a message as well as after finish(). The -1 tells OpenSSL to keep the
// direction chosen in create(). An IV of the wrong size leaves the current message as it was.
bool AesCipher::resetIv(std::span<const uint8_t> iv, CryptoError* error) {
    if (!context_) {
        return fail(error, CryptoError::InvalidArgument);
    }
    if (const CryptoError ivError = checkIv(mode_, iv); ivError != CryptoError::None) {
        return fail(error, ivError);
    }
    // No cipher and no key: OpenSSL keeps the key schedule and restarts the chain.
    if (EVP_CipherInit_ex(context_.get(), nullptr, nullptr, nullptr, iv.empty() ? nullptr : iv.data(), -1) != 1 ||
        EVP_CIPHER_CTX_set_padding(context_.get(), padding_ == AesPadding::Pkcs7 ? 1 : 0) != 1) {
        // The context may be half reset, so data is refused until a later resetIv() succeeds.
        finished_ = true;
        return fail(error, CryptoError::Internal);
    }
    pending_ = 0;
    finished_ = false;
    return fail(error, CryptoError::None);
}

// Input and output positions advance separately, since a block mode may return fewer bytes than it
// took, or more when it releases held ones. The caller provides the room and discards partial
// output on failure.
bool AesCipher::process(const uint8_t* input, std::size_t size, uint8_t* output, std::size_t* written) {
    *written = 0;
    for (std::size_t done = 0; done < size;) {
        const std::size_t piece = std::min(kMaxPiece, size - done);
        int length = 0;
        if (EVP_CipherUpdate(context_.get(), output + *written, &length, input + done, static_cast<int>(piece)) != 1) {
            return false;
        }
        *written += static_cast<std::size_t>(length);
        done += piece;
    }
    if (isBlockMode()) {
        // With 5 bytes held, 30 more give 35 % 16 = 3. When decrypting with padding this can be 0
        // while OpenSSL still holds back a whole block; only partial blocks are counted.
        pending_ = (pending_ + size) % kAesBlockSize;
    }
    return true;
}

bool AesCipher::update(std::span<const uint8_t> input, std::vector<uint8_t>& output, CryptoError* error) {
    if (!context_ || finished_) {
        return fail(error, CryptoError::InvalidArgument);
    }
    const std::size_t start = output.size();
    // The extra block makes room for bytes held earlier: 15 held and 17 new ones come out as 32.
    // `input` must not point into `output`, whose storage may move here.
    output.resize(start + input.size() + kAesBlockSize);
    std::size_t written = 0;
    if (!process(input.data(), input.size(), output.data() + start, &written)) {
        // Drops partial output but keeps what the caller already had in the vector.
        output.resize(start);
        return fail(error, CryptoError::Internal);
    }
    output.resize(start + written);
    return fail(error, CryptoError::None);
}

bool AesCipher::processInPlace(std::span<uint8_t> data, CryptoError* error) {
    // Padding is refused because it makes output and input differ in length, which cannot work in
    // place.
    if (!context_ || finished_ || padding_ != AesPadding::None) {
        return fail(error, CryptoError::InvalidArgument);
    }
    // Held bytes would shift the output against the input, so both the earlier data and this piece
    // must end on a block boundary.
    if (isBlockMode() && (pending_ != 0 || data.size() % kAesBlockSize != 0)) {
        return fail(error, CryptoError::InvalidDataLength);
    }
    // From here on a failure can leave `data` partly overwritten.
    std::size_t written = 0;
    // EVP allows the output to be the input exactly.
    if (!process(data.data(), data.size(), data.data(), &written) || written != data.size()) {
        return fail(error, CryptoError::Internal);
    }
    return fail(error, CryptoError::None);
}

bool AesCipher::finish(std::vector<uint8_t>& output, CryptoError* error) {
    if (!context_ || finished_) {
        return fail(error, CryptoError::InvalidArgument);
    }
    // Set before the checks, so a failed finish() also ends the message and resetIv() is needed.
    finished_ = true;
    // Only padded encryption may end on a partial block: 5 leftover bytes are filled up with 11
    // padding bytes.
    if (isBlockMode() && pending_ != 0 && (padding_ == AesPadding::None || direction_ == CipherDirection::Decrypt)) {
        return fail(error, CryptoError::InvalidDataLength);
    }
    const std::size_t start = output.size();
    output.resize(start + kAesBlockSize);
    int length = 0;
    // Whole blocks are assured by now when decrypting, so a failure with padding is reported as
    // BadDecrypt. Empty ciphertext ends here too, as padded data has at least one block.
    if (EVP_CipherFinal_ex(context_.get(), output.data() + start, &length) != 1) {
        output.resize(start);
        return fail(error, direction_ == CipherDirection::Decrypt && padding_ == AesPadding::Pkcs7
                               ? CryptoError::BadDecrypt
                               : CryptoError::Internal);
    }
    output.resize(start + static_cast<std::size_t>(length));
    return fail(error, CryptoError::None);
}

namespace {

std::optional<std::vector<uint8_t>> crypt(CipherDirection direction, AesMode mode, std::span<const uint8_t> key,
                                          std::span<const uint8_t> iv, std::span<const uint8_t> data,
                                          AesPadding padding, CryptoError* error) {
    std::optional<AesCipher> cipher = AesCipher::create(mode, direction, key, iv, padding, error);
    if (!cipher) {
        return std::nullopt;
    }
    // Ciphertext of a block mode is always whole blocks; so is plaintext without padding.
    const bool wholeBlocksOnly = (mode == AesMode::Cbc || mode == AesMode::Ecb) &&
                                 (padding == AesPadding::None || direction == CipherDirection::Decrypt);
    // finish() would notice this as well, but only after update() had already processed the
    // leading blocks.
    if (wholeBlocksOnly && data.size() % kAesBlockSize != 0) {
        fail(error, CryptoError::InvalidDataLength);
        return std::nullopt;
    }
    std::vector<uint8_t> out;
    // update() and finish() both stay within this capacity, so the vector never reallocates and
    // leaves no copy of plaintext behind in freed memory.
    out.reserve(data.size() + kAesBlockSize);
    if (!cipher->update(data, out, error) || !cipher->finish(out, error)) {
        // When finish() rejects the padding, `out` already holds the earlier decrypted blocks.
        secureWipe(out);
        return std::nullopt;
    }
    return out;
}

}  // namespace

// Padding adds 1 to 16 bytes: 20 bytes become 32, and 32 become 48.
std::optional<std::vector<uint8_t>> aesEncrypt(AesMode mode, std::span<const uint8_t> key, std::span<const uint8_t> iv,
                                               std::span<const uint8_t> data, AesPadding padding, CryptoError* error) {
    return crypt(CipherDirection::Encrypt, mode, key, iv, data, padding, error);
}

// Empty data without padding gives an empty vector; nullopt is kept for failure.
std::optional<std::vector<uint8_t>> aesDecrypt(AesMode mode, std::span<const uint8_t> key, std::span<const uint8_t> iv,
                                               std::span<const uint8_t> data, AesPadding padding, CryptoError* error) {
    return crypt(CipherDirection::Decrypt, mode, key, iv, data, padding, error);
}

}  // namespace platform::crypto
