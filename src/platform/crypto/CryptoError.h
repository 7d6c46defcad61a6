// Error codes of platform_crypto, and wiping of secret bytes.
//
// Every operation of the library reports failure through its return value (false, nullopt or an empty result) and,
// where it takes one, an optional `CryptoError*` out-parameter. Nothing here throws or aborts.
// All functions may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::crypto {

enum class CryptoError {
    None,
    InvalidKeySize,     // an AES key is not 16, 24 or 32 bytes
    InvalidIvSize,      // an IV is not 16 bytes (CBC, CFB), or an IV was given for ECB
    InvalidDataLength,  // without padding, CBC and ECB data must be whole 16-byte blocks
    InvalidArgument,    // e.g. padding asked for a CFB mode, 0 PBKDF2 iterations, a cipher already finished
    BadDecrypt,         // PKCS#7 padding did not check out on decryption (wrong key or damaged data)
    RandomUnavailable,  // the random generator could not produce bytes
    Internal,           // OpenSSL failed for another reason (out of memory, algorithm unavailable)
};

// A short English name of the error ("invalid key size"), for logs and messages.
std::string_view cryptoErrorText(CryptoError error);

// Overwrites the bytes with zeros in a way the compiler does not remove (OPENSSL_cleanse).
void secureWipe(void* data, std::size_t size);
inline void secureWipe(std::span<uint8_t> bytes) {
    secureWipe(bytes.data(), bytes.size());
}
// Wipes the vector's bytes, then empties it.
void secureWipe(std::vector<uint8_t>& bytes);
void secureWipe(std::string& text);

// The bytes of a text (a password, a UTF-8 string), as the byte spans this library takes.
inline std::span<const uint8_t> asBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace platform::crypto
