/*
 * Empties a table by marking its rows deleted in two passes. The first pass walks the row
 * directory and gathers the ids of live rows in a Collect, noting any row held by another
 * connection; the second deletes the gathered rows one by one. cvDeleteTableRows does the work and
 * ends the statement, while the two engine entries wrap it in a CVEngineRequest and a connection
 * check. Truncation is the same deletion with a transaction flag raised around it.
 */
#include "engine/core/schema/CVBulkDelete.h"

#include <vector>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCatalog.h"
#include "engine/core/db/CVConnection.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/events/CVEvents.h"
#include "engine/core/schema/CVForeignKeys.h"
#include "engine/core/tables/CVRowBuffer.h"
#include "engine/core/tables/CVRowDirectory.h"

namespace {

struct Collect {
    uint8_t slot = kCVNoTransactionSlot;
    std::vector<uint32_t> rows;
    uint8_t lockedBy = kCVNoTransactionSlot;
};

int collectVisitor(CVRowVisit* visit) {
    auto* c = static_cast<Collect*>(visit->data);
    if (!cvRowVisible(visit->rowFlags, visit->ownerState))
        return 0;
    // An uncommitted row of this connection's own slot passes and is collected; one held by any
    // other slot is recorded as the lock that fails the statement.
    if (visit->ownerState != kCVOwnerCommitted && visit->ownerState != c->slot) {
        c->lockedBy = visit->ownerState;
        return 1;
    }
    if (visit->rowFlags & kCVRowDeleteMask)
        return 0;
    c->rows.push_back(visit->rowId);
    return 0;
}

// Whether a visible row of another table references this one.
bool isReferenced(CVDatabase* db, CVTableDescriptor* table) {
    for (const auto& [childHandle, fkNumber] : table->referencingKeys) {
        CVTableDescriptor* child = cvLookupTable(db, childHandle);
        if (!child || fkNumber >= child->indexes.size())
            continue;
        // Keys checked on commit are left to cvCommitCheckForeignKeys, so they do not force the
        // row-by-row check here.
        if (child->indexes[fkNumber].flags & kCVIndexFkCheckOnCommit)
            continue;
        Collect any;
        any.slot = cvCurrent().transactionSlot;
        cvForEachTableRow(child, collectVisitor, &any, 0);
        // A child row held by another connection counts as a reference too, because its rows list
        // may be empty at that point.
        if (!any.rows.empty() || any.lockedBy != kCVNoTransactionSlot)
            return true;
    }
    return false;
}

template <typename F>
bool onConnection(CVContext* ctx, F f) {
    CVEngineRequest request(ctx);
    return cvCheckConnection() && f();
}

}  // namespace

bool cvDeleteTableRows(uint16_t tableHandle) {
    CVDatabase* db = cvCurrentDatabase();
    CVTableDescriptor* table = db ? cvLookupTable(db, tableHandle) : nullptr;
    if (!table) {
        cvSetErrorInt(kCVErrUnknownTable, tableHandle);
        return false;
    }
    if (CVContext* ctx = cvCurrent().context)
        ctx->SetErrorPosition(0);
    if (!cvCheckTableWritable(db, table))
        return false;

    // Looked up once for the table: when no child has rows, the loop below can skip fetching each
    // row and searching the children.
    bool referenced = isReferenced(db, table);
    Collect c;
    c.slot = cvCurrent().transactionSlot;
    cvForEachTableRow(table, collectVisitor, &c, 0);
    if (c.lockedBy != kCVNoTransactionSlot) {
        cvSetErrorFmt(kCVErrRowLocked, "ds", c.lockedBy, table->name.c_str());
        return false;  // nothing was changed yet
    }
    uint32_t count = 0;
    // Each early exit leaves the decision to the error state: cvEndStatement undoes the deletions
    // already made if an error is set.
    for (uint32_t rowId : c.rows) {
        if (referenced) {
            CVRowBuffer row(table);
            if (!row.Block() || !cvRowFetch(&row, rowId, kCVAllColumns))
                break;
            uint16_t childTable = 0, childIndex = 0;
            if (cvFindReferencingRows(table, row, kCVRefSkipCheckOnCommit, &childTable, &childIndex)) {
                cvReportReferencedRow(childTable, childIndex, table);
                break;
            }
            if (errorSet())
                break;
        }
        if (!cvDeleteRowChecked(table, rowId))
            break;
        ++count;
    }
    if (!errorSet() && count != 0 && tableHandle < kCVCatalogTableHandle) {
        cvFireTableModified(db, tableHandle, count);
    }
    cvEndStatement();  // applies the deletions, or undoes them after an error
    return !errorSet();
}

bool cvDeleteAllRows(CVContext* ctx, uint16_t tableHandle) {
    return onConnection(ctx, [&] { return cvDeleteTableRows(tableHandle); });
}

bool cvTruncateTable(CVContext* ctx, uint16_t tableHandle) {
    return onConnection(ctx, [&] {
        CVTransactionEntry* tx = cvCurrentTransactionEntry();
        if (!tx)
            return cvDeleteTableRows(tableHandle);
        // Only this one bit is saved and put back, so a flag that was already set stays set and
        // other bits changed meanwhile survive. The restore must follow cvDeleteTableRows, which
        // applies the deletions at its end.
        uint8_t previous = tx->flags & kCVTxDeletesNotUploaded;
        tx->flags |= kCVTxDeletesNotUploaded;
        bool ok = cvDeleteTableRows(tableHandle);
        tx->flags = static_cast<uint8_t>((tx->flags & ~kCVTxDeletesNotUploaded) | previous);
        return ok;
    });
}
