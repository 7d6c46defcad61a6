#include "engine/core/CVDigest.h"

#include <array>
#include <cstring>
#include <span>

#if defined(__x86_64__) && defined(__GNUC__)
#define CV_CRC_FOLDING 1
#include <immintrin.h>
#endif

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

#ifdef CV_CRC_FOLDING
// The CRC by folding with carry-less multiplication: 64 bytes a step in four lanes, folded into one, then
// reduced to 32 bits (Barrett). The constants are powers of x modulo the CRC's polynomial, bit-reflected:
// x^(4*128+32) and x^(4*128-32) fold the lanes 512 bits on, x^(128+32) and x^(128-32) one lane 128 bits on,
// x^64 takes 64 bits to 32, and the polynomial with its quotient x^64 / P finish the reduction.
[[gnu::target("pclmul,sse4.1")]] inline __m128i foldInto(__m128i lane, __m128i k, __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(lane, k, 0x00);
    const __m128i high = _mm_clmulepi64_si128(lane, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

[[gnu::target("pclmul,sse4.1")]] __m128i load16(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The CRC register after `length` bytes (at least 64, a multiple of 16).
[[gnu::target("pclmul,sse4.1")]] uint32_t crcByFolding(uint32_t crc, const uint8_t* p, size_t length) {
    const __m128i byFour = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i byOne = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i to32 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i barrett = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
    __m128i x1 = _mm_xor_si128(load16(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = load16(p + 16);
    __m128i x3 = load16(p + 32);
    __m128i x4 = load16(p + 48);
    for (p += 64, length -= 64; length >= 64; p += 64, length -= 64) {
        x1 = foldInto(x1, byFour, load16(p));
        x2 = foldInto(x2, byFour, load16(p + 16));
        x3 = foldInto(x3, byFour, load16(p + 32));
        x4 = foldInto(x4, byFour, load16(p + 48));
    }
    x1 = foldInto(foldInto(foldInto(x1, byOne, x2), byOne, x3), byOne, x4);
    for (; length >= 16; p += 16, length -= 16) {
        x1 = foldInto(x1, byOne, load16(p));
    }
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, byOne, 0x10));
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), to32, 0x00), _mm_srli_si128(x1, 4));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
    return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

bool canFold() {
    static const bool supported = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return supported;
}
#endif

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
#ifdef CV_CRC_FOLDING
    if (length >= 64 && canFold()) {
        const size_t folded = length & ~size_t{15};
        crc = crcByFolding(crc, p, folded);
        p += folded;
        length -= folded;
    }
#endif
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
