/*
 * Makes and opens authenticated messages. Encryption derives two subkeys from the object's key,
 * encrypts under a new IV, then computes a tag over the result and appends it. Decryption repeats
 * the derivation, compares the tag and only then decrypts, so both directions must agree on
 * labels, layout and padding flag. The text methods wrap the binary ones in UTF-8 and Base64. The
 * key's size is tested when a message is handled, not when the key is set, so an object made
 * without a key needs setKey() first.
 */
#include "objectlayer/util/ZYRDataEncryption.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "objectlayer/util/ZYRBase64Encoding.h"
#include "objectlayer/util/ZYRErrorTraceService.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/crypto/Aes.h"
#include "platform/crypto/CryptoError.h"
#include "platform/crypto/Digest.h"
#include "platform/crypto/Hmac.h"
#include "platform/crypto/Random.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

using Binary = ZYRDataEncryption::Binary;
namespace crypto = platform::crypto;

// Because this never returns, code after a failed check may go straight on to use the optional
// that was tested.
[[noreturn]] void fail(std::u16string message) {
    throw ZYRDataEncryptionException::withMessage(std::move(message));
}

bool isValidKeyBits(int32_t bits) {
    return bits == 128 || bits == 192 || bits == 256;
}

bool isValidKeySize(std::size_t bytes) {
    return bytes == 16 || bytes == 24 || bytes == 32;
}

// An unpaired surrogate ends in an exception here, for texts to encrypt and for texts that keys
// are derived from alike.
Binary utf8Bytes(const std::u16string& text) {
    auto utf8 = platform::utf16ToUtf8(text);
    if (!utf8)
        fail(u"text is not valid UTF-16");
    return Binary(utf8->begin(), utf8->end());
}

// The cipher and MAC keys are derived from the object's key so that one key never serves two algorithms.
struct MessageKeys {
    Binary cipher;
    Binary mac;
    // Runs when the holder leaves scope, also when fail() throws halfway through a message.
    ~MessageKeys() {
        crypto::secureWipe(cipher);
        crypto::secureWipe(mac);
    }
};

// Each subkey is the HMAC-SHA-256 of a fixed label under the object's key, 32 bytes long. With a
// 24-byte key the cipher subkey is cut to 24 bytes (AES-192), while the MAC subkey keeps all 32.
MessageKeys deriveKeys(const Binary& key) {
    // Both labels are part of the data format: changing either gives other subkeys, and data
    // encrypted before would fail its tag check.
    constexpr std::string_view kCipherLabel = "ZYRDataEncryption cipher key";
    constexpr std::string_view kMacLabel = "ZYRDataEncryption mac key";
    MessageKeys keys;
    keys.cipher = crypto::hmac(crypto::DigestAlgorithm::Sha256, key, crypto::asBytes(kCipherLabel));
    keys.mac = crypto::hmac(crypto::DigestAlgorithm::Sha256, key, crypto::asBytes(kMacLabel));
    // Must come before the resize below, which would fill a result that is too short with zero
    // bytes instead of reporting it.
    if (keys.cipher.size() < key.size() || keys.mac.empty())
        fail(u"encryption failed");
    keys.cipher.resize(key.size());  // AES at the strength of the given key
    return keys;
}

// The tag covers the padding flag too, so data made with the other flag is refused instead of being unpadded
// wrongly.
Binary computeTag(const Binary& macKey, bool pad, std::span<const uint8_t> ivAndCipherText) {
    crypto::Hmac mac(crypto::DigestAlgorithm::Sha256, macKey);
    const uint8_t flag = pad ? 1 : 0;
    // Failure gives an empty tag rather than an exception. Both callers notice it: encryptData()
    // tests the tag's size, and in decryptData() a length of 0 can't equal 32.
    if (!mac.ok() || !mac.update(std::span<const uint8_t>(&flag, 1)) || !mac.update(ivAndCipherText))
        return {};
    return mac.finish();
}

// Collects the differing bits of all byte pairs instead of stopping at the first mismatch, so the
// time taken doesn't tell how many leading bytes were right. One pair such as 0x5A and 0x5B leaves
// bit 0 set, and no later pair can clear it.
bool equalInConstantTime(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    if (a.size() != b.size())
        return false;
    uint8_t difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<uint8_t>(a[i] ^ b[i]);
    return difference == 0;
}

}  // namespace

ZYRDataEncryption::~ZYRDataEncryption() {
    crypto::secureWipe(key_);
}

Binary ZYRDataEncryption::generateKey(int32_t bits) {
    if (!isValidKeyBits(bits))
        fail(u"key size must be 128, 192 or 256 bits");
    auto key = crypto::randomBytes(static_cast<std::size_t>(bits / 8));
    if (!key || key->size() != static_cast<std::size_t>(bits / 8))
        fail(u"No key generator is available");
    return std::move(*key);
}

Binary ZYRDataEncryption::keyFromText(int32_t bits, const std::optional<std::u16string>& text) {
    if (!isValidKeyBits(bits))
        fail(u"key size must be 128, 192 or 256 bits");
    if (!text)
        fail(u"text is null");
    const Binary bytes = utf8Bytes(*text);
    Binary digest = bits == 128 ? sha1(bytes) : crypto::sha256(bytes);
    // Without this test an empty digest would be lengthened with zeros by resize(), giving the
    // same key for different texts.
    if (digest.size() < static_cast<std::size_t>(bits / 8))
        fail(u"No key generator is available");
    digest.resize(static_cast<std::size_t>(bits / 8));
    return digest;
}

Binary ZYRDataEncryption::sha1(const Binary& data) {
    return crypto::sha1(data);
}

std::shared_ptr<ZYRDataEncryption> ZYRDataEncryption::getInstance() {
    return std::make_shared<ZYRDataEncryption>();
}

std::shared_ptr<ZYRDataEncryption> ZYRDataEncryption::getInstance(const std::optional<Binary>& key, bool pad) {
    if (!key)
        fail(u"key is null");
    if (!isValidKeySize(key->size()))
        fail(u"key size must be 16, 24 or 32 bytes");
    auto encryption = std::make_shared<ZYRDataEncryption>();
    encryption->setKey(*key);
    encryption->setPad(pad);
    return encryption;
}

// The key arrives by value, so passing this object's own key() works: the copy exists before the
// old bytes are wiped. The wipe has to come before the assignment, which may release the old
// storage.
void ZYRDataEncryption::setKey(Binary key) {
    crypto::secureWipe(key_);
    key_ = std::move(key);
}

void ZYRDataEncryption::initialData(const std::optional<Binary>& iv) const {
    if (!iv || iv->size() != kIvSize)
        fail(u"initialization vector must contain 16 bytes");
}

void ZYRDataEncryption::initialText(const std::optional<std::u16string>& text) const {
    if (!text)
        fail(u"text is null");
    // A 128-bit derivation yields 16 bytes, just what initialData() asks for, so a text that is
    // present can fail only in its conversion or digest.
    initialData(keyFromText(128, text));
}

// setKey() accepts a key of any length, so both message operations call this before deriving
// subkeys. The empty key of a new object is refused here.
void ZYRDataEncryption::checkKey() const {
    if (!isValidKeySize(key_.size()))
        fail(u"key size must be 16, 24 or 32 bytes");
}

Binary ZYRDataEncryption::encryptData(const std::optional<Binary>& data) const {
    if (!data)
        fail(u"data is null");
    // Without padding, 32 bytes pass and 20 are refused. Empty data passes too, as 0 is a multiple
    // of 16.
    if (!pad_ && data->size() % crypto::kAesBlockSize != 0)
        fail(u"data length must be a multiple of 16 since pad parameter is not true");
    checkKey();

    const MessageKeys keys = deriveKeys(key_);
    auto iv = crypto::randomBytes(kIvSize);
    if (!iv)
        fail(u"No key generator is available");
    auto cipherText = crypto::aesEncrypt(crypto::AesMode::Cbc, keys.cipher, *iv, *data,
                                         pad_ ? crypto::AesPadding::Pkcs7 : crypto::AesPadding::None);
    if (!cipherText)
        fail(u"encryption failed");

    Binary out;
    // Reserves the final size at once. With padding, 20 plain bytes become 32 of cipher text, so
    // 16 + 32 + 32 = 80 bytes.
    out.reserve(kIvSize + cipherText->size() + kTagSize);
    out.insert(out.end(), iv->begin(), iv->end());
    out.insert(out.end(), cipherText->begin(), cipherText->end());
    // At this point the buffer holds just the IV and the cipher text, the same range that
    // decryptData() checks; the tag is appended afterwards.
    const Binary tag = computeTag(keys.mac, pad_, out);
    if (tag.size() != kTagSize)
        fail(u"encryption failed");
    out.insert(out.end(), tag.begin(), tag.end());
    return out;
}

Binary ZYRDataEncryption::decryptData(const std::optional<Binary>& data) const {
    if (!data)
        fail(u"data is null");
    checkKey();
    // Sizes are unsigned, so the subtraction is done only when it can't wrap around. An 80-byte
    // message leaves 80 - 16 - 32 = 32 bytes of cipher text.
    const std::size_t cipherSize = data->size() >= kIvSize + kTagSize ? data->size() - kIvSize - kTagSize : 0;
    // PKCS#7 always adds at least one byte, so a padded message has at least one cipher block and
    // 64 bytes in all; an unpadded one may be 48 bytes, with no cipher text.
    if (data->size() < kIvSize + kTagSize || cipherSize % crypto::kAesBlockSize != 0 || (pad_ && cipherSize == 0))
        fail(u"data could not be authenticated");

    const MessageKeys keys = deriveKeys(key_);
    const std::span<const uint8_t> all(*data);
    const auto signedPart = all.first(kIvSize + cipherSize);
    const Binary expected = computeTag(keys.mac, pad_, signedPart);
    if (!equalInConstantTime(expected, all.last(kTagSize)))
        fail(u"data could not be authenticated");

    // Reached only with a matching tag, so altered data never gets as far as the padding check.
    auto plain =
        crypto::aesDecrypt(crypto::AesMode::Cbc, keys.cipher, all.first(kIvSize), all.subspan(kIvSize, cipherSize),
                           pad_ ? crypto::AesPadding::Pkcs7 : crypto::AesPadding::None);
    if (!plain)
        fail(u"decryption failed");
    return std::move(*plain);
}

std::u16string ZYRDataEncryption::encryptText(const std::optional<std::u16string>& text) const {
    if (!text)
        fail(u"text is null");
    Binary bytes = utf8Bytes(*text);
    Binary encrypted = encryptData(bytes);
    crypto::secureWipe(bytes);
    return ZYRBase64Encoding::encode(encrypted);
}

std::u16string ZYRDataEncryption::decryptText(const std::optional<std::u16string>& text) const {
    // Stands outside the try block, so an absent text is thrown directly and not reported to the
    // trace service.
    if (!text)
        fail(u"text is null");
    try {
        Binary plain = decryptData(ZYRBase64Encoding::decode(text));
        auto decoded =
            platform::utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()));
        // Wiped before the conversion result is looked at, so it happens for valid and invalid
        // UTF-8 alike.
        crypto::secureWipe(plain);
        if (!decoded)
            fail(u"decrypted data is not valid UTF-8");
        return std::move(*decoded);
    } catch (const platform::Exception& error) {
        const std::u16string description = error.description();
        ZYRErrorTraceService::report(
            platform::format(u"ZYRPersistenceException from decryptText: -- %@:%@", error.name(), description));
        throw ZYRDataEncryptionException::withMessage(description);
    }
}

}  // namespace objectlayer
