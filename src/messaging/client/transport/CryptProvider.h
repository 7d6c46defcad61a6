// The crypto provider of the transport: a table of thirteen operations, called by position, that makes session
// keys, runs the session cipher, encrypts with the server's RSA key and converts keys to and from their key text
// (each byte as two capital letters 'A' + high nibble, 'A' + low nibble).
//
// Results: 0 success, -1 wrong algorithm or bad argument, -2 out of memory, -9 platform failure or bad mode.
// Every operation works on its arguments only; any thread may call.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "messaging/common/MessagingTypes.h"
#include "messaging/common/StreamCipher.h"

using CryptBytes = std::vector<UI8>;

// Session cipher algorithms; only the stream cipher is implemented.
inline constexpr I32 kCryptAlgorithmStream = 2;
// Key-context kind that the transport uses for RSA public-key blocks.
inline constexpr I32 kCryptKeyContextRsa = 2;
// Marks of the key blocks.
inline constexpr UI8 kCryptPublicKeyBlockMark = 0x87;  // RSA cipher text with a 16-bit length
inline constexpr UI8 kCryptDigestMark = 0x83;          // SHA-1 digest of a key
inline constexpr size_t kCryptDigestTextLength = 42;   // 21 bytes as key text

enum class CryptKeyTextMode : I32 {
    textToBytes = 0,
    bytesToText = 1,
    digestText = 2,
};

struct CryptCipher {
    I32 algorithm = 0;
    bool keyed = false;
    StreamCipherContext stream;
};

struct CryptKeyContext {
    I32 kind = 0;
};

using CryptContext = void*;  // unused by every operation; the session passes null

struct CryptProvider {
    I32 (*CryptRandomBytes)(CryptContext, UI8* buffer, size_t size) = nullptr;
    I32 (*CryptCreateCipher)(CryptContext, const UI8* key, size_t keyLength, std::unique_ptr<CryptCipher>* out,
                             I32 algorithm) = nullptr;
    I32 (*CryptDestroyCipher)(std::unique_ptr<CryptCipher>* cipher) = nullptr;
    I32 (*CryptSetCipherKey)(CryptContext, const UI8* key, size_t keyLength, CryptCipher* cipher) = nullptr;
    I32 (*CryptEncrypt)(CryptCipher* cipher, const UI8* data, size_t length, UI8* output) = nullptr;
    I32 (*CryptDecrypt)(CryptCipher* cipher, const UI8* data, size_t length, UI8* output) = nullptr;
    I32 (*CryptCreateKeyContext)(CryptContext, std::unique_ptr<CryptKeyContext>* out, I32 kind) = nullptr;
    I32 (*CryptFreeKeyContext)(std::unique_ptr<CryptKeyContext>* context) = nullptr;
    I32 (*CryptPublicKeyEncrypt)(CryptContext, CryptKeyContext* keyContext, const UI8* key, size_t keyLength,
                                 const UI8* data, size_t dataLength, CryptBytes* block) = nullptr;
    I32 (*CryptKeyTextConvert)(CryptContext, CryptBytes* bytes, std::string* text, CryptKeyTextMode mode) = nullptr;
    I32 (*CryptKeyDigestText)(CryptContext, const std::string& keyText, std::string* out,
                              size_t minimumLength) = nullptr;
    I32 (*CryptFreeBuffer)(CryptBytes* buffer) = nullptr;
    I32 (*CryptDropServerKey)() = nullptr;
};

// Start and release hooks of the crypto library; nothing to do. 0.
I32 CryptInit(UI32 flags);
I32 CryptCleanup(UI32 flags);

// The provider table over the platform's crypto. 0, or -2 when out of memory.
[[nodiscard]] I32 CreateCryptProvider(std::unique_ptr<CryptProvider>* out);

// The key text of bytes and back (modes 0 and 1 of CryptKeyTextConvert), for callers outside the table.
std::string CryptKeyText(const UI8* bytes, size_t length);
// False for a letter outside 'A'..'P' (an odd last letter is ignored).
[[nodiscard]] bool CryptKeyTextBytes(const std::string& text, CryptBytes* out);
