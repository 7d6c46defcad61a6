/*
 * Keeps a database's cursors and the temporary storage that statements leave behind: long values,
 * temporary table ids and temporary tables. Cursors hang in a linked list for searching, while a
 * vector in the database owns them. Temporary long values are recorded under an owner number, and
 * destroying the cursor or freeing the table id with that number releases them. A released
 * temporary table can leave its emptied first index in a small reuse list, from which a later
 * table with the same prefix size starts. Most functions work on the current database or
 * transaction, so the right one must be current when they are called.
 */
#include "engine/core/db/CVCursor.h"

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVDbHooks.h"
#include "engine/core/db/CVTableScan.h"
#include "engine/core/storage/CVLongValue.h"
#include "engine/core/tables/CVBTree.h"
#include "engine/core/tables/CVRowCache.h"
#include "engine/core/tables/CVRowDirectory.h"

namespace {

using TempValue = CVDatabase::TempValue;

std::vector<TempValue>& tempValues(CVDatabase* db) {
    return db->tempValues;
}
std::vector<std::unique_ptr<CVCursor>>& ownedCursors(CVDatabase* db) {
    return db->ownedCursors;
}

// Builds the 8-byte reference from the record number alone; the second half stays zero.
void releaseValue(CVDatabase* db, const TempValue& v) {
    uint8_t ref[8];
    cvPut32(ref, v.first);
    cvPut32(ref + 4, 0);
    (void)cvLongValueRelease(db->store.get(), v.handle, ref);  // a failure is posted
}

}  // namespace

// Numbers the bits from 1, starting at the lowest bit of the last byte, and leaves 0 to mean full.
// With 8 bytes, an empty map gives 1; once byte 7 is full, bit 0 of byte 6 gives 8 * (8 - 1 - 6) +
// 0 + 1 = 9.
unsigned cvBitmapAllocFromEnd(uint8_t* bitmap, size_t size) {
    for (size_t i = size; i-- > 0;) {
        if (bitmap[i] == 0xFF) {
            continue;
        }
        for (unsigned bit = 0; bit < 8; ++bit) {
            if (!(bitmap[i] & (1u << bit))) {
                bitmap[i] = static_cast<uint8_t>(bitmap[i] | (1u << bit));
                return static_cast<unsigned>(8 * (size - 1 - i) + bit + 1);
            }
        }
    }
    return 0;
}

// The inverse numbering: for 9 in 8 bytes, the byte is 7 - 8 / 8 = 6 and the bit 8 % 8 = 0.
// Numbers outside the map are ignored, including the 0 of a failed allocation.
void cvBitmapClearFromEnd(uint8_t* bitmap, size_t size, unsigned n) {
    if (n == 0 || n > 8 * size) {
        return;
    }
    const size_t byte = size - 1 - (n - 1) / 8;
    bitmap[byte] = static_cast<uint8_t>(bitmap[byte] & ~(1u << ((n - 1) % 8)));
}

// The returned pointer belongs to the database and stays valid until Destroy; growth of the owning
// vector moves only the unique_ptrs. The state comes zeroed at the requested size.
CVCursor* CVCursor::Create(size_t stateSize, uint8_t connectionSlot) {
    CVDatabase* db = cvCurrentDatabase();
    if (!db) {
        cvSetError(kCVErrConnectionNotFound);
        return nullptr;
    }
    if (cvCursorCount(db, connectionSlot) >= kCVMaxCursorsPerConnection) {
        cvSetError(kCVErrTooManyCursors);
        return nullptr;
    }
    // The counter belongs to the whole database and wraps to 1 after kCVMaxCursorId, so 0 is never
    // an id. A number is skipped only if this connection has a cursor with it. The search ends
    // because the limit above bounds the ids in use, provided that limit is below kCVMaxCursorId.
    for (;;) {
        db->cursorCounter = static_cast<uint16_t>(db->cursorCounter >= kCVMaxCursorId ? 1 : db->cursorCounter + 1);
        bool used = false;
        for (CVCursor* c = db->cursors; c; c = c->next) {
            used = used || (c->connectionSlot == connectionSlot && c->id == db->cursorCounter);
        }
        if (!used) {
            break;
        }
    }
    // Moving the spare out leaves the pointer null, so one creation uses it and the next allocates
    // until another cursor is destroyed.
    std::unique_ptr<CVCursor> cursor =
        db->spareCursor != nullptr ? std::move(db->spareCursor) : std::make_unique<CVCursor>();
    cursor->connectionSlot = connectionSlot;
    cursor->id = db->cursorCounter;
    cursor->state.assign(stateSize, 0);
    cursor->next = db->cursors;
    db->cursors = cursor.get();
    ownedCursors(db).push_back(std::move(cursor));
    return db->cursors;
}

// Releases what is recorded under the id, unlinks the cursor, then recycles or frees it. The id
// and next are needed for the first two steps, so the reset has to come last. Without a current
// database nothing happens.
void CVCursor::Destroy() {
    CVDatabase* db = cvCurrentDatabase();
    if (!db) {
        return;
    }
    cvTempPageMapReleaseOwner(db, id);
    // Walks the links rather than the cursors, so removing the head needs no special case.
    for (CVCursor** link = &db->cursors; *link; link = &(*link)->next) {
        if (*link == this) {
            *link = next;
            break;
        }
    }
    auto& owned = ownedCursors(db);
    for (auto it = owned.begin(); it != owned.end(); ++it) {
        if (it->get() == this) {
            if (db->spareCursor == nullptr) {
                // Every member back to its initial value; only the state's storage is kept.
                std::vector<uint8_t> storage = std::move(state);
                // Clearing keeps the capacity, so the next Create can fill its state without a new
                // allocation when the size fits.
                storage.clear();
                *this = CVCursor{};
                state = std::move(storage);
                db->spareCursor = std::move(*it);
            }
            // If a spare already existed, this frees the cursor whose method is running; no member
            // may be touched after it.
            owned.erase(it);  // destroys this unless it became the spare
            return;
        }
    }
}

// The cursor may be gone after Destroy; found is a parameter and can still be read. The missing
// row is posted last, after the statement has ended.
void CVCursor::Close(bool found) {
    cvEndStatement();
    Destroy();
    if (!found) {
        cvSetError(kCVSqlNoRow);
    }
}

// A hit clears the no-row flag. A miss only posts kCVSqlNoRow and leaves the flags as they are.
void CVCursor::SetFound(bool found) {
    if (found) {
        flags = static_cast<uint8_t>(flags & ~kCVCursorNoRow);
    } else {
        cvSetError(kCVSqlNoRow);
    }
}

bool CVCursor::CheckCurrentRow() const {
    if ((flags & kCVCursorNoRow) && !(flags & kCVCursorKeepNoRow)) {
        cvSetError(kCVErrNoCurrentRow);
        return false;
    }
    return true;
}

// Starts counting again from the start of a scan in direction dir. Backward is stored as 255, and
// 0 counts as forward.
void CVCursor::ResetSkipCache(int dir) {
    count = 0;
    direction = dir < 0 ? 255 : 1;
    flags = static_cast<uint8_t>(flags & ~kCVCursorPositionInvalid);
}

// Records a move of n rows: along the stored direction the count grows, against it the count
// shrinks. In the second case n must not exceed count.
void CVCursor::AdjustSkipCache(int dir, uint32_t n) {
    const uint8_t d = dir < 0 ? 255 : 1;
    count = d == direction ? count + n : count - n;
    flags = static_cast<uint8_t>(flags & ~kCVCursorRowChanged);
}

// Turns a skip of n rows from the start into the shorter move from the current position. With
// count 10 in the same direction, n = 12 becomes 2 further on, and n = 7 becomes 3 back with dir
// reversed. For n = 4, not above 10 / 2, the cache is reset and false tells the caller to start
// over with n unchanged.
bool CVCursor::UseSkipCache(uint32_t* n, int* dir) {
    const uint8_t d = *dir < 0 ? 255 : 1;
    if (count && d == direction && !(flags & kCVCursorPositionInvalid)) {
        if (*n >= count) {
            *n -= count;
            return true;
        }
        if (*n > count / 2) {
            *n = count - *n;
            *dir = -*dir;
            return true;
        }
    }
    ResetSkipCache(*dir);
    return false;
}

CVCursor* cvCursorCreate(size_t stateSize) {
    if (!cvCurrentTransactionEntry()) {
        cvSetError(kCVErrConnectionNotFound);
        return nullptr;
    }
    return CVCursor::Create(stateSize, cvCurrent().connectionSlot);
}

size_t cvCursorCount(CVDatabase* db, uint8_t connectionSlot) {
    size_t n = 0;
    for (CVCursor* c = db->cursors; c; c = c->next) {
        n += c->connectionSlot == connectionSlot;
    }
    return n;
}

void cvDestroyConnectionCursors(CVDatabase* db, uint8_t connectionSlot) {
    for (CVCursor* c = db->cursors; c;) {
        // Read before Destroy, which unlinks the cursor and then resets or frees it.
        CVCursor* next = c->next;
        if (c->connectionSlot == connectionSlot) {
            c->Destroy();
        }
        c = next;
    }
}

// Each transaction slot has its own range of 64 ids above 0xF000: slot 2 with n = 1 gives 0xF000 +
// 128 + 1 = 0xF081. A full bitmap and a missing transaction post the same error.
uint16_t cvTempTableIdAlloc() {
    CVTransactionEntry* tx = cvCurrentTransactionEntry();
    const uint8_t slot = cvCurrent().transactionSlot;
    const unsigned n = tx ? cvBitmapAllocFromEnd(tx->tempBitmap, sizeof tx->tempBitmap) : 0;
    if (n == 0) {
        cvSetError(kCVErrTooManyCursors);
        return kCVNoTable;
    }
    return static_cast<uint16_t>(0xF000 + 64 * slot + n);
}

void cvTempTableIdFree(uint16_t id) {
    CVTransactionEntry* tx = cvCurrentTransactionEntry();
    if (!tx || id <= 0xF000) {
        return;
    }
    // Undoes the numbering of cvTempTableIdAlloc. Subtracting 1 before the modulo keeps the last
    // id of a range in it: 0xF040 gives 63 % 64 + 1 = 64, not 0. The bit is cleared in the current
    // transaction's map, so the transaction that allocated the id must be current.
    cvBitmapClearFromEnd(tx->tempBitmap, sizeof tx->tempBitmap, (id - 0xF000 - 1u) % 64 + 1);
    if (CVDatabase* db = cvCurrentDatabase()) {
        cvTempPageMapReleaseOwner(db, id);
    }
}

void cvTempPageMapAdd(CVDatabase* db, uint32_t firstRecord, uint16_t owner, uint16_t objectHandle) {
    // Values without an owner number, a handle below 0x8000 or a first record are silently not
    // recorded.
    if (owner == 0xFFFF || objectHandle >= 0x8000 || firstRecord == 0) {
        return;
    }
    tempValues(db).push_back({firstRecord, objectHandle, owner});
}

void cvTempPageMapReleaseOwner(CVDatabase* db, uint16_t owner) {
    auto& values = tempValues(db);
    if (values.empty()) {
        return;
    }
    // An error already posted is set aside during the release and put back afterwards, so cleanup
    // after a failed statement still reports the original failure. Codes of 0 and above are not
    // saved.
    const bool failed = cvCurrentSqlCode() < 0;
    if (failed) {
        cvErrorSave();
    }
    std::vector<TempValue> keep;
    for (const TempValue& v : values) {
        if (v.owner == owner) {
            releaseValue(db, v);
        } else {
            keep.push_back(v);
        }
    }
    values.swap(keep);
    if (failed) {
        cvErrorRestore();
    }
}

void cvTempPageMapReleaseAll(CVDatabase* db) {
    auto& values = tempValues(db);
    for (const TempValue& v : values) {
        releaseValue(db, v);
    }
    values.clear();
}

// Takes the value off the list as well as finding it, so a later release by owner no longer frees
// it. The caller has to see to the value from then on.
bool cvTempPageMapFind(CVDatabase* db, uint32_t firstRecord) {
    auto& values = tempValues(db);
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it->first == firstRecord) {
            values.erase(it);
            return true;
        }
    }
    return false;
}

size_t cvTempPageMapCount(CVDatabase* db) {
    return tempValues(db).size();
}

// True does not mean that a tree was found, only that nothing failed; the caller tells by
// kCVIndexReused whether the first index still needs a header record.
bool cvDbReuseTempStorage(CVDatabase* db, CVTableDescriptor* t) {
    CVIndexDescriptor& x = t->indexes[0];
    for (auto& slot : db->tempStorageReuse) {
        // Only a tree of the same prefix size: every page read checks it.
        if (slot.headerRecord == 0 || slot.hashSize != x.hashSize) {
            continue;
        }
        x.headerRecord = slot.headerRecord;
        x.root = slot.root;
        // These flags describe the root and last key the descriptor had before; they do not hold
        // for the tree taken over.
        x.flags &= static_cast<uint16_t>(~(kCVIndexRootUnread | kCVIndexRootChanged | kCVIndexLastKeyKnown));
        x.flags |= kCVIndexReused;
        // Emptied before the truncation, so the tree has a single owner even if that step fails.
        slot = CVDatabase::TempStorage{};
        // Rewrites the root as an empty leaf of this table and records it in the header record.
        if (x.root != kCVNoPage && !cvIndexTruncate(t, 0)) {
            return false;
        }
        return true;
    }
    return true;
}

void cvDbFreeTempStorageReuse(CVDatabase* db) {
    for (auto& slot : db->tempStorageReuse) {
        // After a recorded failure, or without a store, the pages are left alone and only the list
        // is cleared.
        if (slot.headerRecord && !db->failureRecorded && db->store) {
            if (slot.root != kCVNoPage) {
                cvPageDrop(db->store.get(), slot.root);
            }
            cvPageFree(db->store.get(), slot.headerRecord);
        }
        slot = CVDatabase::TempStorage{};
    }
}

// Takes the first free slot, whose index also fixes the handle. The table is owned here from the
// call on: on failure it is freed and kCVNoTable returned, as it is when all slots are taken.
uint16_t cvDbAddTempTable(CVDatabase* db, std::unique_ptr<CVTableDescriptor> table) {
    for (int i = 0; i < kCVTempTableSlots; ++i) {
        if (db->tempTables[i]) {
            continue;
        }
        cvRowDirInitHeader(table->DirHeader());
        if (!cvTableFinishDescriptor(table.get())) {
            return kCVNoTable;
        }
        CVTableDescriptor* t = table.get();
        t->handle = static_cast<uint16_t>(kCVTempHandleBase + i);
        t->rows = &db->rows;
        for (auto& x : t->indexes) {
            x.tableHandle = t->handle;
        }
        // The pooled blocks were made for the smaller maximum and could not hold a row of this
        // table.
        if (t->rowBlockSize > db->rows.maxRowBlock) {
            db->rows.maxRowBlock = t->rowBlockSize;
            db->rows.freeBlocks.clear();
        }
        // The descriptor itself does not move, so t stays valid. Failures from here on must empty
        // the slot again.
        db->tempTables[i] = std::move(table);
        if (t->IndexCount() > 0 && !cvDbReuseTempStorage(db, t)) {
            db->tempTables[i].reset();
            return kCVNoTable;
        }
        for (uint16_t k = 0; k < t->IndexCount(); ++k) {
            // Applies to a first index that came with its header record from the reuse list;
            // creating another would lose that one.
            if ((t->indexes[k].flags & kCVIndexReused) && t->indexes[k].headerRecord) {
                continue;
            }
            if (!cvIndexCreateHeader(t, k)) {
                db->tempTables[i].reset();
                return kCVNoTable;
            }
        }
        return t->handle;
    }
    return kCVNoTable;
}

// Frees a temporary table's storage, cached rows and descriptor; other handles are ignored. After
// a recorded failure the storage is skipped and only the memory is cleaned up.
void cvDbReleaseTable(CVDatabase* db, uint16_t handle) {
    CVTableDescriptor* t = cvLookupTable(db, handle);
    if (!t || handle < kCVTempHandleBase) {
        return;
    }
    if (!db->failureRecorded) {
        // The first index may be offered for reuse only if emptying went through without an error;
        // otherwise its tree might still hold entries.
        const bool emptied = cvTableEmptyStorage(t, true) && cvCurrentSqlCode() >= 0;
        uint16_t first = 0;
        if (emptied && t->IndexCount() > 0 && t->indexes[0].headerRecord) {
            for (auto& slot : db->tempStorageReuse) {
                if (slot.headerRecord == 0) {
                    // The truncated first index is an empty tree: the next temporary table starts from it.
                    slot.headerRecord = t->indexes[0].headerRecord;
                    slot.root = t->indexes[0].root;
                    slot.hashSize = t->indexes[0].hashSize;
                    // The tree now belongs to the reuse list, so the loop below must not drop it.
                    // If no entry was free, first stays 0 and the index is dropped with the
                    // others.
                    first = 1;
                    break;
                }
            }
        }
        for (uint16_t k = first; k < t->IndexCount(); ++k) {
            cvIndexDrop(t, k);
        }
    }
    // The next temporary table can get this same handle, and rows still cached under it would then
    // pass for its own.
    if (db->rows.rowCache) {
        db->rows.rowCache->DropTable(handle);
    }
    db->tempTables[handle - kCVTempHandleBase].reset();
    cvDbTableDropped(db, handle);
}
