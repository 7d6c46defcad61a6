// Internal operations of the store shared by its source files.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/core/storage/CVStore.h"

constexpr uint32_t kCVPinNew = 0x1;
constexpr uint32_t kCVPinWrite = 0x2;
constexpr uint32_t kCVPinScratch = 0x1000;

constexpr uint32_t kCVFrameValid = 0x80000000u;
constexpr uint32_t kCVFrameDirty = 0x40000000u;
constexpr uint32_t kCVFrameFile = 0x00800000u;
// The record directory of the frame's page was checked since the page was read into it (cleared on every
// load and reuse of the frame; the record layer's own changes keep a checked directory sound).
constexpr uint32_t kCVFrameRecordsChecked = 0x20000000u;
// A scratch frame: it holds a page's number but is in no hash chain, so no look-up, hinted or not, finds it.
constexpr uint32_t kCVFrameUnhashed = 0x10000000u;

[[nodiscard]] bool cvCacheInit(CVStore* store, const CVStoreParams& params);
void cvCacheRelease(CVStore* store);
// Pins a page of a file in a frame; null with the error posted.
[[nodiscard]] uint8_t* cvCachePin(CVStore* store, int file, uint32_t page, uint32_t mode, CVPageHandle* handle);
void cvCacheUnpin(CVStore* store, CVPageHandle* handle);
// cvCachePeek where the hint does not name the page's frame: the page looked up by hash and the hint updated.
[[nodiscard]] const uint8_t* cvCachePeekLookUp(CVStore* store, int file, uint32_t page, uint16_t* frameHint);

// The identity bits of a frame word that hold the page of a file.
inline uint32_t cvFrameKey(int file, uint32_t page) {
    return (page & kCVNoPage) | (file == kCVTempFile ? kCVFrameFile : 0);
}

// A frame's age word: bit 31 write-pinned, 29-30 pins, 26-28 heat, 0-25 stamp.
constexpr uint32_t kCVAgePinMask = 0x60000000u;
constexpr uint32_t kCVAgePinUnit = 0x20000000u;
constexpr uint32_t kCVAgeWritePin = 0x80000000u;
constexpr uint32_t kCVAgeHeatUnit = 0x04000000u;
constexpr uint32_t kCVAgeHeatMask = 0x1C000000u;
constexpr uint32_t kCVAgeStampMask = 0x03FFFFFFu;

// The bytes of a cached page for a read that ends before the next call into the store: no pin is taken (no
// frame can change hands before then), but the cache counts the use as a pin and its unpin. *frameHint is
// the frame that last held the page: used when that frame still holds it, else the page is looked up and
// the hint updated. Null when the page is not cached (the caller pins it). A peek is made once or more per
// row read: the frame the hint names is tried inline, the look-up by hash is out of line.
[[nodiscard]] inline const uint8_t* cvCachePeek(CVStore* store, int file, uint32_t page, uint16_t* frameHint) {
    CVPageCache& cache = store->cache;
    const uint32_t key = cvFrameKey(file, page) | kCVFrameValid;
    constexpr uint32_t kIdentity = kCVFrameValid | kCVFrameUnhashed | kCVFrameFile | kCVNoPage;
    const uint32_t f = *frameHint;
    if (f >= cache.frames || (cache.frameWord[f] & kIdentity) != key) {
        return cvCachePeekLookUp(store, file, page, frameHint);
    }
    ++cache.pins;
    // What the unpin of a pin taken now would do to the frame's age.
    const uint32_t age = cache.age[f];
    if (!(age & kCVAgePinMask) && cache.clock - (age & kCVAgeStampMask) > cache.window) {
        uint32_t heat = age & kCVAgeHeatMask;
        if (heat != kCVAgeHeatMask) {
            heat += kCVAgeHeatUnit;
        }
        cache.age[f] = (age & kCVAgeWritePin) | heat | (cache.clock & kCVAgeStampMask);
    }
    return cache.data[f];
}
void cvCacheMarkDirty(CVStore* store, CVPageHandle* handle);
[[nodiscard]] bool cvCacheFlushFile(CVStore* store, int file);
// Whether a page of the file is changed in the cache and not yet written.
[[nodiscard]] bool cvCacheHasDirtyPages(const CVStore* store, int file);
// Drops the page's frame (its contents are forgotten, not written).
void cvCacheForget(CVStore* store, int file, uint32_t page);
// The room a record page must have to take a new record of `bytes`. A page the next commit writes anyway (one
// already changed, or a temporary-file page) needs just the bytes; for any other, adding the record makes it one
// more page to write, so it qualifies only with room for a few such records, or an eighth of a page. Without
// that each new version of a row updated at random takes a clean page holding one freed record, and every update
// writes two record pages; the room left on clean pages serves once they gain more. It grows with bytes, so a
// search that found no room for some bytes finds none for more.
inline uint32_t cvRoomWanted(uint32_t bytes, uint32_t pageSize, bool writtenAnyway) {
    if (writtenAnyway) {
        return bytes;
    }
    const uint32_t few = std::min(4 * bytes, pageSize / 8);
    return bytes > few ? bytes : few;
}

// Writes the tags of the dirty cached record pages of the hint's key into the page map.
void cvCacheSyncTags(CVStore* store, const CVHintEntry& hint, int file, uint32_t key);
// A cached page of the file whose tag has room for bytes for the key, scanning from the hint's frame cursor
// (updated), or 0x7FFFFF.
uint32_t cvCacheFindWithRoom(CVStore* store, CVHintEntry* hint, int file, uint32_t key, uint32_t bytes);
// Gives a room set to a hint key: the cached frames of the key are found once, later tag writes keep it.
void cvCacheRoomSetBind(CVStore* store, uint8_t set, uint32_t hintKey);
// Sets the tag of a pinned page: every tag write of a cached page goes through here.
void cvCacheSetTag(CVStore* store, const CVPageHandle* handle, uint32_t tag);

[[nodiscard]] inline int cvFileOfPage(uint32_t pageId) {
    return (pageId & kCVTempPageBit) ? kCVTempFile : kCVMainFile;
}
inline uint32_t cvLogicalOfPage(uint32_t pageId) {
    return pageId & kCVNoPage;
}
