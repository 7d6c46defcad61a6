// End-to-end encrypted frames as the server sends them: lengths, ciphertext and the padding inside it.
#include <cstddef>
#include <cstdint>

#include "engine/stream/CVE2eeStream.h"
#include "engine/stream/CVStreamRegistry.h"
#include "engine/stream/StreamTestSupport.h"
#include "platform/crypto/Aes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CVStreamAllocator allocator;
    cvDefaultAllocatorInit(&allocator);
    CVStreamError error;
    error.Init(&allocator);
    auto bottom = std::make_unique<MemoryStream>(&error, &allocator);
    MemoryStream* memory = bottom.get();
    const std::array<uint8_t, 16> key{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const std::array<uint8_t, 16> iv{};
    // Inputs of the form (length, plain data) are encrypted first so that well-formed frames reach the padding check.
    if (size > 2 && data[0] == 0xE2) {
        auto cipher = platform::crypto::AesCipher::create(platform::crypto::AesMode::Cbc,
                                                          platform::crypto::CipherDirection::Encrypt, key, iv);
        size_t n = (size - 1) / 16 * 16;
        std::vector<uint8_t> frame(2);
        if (n > 0 && cipher->update(std::span<const uint8_t>(data + 1, n), frame)) {
            cvPutU16(frame.data(), static_cast<uint16_t>(n));
            memory->Feed(frame);
        }
    } else {
        memory->Feed(std::vector<uint8_t>(data, data + size));
    }
    CVE2eeStream layer(std::move(bottom), &error, &allocator, nullptr);
    if (!layer.SetKeysForTesting(key, iv, key, iv))
        return 0;
    uint8_t buffer[256];
    for (int i = 0; i < 1024 && layer.Read(buffer, sizeof(buffer)) > 0; ++i) {
    }
    return 0;
}
