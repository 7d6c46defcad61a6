// Checksums and digests of the engine: CRC-32 (file format), SHA-256 (users, encryption) and MD5 (digest
// authentication and stream checks of the transport). SHA-256 and MD5 come from the platform's crypto.
// A context belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform::crypto {
class Digest;
}

// The CRC-32 of ISO 3309 / ITU-T V.42 (reflected polynomial 0xEDB88320) as a running value: start with
// 0xFFFFFFFF and complement the final value; nothing is inverted inside.
uint32_t cvCrc32(uint32_t crc, const void* data, size_t length);

struct CVDigestContext {
    CVDigestContext();
    ~CVDigestContext();
    std::unique_ptr<platform::crypto::Digest> digest;
    uint32_t byteCount = 0;  // messages are shorter than 4 GiB
};
using CVSha256Context = CVDigestContext;
using CVMd5Context = CVDigestContext;

// Init starts a message; Final writes the digest (32 or 16 bytes) and leaves the context ready for Init.
// Init returns false when the digest could not be set up (then Final writes zeros).
bool cvSha256Init(CVSha256Context* context);
void cvSha256Update(CVSha256Context* context, const void* data, size_t length);
void cvSha256Final(CVSha256Context* context, uint8_t out[32]);
bool cvMd5Init(CVMd5Context* context);
void cvMd5Update(CVMd5Context* context, const void* data, size_t length);
void cvMd5Final(CVMd5Context* context, uint8_t out[16]);
