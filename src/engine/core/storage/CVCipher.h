// Database encryption: per page, bytes 16 to the end under AES-256-CBC with the IV made from the database
// UUID and the page's own header (whose write counter changes at every write), the key derived from the
// DBKEY text by PBKDF2-HMAC-SHA1 over the UUID. The 32-byte key-check block in the header tells at open
// whether the key is right. Kind 1 ("Simple") only scrambles; kind 0 stores pages in clear.
//
// One CVCipherState per database, used under the engine mutex. Failures are posted (-840 wrong or missing
// key, -78 memory, -895 provider failure).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/storage/CVAesProvider.h"

enum CVCipherKind : uint8_t { kCVCipherNone = 0, kCVCipherSimple = 1, kCVCipherAes = 2 };

extern const char kCVKeyCheckText[33];  // the same for every database

// The key derivation's rounds are kept in the header in thousands; creation allows 1 to this many. A header
// asking for more is damaged (and would keep an open busy for hours).
constexpr uint32_t kCVMaxKdfThousands = 1000;

struct CVCipherState {
    CVCipherKind kind = kCVCipherNone;
    CVCryptoContext* context = nullptr;
    CVAesKey* key = nullptr;
    CVAesCipher* encrypt = nullptr;
    CVAesCipher* decrypt = nullptr;
    uint32_t simpleState = 0;
    uint8_t uuid[16] = {};
    uint32_t iterations = 5000;

    CVCipherState() = default;
    ~CVCipherState();
    CVCipherState(const CVCipherState&) = delete;
    CVCipherState& operator=(const CVCipherState&) = delete;
};

// Sets up the cipher from the header image (UUID, iterations, flags) and the key text (null: none). Header
// flag 0x02 (certified provider required) fails with -840: no such provider in this build. False with the
// error posted. The key-check block is not compared here (cvKeyCheckMatches).
[[nodiscard]] bool cvCipherSetup(CVCipherState* state, const uint8_t* header, const char* keyText);
void cvCipherRelease(CVCipherState* state);
[[nodiscard]] bool cvCipherActive(const CVCipherState* state);

// Writes the check block for this cipher (the text in clear without a cipher).
[[nodiscard]] bool cvKeyCheckWrite(CVCipherState* state, uint8_t out[32]);
[[nodiscard]] bool cvKeyCheckMatches(CVCipherState* state, const uint8_t block[32]);
[[nodiscard]] bool cvKeyCheckIsPlain(const uint8_t block[32]);

// Whether cvPageCrypt changes the page: its flags ask for encryption and a cipher exists. A page it leaves as
// it is may be written from its frame, without a copy.
[[nodiscard]] bool cvPageCrypted(const CVCipherState* state, const uint8_t* page);
// Encrypts (direction 1) or decrypts (0) a page in place when its flags ask for it and a cipher exists.
// False with -851 (decrypt) or -895 (encrypt) posted on a provider failure.
[[nodiscard]] bool cvPageCrypt(CVCipherState* state, int direction, uint8_t* page, uint32_t pageSize);
// Before a write: raises the write counter of an encrypted page and seals the CRC (in the caller's frame);
// the caller then encrypts a copy.
void cvPageBeforeWrite(const CVCipherState* state, uint8_t* page, uint32_t pageSize);

// SHA-256 of password followed by salt into out (at most 32 bytes). False with -895 posted.
[[nodiscard]] bool cvHashWithSalt(CVCipherState* state, uint8_t* out, size_t outLength, const void* password, size_t length,
                    const void* salt, size_t saltLength);
// PBKDF2-HMAC-SHA1 into 32 bytes (the built-in key derivation).
[[nodiscard]] bool cvDeriveKey(const char* keyText, size_t keyLength, const uint8_t* salt, size_t saltLength, uint32_t iterations,
                 uint8_t out[32]);
