/*
 * Picks a page cipher from the database header and key text, then applies it to pages and to the
 * block that proves the key. cvCipherSetup fills the CVCipherState that the other calls read. For
 * a write, cvPageBeforeWrite must come before cvPageCrypt, because the IV is built from the page
 * header whose counter it raises. That header is never encrypted, so a reader can rebuild the same
 * IV from it.
 */
#include "engine/core/storage/CVCipher.h"

#include <cstring>

#include "engine/core/CVDigest.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/storage/CVDbFormat.h"
#include "platform/crypto/CryptoError.h"
#include "platform/crypto/Pbkdf2.h"

namespace crypto = platform::crypto;

// 32 characters plus the terminator; only the 32 are written or compared.
const char kCVKeyCheckText[33] = "Corvalden database key check 32b";

namespace {

constexpr uint32_t kScrambleStep = 0x9E3779B9u;

void makeIv(const CVCipherState* state, const uint8_t* page, uint8_t iv[16]) {
    for (int i = 0; i < 16; ++i) {
        iv[i] = static_cast<uint8_t>(state->uuid[i] ^ page[i]);
    }
}

// XORs a running 32-bit sum over the data, so a second call with the same IV restores it. The IV's
// four little-endian words fold into the start value. With a zero IV the first word is XORed with
// 0x9E3779B9 (bytes B9 79 37 9E), the second with 0x3C6EF372. A tail shorter than four bytes stays
// as it is.
void scramble(CVCipherState* state, const uint8_t iv[16], uint8_t* data, size_t length) {
    uint32_t s = 0;
    for (int i = 0; i < 16; ++i) {
        s ^= static_cast<uint32_t>(iv[i]) << (8 * (i % 4));
    }
    for (size_t i = 0; i + 4 <= length; i += 4) {
        s += kScrambleStep;
        for (int b = 0; b < 4; ++b) {
            data[i + b] ^= static_cast<uint8_t>(s >> (8 * b));
        }
    }
    state->simpleState = s;
}

// Sets the IV anew on every call, so pages can be processed in any order.
bool aesProcess(CVAesCipher* cipher, int direction, const uint8_t iv[16], uint8_t* data, size_t length) {
    return cvAesCipherSetIV(cipher, direction, 1, iv, 16) == kCVCryptoOk &&
           cvAesCipherUpdate(cipher, data, length) == kCVCryptoOk;
}

}  // namespace

CVCipherState::~CVCipherState() {
    cvCipherRelease(this);
}

bool cvDeriveKey(const char* keyText, size_t keyLength, const uint8_t* salt, size_t saltLength, uint32_t iterations,
                 uint8_t out[32]) {
    return crypto::pbkdf2Into(std::span<uint8_t>(out, 32), crypto::DigestAlgorithm::Sha1,
                              std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(keyText), keyLength),
                              std::span<const uint8_t>(salt, saltLength), iterations);
}

bool cvCipherSetup(CVCipherState* state, const uint8_t* header, const char* keyText) {
    cvCipherRelease(state);
    // The UUID serves twice, as the salt of the key and as part of every page's IV: another UUID
    // makes encrypted pages unreadable even with the right key text.
    std::memcpy(state->uuid, header + kCVHdrUuid, 16);
    const uint32_t thousands = cvGet32(header + kCVHdrKdfIterations);
    // A header value of 12 gives 12000 rounds; 0 stands for 5000.
    state->iterations = thousands == 0 ? 5000 : thousands * 1000;
    const uint32_t flags = cvGet32(header + kCVHdrFlags);
    if (flags & kCVDbFlagFips) {
        cvSetError(kCVErrBadKey);
        return false;
    }
    if (keyText && *keyText) {
        state->kind = kCVCipherAes;
    } else if (flags & kCVDbFlagObfuscate) {
        state->kind = kCVCipherSimple;
        return true;
    } else {
        state->kind = kCVCipherNone;
        return true;
    }
    // Tests the raw header value, since the product above can wrap in 32 bits: 4294968 thousands
    // would become 704 rounds.
    if (thousands > kCVMaxKdfThousands) {
        cvSetError(kCVErrHeaderDamaged);
        return false;
    }
    if (cvCryptoContextCreate(&state->context, nullptr) != kCVCryptoOk) {
        cvSetError(kCVErrOutOfMemory);
        return false;
    }
    uint8_t derived[32];
    if (!cvDeriveKey(keyText, std::strlen(keyText), state->uuid, 16, state->iterations, derived)) {
        cvCipherRelease(state);
        cvSetError(kCVErrProvider);
        return false;
    }
    const int code = cvAesKeyCreate(state->context, 0, derived, 32, &state->key);
    // Wiped before the result is looked at, so success and failure both clear it.
    crypto::secureWipe(derived, sizeof derived);
    if (code != kCVCryptoOk || cvAesCipherCreate(state->key, &state->encrypt) != kCVCryptoOk ||
        cvAesCipherCreate(state->key, &state->decrypt) != kCVCryptoOk) {
        cvCipherRelease(state);
        cvSetError(code == kCVCryptoNoMemory ? kCVErrOutOfMemory : kCVErrOutOfMemory);
        return false;
    }
    return true;
}

// Goes from the ciphers back to the context, the reverse of their creation. Setup also calls this
// on a fresh state, whose pointers are all null.
void cvCipherRelease(CVCipherState* state) {
    cvAesCipherDestroy(&state->encrypt);
    cvAesCipherDestroy(&state->decrypt);
    cvAesKeyDestroy(&state->key);
    cvCryptoContextDestroy(&state->context);
    state->kind = kCVCipherNone;
}

bool cvCipherActive(const CVCipherState* state) {
    return state->kind != kCVCipherNone;
}

// The IV is zero because no page is involved; under AES the block still differs between databases
// through the salted key.
bool cvKeyCheckWrite(CVCipherState* state, uint8_t out[32]) {
    std::memcpy(out, kCVKeyCheckText, 32);
    static const uint8_t zero[16] = {};
    switch (state->kind) {
        case kCVCipherNone:
            return true;
        case kCVCipherSimple:
            scramble(state, zero, out, 32);
            return true;
        case kCVCipherAes:
            if (!aesProcess(state->encrypt, 1, zero, out, 32)) {
                cvSetError(kCVErrProvider);
                return false;
            }
            return true;
    }
    return false;
}

bool cvKeyCheckMatches(CVCipherState* state, const uint8_t block[32]) {
    uint8_t expected[32];
    // A failure to compute the block is a mismatch: the key cannot be used.
    if (!cvKeyCheckWrite(state, expected)) {
        cvErrorFlushPending();
        return false;
    }
    return std::memcmp(expected, block, 32) == 0;
}

// Needs no cipher state, so it can be asked before a key is known.
bool cvKeyCheckIsPlain(const uint8_t block[32]) {
    return std::memcmp(block, kCVKeyCheckText, 32) == 0;
}

void cvPageBeforeWrite(const CVCipherState* state, uint8_t* page, uint32_t pageSize) {
    if (cvPageCrypted(state, page)) {
        // The counter has 16 bits and goes from 65535 back to 0.
        cvPut16(page + kCVPgWrites, static_cast<uint16_t>(cvGet16(page + kCVPgWrites) + 1));
    }
    cvPageSealCrc(page, pageSize);
}

bool cvPageCrypted(const CVCipherState* state, const uint8_t* page) {
    return state && state->kind != kCVCipherNone && (cvGet16(page + kCVPgFlags) & kCVPageEncrypted);
}

// The encrypted flag stays set in both directions, so the page does not tell whether its body is
// currently in clear; the caller must keep track. pageSize must not be below the header size, or
// the unsigned subtraction wraps.
bool cvPageCrypt(CVCipherState* state, int direction, uint8_t* page, uint32_t pageSize) {
    if (!cvPageCrypted(state, page)) {
        return true;
    }
    uint8_t iv[16];
    makeIv(state, page, iv);
    if (state->kind == kCVCipherSimple) {
        scramble(state, iv, page + kCVPageHeaderSize, pageSize - kCVPageHeaderSize);
        return true;
    }
    CVAesCipher* cipher = direction == 1 ? state->encrypt : state->decrypt;
    if (!aesProcess(cipher, direction, iv, page + kCVPageHeaderSize, pageSize - kCVPageHeaderSize)) {
        cvSetError(direction == 1 ? kCVErrProvider : kCVErrDecryptFailed);
        return false;
    }
    return true;
}

bool cvHashWithSalt(CVCipherState*, uint8_t* out, size_t outLength, const void* password, size_t length,
                    const void* salt, size_t saltLength) {
    CVSha256Context context;
    if (!cvSha256Init(&context)) {
        cvSetError(kCVErrProvider);
        return false;
    }
    cvSha256Update(&context, password, length);
    cvSha256Update(&context, salt, saltLength);
    uint8_t digest[32];
    cvSha256Final(&context, digest);
    // An outLength of 20 takes the digest's first 20 bytes; with 64, only 32 are written and the
    // rest of out is left untouched.
    std::memcpy(out, digest, outLength < 32 ? outLength : 32);
    crypto::secureWipe(digest, sizeof digest);
    return true;
}
