// Page access, probes and comparisons shared by the B-tree operations and the index scan.
#pragma once

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/core/CVErrorPost.h"
#include "engine/core/CVWordLoad.h"
#include "engine/core/tables/CVBTree.h"
#include "engine/core/tables/CVRowCache.h"
#include "engine/core/tables/CVRowDirectory.h"
#include "engine/core/values/CVValue.h"

namespace cvbtree {

// Layout of an index page after the common page header.
constexpr size_t kKeyCount = 16;       // 16-bit number of entries
constexpr size_t kHashSizeAt = 18;     // the index's hash size (key prefix length) the page holds
constexpr size_t kLeafPrev = 20;       // leaf: the previous leaf
constexpr size_t kLeafNext = 23;       // leaf: the next leaf
constexpr size_t kLeafEntries = 26;    // leaf: entries of a row id and a key prefix
constexpr size_t kInternalStart = 20;  // inner: child, then per entry a row id, a key prefix and a child
constexpr size_t kLinkSize = 3;        // a 24-bit page number or row id
constexpr int kMaxDepth = 40;

// Where one index's pages are read: its geometry. A walk along the leaf chain needs nothing more, so it
// builds no probe, marks or scratch row.
struct Walk {
    CVTableDescriptor* t;
    CVIndexDescriptor* x;
    CVStore* store;
    size_t h;

    Walk(CVTableDescriptor* table, uint16_t index)
        : t(table), x(&table->indexes[index]), store(table->rows->store), h(x->hashSize) {}

    // A row id and a key prefix: a leaf entry, and the key of an inner entry.
    size_t KeySize() const { return kLinkSize + h; }
    // An inner entry: its key and the child to its right.
    size_t InnerEntrySize() const { return KeySize() + kLinkSize; }
    uint16_t PageFlags() const { return static_cast<uint16_t>(kCVIndexPageType | (h > 0 ? kCVPageEncrypted : 0)); }
};

// One operation on one index: the probe, its marks and the scratch row used for tie-breaking comparisons.
struct Op : Walk {
    uint8_t prefix[kCVMaxHashSize];
    size_t prefixLength = 0;
    bool exact = false;
    uint32_t rowId = 0;
    const CVRowBuffer* key = nullptr;
    uint16_t keyColumns = 0;
    CVEqualMarks marks;
    bool wantMarks = true;  // false: a seek whose caller reads no marks skips the row states of equal entries
    bool keyEqual = false;  // the last compareEntry found the keys equal (whatever the row ids)
    bool ownEntryByRowId = false;  // a removal: the entry carrying the probe's row id is the one sought
    uint32_t besideRowId = 0;      // an insertion: the row the probe's row replaces (0: none)
    CVRowBuffer scratch;
    bool failed = false;
    // The probe's prefix built as wide as the index's key columns allow, compared with the wide prefixes
    // the row cache memoises of inner pages' entries where the stored ones are equal and do not hold the
    // whole key: every search of the index compares the same few separators, whose rows lie all over the
    // table. A leaf's entries are many (a memo of them all costs more than it saves), but a seek's search
    // of a leaf compares the same few first whichever key it seeks there, and the same ones again for a key
    // sought again: a seek memoises those it compares, in the slots that no separator holds (see
    // kLeafMemoSteps). Built at the first such comparison
    // (wideState 0), then 1 when the memo serves the index, 2 when not.
    bool memoEntries = false;    // the entries compared now are an inner page's
    bool memoLeaf = false;       // ... or a leaf's, at the steps of its search that memoise
    uint32_t leafMemoSteps = 0;  // the steps of a leaf's search that use the memo (a seek's: kLeafMemoSteps)
    uint32_t leafStep = 0;       // the step of the leaf's search now comparing (0 the first)
    uint8_t wideState = 0;
    bool wideExact = false;  // the probe's wide prefix holds its whole key: equal wide prefixes are equal keys
    uint8_t wideWidth = 0;   // the bytes of every entry's wide prefix
    uint8_t wideLength = 0;  // the probe's bytes in wide (as prefixLength counts them)
    uint8_t wide[kCVMaxHashSize] = {};

    uint32_t leafCap;   // entries a leaf holds
    uint32_t innerCap;  // entries an inner page holds

    Op(CVTableDescriptor* table, uint16_t index) : Walk(table, index) {
        const uint32_t s = store->pageSize;
        leafCap = static_cast<uint32_t>((s - kLeafEntries) / KeySize());
        innerCap = static_cast<uint32_t>((s - kInternalStart - kLinkSize) / InnerEntrySize());
    }

    void SetProbe(const CVRowBuffer& row, uint16_t k, uint32_t id) {
        key = &row;
        keyColumns = std::min<uint16_t>(k, x->KeyCount());
        rowId = id;
        prefixLength = cvBuildKeyPrefix(*x, row, keyColumns, prefix, &exact);
        x->flags = static_cast<uint16_t>(exact ? (x->flags | kCVIndexPrefixExact) : (x->flags & ~kCVIndexPrefixExact));
    }
};

inline uint16_t count(const uint8_t* p) {
    return cvGet16(p + kKeyCount);
}
inline void setCount(uint8_t* p, uint32_t n) {
    cvPut16(p + kKeyCount, static_cast<uint16_t>(n));
}
inline bool isLeaf(const uint8_t* p) {
    return (cvGet16(p + kCVPgFlags) & kCVIndexLeafFlag) != 0;
}
inline uint8_t* leafEntry(const Walk& o, uint8_t* p, uint32_t i) {
    return p + kLeafEntries + i * o.KeySize();
}
inline const uint8_t* leafEntry(const Walk& o, const uint8_t* p, uint32_t i) {
    return p + kLeafEntries + i * o.KeySize();
}
inline uint8_t* innerChildAt(const Walk& o, uint8_t* p, uint32_t i) {
    return p + kInternalStart + i * o.InnerEntrySize();
}
inline uint8_t* innerKey(const Walk& o, uint8_t* p, uint32_t i) {
    return innerChildAt(o, p, i) + kLinkSize;
}
inline uint32_t innerChild(const Walk& o, uint8_t* p, uint32_t i) {
    return cvGetUint24(innerChildAt(o, p, i));
}

// Changes of index entries, counted over every index (under the engine mutex, as every index operation):
// what a scan noted about entries between its calls holds while the count stands (see CVIndexScan's walk
// end). A count per index would start again with a descriptor read afresh.
inline uint64_t& indexEntryChanges() {
    static uint64_t changes = 0;
    return changes;
}
// Counted before the change is made.
inline void noteEntriesChanged() {
    ++indexEntryChanges();
}

inline bool damaged() {
    cvReportStorageError(kCVStorageIndex);
    return false;
}

// An index page of this index as far as its header tells: its type, hash size and count.
inline bool soundPage(const Walk& o, const uint8_t* p) {
    const uint16_t flags = cvGet16(p + kCVPgFlags);
    const bool leaf = (flags & kCVIndexLeafFlag) != 0;
    // count <= room / entry size, as Op's capacities give it, without a division per page read.
    const size_t room = leaf ? o.store->pageSize - kLeafEntries : o.store->pageSize - kInternalStart - kLinkSize;
    return (flags & kCVPageTypeMask) == kCVIndexPageType && p[kHashSizeAt] == o.h &&
           count(p) * (leaf ? o.KeySize() : o.InnerEntrySize()) <= room;
}

// Pins an index page into the guard (which first gives back the pin it held) and checks it; null (error
// posted, guard empty) when it is not a sound page of this index.
inline uint8_t* pin(Walk& o, uint32_t page, bool write, CVPagePin* guard) {
    guard->Release();
    if (page == kCVNoPage || page == kCVPageBeforeFirst || page == kCVPageAfterLast) {
        damaged();
        return nullptr;
    }
    uint8_t* p = write ? guard->GetForWrite(page) : guard->Get(page);
    if (!p) {
        return nullptr;
    }
    if (!soundPage(o, p)) {
        guard->Release();
        damaged();
        return nullptr;
    }
    return p;
}

// A leaf to read before the next call into the store: in its cached frame without a pin (frameHint as for
// cvPagePeek), else pinned into the guard. Checked as pin checks it; null with the error posted.
inline const uint8_t* readPage(Walk& o, uint32_t page, uint16_t* frameHint, CVPagePin* guard) {
    const uint8_t* p = page == kCVNoPage || page == kCVPageBeforeFirst || page == kCVPageAfterLast
                           ? nullptr
                           : cvPagePeek(o.store, page, frameHint);
    if (!p) {
        uint8_t* pinned = pin(o, page, false, guard);
        if (pinned) {
            *frameHint = guard->handle()->frame;
        }
        return pinned;
    }
    if (!soundPage(o, p)) {
        damaged();
        return nullptr;
    }
    return p;
}

// Pins the leaf that the leaf chain of `from` names in one direction into the guard, and checks that its link
// back names `from`: a sound chain is doubly linked, so a link into the chain's middle or to the leaf itself
// is damage (-305), never a walk that comes round again. Null (guard empty) when it is not a sound neighbour.
inline uint8_t* pinNeighbour(Walk& o, uint32_t from, uint32_t next, bool forward, CVPagePin* guard) {
    guard->Release();
    if (next == from) {
        damaged();
        return nullptr;
    }
    uint8_t* p = pin(o, next, false, guard);
    if (!p) {
        return nullptr;
    }
    if (!isLeaf(p) || cvGetUint24(p + (forward ? kLeafPrev : kLeafNext)) != from) {
        guard->Release();
        damaged();
        return nullptr;
    }
    return p;
}

// Counts the leaves a walk in one direction enters: more than the file has pages means the chain runs in
// a circle (-305).
struct LeafBudget {
    uint32_t limit;
    uint32_t entered = 0;

    explicit LeafBudget(const CVStore* store) : limit(cvStorePageBound(store)) {}
    [[nodiscard]] bool Enter() {
        if (++entered > limit) {
            return damaged();
        }
        return true;
    }
};

// The first keyColumns key columns of two rows of the table: NULL lowest, descending columns inverted.
inline int compareKeyColumns(const CVTableDescriptor& t, const CVIndexDescriptor& x, uint16_t keyColumns,
                             const CVRowBuffer& a, const CVRowBuffer& b) {
    for (uint16_t i = 0; i < keyColumns; ++i) {
        const CVColumnDescriptor& col = t.columns[x.KeyColumn(i)];
        const bool na = a.IsNull(col.number), nb = b.IsNull(col.number);
        int r;
        if (na || nb) {
            r = cvCompareNulls(na, nb);
        } else {
            // The stored values compared in place, as cvCompareValues compares two holders of them.
            r = cvCompareStoredValues(col.DataType(), a.ColumnData(col.number), b.ColumnData(col.number));
        }
        if (x.KeyDescending(i)) {
            r = -r;
        }
        if (r) {
            return r < 0 ? -1 : 1;
        }
    }
    return 0;
}

// Key columns of the probe against a fetched row.
inline int compareKeys(const Op& o, const CVRowBuffer& a, const CVRowBuffer& b) {
    return compareKeyColumns(*o.t, *o.x, o.keyColumns, a, b);
}

inline void noteEqual(Op& o, uint32_t rid, uint8_t owner, uint16_t flags) {
    o.marks.equalKey = true;
    // A marked version replaced by one without index entries of its own: the replacement holds the key.
    if (const uint32_t next = (flags & 0x0C) ? cvUnindexedReplacement(o.t, rid) : 0) {
        uint8_t nextOwner = 0;
        uint16_t nextFlags = 0;
        if (cvRowDirGet(o.t, next, &nextOwner, &nextFlags) != 0) {
            owner = nextOwner;
            flags = nextFlags;
        }
    }
    const bool own = owner == kCVNoTransactionSlot || owner == cvCurrent().transactionSlot;
    if (!(flags & 0x0C)) {
        (own ? o.marks.liveDuplicate : o.marks.otherDuplicate) = true;
    } else if (!own) {
        o.marks.otherDuplicate = true;
    }
    if ((flags & 12) != 8 && (!(flags & 1) || (flags & 48) == 32)) {
        o.marks.conflict = true;
    }
}

// Unsigned byte order of two prefixes of n bytes (-1, 0, 1), as memcmp gives it. Prefixes are a few bytes
// (an integer key is 2 to 8), so words read big-endian beat a call that first dispatches on the length.
inline int comparePrefix(const uint8_t* a, const uint8_t* b, size_t n) {
    size_t i = 0;
    for (; i + sizeof(uint64_t) <= n; i += sizeof(uint64_t)) {
        const uint64_t x = cvLoadWord<uint64_t, std::endian::big>(a + i),
                       y = cvLoadWord<uint64_t, std::endian::big>(b + i);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    if (i + sizeof(uint32_t) <= n) {
        const uint32_t x = cvLoadWord<uint32_t, std::endian::big>(a + i),
                       y = cvLoadWord<uint32_t, std::endian::big>(b + i);
        if (x != y) {
            return x < y ? -1 : 1;
        }
        i += sizeof(uint32_t);
    }
    for (; i < n; ++i) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return 0;
}

// Whether the row cache's memo of wide prefixes serves the probe's index (see Op::wideState).
inline bool wideKeysServe(Op& o) {
    if (o.wideState == 0) {
        o.wideState = 2;
        const CVRowCache* cache = o.t->rows->rowCache.get();
        const uint8_t width = std::min(cvKeyPrefixWidth(*o.t, *o.x), kCVMaxHashSize);
        if (cache && o.key && width > o.h && cache->IndexKeysUsable(o.t->handle)) {
            bool exact = false;
            o.wideWidth = width;
            o.wideLength = static_cast<uint8_t>(cvBuildKeyPrefixOfWidth(*o.x, *o.key, o.keyColumns, width, o.wide, &exact));
            o.wideExact = exact;
            o.wideState = 1;
        }
    }
    return o.wideState == 1;
}

// SetProbe for a search that builds the probe's wide prefix anyway (a seek, see soughtLately): where the memo
// serves the index, the prefix is the wide prefix's first bytes, built once. Each key column's bytes are the
// first bytes of its wider ones, and the prefix holds the whole key only where the wide one does and ends
// within the prefix's width.
inline void setWideProbe(Op& o, const CVRowBuffer& row, uint16_t k, uint32_t id) {
    o.key = &row;
    o.keyColumns = std::min<uint16_t>(k, o.x->KeyCount());
    o.rowId = id;
    o.wideState = 0;
    if (!wideKeysServe(o)) {
        o.SetProbe(row, k, id);
        return;
    }
    std::memcpy(o.prefix, o.wide, o.h);
    o.prefixLength = std::min<size_t>(o.wideLength, o.h);
    o.exact = o.wideExact && o.wideLength <= o.h;
    o.x->flags = static_cast<uint16_t>(o.exact ? (o.x->flags | kCVIndexPrefixExact) : (o.x->flags & ~kCVIndexPrefixExact));
}

// The probe against the entry of row rid by their wide prefixes, where the memo holds the entry's: -1 or 1
// when their bytes differ, 0 when they do not decide (the rows must). held: whether the memo holds it;
// equal: whether their bytes are equal where the probe's wide prefix holds its whole key (the keys are).
inline int compareWideKey(Op& o, uint32_t rid, bool* held, bool* equal) {
    *held = false;
    *equal = false;
    if (!wideKeysServe(o)) {
        return 0;
    }
    const uint8_t* bytes = nullptr;
    uint8_t length = 0;
    if (!o.t->rows->rowCache->ReadIndexKey(o.t->handle, o.x->number, rid, &bytes, &length)) {
        return 0;
    }
    *held = true;
    const int r = comparePrefix(o.wide, bytes, std::min(o.wideLength, length));
    *equal = r == 0 && o.wideExact && length >= o.wideLength;
    return r;
}

// Memoises the wide prefix of the entry of row rid, whose key columns row holds.
inline void memoiseWideKey(Op& o, uint32_t rid, const CVRowBuffer& row) {
    if (o.wideState != 1) {
        return;
    }
    uint8_t bytes[kCVMaxHashSize];
    bool exact = false;
    cvBuildKeyPrefixOfWidth(*o.x, row, o.x->KeyCount(), o.wideWidth, bytes, &exact);
    const uint8_t rank = o.memoLeaf ? static_cast<uint8_t>(std::min<uint32_t>(o.leafStep + 1, UINT8_MAX))
                                    : CVRowCache::kSeparatorRank;
    o.t->rows->rowCache->FillIndexKey(o.t->handle, o.x->number, rid, bytes, o.wideWidth, rank);
}

// Probe against an entry (row id, prefix): -1, 0, 1. With tieBreak equal keys are ordered by row id.
inline int compareEntry(Op& o, const uint8_t* entry, bool tieBreak) {
    o.keyEqual = false;
    if (const int d = comparePrefix(o.prefix, entry + kLinkSize, o.prefixLength)) {
        return d;
    }
    const uint32_t rid = cvGetUint24(entry);
    uint8_t owner = kCVNoTransactionSlot;
    uint16_t flags = 0;
    if (o.exact) {
        if (o.wantMarks && cvRowDirGet(o.t, rid, &owner, &flags) == 0 && cvCurrentSqlCode() < 0) {
            o.failed = true;
        }
    } else if (tieBreak && o.ownEntryByRowId && rid == o.rowId) {
        // A row has one entry per index, so the keys are equal without fetching the row to compare them.
        o.marks.foundEntry = true;
        o.keyEqual = true;
        return 0;
    } else {
        bool memoised = false;
        bool wideEqual = false;
        if (const int w = o.memoEntries ? compareWideKey(o, rid, &memoised, &wideEqual) : 0) {
            return w;
        }
        if (wideEqual && o.memoLeaf) {
            // A leaf entry whose memoised wide prefix equals the probe's, which holds the whole key: the keys
            // are equal, as with an exact prefix, and the row is not read. (An inner entry's row is read, to
            // mark its memo a separator's.)
            if (o.wantMarks && cvRowDirGet(o.t, rid, &owner, &flags) == 0 && cvCurrentSqlCode() < 0) {
                o.failed = true;
            }
        } else {
            if (!o.scratch.Block()) {
                o.scratch.Bind(o.t);
            }
            if (!o.scratch.Block() || !cvRowFetchKeys(&o.scratch, rid, o.x->keyDecodeCount)) {
                o.failed = true;
                if (cvCurrentSqlCode() >= 0) {
                    damaged();  // an index entry whose row is gone
                }
                return 0;
            }
            owner = static_cast<uint8_t>(o.scratch.OwnerState());
            flags = o.scratch.RowFlags();
            // A leaf entry the memo holds already (equal wide prefixes: the rows decide) is not built again; an
            // inner one is, to mark it a separator.
            if (o.memoEntries && !(memoised && o.memoLeaf)) {
                memoiseWideKey(o, rid, o.scratch);
            }
            const int r = compareKeys(o, *o.key, o.scratch);
            if (r) {
                return r;
            }
        }
    }
    o.keyEqual = true;
    if (rid != o.rowId) {
        noteEqual(o, rid, owner, flags);  // an entry is no duplicate of itself
    }
    if (tieBreak) {
        if (o.rowId < rid) {
            return -1;
        }
        if (o.rowId > rid) {
            return 1;
        }
        o.marks.foundEntry = true;
    }
    return 0;
}

// While the entry at mid is compared, the memo's slots of the two entries the next step may compare are
// loaded (a search whose stored prefixes are all equal reads a slot at each step).
inline void prefetchNextWideKeys(const Op& o, const uint8_t* first, size_t entrySize, uint32_t lo, uint32_t mid,
                                 uint32_t hi) {
    if (o.wideState != 1) {
        return;
    }
    const CVRowCache& cache = *o.t->rows->rowCache;
    if (lo < mid) {
        cache.PrefetchIndexKey(o.t->handle, o.x->number, cvGetUint24(first + (lo + mid) / 2 * entrySize));
    }
    if (mid + 1 < hi) {
        cache.PrefetchIndexKey(o.t->handle, o.x->number, cvGetUint24(first + (mid + 1 + hi) / 2 * entrySize));
    }
}

// First entry of the leaf not below the probe. With above, the first entry the search compared that is
// above the probe by key (count(p) when none), and with equal whether the entry returned was compared and
// found of the probe's key.
inline uint32_t leafSearch(Op& o, uint8_t* p, bool tieBreak, uint32_t* above = nullptr, bool* equal = nullptr) {
    uint32_t lo = 0, hi = count(p);
    if (above) {
        *above = hi;
    }
    if (equal) {
        *equal = false;
    }
    for (uint32_t step = 0; lo < hi && !o.failed; ++step) {
        const uint32_t mid = (lo + hi) / 2;
        o.memoEntries = o.memoLeaf = step < o.leafMemoSteps;
        o.leafStep = step;
        if (step + 1 < o.leafMemoSteps) {
            prefetchNextWideKeys(o, leafEntry(o, p, 0), o.KeySize(), lo, mid, hi);
        }
        const int r = compareEntry(o, leafEntry(o, p, mid), tieBreak);
        if (r > 0) {
            lo = mid + 1;
        } else {
            if (above && r < 0 && !o.keyEqual) {
                *above = mid;  // each one below the last
            }
            if (equal) {
                *equal = o.keyEqual;  // the last entry that hi lands on is the one returned
            }
            hi = mid;
        }
    }
    o.memoEntries = o.memoLeaf = false;
    return lo;
}

// The child after the last key not above the probe.
inline uint32_t childSearch(Op& o, uint8_t* p) {
    uint32_t lo = 0, hi = count(p);
    o.memoEntries = true;
    while (lo < hi && !o.failed) {
        const uint32_t mid = (lo + hi) / 2;
        prefetchNextWideKeys(o, innerKey(o, p, 0), o.InnerEntrySize(), lo, mid, hi);
        if (compareEntry(o, innerKey(o, p, mid), true) >= 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    o.memoEntries = false;
    return lo;
}

// The searches above for a probe whose prefix is exact and whose caller reads no marks: equal prefixes are
// equal keys and no row state is read, so an entry compares by its prefix, then by row id. The entry each
// returns is the one the general search returns.
inline int compareExactEntry(const Op& o, const uint8_t* entry) {
    if (const int d = comparePrefix(o.prefix, entry + kLinkSize, o.prefixLength)) {
        return d;
    }
    const uint32_t rid = cvGetUint24(entry);
    return o.rowId < rid ? -1 : (o.rowId > rid ? 1 : 0);
}

inline uint32_t exactLeafSearch(const Op& o, uint8_t* p) {
    uint32_t lo = 0, hi = count(p);
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (compareExactEntry(o, leafEntry(o, p, mid)) > 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

inline uint32_t exactChildSearch(const Op& o, uint8_t* p) {
    uint32_t lo = 0, hi = count(p);
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (compareExactEntry(o, innerKey(o, p, mid)) >= 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

// Whether the probe compares by prefix and row id alone (exact prefix, no marks read): the exact searches
// then stand in for the general ones, without their calls per comparison.
inline bool comparesExactly(const Op& o) {
    return o.exact && !o.wantMarks;
}
inline uint32_t probeChildSearch(Op& o, uint8_t* p) {
    return comparesExactly(o) ? exactChildSearch(o, p) : childSearch(o, p);
}
inline uint32_t probeLeafSearch(Op& o, uint8_t* p) {
    return comparesExactly(o) ? exactLeafSearch(o, p) : leafSearch(o, p, true);
}
// compareEntry with tie-break, by prefix and row id where that decides.
inline int probeCompare(Op& o, const uint8_t* entry) {
    return comparesExactly(o) ? compareExactEntry(o, entry) : compareEntry(o, entry, true);
}

// The first entry of the leaf whose prefix is not below the probe's, by prefix bytes alone: prefixes ascend
// with the keys, so no row is read.
inline uint32_t prefixLowerBound(const Op& o, uint8_t* p) {
    uint32_t lo = 0, hi = count(p);
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (comparePrefix(o.prefix, leafEntry(o, p, mid) + kLinkSize, o.prefixLength) > 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

// The position of the entry of row rowId among the leaf's entries of the probe's prefix, or count(p) when
// it has none there. A row has one entry per index, so its row id tells it from the entries of equal
// prefixes without reading their rows.
inline uint32_t findRowEntry(const Op& o, uint8_t* p, uint32_t rowId) {
    const uint32_t n = count(p);
    const uint32_t first = prefixLowerBound(o, p);
    // The end of the run of equal prefixes, so that the walk over it compares row ids only.
    uint32_t lo = first, hi = n;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (comparePrefix(o.prefix, leafEntry(o, p, mid) + kLinkSize, o.prefixLength) >= 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    const uint8_t low = static_cast<uint8_t>(rowId);
    for (uint32_t i = first; i < lo; ++i) {
        const uint8_t* entry = leafEntry(o, p, i);
        if (entry[0] == low && cvGetUint24(entry) == rowId) {
            return i;
        }
    }
    return n;
}

// Entries a search beside another row's entry compares before it searches the whole leaf instead.
constexpr uint32_t kBesideSteps = 8;

// leafSearch (with tie-break) for a probe whose row replaces row besideRowId: a new version mostly keeps
// the old one's key, so its place is next to the old entry, and only the entries passed on the way are
// compared (each of an equal prefix reads its row). Falls back to leafSearch where the old entry is not
// among the leaf's entries of the probe's prefix or the place is farther. Returns what leafSearch returns.
inline uint32_t leafSearchBeside(Op& o, uint8_t* p, uint32_t besideRowId) {
    const uint32_t n = count(p);
    const uint32_t j = findRowEntry(o, p, besideRowId);
    if (j == n) {
        return leafSearch(o, p, true);
    }
    uint32_t pos = j;
    if (compareEntry(o, leafEntry(o, p, j), true) > 0) {
        // Above the old entry: the first entry from there on that is not below the probe.
        for (pos = j + 1; pos < n && !o.failed; ++pos) {
            if (compareEntry(o, leafEntry(o, p, pos), true) <= 0) {
                break;
            }
            if (pos - j >= kBesideSteps) {
                return leafSearch(o, p, true);
            }
        }
    } else {
        // Not above it: back over the entries before it that are not below the probe.
        while (pos > 0 && !o.failed && compareEntry(o, leafEntry(o, p, pos - 1), true) <= 0) {
            --pos;
            if (j - pos >= kBesideSteps) {
                return leafSearch(o, p, true);
            }
        }
    }
    return pos;
}

}  // namespace cvbtree
