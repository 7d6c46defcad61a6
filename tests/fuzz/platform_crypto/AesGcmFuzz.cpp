// AES-256-GCM sealed messages as the keychain file and the data vault read them back. The first byte
// chooses whether the rest is opened as it stands or first sealed under the fuzzer's key and then changed
// at one byte the input names, so near-valid messages are tried too. An opened message must be what was
// sealed; a changed message, or one opened with other associated data, must always be refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/crypto/AesGcm.h"

namespace {

constexpr uint8_t kSealFirst = 1;

void check(bool condition) {
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace crypto = platform::crypto;
    if (size < 1)
        return 0;
    static const std::vector<uint8_t> key(crypto::kAesGcmKeySize, 0x3C);
    static const std::vector<uint8_t> associated = {'k', 'e', 'y', 'c', 'h', 'a', 'i', 'n'};
    std::vector<uint8_t> rest(data + 1, data + size);
    if (!(data[0] & kSealFirst)) {
        (void)crypto::aesGcmOpen(key, rest, associated);
        return 0;
    }
    if (rest.empty())
        return 0;
    const size_t where = rest.back();
    rest.pop_back();
    auto sealed = crypto::aesGcmSeal(key, rest, associated);
    check(sealed.has_value() && sealed->size() == rest.size() + crypto::kAesGcmOverhead);
    const auto opened = crypto::aesGcmOpen(key, *sealed, associated);
    check(opened.has_value() && *opened == rest);
    check(!crypto::aesGcmOpen(key, *sealed, std::vector<uint8_t>{'o', 't', 'h', 'e', 'r'}).has_value());
    (*sealed)[where % sealed->size()] ^= 0x80;
    check(!crypto::aesGcmOpen(key, *sealed, associated).has_value());
    return 0;
}
