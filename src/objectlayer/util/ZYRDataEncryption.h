// ZYRDataEncryption: the object layer's small service for symmetric keys, and ZYRDataEncryptionException.
//
// Keys are random (OpenSSL's generator) or derived from a text by a digest. An encryption object holds a key of
// 16, 24 or 32 bytes and a padding flag and encrypts with authentication: AES-CBC under a random 16-byte IV, then
// HMAC-SHA-256 over the padding flag, IV and cipher text (encrypt-then-MAC, both keys derived from the object's
// key). The result is
//     IV (16 bytes) | cipher text | tag (32 bytes)
// Without `pad` the plain data must be whole 16-byte blocks and is not padded; with `pad` it is padded (PKCS#7).
// decryptData() checks the tag before it decrypts: data that was changed, cut, or made under another key or
// another padding flag is refused with an exception, never returned as garbage. The IV given to initialData() or
// initialText() is checked and not kept: every message gets a fresh random IV, so equal plain texts never give
// equal cipher texts.
//
// Errors: every failure throws ZYRDataEncryptionException (code 0) with one of the messages listed with each
// operation; nothing changes the object's key or flag.
// Threads: the class operations are stateless and may run on any thread at once; one encryption object is used by
// one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objectlayer/util/ZYRBaseException.h"
#include "platform/core/Object.h"

namespace objectlayer {

class ZYRDataEncryptionException : public ZYRBaseException {
    ZYR_EXCEPTION_CLASS_MEMBERS(ZYRDataEncryptionException, ZYRBaseException, dataEncryptionException, std::nullopt)

    // Code 0, reason = the text.
    static ZYRDataEncryptionException withMessage(std::optional<std::u16string> message) {
        return ZYRDataEncryptionException(0, std::move(message));
    }
    // Code 0, no message.
    static ZYRDataEncryptionException getInstance() { return ZYRDataEncryptionException(0, std::nullopt); }
};

class ZYRDataEncryption : public platform::Object {
  public:
    using Binary = std::vector<uint8_t>;

    // Sizes of the encrypted form besides the cipher text.
    static constexpr std::size_t kIvSize = 16;
    static constexpr std::size_t kTagSize = 32;

    ZYRDataEncryption() = default;
    ~ZYRDataEncryption() override;
    ZYRDataEncryption(const ZYRDataEncryption&) = delete;
    ZYRDataEncryption& operator=(const ZYRDataEncryption&) = delete;

    // A new random key of 128, 192 or 256 bits (16, 24 or 32 bytes). The size is checked first: "key size must be
    // 128, 192 or 256 bits"; when the random generator fails, "No key generator is available".
    static Binary generateKey(int32_t bits);
    // A key derived from the text's UTF-8 bytes: at 128 bits the first 16 bytes of their SHA-1 digest; at 192 and
    // 256 bits, which SHA-1 is too short for, the first 24 or 32 bytes of their SHA-256 digest. The size is checked
    // before the text: "key size must be 128, 192 or 256 bits", then "text is null".
    static Binary keyFromText(int32_t bits, const std::optional<std::u16string>& text);
    // The 20-byte SHA-1 digest of the bytes.
    static Binary sha1(const Binary& data);

    // A new object with an empty key and `pad` false (it can encrypt only after setKey()).
    static std::shared_ptr<ZYRDataEncryption> getInstance();
    // A new object with the key and the flag: "key is null", "key size must be 16, 24 or 32 bytes".
    static std::shared_ptr<ZYRDataEncryption> getInstance(const std::optional<Binary>& key, bool pad);

    const Binary& key() const { return key_; }
    // Replaces the key (the old one is wiped). Its size is checked when it is used.
    void setKey(Binary key);
    bool pad() const { return pad_; }
    void setPad(bool pad) { pad_ = pad; }

    // Checks an initialisation vector: "initialization vector must contain 16 bytes" (also for an absent one).
    void initialData(const std::optional<Binary>& iv) const;
    // Checks the text ("text is null") and the 16-byte vector derived from it.
    void initialText(const std::optional<std::u16string>& text) const;

    // The encrypted form of the data (see the header comment). Errors: "data is null", "data length must be a
    // multiple of 16 since pad parameter is not true", "key size must be 16, 24 or 32 bytes", "encryption failed".
    Binary encryptData(const std::optional<Binary>& data) const;
    // The plain data of an encrypted form made with this key and flag. Errors: "data is null", "key size must be
    // 16, 24 or 32 bytes", "data could not be authenticated" (changed, cut, other key or flag), "decryption
    // failed".
    Binary decryptData(const std::optional<Binary>& data) const;
    // The Base64 text of the encrypted UTF-8 bytes of the text ("text is null"; an unpaired surrogate is "text is
    // not valid UTF-16").
    std::u16string encryptText(const std::optional<std::u16string>& text) const;
    // The text of a Base64 form made by encryptText. Any failure of decoding or decryption is written to the call
    // trace ("ZYRPersistenceException from decryptText: -- name:description") and thrown as a
    // ZYRDataEncryptionException whose message is the failure's description. "text is null" for an absent text.
    std::u16string decryptText(const std::optional<std::u16string>& text) const;

  private:
    void checkKey() const;

    Binary key_;
    bool pad_ = false;
};

}  // namespace objectlayer
