/*
 * Turns error codes into fixed texts and wipes secrets from raw memory, vectors and strings. The
 * container overloads widen the object to its full capacity, pass that range to the pointer
 * overload and leave the object empty.
 */
#include "platform/crypto/CryptoError.h"

#include <openssl/crypto.h>

namespace platform::crypto {

std::string_view cryptoErrorText(CryptoError error) {
    switch (error) {
        case CryptoError::None:
            return "no error";
        case CryptoError::InvalidKeySize:
            return "invalid key size";
        case CryptoError::InvalidIvSize:
            return "invalid initialisation vector size";
        case CryptoError::InvalidDataLength:
            return "data is not a whole number of blocks";
        case CryptoError::InvalidArgument:
            return "invalid argument";
        case CryptoError::BadDecrypt:
            return "bad decrypt";
        case CryptoError::RandomUnavailable:
            return "random bytes unavailable";
        case CryptoError::Internal:
            return "internal crypto error";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return "unknown crypto error";
}

void secureWipe(void* data, std::size_t size) {
    if (data != nullptr && size > 0) {
        OPENSSL_cleanse(data, size);
    }
}

// Growing to the present capacity does not reallocate, so the wipe hits the same buffer that held
// the secret.
void secureWipe(std::vector<uint8_t>& bytes) {
    // The whole capacity: earlier contents may linger beyond size().
    bytes.resize(bytes.capacity());
    secureWipe(bytes.data(), bytes.size());
    bytes.clear();
}

void secureWipe(std::string& text) {
    text.resize(text.capacity());
    secureWipe(text.data(), text.size());
    text.clear();
}

}  // namespace platform::crypto
