#include "engine/core/schema/CVSchemaRebuild.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/storage/CVLongValue.h"
#include "engine/core/storage/CVStore.h"
#include "engine/core/tables/CVBTree.h"
#include "engine/core/tables/CVIndexEntryBatch.h"
#include "engine/core/tables/CVRowBuffer.h"
#include "engine/core/tables/CVRowDirectory.h"
#include "engine/core/values/CVValue.h"

namespace {

// Keys of a new index sorted at once at most (about 11 bytes each, and the sort's 16): a larger table's index is
// built from sorted runs of this many.
constexpr size_t kMaxBuildBatch = size_t{1} << 20;

// The index flags that say what an index is (uniqueness, foreign key and its options); the others are state.
constexpr uint16_t kDefiningFlags = 0x3F;

const CVColumnDescriptor* columnById(const CVTableDescriptor& t, uint16_t id) {
    for (const auto& c : t.columns) {
        if (c.id == id) {
            return &c;
        }
    }
    return nullptr;
}

bool sameColumnType(const CVColumnDescriptor& a, const CVColumnDescriptor& b) {
    return a.DataType() == b.DataType() && a.size == b.size && a.Nullable() == b.Nullable();
}

bool isLongType(unsigned type) {
    return type == kCVLongVarchar || type == kCVLongBinary;
}

// The bytes of a row block's slot that hold its value: a text or binary value has a length word and that many
// bytes, and what lies past them in the slot (up to the declared size) is never read.
size_t slotBytesInUse(const CVColumnDescriptor& c, const uint8_t* slot) {
    const size_t whole = cvTypeStorageSize(c.DataType(), c.size);
    if (c.DataType() != kCVVarchar && c.DataType() != kCVBinary) {
        return whole;
    }
    uint16_t length = 0;
    std::memcpy(&length, slot, sizeof length);
    return std::min(whole, sizeof length + length);
}

// An index whose header record belongs to no index of the old table was made for the new one.
bool ownHeader(const CVTableDescriptor& oldTable, const CVIndexDescriptor& x) {
    if (x.headerRecord == 0) {
        return false;
    }
    for (const auto& o : oldTable.indexes) {
        if (o.headerRecord == x.headerRecord) {
            return false;
        }
    }
    return true;
}

// Writes the row's image over the record at address when it has the same length (a reordering of the same
// values packs to the same bytes count); false, with nothing written, when the lengths differ or the record
// cannot be pinned (the error is posted then).
bool rewriteInPlace(CVStore* store, uint32_t address, const CVRowBuffer& row) {
    CVRecordPin record(store);
    uint8_t* image = record.Read(address);
    if (!image || record.length() != row.EncodedLength()) {
        return false;
    }
    cvRecordMarkDirty(store, record.handle());
    row.Encode(image);
    return true;
}

// A batch for the keys of index k over rows rows, or null with the error posted.
std::unique_ptr<CVIndexEntryBatch> newBatch(CVTableDescriptor* table, uint16_t k, size_t rows) {
    try {
        return std::make_unique<CVIndexEntryBatch>(table, k, std::min(std::max<size_t>(rows, 1), kMaxBuildBatch));
    } catch (const std::bad_alloc&) {
        cvSetError(kCVErrOutOfMemory);
        return nullptr;
    }
}

}  // namespace

bool cvTableSameColumnsReordered(const CVTableDescriptor& a, const CVTableDescriptor& b) {
    if (a.ColumnCount() != b.ColumnCount()) {
        return false;
    }
    for (const auto& x : b.columns) {
        const CVColumnDescriptor* y = columnById(a, x.id);
        if (!y || !sameColumnType(*y, x)) {
            return false;
        }
    }
    return true;
}

bool cvTableSameLayout(const CVTableDescriptor& a, const CVTableDescriptor& b) {
    if (a.ColumnCount() != b.ColumnCount()) {
        return false;
    }
    for (uint16_t c = 0; c < a.ColumnCount(); ++c) {
        const CVColumnDescriptor& x = a.columns[c];
        const CVColumnDescriptor& y = b.columns[c];
        if (x.id != y.id || !sameColumnType(x, y) || x.storagePosition != y.storagePosition) {
            return false;
        }
    }
    return true;
}

int cvTableFindSameIndex(const CVTableDescriptor& oldTable, const CVTableDescriptor& newTable, uint16_t index) {
    const CVIndexDescriptor& n = newTable.indexes[index];
    for (uint16_t k = 0; k < oldTable.IndexCount(); ++k) {
        const CVIndexDescriptor& o = oldTable.indexes[k];
        if ((o.flags & kDefiningFlags) != (n.flags & kDefiningFlags) || o.hashSize != n.hashSize || o.KeyCount() != n.KeyCount()) {
            continue;
        }
        if ((n.flags & kCVIndexForeignKey) && (o.refTable != n.refTable || o.refIndex != n.refIndex)) {
            continue;
        }
        bool same = true;
        for (size_t i = 0; i < n.keys.size() && same; ++i) {
            const CVColumnDescriptor& nc = newTable.columns[n.KeyColumn(i)];
            const CVColumnDescriptor& oc = oldTable.columns[o.KeyColumn(i)];
            same = nc.id == oc.id && sameColumnType(nc, oc) && n.KeyDescending(i) == o.KeyDescending(i);
        }
        if (same) {
            return k;
        }
    }
    return -1;
}

CVTableRebuild::CVTableRebuild(CVTableDescriptor* oldTable, CVTableDescriptor* newTable)
    : old_(oldTable), new_(newTable) {}

CVTableRebuild::~CVTableRebuild() = default;

bool CVTableRebuild::CollectRows() {
    if (rowsCollected_) {
        return true;
    }
    // Before Convert hands the directory over the old descriptor reads it, after it the new one.
    CVTableDescriptor* owner = tookDirectory_ ? new_ : old_;
    CVRowDirCursor c;
    if (cvRowDirOpen(owner, &c, false)) {
        uint32_t rowId = 0, address = 0;
        uint16_t state = 0;
        try {
            while (cvRowDirNext(&c, &rowId, &address, &state)) {
                rows_.emplace_back(rowId, address);
            }
        } catch (const std::bad_alloc&) {
            cvSetError(kCVErrOutOfMemory);
        }
        cvRowDirRelease(&c);
    }
    rowsCollected_ = !errorSet();
    return rowsCollected_;
}

void CVTableRebuild::PlanIndexes() {
    sameIndex_.assign(new_->IndexCount(), -1);
    std::vector<bool> taken(old_->IndexCount(), false);
    for (uint16_t k = 0; k < new_->IndexCount(); ++k) {
        const int same = cvTableFindSameIndex(*old_, *new_, k);
        if (same >= 0 && !taken[same]) {
            sameIndex_[k] = same;
            taken[same] = true;
        }
    }
}

bool CVTableRebuild::GatherKeys(size_t position, const CVRowBuffer& row) {
    for (size_t k = 0; k < batches_.size(); ++k) {
        CVIndexEntryBatch* batch = batches_[k].get();
        // An index stops gathering when its batch or the keys held for all of them reach the bound of one
        // build; BuildIndexes reads the rows from there on.
        if (!batch || gathered_[k] != position || !batch->HasRoom() || gatheredTotal_ >= kMaxBuildBatch) {
            continue;
        }
        if (!batch->Add(rows_[position].first, row)) {
            return false;
        }
        ++gathered_[k];
        ++gatheredTotal_;
    }
    return true;
}

bool CVTableRebuild::ReservePlaces() {
    CVStore* store = old_->rows->store;
    std::vector<uint32_t> pages;
    try {
        // Rewritten in place, the rows go page by page, in the order of the pages' places in the file: each page
        // is read once, in runs, and changed and written back once, where the directory's order (a row that took
        // room left on an earlier page) changed some pages again after they were written. New records are laid
        // out in the directory's order, which a scan of the table follows.
        if (reorderOnly_) {
            std::vector<std::pair<uint64_t, uint32_t>> order;  // (place << 32 | address, row id)
            order.reserve(rows_.size());
            for (const auto& [rowId, address] : rows_) {
                const uint64_t place = cvStorePlaceOf(store, cvRecordPageOf(store, address));
                order.emplace_back(place << 32 | address, rowId);
            }
            if (!std::is_sorted(order.begin(), order.end())) {
                std::sort(order.begin(), order.end());
            }
            for (size_t i = 0; i < order.size(); ++i) {
                rows_[i] = {order[i].second, static_cast<uint32_t>(order[i].first)};
            }
        }
        pages.reserve(rows_.size());
        for (const auto& row : rows_) {
            const uint32_t page = cvRecordPageOf(store, row.second);
            if (pages.empty() || pages.back() != page) {
                pages.push_back(page);
            }
        }
    } catch (const std::bad_alloc&) {
        cvSetError(kCVErrOutOfMemory);
        return false;
    }
    // Rows rewritten in place come page by page already; in the directory's order a page may come back.
    if (!reorderOnly_) {
        std::sort(pages.begin(), pages.end());
        pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    }
    // The file grows once for every page the rewrite writes, not by a few pages at a time as each write finds
    // its place beyond the end: a file system takes one long extension far faster than hundreds of short ones.
    if (reorderOnly_) {
        return cvStoreReservePlaces(store, pages, 0);
    }
    return cvStoreReservePlaces(store, {}, static_cast<uint32_t>(pages.size()));
}

bool CVTableRebuild::ReadAhead(size_t* from) {
    CVStore* store = old_->rows->store;
    uint32_t pages[kCVReadAheadPages];
    size_t count = 0;
    size_t i = *from;
    for (; i < rows_.size(); ++i) {
        const uint32_t page = cvRecordPageOf(store, rows_[i].second);
        if (count > 0 && pages[count - 1] == page) {
            continue;
        }
        if (count == kCVReadAheadPages) {
            break;
        }
        pages[count++] = page;
    }
    *from = i;
    return cvStoreReadAhead(store, pages, count);
}

bool CVTableRebuild::ConvertRow(size_t position, uint32_t address, CVRowBuffer& from, CVRowBuffer& to,
                                uint32_t* newAddress) {
    if (!from.DecodeRecord(address, kCVAllColumns)) {
        return false;
    }
    to.SetAllNull(true);
    const CVTableDescriptor* oldRef = old_;
    const CVTableDescriptor* newRef = new_;
    for (uint16_t c = 0; c < new_->ColumnCount() && !errorSet(); ++c) {
        const CVColumnDescriptor& nc = new_->columns[c];
        const CVColumnDescriptor* oc = columnById(*old_, nc.id);
        if (!oc) {
            to.ApplyColumnDefault(c, 0);
            continue;
        }
        if (from.IsNull(oc->number)) {
            to.SetNullChecked(c, true);
            continue;
        }
        if (oc->DataType() == nc.DataType() && oc->size == nc.size) {
            // Long values keep their reference: the new image takes over the old record's.
            const uint8_t* value = from.ColumnData(oc->number);
            std::memcpy(to.ColumnData(c), value, slotBytesInUse(nc, value));
            to.SetNull(c, false);
            continue;
        }
        if (isLongType(nc.DataType()) && nc.DataType() != oc->DataType()) {
            // A new long value would have no owner to release it if the change is undone.
            cvSetErrorText2(kCVErrNotAvailable, cvTypeName(oc->DataType()), cvTypeName(nc.DataType()));
            return false;
        }
        CVValue source;
        source.Set(kCVNoTempTable, from.ColumnData(oc->number), oc->DataType(), oc->size, &oldRef);
        CVValue target;
        target.Set(kCVNoTempTable, to.ColumnData(c), nc.DataType(), nc.size, &newRef);
        CVValue::ConvertTo(&target, source);
        to.SetNull(c, false);
    }
    if (errorSet() || !GatherKeys(position, to)) {
        return false;
    }
    if (reorderOnly_ && rewriteInPlace(old_->rows->store, address, to)) {
        *newAddress = address;
        return true;
    }
    if (errorSet()) {
        return false;
    }
    *newAddress = to.StoreImage();
    return *newAddress != 0;
}

bool CVTableRebuild::RestoreInPlace(uint32_t address) {
    CVRowBuffer from(new_);
    CVRowBuffer to(old_);
    if (!from.Block() || !to.Block() || !from.DecodeRecord(address, kCVAllColumns)) {
        return false;
    }
    to.SetAllNull(true);
    for (uint16_t c = 0; c < old_->ColumnCount(); ++c) {
        const CVColumnDescriptor& oc = old_->columns[c];
        const CVColumnDescriptor* nc = columnById(*new_, oc.id);
        if (!nc) {
            return false;
        }
        if (from.IsNull(nc->number)) {
            to.SetNull(c, true);
            continue;
        }
        std::memcpy(to.ColumnData(c), from.ColumnData(nc->number), cvTypeStorageSize(oc.DataType(), oc.size));
        to.SetNull(c, false);
    }
    return rewriteInPlace(old_->rows->store, address, to);
}

bool CVTableRebuild::Convert() {
    sameLayout_ = cvTableSameLayout(*old_, *new_);
    reorderOnly_ = !sameLayout_ && cvTableSameColumnsReordered(*old_, *new_);
    PlanIndexes();
    if (!sameLayout_) {
        if (!CollectRows() || !ReservePlaces()) {
            return false;
        }
        batches_.resize(new_->IndexCount());
        gathered_.assign(new_->IndexCount(), 0);
        for (uint16_t k = 0; k < new_->IndexCount(); ++k) {
            if (sameIndex_[k] < 0 && CVIndexEntryBatch::SuitsIndex(*new_, k) &&
                !(batches_[k] = newBatch(new_, k, rows_.size()))) {
                return false;
            }
        }
        // One pair of row buffers for every row: a wide table's blocks are cleared when taken.
        CVRowBuffer from(old_);
        CVRowBuffer to(new_);
        if (!from.Block() || !to.Block()) {
            return false;
        }
        CVStore* store = old_->rows->store;
        uint64_t writesSeen = store->cache.writes;
        size_t readAhead = 0;  // the rows whose pages were read ahead
        for (size_t i = 0; i < rows_.size(); ++i) {
            if (i == readAhead && !ReadAhead(&readAhead)) {
                return false;
            }
            const auto [rowId, address] = rows_[i];
            uint32_t newAddress = 0;
            if (!ConvertRow(i, address, from, to, &newAddress)) {
                return false;
            }
            // A table larger than the cache: once its changed pages start to be written back one by one as
            // their frames are taken, they all go out at once, in runs of adjacent places.
            if (store->cache.writes != writesSeen) {
                if (!cvStoreWriteBackMain(store)) {
                    return false;
                }
                writesSeen = store->cache.writes;
            }
            if (newAddress == address) {
                rewritten_.push_back(address);
            } else {
                moved_.push_back({rowId, address, newAddress});
            }
        }
        for (const Moved& m : moved_) {
            if (!cvRowDirSetAddress(old_, m.rowId, m.newAddress) && errorSet()) {
                return false;
            }
        }
    }
    // The new descriptor works on the old row directory from here on.
    if (new_->mapRecord && new_->mapRecord != old_->mapRecord) {
        if (!cvRowDirDropAll(new_)) {
            return false;
        }
        ownMapRecord_ = new_->mapRecord;
    }
    new_->mapRecord = old_->mapRecord;
    std::memcpy(new_->mapArea, old_->mapArea, kCVMapAreaSize);
    std::memcpy(new_->mapWritten, old_->mapWritten, kCVMapAreaSize);
    new_->freeEntryHint = old_->freeEntryHint;
    // Both descriptors now name one directory: neither keeps what it knew of it.
    cvRowDirForget(new_);
    cvRowDirForget(old_);
    tookDirectory_ = true;
    return true;
}

bool CVTableRebuild::BuildIndexes() {
    adopted_.assign(old_->IndexCount(), false);
    created_.assign(new_->IndexCount(), false);
    for (uint16_t k = 0; k < new_->IndexCount(); ++k) {
        CVIndexDescriptor& x = new_->indexes[k];
        const int same = sameIndex_[k];
        const bool mine = ownHeader(*old_, x);
        if (same >= 0) {
            if (mine && !cvIndexDrop(new_, k)) {
                return false;
            }
            const CVIndexDescriptor& o = old_->indexes[same];
            x.headerRecord = o.headerRecord;
            x.root = o.root;
            std::memcpy(x.lastKey, o.lastKey, sizeof x.lastKey);
            x.lastLeaf = o.lastLeaf;
            x.lastParent = o.lastParent;
            x.flags = static_cast<uint16_t>((x.flags & kDefiningFlags) | (o.flags & ~kDefiningFlags) | kCVIndexReused);
            adopted_[same] = true;
            continue;
        }
        if (!mine) {
            x.headerRecord = 0;
            x.root = kCVNoPage;
            x.lastLeaf = kCVNoPage;
            x.lastParent = kCVNoPage;
            x.flags &= kDefiningFlags;
            if (!cvIndexCreateHeader(new_, k)) {
                return false;
            }
        }
        created_[k] = true;
        CVRowBuffer row(new_);
        if (!CollectRows() || !row.Block()) {
            return false;
        }
        // The key columns come first in storage order: a row is decoded no further than its index's last.
        const uint16_t decode = x.keyDecodeCount;
        if (!CVIndexEntryBatch::SuitsIndex(*new_, k)) {
            for (const auto& [rowId, address] : rows_) {
                if (!cvRowFetch(&row, rowId, decode) || !cvIndexInsert(new_, k, rowId, row)) {
                    return false;
                }
            }
            continue;
        }
        // Without uniqueness checks the keys are gathered, sorted and put in by appends to the last leaf, which
        // leaves the leaves full, instead of one descent per row that splits leaves in the middle.
        std::unique_ptr<CVIndexEntryBatch> batch;
        size_t from = 0;
        if (k < batches_.size() && batches_[k]) {
            batch = std::move(batches_[k]);
            from = gathered_[k];
        } else if (!(batch = newBatch(new_, k, rows_.size()))) {
            return false;
        }
        for (size_t i = from; i < rows_.size(); ++i) {
            if (!cvRowFetch(&row, rows_[i].first, decode) || !batch->Add(rows_[i].first, row)) {
                return false;
            }
        }
        if (!batch->Flush()) {
            return false;
        }
    }
    batches_.clear();
    return !errorSet();
}

void CVTableRebuild::Finish() {
    CVStore* store = old_->rows->store;
    // Long values that no new image took over (their column went or changed type) go with the old record.
    std::vector<uint16_t> released;
    for (const auto& oc : old_->columns) {
        const CVColumnDescriptor* nc = columnById(*new_, oc.id);
        if (isLongType(oc.DataType()) && (!nc || nc->DataType() != oc.DataType() || nc->size != oc.size)) {
            released.push_back(oc.number);
        }
    }
    for (const Moved& m : moved_) {
        if (!released.empty()) {
            CVRowBuffer from(old_);
            if (from.Block() && from.DecodeRecord(m.oldAddress, kCVAllColumns)) {
                for (uint16_t c : released) {
                    uint8_t ref[8];
                    std::memcpy(ref, from.ColumnData(c), 8);
                    if (!from.IsNull(c) && cvLongValueFirst(ref) != 0) {
                        // A damaged old chain is posted and fails the rebuild; the rest is still given back.
                        (void)cvLongValueRelease(store, old_->handle, ref);
                    }
                }
            }
        }
        cvPageFree(store, m.oldAddress);
    }
    for (uint16_t k = 0; k < old_->IndexCount(); ++k) {
        if (k >= adopted_.size() || !adopted_[k]) {
            cvIndexDrop(old_, k);
        }
    }
    if (ownMapRecord_) {
        cvPageFree(store, ownMapRecord_);
    }
    for (auto& x : new_->indexes) {
        x.flags &= static_cast<uint16_t>(~kCVIndexReused);
    }
    moved_.clear();
    rewritten_.clear();
}

void CVTableRebuild::Undo() {
    const bool failed = errorSet();
    if (failed) {
        cvErrorSave();
    }
    for (uint16_t k = 0; k < new_->IndexCount(); ++k) {
        CVIndexDescriptor& x = new_->indexes[k];
        if (k < created_.size() && created_[k]) {
            cvIndexDrop(new_, k);
        }
        // What the new descriptor took or made is no longer its own.
        x.headerRecord = 0;
        x.root = kCVNoPage;
        x.flags &= kDefiningFlags;
    }
    if (tookDirectory_) {
        std::memcpy(old_->mapArea, new_->mapArea, kCVMapAreaSize);
        cvRowDirForget(old_);
        new_->mapRecord = ownMapRecord_;
        std::memset(new_->mapArea, 0, kCVMapAreaSize);
        cvRowDirInitHeader(new_->DirHeader());
        cvRowDirForget(new_);
    }
    CVStore* store = old_->rows->store;
    for (const Moved& m : moved_) {
        cvRowDirSetAddress(old_, m.rowId, m.oldAddress);
        cvPageFree(store, m.newAddress);
    }
    moved_.clear();
    // Images rewritten in their records go back to the old layout (same values, so the same length).
    for (const uint32_t address : rewritten_) {
        if (!RestoreInPlace(address) && !errorSet()) {
            cvSetErrorInt(kCVErrInternal, 6 + 100000);
        }
    }
    rewritten_.clear();
    if (failed) {
        cvErrorRestore();
    }
}
