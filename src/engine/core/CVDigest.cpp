#include "engine/core/CVDigest.h"

#include <array>
#include <cstring>
#include <span>

#include "platform/crypto/Digest.h"

namespace {

// Eight tables for the CRC-32 (reflected polynomial 0xEDB88320): table k gives the CRC of a byte followed by k
// zero bytes, so eight bytes fold into the CRC with eight look-ups and no dependency between them.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr CrcTables makeCrcTables() {
    CrcTables tables{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        tables[0][n] = c;
    }
    for (size_t k = 1; k < tables.size(); ++k) {
        for (uint32_t n = 0; n < 256; ++n) {
            const uint32_t prev = tables[k - 1][n];
            tables[k][n] = tables[0][prev & 0xFF] ^ (prev >> 8);
        }
    }
    return tables;
}

constexpr CrcTables kCrcTables = makeCrcTables();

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
    const auto& t = kCrcTables;
    for (; length >= 8; length -= 8, p += 8) {
        // The bytes in file order, whatever the machine's byte order.
        const uint32_t lo = crc ^ (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][p[4]] ^
              t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    for (; length > 0; --length, ++p) {
        crc = t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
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
