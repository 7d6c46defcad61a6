// Authenticated encrypted data as the object layer reads it back (IV | cipher text | tag). The first byte
// chooses the padding flag and whether the rest is decrypted as it stands or first encrypted under the
// fuzzer's key and then changed at one byte the input names, so that near-valid messages are tried as well
// as arbitrary ones. A message must either decrypt to what was encrypted or be refused with the class's
// exception; a changed one must always be refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "objectlayer/util/ZYRDataEncryption.h"

namespace {

using objectlayer::ZYRDataEncryption;
using objectlayer::ZYRDataEncryptionException;
using Binary = ZYRDataEncryption::Binary;

constexpr uint8_t kPadFlag = 1;
constexpr uint8_t kEncryptFirst = 2;

std::optional<Binary> decrypt(const ZYRDataEncryption& cipher, const Binary& message) {
    try {
        return cipher.decryptData(message);
    } catch (const ZYRDataEncryptionException&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const bool pad = (data[0] & kPadFlag) != 0;
    static const Binary key(32, 0x5A);
    const auto cipher = ZYRDataEncryption::getInstance(key, pad);
    Binary rest(data + 1, data + size);
    if (!(data[0] & kEncryptFirst)) {
        decrypt(*cipher, rest);
        return 0;
    }
    if (rest.empty())
        return 0;
    const size_t where = rest.back();
    rest.pop_back();
    if (!pad)
        rest.resize(rest.size() / 16 * 16);
    Binary message;
    try {
        message = cipher->encryptData(rest);
    } catch (const ZYRDataEncryptionException&) {
        std::abort();  // sizes are right for the flag: encryption must work
    }
    const auto plain = decrypt(*cipher, message);
    if (!plain || *plain != rest)
        std::abort();
    message[where % message.size()] ^= 0x01;
    if (decrypt(*cipher, message))
        std::abort();  // a changed message was accepted
    return 0;
}
