// B-tree insertion, deletion, header records and checks. See CVBTree.h for the page layout.
#include "engine/core/tables/CVBTree.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/CVErrorPost.h"
#include "engine/core/tables/CVBTreeInternal.h"
#include "engine/core/tables/CVRowDirectory.h"
#include "engine/core/values/CVValue.h"

using namespace cvbtree;

void cvIndexAdjustScans(CVTableDescriptor* t, uint16_t index, uint32_t page, int first, int last, uint32_t newPage,
                        int delta) {
    for (CVTableScanLink* s = t->openScans; s; s = s->next) {
        if (s->index == index && s->page == page && s->position >= first && s->position <= last) {
            s->page = newPage;
            s->position = static_cast<int16_t>(s->position + delta);
        }
    }
}

namespace {

// The row cache's memo of wide keys holds them by index number: a new, dropped or emptied index leaves
// none of the table's standing.
void forgetMemoisedIndexKeys(CVTableDescriptor* t) {
    if (t->rows && t->rows->rowCache) {
        t->rows->rowCache->ForgetIndexKeys(t->handle);
    }
}

}  // namespace

bool cvIndexCreateHeader(CVTableDescriptor* t, uint16_t index) {
    CVIndexDescriptor& x = t->indexes[index];
    noteEntriesChanged();
    forgetMemoisedIndexKeys(t);
    CVRecordPin r(t->rows->store);
    const uint32_t id = r.Allocate(cvKindId(CVKind::kObject, t->handle), kCVIndexHeaderRecordSize);
    if (!id) {
        return false;
    }
    std::memset(r.data(), 0, r.length());
    cvPut32(r.data() + kCVIndexHeaderRoot, kCVNoPage);
    x.headerRecord = id;
    x.root = kCVNoPage;
    x.flags &= static_cast<uint16_t>(~(kCVIndexRootUnread | kCVIndexRootChanged | kCVIndexLastKeyKnown));
    return true;
}

bool cvIndexLoadRoot(CVTableDescriptor* t, uint16_t index) {
    CVIndexDescriptor& x = t->indexes[index];
    if (!(x.flags & kCVIndexRootUnread)) {
        return true;
    }
    CVRecordPin r(t->rows->store);
    const uint8_t* p = r.Read(x.headerRecord);
    if (!p) {
        return false;
    }
    if (r.length() < kCVIndexHeaderRecordSize) {
        return damaged();
    }
    x.root = cvGet32(p + kCVIndexHeaderRoot);
    x.flags &= static_cast<uint16_t>(~kCVIndexRootUnread);
    noteEntriesChanged();  // the tree may be another one now
    return true;
}

bool cvIndexSaveRoot(CVTableDescriptor* t, uint16_t index) {
    CVIndexDescriptor& x = t->indexes[index];
    if (!(x.flags & kCVIndexRootChanged) || x.headerRecord == 0) {
        return true;
    }
    CVRecordPin r(t->rows->store);
    uint8_t* p = r.Write(x.headerRecord);
    if (!p) {
        return false;
    }
    if (r.length() < kCVIndexHeaderRecordSize) {
        return damaged();
    }
    cvPut32(p + kCVIndexHeaderRoot, x.root);
    x.flags &= static_cast<uint16_t>(~kCVIndexRootChanged);
    return true;
}

namespace {

// Makes a new leaf or internal page of the index; its number, or kCVNoPage (error posted).
uint32_t newPage(Op& o, bool leaf, bool root, CVPagePin* ph) {
    const uint16_t flags =
        static_cast<uint16_t>(o.PageFlags() | (leaf ? kCVIndexLeafFlag : 0) | (root ? kCVIndexRootFlag : 0));
    ph->Release();
    const uint32_t page = cvPageNew(o.store, o.t->handle, flags, ph->handle(), o.t->ClusterKey());
    if (page == kCVNoPage) {
        return page;
    }
    uint8_t* p = ph->data();
    std::memset(p + kKeyCount, 0, o.store->pageSize - kKeyCount);
    p[kHashSizeAt] = static_cast<uint8_t>(o.h);
    if (leaf) {
        cvPutUint24(p + kLeafPrev, kCVPageBeforeFirst);
        cvPutUint24(p + kLeafNext, kCVPageAfterLast);
    }
    return page;
}

// Inserts key (3 + h bytes) at position c of an internal node, with `right` as child c + 1.
void innerInsert(Op& o, uint8_t* p, uint32_t c, const uint8_t* key, uint32_t right) {
    const uint32_t n = count(p);
    uint8_t* at = innerKey(o, p, c);
    const size_t tail = (innerChildAt(o, p, n) + kLinkSize) - at;
    std::memmove(at + o.InnerEntrySize(), at, tail);
    std::memcpy(at, key, o.KeySize());
    cvPutUint24(at + o.KeySize(), right);
    setCount(p, n + 1);
}

// Removes key c and child c + 1 of an internal node.
void innerRemove(Op& o, uint8_t* p, uint32_t c) {
    const uint32_t n = count(p);
    uint8_t* at = innerKey(o, p, c);
    const size_t tail = (innerChildAt(o, p, n) + kLinkSize) - (at + o.InnerEntrySize());
    std::memmove(at, at + o.InnerEntrySize(), tail);
    setCount(p, n - 1);
}

// Entries a leaf takes from ascending insertions before the next one starts a new leaf: a tenth of it is
// left free, so that keys later inserted between (a synchronisation's new months of every point of sale)
// land in room instead of splitting nearly every leaf of an index filled in key order.
uint32_t appendCap(const Op& o) {
    return std::max<uint32_t>(1, o.leafCap - o.leafCap / 10);
}

// Whether the probe's entry goes after the last entry of the last leaf c, which holds appendCap entries: the
// descent then splits it as an append does, leaving it as it is.
bool appendSplitDue(Op& o, const uint8_t* c) {
    const uint32_t n = count(c);
    return isLeaf(c) && n >= appendCap(o) && cvGetUint24(c + kLeafNext) == kCVPageAfterLast &&
           compareEntry(o, leafEntry(o, c, n - 1), true) > 0;
}

// Splits the full child (page cp, data c) at position pos of the parent (data p). The new right half is
// left pinned in *rh; its page number is returned (kCVNoPage on failure).
uint32_t splitChild(Op& o, uint8_t* p, uint32_t pos, uint32_t cp, uint8_t* c, CVPagePin* rh) {
    const bool leaf = isLeaf(c);
    const uint32_t rp = newPage(o, leaf, false, rh);
    if (rp == kCVNoPage) {
        return rp;
    }
    uint8_t* r = rh->data();
    uint8_t separator[kLinkSize + kCVMaxHashSize];
    if (leaf) {
        const uint32_t n = count(c);
        uint32_t keep = (n + 1) / 2;
        // Appending after the last entry of the last leaf: leave the leaf as it is and start the new one
        // with the new entry, so that ascending keys fill their leaves to appendCap.
        const bool append = cvGetUint24(c + kLeafNext) == kCVPageAfterLast && n > 0 &&
                            compareEntry(o, leafEntry(o, c, n - 1), true) > 0;
        if (append) {
            keep = n;
        }
        const uint32_t move = n - keep;
        std::memcpy(leafEntry(o, r, 0), leafEntry(o, c, keep), move * o.KeySize());
        setCount(r, move);
        setCount(c, keep);
        const uint32_t next = cvGetUint24(c + kLeafNext);
        cvPutUint24(r + kLeafPrev, cp);
        cvPutUint24(r + kLeafNext, next);
        cvPutUint24(c + kLeafNext, rp);
        if (next != kCVPageAfterLast) {
            CVPagePin nh(o.store);
            uint8_t* np = pin(o, next, true, &nh);
            if (!np) {
                return kCVNoPage;
            }
            cvPutUint24(np + kLeafPrev, rp);
        } else {
            o.x->lastLeaf = rp;
        }
        if (append) {
            cvPutUint24(separator, o.rowId);
            std::memcpy(separator + kLinkSize, o.prefix, o.h);
        } else {
            std::memcpy(separator, leafEntry(o, r, 0), o.KeySize());
        }
        cvIndexAdjustScans(o.t, o.x->number, cp, static_cast<int>(keep), kCVIndexPositionEnd, rp,
                           -static_cast<int>(keep));
    } else {
        const uint32_t n = count(c);
        const uint32_t keep = n / 2;
        std::memcpy(separator, innerKey(o, c, keep), o.KeySize());
        // Child keep + 1 and everything after it moves.
        const uint8_t* from = innerChildAt(o, c, keep + 1);
        const size_t bytes = (innerChildAt(o, c, n) + kLinkSize) - from;
        std::memcpy(innerChildAt(o, r, 0), from, bytes);
        setCount(r, n - keep - 1);
        setCount(c, keep);
    }
    innerInsert(o, p, pos, separator, rp);
    return rp;
}

bool isNullKey(const Op& o, const CVRowBuffer& row) {
    for (uint16_t i = 0; i < o.x->KeyCount(); ++i) {
        if (row.IsNull(o.x->KeyColumn(i))) {
            return true;
        }
    }
    return false;
}

void reportDuplicate(Op& o, const CVRowBuffer& row) {
    if (o.x->flags & kCVIndexUniqueKey) {
        char text[72] = "";
        size_t length = 0;
        const CVColumnDescriptor& col = o.t->columns[o.x->KeyColumn(0)];
        if (row.IsNull(col.number)) {
            std::strcpy(text, "NULL");
            length = 4;
        } else {
            CVValue v;
            v.Set(0xFFFF, row.ColumnData(col.number), col.DataType(), col.size);
            const bool clean = cvCurrentSqlCode() >= 0;
            v.ToText(text, 71, &length, true);
            if (clean && cvCurrentSqlCode() < 0) {
                cvErrorFlushPending();  // a key that has no text form is not the error to report
            }
            length = std::min<size_t>(length, 70);
            text[length] = 0;
        }
        if (o.x->KeyCount() >= 2 && length < 65) {
            std::strcat(text, ",...");
        }
        cvSetErrorText2(kCVErrDuplicateKey, o.t->name.c_str(), text);
    } else {
        cvSetErrorText2(kCVErrDuplicateIndexKey, o.x->name.c_str(), o.t->name.c_str());
    }
}

// Examines the entries next to position pos of the leaf whose key equals the probe's, across leaves.
void scanEqualKeys(Op& o, uint32_t leafPage, uint8_t* leaf, uint32_t pos) {
    // Backward from pos - 1.
    {
        uint8_t* p = leaf;
        uint32_t page = leafPage;
        CVPagePin ph(o.store);
        LeafBudget budget(o.store);
        int32_t i = static_cast<int32_t>(pos) - 1;
        while (!o.failed) {
            if (i < 0) {
                const uint32_t prev = cvGetUint24(p + kLeafPrev);
                if (prev == kCVPageBeforeFirst) {
                    break;
                }
                p = budget.Enter() ? pinNeighbour(o, page, prev, false, &ph) : nullptr;
                if (!p) {
                    o.failed = true;
                    break;
                }
                page = prev;
                i = count(p) - 1;
                continue;
            }
            if (compareEntry(o, leafEntry(o, p, static_cast<uint32_t>(i)), false) != 0) {
                break;
            }
            --i;
        }
    }
    {
        uint8_t* p = leaf;
        uint32_t page = leafPage;
        CVPagePin ph(o.store);
        LeafBudget budget(o.store);
        uint32_t i = pos;
        while (!o.failed) {
            if (i >= count(p)) {
                const uint32_t next = cvGetUint24(p + kLeafNext);
                if (next == kCVPageAfterLast) {
                    break;
                }
                p = budget.Enter() ? pinNeighbour(o, page, next, true, &ph) : nullptr;
                if (!p) {
                    o.failed = true;
                    break;
                }
                page = next;
                i = 0;
                continue;
            }
            if (compareEntry(o, leafEntry(o, p, i), false) != 0) {
                break;
            }
            ++i;
        }
    }
}

void rememberLastKey(Op& o, uint32_t leaf, const uint8_t* entry) {
    std::memcpy(o.x->lastKey, entry, o.KeySize());
    o.x->lastLeaf = leaf;
    o.x->flags |= kCVIndexLastKeyKnown;
}

// Ascending insertions go straight to the remembered last leaf while it has room: no descent and no
// uniqueness check, since the key is above every key of the index. True when the entry was appended.
bool appendAtLastLeaf(Op& o) {
    o.x->flags &= static_cast<uint16_t>(~kCVIndexAppending);
    if (!(o.x->flags & kCVIndexLastKeyKnown) || o.x->root == kCVNoPage || compareEntry(o, o.x->lastKey, false) <= 0 ||
        o.failed) {
        o.marks = CVEqualMarks{};
        return false;
    }
    CVPagePin ph(o.store);
    uint8_t* p = pin(o, o.x->lastLeaf, false, &ph);
    if (!p) {
        o.failed = true;
        return false;
    }
    const uint32_t n = count(p);
    if (!isLeaf(p) || cvGetUint24(p + kLeafNext) != kCVPageAfterLast || n == 0 || n >= appendCap(o) ||
        std::memcmp(leafEntry(o, p, n - 1), o.x->lastKey, o.KeySize()) != 0) {
        return false;
    }
    cvPageMarkDirty(o.store, ph.handle());
    o.x->flags |= kCVIndexAppending;
    uint8_t* at = leafEntry(o, p, n);
    cvPutUint24(at, o.rowId);
    std::memcpy(at + kLinkSize, o.prefix, o.h);
    setCount(p, n + 1);
    rememberLastKey(o, o.x->lastLeaf, at);
    for (CVTableScanLink* s = o.t->openScans; s; s = s->next) {
        if (s->index == o.x->number && s->currentRow == o.rowId) {
            s->page = o.x->lastLeaf;
            s->position = static_cast<int16_t>(n);
        }
    }
    return true;
}

// Inserts the probe's entry (row id and prefix set, root loaded): appended to the last leaf where it can
// be, else by a descent that splits full nodes on the way down. The probe's row is read only for equal
// prefixes that are not exact and, when checked, for the uniqueness checks.
bool insertProbe(Op& o, uint16_t index, bool checked, bool* conflict) {
    CVTableDescriptor* t = o.t;
    const uint32_t rowId = o.rowId;
    if (appendAtLastLeaf(o)) {
        return !o.failed && cvIndexSaveRoot(t, index);
    }
    if (o.failed) {
        return false;
    }
    CVPagePin ch(o.store);
    uint8_t* c;
    uint32_t cp = o.x->root;
    if (cp == kCVNoPage) {
        cp = newPage(o, true, true, &ch);
        if (cp == kCVNoPage) {
            return false;
        }
        o.x->root = cp;
        o.x->lastLeaf = cp;
        o.x->flags |= kCVIndexRootChanged;
        c = ch.data();
    } else if (!(c = pin(o, cp, false, &ch))) {
        return false;
    }
    // The descent pins for reading: a page is marked for writing only when it changes (a split, the leaf
    // that takes the entry), so the inner pages an insertion only passes through stay clean.
    if (count(c) >= (isLeaf(c) ? o.leafCap : o.innerCap) || appendSplitDue(o, c)) {
        cvPageMarkDirty(o.store, ch.handle());
        CVPagePin rooth(o.store);
        const uint32_t root = newPage(o, false, true, &rooth);
        if (root == kCVNoPage) {
            return false;
        }
        cvPutUint24(innerChildAt(o, rooth.data(), 0), cp);
        cvPut16(c + kCVPgFlags, static_cast<uint16_t>(cvGet16(c + kCVPgFlags) & ~kCVIndexRootFlag));
        CVPagePin rh(o.store);
        const uint32_t rp = splitChild(o, rooth.data(), 0, cp, c, &rh);
        if (rp == kCVNoPage) {
            return false;
        }
        o.x->root = root;
        o.x->flags |= kCVIndexRootChanged;
        c = rooth.data();
        ch = std::move(rooth);
        cp = root;
    }
    for (int depth = 0; !isLeaf(c); ++depth) {
        uint32_t pos = probeChildSearch(o, c);
        uint32_t np = innerChild(o, c, pos);
        CVPagePin nh(o.store);
        uint8_t* n = o.failed || depth > kMaxDepth ? nullptr : pin(o, np, false, &nh);
        if (!n) {
            return o.failed || depth > kMaxDepth ? (depth > kMaxDepth ? damaged() : false) : false;
        }
        if (count(n) >= (isLeaf(n) ? o.leafCap : o.innerCap) || appendSplitDue(o, n)) {
            cvPageMarkDirty(o.store, ch.handle());
            cvPageMarkDirty(o.store, nh.handle());
            CVPagePin rh(o.store);
            const uint32_t rp = splitChild(o, c, pos, np, n, &rh);
            if (rp == kCVNoPage) {
                return false;
            }
            if (probeCompare(o, innerKey(o, c, pos)) >= 0) {
                n = rh.data();
                nh = std::move(rh);
                np = rp;
            }
        }
        ch = std::move(nh);
        c = n;
        cp = np;
    }
    // Beside the replaced row's entry only where equal prefixes read rows and no marks are wanted.
    const uint32_t pos =
        o.besideRowId != 0 && !o.exact && !o.wantMarks ? leafSearchBeside(o, c, o.besideRowId) : probeLeafSearch(o, c);
    if (!o.failed && checked && (o.x->flags & (kCVIndexUnique | kCVIndexUniqueKey))) {
        scanEqualKeys(o, cp, c, pos);
        if (!o.failed && (o.marks.liveDuplicate || o.marks.otherDuplicate) &&
            ((o.x->flags & kCVIndexUniqueKey) || !isNullKey(o, *o.key))) {
            ch.Release();
            reportDuplicate(o, *o.key);
            cvIndexSaveRoot(t, index);
            return false;
        }
    }
    if (o.failed) {
        return false;
    }
    cvPageMarkDirty(o.store, ch.handle());
    const uint32_t n = count(c);
    uint8_t* at = leafEntry(o, c, pos);
    std::memmove(at + o.KeySize(), at, (n - pos) * o.KeySize());
    cvPutUint24(at, rowId);
    std::memcpy(at + kLinkSize, o.prefix, o.h);
    setCount(c, n + 1);
    if (pos == n && cvGetUint24(c + kLeafNext) == kCVPageAfterLast) {
        rememberLastKey(o, cp, at);
    } else if (pos < n) {
        o.x->flags &= static_cast<uint16_t>(~kCVIndexLastKeyKnown);
    }
    cvIndexAdjustScans(t, index, cp, static_cast<int>(pos), kCVIndexPositionEnd, cp, 1);
    for (CVTableScanLink* s = t->openScans; s; s = s->next) {
        if (s->index == index && s->currentRow == rowId) {
            s->page = cp;
            s->position = static_cast<int16_t>(pos);
        }
    }
    ch.Release();
    if (conflict) {
        *conflict = o.marks.conflict && (o.x->flags & kCVIndexUniqueKey);
    }
    return cvIndexSaveRoot(t, index);
}

bool insertEntry(CVTableDescriptor* t, uint16_t index, uint32_t rowId, const CVRowBuffer& row, bool checked,
                 bool* conflict, uint32_t besideRowId = 0) {
    if (conflict) {
        *conflict = false;
    }
    if (index >= t->IndexCount() || !cvIndexLoadRoot(t, index)) {
        return false;
    }
    Op o(t, index);
    o.SetProbe(row, o.x->KeyCount(), rowId);
    // Only a unique index reads the states of equal entries (duplicates, conflicts).
    o.wantMarks = (o.x->flags & (kCVIndexUnique | kCVIndexUniqueKey)) != 0;
    o.besideRowId = besideRowId;
    return insertProbe(o, index, checked, conflict);
}

// Whether the entry orders after the other by (prefix, row id): the order of entries whose prefixes hold
// their whole keys.
bool exactEntryAbove(const Op& o, const uint8_t* entry, const uint8_t* other) {
    const int d = comparePrefix(entry + kLinkSize, other + kLinkSize, o.h);
    return d > 0 || (d == 0 && cvGetUint24(entry) > cvGetUint24(other));
}

// Appends the sorted entries that follow the last leaf's last entry to that leaf while it has room, with
// one pin for all of them (inOrder: the caller knows they follow it, else each is compared by its exact
// prefix and row id). Returns how many were appended (0 when the remembered last entry no longer ends the
// last leaf; o.failed when the leaf could not be pinned).
size_t fillLastLeaf(Op& o, const uint8_t* entries, size_t available, bool inOrder = false) {
    if (available == 0 || !(o.x->flags & kCVIndexLastKeyKnown) || o.x->root == kCVNoPage) {
        return 0;
    }
    CVPagePin ph(o.store);
    uint8_t* p = pin(o, o.x->lastLeaf, true, &ph);
    if (!p) {
        o.failed = true;
        return 0;
    }
    uint32_t n = count(p);
    if (!isLeaf(p) || cvGetUint24(p + kLeafNext) != kCVPageAfterLast || n == 0 ||
        std::memcmp(leafEntry(o, p, n - 1), o.x->lastKey, o.KeySize()) != 0) {
        return 0;
    }
    const size_t es = o.KeySize();
    size_t added = 0;
    const uint32_t cap = appendCap(o);
    for (; added < available && n < cap; ++added, ++n) {
        const uint8_t* e = entries + added * es;
        if (!inOrder && !exactEntryAbove(o, e, leafEntry(o, p, n - 1))) {
            break;
        }
        std::memcpy(leafEntry(o, p, n), e, es);
        const uint32_t rowId = cvGetUint24(e);
        for (CVTableScanLink* s = o.t->openScans; s; s = s->next) {
            if (s->index == o.x->number && s->currentRow == rowId) {
                s->page = o.x->lastLeaf;
                s->position = static_cast<int16_t>(n);
            }
        }
    }
    if (added > 0) {
        setCount(p, n);
        rememberLastKey(o, o.x->lastLeaf, leafEntry(o, p, n - 1));
    }
    return added;
}

struct Level {
    uint32_t page;
    uint32_t child;
};

// The path of a descent, kept on the stack: deletions allocate nothing.
struct Path {
    Level levels[kMaxDepth + 2];
    size_t count = 0;

    size_t size() const { return count; }
    Level& operator[](size_t i) { return levels[i]; }
    void push_back(Level level) { levels[count++] = level; }
    void resize(size_t n) { count = n; }
};

// Borrows or merges the underfull node (page np) at path level k - 1 with a sibling under path[k-1].
// Returns false on failure; *done when the tree is balanced again.
bool rebalance(Op& o, Path& path, uint32_t np) {
    for (size_t k = path.size(); k-- > 0;) {
        CVPagePin nh(o.store), ph(o.store), sh(o.store);
        uint8_t* n = pin(o, np, true, &nh);
        if (!n) {
            return false;
        }
        const bool leaf = isLeaf(n);
        const uint32_t min = leaf ? o.leafCap / 2 : (o.innerCap - 1) / 2;
        if (count(n) >= min) {
            return true;
        }
        const uint32_t pp = path[k].page;
        const uint32_t c = path[k].child;
        uint8_t* p = pin(o, pp, true, &ph);
        if (!p) {
            return false;
        }
        if (count(p) == 0) {
            return damaged();
        }
        const bool left = c > 0;
        const uint32_t sp = innerChild(o, p, left ? c - 1 : c + 1);
        uint8_t* s = pin(o, sp, true, &sh);
        if (!s || isLeaf(s) != leaf) {
            return s ? damaged() : false;
        }
        const size_t es = leaf ? o.KeySize() : o.InnerEntrySize();
        const uint32_t nn = count(n), sn = count(s);
        if (sn > min) {
            if (leaf && left) {
                std::memmove(leafEntry(o, n, 1), leafEntry(o, n, 0), nn * es);
                std::memcpy(leafEntry(o, n, 0), leafEntry(o, s, sn - 1), es);
                cvIndexAdjustScans(o.t, o.x->number, np, -1, kCVIndexPositionEnd, np, 1);
                cvIndexAdjustScans(o.t, o.x->number, sp, static_cast<int>(sn - 1), static_cast<int>(sn - 1), np,
                                   -static_cast<int>(sn - 1));
                std::memcpy(innerKey(o, p, c - 1), leafEntry(o, n, 0), o.KeySize());
            } else if (leaf) {
                std::memcpy(leafEntry(o, n, nn), leafEntry(o, s, 0), es);
                std::memmove(leafEntry(o, s, 0), leafEntry(o, s, 1), (sn - 1) * es);
                cvIndexAdjustScans(o.t, o.x->number, sp, -1, 0, np, static_cast<int>(nn));
                cvIndexAdjustScans(o.t, o.x->number, sp, 1, kCVIndexPositionEnd, sp, -1);
                std::memcpy(innerKey(o, p, c), leafEntry(o, s, 0), o.KeySize());
            } else if (left) {
                // Rotate right: the separator comes down, the partner's last key goes up.
                const size_t bytes = (innerChildAt(o, n, nn) + kLinkSize) - innerChildAt(o, n, 0);
                std::memmove(innerChildAt(o, n, 0) + es, innerChildAt(o, n, 0), bytes);
                std::memcpy(innerKey(o, n, 0), innerKey(o, p, c - 1), o.KeySize());
                std::memcpy(innerChildAt(o, n, 0), innerChildAt(o, s, sn), 3);
                std::memcpy(innerKey(o, p, c - 1), innerKey(o, s, sn - 1), o.KeySize());
            } else {
                std::memcpy(innerKey(o, n, nn), innerKey(o, p, c), o.KeySize());
                std::memcpy(innerChildAt(o, n, nn + 1), innerChildAt(o, s, 0), 3);
                std::memcpy(innerKey(o, p, c), innerKey(o, s, 0), o.KeySize());
                const size_t bytes = (innerChildAt(o, s, sn) + kLinkSize) - innerChildAt(o, s, 1);
                std::memmove(innerChildAt(o, s, 0), innerChildAt(o, s, 1), bytes);
            }
            setCount(n, nn + 1);
            setCount(s, sn - 1);
            return true;
        }
        // Merge the right-hand node of the pair into the left-hand one.
        uint8_t* l = left ? s : n;
        uint8_t* r = left ? n : s;
        const uint32_t lp = left ? sp : np, rp = left ? np : sp;
        const uint32_t lc = left ? c - 1 : c;
        const uint32_t ln = count(l), rn = count(r);
        if (leaf) {
            std::memcpy(leafEntry(o, l, ln), leafEntry(o, r, 0), rn * es);
            setCount(l, ln + rn);
            const uint32_t next = cvGetUint24(r + kLeafNext);
            cvPutUint24(l + kLeafNext, next);
            if (next != kCVPageAfterLast) {
                CVPagePin xh(o.store);
                uint8_t* x = pin(o, next, true, &xh);
                if (!x) {
                    return false;
                }
                cvPutUint24(x + kLeafPrev, lp);
            } else {
                o.x->lastLeaf = lp;
            }
            cvIndexAdjustScans(o.t, o.x->number, rp, -1, kCVIndexPositionEnd, lp, static_cast<int>(ln));
        } else {
            std::memcpy(innerKey(o, l, ln), innerKey(o, p, lc), o.KeySize());
            const size_t bytes = (innerChildAt(o, r, rn) + kLinkSize) - innerChildAt(o, r, 0);
            std::memcpy(innerChildAt(o, l, ln + 1), innerChildAt(o, r, 0), bytes);
            setCount(l, ln + 1 + rn);
        }
        innerRemove(o, p, lc);
        sh.Release();
        nh.Release();
        cvPageDrop(o.store, rp);
        if (k == 0 && count(p) == 0) {
            // The root lost its last key: the merged node becomes the root.
            ph.Release();
            cvPageDrop(o.store, pp);
            CVPagePin lh(o.store);
            uint8_t* x = pin(o, lp, true, &lh);
            if (!x) {
                return false;
            }
            cvPut16(x + kCVPgFlags, static_cast<uint16_t>(cvGet16(x + kCVPgFlags) | kCVIndexRootFlag));
            o.x->root = lp;
            o.x->flags |= kCVIndexRootChanged;
            return true;
        }
        np = pp;
        path.resize(k);
    }
    return true;
}

void freeSubtree(Op& o, uint32_t page, int depth) {
    CVPagePin ph(o.store);
    uint8_t* p = depth > kMaxDepth ? nullptr : pin(o, page, false, &ph);
    if (!p || isLeaf(p)) {
        return;
    }
    std::vector<uint32_t> children;
    for (uint32_t i = 0; i <= count(p); ++i) {
        children.push_back(innerChild(o, p, i));
    }
    ph.Release();
    for (uint32_t child : children) {
        freeSubtree(o, child, depth + 1);
        cvPageDrop(o.store, child);
    }
}

}  // namespace

bool cvIndexInsert(CVTableDescriptor* t, uint16_t index, uint32_t rowId, const CVRowBuffer& row, bool* conflict) {
    noteEntriesChanged();
    return insertEntry(t, index, rowId, row, true, conflict);
}

bool cvIndexInsertBeside(CVTableDescriptor* t, uint16_t index, uint32_t rowId, const CVRowBuffer& row,
                         uint32_t besideRowId, bool* conflict) {
    noteEntriesChanged();
    return insertEntry(t, index, rowId, row, true, conflict, besideRowId);
}

bool cvIndexInsertUnchecked(CVTableDescriptor* t, uint16_t index, uint32_t rowId, const CVRowBuffer& row) {
    noteEntriesChanged();
    return insertEntry(t, index, rowId, row, false, nullptr);
}

bool cvIndexInsertSortedExact(CVTableDescriptor* t, uint16_t index, const uint8_t* entries, size_t count,
                              size_t prefixLength) {
    noteEntriesChanged();
    if (index >= t->IndexCount() || !cvIndexLoadRoot(t, index)) {
        return false;
    }
    Op o(t, index);
    const size_t es = o.KeySize();
    o.keyColumns = o.x->KeyCount();
    o.wantMarks = false;
    o.exact = true;
    o.prefixLength = std::min(prefixLength, o.h);
    o.x->flags |= kCVIndexPrefixExact;
    for (size_t i = 0; i < count;) {
        // One entry through the general insert (it starts a leaf where the last one is full), then as many
        // as the last leaf takes without a descent.
        const uint8_t* e = entries + i * es;
        o.rowId = cvGetUint24(e);
        std::memcpy(o.prefix, e + kLinkSize, o.h);
        o.marks = CVEqualMarks{};
        if (!insertProbe(o, index, false, nullptr)) {
            return false;
        }
        ++i;
        i += fillLastLeaf(o, entries + i * es, count - i);
        if (o.failed) {
            return false;
        }
    }
    return cvIndexSaveRoot(t, index);
}

bool cvIndexKeysEqual(const CVTableDescriptor& table, uint16_t index, const CVRowBuffer& a, const CVRowBuffer& b) {
    const CVIndexDescriptor& x = table.indexes[index];
    return compareKeyColumns(table, x, x.KeyCount(), a, b) == 0;
}

bool cvIndexAppendInOrder(CVTableDescriptor* t, uint16_t index, const uint8_t* after, const uint8_t* entries,
                          size_t count, size_t* appended) {
    *appended = 0;
    noteEntriesChanged();
    if (index >= t->IndexCount() || !cvIndexLoadRoot(t, index)) {
        return false;
    }
    Op o(t, index);
    if (!(o.x->flags & kCVIndexLastKeyKnown) || std::memcmp(o.x->lastKey, after, o.KeySize()) != 0) {
        return true;
    }
    *appended = fillLastLeaf(o, entries, count, true);
    return !o.failed;
}

bool cvIndexDelete(CVTableDescriptor* t, uint16_t index, uint32_t rowId, const CVRowBuffer& row) {
    noteEntriesChanged();
    if (index >= t->IndexCount() || !cvIndexLoadRoot(t, index)) {
        return false;
    }
    Op o(t, index);
    if (o.x->root == kCVNoPage) {
        return true;
    }
    o.SetProbe(row, o.x->KeyCount(), rowId);
    o.wantMarks = false;  // the exact entry is found by key and row id; equal entries' states are not needed
    o.ownEntryByRowId = true;
    Path path;
    uint32_t cp = o.x->root;
    CVPagePin ch(o.store);
    // Pinned for reading on the way down; the leaf is marked for writing once its entry is found.
    uint8_t* c = pin(o, cp, false, &ch);
    while (c && !isLeaf(c)) {
        if (path.size() > kMaxDepth) {
            return damaged();
        }
        const uint32_t pos = probeChildSearch(o, c);
        path.push_back({cp, pos});
        const uint32_t np = innerChild(o, c, pos);
        cp = np;
        c = o.failed ? nullptr : pin(o, cp, false, &ch);
    }
    if (!c) {
        return false;
    }
    const uint32_t n = count(c);
    uint32_t pos = n;
    if (o.exact) {
        pos = probeLeafSearch(o, c);
        if (pos < n && probeCompare(o, leafEntry(o, c, pos)) != 0) {
            pos = n;
        }
    } else {
        // Equal prefixes would read their rows to compare keys; the row id finds the entry among them.
        pos = findRowEntry(o, c, rowId);
    }
    if (o.failed || pos >= n) {
        return !o.failed;
    }
    cvPageMarkDirty(o.store, ch.handle());
    uint8_t removed[kLinkSize + kCVMaxHashSize];
    std::memcpy(removed, leafEntry(o, c, pos), o.KeySize());
    if (pos == n - 1 && cvGetUint24(c + kLeafNext) == kCVPageAfterLast) {
        if (n > 1) {
            rememberLastKey(o, cp, leafEntry(o, c, n - 2));
        } else {
            o.x->flags &= static_cast<uint16_t>(~kCVIndexLastKeyKnown);
        }
    }
    std::memmove(leafEntry(o, c, pos), leafEntry(o, c, pos + 1), (n - pos - 1) * o.KeySize());
    setCount(c, n - 1);
    cvIndexAdjustScans(t, index, cp, static_cast<int>(pos) + 1, kCVIndexPositionEnd, cp, -1);
    uint8_t first[kLinkSize + kCVMaxHashSize];
    const bool replaceSeparator = pos == 0 && n > 1;
    if (replaceSeparator) {
        std::memcpy(first, leafEntry(o, c, 0), o.KeySize());
    }
    ch.Release();
    if (replaceSeparator) {
        // The separator equal to the removed entry, if any, is in the deepest ancestor entered right of a key.
        for (size_t k = path.size(); k-- > 0;) {
            if (path[k].child == 0) {
                continue;
            }
            CVPagePin ph(o.store);
            uint8_t* p = pin(o, path[k].page, false, &ph);
            if (!p) {
                return false;
            }
            uint8_t* key = innerKey(o, p, path[k].child - 1);
            if (std::memcmp(key, removed, o.KeySize()) == 0) {
                cvPageMarkDirty(o.store, ph.handle());
                std::memcpy(key, first, o.KeySize());
            }
            break;
        }
    }
    // A leaf still at least half full needs no rebalancing (rebalance would pin it only to find that).
    if (n - 1 < o.leafCap / 2 && !rebalance(o, path, cp)) {
        return false;
    }
    return cvIndexSaveRoot(t, index);
}

bool cvIndexKeyAboveLast(CVTableDescriptor* t, uint16_t index, const CVRowBuffer& row) {
    if (index >= t->IndexCount() || !cvIndexLoadRoot(t, index)) {
        return false;
    }
    Op o(t, index);
    if (o.x->root == kCVNoPage) {
        return true;
    }
    if (!(o.x->flags & kCVIndexLastKeyKnown)) {
        return false;
    }
    o.SetProbe(row, o.x->KeyCount(), 0);
    o.wantMarks = false;
    if (compareEntry(o, o.x->lastKey, false) <= 0 || o.failed) {
        return false;
    }
    // As for an append: the remembered entry must still end the last leaf.
    CVPagePin ph(o.store);
    uint8_t* p = pin(o, o.x->lastLeaf, false, &ph);
    if (!p) {
        return false;
    }
    const uint32_t n = count(p);
    const bool last = isLeaf(p) && cvGetUint24(p + kLeafNext) == kCVPageAfterLast && n > 0 &&
                      std::memcmp(leafEntry(o, p, n - 1), o.x->lastKey, o.KeySize()) == 0;
    return last;
}

bool cvIndexTruncate(CVTableDescriptor* t, uint16_t index) {
    noteEntriesChanged();
    forgetMemoisedIndexKeys(t);
    if (!cvIndexLoadRoot(t, index)) {
        return false;
    }
    Op o(t, index);
    if (o.x->root == kCVNoPage) {
        return true;
    }
    freeSubtree(o, o.x->root, 0);
    CVPagePin ph(o.store);
    uint8_t* p = ph.GetForWrite(o.x->root);
    if (!p) {
        return false;
    }
    // Readers stop at the entry count, so a page of this index has only the bytes of its old entries
    // cleared (a whole-page clear per emptied table was most of the cost of a small sorted query); a page
    // of any other shape is cleared whole.
    size_t end = o.store->pageSize;
    if ((cvGet16(p + kCVPgFlags) & kCVPageTypeMask) == kCVIndexPageType && p[kHashSizeAt] == o.h) {
        const size_t used = isLeaf(p) ? kLeafEntries + count(p) * o.KeySize()
                                      : kInternalStart + kLinkSize + count(p) * o.InnerEntrySize();
        end = std::min<size_t>(end, std::max(used, kLeafEntries));
    }
    std::memset(p + kKeyCount, 0, end - kKeyCount);
    cvPut16(p + kCVPgFlags, static_cast<uint16_t>((cvGet16(p + kCVPgFlags) & ~kCVPageTypeMask & ~0x3) | o.PageFlags() |
                                                  kCVIndexLeafFlag | kCVIndexRootFlag));
    p[kHashSizeAt] = static_cast<uint8_t>(o.h);
    cvPutUint24(p + kLeafPrev, kCVPageBeforeFirst);
    cvPutUint24(p + kLeafNext, kCVPageAfterLast);
    ph.Release();
    o.x->lastLeaf = o.x->root;
    o.x->flags &= static_cast<uint16_t>(~kCVIndexLastKeyKnown);
    o.x->flags |= kCVIndexRootChanged;
    return cvIndexSaveRoot(t, index);
}

bool cvIndexDrop(CVTableDescriptor* t, uint16_t index) {
    if (!cvIndexTruncate(t, index)) {
        return false;
    }
    CVIndexDescriptor& x = t->indexes[index];
    if (x.root != kCVNoPage) {
        cvPageDrop(t->rows->store, x.root);
    }
    if (x.headerRecord) {
        cvPageFree(t->rows->store, x.headerRecord);
    }
    x.root = kCVNoPage;
    x.headerRecord = 0;
    x.flags &= static_cast<uint16_t>(~kCVIndexRootChanged);
    return true;
}

namespace {

// The check of the entries of one index in leaf order: each entry's prefix must be the one its row's key
// gives, the entries must ascend by (key, row id), and a unique index holds no two live rows of one key.
// An index that disagrees with its rows answers queries wrongly, so each of these is damage.
class EntryChecker {
  public:
    explicit EntryChecker(Op& o) : o_(o) {
        o_.keyColumns = o_.x->KeyCount();
        rows_[0].Bind(o_.t);
        rows_[1].Bind(o_.t);
    }

    // 0 when the entry agrees with its row and follows the previous entry; else the check's reason (or -1
    // with the error posted when the row could not be read).
    int32_t Check(uint32_t rid, const uint8_t* prefix) {
        CVRowBuffer& row = rows_[current_];
        if (!row.Block() || !cvRowFetch(&row, rid, o_.x->keyDecodeCount)) {
            if (cvCurrentSqlCode() >= 0) {
                damaged();
            }
            return -1;
        }
        uint8_t built[kCVMaxHashSize];
        bool exact = false;
        const size_t used = cvBuildKeyPrefix(*o_.x, row, o_.x->KeyCount(), built, &exact);
        if (std::memcmp(built, prefix, o_.h) != 0) {
            return formerNullLayout(built, used, prefix) ? kCVIndexCheckNullOrder : kCVIndexCheckKey;
        }
        if (havePrevious_) {
            const CVRowBuffer& previous = rows_[1 - current_];
            int order = std::memcmp(previousPrefix_, prefix, o_.h);
            if (order == 0 && !(exact && previousExact_)) {
                order = compareKeys(o_, previous, row);
            }
            if (order > 0 || (order == 0 && previousRow_ >= rid)) {
                return kCVIndexCheckOrder;
            }
            if (order == 0 && unique() && live(previous) && live(row) && !hasNullKey(row)) {
                return kCVIndexCheckDuplicate;
            }
        }
        std::memcpy(previousPrefix_, prefix, o_.h);
        previousExact_ = exact;
        previousRow_ = rid;
        havePrevious_ = true;
        current_ = 1 - current_;
        return 0;
    }

  private:
    // Whether the entry's prefix is the built one with a NULL that fills the rest with 0xFF written as
    // zero bytes instead (a descending key column of an index written by an earlier build).
    bool formerNullLayout(const uint8_t* built, size_t used, const uint8_t* prefix) const {
        if (used >= o_.h || built[used] != 0xFF || std::memcmp(built, prefix, used) != 0) {
            return false;
        }
        for (size_t j = used; j < o_.h; ++j) {
            if (built[j] != 0xFF || prefix[j] != 0) {
                return false;
            }
        }
        return true;
    }
    bool unique() const { return (o_.x->flags & (kCVIndexUnique | kCVIndexUniqueKey)) != 0; }
    // Neither deleted nor marked for deletion (the rows a uniqueness check counts as duplicates).
    static bool live(const CVRowBuffer& row) { return (row.RowFlags() & 0x0C) == 0; }
    bool hasNullKey(const CVRowBuffer& row) const {
        if (o_.x->flags & kCVIndexUniqueKey) {
            return false;
        }
        for (uint16_t i = 0; i < o_.x->KeyCount(); ++i) {
            if (row.IsNull(o_.x->KeyColumn(i))) {
                return true;
            }
        }
        return false;
    }

    Op& o_;
    CVRowBuffer rows_[2];
    int current_ = 0;
    bool havePrevious_ = false;
    bool previousExact_ = false;
    uint32_t previousRow_ = 0;
    uint8_t previousPrefix_[kCVMaxHashSize] = {};
};

}  // namespace

bool cvValidateIndexes(CVTableDescriptor* t, bool checkEntries) {
    const uint32_t rows = cvRowDirCount(t);
    if (cvCurrentSqlCode() < 0) {
        return false;
    }
    for (uint16_t index = 0; index < t->IndexCount(); ++index) {
        if (!cvIndexLoadRoot(t, index)) {
            return false;
        }
        Op o(t, index);
        EntryChecker entries_(o);
        uint32_t entries = 0;
        uint32_t page = o.x->root;
        CVPagePin ph(o.store);
        // Leftmost leaf.
        for (int depth = 0; page != kCVNoPage; ++depth) {
            uint8_t* p = depth > kMaxDepth ? nullptr : pin(o, page, false, &ph);
            if (!p) {
                return depth > kMaxDepth ? damaged() : false;
            }
            const bool leaf = isLeaf(p);
            const uint32_t child = leaf ? page : innerChild(o, p, 0);
            if (leaf) {
                break;
            }
            page = child;
        }
        LeafBudget budget(o.store);
        for (uint32_t from = kCVPageBeforeFirst; page != kCVNoPage && page != kCVPageAfterLast;) {
            uint8_t* p = !budget.Enter()                 ? nullptr
                         : from == kCVPageBeforeFirst ? pin(o, page, false, &ph)
                                                      : pinNeighbour(o, from, page, true, &ph);
            if (!p) {
                return false;
            }
            from = page;
            const uint32_t n = count(p);
            entries += n;
            for (uint32_t i = 0; checkEntries && i < n; ++i) {
                const uint8_t* entry = leafEntry(o, p, i);
                const uint32_t rid = cvGetUint24(entry);
                if (rid == 0 || rid == 0xFFFFFF || cvRowDirGet(t, rid, nullptr, nullptr) == 0) {
                    cvSetErrorInt(kCVErrCheckTable, kCVIndexCheckEntry);
                    return false;
                }
                if (const int32_t reason = entries_.Check(rid, entry + kLinkSize)) {
                    if (cvCurrentSqlCode() >= 0) {
                        cvSetErrorInt(kCVErrCheckTable, reason);
                    }
                    return false;
                }
            }
            page = cvGetUint24(p + kLeafNext);
        }
        // A version stored without index entries of its own (an update that changed no key) has none.
        if (entries != rows - std::min<uint32_t>(rows, static_cast<uint32_t>(t->unindexedRows.size()))) {
            cvSetErrorInt(kCVErrCheckTable, kCVIndexCheckCount);
            return false;
        }
    }
    return true;
}

bool cvValidateAllIndexes(CVRowStore* rows, bool checkEntries) {
    for (size_t i = rows->tables.size(); i-- > 0;) {
        if (rows->tables[i] && !cvValidateIndexes(rows->tables[i], checkEntries)) {
            return false;
        }
    }
    return true;
}

namespace {

// Leaves a sample reads at most: spread over the tree, so that keys clustered in one part of it do not decide.
constexpr uint32_t kSampleLeaves = 24;

// The leaf that lies at fraction f (0 to 1) of the tree's children, each inner page chosen by its own share.
const uint8_t* sampleLeaf(Walk& o, double f, CVPagePin* ph, uint32_t* leafPage) {
    uint32_t page = o.x->root;
    for (int depth = 0; depth <= kMaxDepth; ++depth) {
        uint8_t* p = pin(o, page, false, ph);
        if (p == nullptr)
            return nullptr;
        if (isLeaf(p)) {
            *leafPage = page;
            return p;
        }
        const uint32_t children = count(p) + 1u;
        const double at = f * children;
        const uint32_t child = std::min(children - 1, static_cast<uint32_t>(at));
        f = std::clamp(at - child, 0.0, 1.0);
        page = innerChild(o, p, child);
    }
    damaged();
    return nullptr;
}

// Samples the index's leaves into x->rowsPerKey: of the pairs of neighbouring entries in the sampled leaves,
// the share whose first k key columns differ is about (keys - 1) / (rows - 1), so rows per key is its inverse
// (a sample of every leaf counts the keys themselves).
bool sampleRowsPerKey(CVTableDescriptor* t, uint16_t index, uint32_t rows) {
    CVIndexDescriptor& x = t->indexes[index];
    const uint16_t keys = x.KeyCount();
    std::vector<size_t> widths(keys);
    for (uint16_t k = 1; k <= keys; ++k)
        widths[k - 1] = cvKeyColumnsPrefixWidth(*t, x, k);
    if (widths[0] == 0) {  // the prefix holds not even the first key column whole: nothing to tell
        x.rowsPerKey.assign(keys, 0.0);
        x.sampledRows = rows;
        return true;
    }
    if (!cvIndexLoadRoot(t, index))
        return false;
    Walk o(t, index);
    CVPagePin ph(o.store);
    std::vector<uint64_t> differ(keys, 0);
    uint64_t pairs = 0;
    uint64_t entries = 0;
    uint32_t seen[kSampleLeaves];
    uint32_t seenCount = 0;
    for (uint32_t s = 0; s < kSampleLeaves; ++s) {
        uint32_t leafPage = kCVNoPage;
        const uint8_t* p = sampleLeaf(o, (s + 0.5) / kSampleLeaves, &ph, &leafPage);
        if (p == nullptr)
            return false;
        if (std::find(seen, seen + seenCount, leafPage) != seen + seenCount)
            continue;  // a small tree: the same leaf again
        seen[seenCount++] = leafPage;
        const uint32_t n = count(p);
        for (uint32_t i = 1; i < n; ++i) {
            const uint8_t* a = leafEntry(o, p, i - 1) + kLinkSize;
            const uint8_t* b = leafEntry(o, p, i) + kLinkSize;
            size_t d = 0;
            while (d < o.h && a[d] == b[d])
                ++d;
            for (uint16_t k = 0; k < keys; ++k)
                differ[k] += widths[k] != 0 && d < widths[k] ? 1 : 0;
        }
        pairs += n > 1 ? n - 1 : 0;
        entries += n;
    }
    x.rowsPerKey.assign(keys, 0.0);
    x.sampledRows = rows;
    if (pairs == 0)
        return true;
    // A sample that read every entry counts the keys: one more than the changes between neighbours.
    const bool everyEntry = entries >= rows;
    for (uint16_t k = 0; k < keys; ++k) {
        if (widths[k] == 0)
            continue;
        // No key changed within a part sampled: its keys run longer than the sampled leaves hold together.
        double perKey = 2.0 * static_cast<double>(pairs);
        if (everyEntry)
            perKey = static_cast<double>(entries) / static_cast<double>(differ[k] + 1);
        else if (differ[k] != 0)
            perKey = static_cast<double>(pairs) / static_cast<double>(differ[k]);
        x.rowsPerKey[k] = std::clamp(perKey, 1.0, std::max(1.0, static_cast<double>(rows)));
    }
    return true;
}

}  // namespace

double cvIndexRowsPerKey(CVTableDescriptor* t, uint16_t index, uint16_t k) {
    if (t == nullptr || index >= t->IndexCount() || k == 0 || k > t->indexes[index].KeyCount() || t->rows == nullptr)
        return 0.0;
    const uint32_t rows = cvRowDirEstimate(t);
    if (rows == 0)
        return 0.0;
    CVIndexDescriptor& x = t->indexes[index];
    const bool stale = x.rowsPerKey.size() != x.KeyCount() || rows > x.sampledRows + x.sampledRows / 4 ||
                       rows < x.sampledRows - x.sampledRows / 4;
    if (stale) {
        const bool postedBefore = cvCurrentSqlCode() < 0;
        if (!sampleRowsPerKey(t, index, rows)) {
            x.rowsPerKey.clear();
            if (!postedBefore && cvCurrentSqlCode() < 0)
                cvErrorFlushPending();
            return 0.0;
        }
    }
    return x.rowsPerKey[k - 1];
}
