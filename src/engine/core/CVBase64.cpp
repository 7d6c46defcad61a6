#include "engine/core/CVBase64.h"

#include <cstring>

#include "platform/crypto/Base64.h"

long cvBase64Encode(char* out, const uint8_t* data, size_t length, size_t lineLength) {
    if (lineLength % 4 != 0) {
        return -1;
    }
    const std::string text = platform::crypto::base64Encode({data, length}, lineLength, "\r\n");
    if (!text.empty()) {
        std::memcpy(out, text.data(), text.size());
    }
    return static_cast<long>(text.size());
}

long cvBase64Decode(uint8_t* out, const char* text, size_t length) {
    const platform::crypto::Base64Decoded decoded = platform::crypto::base64Decode({text, length}, {.skipped = "\r\n"});
    if (!decoded.ok) {
        return -1;
    }
    if (!decoded.bytes.empty()) {
        std::memcpy(out, decoded.bytes.data(), decoded.bytes.size());
    }
    return static_cast<long>(decoded.bytes.size());
}
