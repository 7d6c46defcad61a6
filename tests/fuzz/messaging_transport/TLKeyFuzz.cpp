// The key material of the TL key exchange: the server's key bytes from the key response, kept as key text and read
// back to bytes for RsaPublicKey::fromDer when the session encrypts; and key texts as the settings hold them,
// turned into their digest text. Byte 0 picks the path, the rest is the key. Any input must end in a result,
// never a crash: what a key read from DER encrypts is one block of its size, and a key text must
// read back to the bytes it was made from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "messaging/client/transport/CryptProvider.h"
#include "platform/net/RsaPublicKey.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16))
        return 0;
    static std::unique_ptr<CryptProvider> provider = [] {
        std::unique_ptr<CryptProvider> p;
        if (CreateCryptProvider(&p) != 0)
            std::abort();
        return p;
    }();
    const uint8_t* key = data + 1;
    const size_t keyLength = size - 1;
    switch (data[0] % 3) {
        case 0: {
            // The key response's bytes: to key text, back, and into the session's public-key encryption.
            CryptBytes bytes(key, key + keyLength);
            std::string text;
            if (provider->CryptKeyTextConvert(nullptr, &bytes, &text, CryptKeyTextMode::bytesToText) != 0)
                std::abort();
            CryptBytes again;
            if (provider->CryptKeyTextConvert(nullptr, &again, &text, CryptKeyTextMode::textToBytes) != 0 ||
                again != bytes)
                std::abort();
            const UI8 secret[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
            CryptBytes block;
            if (provider->CryptPublicKeyEncrypt(nullptr, nullptr, again.data(), again.size(), secret, sizeof secret,
                                                &block) == 0) {
                auto rsa = platform::RsaPublicKey::fromDer(again.data(), again.size());
                if (!rsa || block.size() != rsa->blockSize() + 3 || block[0] != kCryptPublicKeyBlockMark)
                    std::abort();
            }
            break;
        }
        case 1: {
            // A DER key as it is: read, then the longest input a block takes and one byte more. A key that reads
            // but whose numbers cannot encrypt (the server's bytes decide them) may refuse, and then gives nothing.
            auto rsa = platform::RsaPublicKey::fromDer(key, keyLength);
            if (rsa) {
                const size_t block = rsa->blockSize();
                std::vector<uint8_t> plain(block, 0x5A), cipher;
                if (block >= 11) {
                    const bool encrypted = rsa->encrypt(plain.data(), block - 11, cipher);
                    if (encrypted ? cipher.size() != block : !cipher.empty())
                        std::abort();
                }
                if (rsa->encrypt(plain.data(), block - 10, cipher))
                    std::abort();
            }
            break;
        }
        default: {
            // A key text from the settings (any characters): its bytes, and its digest text.
            const std::string text(reinterpret_cast<const char*>(key), keyLength);
            CryptBytes bytes;
            if (CryptKeyTextBytes(text, &bytes) && CryptKeyText(bytes.data(), bytes.size()) != text.substr(0, 2 * bytes.size()))
                std::abort();
            std::string digest;
            if (provider->CryptKeyDigestText(nullptr, text, &digest, kCryptDigestTextLength) == 0 && !digest.empty() &&
                digest.size() != kCryptDigestTextLength)
                std::abort();
            break;
        }
    }
    return 0;
}
