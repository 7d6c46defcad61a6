#include "engine/core/storage/CVDbFormat.h"

#include <cstring>

#include "engine/core/CVDigest.h"
#include "engine/core/CVError.h"
#include "engine/core/values/CVCalendar.h"
#include "engine/core/values/CVUuid.h"

const char kCVFileMagic[30] = {'C', 'o', 'r', 'v', 'a', 'l', 'd', 'e', 'n', ' ', 'P', 'e', 'r', 's',  'i',
                               's', 't', 'e', 'n', 't', ' ', 'S', 't', 'o', 'r', 'a', 'g', 'e', '\n', 0x1A};

int cvPageSizeLog2(uint32_t pageSize) {
    for (int l = 10; l <= 14; ++l) {
        if (pageSize == (1u << l)) {
            return l;
        }
    }
    return 0;
}

uint32_t cvHeaderCrc(const uint8_t* header) {
    return ~cvCrc32(0xFFFFFFFFu, header, kCVHdrCrc);
}

uint32_t cvPageCrc(const uint8_t* page, size_t length) {
    return ~cvCrc32(0xFFFFFFFFu, page + 4, length - 4);
}

void cvHeaderSetCrc(uint8_t* header) {
    cvPut32(header + kCVHdrCrc, cvHeaderCrc(header));
}

uint32_t cvHeaderCopyCheck(const uint8_t* header) {
    uint32_t check = ~cvCrc32(0x5EBA7ADAu, header, kCVHeaderSize);
    return check == 0 ? 1 : check;
}

namespace {

// A marked copy's check word: bytes 124-315 (the header CRC first), then 0-123, then the proof when given.
uint32_t markedCheck(uint32_t seed, const uint8_t* header, const uint8_t* proof) {
    uint32_t crc = cvCrc32(seed, header + kCVHdrCrc, kCVHeaderSize - kCVHdrCrc);
    crc = cvCrc32(crc, header, kCVHdrCrc);
    if (proof != nullptr) {
        crc = cvCrc32(crc, proof, cvProofCoveredBytes(proof));
    }
    const uint32_t check = ~crc;
    return check == 0 ? 1 : check;
}

}  // namespace

uint32_t cvHeaderMarkedCheck(const uint8_t* header) {
    return markedCheck(0x3D1C5A7Bu, header, nullptr);
}

uint32_t cvHeaderProofCheck(const uint8_t* header, const uint8_t* proof) {
    return markedCheck(0x0C3A51F9u, header, proof);
}

uint32_t cvHeaderCheckWord(const uint8_t* header, const uint8_t* proof) {
    if (cvGet16(header + kCVHdrMinor) == 0) {
        return cvHeaderCopyCheck(header);
    }
    return proof != nullptr ? cvHeaderProofCheck(header, proof) : cvHeaderMarkedCheck(header);
}

bool cvHeaderSectorFill(uint8_t* sector, const uint8_t* header, const uint8_t* proof) {
    std::memset(sector, 0, kCVHeaderSectorSize);
    std::memcpy(sector, header, kCVHeaderSize);
    const uint32_t plain = cvHeaderCheckWord(header, nullptr);
    if (proof == nullptr) {
        cvPut32(sector + kCVHeaderCheckOffset, plain);
        return true;
    }
    const uint32_t check = cvHeaderCheckWord(header, proof);
    if (cvGet16(header + kCVHdrMinor) == 0 || check == plain) {
        return false;
    }
    std::memcpy(sector + kCVHeaderProofOffset, proof, kCVHeaderProofSize);
    cvPut32(sector + kCVHeaderCheckOffset, check);
    return true;
}

uint32_t cvProofPageCheck(const uint8_t* page, uint32_t pageSize) {
    return ~cvCrc32(0xFFFFFFFFu, page, pageSize);
}

uint32_t cvProofSum(const uint32_t* pageChecks, size_t count) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i) {
        uint8_t bytes[4];
        cvPut32(bytes, pageChecks[i]);
        crc = cvCrc32(crc, bytes, sizeof bytes);
    }
    return ~crc;
}

bool cvHeaderBuild(uint8_t* header, const CVHeaderParams& params) {
    std::memset(header, 0, kCVHeaderSize);
    std::memcpy(header, kCVFileMagic, sizeof kCVFileMagic);
    cvPut16(header + kCVHdrVersion, kCVFormatVersion);
    cvPut16(header + kCVHdrMinor, params.minor);
    cvPut16(header + kCVHdrPageSize, params.pageSize);
    header[kCVHdrLog2] = static_cast<uint8_t>(cvPageSizeLog2(params.pageSize));
    header[kCVHdrChecksumLevel] = params.checksumLevel;
    CVTimestamp now;
    cvCurrentTimestamp(&now);
    cvPut32(header + kCVHdrCreatedMinutes, now.minutes);
    cvPut32(header + kCVHdrCreatedMicros, now.micros);
    uint8_t uuid[18] = {};
    if (!cvUuidGenerate(uuid)) {
        return false;
    }
    std::memcpy(header + kCVHdrUuid, uuid + 2, 16);
    cvPut32(header + kCVHdrEngineVersion, kCVEngineVersion);
    cvPut32(header + kCVHdrKdfIterations, params.kdfIterations);
    return true;
}

int32_t cvHeaderCheck(const uint8_t* header, size_t available) {
    if (available < kCVHeaderSize || std::memcmp(header, kCVFileMagic, sizeof kCVFileMagic) != 0) {
        return kCVErrNotDatabaseFile;
    }
    if (cvGet16(header + kCVHdrVersion) != kCVFormatVersion) {
        return kCVErrFormatVersion;
    }
    const uint16_t minor = cvGet16(header + kCVHdrMinor);
    if (minor != 0 && minor != kCVFormatMinorInUse) {
        return kCVErrNewerFormat;
    }
    const uint32_t pageSize = cvGet16(header + kCVHdrPageSize);
    const uint8_t log2 = header[kCVHdrLog2];
    // Only the sizes of the format: a zero or odd size would give empty page groups or overflowing buffers.
    if (cvPageSizeLog2(pageSize) == 0 || log2 != cvPageSizeLog2(pageSize)) {
        return kCVErrHeaderDamaged;
    }
    if (cvGet32(header + kCVHdrFileSize) % pageSize != 0) {
        return kCVErrHeaderDamaged;
    }
    if (cvGet32(header + kCVHdrCrc) != cvHeaderCrc(header)) {
        return kCVErrHeaderDamaged;
    }
    return 0;
}

int32_t cvHeaderCheckSize(const uint8_t* header, uint64_t fileSize) {
    const uint64_t recorded = cvGet32(header + kCVHdrFileSize);
    if (fileSize < recorded) {
        return kCVErrHeaderDamaged;
    }
    return fileSize > recorded ? 1 : 0;
}

void cvHeaderSetRemoteId(uint8_t* header, const char* remoteId) {
    uint8_t* area = header + kCVHdrRemoteId;
    std::memset(area, 0, 144);
    if (!remoteId || !(cvGet32(header + kCVHdrFlags) & kCVDbFlagRemoteId)) {
        return;
    }
    static const uint8_t open[] = {0xDA, 0x7A, 0xBA, 0x5E, 'R', 'I', 'D', '='};
    static const uint8_t close[] = {'=', 'D', 'I', 'R', 0x5E, 0xBA, 0x7A, 0xDA};
    size_t n = std::strlen(remoteId);
    if (n > 127) {
        n = 127;
    }
    std::memcpy(area, open, sizeof open);
    std::memcpy(area + 8, remoteId, n);
    std::memcpy(area + 8 + n, close, sizeof close);
}

int cvPageVerify(const uint8_t* page, uint32_t pageSize, uint32_t logical) {
    if ((cvGet32(page + kCVPgNumber) & kCVNoPage) != (logical & kCVNoPage)) {
        return kCVStoragePageNumber;
    }
    if (cvGet16(page + kCVPgFlags) & kCVPageHasCrc) {
        return cvGet32(page + kCVPgCrc) == cvPageCrc(page, pageSize) ? kCVStorageOk : kCVStoragePageCrc;
    }
    return cvGet32(page + kCVPgCrc) == 0 ? kCVStorageOk : kCVStoragePageCheckWord;
}

void cvPageSealCrc(uint8_t* page, uint32_t pageSize) {
    const bool crc = cvGet16(page + kCVPgFlags) & kCVPageHasCrc;
    cvPut32(page + kCVPgCrc, crc ? cvPageCrc(page, pageSize) : 0);
}

int cvRecordDirCheck(const uint8_t* page, uint32_t pageSize) {
    const uint32_t n = cvRecordSlotCount(page);
    if (n > pageSize / 2 || kCVSlotsOffset + 2 * n > pageSize) {
        return kCVStorageRecordDamaged;
    }
    uint32_t previous = pageSize;
    const uint32_t dirEnd = static_cast<uint32_t>(kCVSlotsOffset + 2 * n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t start = cvRecordSlotStart(page, i);
        if (start > pageSize) {
            return kCVStorageSlotOutside;
        }
        if (start > previous) {
            return kCVStorageSlotOrder;
        }
        if (start < dirEnd) {
            return kCVStorageSlotOverlap;
        }
        previous = start;
    }
    return 0;
}
