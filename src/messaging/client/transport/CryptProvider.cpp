#include "messaging/client/transport/CryptProvider.h"
#include "messaging/client/transport/TMReadFunction.h"

#include <openssl/crypto.h>

#include <limits>
#include <new>
#include <span>

#include "platform/crypto/Digest.h"
#include "platform/crypto/Random.h"
#include "platform/net/RsaPublicKey.h"

namespace {

constexpr I32 kCryptOk = 0;
constexpr I32 kCryptWrongAlgorithm = -1;
constexpr I32 kCryptNoMemory = -2;
constexpr I32 kCryptFail = -9;
constexpr size_t kBlockHeader = 3;  // mark and 16-bit length

I32 randomBytes(CryptContext, UI8* buffer, size_t size) {
    if (buffer == nullptr && size != 0)
        return kCryptWrongAlgorithm;
    // A key made of whatever the buffer held would be guessable: a failing generator is an error.
    return platform::crypto::fillRandom(std::span<uint8_t>(buffer, size)) ? kCryptOk : kCryptFail;
}

I32 setCipherKey(CryptContext, const UI8* key, size_t keyLength, CryptCipher* cipher) {
    if (cipher == nullptr || cipher->algorithm != kCryptAlgorithmStream)
        return kCryptWrongAlgorithm;
    if (key == nullptr || keyLength > std::numeric_limits<UI32>::max())
        return kCryptWrongAlgorithm;
    const ETINT32 r = cipher->keyed ? StreamCipherSetKey(&cipher->stream, key, static_cast<UI32>(keyLength))
                                    : StreamCipherInit(&cipher->stream, key, static_cast<UI32>(keyLength));
    if (r != 0)
        return r;
    cipher->keyed = true;
    return kCryptOk;
}

I32 createCipher(CryptContext context, const UI8* key, size_t keyLength, std::unique_ptr<CryptCipher>* out,
                 I32 algorithm) {
    if (out == nullptr)
        return kCryptWrongAlgorithm;
    out->reset();
    auto cipher = TMTryMake<CryptCipher>();
    if (!cipher)
        return kCryptNoMemory;
    cipher->algorithm = algorithm;
    if (algorithm == kCryptAlgorithmStream) {
        const I32 r = setCipherKey(context, key, keyLength, cipher.get());
        if (r != kCryptOk)
            return r;
    }
    *out = std::move(cipher);
    return kCryptOk;
}

I32 destroyCipher(std::unique_ptr<CryptCipher>* cipher) {
    if (cipher != nullptr)
        cipher->reset();
    return kCryptOk;
}

I32 encrypt(CryptCipher* cipher, const UI8* data, size_t length, UI8* output) {
    if (cipher == nullptr || cipher->algorithm != kCryptAlgorithmStream || !cipher->keyed)
        return kCryptWrongAlgorithm;
    if (length > std::numeric_limits<UI32>::max())
        return kCryptWrongAlgorithm;
    return StreamCipherEncrypt(&cipher->stream, data, static_cast<UI32>(length), output) == 0 ? kCryptOk
                                                                                              : kCryptFail;
}

I32 decrypt(CryptCipher* cipher, const UI8* data, size_t length, UI8* output) {
    if (cipher == nullptr || cipher->algorithm != kCryptAlgorithmStream || !cipher->keyed)
        return kCryptWrongAlgorithm;
    if (length > std::numeric_limits<UI32>::max())
        return kCryptWrongAlgorithm;
    return StreamCipherDecrypt(&cipher->stream, data, static_cast<UI32>(length), output) == 0 ? kCryptOk
                                                                                              : kCryptFail;
}

I32 createKeyContext(CryptContext, std::unique_ptr<CryptKeyContext>* out, I32 kind) {
    if (out == nullptr)
        return kCryptWrongAlgorithm;
    *out = TMTryMake<CryptKeyContext>(CryptKeyContext{kind});
    return *out ? kCryptOk : kCryptNoMemory;
}

I32 freeKeyContext(std::unique_ptr<CryptKeyContext>* context) {
    if (context != nullptr)
        context->reset();
    return kCryptOk;
}

I32 publicKeyEncrypt(CryptContext, CryptKeyContext*, const UI8* key, size_t keyLength, const UI8* data,
                     size_t dataLength, CryptBytes* block) {
    if (block == nullptr)
        return kCryptWrongAlgorithm;
    block->clear();
    auto rsa = platform::RsaPublicKey::fromDer(key, keyLength);
    if (!rsa)
        return kCryptFail;
    std::vector<uint8_t> cipherText;
    if (!rsa->encrypt(data, dataLength, cipherText) || cipherText.size() > 0xFFFF)
        return kCryptFail;
    try {
        block->reserve(cipherText.size() + kBlockHeader);
    } catch (const std::bad_alloc&) {
        return kCryptNoMemory;
    }
    block->push_back(kCryptPublicKeyBlockMark);
    block->push_back(static_cast<UI8>(cipherText.size() >> 8));
    block->push_back(static_cast<UI8>(cipherText.size() & 0xFF));
    block->insert(block->end(), cipherText.begin(), cipherText.end());
    return kCryptOk;
}

I32 keyTextConvert(CryptContext, CryptBytes* bytes, std::string* text, CryptKeyTextMode mode) {
    if (bytes == nullptr || text == nullptr)
        return kCryptWrongAlgorithm;
    try {
        switch (mode) {
            case CryptKeyTextMode::textToBytes:
                return CryptKeyTextBytes(*text, bytes) ? kCryptOk : kCryptFail;
            case CryptKeyTextMode::bytesToText:
                *text = CryptKeyText(bytes->data(), bytes->size());
                return kCryptOk;
            case CryptKeyTextMode::digestText: {
                auto d = platform::crypto::sha1(std::span<const uint8_t>(bytes->data(), bytes->size()));
                if (d.empty())
                    return kCryptFail;
                CryptBytes marked;
                marked.reserve(d.size() + 1);
                marked.push_back(kCryptDigestMark);
                marked.insert(marked.end(), d.begin(), d.end());
                *text = CryptKeyText(marked.data(), marked.size());
                return kCryptOk;
            }
        }
    } catch (const std::bad_alloc&) {
        return kCryptNoMemory;
    }
    return kCryptFail;
}

I32 keyDigestText(CryptContext context, const std::string& keyText, std::string* out, size_t minimumLength) {
    if (out == nullptr || keyText.size() <= minimumLength)
        return kCryptOk;
    CryptBytes bytes;
    std::string text = keyText;
    I32 r = keyTextConvert(context, &bytes, &text, CryptKeyTextMode::textToBytes);
    if (r != kCryptOk)
        return r;
    r = keyTextConvert(context, &bytes, out, CryptKeyTextMode::digestText);
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return r;
}

I32 freeBuffer(CryptBytes* buffer) {
    if (buffer != nullptr) {
        OPENSSL_cleanse(buffer->data(), buffer->size());
        buffer->clear();
    }
    return kCryptOk;
}

// The server key is handed over as bytes with every request and kept by the session, not by this table: there is
// no stored copy to drop.
I32 dropServerKey() {
    return kCryptOk;
}

}  // namespace

std::string CryptKeyText(const UI8* bytes, size_t length) {
    std::string text;
    text.reserve(2 * length);
    for (size_t i = 0; i < length; ++i) {
        text.push_back(static_cast<char>('A' + (bytes[i] >> 4)));
        text.push_back(static_cast<char>('A' + (bytes[i] & 0x0F)));
    }
    return text;
}

bool CryptKeyTextBytes(const std::string& text, CryptBytes* out) {
    out->clear();
    const size_t n = text.size() / 2;
    out->reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const int hi = text[2 * i] - 'A';
        const int lo = text[2 * i + 1] - 'A';
        if (hi < 0 || hi > 15 || lo < 0 || lo > 15) {
            out->clear();
            return false;
        }
        out->push_back(static_cast<UI8>(hi * 16 + lo));
    }
    return true;
}

I32 CryptInit(UI32) {
    return kCryptOk;
}

I32 CryptCleanup(UI32) {
    return kCryptOk;
}

I32 CreateCryptProvider(std::unique_ptr<CryptProvider>* out) {
    if (out == nullptr)
        return kCryptWrongAlgorithm;
    *out = TMTryMake<CryptProvider>();
    if (!*out)
        return kCryptNoMemory;
    CryptProvider& p = **out;
    p.CryptRandomBytes = randomBytes;
    p.CryptCreateCipher = createCipher;
    p.CryptDestroyCipher = destroyCipher;
    p.CryptSetCipherKey = setCipherKey;
    p.CryptEncrypt = encrypt;
    p.CryptDecrypt = decrypt;
    p.CryptCreateKeyContext = createKeyContext;
    p.CryptFreeKeyContext = freeKeyContext;
    p.CryptPublicKeyEncrypt = publicKeyEncrypt;
    p.CryptKeyTextConvert = keyTextConvert;
    p.CryptKeyDigestText = keyDigestText;
    p.CryptFreeBuffer = freeBuffer;
    p.CryptDropServerKey = dropServerKey;
    return kCryptOk;
}
