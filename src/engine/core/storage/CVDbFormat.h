// The bytes of a database file: the 316-byte file header, page placement, the 16-byte page header, the
// record directory of record pages and the page-map words. All integers in the file are little-endian.
//
// The header area is one page. Besides the header at offset 0 it holds a second copy of the header at
// offset 512, each followed by a check word over all 316 bytes, so that a torn header write never leaves
// the file without a valid header. The copies live in the zero bytes that the format leaves unused. A file
// made before the check words has a check word of 0 in its first copy and nothing at 512: only such a file
// may have its first copy taken without a check.
//
// A closed file has the same header in both copies, without a proof and with minor version 0, which every
// reader of the format takes. While the file is open, or after a crash until its next open, the copies may
// differ (the newest may be either, or hold a proof) in ways a reader that knows only minor 0 would take
// wrongly (an older checkpoint, or "damaged"): both copies then carry kCVFormatMinorInUse, which such a
// reader refuses as a newer format.
//
// A copy may carry a commit proof in the rest of its 512 bytes (and past them, in its extension: see
// cvProofExtensionOffset): the runs of pages its checkpoint wrote in the same flush as the header, and a sum over
// their bytes as written. Its check word then covers the proof
// too and is computed otherwise (cvHeaderProofCheck), so that a copy with a proof never passes for one whose
// pages were durable before it was written.
//
// Pure functions over caller-owned memory; any thread. The checking functions return an SQL code and post
// nothing; the callers post it with the file name.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kCVHeaderSize = 316;
constexpr size_t kCVHeaderCopyOffset = 512;             // second copy of the header inside the header area
constexpr size_t kCVHeaderCheckOffset = kCVHeaderSize;  // check word after each copy (0 = absent)
constexpr size_t kCVHeaderSlotSize = kCVHeaderSize + 4;
constexpr size_t kCVHeaderSectorSize = kCVHeaderCopyOffset;  // a copy, its check word and its proof
// The commit proof, after a copy's check word: the page sum (4 bytes), the number of runs (2), 2 zero bytes,
// then the runs, 4 bytes each: the first physical page in bits 0-23, the pages less one in bits 24-31.
constexpr size_t kCVHeaderProofOffset = kCVHeaderSlotSize;
constexpr size_t kCVHeaderProofSize = kCVHeaderSectorSize - kCVHeaderProofOffset;
constexpr size_t kCVProofRunsOffset = 8;
constexpr uint32_t kCVProofMaxRuns = (kCVHeaderProofSize - kCVProofRunsOffset) / 4;
constexpr uint32_t kCVProofRunPages = 256;  // the most pages one run names
// The most pages a proof names: an open reads them all back, so a larger checkpoint flushes its pages before
// its header instead.
constexpr uint32_t kCVProofMaxPages = 512;
constexpr uint16_t kCVFormatVersion = 13;
// The minor version of a file whose copies may differ or hold a proof (see above); a closed file has 0.
constexpr uint16_t kCVFormatMinorInUse = 1;
constexpr uint32_t kCVEngineVersion = 0x10000827;
constexpr uint32_t kCVNoPage = 0x7FFFFF;
constexpr uint32_t kCVTempPageBit = 0x800000;
constexpr uint32_t kCVPageHeaderSize = 16;
constexpr uint16_t kCVMinPageSize = 1024;
constexpr uint16_t kCVMaxPageSize = 16384;
constexpr uint16_t kCVDefaultPageSize = 4096;

extern const char kCVFileMagic[30];  // "Corvalden Persistent Storage\n" then 0x1A

// Header offsets.
enum CVHeaderOffset : size_t {
    kCVHdrVersion = 32,
    kCVHdrMinor = 34,
    kCVHdrDbId = 36,
    kCVHdrFlags = 44,
    kCVHdrPageSize = 52,
    kCVHdrLog2 = 54,
    kCVHdrChecksumLevel = 55,
    kCVHdrCheckpoints = 56,
    kCVHdrRootRecord = 60,
    kCVHdrRecordCount = 64,
    kCVHdrState = 69,
    kCVHdrOpenFlag = 70,
    kCVHdrMapCopy = 71,
    kCVHdrLogicalHigh = 72,
    kCVHdrPhysicalPages = 76,
    kCVHdrLogicalInUse = 80,
    kCVHdrFileSize = 84,
    kCVHdrExtensions = 88,
    kCVHdrKeyCheck = 92,
    kCVHdrCrc = 124,
    kCVHdrRemoteId = 128,
    kCVHdrCreatedMinutes = 272,
    kCVHdrCreatedMicros = 276,
    kCVHdrUuid = 280,
    kCVHdrEngineVersion = 296,
    kCVHdrKdfIterations = 300,
    kCVHdrOpens = 304,
    kCVHdrCleanCloses = 308,
    kCVHdrMirrorReads = 312,
};

// Database flags (header offset 44).
constexpr uint32_t kCVDbFlagMultiStep = 0x01;
constexpr uint32_t kCVDbFlagFips = 0x02;
constexpr uint32_t kCVDbFlagObfuscate = 0x04;
constexpr uint32_t kCVDbFlagUtf8 = 0x08;
constexpr uint32_t kCVDbFlagClusterRows = 0x10;
constexpr uint32_t kCVDbFlagClusterLong = 0x20;
constexpr uint32_t kCVDbFlagSeparateLong = 0x40;
constexpr uint32_t kCVDbFlagRemoteId = 0x80;

// Database states (header offset 69).
constexpr uint8_t kCVStateCreated = 0;
constexpr uint8_t kCVStateClosed = 1;
constexpr uint8_t kCVStateOpen = 2;
constexpr uint8_t kCVStateOpenSync = 3;

// Page header fields and flags.
enum CVPageHeaderOffset : size_t { kCVPgCrc = 0, kCVPgNumber = 4, kCVPgKey = 8, kCVPgFlags = 10, kCVPgWrites = 12 };
constexpr uint16_t kCVPageTypeMask = 0xF000;
constexpr uint16_t kCVPageTypeRecord = 0x1000;
// Row-directory (0x2000, 0x3000) and index (0x4000) pages: the structure pages a checksum level of 1 covers.
constexpr uint16_t kCVPageTypeStructureFirst = 0x2000;
constexpr uint16_t kCVPageTypeStructureLast = 0x4000;
constexpr uint16_t kCVPageEncrypted = 0x0800;
constexpr uint16_t kCVPageHasCrc = 0x0400;
constexpr uint16_t kCVPageFreedSlots = 0x0001;

// Record directory.
constexpr size_t kCVSlotCountOffset = 16;
constexpr size_t kCVSlotsOffset = 18;
constexpr uint16_t kCVSlotFreed = 0x4000;
constexpr uint16_t kCVSlotStartMask = 0x3FFF;

// Page-map entry bits.
constexpr uint32_t kCVMapPhysMask = 0x7FFFFF;
constexpr uint32_t kCVMapPending = 0x10000000;  // last checkpoint's physical page, free at the next one
constexpr uint32_t kCVMapWritten = 0x20000000;  // moved since the last checkpoint
constexpr uint32_t kCVMapInUse = 0x40000000;
constexpr uint32_t kCVMapBadBits = 0x8F800000;

// Page tags, as the page map and the cache keep them: the page key in bits 16-31; a record page also has
// kCVTagRecordPage and its free bytes in bits 0-13.
constexpr uint32_t kCVTagKeyShift = 16;
constexpr uint32_t kCVTagRecordPage = 0x8000;
constexpr uint32_t kCVTagFreeMask = 0x3FFF;
constexpr uint32_t kCVTagKindMask = ~kCVTagFreeMask;  // key and record-page bit: what a search for room matches
constexpr uint32_t cvPageTag(uint32_t key) {
    return key << kCVTagKeyShift;
}
constexpr uint32_t cvRecordPageTag(uint32_t key, uint32_t freeBytes) {
    return kCVTagRecordPage | cvPageTag(key) | (freeBytes & kCVTagFreeMask);
}

// Little-endian access.
inline uint16_t cvGet16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t cvGet32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline void cvPut16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void cvPut32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// With pages of 2 KiB and more, a proof whose runs do not fit its sector goes on in the header page's bytes that
// neither copy uses (from byte 1024 to the page's end, half for each copy: its extension), where no reader of
// the format looks: the proof's bytes then run on from the sector's end into the extension, and the copy's check
// word covers the runs it names there too.
constexpr size_t kCVProofExtensionStart = 2 * kCVHeaderSectorSize;
inline size_t cvProofExtensionSize(uint32_t pageSize) {
    return pageSize > kCVProofExtensionStart ? (pageSize - kCVProofExtensionStart) / 2 / 4 * 4 : 0;
}
inline size_t cvProofExtensionOffset(int copy, uint32_t pageSize) {
    return kCVProofExtensionStart + static_cast<size_t>(copy) * cvProofExtensionSize(pageSize);
}
// The bytes of a proof and the runs it can name, for a page size; the bytes of the largest.
inline size_t cvProofBytes(uint32_t pageSize) {
    return kCVHeaderProofSize + cvProofExtensionSize(pageSize);
}
inline uint32_t cvProofMaxRunsFor(uint32_t pageSize) {
    return static_cast<uint32_t>((cvProofBytes(pageSize) - kCVProofRunsOffset) / 4);
}
constexpr size_t kCVProofMaxBytes = kCVHeaderProofSize + (16384 - kCVProofExtensionStart) / 2;
// The bytes of a proof that its check word covers: those of the sector, and of the runs beyond it.
inline size_t cvProofCoveredBytes(const uint8_t* proof) {
    const size_t runsEnd = kCVProofRunsOffset + 4 * static_cast<size_t>(cvGet16(proof + 4));
    return runsEnd > kCVHeaderProofSize ? runsEnd : kCVHeaderProofSize;
}

// log2 of a valid page size (1024..16384, a power of two), else 0.
int cvPageSizeLog2(uint32_t pageSize);
// File offset of physical page p.
inline uint64_t cvPhysicalOffset(uint32_t physical, uint32_t pageSize) {
    return (static_cast<uint64_t>(physical) + 1) * pageSize;
}
// Physical page on which logical page (g, j) starts in a new group, for L = log2(page size).
inline uint32_t cvInitialPhysical(uint32_t logical, int log2) {
    const uint32_t e = 1u << (log2 - 3);
    return (logical / e) * (e + 1) + (logical % e) + 1;
}

// Complemented CRC-32 of bytes 0-123 (the header CRC) and of bytes 4..length-1 (pages, map pages).
uint32_t cvHeaderCrc(const uint8_t* header);
uint32_t cvPageCrc(const uint8_t* page, size_t length);
// Stores the header CRC at 124.
void cvHeaderSetCrc(uint8_t* header);
// Check word over the 316 bytes of an unmarked header copy (minor 0), as every reader of the format computes it
// (never 0, so that 0 can mean "absent"). It does not see bytes 0-123 once the header CRC at 124 matches them
// (a CRC over bytes followed by their own CRC is a constant), so a copy whose first part holds another header's
// bytes can pass it. The check words of marked copies read bytes 124-315 first, and see every byte.
uint32_t cvHeaderCopyCheck(const uint8_t* header);
// Check word of a marked copy (kCVFormatMinorInUse) without a proof.
uint32_t cvHeaderMarkedCheck(const uint8_t* header);
// Check word of a marked copy that carries a proof: over the 316 bytes and the proof's covered bytes
// (cvProofCoveredBytes: the sector's, and those of the runs in the extension).
uint32_t cvHeaderProofCheck(const uint8_t* header, const uint8_t* proof);
// The check word a copy of this header carries: by its minor version, and with the proof (null: none; only a
// marked copy carries one).
uint32_t cvHeaderCheckWord(const uint8_t* header, const uint8_t* proof);
// The 512 bytes of a header copy: the header, its check word, and the proof or zeros (proof null). False when
// the header is unmarked and a proof is given, or when the proof's check word happens to equal the one without
// it (the copy could not tell them apart): the caller then writes the copy without a proof.
[[nodiscard]] bool cvHeaderSectorFill(uint8_t* sector, const uint8_t* header, const uint8_t* proof);
// A page's part of a proof's sum, over its bytes as written; the sum over those parts in the runs' order.
uint32_t cvProofPageCheck(const uint8_t* page, uint32_t pageSize);
uint32_t cvProofSum(const uint32_t* pageChecks, size_t count);

struct CVHeaderParams {
    uint16_t pageSize = kCVDefaultPageSize;
    uint8_t checksumLevel = 0;
    uint16_t minor = 0;
    uint32_t kdfIterations = 5;  // thousands
};
// Builds a new header: magic, version, minor, page size and L, checksum level, creation time (local
// CVTimestamp), a random UUID, the engine version and the iterations. False when no UUID could be made.
[[nodiscard]] bool cvHeaderBuild(uint8_t* header, const CVHeaderParams& params);

// Checks of a header read from a file of fileSize bytes (available = bytes of the header that could be
// read): -1004 short or no magic, -1005 version, -934 minor field other than 0 or kCVFormatMinorInUse, -1006
// page size, L, recorded size or CRC; 0 when good. The actual size is not compared here (see cvHeaderCheckSize).
[[nodiscard]] int32_t cvHeaderCheck(const uint8_t* header, size_t available);
// -1006 when the file is smaller than the recorded size; 1 when it is larger (to be truncated); else 0.
[[nodiscard]] int32_t cvHeaderCheckSize(const uint8_t* header, uint64_t fileSize);

// Fills the remote-id area from text (flag 0x80 set) or clears it.
void cvHeaderSetRemoteId(uint8_t* header, const char* remoteId);

// Page checks after reading (and decrypting) logical page `logical`: 0 good, else the -305 reason (17 other
// page number, 6 CRC, 9 check word not zero).
[[nodiscard]] int cvPageVerify(const uint8_t* page, uint32_t pageSize, uint32_t logical);
// Before a write: CRC (flag 0x0400) or 0 in word 0. The write counter is the cipher's business.
void cvPageSealCrc(uint8_t* page, uint32_t pageSize);

// Record directory of a record page (all checked: a damaged directory never leads outside the page).
struct CVRecordSpan {
    uint32_t start = 0;
    uint32_t length = 0;
};
// 0 when the directory is consistent, else the -305 reason 12-16: slot count too large (12), a start
// outside the page (13), starts out of order (14), records overlapping the directory (15), freed slot with
// data after compaction is left alone; trailing freed slot (16) is allowed and not reported.
[[nodiscard]] int cvRecordDirCheck(const uint8_t* page, uint32_t pageSize);
// The readers below run once or more per record stored or read: inline, so that none costs a call.
inline uint16_t cvRecordSlotCount(const uint8_t* page) {
    return cvGet16(page + kCVSlotCountOffset);
}
inline uint32_t cvRecordSlotStart(const uint8_t* page, uint32_t slot) {
    return (cvGet16(page + kCVSlotsOffset + 2 * slot) & kCVSlotStartMask) + 1u;
}
// Start and length of slot i of a page whose directory passed cvRecordDirCheck.
inline CVRecordSpan cvRecordSlot(const uint8_t* page, uint32_t pageSize, uint32_t slot) {
    CVRecordSpan span;
    span.start = cvRecordSlotStart(page, slot);
    const uint32_t end = slot == 0 ? pageSize : cvRecordSlotStart(page, slot - 1);
    span.length = end - span.start;
    return span;
}
[[nodiscard]] inline bool cvRecordSlotFreed(const uint8_t* page, uint32_t slot) {
    return cvGet16(page + kCVSlotsOffset + 2 * slot) & kCVSlotFreed;
}
// Free bytes of a record page (room for one more slot entry kept; 0 when negative).
inline uint32_t cvRecordFreeSpace(const uint8_t* page, uint32_t pageSize) {
    const int64_t n = cvRecordSlotCount(page);
    const int64_t last = n == 0 ? pageSize : cvRecordSlotStart(page, static_cast<uint32_t>(n - 1));
    const int64_t free = last - static_cast<int64_t>(kCVSlotsOffset) - 2 * n - 2;
    return free < 0 ? 0 : static_cast<uint32_t>(free);
}
