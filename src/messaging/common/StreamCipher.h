// The stream cipher of the messaging layer's stored files: AES-128 in cipher-feedback mode with 128-bit feedback.
// The key is the first 16 bytes of SHA-1 over the four bytes 00 00 00 01 followed by the secret; the feedback block
// starts at zero. The context carries on across calls, so consecutive calls over consecutive pieces give the same
// bytes as one call over the whole. A context belongs to one thread at a time; it wipes its key when destroyed.
#pragma once

#include <array>
#include <optional>

#include "messaging/common/MessagingTypes.h"
#include "platform/crypto/Aes.h"

struct StreamCipherContext {
    std::optional<platform::crypto::AesCipher> block;  // one-block encryption under the derived key
    std::array<UI8, 16> feedback{};
    std::array<UI8, 16> keyStream{};
    UI32 position = 0;  // next byte of the key stream, 0..15

    ~StreamCipherContext();
};

// 0, or -1 for a null context or secret, or when the key cannot be set up.
[[nodiscard]] ETINT32 StreamCipherInit(StreamCipherContext* context, const UI8* secret, UI32 length);
// The same for a context in use: new key, feedback and position reset.
[[nodiscard]] ETINT32 StreamCipherSetKey(StreamCipherContext* context, const UI8* secret, UI32 length);
// `length` bytes from input to output (which may be the same buffer). 0, or -1 when the block encryption fails.
[[nodiscard]] ETINT32 StreamCipherEncrypt(StreamCipherContext* context, const UI8* input, UI32 length, UI8* output);
[[nodiscard]] ETINT32 StreamCipherDecrypt(StreamCipherContext* context, const UI8* input, UI32 length, UI8* output);
