#include "engine/core/storage/CVPageMap.h"

#include <algorithm>
#include <cstring>

#include "engine/core/CVErrorPost.h"
#include "engine/core/storage/CVDbFile.h"
#include "engine/core/storage/CVDbFormat.h"

namespace {

constexpr uint32_t kStateBits = kCVMapInUse | kCVMapWritten | kCVMapPending;
constexpr uint32_t kMaxLogical = 0x7FFFFE;

uint8_t* word(CVPageMap* map, uint32_t logical, uint32_t offsetWords) {
    CVMapPage& page = map->pages[logical / map->e];
    return page.buffer.data() + 4 * (offsetWords + logical % map->e);
}

void setEntry(CVPageMap* map, uint32_t logical, uint32_t value) {
    CVMapPage& page = map->pages[logical / map->e];
    cvPut32(page.buffer.data() + 4 * (logical % map->e), value);
    cvPut32(page.buffer.data() + 4 * map->e, 0);  // changed: written by the next two checkpoints
}

CVPageMap::RoomMemo* roomMemoOf(CVPageMap* map, uint32_t kind) {
    for (CVPageMap::RoomMemo& memo : map->roomMemos) {
        if (memo.kind == kind)
            return &memo;
    }
    return nullptr;
}

// Every change of a tag goes through here, so the memos of fruitless searches stay true. A page is a
// candidate only of the memo of its tag's kind: the old tag's memo may lose it, the new tag's gain it.
void putTag(CVPageMap* map, uint32_t logical, uint32_t tag) {
    const uint32_t oldKind = map->Tag(logical) & kCVTagKindMask;
    const uint32_t newKind = tag & kCVTagKindMask;
    for (int side = 0; side < (oldKind == newKind ? 1 : 2); ++side) {
        const uint32_t kind = side == 0 ? oldKind : newKind;
        CVPageMap::RoomMemo* memo = kind == kCVNoRoomlessKind ? nullptr : roomMemoOf(map, kind);
        if (memo == nullptr)
            continue;
        const bool room = newKind == kind && (tag & kCVTagFreeMask) >= memo->bytes;
        uint32_t* const first = memo->candidates;
        uint32_t* const last = first + memo->count;
        uint32_t* const at = std::find(first, last, logical);
        if (room && at == last) {
            if (memo->count == CVPageMap::kRoomCandidates) {
                *memo = CVPageMap::RoomMemo{};
            } else {
                *last = logical;
                ++memo->count;
            }
        } else if (!room && at != last) {
            *at = *(last - 1);
            --memo->count;
        }
    }
    cvPut32(word(map, logical, map->e), tag);
}

uint32_t mapPhysical(const CVPageMap* map, uint32_t group, uint32_t copy) {
    return group * (map->e + 1) + copy;
}

// Extends the file to pages pages; a map that defers extension takes a want of room as done (see deferExtension).
bool extendForAllocation(CVPageMap* map, uint32_t pages) {
    const bool errorBefore = errorSet();
    if (map->file->Extend(pages)) {
        return true;
    }
    if (!map->deferExtension || errorBefore || cvCurrentSqlCode() != kCVErrDatabaseFull) {
        return false;
    }
    cvErrorFlushPending();
    map->placesBeyondEnd = true;
    return true;
}

bool startGroup(CVPageMap* map) {
    const uint32_t g = static_cast<uint32_t>(map->pages.size());
    if (static_cast<uint64_t>(g + 1) * map->e > kMaxLogical + 1) {
        cvReportStorageError(kCVStorageFileFull);
        return false;
    }
    if (!extendForAllocation(map, mapPhysical(map, g, 1) + 2)) {
        return false;
    }
    CVMapPage page;
    page.buffer.assign(map->pageSize, 0);
    map->pages.push_back(std::move(page));
    for (uint32_t j = 1; j < map->e; ++j) {
        const uint32_t logical = g * map->e + j;
        cvPut32(word(map, logical, 0), cvInitialPhysical(logical, map->log2));
    }
    map->logicalHigh = g * map->e + 1;
    if (map->physicalPages < mapPhysical(map, g, 1) + 1) {
        map->physicalPages = mapPhysical(map, g, 1) + 1;
    }
    return true;
}

// A free entry (bits 30 and 28 clear) from the hint, growing the high-water mark when none is left.
uint32_t findFree(CVPageMap* map) {
    uint32_t logical = map->hint < 1 ? 1 : map->hint;
    while (logical < map->logicalHigh) {
        CVMapPage& page = map->pages[logical / map->e];
        if (!page.mayHaveFree) {
            logical = (logical / map->e + 1) * map->e;
            continue;
        }
        const uint32_t groupEnd = std::min((logical / map->e + 1) * map->e, map->logicalHigh);
        bool scannedWhole = logical % map->e <= 1;
        for (; logical < groupEnd; ++logical) {
            if (logical % map->e == 0) {
                continue;
            }
            if ((map->Entry(logical) & (kCVMapInUse | kCVMapPending)) == 0) {
                map->hint = logical;
                return logical;
            }
        }
        if (scannedWhole) {
            page.mayHaveFree = false;
        }
    }
    if (map->logicalHigh == 0 || map->logicalHigh % map->e == 0) {
        if (map->logicalHigh >= kMaxLogical || !startGroup(map)) {
            if (map->logicalHigh >= kMaxLogical) {
                cvReportStorageError(kCVStorageFileFull);
            }
            return kCVNoPage;
        }
    }
    logical = map->logicalHigh++;
    const uint32_t physical = map->Entry(logical) & kCVMapPhysMask;
    if (!extendForAllocation(map, physical + 2)) {
        --map->logicalHigh;
        return kCVNoPage;
    }
    if (map->physicalPages < physical + 1) {
        map->physicalPages = physical + 1;
    }
    return logical;
}

bool validLogical(const CVPageMap* map, uint32_t logical) {
    return logical < map->logicalHigh && logical % map->e != 0;
}

// The logical page whose initial placement is a data page (one that is not a map copy).
uint32_t logicalOfInitial(const CVPageMap* map, uint32_t physical) {
    return physical / (map->e + 1) * map->e + physical % (map->e + 1) - 1;
}

// The highest logical page that a cut must keep: the highest in use, or the one whose initial place is the
// highest page in use, whichever is higher (0 when none is in use).
uint32_t lastKept(const CVPageMap* map) {
    uint32_t lastLogical = 0;
    uint32_t lastPhysical = 0;
    bool any = false;
    // Map page by map page: a checkpoint runs this over the whole map.
    for (uint32_t g = 0; g < map->pages.size(); ++g) {
        const uint8_t* entries = map->pages[g].buffer.data();
        const uint32_t first = g * map->e;
        const uint32_t count = std::min(map->e, map->logicalHigh - first);
        for (uint32_t j = 1; j < count; ++j) {
            const uint32_t entry = cvGet32(entries + 4 * j);
            if (entry & kCVMapInUse) {
                any = true;
                lastLogical = first + j;
                lastPhysical = std::max(lastPhysical, entry & kCVMapPhysMask);
            }
        }
    }
    return any ? std::max(lastLogical, logicalOfInitial(map, lastPhysical)) : 0;
}

// Lowers the high-water mark to just above the last page kept, inside a checkpoint: every entry above it is
// unused, and its page is free once this checkpoint is durable (a page the last checkpoint holds stays
// intact until then: only the file's end after the header write gives it back). Entries above the mark must
// hold their initial places (the format checks it at open), so the unused entries below the mark that hold
// such places take, in exchange, the places below the mark that the cut entries held.
void cutEnd(CVPageMap* map, uint32_t leastGain) {
    map->changesSinceCut = 0;
    const uint32_t last = lastKept(map);
    // A cut rewrites the map pages whose entries it exchanges: one that frees only a few pages is not worth it.
    if (last == 0 || static_cast<uint64_t>(last) + 1 + leastGain > map->logicalHigh) {
        return;
    }
    const uint32_t high = last + 1;
    const uint32_t end = cvInitialPhysical(last, map->log2) + 1;  // data places below stay
    std::vector<uint32_t> below;  // places below end that cut entries held
    std::vector<uint32_t> beyond;  // unused entries below the mark holding places at or beyond end
    for (uint32_t logical = 1; logical < map->logicalHigh; ++logical) {
        if (logical % map->e == 0) {
            continue;
        }
        const uint32_t physical = map->Entry(logical) & kCVMapPhysMask;
        if (logical >= high && physical < end) {
            below.push_back(physical);
        } else if (logical < high && physical >= end) {
            beyond.push_back(logical);
        }
    }
    if (below.size() != beyond.size()) {
        return;  // not a permutation: never cut a map that does not add up
    }
    for (size_t i = 0; i < below.size(); ++i) {
        setEntry(map, beyond[i], below[i]);
        map->pages[beyond[i] / map->e].mayHaveFree = true;
    }
    const uint32_t groups = (high - 1) / map->e + 1;
    for (uint32_t logical = high; logical < groups * map->e; ++logical) {
        if (logical % map->e != 0) {
            setEntry(map, logical, cvInitialPhysical(logical, map->log2));
            putTag(map, logical, 0);
        }
    }
    map->pages.resize(groups);
    map->pages.back().mayHaveFree = true;
    map->logicalHigh = high;
    map->physicalPages = std::max(mapPhysical(map, groups - 1, 1), cvInitialPhysical(last, map->log2)) + 1;
    map->hint = std::min(map->hint, high);
}

}  // namespace

uint32_t CVPageMap::Entry(uint32_t logical) const {
    return cvGet32(pages[logical / e].buffer.data() + 4 * (logical % e));
}

uint32_t CVPageMap::Tag(uint32_t logical) const {
    return cvGet32(pages[logical / e].buffer.data() + 4 * (e + logical % e));
}

std::unique_ptr<CVPageMap> cvPageMapCreate(CVDbFile* file, const uint8_t* header) {
    auto map = std::make_unique<CVPageMap>();
    map->file = file;
    map->pageSize = cvGet16(header + kCVHdrPageSize);
    map->log2 = cvPageSizeLog2(map->pageSize);
    map->e = map->pageSize / 8;
    const uint8_t lastCopy = header[kCVHdrMapCopy] & 1;
    map->currentCopy = lastCopy ^ 1;
    map->logicalHigh = cvGet32(header + kCVHdrLogicalHigh);
    map->physicalPages = cvGet32(header + kCVHdrPhysicalPages);
    const uint32_t inUse = cvGet32(header + kCVHdrLogicalInUse);
    if (map->logicalHigh > kMaxLogical + 1) {
        cvReportStorageError(kCVStorageMapCounters);
        return nullptr;
    }
    const uint32_t groups = map->logicalHigh == 0 ? 0 : (map->logicalHigh - 1) / map->e + 1;
    const uint64_t filePages = file->Size() / map->pageSize;
    // Counters come from the file: none may promise more pages than the file holds.
    if (map->physicalPages + 1 > filePages ||
        (groups > 0 && static_cast<uint64_t>(groups - 1) * (map->e + 1) + 3 > filePages)) {
        cvReportStorageError(kCVStorageMapCounters);
        return nullptr;
    }
    for (uint32_t g = 0; g < groups; ++g) {
        CVMapPage page;
        page.buffer.assign(map->pageSize, 0);
        if (!file->ReadPage(mapPhysical(map.get(), g, lastCopy), page.buffer.data(), false)) {
            return nullptr;
        }
        if (cvGet32(page.buffer.data()) != cvPageCrc(page.buffer.data(), map->pageSize)) {
            cvReportStorageError(kCVStorageMapPageCrc);
            return nullptr;
        }
        // The other copy may hold what a checkpoint that never completed wrote: generation 1 makes the next
        // checkpoint write every map page into it again.
        cvPut32(page.buffer.data() + 4 * map->e, 1);
        map->pages.push_back(std::move(page));
    }
    uint32_t counted = 0;
    std::vector<uint8_t> seen(groups * (map->e + 1), 0);
    for (uint32_t logical = 0; logical < groups * map->e; ++logical) {
        if (logical % map->e == 0) {
            continue;
        }
        if (logical >= map->logicalHigh) {
            // Not handed out yet: only the initial placement is meaningful.
            const uint32_t initial = cvInitialPhysical(logical, map->log2);
            if (seen[initial]) {
                cvReportStorageError(kCVStorageMapEntry);
                return nullptr;
            }
            seen[initial] = 1;
            cvPut32(word(map.get(), logical, 0), initial);
            continue;
        }
        uint32_t entry = map->Entry(logical) & ~(kCVMapWritten | kCVMapPending);
        const uint32_t physical = entry & kCVMapPhysMask;
        // Entries come from the file: refuse any that would name a page outside it or twice.
        if ((entry & kCVMapBadBits) || physical + 2 > filePages || physical >= seen.size() ||
            physical % (map->e + 1) < 2 || seen[physical]) {
            cvReportStorageError(kCVStorageMapEntry);
            return nullptr;
        }
        seen[physical] = 1;
        cvPut32(word(map.get(), logical, 0), entry);
        counted += (entry & kCVMapInUse) ? 1 : 0;
    }
    if (counted != inUse) {
        cvReportStorageError(kCVStorageMapCounters);
        return nullptr;
    }
    map->inUse = inUse;
    return map;
}

uint32_t cvPageMapAllocate(CVPageMap* map) {
    ++map->changesSinceCut;
    const uint32_t logical = findFree(map);
    if (logical == kCVNoPage) {
        return kCVNoPage;
    }
    const uint32_t entry = map->Entry(logical);
    // A page in use lies within the file even before it is written: a packed temporary file leaves free
    // places beyond its end.
    if (!extendForAllocation(map, (entry & kCVMapPhysMask) + 2)) {
        return kCVNoPage;
    }
    setEntry(map, logical, (entry & kCVMapPhysMask) | kCVMapInUse | kCVMapWritten);
    putTag(map, logical, 0);
    ++map->inUse;
    map->hint = logical + 1;
    return logical;
}

void cvPageMapFree(CVPageMap* map, uint32_t logical) {
    if (!validLogical(map, logical) || !(map->Entry(logical) & kCVMapInUse)) {
        return;
    }
    ++map->changesSinceCut;
    const uint32_t entry = map->Entry(logical);
    if (entry & kCVMapWritten) {
        setEntry(map, logical, entry & ~kCVMapInUse);
        map->pages[logical / map->e].mayHaveFree = true;
        if (logical < map->hint) {
            map->hint = logical;
        }
    } else {
        setEntry(map, logical, (entry & kCVMapPhysMask) | kCVMapWritten | kCVMapPending);
        ++map->pending;
    }
    putTag(map, logical, 0);
    --map->inUse;
}

CVPageReadResult cvPageMapRead(CVPageMap* map, uint32_t logical, uint8_t* buffer, uint32_t* tag, bool fromMirror,
                               bool allowFree) {
    if (!validLogical(map, logical)) {
        cvReportStorageError(kCVStorageMapEntry);
        return kCVPageReadFailed;
    }
    const uint32_t entry = map->Entry(logical);
    if (tag) {
        *tag = map->Tag(logical);
    }
    if (!(entry & kCVMapInUse)) {
        if (allowFree) {
            return kCVPageReadFree;
        }
        cvReportStorageError(kCVStorageMapEntry);
        return kCVPageReadFailed;
    }
    return map->file->ReadPage(entry & kCVMapPhysMask, buffer, fromMirror) ? kCVPageReadOk : kCVPageReadFailed;
}

uint32_t cvPageMapPlaceOf(const CVPageMap* map, uint32_t logical) {
    if (!validLogical(map, logical) || !(map->Entry(logical) & kCVMapInUse)) {
        return kCVNoPage;
    }
    return map->Entry(logical) & kCVMapPhysMask;
}

uint32_t cvPageMapPlace(CVPageMap* map, uint32_t logical, uint32_t tag) {
    if (!validLogical(map, logical) || !(map->Entry(logical) & kCVMapInUse)) {
        cvReportStorageError(kCVStorageMapEntry);
        return kCVNoPage;
    }
    uint32_t entry = map->Entry(logical);
    if (!(entry & kCVMapWritten)) {
        ++map->changesSinceCut;
        const uint32_t donor = findFree(map);
        if (donor == kCVNoPage) {
            return kCVNoPage;
        }
        const uint32_t donorEntry = map->Entry(donor);
        setEntry(map, donor, (entry & kCVMapPhysMask) | kCVMapWritten | kCVMapPending);
        entry = (donorEntry & kCVMapPhysMask) | kCVMapInUse | kCVMapWritten;
        setEntry(map, logical, entry);
        ++map->pending;
        map->hint = donor + 1;
    }
    if (map->Tag(logical) != tag) {
        putTag(map, logical, tag);
        cvPut32(map->pages[logical / map->e].buffer.data() + 4 * map->e, 0);
    }
    const uint32_t physical = entry & kCVMapPhysMask;
    return map->file->Extend(physical + 2) ? physical : kCVNoPage;
}

bool cvPageMapReserve(CVPageMap* map, uint32_t pages) {
    uint32_t wanted = pages;
    for (uint32_t logical = 1; logical < map->logicalHigh && wanted > 0; ++logical) {
        if (logical % map->e != 0 && (map->Entry(logical) & (kCVMapInUse | kCVMapPending)) == 0) {
            --wanted;
        }
    }
    if (wanted == 0) {
        return true;
    }
    // The rest are handed out from the high-water mark on, past the numbers of the map pages themselves.
    uint32_t logical = map->logicalHigh;
    for (; logical % map->e == 0 || --wanted > 0; ++logical) {
        if (logical >= kMaxLogical) {
            return true;  // past the largest map: the placements report it
        }
    }
    const uint32_t end = cvInitialPhysical(logical, map->log2) + 2;
    // A file the placements might not make that long is left to them as well.
    if (static_cast<uint64_t>(end) * map->pageSize > 0xFFFFFFFFull) {
        return true;
    }
    return extendForAllocation(map, end);
}

bool cvPageMapWrite(CVPageMap* map, uint32_t logical, const uint8_t* buffer, uint32_t tag) {
    const uint32_t physical = cvPageMapPlace(map, logical, tag);
    // A place given while the disk had no room to extend the file to it: the file reaches it first, so that the page
    // is never written, nor read back, beyond the file's end.
    return physical != kCVNoPage && (!map->placesBeyondEnd || map->file->Extend(physical + 2)) &&
           map->file->WritePage(physical, buffer);
}

bool cvPageMapWriteInPlace(CVPageMap* map, uint32_t logical, const uint8_t* buffer) {
    if (!validLogical(map, logical)) {
        cvReportStorageError(kCVStorageMapEntry);
        return false;
    }
    return map->file->WritePage(map->Entry(logical) & kCVMapPhysMask, buffer);
}

void cvPageMapSetTag(CVPageMap* map, uint32_t logical, uint32_t tag) {
    if (validLogical(map, logical) && map->Tag(logical) != tag) {
        putTag(map, logical, tag);
        cvPut32(map->pages[logical / map->e].buffer.data() + 4 * map->e, 0);
    }
}

uint32_t cvPageMapFindWithRoom(CVPageMap* map, uint16_t key, uint32_t* cursor, uint32_t bytes) {
    const uint32_t want = cvRecordPageTag(key, 0);
    const uint32_t high = map->logicalHigh;
    if (high == 0) {
        return kCVNoPage;
    }
    uint32_t start = *cursor < high ? *cursor : 0;
    CVPageMap::RoomMemo* memo = roomMemoOf(map, want);
    if (memo != nullptr && bytes >= memo->bytes) {
        // Only a candidate can have room: the one the scan from the cursor would meet first.
        uint32_t found = kCVNoPage;
        uint32_t nearest = high;
        for (uint32_t i = 0; i < memo->count; ++i) {
            const uint32_t logical = memo->candidates[i];
            if (logical >= high || logical % map->e == 0 || !(map->Entry(logical) & kCVMapInUse)) {
                continue;
            }
            const uint32_t tag = map->Tag(logical);
            const uint32_t distance = (logical + high - start) % high;
            if ((tag & kCVTagKindMask) == want && (tag & kCVTagFreeMask) >= bytes && distance < nearest) {
                nearest = distance;
                found = logical;
            }
        }
        if (found != kCVNoPage) {
            *cursor = found;
        }
        return found;
    }
    for (uint32_t n = 0; n < high; ++n) {
        const uint32_t logical = (start + n) % high;
        if (logical % map->e == 0 || !(map->Entry(logical) & kCVMapInUse)) {
            continue;
        }
        const uint32_t tag = map->Tag(logical);
        if ((tag & kCVTagKindMask) == want && (tag & kCVTagFreeMask) >= bytes) {
            *cursor = logical;
            return logical;
        }
    }
    // Remember the smallest fruitless size of the kind: in its memo, or in a free one, or in the one whose
    // turn it is to be replaced.
    if (memo == nullptr) {
        memo = roomMemoOf(map, kCVNoRoomlessKind);
        if (memo == nullptr) {
            memo = &map->roomMemos[map->nextRoomMemo];
            map->nextRoomMemo = (map->nextRoomMemo + 1) % CVPageMap::kRoomMemos;
        }
    }
    memo->kind = want;
    memo->bytes = bytes;
    memo->count = 0;  // no page has that much free now
    return kCVNoPage;
}

uint32_t cvPageMapNextInUse(const CVPageMap* map, uint32_t position, uint32_t* tag) {
    for (uint32_t logical = position; logical < map->logicalHigh; ++logical) {
        if (logical % map->e != 0 && (map->Entry(logical) & kCVMapInUse)) {
            if (tag) {
                *tag = map->Tag(logical);
            }
            return logical;
        }
    }
    return kCVNoPage;
}

bool cvPageMapMoveDown(CVPageMap* map, uint8_t* buffer) {
    if (map->file->HasMirror()) {
        return true;  // a page copied as stored would carry a damage the mirror's copy would have repaired
    }
    const uint32_t last = lastKept(map);
    uint32_t top = 0;  // the highest logical page in use
    for (uint32_t logical = last; logical > 0 && top == 0; --logical) {
        top = logical % map->e != 0 && (map->Entry(logical) & kCVMapInUse) ? logical : 0;
    }
    if (top == 0) {
        return true;
    }
    const uint32_t end = cvInitialPhysical(top, map->log2) + 1;
    std::vector<uint32_t> holes;  // unused entries whose place below end no checkpoint holds
    std::vector<uint32_t> movers;  // entries in use placed at or beyond end
    for (uint32_t logical = 1; logical < map->logicalHigh; ++logical) {
        if (logical % map->e == 0) {
            continue;
        }
        const uint32_t entry = map->Entry(logical);
        const uint32_t physical = entry & kCVMapPhysMask;
        if ((entry & kCVMapInUse) && physical >= end) {
            movers.push_back(logical);
        } else if (!(entry & (kCVMapInUse | kCVMapPending)) && physical < end) {
            holes.push_back(logical);
        }
    }
    // The highest places move when holes are short, so that the file still gets as short as it can; they go
    // in their order into the lowest holes, so that pages keep their order and a later cut finds more.
    const auto place = [map](uint32_t logical) { return map->Entry(logical) & kCVMapPhysMask; };
    const auto byPlace = [&place](uint32_t a, uint32_t b) { return place(a) < place(b); };
    const size_t moves = std::min(movers.size(), holes.size());
    std::sort(movers.begin(), movers.end(), byPlace);
    movers.erase(movers.begin(), movers.end() - static_cast<std::ptrdiff_t>(moves));
    std::sort(holes.begin(), holes.end(), byPlace);
    for (size_t i = 0; i < moves; ++i) {
        const uint32_t entry = map->Entry(movers[i]);
        const uint32_t hole = map->Entry(holes[i]) & kCVMapPhysMask;
        // Stored bytes are copied as they are: neither a page's encryption nor its check depends on its place.
        if (!map->file->ReadPage(entry & kCVMapPhysMask, buffer, false) || !map->file->WritePage(hole, buffer)) {
            return false;
        }
        // As a write moves a page: the old place stays pending while the last checkpoint holds it.
        const bool held = !(entry & kCVMapWritten);
        setEntry(map, holes[i], (entry & kCVMapPhysMask) | kCVMapWritten | (held ? kCVMapPending : 0));
        setEntry(map, movers[i], hole | kCVMapInUse | kCVMapWritten);
        map->pages[holes[i] / map->e].mayHaveFree = true;
        map->pending += held ? 1 : 0;
        ++map->changesSinceCut;
    }
    return true;
}

bool cvPageMapPack(CVPageMap* map, uint8_t* buffer, uint32_t* filePages) {
    map->changesSinceCut = 0;
    std::vector<uint32_t> used;    // in use and written since any checkpoint: free to move
    std::vector<uint32_t> unused;  // neither in use nor pending, in their order
    std::vector<uint32_t> places;  // the places both hold
    uint32_t top = mapPhysical(map, 0, 1);  // the highest place that stays: the first map page's copies at least
    for (uint32_t logical = 1; logical < map->logicalHigh; ++logical) {
        if (logical % map->e == 0) {
            continue;
        }
        const uint32_t entry = map->Entry(logical);
        const uint32_t physical = entry & kCVMapPhysMask;
        if ((entry & kStateBits) == (kCVMapInUse | kCVMapWritten)) {
            used.push_back(logical);
        } else if (!(entry & (kCVMapInUse | kCVMapPending))) {
            unused.push_back(logical);
        } else {
            top = std::max(top, physical);  // a page a checkpoint of the file holds stays where it is
            continue;
        }
        places.push_back(physical);
    }
    std::sort(places.begin(), places.end());
    const auto place = [map](uint32_t logical) { return map->Entry(logical) & kCVMapPhysMask; };
    const auto byPlace = [&place](uint32_t a, uint32_t b) { return place(a) < place(b); };
    // The pages in use take the lowest places: those beyond go, in their order, into the unused entries'
    // places below.
    const uint32_t lowEnd = used.empty() ? 0 : places[used.size() - 1];
    std::vector<uint32_t> movers;
    std::vector<uint32_t> holes;
    for (uint32_t logical : used) {
        if (place(logical) > lowEnd) {
            movers.push_back(logical);
        }
    }
    for (uint32_t logical : unused) {
        if (!used.empty() && place(logical) <= lowEnd) {
            holes.push_back(logical);
        }
    }
    std::sort(movers.begin(), movers.end(), byPlace);
    std::sort(holes.begin(), holes.end(), byPlace);
    for (size_t i = 0; i < movers.size(); ++i) {
        const uint32_t from = place(movers[i]);
        const uint32_t to = place(holes[i]);
        // Stored bytes are copied as they are (see cvPageMapMoveDown); a page the cache holds changed is
        // written to its new place later. Both places lie within the file, as every page in use does.
        if (!map->file->ReadPage(from, buffer, false) || !map->file->WritePage(to, buffer)) {
            return false;
        }
        setEntry(map, holes[i], from);
        setEntry(map, movers[i], to | kCVMapInUse | kCVMapWritten);
    }
    // The unused entries take the places above in the order of their numbers: a page is allocated at the
    // lowest free number, so the file grows again from the last page in use on.
    for (size_t i = 0; i < unused.size(); ++i) {
        const uint32_t physical = places[used.size() + i];
        if (place(unused[i]) != physical) {
            setEntry(map, unused[i], physical);
        }
        map->pages[unused[i] / map->e].mayHaveFree = true;
    }
    if (!unused.empty()) {
        map->hint = std::min(map->hint, unused.front());
    }
    *filePages = std::max(top, lowEnd) + 2;  // the header area counts as a page
    return true;
}

bool cvPageMapCheckpoint(CVPageMap* map, uint8_t* header, bool cut, std::vector<uint32_t>* written) {
    if (written) {
        written->clear();
    }
    const uint32_t lastLogical = map->logicalHigh - 1;
    const bool lastUnused = map->logicalHigh > 1 && (lastLogical % map->e == 0 || !(map->Entry(lastLogical) & kCVMapInUse));
    if (cut || (lastUnused &&
                static_cast<uint64_t>(map->changesSinceCut) * kCVCutScanShare >= map->logicalHigh)) {
        cutEnd(map, cut ? 1 : kCVCutFilePages);
    }
    // The pages go out as images: the map itself changes only once the header naming them is durable
    // (cvPageMapSwitchCopy), so that a checkpoint that fails leaves the last one's pages held and can be made again.
    map->written.clear();
    for (uint32_t g = 0; g < map->pages.size(); ++g) {
        const uint8_t* bytes = map->pages[g].buffer.data();
        const uint32_t generation = cvGet32(bytes + 4 * map->e) & 3;
        if (generation >= 2) {
            continue;
        }
        const size_t at = map->written.size();
        if (map->images.size() == at) {
            map->images.emplace_back();
        }
        std::vector<uint8_t>& buffer = map->images[at];
        buffer.assign(bytes, bytes + map->pageSize);
        uint8_t* image = buffer.data();
        // Only an entry not in use is free for the search once this checkpoint holds: a page in use that loses
        // its written bit stays in use, so its map page need not be searched for free entries again. A page of
        // generation 1 is the last checkpoint's image, unchanged since: no entry of it has either bit.
        bool released = false;
        for (uint32_t j = 1; generation == 0 && j < map->e; ++j) {
            const uint32_t entry = cvGet32(image + 4 * j);
            if (written && (entry & kStateBits) == (kCVMapInUse | kCVMapWritten)) {
                written->push_back(entry & kCVMapPhysMask);
            }
            if (entry & (kCVMapWritten | kCVMapPending)) {
                cvPut32(image + 4 * j, entry & ~(kCVMapWritten | kCVMapPending));
                released = released || (entry & kCVMapInUse) == 0;
            }
        }
        cvPut32(image + 4 * map->e, generation + 1);
        cvPut32(image, cvPageCrc(image, map->pageSize));
        map->written.push_back({g, released});
        if (!map->file->WritePage(mapPhysical(map, g, map->currentCopy), image)) {
            return false;
        }
        if (written) {
            written->push_back(mapPhysical(map, g, map->currentCopy));
        }
    }
    header[kCVHdrMapCopy] = map->currentCopy;
    cvPut32(header + kCVHdrLogicalHigh, map->logicalHigh);
    cvPut32(header + kCVHdrPhysicalPages, map->physicalPages);
    cvPut32(header + kCVHdrLogicalInUse, map->inUse);
    return true;
}

void cvPageMapSwitchCopy(CVPageMap* map) {
    for (size_t i = 0; i < map->written.size(); ++i) {
        const uint32_t g = map->written[i].first;
        CVMapPage& page = map->pages[g];
        page.buffer.swap(map->images[i]);
        if (map->written[i].second) {
            page.mayHaveFree = true;
            if (g * map->e + 1 < map->hint) {
                map->hint = g * map->e + 1;
            }
        }
    }
    map->written.clear();
    map->pending = 0;
    map->currentCopy ^= 1;
}

int cvPageMapCheck(const CVPageMap* map) {
    std::vector<uint8_t> seen(map->physicalPages + map->e + 2, 0);
    uint32_t inUse = 0;
    uint32_t pending = 0;
    for (uint32_t logical = 0; logical < map->pages.size() * map->e; ++logical) {
        if (logical % map->e == 0) {
            continue;
        }
        const uint32_t entry = map->Entry(logical);
        const uint32_t physical = entry & kCVMapPhysMask;
        if ((entry & kCVMapBadBits) || physical >= seen.size() || seen[physical]) {
            return kCVStorageMapEntry;
        }
        seen[physical] = 1;
        inUse += (entry & kCVMapInUse) ? 1 : 0;
        pending += (entry & kStateBits) == (kCVMapWritten | kCVMapPending) ? 1 : 0;
    }
    return inUse == map->inUse && pending == map->pending ? 0 : 11;
}

uint64_t cvPageMapFreePages(const CVPageMap* map) {
    const uint64_t groups = map->pages.size();
    const uint64_t data = map->physicalPages > 2 * groups ? map->physicalPages - 2 * groups : 0;
    const uint64_t used = static_cast<uint64_t>(map->inUse) + map->pending;
    return data > used ? data - used : 0;
}

bool cvPageMapChangedSinceCheckpoint(const CVPageMap* map) {
    if (map->pending != 0)
        return true;
    for (const CVMapPage& page : map->pages)
        if ((cvGet32(page.buffer.data() + 4 * map->e) & 3) == 0)
            return true;
    return false;
}

bool cvPageMapCheckpointWorthwhile(const CVPageMap* map) {
    return map->physicalPages > 0 && cvPageMapFreePages(map) * 100 <= map->physicalPages &&
           static_cast<uint64_t>(map->pending) * 10 >= map->physicalPages;
}
