#include "engine/core/tables/CVRowDirectory.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/CVErrorPost.h"
#include "engine/core/storage/CVLongValue.h"
#include "engine/core/tables/CVRowCache.h"
#include "engine/core/tables/CVRowImage.h"

namespace {

CVRowDeadFn gDeadRowHook = nullptr;

// A leaf end the descriptor has not learnt yet.
constexpr uint16_t kEndUnknown = 0xFFFF;

struct Geometry {
    uint32_t perLeaf;
    uint32_t perInterior;
    CVStore* store;
};

Geometry geometryOf(const CVTableDescriptor* t) {
    return {t->rows->dirEntriesPerLeaf, t->rows->dirPagesPerInterior, t->rows->store};
}

uint32_t pageType(const uint8_t* page) {
    return cvGet16(page + kCVPgFlags) & kCVPageTypeMask;
}

bool damaged() {
    cvReportStorageError(kCVStorageRowDirectory);
    return false;
}

// A leaf page's type and counts, and its first row: expectedFirst when the caller knows which leaf it is
// (0: any first row of a leaf).
inline bool leafSound(const uint8_t* p, const Geometry& g, uint32_t expectedFirst = 0) {
    const uint32_t first = cvGetUint24(p + kCVLeafFirstRow);
    const bool firstSound = expectedFirst != 0 ? first == expectedFirst : first >= 1 && (first - 1) % g.perLeaf == 0;
    return pageType(p) == kCVDirLeafType && cvGet16(p + kCVLeafUsed) <= g.perLeaf &&
           cvGet16(p + kCVLeafChanged) <= g.perLeaf && firstSound;
}

// Pins a directory page of g's store into the guard (which first gives back the pin it held) and checks its
// type and counts (for a leaf whose first row the caller knows, that row too); null (error posted, guard
// empty) otherwise.
uint8_t* pinPage(const Geometry& g, uint32_t page, bool write, bool leaf, CVPagePin* guard, uint32_t leafFirst = 0) {
    guard->Release();
    if (page == kCVNoPage) {
        damaged();
        return nullptr;
    }
    uint8_t* p = write ? guard->GetForWrite(page) : guard->Get(page);
    if (!p) {
        return nullptr;
    }
    if (leaf ? !leafSound(p, g, leafFirst) : pageType(p) != kCVDirInteriorType) {
        guard->Release();
        damaged();
        return nullptr;
    }
    return p;
}

// How many entries of a leaf hold a row (a non-zero address), over all of its entries.
uint32_t entriesInUse(const uint8_t* p, const Geometry& g) {
    uint32_t n = 0;
    const uint8_t* e = p + kCVLeafEntries;
    for (uint32_t i = 0; i < g.perLeaf; ++i, e += 6) {
        uint32_t address = 0;
        std::memcpy(&address, e, sizeof address);
        n += address != 0 ? 1u : 0u;
    }
    return n;
}

// The entries of a leaf up to its last one with a non-zero byte (a free entry is all zeros).
uint32_t usedEntries(const uint8_t* p, const Geometry& g) {
    constexpr uint32_t kEntrySize = 6;
    constexpr uint32_t kWord = 8;
    const uint8_t* entries = p + kCVLeafEntries;
    uint32_t end = g.perLeaf * kEntrySize;
    while (end >= kWord) {
        uint64_t word = 0;
        std::memcpy(&word, entries + end - kWord, kWord);
        if (word != 0) {
            break;
        }
        end -= kWord;
    }
    while (end > 0 && entries[end - 1] == 0) {
        --end;
    }
    return (end + kEntrySize - 1) / kEntrySize;
}

uint32_t childAt(const uint8_t* p, uint32_t i) {
    return cvGetUint24(p + kCVInteriorChildren + 3 * i);
}

// The page of leaf number leafNo, kCVNoPage when the directory does not reach it (error only for damage).
uint32_t findLeafNumber(CVTableDescriptor* t, uint32_t leafNo) {
    const uint8_t* h = t->DirHeader();
    const uint8_t depth = h[kCVDirDepth];
    if (depth == 0) {
        return kCVNoPage;
    }
    uint32_t page = cvGet32(h + kCVDirRoot);
    if (depth == 1) {
        return leafNo == 0 ? page : kCVNoPage;
    }
    std::vector<uint32_t>& known = t->dirLeafPages;
    if (leafNo < known.size() && known[leafNo] != kCVNoPage) {
        return known[leafNo];
    }
    const Geometry g = geometryOf(t);
    const uint32_t a = leafNo / g.perInterior;
    const uint32_t b = leafNo % g.perInterior;
    if (depth > 3 || (depth == 2 && a != 0) || a >= g.perInterior) {
        if (depth > 3) {
            damaged();
        }
        return kCVNoPage;
    }
    CVPagePin ph(g.store);
    if (depth == 3) {
        const uint8_t* root = pinPage(g, page, false, false, &ph);
        if (!root) {
            return kCVNoPage;
        }
        page = childAt(root, a);
        if (page == kCVNoPage) {
            return kCVNoPage;
        }
    }
    const uint8_t* interior = pinPage(g, page, false, false, &ph);
    if (!interior) {
        return kCVNoPage;
    }
    page = childAt(interior, b);
    if (page != kCVNoPage) {
        if (leafNo >= known.size()) {
            known.resize(leafNo + 1, kCVNoPage);
        }
        known[leafNo] = page;
    }
    return page;
}

// The leaf page that holds rowId, kCVNoPage when the directory does not reach it (error only for damage).
uint32_t findLeaf(CVTableDescriptor* t, uint32_t rowId) {
    return rowId == 0 ? kCVNoPage : findLeafNumber(t, (rowId - 1) / t->rows->dirEntriesPerLeaf);
}

uint32_t newInterior(const Geometry& g, const CVTableDescriptor* t, uint32_t firstChild) {
    CVPagePin ph(g.store);
    const uint32_t page = cvPageNew(g.store, t->handle, kCVDirInteriorType, ph.handle(), t->ClusterKey());
    if (page == kCVNoPage) {
        return page;
    }
    for (uint32_t i = 0; i < g.perInterior; ++i) {
        cvPutUint24(ph.data() + 16 + 3 * i, kCVNoPage);
    }
    cvPutUint24(ph.data() + 16, firstChild);
    return page;
}

bool setChild(const Geometry& g, uint32_t page, uint32_t i, uint32_t child) {
    CVPagePin ph(g.store);
    uint8_t* p = pinPage(g, page, true, false, &ph);
    if (!p) {
        return false;
    }
    cvPutUint24(p + kCVInteriorChildren + 3 * i, child);
    return true;
}

// Links leaf number leafNo (page) into the tree, adding a level or an interior page as needed.
bool linkLeaf(CVTableDescriptor* t, uint32_t page, uint32_t leafNo) {
    const Geometry g = geometryOf(t);
    uint8_t* h = t->DirHeader();
    if (leafNo < t->dirLeafPages.size()) {
        t->dirLeafPages[leafNo] = kCVNoPage;
    }
    if (leafNo < t->dirLeafEnds.size()) {
        t->dirLeafEnds[leafNo] = kEndUnknown;
    }
    if (h[kCVDirDepth] == 0) {
        cvPut32(h + kCVDirRoot, page);
        h[kCVDirDepth] = 1;
        return true;
    }
    const uint32_t a = leafNo / g.perInterior;
    const uint32_t b = leafNo % g.perInterior;
    const uint8_t needed = leafNo == 0 ? 1 : a == 0 ? 2 : 3;
    while (h[kCVDirDepth] < needed) {
        const uint32_t root = newInterior(g, t, cvGet32(h + kCVDirRoot));
        if (root == kCVNoPage) {
            return false;
        }
        cvPut32(h + kCVDirRoot, root);
        ++h[kCVDirDepth];
    }
    uint32_t parent = cvGet32(h + kCVDirRoot);
    if (h[kCVDirDepth] == 3) {
        CVPagePin ph(g.store);
        const uint8_t* root = pinPage(g, parent, false, false, &ph);
        if (!root) {
            return false;
        }
        uint32_t child = childAt(root, a);
        ph.Release();
        if (child == kCVNoPage) {
            child = newInterior(g, t, kCVNoPage);
            if (child == kCVNoPage || !setChild(g, parent, a, child)) {
                return false;
            }
        }
        parent = child;
    }
    return setChild(g, parent, b, page);
}

bool isDead(uint16_t state) {
    const uint16_t flags = state >> 4;
    return (state & 0xF) == kCVNoTransactionSlot && (flags & 0x0C) == 8 && (flags & 0x30) == 0;
}

// Row flags and owner state as the visibility rule reads them (the transaction layer names them too).
constexpr uint16_t kDeleteMarks = 0x0C;
constexpr uint8_t kOwnerCommitted = kCVNoTransactionSlot;

// An entry's part in the table's tally. Rows without flags are seen by every reader and committed rows by
// their delete mark alone; only the rest depend on who reads.
bool ownedState(uint16_t state) {
    return (state >> 4) != 0 && (state & 0xF) != kOwnerCommitted;
}
bool deletedState(uint16_t state) {
    return (state & 0xF) == kOwnerCommitted && ((state >> 4) & kDeleteMarks) != 0;
}

void tally(CVTableDescriptor* t, uint16_t state, int delta) {
    CVRowDirTally& k = t->dirTally;
    if (k.known) {
        const auto d = static_cast<uint32_t>(delta);
        k.used += d;
        k.owned += ownedState(state) ? d : 0;
        k.deleted += deletedState(state) ? d : 0;
    }
}

// Changed-row bookkeeping when an entry's row flags go from oldFlags to newFlags.
void countChange(CVTableDescriptor* t, uint8_t* leaf, uint32_t page, uint16_t oldFlags, uint16_t newFlags) {
    uint8_t* h = t->DirHeader();
    uint16_t changed = cvGet16(leaf + kCVLeafChanged);
    if (oldFlags == 0 && newFlags != 0) {
        cvPut16(leaf + kCVLeafChanged, ++changed);
        if (changed == 1) {
            cvPut32(h + kCVDirChangedPages, cvGet32(h + kCVDirChangedPages) + 1);
            if (!(leaf[kCVPgFlags] & 1)) {
                cvPutUint24(leaf + kCVLeafNextChanged, cvGet32(h + kCVDirChangedChain));
                cvPut32(h + kCVDirChangedChain, page);
                leaf[kCVPgFlags] |= 1;
            }
        }
    } else if (oldFlags != 0 && newFlags == 0 && changed > 0) {
        cvPut16(leaf + kCVLeafChanged, --changed);
        if (changed == 0 && cvGet32(h + kCVDirChangedPages) > 0) {
            cvPut32(h + kCVDirChangedPages, cvGet32(h + kCVDirChangedPages) - 1);
        }
    }
}

// Pins the leaf of rowId (for writing or reading); the row's entry through *entry. Null when there is none
// (error posted for damage).
uint8_t* pinRowLeaf(CVTableDescriptor* t, uint32_t rowId, bool write, CVPagePin* ph, uint32_t* page, uint8_t** entry) {
    if (rowId == 0) {
        *page = kCVNoPage;
        return nullptr;
    }
    const Geometry g = geometryOf(t);
    const uint32_t leafNo = (rowId - 1) / g.perLeaf;
    const uint32_t first = leafNo * g.perLeaf + 1;
    *page = findLeafNumber(t, leafNo);
    if (*page == kCVNoPage) {
        return nullptr;
    }
    uint8_t* p = pinPage(g, *page, write, true, ph, first);
    if (p) {
        *entry = p + kCVLeafEntries + 6 * (rowId - first);
    }
    return p;
}

// No sound chain of directory leaves is longer than the directory's capacity or the file's pages.
uint32_t pageLimit(const Geometry& g) {
    return std::min((1u << 24) / g.perLeaf + 2, cvStorePageBound(g.store));
}

uint32_t entryAddress(const uint8_t* leaf, uint32_t i) {
    return cvGet32(leaf + kCVLeafEntries + 6 * i);
}

// One past the last used entry of a leaf page: the used count says how many entries to find. A count above
// the entries in use only makes the search read the whole leaf.
uint16_t findLeafEnd(const uint8_t* p, const Geometry& g) {
    const uint32_t used = cvGet16(p + kCVLeafUsed);
    uint32_t seen = 0;
    uint32_t end = 0;
    for (uint32_t i = 0; i < g.perLeaf && seen < used; ++i) {
        if (entryAddress(p, i) != 0) {
            ++seen;
            end = i + 1;
        }
    }
    return static_cast<uint16_t>(end);
}

// The end of leaf leafNo (pinned at p), learnt from the page when the descriptor does not know it.
uint32_t leafEnd(CVTableDescriptor* t, uint32_t leafNo, const uint8_t* p, const Geometry& g) {
    std::vector<uint16_t>& ends = t->dirLeafEnds;
    if (leafNo < ends.size() && ends[leafNo] != kEndUnknown) {
        return ends[leafNo];
    }
    if (leafNo >= ends.size()) {
        ends.resize(leafNo + 1, kEndUnknown);
    }
    ends[leafNo] = findLeafEnd(p, g);
    return ends[leafNo];
}

// Entry index of leaf leafNo now holds a row.
void noteEntryUsed(CVTableDescriptor* t, uint32_t leafNo, uint32_t index) {
    std::vector<uint16_t>& ends = t->dirLeafEnds;
    if (leafNo < ends.size() && ends[leafNo] != kEndUnknown && ends[leafNo] <= index) {
        ends[leafNo] = static_cast<uint16_t>(index + 1);
    }
}

// Entry index of leaf leafNo (pinned at p) was freed: a freed last entry moves the end down to the entry
// in use before it.
void noteEntryFreed(CVTableDescriptor* t, uint32_t leafNo, uint32_t index, const uint8_t* p) {
    std::vector<uint16_t>& ends = t->dirLeafEnds;
    if (leafNo < ends.size() && ends[leafNo] == index + 1) {
        uint32_t end = index;
        while (end > 0 && entryAddress(p, end - 1) == 0) {
            --end;
        }
        ends[leafNo] = static_cast<uint16_t>(end);
    }
}

// Drops the row's references to its long values (their slot list is read before anything is freed).
bool releaseLongValues(CVTableDescriptor* t, uint32_t address) {
    uint8_t refs[8 * kCVMaxLongColumns];
    unsigned n = 0;
    {
        CVSlotList list;
        if (!list.OpenPage(t->rows->store, t, address)) {
            return cvCurrentSqlCode() >= 0;
        }
        while (const uint8_t* entry = list.Next()) {
            std::memcpy(refs + 8 * n++, entry, 8);
        }
    }
    for (unsigned i = 0; i < n; ++i) {
        if (cvLongValueFirst(refs + 8 * i) != 0 && !cvLongValueRelease(t->rows->store, t->handle, refs + 8 * i)) {
            return false;
        }
    }
    return true;
}

// After the directory was made empty: nothing of the old rows is remembered, and the empty directory's count
// (zero) is known.
void forgetAllRows(CVTableDescriptor* t) {
    t->freeEntryHint = 0;
    cvRowDirForget(t);
    t->dirTally.known = true;
    if (t->rows->rowCache) {
        t->rows->rowCache->DropTable(t->handle);
    }
}

// Frees the records of the first `entries` entries of the leaf at p, with their long values, from the last
// down: rows are mostly stored in row-id order, so each record freed is then the lowest on its page and
// freeing it moves no other record.
bool freeLeafRecords(CVTableDescriptor* t, const Geometry& g, const uint8_t* p, uint32_t entries) {
    if (!t->longColumns) {
        // Nothing to release first: the records go in runs, one pin per page, gathered a batch at a time.
        constexpr size_t kBatch = 256;
        uint32_t records[kBatch];
        size_t n = 0;
        for (uint32_t i = entries; i-- > 0;) {
            if (const uint32_t address = cvGet32(p + kCVLeafEntries + 6 * i)) {
                records[n++] = address;
            }
            if (n == kBatch || (i == 0 && n > 0)) {
                cvPageFreeRecords(g.store, records, n);
                n = 0;
            }
        }
        return true;
    }
    for (uint32_t i = entries; i-- > 0;) {
        const uint32_t address = cvGet32(p + kCVLeafEntries + 6 * i);
        if (address != 0) {
            if (t->longColumns && !releaseLongValues(t, address)) {
                return false;
            }
            cvPageFree(g.store, address);
        }
    }
    return true;
}

}  // namespace

void cvRowDirGeometry(uint32_t pageSize, uint32_t* entriesPerLeaf, uint32_t* pagesPerInterior) {
    *entriesPerLeaf = (pageSize - 36) / 6;
    *pagesPerInterior = (pageSize - 16) / 3;
}

void cvRowDirInitHeader(uint8_t* header) {
    std::memset(header, 0, kCVDirHeaderSize);
    cvPut32(header + kCVDirRoot, kCVNoPage);
    cvPut32(header + kCVDirLastLeaf, kCVNoPage);
    cvPut32(header + kCVDirChangedChain, kCVNoPage);
    cvPut32(header + kCVDirFreeChain, kCVNoPage);
}

void cvRowDirForget(CVTableDescriptor* t) {
    t->dirTally = CVRowDirTally{};
    t->dirLeafPages.clear();
    t->dirLeafFrames.clear();
    t->dirLeafEnds.clear();
}

void cvRowDirSetDeadRowHook(CVRowDeadFn hook) {
    gDeadRowHook = hook;
}

namespace {

// Pins the leaf at the head of the free-entry chain for writing, making a new last leaf when the chain is
// empty; null with the error posted.
uint8_t* pinFreeLeaf(CVTableDescriptor* t, const Geometry& g, CVPagePin& ph, uint32_t* freePage) {
    uint8_t* h = t->DirHeader();
    uint32_t page = cvGet32(h + kCVDirFreeChain);
    uint8_t* p = nullptr;
    if (page == kCVNoPage) {
        if (h[kCVDirFull]) {
            cvSetError(kCVErrDatabaseFull);
            return nullptr;
        }
        const uint32_t last = cvGet32(h + kCVDirLastLeaf);
        uint32_t first = 1;
        if (last != kCVNoPage) {
            CVPagePin lh(g.store);
            uint8_t* lp = pinPage(g, last, false, true, &lh);
            if (!lp) {
                return nullptr;
            }
            first = cvGetUint24(lp + kCVLeafFirstRow) + g.perLeaf;
        }
        ph.Release();
        page = cvPageNew(g.store, t->handle, kCVDirLeafType, ph.handle(), t->ClusterKey());
        if (page == kCVNoPage) {
            return nullptr;
        }
        p = ph.data();
        std::memset(p + kCVLeafNext, 0, g.perLeaf * 6 + kCVLeafEntries - kCVLeafNext);
        cvPutUint24(p + kCVLeafNext, kCVNoPage);
        cvPutUint24(p + kCVLeafPrevious, last);
        cvPutUint24(p + kCVLeafNextFree, kCVNoPage);
        cvPutUint24(p + kCVLeafNextChanged, kCVNoPage);
        cvPutUint24(p + kCVLeafFirstRow, first);
        const uint32_t leafNo = (first - 1) / g.perLeaf;
        if (!linkLeaf(t, page, leafNo)) {
            ph.Release();
            cvPageDrop(g.store, page);
            return nullptr;
        }
        if (last != kCVNoPage) {
            CVPagePin lh(g.store);
            uint8_t* lp = pinPage(g, last, true, true, &lh);
            if (!lp) {
                return nullptr;
            }
            cvPutUint24(lp + kCVLeafNext, page);
        }
        cvPut32(h + kCVDirLastLeaf, page);
        cvPut32(h + kCVDirFreeChain, page);
        t->freeEntryHint = 0;
        const uint32_t a = leafNo / g.perInterior, b = leafNo % g.perInterior;
        if ((h[kCVDirDepth] == 3 && a == g.perInterior - 1 && b == g.perInterior - 1) ||
            static_cast<uint64_t>(first) + 2ull * g.perLeaf >= t->rows->dirRowIdLimit) {
            h[kCVDirFull] = 1;
        }
    } else {
        p = pinPage(g, page, true, true, &ph);
        if (!p) {
            return nullptr;
        }
    }
    *freePage = page;
    return p;
}

// Puts the row into a free entry of the pinned free-chain leaf p (page number page); its row id, or 0 with
// the error posted (the leaf stays pinned).
uint32_t placeEntry(CVTableDescriptor* t, const Geometry& g, uint8_t* p, uint32_t page, uint32_t recordAddress,
                    uint8_t ownerState, uint16_t rowFlags) {
    uint8_t* h = t->DirHeader();
    uint32_t index = g.perLeaf;
    for (uint32_t i = t->freeEntryHint; i < g.perLeaf; ++i) {
        if (cvGet32(p + kCVLeafEntries + 6 * i) == 0) {
            index = i;
            break;
        }
    }
    for (uint32_t i = 0; index == g.perLeaf && i < g.perLeaf; ++i) {
        if (cvGet32(p + kCVLeafEntries + 6 * i) == 0) {
            index = i;
        }
    }
    if (index == g.perLeaf) {
        // A page in the free-entry chain without a free entry.
        damaged();
        return 0;
    }
    t->freeEntryHint = static_cast<uint16_t>(index + 1);
    const uint16_t used = static_cast<uint16_t>(cvGet16(p + kCVLeafUsed) + 1);
    cvPut16(p + kCVLeafUsed, used);
    if (used >= g.perLeaf) {
        cvPut32(h + kCVDirFreeChain, cvGetUint24(p + kCVLeafNextFree));
        cvPutUint24(p + kCVLeafNextFree, kCVNoPage);
        t->freeEntryHint = 0;
    }
    const uint16_t state = static_cast<uint16_t>((ownerState & 0xF) | (rowFlags << 4));
    countChange(t, p, page, 0, state >> 4);
    tally(t, state, 1);
    cvPut32(p + kCVLeafEntries + 6 * index, recordAddress);
    cvPut16(p + kCVLeafEntries + 6 * index + 4, state);
    const uint32_t rowId = cvGetUint24(p + kCVLeafFirstRow) + index;
    noteEntryUsed(t, (rowId - 1) / g.perLeaf, index);
    return rowId;
}

}  // namespace

uint32_t cvRowDirInsert(CVTableDescriptor* t, uint32_t recordAddress, uint8_t ownerState, uint16_t rowFlags) {
    const Geometry g = geometryOf(t);
    CVPagePin ph(g.store);
    uint32_t page = kCVNoPage;
    uint8_t* p = pinFreeLeaf(t, g, ph, &page);
    if (!p) {
        return 0;
    }
    const uint32_t rowId = placeEntry(t, g, p, page, recordAddress, ownerState, rowFlags);
    return rowId;
}

size_t cvRowDirInsertRun(CVTableDescriptor* t, const uint32_t* recordAddresses, size_t count, uint8_t ownerState,
                         uint16_t rowFlags, uint32_t* rowIds) {
    const Geometry g = geometryOf(t);
    const uint8_t* h = t->DirHeader();
    size_t placed = 0;
    while (placed < count) {
        CVPagePin ph(g.store);
        uint32_t page = kCVNoPage;
        uint8_t* p = pinFreeLeaf(t, g, ph, &page);
        if (!p) {
            return placed;
        }
        // The leaf takes rows until it is full (and leaves the chain).
        do {
            rowIds[placed] = placeEntry(t, g, p, page, recordAddresses[placed], ownerState, rowFlags);
            if (rowIds[placed] == 0) {
                return placed;
            }
            ++placed;
        } while (placed < count && cvGet32(h + kCVDirFreeChain) == page);
    }
    return placed;
}

namespace {

// The directory leaf leafNo (its first row id `first`) read at once: a cached leaf in its frame without a pin,
// else pinned by ph. Null on failure (error posted, damage noted).
const uint8_t* readRowLeaf(CVTableDescriptor* t, const Geometry& g, uint32_t leafNo, uint32_t first, CVPagePin& ph) {
    // A leaf the interior pages gave before is known without a call.
    const std::vector<uint32_t>& known = t->dirLeafPages;
    const uint32_t page = leafNo < known.size() && known[leafNo] != kCVNoPage && t->DirHeader()[kCVDirDepth] > 1
                              ? known[leafNo]
                              : findLeafNumber(t, leafNo);
    if (page == kCVNoPage) {
        return nullptr;
    }
    std::vector<uint16_t>& frames = t->dirLeafFrames;
    if (leafNo >= frames.size()) {
        frames.resize(leafNo + 1, 0);
    }
    const uint8_t* p = cvPagePeek(g.store, page, &frames[leafNo]);
    if (p && !leafSound(p, g, first)) {
        damaged();
        return nullptr;
    }
    if (!p) {
        p = pinPage(g, page, false, true, &ph, first);
        if (!p) {
            return nullptr;
        }
        frames[leafNo] = ph.handle()->frame;
    }
    return p;
}

}  // namespace

uint32_t cvRowDirGet(CVTableDescriptor* t, uint32_t rowId, uint8_t* ownerState, uint16_t* rowFlags) {
    if (rowId == 0) {
        return 0;
    }
    const Geometry g = geometryOf(t);
    const uint32_t leafNo = (rowId - 1) / g.perLeaf;
    const uint32_t first = leafNo * g.perLeaf + 1;
    CVPagePin ph(g.store);
    const uint8_t* p = readRowLeaf(t, g, leafNo, first, ph);
    if (!p) {
        return 0;
    }
    const uint8_t* e = p + kCVLeafEntries + 6 * (rowId - first);
    const uint32_t address = cvGet32(e);
    const uint16_t state = cvGet16(e + 4);
    if (ownerState) {
        *ownerState = static_cast<uint8_t>(state & 0xF);
    }
    if (rowFlags) {
        *rowFlags = static_cast<uint16_t>(state >> 4);
    }
    return address;
}

size_t cvRowDirGetRun(CVTableDescriptor* t, const uint32_t* rowIds, size_t count, uint32_t* addresses,
                      uint16_t* states) {
    const Geometry g = geometryOf(t);
    size_t i = 0;
    while (i < count && rowIds[i] != 0) {
        const uint32_t leafNo = (rowIds[i] - 1) / g.perLeaf;
        const uint32_t first = leafNo * g.perLeaf + 1;
        CVPagePin ph(g.store);
        const uint8_t* p = readRowLeaf(t, g, leafNo, first, ph);
        if (!p) {
            return i;
        }
        // The rows of the same leaf read from it while it is held.
        for (; i < count && rowIds[i] >= first && rowIds[i] - first < g.perLeaf; ++i) {
            const uint8_t* e = p + kCVLeafEntries + 6 * (rowIds[i] - first);
            addresses[i] = cvGet32(e);
            states[i] = cvGet16(e + 4);
        }
    }
    return i;
}

void cvRowDirPrefetch(const CVTableDescriptor* t, uint32_t rowId) {
    if (rowId == 0) {
        return;
    }
    const Geometry g = geometryOf(t);
    const uint32_t leafNo = (rowId - 1) / g.perLeaf;
    if (leafNo >= t->dirLeafFrames.size()) {
        return;
    }
    const uint32_t frame = t->dirLeafFrames[leafNo];
    if (frame >= g.store->cache.frames) {
        return;
    }
    // Whatever page the frame holds now, the address lies in the frame: a prefetch of it is harmless.
    __builtin_prefetch(g.store->cache.data[frame] + kCVLeafEntries + 6 * (rowId - 1 - leafNo * g.perLeaf));
}

uint16_t cvRowDirGetFlags(CVTableDescriptor* t, uint32_t rowId) {
    uint16_t flags = 0;
    cvRowDirGet(t, rowId, nullptr, &flags);
    return flags;
}

bool cvRowDirSet(CVTableDescriptor* t, uint32_t rowId, uint8_t ownerState, uint16_t rowFlags) {
    CVPagePin ph(t->rows->store);
    uint32_t page;
    uint8_t* e = nullptr;
    uint8_t* p = pinRowLeaf(t, rowId, true, &ph, &page, &e);
    if (!p) {
        return false;
    }
    if (cvGet32(e) == 0) {
        return false;
    }
    const uint16_t old = cvGet16(e + 4);
    const uint16_t state = static_cast<uint16_t>((ownerState & 0xF) | (rowFlags << 4));
    countChange(t, p, page, old >> 4, state >> 4);
    tally(t, old, -1);
    tally(t, state, 1);
    cvPut16(e + 4, state);
    ph.Release();
    if (isDead(state) && !isDead(old) && gDeadRowHook) {
        gDeadRowHook(t, rowId);
    }
    if (t->rows->rowCache) {
        t->rows->rowCache->UpdateStatus(t->handle, rowId, ownerState & 0xF, rowFlags & 0xFFF);
    }
    return true;
}

bool cvRowDirSetAddress(CVTableDescriptor* t, uint32_t rowId, uint32_t recordAddress) {
    CVPagePin ph(t->rows->store);
    uint32_t page;
    uint8_t* e = nullptr;
    if (!pinRowLeaf(t, rowId, true, &ph, &page, &e)) {
        return false;
    }
    const bool present = cvGet32(e) != 0 && recordAddress != 0;
    if (present) {
        cvPut32(e, recordAddress);
    }
    ph.Release();
    if (t->rows->rowCache) {
        t->rows->rowCache->Remove(t->handle, rowId);
    }
    return present;
}

uint32_t cvRowDirDelete(CVTableDescriptor* t, uint32_t rowId) {
    const Geometry g = geometryOf(t);
    CVPagePin ph(g.store);
    uint32_t page;
    uint8_t* e = nullptr;
    uint8_t* p = pinRowLeaf(t, rowId, true, &ph, &page, &e);
    if (!p) {
        return 0;
    }
    const uint32_t address = cvGet32(e);
    if (address != 0) {
        const uint16_t old = cvGet16(e + 4);
        cvPut32(e, 0);
        cvPut16(e + 4, 0);
        const uint16_t used = static_cast<uint16_t>(cvGet16(p + kCVLeafUsed) - 1);
        cvPut16(p + kCVLeafUsed, used);
        if (used == g.perLeaf - 1) {
            uint8_t* h = t->DirHeader();
            cvPutUint24(p + kCVLeafNextFree, cvGet32(h + kCVDirFreeChain));
            cvPut32(h + kCVDirFreeChain, page);
            t->freeEntryHint = 0;
        }
        countChange(t, p, page, old >> 4, 0);
        tally(t, old, -1);
        noteEntryFreed(t, (rowId - 1) / g.perLeaf, (rowId - 1) % g.perLeaf, p);
    }
    ph.Release();
    if (address != 0 && t->rows->rowCache) {
        t->rows->rowCache->Remove(t->handle, rowId);
    }
    return address;
}

bool cvRowDirHasChangedRows(const CVTableDescriptor* t) {
    return cvGet32(t->DirHeader() + kCVDirChangedPages) != 0;
}

uint32_t cvRowDirCount(CVTableDescriptor* t) {
    const Geometry g = geometryOf(t);
    uint32_t page = cvGet32(t->DirHeader() + kCVDirLastLeaf);
    uint32_t count = 0;
    for (uint32_t steps = 0; page != kCVNoPage; ++steps) {
        if (steps > pageLimit(g)) {
            damaged();
            return 0;
        }
        CVPagePin ph(g.store);
        const uint8_t* p = pinPage(g, page, false, true, &ph);
        if (!p) {
            return 0;
        }
        count += cvGet16(p + kCVLeafUsed);
        page = cvGetUint24(p + kCVLeafPrevious);
    }
    return count;
}

bool cvRowDirHoldsNoRow(const CVTableDescriptor* t) {
    return t->DirHeader()[kCVDirDepth] == 0 || (t->dirTally.known && t->dirTally.used == 0);
}

uint32_t cvRowDirEstimate(CVTableDescriptor* t) {
    if (t->dirTally.known) {
        return t->dirTally.used;
    }
    if (t->rows == nullptr || t->DirHeader()[kCVDirDepth] == 0) {
        return 0;
    }
    const uint32_t last = cvGet32(t->DirHeader() + kCVDirLastLeaf);
    if (last == kCVNoPage) {
        return 0;
    }
    const Geometry g = geometryOf(t);
    CVPagePin ph(g.store);
    const uint8_t* p = pinPage(g, last, false, true, &ph);
    if (!p) {
        return 0;
    }
    const uint32_t rows = cvGetUint24(p + kCVLeafFirstRow) - 1 + cvGet16(p + kCVLeafUsed);
    return rows;
}

uint32_t cvRowDirCountVisible(CVTableDescriptor* t, uint32_t limit) {
    const Geometry g = geometryOf(t);
    const auto cut = [limit](uint32_t n) { return limit == 0 ? n : std::min(n, limit); };
    if (t->DirHeader()[kCVDirDepth] == 0) {
        return 0;
    }
    const CVRowDirTally& known = t->dirTally;
    if (known.known && known.owned == 0) {
        // Every entry is seen alike by all readers of this one: what a committed delete mark means to it.
        const bool marksSeen = t->rows->Visible(kDeleteMarks, kOwnerCommitted);
        return cut(marksSeen ? known.used : known.used - known.deleted);
    }
    // A whole count establishes the tally on the way.
    const bool establish = limit == 0 && !known.known;
    CVRowDirTally found;
    uint32_t n = 0;
    // Visibility depends on the state word alone while the count runs; neighbouring entries mostly share one.
    uint32_t lastState = 0x10000;
    bool lastVisible = false;
    uint32_t lastOwned = 0;
    uint32_t lastDeleted = 0;
    uint32_t page = findLeaf(t, 1);
    for (uint32_t steps = 0; page != kCVNoPage && (limit == 0 || n < limit); ++steps) {
        if (steps > pageLimit(g)) {
            damaged();
            return n;
        }
        CVPagePin ph(g.store);
        const uint8_t* p = pinPage(g, page, false, true, &ph);
        if (!p) {
            return n;
        }
        ++cvCurrent().workCounter;
        if (cvGet16(p + kCVLeafChanged) == 0) {
            // Every used entry has row flags 0, and a row without flags is visible to every transaction. The
            // leaf's used count is what the count (and the tally it establishes) takes: it must agree with the
            // entries a scan would read, or the count would answer rows that are not there.
            const uint32_t used = cvGet16(p + kCVLeafUsed);
            if (entriesInUse(p, g) != used) {
                damaged();
                return n;
            }
            n += limit == 0 ? used : std::min(used, limit - n);
            found.used += used;
        } else {
            // The walk ends at the leaf's last used entry (its used count says how many there are). An entry's
            // address is only tested against zero and its state word against the last one, so both are read as
            // raw bytes; the state is decoded only when it changes.
            // A leaf is counted whole and the sum then cut to the limit.
            const uint32_t used = cvGet16(p + kCVLeafUsed);
            uint32_t seen = 0;
            uint32_t visible = 0;
            uint32_t owned = 0;
            uint32_t deleted = 0;
            const uint8_t* e = p + kCVLeafEntries;
            const uint8_t* const end = e + 6 * g.perLeaf;
            for (; e != end && seen < used; e += 6) {
                uint32_t address = 0;
                uint16_t raw = 0;
                std::memcpy(&address, e, sizeof address);
                std::memcpy(&raw, e + 4, sizeof raw);
                const uint32_t inUse = address != 0 ? 1u : 0u;
                if (inUse != 0 && raw != lastState) {
                    lastState = raw;
                    const uint16_t state = cvGet16(e + 4);
                    lastVisible =
                        t->rows->Visible(static_cast<uint16_t>(state >> 4), static_cast<uint8_t>(state & 0xF));
                    lastOwned = ownedState(state) ? 1u : 0u;
                    lastDeleted = deletedState(state) ? 1u : 0u;
                }
                seen += inUse;
                visible += inUse & (lastVisible ? 1u : 0u);
                owned += inUse & lastOwned;
                deleted += inUse & lastDeleted;
            }
            // Fewer entries than the used count, or entries past the last one it counts: the count's source and
            // the entries disagree.
            if (entriesInUse(p, g) != used) {
                damaged();
                return n;
            }
            n += limit == 0 ? visible : std::min(visible, limit - n);
            found.used += seen;
            found.owned += owned;
            found.deleted += deleted;
        }
        page = cvGetUint24(p + kCVLeafNext);
    }
    if (establish) {
        found.known = true;
        t->dirTally = found;
    }
    return n;
}

bool cvRowDirDropAll(CVTableDescriptor* t) {
    const Geometry g = geometryOf(t);
    uint8_t* h = t->DirHeader();
    // No row is left to be reached through another's index entries.
    t->unindexedRows.clear();
    t->unindexedReplacements.clear();
    std::vector<uint32_t> pages;
    uint32_t page = cvGet32(h + kCVDirLastLeaf);
    for (uint32_t steps = 0; page != kCVNoPage; ++steps) {
        if (steps > pageLimit(g)) {
            return damaged();
        }
        CVPagePin ph(g.store);
        const uint8_t* p = pinPage(g, page, false, true, &ph);
        if (!p) {
            return false;
        }
        // Entries above the last non-zero byte are free: a leaf of few rows is not read to its end.
        if (!freeLeafRecords(t, g, p, usedEntries(p, g))) {
            return false;
        }
        pages.push_back(page);
        page = cvGetUint24(p + kCVLeafPrevious);
    }
    const uint8_t depth = h[kCVDirDepth];
    if (depth >= 2) {
        const uint32_t root = cvGet32(h + kCVDirRoot);
        if (depth == 3) {
            CVPagePin ph(g.store);
            const uint8_t* p = pinPage(g, root, false, false, &ph);
            if (!p) {
                return false;
            }
            for (uint32_t i = 0; i < g.perInterior; ++i) {
                if (childAt(p, i) != kCVNoPage) {
                    pages.push_back(childAt(p, i));
                }
            }
        }
        pages.push_back(root);
    }
    for (uint32_t p : pages) {
        cvPageDrop(g.store, p);
    }
    cvRowDirInitHeader(h);
    forgetAllRows(t);
    return true;
}

bool cvRowDirEmpty(CVTableDescriptor* t) {
    const Geometry g = geometryOf(t);
    uint8_t* h = t->DirHeader();
    t->unindexedRows.clear();
    t->unindexedReplacements.clear();
    const uint32_t leaf = cvGet32(h + kCVDirLastLeaf);
    if (h[kCVDirDepth] != 1 || leaf == kCVNoPage || cvGet32(h + kCVDirRoot) != leaf) {
        return cvRowDirDropAll(t);
    }
    CVPagePin ph(g.store);
    uint8_t* p = pinPage(g, leaf, true, true, &ph);
    if (!p) {
        return false;
    }
    if (cvGetUint24(p + kCVLeafFirstRow) != 1 || cvGetUint24(p + kCVLeafPrevious) != kCVNoPage) {
        ph.Release();
        return cvRowDirDropAll(t);  // not the shape a first leaf has
    }
    // The leaf's used count says how many entries hold a row, and a free entry is all zeros, so the leaf is
    // read only to its last row: a small table is emptied at each execution of a sorted query.
    const uint32_t used = findLeafEnd(p, g);
    if (!freeLeafRecords(t, g, p, used)) {
        return false;
    }
    // The leaf as cvRowDirInsert makes the first one: no links, no rows, no changed rows.
    std::memset(p + kCVLeafEntries, 0, used * 6);
    cvPutUint24(p + kCVLeafNext, kCVNoPage);
    cvPutUint24(p + kCVLeafPrevious, kCVNoPage);
    cvPutUint24(p + kCVLeafNextFree, kCVNoPage);
    cvPutUint24(p + kCVLeafNextChanged, kCVNoPage);
    cvPut16(p + kCVLeafUsed, 0);
    cvPut16(p + kCVLeafChanged, 0);
    constexpr uint8_t kInChangedChain = 1;  // the page-flags bit that countChange sets
    p[kCVPgFlags] &= static_cast<uint8_t>(~kInChangedChain);
    ph.Release();
    cvRowDirInitHeader(h);
    cvPut32(h + kCVDirRoot, leaf);
    h[kCVDirDepth] = 1;
    cvPut32(h + kCVDirLastLeaf, leaf);
    cvPut32(h + kCVDirFreeChain, leaf);
    if (1ull + 2ull * g.perLeaf >= t->rows->dirRowIdLimit) {
        h[kCVDirFull] = 1;
    }
    forgetAllRows(t);
    return true;
}

namespace {

bool enterPage(CVRowDirCursor* c, uint32_t page, bool fromEnd) {
    const Geometry g = geometryOf(c->table);
    cvRowDirUnpin(c);
    c->page = page;
    if (page == kCVNoPage) {
        c->done = true;
        return false;
    }
    // A walk that enters more leaves in one direction than the chain can hold has come round again.
    if (fromEnd != c->backward) {
        c->backward = fromEnd;
        c->pagesEntered = 0;
    }
    if (++c->pagesEntered > pageLimit(g)) {
        c->page = kCVNoPage;
        return damaged();
    }
    ++cvCurrent().workCounter;
    if (!pinPage(g, page, false, true, &c->leaf)) {
        c->page = kCVNoPage;
        return false;
    }
    c->firstRow = cvGetUint24(c->leaf.data() + kCVLeafFirstRow);
    c->leafNumber = (c->firstRow - 1) / g.perLeaf;
    c->entry = fromEnd ? static_cast<int32_t>(leafEnd(c->table, c->leafNumber, c->leaf.data(), g)) : -1;
    return true;
}

// Takes a changed-chain page whose changed count fell to 0 out of the chain; returns the next chain page.
uint32_t unlinkChanged(CVRowDirCursor* c, uint32_t page) {
    const Geometry g = geometryOf(c->table);
    CVPagePin ph(g.store);
    uint8_t* p = pinPage(g, page, true, true, &ph);
    if (!p) {
        return kCVNoPage;
    }
    const uint32_t next = cvGetUint24(p + kCVLeafNextChanged);
    p[kCVPgFlags] &= static_cast<uint8_t>(~1u);
    cvPutUint24(p + kCVLeafNextChanged, kCVNoPage);
    if (c->previousChanged == kCVNoPage) {
        cvPut32(c->table->DirHeader() + kCVDirChangedChain, next);
    } else {
        uint8_t* q = pinPage(g, c->previousChanged, true, true, &ph);
        if (!q) {
            return kCVNoPage;
        }
        cvPutUint24(q + kCVLeafNextChanged, next);
    }
    return next;
}

}  // namespace

bool cvRowDirOpen(CVTableDescriptor* t, CVRowDirCursor* c, bool changedOnly) {
    c->table = t;
    c->changedOnly = changedOnly;
    c->previousChanged = kCVNoPage;
    c->page = kCVNoPage;
    c->leaf = CVPagePin(t->rows->store);  // gives back a pin of an earlier walk
    c->entry = -1;
    c->done = false;
    c->pagesEntered = 0;
    c->backward = false;
    const uint8_t* h = t->DirHeader();
    if (h[kCVDirDepth] == 0) {
        return false;
    }
    if (changedOnly) {
        return cvGet32(h + kCVDirChangedPages) != 0 && cvGet32(h + kCVDirChangedChain) != kCVNoPage;
    }
    return true;
}

namespace {

// cvRowDirNext past the leaf the walk stands on (or from its start): moves on through the chain.
[[gnu::noinline]] bool nextThroughChain(CVRowDirCursor* c, uint32_t* rowId, uint32_t* recordAddress,
                                        uint16_t* stateWord) {
    CVTableDescriptor* t = c->table;
    const Geometry g = geometryOf(t);
    uint32_t limit = 0;  // the chain bound, worked out when the walk first moves to another page
    for (uint32_t steps = 0;; ++steps) {
        if (!c->leaf.data()) {
            // Start or move on to the next page of the walk.
            if (limit == 0) {
                limit = pageLimit(g);
            }
            if (steps > limit) {
                break;
            }
            uint32_t next;
            if (c->page == kCVNoPage) {
                next = c->changedOnly ? cvGet32(t->DirHeader() + kCVDirChangedChain) : findLeaf(t, 1);
            } else {
                next = c->pageAfter;
                if (c->changedOnly) {
                    c->previousChanged = c->page;
                }
            }
            for (uint32_t skipped = 0; c->changedOnly && next != kCVNoPage; ++skipped) {
                if (skipped > limit) {
                    return damaged();
                }
                CVPagePin ph(g.store);
                const uint8_t* p = pinPage(g, next, false, true, &ph);
                if (!p) {
                    return false;
                }
                const bool empty = cvGet16(p + kCVLeafChanged) == 0;
                ph.Release();
                if (!empty) {
                    break;
                }
                next = unlinkChanged(c, next);
                if (cvCurrentSqlCode() < 0) {
                    return false;
                }
            }
            if (!enterPage(c, next, false)) {
                return false;
            }
            c->pageAfter = cvGetUint24(c->leaf.data() + (c->changedOnly ? kCVLeafNextChanged : kCVLeafNext));
        }
        // Read at every step: a row stored while the walk stands on this leaf may move its end up.
        const std::vector<uint16_t>& ends = t->dirLeafEnds;
        uint32_t end = c->leafNumber < ends.size() ? ends[c->leafNumber] : kEndUnknown;
        if (end == kEndUnknown) {
            end = leafEnd(t, c->leafNumber, c->leaf.data(), g);
        }
        while (++c->entry < static_cast<int32_t>(end)) {
            const uint8_t* e = c->leaf.data() + kCVLeafEntries + 6 * c->entry;
            const uint32_t address = cvGet32(e);
            const uint16_t state = cvGet16(e + 4);
            if (address != 0 && (!c->changedOnly || state >= 16)) {
                *rowId = c->firstRow + static_cast<uint32_t>(c->entry);
                *recordAddress = address;
                *stateWord = state;
                return true;
            }
        }
        c->leaf.Release();
    }
    damaged();
    return false;
}

}  // namespace

bool cvRowDirNext(CVRowDirCursor* c, uint32_t* rowId, uint32_t* recordAddress, uint16_t* stateWord) {
    CVTableDescriptor* t = c->table;
    if (!t || c->done) {
        return false;
    }
    // The common step: the next row of the leaf the walk stands on, whose end is known. (The end is read at
    // every step: a row stored while the walk stands on this leaf may move it up.)
    const std::vector<uint16_t>& ends = t->dirLeafEnds;
    if (c->leaf.data() && c->leafNumber < ends.size() && ends[c->leafNumber] != kEndUnknown) {
        const int32_t end = ends[c->leafNumber];
        const uint8_t* const entries = c->leaf.data() + kCVLeafEntries;
        for (int32_t i = c->entry + 1; i < end; ++i) {
            const uint8_t* e = entries + 6 * i;
            const uint32_t address = cvGet32(e);
            const uint16_t state = cvGet16(e + 4);
            if (address != 0 && (!c->changedOnly || state >= 16)) {
                c->entry = i;
                *rowId = c->firstRow + static_cast<uint32_t>(i);
                *recordAddress = address;
                *stateWord = state;
                return true;
            }
        }
    }
    return nextThroughChain(c, rowId, recordAddress, stateWord);
}

bool cvRowDirPrevious(CVRowDirCursor* c, uint32_t* rowId, uint32_t* recordAddress, uint16_t* stateWord) {
    CVTableDescriptor* t = c->table;
    if (!t || c->done) {
        return false;
    }
    const Geometry g = geometryOf(t);
    for (uint32_t steps = 0; steps <= pageLimit(g); ++steps) {
        if (!c->leaf.data()) {
            const uint32_t next = c->page == kCVNoPage ? cvGet32(t->DirHeader() + kCVDirLastLeaf) : c->pageAfter;
            if (!enterPage(c, next, true)) {
                return false;
            }
            c->pageAfter = cvGetUint24(c->leaf.data() + kCVLeafPrevious);
        }
        while (--c->entry >= 0) {
            const uint8_t* e = c->leaf.data() + kCVLeafEntries + 6 * c->entry;
            const uint32_t address = cvGet32(e);
            if (address != 0) {
                *rowId = c->firstRow + static_cast<uint32_t>(c->entry);
                *recordAddress = address;
                *stateWord = cvGet16(e + 4);
                return true;
            }
        }
        c->leaf.Release();
    }
    damaged();
    return false;
}

void cvRowDirRelease(CVRowDirCursor* c) {
    cvRowDirUnpin(c);
    c->page = kCVNoPage;
    c->table = nullptr;
}

void cvRowDirUnpin(CVRowDirCursor* c) {
    c->leaf.Release();
}

bool cvRowDirRepin(CVRowDirCursor* c) {
    if (!c->table || c->page == kCVNoPage || c->leaf.data()) {
        return c->table != nullptr;
    }
    const int32_t entry = c->entry;
    if (!pinPage(geometryOf(c->table), c->page, false, true, &c->leaf)) {
        return false;
    }
    c->entry = entry;
    return true;
}

int cvForEachTableRow(CVTableDescriptor* t, CVRowVisitorFn visitor, void* data, unsigned mode) {
    CVRowDirCursor c;
    if (!cvRowDirOpen(t, &c, (mode & kCVWalkChangedOnly) != 0)) {
        return 0;
    }
    int result = 0;
    CVRowVisit visit;
    visit.table = t;
    visit.data = data;
    uint32_t id = 0, address = 0;
    uint16_t state = 0;
    for (;;) {
        if (!cvRowDirNext(&c, &id, &address, &state)) {
            if (cvCurrentSqlCode() < 0) {
                result = 2;
            }
            break;
        }
        visit.rowId = id;
        visit.recordAddress = address;
        visit.ownerState = static_cast<uint8_t>(state & 0xF);
        visit.rowFlags = static_cast<uint16_t>(state >> 4);
        result = visitor(&visit);
        if ((result & 3) || (visit.flags & kCVVisitStop)) {
            break;
        }
        const CVDbState* db = t->rows->database;
        if (db && db->failureRecorded) {
            result = 2;
            break;
        }
    }
    cvRowDirRelease(&c);
    return result;
}

int cvForEachTable(CVRowStore* rows, CVRowVisitorFn visitor, void* data, unsigned flags) {
    int result = 0;
    for (size_t i = 0; i < rows->tables.size(); ++i) {
        if (CVTableDescriptor* t = rows->tables[i]) {
            result = cvForEachTableRow(t, visitor, data, flags & kCVWalkChangedOnly);
            if (result & 3) {
                break;
            }
        }
    }
    return result;
}
