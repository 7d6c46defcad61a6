// Row versions, the change log, statement end, commit, rollback, purge and the recovery at open.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/CVErrorPost.h"
#include "engine/core/CVSystem.h"
#include "engine/core/db/CVCatalog.h"
#include "engine/core/db/CVCursor.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/db/CVDbHooks.h"
#include "engine/core/db/CVTableScan.h"
#include "engine/core/storage/CVLongValue.h"
#include "engine/core/storage/CVStore.h"
#include "engine/core/tables/CVBTree.h"
#include "engine/core/tables/CVIndexEntryBatch.h"
#include "engine/core/tables/CVRowCache.h"
#include "engine/core/tables/CVRowDirectory.h"
#include "engine/core/tables/CVRowImage.h"

namespace {

CVDatabase* dbOf(CVTableDescriptor* t) {
    return static_cast<CVDatabase*>(t->rows->database);
}

bool postedErrorSet() {
    return cvCurrent().errorPosted && cvCurrentSqlCode() < 0;
}

bool isLongType(unsigned type) {
    return type == kCVLongVarchar || type == kCVLongBinary;
}

// Storage positions to decode of a version whose index entries are added or removed: those holding every key
// column (the B-tree compares no more), or all when long columns need their references counted.
uint16_t indexDecodeCount(const CVTableDescriptor* t) {
    if (t->longColumns) {
        return kCVAllColumns;
    }
    uint16_t n = 1;
    for (uint16_t k = 0; k < t->IndexCount(); ++k) {
        n = std::max(n, t->indexes[k].keyDecodeCount);
    }
    return n;
}

bool isTempTable(const CVTableDescriptor* t) {
    return t->handle >= kCVTempHandleBase && t->handle != kCVNoTable;
}

uint8_t currentSlot() {
    return cvCurrent().transactionSlot;
}

// Adds or drops one reference of every long value of the row.
void adjustLongValues(CVTableDescriptor* t, const CVRowBuffer& row, int delta) {
    if (!t->longColumns) {
        return;
    }
    for (const auto& c : t->columns) {
        if (!isLongType(c.DataType()) || row.IsNull(c.number)) {
            continue;
        }
        uint8_t* ref = row.ColumnData(c.number);
        if (cvLongValueFirst(ref) == 0) {
            continue;
        }
        if (delta > 0) {
            // A value still registered as temporary is adopted by the row with the reference it has.
            if (cvTempPageMapFind(dbOf(t), cvLongValueFirst(ref))) {
                continue;
            }
            CVLongValueStream s(t->rows->store, ref, t->handle);
            (void)s.AddRef();  // a failure (-1107, a damaged chain) is posted and fails the statement
        } else {
            uint8_t copy[8];
            std::memcpy(copy, ref, 8);
            (void)cvLongValueRelease(t->rows->store, t->handle, copy);  // a failure is posted
        }
    }
}

void deadRowHook(CVTableDescriptor* t, uint32_t rowId) {
    CVDatabase* db = dbOf(t);
    if (db->purgeList.size() >= 64) {
        db->purgeOverflow = true;
        return;
    }
    db->purgeList.emplace_back(t->handle, rowId);
}

bool isDead(uint8_t owner, uint16_t flags) {
    return owner == kCVOwnerCommitted && (flags & kCVRowDeleteMask) == kCVRowDeletedNoUpload &&
           (flags & kCVRowHistoryMask) == 0;
}

// Forgets rowId as a version without index entries of its own (it is gone, or has its entries now).
void forgetUnindexed(CVTableDescriptor* t, uint32_t rowId) {
    if (t->unindexedRows.empty()) {
        return;
    }
    const auto it = t->unindexedRows.find(rowId);
    if (it == t->unindexedRows.end()) {
        return;
    }
    const auto r = t->unindexedReplacements.find(it->second);
    if (r != t->unindexedReplacements.end() && r->second == rowId) {
        t->unindexedReplacements.erase(r);
    }
    t->unindexedRows.erase(it);
}

// Gives a version without index entries of its own its entries after all (as the end of its statement would
// have): for whatever must see the indexes hold every row, and for a commit that keeps the replaced version.
bool addUnindexedEntries(CVTableDescriptor* t, uint32_t rowId) {
    CVRowBuffer row(t);
    if (!row.Block() || !cvRowFetch(&row, rowId, indexDecodeCount(t))) {
        return false;
    }
    for (uint16_t k = 0; k < t->IndexCount(); ++k) {
        // The key is the replaced version's, which holds the same entries: nothing to check.
        if (!cvIndexInsertUnchecked(t, k, rowId, row)) {
            return false;
        }
    }
    forgetUnindexed(t, rowId);
    return true;
}

// Whether every key column of index x holds the same stored value in both rows: the same NULL flag and the same
// bytes (a text or binary value: its length and the bytes it uses). Values that are equal but stored apart (0.0
// and -0.0, decimals written at other scales) count as different, which only costs the shortcut.
bool sameKeyValues(const CVIndexDescriptor& x, const CVRowBuffer& a, const CVRowBuffer& b) {
    const CVTableDescriptor* t = a.Table();
    for (uint16_t i = 0; i < x.KeyCount(); ++i) {
        const uint16_t c = x.KeyColumn(i);
        const CVColumnDescriptor& col = t->columns[c];
        const bool nullA = a.NullBit(c) && col.Nullable();
        const bool nullB = b.NullBit(c) && col.Nullable();
        if (nullA != nullB) {
            return false;
        }
        if (nullA) {
            continue;
        }
        const uint8_t* va = a.ColumnData(c);
        const uint8_t* vb = b.ColumnData(c);
        const unsigned type = col.DataType();
        size_t n = cvTypeStorageSize(type, col.size);
        if (type == kCVVarchar || type == kCVBinary || type == kCVUniqueIdentifier) {
            uint16_t la = 0;
            uint16_t lb = 0;
            std::memcpy(&la, va, sizeof la);
            std::memcpy(&lb, vb, sizeof lb);
            if (la != lb || la > col.size) {
                return false;
            }
            n = sizeof la + la;
        }
        if (std::memcmp(va, vb, n) != 0) {
            return false;
        }
    }
    return true;
}

// Whether newRowId, the version an update stored in place of oldRowId, can do without index entries of its own
// and be reached through those of oldRowId: a committed row the current slot has just marked, no key of any
// index differing between the two. Not while a synchronisation runs (it reads rows through the indexes as the
// engine, which sees every version), nor for tables with long values, nor for the catalog (user tables only).
bool sharesIndexEntries(CVTableDescriptor* t, CVDatabase* db, uint8_t slot, uint32_t oldRowId, uint16_t newFlags,
                        const CVRowBuffer& row) {
    // The versions are tracked in memory (about 80 bytes each, in two maps): past this many in a table (some 20 MB),
    // an update's versions get entries again.
    constexpr size_t kMaxUnindexedRows = 262144;
    if (t->handle >= db->userTables.size() || t->longColumns != 0 || t->IndexCount() == 0 || db->synchronising ||
        t->unindexedRows.size() >= kMaxUnindexedRows ||
        (newFlags & (kCVRowTxMask | kCVRowDeleteMask | kCVRowHistoryMask)) != (kCVRowTxInserted | kCVRowHistoryUpdated)) {
        return false;
    }
    uint8_t owner = 0;
    uint16_t flags = 0;
    const uint32_t address = cvRowDirGet(t, oldRowId, &owner, &flags);
    if (address == 0 || owner != slot || (flags & kCVRowTxMask) != 0 || (flags & kCVRowDeleteMask) != kCVRowDeleted ||
        cvRowUnindexed(t, oldRowId) || cvUnindexedReplacement(t, oldRowId) != 0) {
        return false;
    }
    CVRowBuffer old(t);
    if (!old.Block() || !cvRowFetchAt(&old, oldRowId, indexDecodeCount(t), address, owner, flags)) {
        return false;
    }
    for (uint16_t k = 0; k < t->IndexCount(); ++k) {
        const CVIndexDescriptor& x = t->indexes[k];
        // Key columns stored alike build alike prefixes: the usual update, of columns outside every key, is
        // told without building them.
        if (sameKeyValues(x, old, row)) {
            continue;
        }
        uint8_t a[kCVMaxHashSize];
        uint8_t b[kCVMaxHashSize];
        bool exactA = false;
        bool exactB = false;
        const size_t na = cvBuildKeyPrefix(x, old, x.KeyCount(), a, &exactA);
        const size_t nb = cvBuildKeyPrefix(x, row, x.KeyCount(), b, &exactB);
        // Values stored apart can still be equal keys, which only prefixes that hold their whole keys tell
        // from keys that merely start alike; a prefix that does not (a text under its collation) cannot.
        if (!exactA || !exactB || na != nb || std::memcmp(a, b, na) != 0) {
            return false;
        }
    }
    return true;
}

// The row flags a version of the committing slot keeps once committed (the owner becomes 15).
uint16_t committedFlags(CVDatabase* db, CVTableDescriptor* t, uint16_t flags) {
    uint16_t nf = flags;
    if (t->flags & (kCVTableNoSync | kCVTableDownloadOnly)) {
        nf = (flags & kCVRowDeleteMask) ? kCVRowDeletedNoUpload : 0;
    } else if (db->synchronising && (flags & kCVRowTxMask) != kCVRowTxSending && (flags & kCVRowSyncCommitMask) == 0) {
        nf |= cvRowStatusPending(flags) ? kCVRowSyncCommitUpload : kCVRowSyncCommitNone;
    }
    return nf;
}

// The bytes of a version's record.
bool recordImage(CVTableDescriptor* t, uint32_t record, std::vector<uint8_t>* image) {
    CVRecordHandle h;
    const uint8_t* p = cvPagePinRead(t->rows->store, record, &h);
    if (!p) {
        return false;
    }
    image->assign(p, p + h.length);
    cvPageRelease(t->rows->store, &h);
    return true;
}

// At commit: the replacement newRowId of oldRowId, without index entries of its own, takes over oldRowId's
// directory entry (its record and flags) when the replaced version would go now anyway, so that no index entry
// changes; its own transient entry goes. False, with nothing changed, where that cannot be: the replaced version
// stays (it is still to be uploaded), a scan stands on either row, or an open cursor may hold the new row id.
// With oldImage, the replaced version's bytes are kept there, for a commit that may have to put it back.
bool takeOverReplaced(CVDatabase* db, CVTableDescriptor* t, uint32_t oldRowId, uint32_t newRowId, uint8_t slot,
                      uint16_t oldFlags, std::vector<uint8_t>* oldImage) {
    const uint16_t oldNext = committedFlags(db, t, oldFlags);
    if ((oldFlags & kCVRowDeleteMask) != kCVRowDeleted || !(oldNext & kCVRowDeleteMask) || cvRowStatusPending(oldNext)) {
        return false;
    }
    uint8_t owner = 0;
    uint16_t flags = 0;
    const uint32_t newRecord = cvRowDirGet(t, newRowId, &owner, &flags);
    if (newRecord == 0 || owner != slot || (flags & kCVRowDeleteMask) || (flags & kCVRowTxMask) != kCVRowTxInserted ||
        !cvRowUnindexed(t, newRowId) || t->longColumns != 0 || db->cursors != nullptr || cvScanOnRow(t, oldRowId) ||
        cvScanOnRow(t, newRowId)) {
        return false;
    }
    uint16_t nf = committedFlags(db, t, flags);
    nf = static_cast<uint16_t>(nf & ~kCVRowTxMask);
    const uint32_t oldRecord = cvRowDirGet(t, oldRowId, nullptr, nullptr);
    if (oldRecord == 0) {
        return true;  // damage, posted
    }
    if (oldImage && !recordImage(t, oldRecord, oldImage)) {
        return true;  // posted
    }
    // The old version goes first: the new one, made on another page while the old one stood, goes back into the
    // room it leaves, so that the page it was made on drains.
    cvPageFree(t->rows->store, oldRecord);
    const uint32_t record =
        cvRecordMoveBeside(t->rows->store, cvKindId(CVKind::kRows, t->handle), newRecord, oldRecord, t->ClusterKey());
    if (record == 0 || !cvRowDirSetAddress(t, oldRowId, record) || !cvRowDirSet(t, oldRowId, kCVOwnerCommitted, nf)) {
        return true;  // damage, posted
    }
    forgetUnindexed(t, newRowId);
    cvRowDirDelete(t, newRowId);
    return true;
}

// Undoes one logged change of the slot: an insert is removed, a marked version gets its mark back off.
void undoChange(const CVChangeEntry& e, uint8_t slot) {
    CVDatabase* db = cvCurrentDatabase();
    CVTableDescriptor* t = cvLookupTable(db, e.table);
    if (!t) {
        return;
    }
    uint8_t owner = 0;
    uint16_t flags = 0;
    if (cvRowDirGet(t, e.rowId, &owner, &flags) == 0 || owner != slot) {
        return;
    }
    if ((flags & kCVRowDeleteMask) == 0) {
        if (e.kind == kCVChangeInsert) {
            cvRowRemove(t, e.rowId);
        }
        return;
    }
    const uint16_t restored = static_cast<uint16_t>(flags & ~kCVRowDeleteMask);
    // An uncommitted insert stays its owner's until its own log entry removes it.
    const uint8_t newOwner = (restored & kCVRowTxMask) == kCVRowTxInserted ? slot : kCVOwnerCommitted;
    cvRowDirSet(t, e.rowId, newOwner, restored);
    // Live again, the version is reached through its own entries; its replacement goes with its own log entry.
    if (!t->unindexedReplacements.empty()) {
        t->unindexedReplacements.erase(e.rowId);
    }
}

bool flushDue(CVDatabase* db) {
    const uint32_t t = db->commitFlushTimeout;
    const uint32_t c = db->commitFlushCount;
    const uint32_t elapsed = cvClockMillis() - db->lastFlushMillis;  // modulo 2^32
    if (t == 0 && c == 0) {
        return true;
    }
    if (c == 0) {
        return elapsed >= t;
    }
    return static_cast<uint32_t>(db->commitsSinceFlush) + 1 >= c || (t != 0 && elapsed >= t);
}

// What undoes a commit whose checkpoint fails, kept while the checkpoint is written. Only the versions the
// transaction marked (updated or deleted) are listed, in 8 bytes each, with the flags they had before the
// commit (their owner was the slot); the versions it inserted are found through the change log. The bytes of a
// version the commit removed, or whose replacement took its place, are kept in one buffer.
struct MarkedVersion {
    uint32_t rowId;
    uint16_t table;
    uint16_t flags;
};

struct KeptImage {
    enum Kind : uint8_t { kTakenOver, kRemoved };
    size_t marked;  // index into CommitUndo::marked
    size_t offset;  // into CommitUndo::bytes
    uint32_t length;
    Kind kind;
};

struct CommitUndo {
    std::vector<MarkedVersion> marked;
    std::vector<KeptImage> images;  // in the order of the versions they belong to
    std::vector<uint8_t> bytes;

    void Mark(const CVChangeEntry& e, uint16_t flags) { marked.push_back({e.rowId, e.table, flags}); }
    void Keep(KeptImage::Kind kind, const std::vector<uint8_t>& image) {
        images.push_back({marked.size() - 1, bytes.size(), static_cast<uint32_t>(image.size()), kind});
        bytes.insert(bytes.end(), image.begin(), image.end());
    }
};

// Stores a removed version again, committed as before the commit that removed it, under a new row id with its
// index entries. Its uncommitted insert, which the rollback removes anyway, is not.
void restoreRemoved(CVTableDescriptor* t, const MarkedVersion& v, const uint8_t* image, uint32_t length) {
    const uint16_t flags = static_cast<uint16_t>(v.flags & ~kCVRowDeleteMask);
    if ((flags & kCVRowTxMask) == kCVRowTxInserted) {
        return;
    }
    CVRecordHandle h;
    const uint32_t record = cvAllocateRowRecord(t->rows->store, *t, length, &h, 0);
    if (!record) {
        return;  // posted
    }
    std::memcpy(h.data, image, length);
    cvPageRelease(t->rows->store, &h);
    const uint32_t rowId = cvRowDirInsert(t, record, kCVOwnerCommitted, flags);
    CVRowBuffer row(t);
    if (!rowId || !row.Block() || !cvRowFetch(&row, rowId, indexDecodeCount(t))) {
        return;  // posted
    }
    for (uint16_t k = 0; k < t->IndexCount(); ++k) {
        // The entries it had before the commit: its keys are no other version's.
        if (!cvIndexInsertUnchecked(t, k, rowId, row)) {
            return;
        }
    }
}

// Puts a replaced version's bytes back in its row's place, which its replacement took over.
void restoreReplaced(CVTableDescriptor* t, uint32_t rowId, const uint8_t* image, uint32_t length) {
    const uint32_t current = cvRowDirGet(t, rowId, nullptr, nullptr);
    CVRecordHandle h;
    const uint32_t record = current ? cvAllocateRowRecord(t->rows->store, *t, length, &h, current) : 0;
    if (!record) {
        return;  // posted
    }
    std::memcpy(h.data, image, length);
    cvPageRelease(t->rows->store, &h);
    if (cvRowDirSetAddress(t, rowId, record)) {
        cvPageFree(t->rows->store, current);
    }
    if (t->rows->rowCache) {
        t->rows->rowCache->Remove(t->handle, rowId);
    }
}

// Marks one logged version of the slot committed. With `undo`, the commit can still be undone: the state
// before of a version it marked is kept, with the bytes of a version it removes or whose replacement takes over
// its place (a version with long values, whose references the removal drops, becomes dead instead: invisible to
// all, removed by the purge after the checkpoint or the recovery at open).
void commitVisitor(CVDatabase* db, const CVChangeEntry& e, uint8_t slot, CommitUndo* undo) {
    CVTableDescriptor* t = cvLookupTable(db, e.table);
    if (!t) {
        return;
    }
    uint8_t owner = 0;
    uint16_t flags = 0;
    if (cvRowDirGet(t, e.rowId, &owner, &flags) == 0 || owner != slot) {
        return;
    }
    // A replacement without index entries of its own (the update changed no key) takes over the replaced
    // row's place, or gets its entries when the replaced version stays.
    if (const uint32_t next = cvUnindexedReplacement(t, e.rowId)) {
        std::vector<uint8_t> image;
        if (takeOverReplaced(db, t, e.rowId, next, slot, flags, undo ? &image : nullptr)) {
            if (undo && !image.empty()) {
                undo->Mark(e, flags);
                undo->Keep(KeptImage::kTakenOver, image);
            }
            return;
        }
        if (cvRowUnindexed(t, next) && !addUnindexedEntries(t, next)) {
            return;  // the error is posted
        }
        t->unindexedReplacements.erase(e.rowId);
    }
    uint16_t nf = committedFlags(db, t, flags);
    if ((nf & kCVRowDeleteMask) && !cvRowStatusPending(nf)) {
        if (!undo) {
            cvRowRemove(t, e.rowId);
            return;
        }
        std::vector<uint8_t> image;
        if (t->longColumns == 0 && recordImage(t, cvRowDirGet(t, e.rowId, nullptr, nullptr), &image)) {
            cvRowRemove(t, e.rowId);
            undo->Mark(e, flags);
            if (cvRowDirGet(t, e.rowId, nullptr, nullptr) == 0) {
                undo->Keep(KeptImage::kRemoved, image);
            }
            return;
        }
        nf = kCVRowDeletedNoUpload;
    }
    if ((nf & kCVRowTxMask) == kCVRowTxInserted) {
        nf = static_cast<uint16_t>(nf & ~kCVRowTxMask);
    }
    // A live version the transaction inserted needs nothing: the undo removes it by its log entry.
    if (undo && (flags & kCVRowDeleteMask)) {
        undo->Mark(e, flags);
    }
    cvRowDirSet(t, e.rowId, kCVOwnerCommitted, nf);
}

// Undoes a commit whose checkpoint failed: its versions get their marks of before back, then the transaction
// is rolled back, so that neither this connection nor another sees its changes, nor does a later checkpoint
// write them. The error of the checkpoint stays. What it puts back may need pages the file has no room for:
// they take places beyond the file's end, which the file reaches when they are written (cvStoreDeferGrowth). A
// failure of the undo itself fails the database, as one of the commit's marking does: the file keeps the last
// durable checkpoint.
void undoFailedCommit(CVDatabase* db, CVTransactionEntry* tx, const CommitUndo& undo, uint8_t slot) {
    if (db->failureRecorded) {
        return;  // a damaged database takes no more writes; its recovery at open undoes the slot's versions
    }
    cvErrorSave();
    cvDbRecoveryEnter();
    cvStoreDeferGrowth(db->store.get(), true);
    size_t image = undo.images.size();
    for (size_t i = undo.marked.size(); i-- > 0;) {
        const MarkedVersion& v = undo.marked[i];
        const KeptImage* kept = image > 0 && undo.images[image - 1].marked == i ? &undo.images[--image] : nullptr;
        CVTableDescriptor* t = cvLookupTable(db, v.table);
        if (!t || (kept && kept->kind == KeptImage::kRemoved)) {
            continue;
        }
        if (kept) {
            restoreReplaced(t, v.rowId, undo.bytes.data() + kept->offset, kept->length);
        }
        cvRowDirSet(t, v.rowId, slot, v.flags);
    }
    // The versions the commit inserted and left live are committed now: the slot's again, so that the
    // rollback removes them.
    for (const CVChangeEntry& e : tx->log) {
        CVTableDescriptor* t = e.kind == kCVChangeInsert ? cvLookupTable(db, e.table) : nullptr;
        uint8_t owner = 0;
        uint16_t flags = 0;
        if (t && cvRowDirGet(t, e.rowId, &owner, &flags) != 0 && owner == kCVOwnerCommitted &&
            (flags & kCVRowDeleteMask) == 0) {
            cvRowDirSet(t, e.rowId, slot, static_cast<uint16_t>(flags | kCVRowTxInserted));
        }
    }
    for (size_t i = tx->log.size(); i-- > 0;) {
        undoChange(tx->log[i], slot);
    }
    // Removed versions come back once the rollback took the versions that replaced them, and their keys, away.
    for (const KeptImage& kept : undo.images) {
        const MarkedVersion& v = undo.marked[kept.marked];
        CVTableDescriptor* t = cvLookupTable(db, v.table);
        if (t && kept.kind == KeptImage::kRemoved) {
            restoreRemoved(t, v, undo.bytes.data() + kept.offset, kept.length);
        }
    }
    cvStoreDeferGrowth(db->store.get(), false);
    cvDbRecoveryLeave();
    cvErrorRestore();
}

}  // namespace

void cvDbInstallRowRules(CVDatabase* db) {
    db->rows.visible = cvRowVisible;
    db->rows.storeGlobalId = cvDbStoreGlobalDatabaseId;
    cvRowDirSetDeadRowHook(deadRowHook);
}

bool cvRowVisible(uint16_t rowFlags, uint8_t ownerState) {
    const uint8_t slot = currentSlot();
    if (slot == kCVNoTransactionSlot) {
        return true;
    }
    const CVTransactionEntry* tx = cvCurrentTransactionEntry();
    const bool uncommitted = tx && (tx->flags & (kCVTxReadUncommitted | kCVTxReadUncommittedNow));
    if (uncommitted || ownerState == kCVOwnerCommitted || ownerState == slot) {
        return (rowFlags & kCVRowDeleteMask) == 0;
    }
    return (rowFlags & kCVRowTxMask) != kCVRowTxInserted;
}

bool cvRowStatusPending(uint16_t f) {
    const uint16_t tm = f & kCVRowTxMask;
    // Pending: a deleted row without history, or a live row with history; whether a delete is uploaded
    // (kCVRowDeletedNoUpload) plays no part.
    const bool deleted = (f & kCVRowDeleted) != 0;
    const bool history = (f & kCVRowHistoryMask) != 0;
    return tm == kCVRowTxSending || (f & kCVRowSyncCommitMask) == kCVRowSyncCommitUpload || deleted != history;
}

bool cvRowStatusForSlot(uint8_t ownerState, uint16_t rowFlags) {
    if (ownerState == kCVOwnerInternal) {
        return false;
    }
    if (ownerState == kCVOwnerCommitted) {
        return cvRowStatusPending(rowFlags);
    }
    return true;
}

bool cvRowImageEquals(CVTableDescriptor* t, const uint8_t* image, size_t length, uint32_t rowId) {
    const uint32_t address = cvRowDirGet(t, rowId, nullptr, nullptr);
    if (!address) {
        return false;
    }
    CVRecordHandle h;
    const uint8_t* p = cvPagePinRead(t->rows->store, address, &h);
    if (!p) {
        return false;
    }
    const size_t storedData = cvRowDataLength(t, p, h.length);
    const size_t newData = cvRowDataLength(t, image, length);
    const bool equal = storedData == newData && std::memcmp(p, image, newData) == 0;
    cvPageRelease(t->rows->store, &h);
    return equal;
}

uint32_t cvLogChange(uint8_t kind, uint16_t table, uint32_t rowId) {
    CVTransactionEntry* tx = cvCurrentTransactionEntry();
    if (!tx) {
        return 0;
    }
    tx->log.push_back({kind, table, rowId});
    tx->kinds |= static_cast<uint8_t>(1u << kind);
    return ++tx->statementEntries;
}

uint32_t cvStoreRowVersion(CVTableDescriptor* t, CVRowBuffer* row, uint32_t oldRowId, CVIndexEntryBatch* batch) {
    if (postedErrorSet()) {
        return 0;
    }
    CVDatabase* db = dbOf(t);
    if (!cvCheckTableWritable(db, t)) {
        return 0;
    }
    const size_t length = row->EncodedLength();
    // A new row is packed straight into its record; a replacement first into an image compared with the old one.
    std::vector<uint8_t> image;
    uint16_t oldFlags = 0;
    uint32_t oldRecord = 0;
    if (oldRowId) {
        image.resize(length);
        row->Encode(image.data());
        if (t->longColumns == 0 && cvRowImageEquals(t, image.data(), length, oldRowId)) {
            return oldRowId;  // nothing changes: no version, no log entry
        }
        uint8_t owner = 0;
        oldRecord = cvRowDirGet(t, oldRowId, &owner, &oldFlags);
    }
    const uint8_t slot = currentSlot();
    const bool immediate = isTempTable(t) || slot == kCVNoTransactionSlot;
    uint16_t flags = kCVRowTxInserted | kCVRowHistoryInserted;
    if (oldRowId) {
        const bool uncommittedInsert =
            (oldFlags & kCVRowTxMask) == kCVRowTxInserted && (oldFlags & kCVRowHistoryMask) != kCVRowHistoryUpdated;
        const bool deletedNoUpload = (oldFlags & kCVRowDeleteMask) == kCVRowDeletedNoUpload;
        flags = (uncommittedInsert || deletedNoUpload) ? (kCVRowTxInserted | kCVRowHistoryInserted)
                                                       : (kCVRowTxInserted | kCVRowHistoryUpdated);
    }
    uint8_t owner = slot;
    if (immediate) {
        owner = kCVOwnerCommitted;
        flags = static_cast<uint16_t>(flags & ~kCVRowTxMask);
    }
    // A new version beside the old one: the row keeps its place and the old version's room serves the next.
    CVRecordHandle h;
    const uint32_t record = cvAllocateRowRecord(t->rows->store, *t, static_cast<uint32_t>(length), &h, oldRecord);
    if (!record) {
        return 0;
    }
    if (oldRowId) {
        std::memcpy(h.data, image.data(), length);
    } else {
        row->Encode(h.data);
    }
    cvPageRelease(t->rows->store, &h);
    const uint32_t rowId = cvRowDirInsert(t, record, owner, flags);
    if (!rowId) {
        cvErrorSave();
        cvPageFree(t->rows->store, record);
        cvErrorRestore();
        return 0;
    }
    adjustLongValues(t, *row, +1);
    row->SetStatus(owner, flags);
    if (t->rows->rowCache) {
        t->rows->rowCache->StoreRow(t->handle, rowId, *row);
    }
    if (immediate) {
        const bool indexed = batch != nullptr && oldRowId == 0 && isTempTable(t)
                                 ? batch->Add(rowId, *row)
                                 : cvTableUpdateIndexes(t, rowId, flags, *row, 0);
        if (!indexed) {
            cvErrorSave();
            cvRowRemove(t, rowId);
            cvErrorRestore();
            return 0;
        }
    } else {
        cvLogChange(kCVChangeInsert, t->handle, rowId);
        if (CVTransactionEntry* tx = cvCurrentTransactionEntry()) {
            tx->pendingTable = t->handle;
        }
    }
    return rowId;
}

uint32_t cvUpdateRow(CVTableDescriptor* t, uint32_t rowId, CVRowBuffer* row) {
    if (postedErrorSet()) {
        return 0;
    }
    uint8_t owner = 0;
    uint16_t flags = 0;
    if (rowId == 0 || cvRowDirGet(t, rowId, &owner, &flags) == 0) {
        cvSetError(kCVErrNoCurrentRow);
        return 0;
    }
    if (flags & kCVRowDeleteMask) {
        cvSetError(kCVErrRowChanged);
        return 0;
    }
    const uint8_t slot = currentSlot();
    if (isTempTable(t) || slot == kCVNoTransactionSlot) {
        if (t->longColumns == 0) {
            std::vector<uint8_t> image(row->Encode(nullptr));
            row->Encode(image.data());
            if (cvRowImageEquals(t, image.data(), image.size(), rowId)) {
                return rowId;
            }
        }
        const uint32_t newId = cvStoreRowVersion(t, row, 0);
        if (newId) {
            cvRowRemove(t, rowId);
            cvTellScansMoved(t, rowId, newId);
        }
        return newId;
    }
    const uint32_t newId = cvStoreRowVersion(t, row, rowId);
    if (newId && newId != rowId) {
        cvLogChange(kCVChangeUpdate, t->handle, rowId);
        cvTellScansMoved(t, rowId, newId);
    }
    return newId;
}

bool cvDeleteRowChecked(CVTableDescriptor* t, uint32_t rowId) {
    if (postedErrorSet()) {
        return false;
    }
    CVDatabase* db = dbOf(t);
    if (!cvCheckTableWritable(db, t)) {
        return false;
    }
    uint8_t owner = 0;
    uint16_t flags = 0;
    if (rowId == 0 || cvRowDirGet(t, rowId, &owner, &flags) == 0) {
        cvSetError(kCVErrNoCurrentRow);
        return false;
    }
    if (flags & kCVRowDeleteMask) {
        cvSetError(kCVErrRowChanged);
        return false;
    }
    if (isTempTable(t) || currentSlot() == kCVNoTransactionSlot) {
        return cvRowRemove(t, rowId) || !postedErrorSet();
    }
    cvLogChange(kCVChangeDelete, t->handle, rowId);
    return true;
}

bool cvTableUpdateIndexes(CVTableDescriptor* t, uint32_t rowId, uint16_t rowFlags, const CVRowBuffer& row, int mode,
                          uint32_t replacedRowId) {
    for (uint16_t k = 0; k < t->IndexCount(); ++k) {
        if (rowFlags & kCVRowDeleteMask) {
            if (!cvIndexDelete(t, k, rowId, row)) {
                return false;
            }
            continue;
        }
        bool conflict = false;
        const bool inserted = replacedRowId != 0 ? cvIndexInsertBeside(t, k, rowId, row, replacedRowId, &conflict)
                                                 : cvIndexInsert(t, k, rowId, row, &conflict);
        if (!inserted) {
            cvErrorSave();
            for (uint16_t j = 0; j < k; ++j) {
                cvIndexDelete(t, j, rowId, row);
            }
            cvErrorRestore();
            return false;
        }
        // Re-inserting the key of a deleted row of a synchronised table uploads as an update.
        if (mode == 1 && k == 0 && conflict &&
            !(t->flags & (kCVTableNoSync | kCVTableAllSync | kCVTableDownloadOnly)) &&
            (rowFlags & kCVRowHistoryMask) == kCVRowHistoryInserted) {
            uint8_t owner = 0;
            uint16_t flags = 0;
            if (cvRowDirGet(t, rowId, &owner, &flags)) {
                cvRowDirSet(t, rowId, owner,
                            static_cast<uint16_t>((flags & ~kCVRowHistoryMask) | kCVRowHistoryUpdated));
            }
        }
    }
    return true;
}

namespace {

// The end of a statement that logged changes or failed: marks, checks or undoes them. Out of line, so that
// the statements that did neither (every fetch) end without its frame.
[[gnu::noinline]] void endLoggedStatement(CVTransactionEntry* tx, CVDatabase* db) {
    const uint8_t slot = currentSlot();
    const size_t first = tx->log.size() - std::min<size_t>(tx->statementEntries, tx->log.size());
    constexpr uint8_t kMarkKinds = (1u << kCVChangeUpdate) | (1u << kCVChangeDelete) | 0x10;
    if (!postedErrorSet() && (tx->kinds & kMarkKinds)) {
        for (size_t i = tx->log.size(); i-- > first && !postedErrorSet();) {
            const CVChangeEntry& e = tx->log[i];
            if (e.kind != kCVChangeUpdate && e.kind != kCVChangeDelete) {
                continue;
            }
            CVTableDescriptor* t = cvLookupTable(db, e.table);
            uint8_t owner = 0;
            uint16_t flags = 0;
            if (!t || cvRowDirGet(t, e.rowId, &owner, &flags) == 0) {
                continue;
            }
            // A version another connection holds (its uncommitted insert, update or delete) stays its own.
            if (owner < kCVOwnerInternal && owner != slot) {
                cvSetErrorIntCounted(kCVErrRowLocked, owner, t->name.c_str(), -1);
                break;
            }
            const uint16_t mark = (e.kind == kCVChangeDelete && (tx->flags & kCVTxDeletesNotUploaded))
                                      ? kCVRowDeletedNoUpload
                                      : kCVRowDeleted;
            cvRowDirSet(t, e.rowId, slot, static_cast<uint16_t>((flags & ~kCVRowDeleteMask) | mark));
        }
    }
    if (!postedErrorSet() && (tx->kinds & (1u << kCVChangeInsert))) {
        for (size_t i = first; i < tx->log.size() && !postedErrorSet(); ++i) {
            const CVChangeEntry& e = tx->log[i];
            if (e.kind != kCVChangeInsert) {
                continue;
            }
            CVTableDescriptor* t = cvLookupTable(db, e.table);
            uint8_t owner = 0;
            uint16_t flags = 0;
            const uint32_t address = t ? cvRowDirGet(t, e.rowId, &owner, &flags) : 0;
            if (address == 0 || owner != slot || (flags & kCVRowDeleteMask)) {
                continue;
            }
            CVRowBuffer row(t);
            if (!row.Block() || !cvRowFetchAt(&row, e.rowId, indexDecodeCount(t), address, owner, flags)) {
                break;
            }
            // An update logs its new version, then the version it replaces.
            const bool replaces = i + 1 < tx->log.size() && tx->log[i + 1].kind == kCVChangeUpdate &&
                                  tx->log[i + 1].table == e.table;
            if (replaces && sharesIndexEntries(t, db, slot, tx->log[i + 1].rowId, flags, row)) {
                // Reached through the replaced version's entries until the commit gives it that row's place.
                t->unindexedRows[e.rowId] = tx->log[i + 1].rowId;
                t->unindexedReplacements[tx->log[i + 1].rowId] = e.rowId;
                continue;
            }
            cvTableUpdateIndexes(t, e.rowId, flags, row, 1, replaces ? tx->log[i + 1].rowId : 0);
        }
    }
    if (auto check = cvDbHooks().statementChange; check && !postedErrorSet()) {
        for (size_t i = first; i < tx->log.size() && !postedErrorSet(); ++i) {
            const CVChangeEntry e = tx->log[i];  // the hook may read rows, never log
            CVTableDescriptor* t = cvLookupTable(db, e.table);
            if (t && e.table < db->userTables.size() && !check(t, e.kind, e.rowId)) {
                break;  // the error it posted undoes the statement below
            }
        }
    }
    if (postedErrorSet() && !db->failureRecorded) {
        cvErrorSave();
        for (size_t i = tx->log.size(); i-- > first;) {
            undoChange(tx->log[i], slot);
        }
        tx->log.resize(first);
        cvErrorRestore();
    }
    tx->statementEntries = 0;
    tx->kinds = 0;
}

}  // namespace

void cvEndStatement() {
    CVTransactionEntry* tx = cvCurrentTransactionEntry();
    if (!tx) {
        return;  // also without a database
    }
    // A statement that logged nothing and failed nothing (every query) has nothing to mark, check or undo.
    if (tx->statementEntries == 0 && !postedErrorSet()) {
        tx->kinds = 0;
        return;
    }
    endLoggedStatement(tx, cvCurrentDatabase());
}

int32_t cvCommitNoEvent(bool flush) {
    CVTransactionEntry* tx = cvCurrentTransactionEntry();
    CVDatabase* db = cvCurrentDatabase();
    if (!tx || !db) {
        return cvCurrentSqlCode();
    }
    if (postedErrorSet()) {
        return cvCurrentSqlCode();
    }
    if (auto check = cvDbHooks().commitCheck; check && !tx->log.empty() && !check()) {
        return cvCurrentSqlCode() < 0 ? cvCurrentSqlCode() : kCVErrNotPermitted;
    }
    const uint8_t slot = currentSlot();
    const bool logged = !tx->log.empty();
    bool doFlush = false;
    if (flush) {
        if (tx->flags & kCVTxFlushEveryCommit) {
            doFlush = true;
        } else if (tx->flags & kCVTxFlushByPolicy) {
            doFlush = flushDue(db);
        }
    }
    // A commit that checkpoints can fail for the file (no room): until its checkpoint is written it keeps what
    // undoes it, and it removes the versions it ends only after.
    const bool checkpoints = doFlush && db->schemaLoadMode != 1;
    CommitUndo undo;
    if (checkpoints && logged) {
        cvPurgeCommittedRows();  // the dead versions of earlier commits go with this checkpoint
    }
    cvDbRecoveryEnter();
    for (size_t i = tx->log.size(); i-- > 0;) {
        commitVisitor(db, tx->log[i], slot, checkpoints && logged ? &undo : nullptr);
    }
    cvDbRecoveryLeave();
    if (!checkpoints || !logged) {
        tx->log.clear();
        cvPurgeCommittedRows();
    }
    tx->statementEntries = 0;
    tx->kinds = 0;
    // A transaction that changed nothing, over a store that holds nothing newer than its last checkpoint
    // (a reader's commit), is durable already: a checkpoint would write the same map and header again.
    if (doFlush && !logged && db->schemaLoadMode == 0 && db->store && !postedErrorSet() &&
        !cvStoreChangedSinceCheckpoint(db->store.get())) {
        db->lastFlushMillis = cvClockMillis();
        db->commitsSinceFlush = 0;
    } else if (checkpoints) {
        const bool written = !postedErrorSet() && cvCheckpoint(db, db->schemaLoadMode == 2);
        if (written) {
            db->lastFlushMillis = cvClockMillis();
            db->commitsSinceFlush = 0;
            cvPurgeCommittedRows();
        } else if (logged) {
            undoFailedCommit(db, tx, undo, slot);
        }
        tx->log.clear();
    } else {
        ++db->commitsSinceFlush;
    }
    return cvCurrentSqlCode() < 0 ? cvCurrentSqlCode() : 0;
}

int32_t cvCommit() {
    CVDatabase* db = cvCurrentTransactionEntry() ? cvCurrentDatabase() : nullptr;
    const int32_t code = cvCommitNoEvent(true);
    if (code == 0 && db && cvDbHooks().committed) {
        cvDbHooks().committed(db);
    }
    return code;
}

void cvRollback() {
    CVTransactionEntry* tx = cvCurrentTransactionEntry();
    if (!tx) {
        return;
    }
    const uint8_t slot = currentSlot();
    const bool failed = postedErrorSet();
    if (failed) {
        cvErrorSave();
    }
    for (size_t i = tx->log.size(); i-- > 0;) {
        undoChange(tx->log[i], slot);
    }
    tx->log.clear();
    tx->statementEntries = 0;
    tx->kinds = 0;
    cvPurgeCommittedRows();
    if (failed) {
        cvErrorRestore();
    }
}

bool cvRowRemove(CVTableDescriptor* t, uint32_t rowId) {
    // A replacement reached through this row's entries gets its own before they go.
    if (const uint32_t next = cvUnindexedReplacement(t, rowId)) {
        t->unindexedReplacements.erase(rowId);
        if (cvRowUnindexed(t, next) && !addUnindexedEntries(t, next)) {
            return false;
        }
    }
    if (cvScanOnRow(t, rowId)) {
        // The scan still needs the row's place: it becomes dead and the purge removes it later.
        cvRowDirSet(t, rowId, kCVOwnerCommitted, kCVRowDeletedNoUpload);
        return false;
    }
    CVRowBuffer row(t);
    if (!row.Block()) {
        return false;
    }
    if (!cvRowFetch(&row, rowId, indexDecodeCount(t))) {
        return false;
    }
    if (cvRowUnindexed(t, rowId)) {
        forgetUnindexed(t, rowId);  // it has no entries to remove
    } else {
        for (uint16_t k = 0; k < t->IndexCount(); ++k) {
            cvIndexDelete(t, k, rowId, row);
        }
    }
    adjustLongValues(t, row, -1);
    const uint32_t address = cvRowDirDelete(t, rowId);
    if (address) {
        cvPageFree(t->rows->store, address);
    }
    if (t->rows->rowCache) {
        t->rows->rowCache->Remove(t->handle, rowId);
    }
    return address != 0;
}

void cvPurgeCommittedRows() {
    CVDatabase* db = cvCurrentDatabase();
    if (!db || db->failureRecorded) {
        return;
    }
    std::vector<std::pair<uint16_t, uint32_t>> list;
    list.swap(db->purgeList);
    if (db->purgeOverflow) {
        db->purgeOverflow = false;
        list.clear();
        for (uint16_t h = cvFirstTableHandle(db); h != kCVNoTable; h = cvNextTableHandle(db, h)) {
            CVTableDescriptor* t = cvLookupTable(db, h);
            CVRowDirCursor c;
            if (!cvRowDirOpen(t, &c, true)) {
                continue;
            }
            uint32_t rowId = 0, address = 0;
            uint16_t state = 0;
            while (cvRowDirNext(&c, &rowId, &address, &state)) {
                if (isDead(state & 0xF, state >> 4)) {
                    list.emplace_back(h, rowId);
                }
            }
            cvRowDirRelease(&c);
        }
    }
    for (const auto& [handle, rowId] : list) {
        CVTableDescriptor* t = cvLookupTable(db, handle);
        uint8_t owner = 0;
        uint16_t flags = 0;
        if (!t || cvRowDirGet(t, rowId, &owner, &flags) == 0 || !isDead(owner, flags)) {
            continue;
        }
        if (cvScanOnRow(t, rowId)) {
            db->purgeList.emplace_back(handle, rowId);
            continue;
        }
        if (!cvRowRemove(t, rowId) && postedErrorSet()) {
            db->purgeOverflow = true;
            break;
        }
    }
}

bool cvDbAddUnindexedEntries(CVDatabase* db, uint16_t tableHandle) {
    for (auto& owned : db->userTables) {
        CVTableDescriptor* t = owned.get();
        if (!t || (tableHandle != kCVNoTable && t->handle != tableHandle)) {
            continue;
        }
        while (!t->unindexedRows.empty()) {
            if (!addUnindexedEntries(t, t->unindexedRows.begin()->first)) {
                return false;
            }
        }
    }
    return !postedErrorSet();
}

void cvPromotePendingTableHandle() {
    if (CVTransactionEntry* tx = cvCurrentTransactionEntry()) {
        tx->keptTable = tx->pendingTable;
        tx->pendingTable = kCVNoTable;
    }
}

namespace {

struct ChangedRow {
    uint32_t rowId;
    uint8_t owner;
    uint16_t flags;
};

std::vector<ChangedRow> changedRows(CVTableDescriptor* t) {
    std::vector<ChangedRow> rows;
    CVRowDirCursor c;
    if (!cvRowDirOpen(t, &c, true)) {
        return rows;
    }
    uint32_t rowId = 0, address = 0;
    uint16_t state = 0;
    while (cvRowDirNext(&c, &rowId, &address, &state)) {
        rows.push_back({rowId, static_cast<uint8_t>(state & 0xF), static_cast<uint16_t>(state >> 4)});
    }
    cvRowDirRelease(&c);
    return rows;
}

}  // namespace

bool cvDbCommitInternalRows(CVDatabase* db) {
    for (uint16_t h = cvFirstTableHandle(db); h != kCVNoTable && !postedErrorSet(); h = cvNextTableHandle(db, h)) {
        CVTableDescriptor* t = cvLookupTable(db, h);
        for (const ChangedRow& r : changedRows(t)) {
            if (r.owner == kCVOwnerInternal) {
                cvRowDirSet(t, r.rowId, kCVOwnerCommitted, (r.flags & kCVRowDeleteMask) ? kCVRowDeletedNoUpload : 0);
            }
        }
        if (cvStoreProperty(db->store.get(), CVStoreProperty::kCheckpointWorthwhile)) {
            cvCheckpoint(db);
        }
    }
    return !postedErrorSet();
}

bool cvDbRollbackInternalRows(CVDatabase* db, bool checkpointBetweenTables, void (*betweenTables)()) {
    for (uint16_t h = 0; h < db->userTables.size() && !postedErrorSet(); ++h) {
        CVTableDescriptor* t = db->userTables[h].get();
        bool changed = false;
        for (const ChangedRow& r : changedRows(t)) {
            if (r.owner != kCVOwnerInternal) {
                continue;
            }
            changed = true;
            // A version the download stored goes; a version it marked gets its mark off.
            if ((r.flags & kCVRowTxMask) == kCVRowTxInserted) {
                cvRowRemove(t, r.rowId);
            } else {
                cvRowDirSet(t, r.rowId, kCVOwnerCommitted, static_cast<uint16_t>(r.flags & ~kCVRowDeleteMask));
            }
        }
        if (changed && checkpointBetweenTables && !postedErrorSet()) {
            cvCheckpoint(db);
        }
        if (betweenTables) {
            betweenTables();
        }
    }
    return !postedErrorSet();
}

bool cvDbRecoverRows(CVDatabase* db) {
    for (uint16_t h = cvFirstTableHandle(db); h != kCVNoTable && !postedErrorSet(); h = cvNextTableHandle(db, h)) {
        CVTableDescriptor* t = cvLookupTable(db, h);
        for (const ChangedRow& r : changedRows(t)) {
            uint16_t nf = static_cast<uint16_t>(r.flags & ~kCVRowSyncCommitMask);
            if (!db->uploadUnknown && (nf & kCVRowTxMask) == kCVRowTxSending) {
                nf = static_cast<uint16_t>(nf & ~kCVRowTxMask);
            }
            if (r.owner == kCVOwnerCommitted) {
                if ((nf & kCVRowDeleteMask) && !cvRowStatusPending(nf)) {
                    cvRowRemove(t, r.rowId);
                } else if (nf != r.flags) {
                    cvRowDirSet(t, r.rowId, kCVOwnerCommitted, nf);
                }
                continue;
            }
            // Connection-owned: an uncommitted insert goes (even when it was later marked); a committed
            // version marked by the lost transaction gets its mark off.
            if ((nf & kCVRowTxMask) == kCVRowTxInserted) {
                cvRowRemove(t, r.rowId);
            } else {
                cvRowDirSet(t, r.rowId, kCVOwnerCommitted, static_cast<uint16_t>(nf & ~kCVRowDeleteMask));
            }
        }
        if (!postedErrorSet() && cvStoreProperty(db->store.get(), CVStoreProperty::kCheckpointWorthwhile)) {
            cvCheckpoint(db);
        }
    }
    return !postedErrorSet();
}

bool cvRewriteTempRowInPlace(CVTableDescriptor* t, uint32_t rowId, CVRowBuffer* row, uint32_t* record) {
    if (postedErrorSet() || !isTempTable(t) || t->longColumns != 0) {
        return false;
    }
    const uint32_t address = record != nullptr && *record != 0 ? *record : cvRowDirGet(t, rowId, nullptr, nullptr);
    if (!address) {
        return false;
    }
    if (record != nullptr) {
        *record = address;
    }
    // Packed straight into the record: a group row is rewritten once per input row.
    const size_t length = row->EncodedLength();
    CVRecordHandle h;
    uint8_t* p = cvPagePinWrite(t->rows->store, address, &h);
    if (!p) {
        return false;
    }
    const bool fits = h.length == length;
    if (fits) {
        row->Encode(p);
    }
    cvPageRelease(t->rows->store, &h);
    if (fits && t->rows->rowCache) {
        t->rows->rowCache->StoreRow(t->handle, rowId, *row);
    }
    return fits;
}
