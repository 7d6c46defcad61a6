/*
 * Enforces foreign keys from both sides and counts the rows waiting for upload. A child row is
 * checked by turning its foreign key into a parent key and seeking that in the parent's index; a
 * parent row is checked the other way round, through the table's list of referencing keys. Flags
 * split the work between statement time and commit, where cvCommitCheckForeignKeys replays the
 * transaction's log. The upload count walks the published tables, applying a row filter where
 * publications carry conditions and stopping at a threshold. Several functions return false or 0
 * both for a plain result and for a failure, so callers must also look at errorSet().
 */
#include "engine/core/schema/CVForeignKeys.h"

#include <algorithm>
#include <cstring>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCatalog.h"
#include "engine/core/db/CVConnection.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/db/CVTableScan.h"
#include "engine/core/schema/CVServiceEntries.h"
#include "engine/core/sync/CVSyncInfo.h"
#include "engine/core/tables/CVRowBuffer.h"
#include "engine/core/tables/CVRowDirectory.h"
#include "engine/core/values/CVValueTypes.h"

#include <vector>

namespace {

// Bytes of a column's value in a row block: a counted text or binary carries its length, a fixed-size value
// runs to the next value of the block.
size_t valueBytes(const CVRowBuffer& row, uint16_t column) {
    const CVTableDescriptor* t = row.Table();
    const CVColumnDescriptor& c = t->columns[column];
    size_t end = t->rowBlockSize;
    // Offsets need not follow column order, so every column is searched for the nearest later
    // offset. With values at 4, 8 and 16 in a block of 20, the column at 8 gets 8 bytes and the
    // one at 16 gets 4.
    for (const CVColumnDescriptor& other : t->columns) {
        if (other.valueOffset > c.valueOffset && other.valueOffset < end)
            end = other.valueOffset;
    }
    return end - c.valueOffset;
}

bool sameValue(const CVRowBuffer& a, uint16_t columnA, const CVRowBuffer& b, uint16_t columnB) {
    // Two NULLs count as the same value here, and NULL never equals a value.
    if (a.IsNull(columnA) != b.IsNull(columnB))
        return false;
    if (a.IsNull(columnA))
        return true;
    // The spans may differ in size, so the comparison stops at the shorter one to stay inside both
    // blocks.
    size_t n = std::min(valueBytes(a, columnA), valueBytes(b, columnB));
    return std::memcmp(a.ColumnData(columnA), b.ColumnData(columnB), n) == 0;
}

// A row that references its own key: the foreign key's columns hold the values of the parent index's
// columns of the same row.
bool referencesItself(const CVIndexDescriptor& fk, const CVRowBuffer& row) {
    CVTableDescriptor* t = row.Table();
    if (fk.refTable != t->handle || fk.refIndex >= t->indexes.size())
        return false;
    const CVIndexDescriptor& parent = t->indexes[fk.refIndex];
    if (parent.KeyCount() != fk.KeyCount())
        return false;
    for (size_t i = 0; i < fk.KeyCount(); ++i) {
        if (!sameValue(row, fk.KeyColumn(i), row, parent.KeyColumn(i)))
            return false;
    }
    return true;
}

// Whether a row of `table` with the key columns of index `index` equal to those of `key` is visible.
bool keyExists(CVTableDescriptor* table, uint16_t index, CVRowBuffer* key) {
    CVTableScan scan;
    scan.Open(table, index, 1, key, kCVScanIndex);
    // The seek uses every key column of the index, so a match on only the leading columns is not
    // enough.
    bool found = scan.IsOpen() && scan.SeekAndFetch(1, table->indexes[index].KeyCount());
    scan.Close();
    return found;
}

// Marks the child rows with the key as deleted by the internal slot (a download deleted their parent), each
// with warning 137. A row of a connection, or a committed row with changes to upload, stops the cascade
// with the row-key error when only settled rows may go.
bool cascadeDelete(CVTableDescriptor* parent, CVTableDescriptor* child, uint16_t fkNumber, CVRowBuffer* key,
                   unsigned flags) {
    CVTransactionEntry* tx = cvCurrentTransactionEntry();
    uint8_t savedFlags = tx ? tx->flags : 0;
    // Raised for the scan alone, so that child rows other connections have not yet committed are
    // found as well; the saved flags return before any row is marked.
    if (tx)
        tx->flags |= kCVTxReadUncommittedNow;
    // Ids are gathered first and the scan closed, so that marking rows cannot disturb the index
    // walk.
    std::vector<uint32_t> rows;
    {
        CVTableScan scan;
        scan.Open(child, fkNumber, 1, key, kCVScanIndex);
        uint16_t keys = child->indexes[fkNumber].KeyCount();
        if (scan.IsOpen() && scan.SeekKey(1, false, keys)) {
            while (scan.NextMatching(1, keys))
                rows.push_back(scan.CurrentRow());
        }
        scan.Close();
    }
    if (tx)
        tx->flags = savedFlags;
    for (uint32_t rowId : rows) {
        uint8_t owner = 0;
        uint16_t rowFlags = 0;
        if (cvRowDirGet(child, rowId, &owner, &rowFlags) == 0 || (rowFlags & kCVRowDeleteMask))
            continue;
        // Unsettled means owned by a connection's slot, or committed but with a change still
        // pending upload. Deleting such a row would lose that change, so the caller can forbid it
        // with kCVRefCascadeOnlySettled.
        bool unsettled = owner < kCVOwnerInternal || (owner == kCVOwnerCommitted && cvRowStatusPending(rowFlags));
        if ((flags & kCVRefCascadeOnlySettled) && unsettled) {
            CVRowBuffer row(child);
            if (row.Block() && cvRowFetch(&row, rowId, kCVAllColumns))
                cvReportRowKeyError(child, row);
            return false;
        }
        cvSetErrorText(kCVWarnCascadeDelete, parent->name.c_str());
        // The old delete bits are cleared before the new state is set, and ownership moves to the
        // internal slot; the other row flags are kept.
        cvRowDirSet(child, rowId, kCVOwnerInternal,
                    static_cast<uint16_t>((rowFlags & ~kCVRowDeleteMask) | kCVRowDeleted));
    }
    return !errorSet();
}

}  // namespace

bool cvCheckForeignKeys(CVTableDescriptor* table, const CVRowBuffer& row, unsigned flags, bool report) {
    CVDatabase* db = cvCurrentDatabase();
    for (const CVIndexDescriptor& fk : table->indexes) {
        if (!(fk.flags & kCVIndexForeignKey))
            continue;
        // The two flags select opposite halves of the keys: one leaves out those checked on
        // commit, the other takes only those. With neither flag, all foreign keys are checked.
        if ((flags & kCVFkSkipCheckOnCommit) && (fk.flags & kCVIndexFkCheckOnCommit))
            continue;
        if ((flags & kCVFkOnlyCheckOnCommit) && !(fk.flags & kCVIndexFkCheckOnCommit))
            continue;
        CVTableDescriptor* parent = cvLookupTable(db, fk.refTable);
        // Stays false when the parent table or index cannot be found or the key buffer has no
        // block, so those cases are reported as a missing parent.
        bool ok = false;
        if (parent && fk.refIndex < parent->indexes.size()) {
            CVRowBuffer key(parent);
            int nulls = key.Block() ? cvForeignKeyToParentRow(fk, &key, row) : -1;
            if (nulls == 1) {
                // A NULL in the key means there is no parent to look for; the row passes only if
                // the foreign key is declared nullable.
                ok = (fk.flags & kCVIndexFkNullable) != 0;
            } else if (nulls == 0) {
                ok = keyExists(parent, fk.refIndex, &key);
                // A row may be its own parent, for example id 5 with parent id 5, and need not be
                // found by the index seek yet. The fallback is tried only when the seek failed
                // without an error.
                if (!ok && !errorSet() && !(flags & kCVFkMissingParentAlwaysFails))
                    ok = referencesItself(fk, row);
            }
        }
        // Comes before the test of ok so that an error from the lookup is kept and not replaced by
        // the missing-parent error.
        if (errorSet())
            return false;
        if (!ok) {
            if (report)
                cvSetErrorText2(kCVErrNoParentRow, fk.name.c_str(), table->name.c_str());
            // Without report the caller gets false and no error is posted here.
            return false;
        }
    }
    return true;
}

// Stops at the first child key that still references the row and names it through childTable and
// childIndex, either of which may be null. The result is false on an error or a failed cascade
// too, so false means "not referenced" only when no error is set.
bool cvFindReferencingRows(CVTableDescriptor* table, const CVRowBuffer& row, unsigned flags, uint16_t* childTable,
                           uint16_t* childIndex) {
    CVDatabase* db = cvCurrentDatabase();
    bool found = false;
    for (const auto& [childHandle, fkNumber] : table->referencingKeys) {
        CVTableDescriptor* child = cvLookupTable(db, childHandle);
        if (!child || fkNumber >= child->indexes.size())
            continue;
        const CVIndexDescriptor& fk = child->indexes[fkNumber];
        if ((flags & kCVRefNotPrimaryParent) && fk.refIndex == 0)
            continue;
        if ((flags & kCVRefSkipCheckOnCommit) && (fk.flags & kCVIndexFkCheckOnCommit))
            continue;
        if ((flags & kCVRefOnlyCheckOnCommit) && !(fk.flags & kCVIndexFkCheckOnCommit))
            continue;
        CVRowBuffer key(child);
        if (!key.Block())
            return false;
        if (cvParentKeyToForeignRow(fk, &key, row) != 0)
            continue;  // a NULL parent key is referenced by none
        if (!keyExists(child, fkNumber, &key)) {
            if (errorSet())
                return false;
            continue;
        }
        if (flags & kCVRefKeyKept) {
            // An update that kept the key: a live parent with that key still stands for the children.
            bool primaryException = fk.refIndex == 0 && (flags & kCVRefKeyKeptNotPrimary);
            // The child key is turned back into a parent key and sought in the parent's own index.
            // If parent 7 changed only in other columns, its current row still answers for 7 and
            // the children are left alone. With kCVRefKeyKeptNotPrimary this way out is closed for
            // index 0.
            CVRowBuffer parentKey(table);
            if (!primaryException && parentKey.Block() && cvForeignKeyToParentRow(fk, &parentKey, key) == 0 &&
                keyExists(table, fk.refIndex, &parentKey)) {
                continue;
            }
        }
        if (flags & kCVRefCascade) {
            // In cascade mode the children are deleted instead of reported, so the loop goes on to
            // the remaining keys and found stays false.
            if (!cascadeDelete(table, child, fkNumber, &key, flags))
                return false;
            continue;
        }
        found = true;
        if (childTable)
            *childTable = childHandle;
        if (childIndex)
            *childIndex = fkNumber;
        break;
    }
    return found;
}

void cvReportReferencedRow(uint16_t childTable, uint16_t childIndex, CVTableDescriptor* table) {
    CVTableDescriptor* child = cvLookupTable(cvCurrentDatabase(), childTable);
    // A child table or index that cannot be resolved is shown with an empty name.
    const char* fkName = child && childIndex < child->indexes.size() ? child->indexes[childIndex].name.c_str() : "";
    cvSetErrorFmt(kCVErrReferencedRow, "sss", table->name.c_str(), fkName, child ? child->name.c_str() : "");
}

namespace {

struct CountState {
    bool allSync = false;
    uint32_t count = 0;
    // Zero means no limit.
    uint32_t limit = 0;
    CVRowFilter* filter = nullptr;  // the publications' row conditions, when they restrict the table
    CVRowBuffer* row = nullptr;
};

int countVisitor(CVRowVisit* visit) {
    auto* state = static_cast<CountState*>(visit->data);
    if (cvRowSyncOperation(visit->rowFlags, visit->ownerState, state->allSync) != 0) {
        // A row whose image cannot be read is counted: counting too many only delays, too few loses.
        if (state->filter != nullptr && cvRowFetch(state->row, visit->rowId, kCVAllColumns) &&
            !state->filter->IsRowSelected(*state->row))
            return 0;
        ++state->count;
        // Ends the walk once the limit is reached, since the caller needs no exact number beyond
        // it.
        if (state->limit != 0 && state->count >= state->limit)
            visit->flags |= kCVVisitStop;
    }
    return 0;
}

uint32_t countRows(CVTableDescriptor* table, uint32_t limit, CVRowFilter* filter = nullptr) {
    if (table->flags & (kCVTableNoSync | kCVTableDownloadOnly))
        return 0;
    CountState state;
    state.allSync = (table->flags & kCVTableAllSync) != 0;
    state.limit = limit;
    // Bound to the table only when a filter is given; without one no row image is read.
    CVRowBuffer row;
    if (filter != nullptr) {
        row.Bind(table);
        if (row.Block() == nullptr)
            return 0;
        state.filter = filter;
        state.row = &row;
    }
    cvForEachTableRow(table, countVisitor, &state, kCVWalkChangedOnly);
    return state.count;
}

uint32_t countUpload(CVDatabase* db, const char* list, uint32_t threshold) {
    uint64_t mask = cvParsePublicationList(db, list ? list : "", true);
    if (mask == 0)
        return 0;
    uint32_t total = 0;
    for (auto& table : db->userTables) {
        if (!table || (table->flags & (kCVTableNoSync | kCVTableDownloadOnly)))
            continue;
        // Joins the two 32-bit words into one mask: bit 0 of the second word becomes bit 32, so
        // publications up to index 63 can be matched.
        uint64_t published = uint64_t{table->publicationMask[0]} | (uint64_t{table->publicationMask[1]} << 32);
        if ((published & mask) == 0)
            continue;
        // Row predicates need the publication row filter; without one the table counts whole (warning 138).
        std::unique_ptr<CVRowFilter> filter;
        if (cvTableNeedsRowFilter(db, table.get(), mask)) {
            // The factory is known to exist, because cvTableNeedsRowFilter returns true only when
            // it is set. The filter must outlive the countRows call, which keeps a raw pointer to
            // it.
            filter = cvEngineGlobals().rowFilterFactory(mask);
            if (filter == nullptr || !filter->Prepare(table.get()))
                return 0;
        }
        // The rows still needed: with threshold 100 and 60 counted, the next table stops at 40.
        // This cannot come out as 0, which would mean no limit, because the loop returns as soon
        // as total reaches the threshold.
        uint32_t left = threshold == 0 ? 0 : threshold - total;
        total += countRows(table.get(), left, filter.get());
        // An error discards the partial total.
        if (errorSet())
            return 0;
        if (threshold != 0 && total >= threshold)
            return threshold;
    }
    return total;
}

}  // namespace

// Counts the whole table, without a limit and without the publications' row conditions.
uint32_t cvTableCountUploadRows(CVTableDescriptor* table) {
    return countRows(table, 0);
}

bool cvTableNeedsRowFilter(CVDatabase* db, CVTableDescriptor* table, uint64_t publicationMask) {
    if (publicationMask == 1 || db->publications.empty())
        return false;
    bool predicate = false;
    // The mask has 64 bits, and a shift by 64 or more would be undefined.
    for (size_t i = 0; i < db->publications.size() && i < 64; ++i) {
        if (!(publicationMask & (uint64_t{1} << i)))
            continue;
        for (const auto& [objectId, where] : db->publications[i].articles) {
            if (objectId != table->objectId)
                continue;
            // One selected publication without a condition outweighs conditions in the others: the
            // whole table goes up, so filtering would count too few rows.
            if (where.empty())
                return false;  // published whole
            predicate = true;
        }
    }
    if (!predicate)
        return false;
    if (cvEngineGlobals().rowFilterFactory)
        return true;
    cvSetErrorText(kCVWarnNoRowFilter, table->name.c_str());
    return false;
}

uint32_t cvCountUploadRows(CVContext* ctx, const char* publicationList, uint32_t threshold) {
    CVEngineRequest request(ctx);
    return cvCheckConnection() ? countUpload(cvCurrentDatabase(), publicationList, threshold) : 0;
}

// Takes no CVEngineRequest and makes no connection check, unlike cvCountUploadRows; it works on
// the current database and gives 0 if there is none.
uint32_t cvCountUploadRowsInStatement(const char* publicationList, uint32_t threshold) {
    CVDatabase* db = cvCurrentDatabase();
    return db ? countUpload(db, publicationList, threshold) : 0;
}

bool cvCommitCheckForeignKeys() {
    CVDatabase* db = cvCurrentDatabase();
    CVTransactionEntry* tx = cvCurrentTransactionEntry();
    if (!db || !tx)
        return true;
    for (const CVChangeEntry& e : tx->log) {
        CVTableDescriptor* table = cvLookupTable(db, e.table);
        // Changes to tables outside the user table range are not checked.
        if (!table || e.table >= db->userTables.size())
            continue;
        CVRowBuffer row(table);
        if (!row.Block() || !cvRowFetch(&row, e.rowId, kCVAllColumns))
            continue;
        uint8_t owner = 0;
        uint16_t rowFlags = 0;
        // The row's present state decides, not the kind of log entry, since a row may be changed
        // more than once before the commit.
        cvRowDirGet(table, e.rowId, &owner, &rowFlags);
        bool live = (rowFlags & kCVRowDeleteMask) == 0;
        if (live && !cvCheckForeignKeys(table, row, kCVFkOnlyCheckOnCommit, true))
            return false;
        if (!live) {
            uint16_t childTable = 0, childIndex = 0;
            // kCVRefKeyKept lets a deleted parent be replaced within the transaction: after
            // deleting key 7 and inserting a new row with key 7, the children have a parent again
            // and the commit passes.
            if (cvFindReferencingRows(table, row, kCVRefOnlyCheckOnCommit | kCVRefKeyKept, &childTable, &childIndex)) {
                CVTableDescriptor* child = cvLookupTable(db, childTable);
                // child needs no null test, because cvFindReferencingRows reports only a table and
                // index it has itself resolved.
                cvSetErrorText2(kCVErrNoParentRow, child->indexes[childIndex].name.c_str(), child->name.c_str());
                return false;
            }
        }
        if (errorSet())
            return false;
    }
    return true;
}
