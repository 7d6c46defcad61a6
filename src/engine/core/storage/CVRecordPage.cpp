// Records packed into record pages, reached through 8 record-page slots that keep their pages pinned
// between requests. Records move only while their page's slot holds a single pin, so no other handle holds
// an address into the page when it changes shape.
#include <cassert>
#include <cstdint>
#include <cstring>

#include "engine/core/CVErrorPost.h"
#include "engine/core/CVMemory.h"
#include "engine/core/storage/CVStoreInternal.h"

namespace {

constexpr uint16_t kPinShift = 12;
constexpr uint16_t kStampMask = 0x0FFF;
constexpr uint16_t kMaxSlotPins = 15;     // what the four pin bits of a slot count
constexpr uint16_t kStampLimit = 4094;    // the slot clock wraps (every stamp cleared) before the stamp bits do

uint16_t pinsOf(const CVRecordSlot& slot) {
    return slot.pinState >> kPinShift;
}

uint32_t startOf(const uint8_t* page, uint32_t i) {
    return (cvGet16(page + kCVSlotsOffset + 2 * i) & kCVSlotStartMask) + 1u;
}

void setStart(uint8_t* page, uint32_t i, uint32_t start, bool freed) {
    cvPut16(page + kCVSlotsOffset + 2 * i,
            static_cast<uint16_t>(((start - 1) & kCVSlotStartMask) | (freed ? kCVSlotFreed : 0)));
}

void updateTag(CVStore* store, CVRecordSlot& slot) {
    const uint8_t* page = slot.handle.data;
    cvCacheSetTag(store, &slot.handle, cvRecordPageTag(slot.pageKey, cvRecordFreeSpace(page, store->pageSize)));
}

// Resizes slot i to n bytes, keeping its first bytes and moving the records below it.
void resizeSlot(CVStore* store, uint8_t* page, uint32_t i, uint32_t n) {
    const uint32_t count = cvRecordSlotCount(page);
    const CVRecordSpan span = cvRecordSlot(page, store->pageSize, i);
    const int64_t d = static_cast<int64_t>(n) - span.length;
    if (d == 0) {
        return;
    }
    const uint32_t lowest = startOf(page, count - 1);
    const uint32_t keep = span.length < n ? span.length : n;
    const uint32_t moved = span.start + keep - lowest;
    cvMemMove(page + lowest - d, page + lowest, moved);
    for (uint32_t j = i; j < count; ++j) {
        const bool freed = cvRecordSlotFreed(page, j);
        setStart(page, j, static_cast<uint32_t>(startOf(page, j) - d), freed);
    }
}

void removeTrailingFreed(uint8_t* page) {
    uint16_t n = cvRecordSlotCount(page);
    while (n > 0 && cvRecordSlotFreed(page, n - 1)) {
        --n;
    }
    cvPut16(page + kCVSlotCountOffset, n);
}

void closeGaps(CVStore* store, uint8_t* page) {
    const uint32_t n = cvRecordSlotCount(page);
    for (uint32_t i = 0; i < n; ++i) {
        if (cvRecordSlotFreed(page, i)) {
            resizeSlot(store, page, i, 0);
        }
    }
    removeTrailingFreed(page);
}

void stampSlot(CVStore* store, CVRecordSlot& slot) {
    if (++store->slotClock >= kStampLimit) {
        for (CVRecordSlot& s : store->recordSlots) {
            s.pinState &= static_cast<uint16_t>(~kStampMask);
        }
        store->slotClock = 0;
    }
    slot.pinState = static_cast<uint16_t>(store->slotClock & kStampMask);
}

// Step 13: compaction, unpin, and the page goes when its directory is empty.
void releaseSlot(CVStore* store, CVRecordSlot& slot) {
    if (slot.page == kCVNoPage) {
        return;
    }
    uint8_t* page = slot.handle.data;
    const int file = cvFileOfPage(slot.page);
    if (slot.compact) {
        cvCacheMarkDirty(store, &slot.handle);
        closeGaps(store, page);
        updateTag(store, slot);
        slot.compact = false;
    }
    const bool empty = cvGet16(page + kCVSlotCountOffset) == 0;
    cvCacheUnpin(store, &slot.handle);
    if (empty) {
        cvPageMapFree(store->maps[file].get(), cvLogicalOfPage(slot.page));
        cvCacheForget(store, file, cvLogicalOfPage(slot.page));
    }
    slot.page = kCVNoPage;
    slot.pinState &= kStampMask;
}

// The directory comes from the file: check it before any offset in it is used, once per read of the page
// into its frame. 0 or the damage reason.
[[gnu::always_inline]] inline int checkRecordPage(CVStore* store, const uint8_t* page, uint32_t frame) {
    if ((cvGet16(page + kCVPgFlags) & kCVPageTypeMask) != kCVPageTypeRecord) {
        return kCVStorageRecordDamaged;
    }
    uint32_t& frameWord = store->cache.frameWord[frame];
    if (!(frameWord & kCVFrameRecordsChecked)) {
        const int reason = cvRecordDirCheck(page, store->pageSize);
        if (reason != 0) {
            return reason;
        }
        frameWord |= kCVFrameRecordsChecked;
    }
    return kCVStorageOk;
}

// Where record n lies in a page whose directory was checked: one read of the count and the entry. 0 or the
// reason (past the count, freed).
[[gnu::always_inline]] inline int locateRecord(const CVStore* store, const uint8_t* page, uint32_t n, uint32_t* start,
                                               uint32_t* end) {
    const uint32_t count = cvGet16(page + kCVSlotCountOffset);
    if (n >= count) {
        return kCVStorageRecordDamaged;
    }
    const uint16_t entry = cvGet16(page + kCVSlotsOffset + 2 * n);
    if (entry & kCVSlotFreed) {
        return kCVStorageSlotFreed;
    }
    *start = (entry & kCVSlotStartMask) + 1u;
    *end = n == 0 ? store->pageSize : startOf(page, n - 1);
    return kCVStorageOk;
}

// Pins a record page in a slot; returns the slot index or -1 with the error posted.
int pinRecordPage(CVStore* store, uint32_t pageId, bool write) {
    // Records read in order mostly stay on the last slot's page.
    int chosen = store->recordSlots[store->lastRecordSlot].page == pageId ? store->lastRecordSlot : -1;
    // One pass finds the page's slot, and on the way the slot to reuse when no slot holds it: the free or
    // least recently used one, the first of equals.
    int victim = 0;
    int best = INT32_MAX;
    for (int i = 0; chosen < 0 && i < kCVRecordSlots; ++i) {
        const CVRecordSlot& s = store->recordSlots[i];
        if (s.page == pageId) {
            chosen = i;
            break;
        }
        const int rank = s.page == kCVNoPage ? 0 : s.pinState + 1;
        if (rank < best) {
            best = rank;
            victim = i;
        }
    }
    if (chosen < 0) {
        chosen = victim;
        CVRecordSlot& slot = store->recordSlots[chosen];
        if (pinsOf(slot) > 0) {
            cvInternalError(kCVInternalRecordSlotPinned);
        }
        releaseSlot(store, slot);
        if (!cvCachePin(store, cvFileOfPage(pageId), cvLogicalOfPage(pageId), 0, &slot.handle)) {
            return -1;
        }
        const uint8_t* page = slot.handle.data;
        const int reason = checkRecordPage(store, page, slot.handle.frame);
        if (reason != 0) {
            cvCacheUnpin(store, &slot.handle);
            cvReportStorageError(reason);
            return -1;
        }
        slot.page = pageId;
        slot.pageKey = cvGet16(page + kCVPgKey);
        slot.compact = false;
        slot.pinState = 0;
    }
    store->lastRecordSlot = static_cast<uint8_t>(chosen);
    CVRecordSlot& slot = store->recordSlots[chosen];
    if (pinsOf(slot) == kMaxSlotPins) {
        cvInternalError(kCVInternalRecordSlotPinned);
    }
    slot.pinState = static_cast<uint16_t>((pinsOf(slot) + 1) << kPinShift);
    if (write) {
        cvCacheMarkDirty(store, &slot.handle);
    }
    return chosen;
}

void unpinRecordSlot(CVStore* store, int index) {
    CVRecordSlot& slot = store->recordSlots[index];
    assert(pinsOf(slot) > 0 && slot.page != kCVNoPage);  // only a pinned slot is unpinned
    if (pinsOf(slot) <= 1) {
        stampSlot(store, slot);
    } else {
        slot.pinState = static_cast<uint16_t>((pinsOf(slot) - 1) << kPinShift);
    }
}

CVHintEntry& hintFor(CVStore* store, uint32_t key) {
    for (int i = 0; i < kCVHintEntries; ++i) {
        if (store->hints[i].key == key) {
            if (i >= kCVHintEntries / 2) {  // a hit in the back half moves to the front
                CVHintEntry hit = store->hints[i];
                std::memmove(&store->hints[1], &store->hints[0], sizeof(CVHintEntry) * i);
                store->hints[0] = hit;
                return store->hints[0];
            }
            return store->hints[i];
        }
    }
    // The dropped entry's room set goes with the new key.
    const uint8_t set = store->hints[kCVHintEntries - 1].roomSet;
    std::memmove(&store->hints[1], &store->hints[0], sizeof(CVHintEntry) * (kCVHintEntries - 1));
    store->hints[0] = CVHintEntry{key, 0, 0, set};
    cvCacheRoomSetBind(store, set, key);
    return store->hints[0];
}

uint32_t recordIdOf(const CVStore* store, uint32_t pageId, uint32_t slot) {
    return slot | (cvLogicalOfPage(pageId) << (store->log2 - 1)) |
           (cvFileOfPage(pageId) == kCVTempFile ? kCVTempRecordBit : 0);
}

// Adds a slot of n bytes (the page has room); returns the slot number.
uint32_t addSlot(CVStore* store, CVRecordSlot& slot, uint32_t n) {
    uint8_t* page = slot.handle.data;
    const uint32_t count = cvRecordSlotCount(page);
    uint16_t flags = cvGet16(page + kCVPgFlags);
    if (pinsOf(slot) == 1 && (flags & kCVPageFreedSlots)) {
        for (uint32_t i = 0; i < count; ++i) {
            if (cvRecordSlotFreed(page, i)) {
                setStart(page, i, startOf(page, i), false);
                resizeSlot(store, page, i, n);
                updateTag(store, slot);
                return i;
            }
        }
        cvPut16(page + kCVPgFlags, static_cast<uint16_t>(flags & ~kCVPageFreedSlots));
    }
    const uint32_t last = count == 0 ? store->pageSize : startOf(page, count - 1);
    setStart(page, count, last - n, false);
    cvPut16(page + kCVSlotCountOffset, static_cast<uint16_t>(count + 1));
    updateTag(store, slot);
    return count;
}

uint32_t newRecordPage(CVStore* store, uint32_t kindId, uint16_t clusterKey) {
    CVPageHandle handle;
    const uint32_t pageId = cvPageNew(store, kindId, kCVPageTypeRecord | kCVPageEncrypted, &handle, clusterKey);
    if (pageId == kCVNoPage) {
        return kCVNoPage;
    }
    cvPut16(handle.data + kCVSlotCountOffset, 0);
    const uint16_t key = cvGet16(handle.data + kCVPgKey);
    cvCacheSetTag(store, &handle, cvRecordPageTag(key, cvRecordFreeSpace(handle.data, store->pageSize)));
    cvCacheUnpin(store, &handle);
    return pageId;
}

// A record slot holding a temporary-file page of the key with room for length bytes, or -1. A temporary
// table's fill keeps writing to the page it wrote last: taking it straight from its slot spares the look-up
// through the cache's room tags.
bool tempSlotFits(const CVStore* store, const CVRecordSlot& s, uint32_t key, uint32_t length) {
    return s.page != kCVNoPage && (s.page & kCVTempPageBit) != 0 && s.pageKey == key &&
           cvRecordFreeSpace(s.handle.data, store->pageSize) >= length;
}

int tempSlotWithRoom(const CVStore* store, uint32_t key, uint32_t length) {
    // The slot pinned last is mostly the page the fill wrote last: looked at before the others.
    if (tempSlotFits(store, store->recordSlots[store->lastRecordSlot], key, length)) {
        return store->lastRecordSlot;
    }
    for (int i = 0; i < kCVRecordSlots; ++i) {
        if (tempSlotFits(store, store->recordSlots[i], key, length)) {
            return i;
        }
    }
    return -1;
}

uint8_t* pinRecord(CVStore* store, uint32_t recordId, CVRecordHandle* handle, bool write) {
    if (cvStoreFailed(store)) {
        return nullptr;
    }
    const uint32_t pageId = cvRecordPageOf(store, recordId);
    if (!store->maps[cvFileOfPage(pageId)]) {
        cvReportStorageError(kCVStorageRecordDamaged);
        return nullptr;
    }
    const int index = pinRecordPage(store, pageId, write);
    if (index < 0) {
        return nullptr;
    }
    CVRecordSlot& slot = store->recordSlots[index];
    const uint32_t n = recordId & store->slotMask;
    uint32_t start = 0;
    uint32_t end = 0;
    const int reason = locateRecord(store, slot.handle.data, n, &start, &end);
    if (reason != 0) {
        unpinRecordSlot(store, index);
        cvReportStorageError(reason);
        return nullptr;
    }
    ++cvCurrent().workCounter;
    ++store->recordPins;
    handle->data = slot.handle.data + start;
    handle->length = static_cast<uint16_t>(end - start);
    handle->write = write ? 1 : 0;
    handle->slot = static_cast<uint16_t>(n);
    handle->recordSlot = static_cast<uint16_t>(index);
    return handle->data;
}

constexpr int kPinFailed = -2;

// The slot of a main-file record page pinned for writing when it holds records of the key and has room for
// length bytes; -1 when it does not (nothing marked dirty), kPinFailed when it cannot be read (error posted).
// The page of a row's old version is written anyway when that version goes at commit: a new version there
// costs no page more, and the freed room of earlier versions serves the later ones instead of growing the file.
int pinBesidePage(CVStore* store, uint32_t key, uint32_t pageId, uint32_t length) {
    CVPageMap* map = store->maps[kCVMainFile].get();
    const uint32_t logical = cvLogicalOfPage(pageId);
    if (logical >= map->logicalHigh || logical % map->e == 0 || !(map->Entry(logical) & kCVMapInUse)) {
        return -1;
    }
    const int index = pinRecordPage(store, pageId, false);
    if (index < 0) {
        return kPinFailed;
    }
    CVRecordSlot& slot = store->recordSlots[index];
    if (slot.pageKey != key || cvRecordFreeSpace(slot.handle.data, store->pageSize) < length) {
        unpinRecordSlot(store, index);
        return -1;
    }
    cvCacheMarkDirty(store, &slot.handle);
    return index;
}

}  // namespace

void cvStoreReleaseRecordSlots(CVStore* store) {
    for (CVRecordSlot& slot : store->recordSlots) {
        if (slot.page != kCVNoPage && pinsOf(slot) == 0) {
            releaseSlot(store, slot);
        }
    }
}

uint32_t cvPageAllocate(CVStore* store, uint32_t kindId, uint32_t length, CVRecordHandle* handle, uint16_t clusterKey,
                        uint32_t besideRecord) {
    if (cvStoreFailed(store)) {
        return 0;
    }
    if (length > store->pageSize - 20u) {
        cvSetError(kCVErrRecordTooLarge);
        return 0;
    }
    const int file = (kindId & kCVTempObjectBit) ? kCVTempFile : kCVMainFile;
    if (!store->maps[file]) {
        cvSetError(kCVErrInvalidArgument);
        return 0;
    }
    const uint32_t key = cvPageKeyFor(store, kindId, clusterKey);
    int index = -1;
    if (file == kCVTempFile) {
        const int held = tempSlotWithRoom(store, key, length);
        if (held >= 0) {
            index = pinRecordPage(store, store->recordSlots[held].page, true);
            if (index < 0) {
                return 0;
            }
        }
    }
    if (index < 0 && besideRecord != 0 && file == kCVMainFile && !(besideRecord & kCVTempRecordBit)) {
        index = pinBesidePage(store, key, cvRecordPageOf(store, besideRecord), length);
        if (index == kPinFailed) {
            return 0;
        }
    }
    uint32_t logical = kCVNoPage;
    if (index < 0) {
        CVHintEntry& hint = hintFor(store, key | (static_cast<uint32_t>(file) << kCVHintFileShift));
        logical = cvCacheFindWithRoom(store, &hint, file, key, length);
        if (logical == kCVNoPage) {
            cvCacheSyncTags(store, hint, file, key);
            // A page the cache does not hold is clean: only a temporary-file page is written anyway.
            const uint32_t wanted = cvRoomWanted(length, store->pageSize, file == kCVTempFile);
            logical =
                cvPageMapFindWithRoom(store->maps[file].get(), static_cast<uint16_t>(key), &hint.mapCursor, wanted);
        }
    }
    const uint32_t fileBit = file == kCVTempFile ? kCVTempPageBit : 0;
    if (index < 0 && logical != kCVNoPage) {
        index = pinRecordPage(store, logical | fileBit, true);
        if (index < 0) {
            return 0;
        }
        if (cvRecordFreeSpace(store->recordSlots[index].handle.data, store->pageSize) < length) {
            unpinRecordSlot(store, index);  // a stale tag: take a new page instead
            index = -1;
        }
    }
    if (index < 0) {
        const uint32_t pageId = newRecordPage(store, kindId, clusterKey);
        if (pageId == kCVNoPage) {
            return 0;
        }
        index = pinRecordPage(store, pageId, true);
        if (index < 0) {
            return 0;
        }
    }
    CVRecordSlot& slot = store->recordSlots[index];
    const uint32_t n = addSlot(store, slot, length);
    const CVRecordSpan span = cvRecordSlot(slot.handle.data, store->pageSize, n);
    ++store->recordPins;
    handle->data = slot.handle.data + span.start;
    handle->length = static_cast<uint16_t>(span.length);
    handle->write = 1;
    handle->slot = static_cast<uint16_t>(n);
    handle->recordSlot = static_cast<uint16_t>(index);
    uint8_t* header = store->header[file];
    cvPut32(header + kCVHdrRecordCount, cvGet32(header + kCVHdrRecordCount) + 1);
    return recordIdOf(store, slot.page, n);
}

void cvPageFree(CVStore* store, uint32_t recordId) {
    CVRecordHandle handle;
    if (!pinRecord(store, recordId, &handle, true)) {
        return;
    }
    CVRecordSlot& slot = store->recordSlots[handle.recordSlot];
    uint8_t* page = slot.handle.data;
    const uint32_t n = handle.slot;
    setStart(page, n, startOf(page, n), true);
    cvPut16(page + kCVPgFlags, static_cast<uint16_t>(cvGet16(page + kCVPgFlags) | kCVPageFreedSlots));
    const bool last = n + 1 == cvRecordSlotCount(page);
    if (pinsOf(slot) == 1 || last) {
        resizeSlot(store, page, n, 0);
        if (last) {
            removeTrailingFreed(page);
        }
    } else {
        slot.compact = true;
    }
    updateTag(store, slot);
    const int file = cvFileOfPage(slot.page);
    hintFor(store, slot.pageKey | (static_cast<uint32_t>(file) << kCVHintFileShift)).frameCursor = 0;
    --store->recordPins;
    unpinRecordSlot(store, handle.recordSlot);
    uint8_t* header = store->header[file];
    const uint32_t records = cvGet32(header + kCVHdrRecordCount);
    cvPut32(header + kCVHdrRecordCount, records > 0 ? records - 1 : 0);
}

namespace {

// Frees the records of one page (all of them on pageId) under one pin; the records freed.
uint32_t freeRun(CVStore* store, uint32_t pageId, const uint32_t* recordIds, size_t count) {
    if (!store->maps[cvFileOfPage(pageId)]) {
        cvReportStorageError(kCVStorageRecordDamaged);
        return 0;
    }
    const int index = pinRecordPage(store, pageId, true);
    if (index < 0) {
        return 0;
    }
    CVRecordSlot& slot = store->recordSlots[index];
    uint8_t* page = slot.handle.data;
    uint32_t freed = 0;
    for (size_t k = 0; k < count; ++k) {
        const uint32_t n = recordIds[k] & store->slotMask;
        const uint32_t slots = cvRecordSlotCount(page);
        if (n >= slots || cvRecordSlotFreed(page, n)) {
            cvReportStorageError(n >= slots ? kCVStorageRecordDamaged : kCVStorageSlotFreed);
            if (cvStoreFailed(store)) {
                break;
            }
            continue;
        }
        setStart(page, n, startOf(page, n), true);
        ++freed;
    }
    cvCurrent().workCounter += freed;
    if (freed > 0) {
        // Marked first, closed up once: the freed slots at the end just go, and those below the records
        // still in use are closed now when no other pin holds the page, else when its slot is released.
        cvPut16(page + kCVPgFlags, static_cast<uint16_t>(cvGet16(page + kCVPgFlags) | kCVPageFreedSlots));
        removeTrailingFreed(page);
        bool gaps = false;
        for (uint32_t i = 0, n = cvRecordSlotCount(page); i < n && !gaps; ++i) {
            gaps = cvRecordSlotFreed(page, i);
        }
        if (gaps && pinsOf(slot) == 1) {
            closeGaps(store, page);
        } else if (gaps) {
            slot.compact = true;
        }
        updateTag(store, slot);
        const int file = cvFileOfPage(slot.page);
        hintFor(store, slot.pageKey | (static_cast<uint32_t>(file) << kCVHintFileShift)).frameCursor = 0;
    }
    unpinRecordSlot(store, index);
    return freed;
}

}  // namespace

void cvPageFreeRecords(CVStore* store, const uint32_t* recordIds, size_t count) {
    constexpr int kFiles = 2;  // the main and the temporary file
    uint32_t freed[kFiles] = {0, 0};
    for (size_t i = 0; i < count && !cvStoreFailed(store);) {
        const uint32_t pageId = cvRecordPageOf(store, recordIds[i]);
        size_t end = i + 1;
        while (end < count && cvRecordPageOf(store, recordIds[end]) == pageId) {
            ++end;
        }
        freed[cvFileOfPage(pageId)] += freeRun(store, pageId, recordIds + i, end - i);
        i = end;
    }
    for (int file = 0; file < kFiles; ++file) {
        if (freed[file] == 0) {
            continue;
        }
        uint8_t* header = store->header[file];
        const uint32_t records = cvGet32(header + kCVHdrRecordCount);
        cvPut32(header + kCVHdrRecordCount, records > freed[file] ? records - freed[file] : 0);
    }
}

uint8_t* cvPagePinRead(CVStore* store, uint32_t recordId, CVRecordHandle* handle) {
    return pinRecord(store, recordId, handle, false);
}

uint8_t* cvPagePinWrite(CVStore* store, uint32_t recordId, CVRecordHandle* handle) {
    return pinRecord(store, recordId, handle, true);
}

namespace {
constexpr uint32_t kPeekLine = 64;  // a cache line
constexpr uint32_t kPeekLines = 3;
}  // namespace

CVRecordPeek cvPagePeekRecord(CVStore* store, uint32_t recordId, uint16_t* frameHint, CVRecordView* view) {
    if (cvStoreFailed(store)) {
        return CVRecordPeek::kFailed;
    }
    const uint32_t pageId = cvRecordPageOf(store, recordId);
    if (!store->maps[cvFileOfPage(pageId)]) {
        cvReportStorageError(kCVStorageRecordDamaged);
        return CVRecordPeek::kFailed;
    }
    // A page held in a record slot, pinned for write or not, is read in the frame a slot pin would give.
    const uint8_t* page = cvCachePeek(store, cvFileOfPage(pageId), cvLogicalOfPage(pageId), frameHint);
    if (!page) {
        return CVRecordPeek::kNotCached;
    }
    uint32_t start = 0;
    uint32_t end = 0;
    int reason = checkRecordPage(store, page, *frameHint);
    if (reason == 0) {
        reason = locateRecord(store, page, recordId & store->slotMask, &start, &end);
    }
    if (reason != 0) {
        cvReportStorageError(reason);
        return CVRecordPeek::kFailed;
    }
    ++cvCurrent().workCounter;
    // Records fill a page from its end down, so a walk in row order reads the next record just below this
    // one: its bytes are asked for now, while this one is decoded.
    for (uint32_t line = 1; line <= kPeekLines && start >= line * kPeekLine; ++line) {
        __builtin_prefetch(page + start - line * kPeekLine);
    }
    view->data = page + start;
    view->length = end - start;
    return CVRecordPeek::kRead;
}

void cvRecordMarkDirty(CVStore* store, CVRecordHandle* handle) {
    cvCacheMarkDirty(store, &store->recordSlots[handle->recordSlot].handle);
    handle->write = 1;
}

void cvPageRelease(CVStore* store, CVRecordHandle* handle) {
    if (!handle->data) {
        return;
    }
    if (store->recordPins > 0) {
        --store->recordPins;
    }
    unpinRecordSlot(store, handle->recordSlot);
    handle->data = nullptr;
}

bool cvStoreRecordShrink(CVStore* store, CVRecordHandle* handle, uint32_t length) {
    CVRecordSlot& slot = store->recordSlots[handle->recordSlot];
    if (pinsOf(slot) != 1 || length > handle->length) {
        return false;
    }
    cvCacheMarkDirty(store, &slot.handle);
    resizeSlot(store, slot.handle.data, handle->slot, length);
    updateTag(store, slot);
    handle->data = slot.handle.data + cvRecordSlot(slot.handle.data, store->pageSize, handle->slot).start;
    handle->length = static_cast<uint16_t>(length);
    return true;
}

bool cvStoreRecordGrow(CVStore* store, CVRecordHandle* handle, uint32_t length) {
    CVRecordSlot& slot = store->recordSlots[handle->recordSlot];
    if (pinsOf(slot) != 1 || length < handle->length ||
        cvRecordFreeSpace(slot.handle.data, store->pageSize) + handle->length < length) {
        return false;
    }
    cvCacheMarkDirty(store, &slot.handle);
    resizeSlot(store, slot.handle.data, handle->slot, length);
    updateTag(store, slot);
    handle->data = slot.handle.data + cvRecordSlot(slot.handle.data, store->pageSize, handle->slot).start;
    handle->length = static_cast<uint16_t>(length);
    return true;
}

bool cvStoreCheckPages(CVStore* store) {
    const uint8_t errors = cvCurrent().errorCount;
    for (int file = 0; file < 2; ++file) {
        CVPageMap* map = store->maps[file].get();
        if (!map) {
            continue;
        }
        const int reason = cvPageMapCheck(map);
        if (reason != 0) {
            cvReportStorageError(reason);
            return false;
        }
        const uint32_t fileBit = file == kCVTempFile ? kCVTempPageBit : 0;
        for (uint32_t logical = cvPageMapNextInUse(map, 1, nullptr); logical != kCVNoPage;
             logical = cvPageMapNextInUse(map, logical + 1, nullptr)) {
            CVPagePin pin(store);
            const uint8_t* page = pin.Get(logical | fileBit);
            if (!page) {
                return false;
            }
            int dir = kCVStorageOk;
            if ((cvGet16(page + kCVPgFlags) & kCVPageTypeMask) == kCVPageTypeRecord) {
                dir = cvRecordDirCheck(page, store->pageSize);
            }
            pin.Release();
            if (dir != 0) {
                cvReportStorageError(dir);
                return false;
            }
        }
    }
    return cvCurrent().errorCount == errors;
}
