#include "messaging/common/StreamCipher.h"

#include <openssl/crypto.h>

#include <vector>

#include "platform/crypto/Digest.h"

namespace {

constexpr UI8 kKeyCounter[4] = {0, 0, 0, 1};  // prefixed to the secret before hashing
constexpr size_t kKeyBytes = 16;

enum class Direction { Encrypt, Decrypt };

ETINT32 run(StreamCipherContext* context, const UI8* input, UI32 length, UI8* output, Direction direction) {
    if (context == nullptr || !context->block || (length > 0 && (input == nullptr || output == nullptr)))
        return -1;
    for (UI32 i = 0; i < length; ++i) {
        if (context->position == 0) {
            context->keyStream = context->feedback;
            if (!context->block->processInPlace(context->keyStream))
                return -1;
        }
        UI8 in = input[i];
        UI8 out = static_cast<UI8>(in ^ context->keyStream[context->position]);
        output[i] = out;
        context->feedback[context->position] = direction == Direction::Encrypt ? out : in;
        context->position = (context->position + 1) % 16;
    }
    return 0;
}

}  // namespace

StreamCipherContext::~StreamCipherContext() {
    OPENSSL_cleanse(feedback.data(), feedback.size());
    OPENSSL_cleanse(keyStream.data(), keyStream.size());
}

ETINT32 StreamCipherSetKey(StreamCipherContext* context, const UI8* secret, UI32 length) {
    if (context == nullptr || (secret == nullptr && length > 0))
        return -1;
    std::vector<uint8_t> material(kKeyCounter, kKeyCounter + 4);
    material.insert(material.end(), secret, secret + length);
    std::vector<uint8_t> digest = platform::crypto::sha1(material);
    OPENSSL_cleanse(material.data(), material.size());
    if (digest.size() < kKeyBytes)
        return -1;
    std::span<const uint8_t> key(digest.data(), kKeyBytes);
    context->block = platform::crypto::AesCipher::create(platform::crypto::AesMode::Ecb,
                                                         platform::crypto::CipherDirection::Encrypt, key, {});
    OPENSSL_cleanse(digest.data(), digest.size());
    context->feedback.fill(0);
    context->keyStream.fill(0);
    context->position = 0;
    return context->block ? 0 : -1;
}

ETINT32 StreamCipherInit(StreamCipherContext* context, const UI8* secret, UI32 length) {
    return StreamCipherSetKey(context, secret, length);
}

ETINT32 StreamCipherEncrypt(StreamCipherContext* context, const UI8* input, UI32 length, UI8* output) {
    return run(context, input, length, output, Direction::Encrypt);
}

ETINT32 StreamCipherDecrypt(StreamCipherContext* context, const UI8* input, UI32 length, UI8* output) {
    return run(context, input, length, output, Direction::Decrypt);
}
