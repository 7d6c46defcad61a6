#include "engine/core/CVDigest.h"

#include <array>
#include <cstring>
#include <span>

#include "platform/crypto/Digest.h"

namespace {

constexpr std::array<uint32_t, 256> makeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = makeCrcTable();

bool start(CVDigestContext* context, platform::crypto::DigestAlgorithm algorithm) {
    context->byteCount = 0;
    try {
        context->digest = std::make_unique<platform::crypto::Digest>(algorithm);
    } catch (const std::bad_alloc&) {
        context->digest.reset();
    }
    return context->digest && context->digest->ok();
}

void update(CVDigestContext* context, const void* data, size_t length) {
    if (context->digest && length) {
        context->digest->update(std::span<const uint8_t>(static_cast<const uint8_t*>(data), length));
        context->byteCount += static_cast<uint32_t>(length);
    }
}

void finish(CVDigestContext* context, uint8_t* out, size_t size) {
    if (!context->digest || !context->digest->finish(std::span<uint8_t>(out, size))) {
        std::memset(out, 0, size);
    }
    context->digest.reset();
}

}  // namespace

uint32_t cvCrc32(uint32_t crc, const void* data, size_t length) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < length; ++i) {
        crc = kCrcTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    }
    return crc;
}

CVDigestContext::CVDigestContext() = default;
CVDigestContext::~CVDigestContext() = default;

bool cvSha256Init(CVSha256Context* context) {
    return start(context, platform::crypto::DigestAlgorithm::Sha256);
}
void cvSha256Update(CVSha256Context* context, const void* data, size_t length) {
    update(context, data, length);
}
void cvSha256Final(CVSha256Context* context, uint8_t out[32]) {
    finish(context, out, 32);
}
bool cvMd5Init(CVMd5Context* context) {
    return start(context, platform::crypto::DigestAlgorithm::Md5);
}
void cvMd5Update(CVMd5Context* context, const void* data, size_t length) {
    update(context, data, length);
}
void cvMd5Final(CVMd5Context* context, uint8_t out[16]) {
    finish(context, out, 16);
}
