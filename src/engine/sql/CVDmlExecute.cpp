// INSERT, UPDATE and DELETE over the compiled plan: the target table's scan is a leaf of the plan (or, for
// INSERT, a plan of its own) whose position and row buffer live in the executing cursor's storage.
#include <cstring>
#include <vector>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCatalog.h"
#include "engine/core/db/CVCursor.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/db/CVTableScan.h"
#include "engine/core/schema/CVBulkDelete.h"
#include "engine/core/tables/CVRowBuffer.h"
#include "engine/sql/CVDml.h"
#include "engine/sql/CVEvaluate.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVPlanInternal.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVSubqueryCache.h"

namespace {

// The target leaf's scan position and row buffer in the cursor (null until the leaf is open).
CVTableScan* leafPosition(CVCursor* cursor, CVTableSourceBase* leaf) {
    return cvLeafScan(cursor, leaf);
}

CVRowBuffer* leafRow(CVCursor* cursor, CVTableSourceBase* leaf) {
    CVTableScan* scan = cvLeafScan(cursor, leaf);
    return scan != nullptr ? scan->Row() : nullptr;
}

bool errorPending() {
    return cvCurrentSqlCode() < 0;
}

CVSelectSource* rootBlock(CVStatement* statement) {
    CVRowSource* root = statement->rootPlan;
    if (root == nullptr)
        return nullptr;
    const uint8_t k = cvRowSourceKind(root->kind);
    return k == kCVRsSelect || k == kCVRsSubquery ? static_cast<CVSelectSource*>(root) : nullptr;
}

// The values stored per row: the compiled select list of INSERT ... SELECT, the VALUES of INSERT, the SET
// values of UPDATE.
CVListItem* valueList(CVStatement* statement) {
    CVSelectSource* root = rootBlock(statement);
    if (root == nullptr)
        return nullptr;
    return root->outputs != nullptr ? root->outputs : root->items;
}

CVListItem* columnList(CVStatement* statement) {
    return statement->kind == kCVStmtUpdate ? statement->updateColumns : statement->insertColumns;
}

// The table column a column-list entry names: a resolved column reference, or (before resolution has
// replaced it) the identifier looked up by name.
int columnOf(const CVTableDescriptor* table, CVExprNode* entry) {
    if (entry == nullptr)
        return -1;
    if (entry->kind == kCVNodeColumnRef)
        return static_cast<CVColumnRef*>(entry)->column;
    if (entry->kind == kCVNodeIdentifier) {
        auto* id = static_cast<CVIdentifier*>(entry);
        for (const CVColumnDescriptor& c : table->columns) {
            if (c.name.size() == id->textLength && strncasecmp(c.name.data(), id->text, id->textLength) == 0)
                return c.number;
        }
    }
    return -1;
}

bool closedNormally(CVRowSource* source, CVCursor* cursor) {
    return cvRowSourceClose(source, cursor) == kCVClosed;
}

}  // namespace

bool cvStoreValues(CVStatement* statement, CVRowBuffer* target) {
    const CVTableDescriptor* table = target->Table();
    CVListItem* column = columnList(statement);
    uint16_t position = 0;
    for (CVListItem* value = valueList(statement); value != nullptr; value = value->Next(), ++position) {
        // Without a column list the values go to the columns in their order.
        const int number = column != nullptr ? columnOf(table, column->first) : position;
        if (number < 0 || number >= table->ColumnCount()) {
            cvSetError(kCVErrInternal);
            return false;
        }
        if (!cvStoreColumnValue(statement, value->first, table->columns[number], target))
            return false;
        if (column != nullptr)
            column = column->Next();
    }
    return true;
}

namespace {

// cvStoreValues for an INSERT, marking in missing (one byte per column, 1 = not given) each column the column
// list names, or without a list the columns the values fill by position; a name without a value is given too.
// Each column's number is looked up once for both.
bool storeInsertValues(CVStatement* statement, CVRowBuffer* target, CVListItem* values, CVListItem* columns,
                       uint8_t* missing) {
    const CVTableDescriptor* table = target->Table();
    CVListItem* column = columns;
    uint16_t position = 0;
    for (CVListItem* value = values; value != nullptr; value = value->Next(), ++position) {
        const bool named = column != nullptr;
        const int number = named ? columnOf(table, column->first) : position;
        if (number < 0 || number >= table->ColumnCount()) {
            cvSetError(kCVErrInternal);
            return false;
        }
        if (!cvStoreColumnValue(statement, value->first, table->columns[number], target))
            return false;
        if (named || columns == nullptr)
            missing[number] = 0;
        if (named)
            column = column->Next();
    }
    for (; column != nullptr; column = column->Next()) {
        const int number = columnOf(table, column->first);
        if (number >= 0 && number < table->ColumnCount())
            missing[number] = 0;
    }
    return true;
}

}  // namespace

bool cvInsertOneRow(CVStatement* statement, CVCursor* cursor) {
    CVTableScanSource* scan = statement->targetScan;
    CVRowBuffer* row = leafRow(cursor, scan);
    CVTableDescriptor* table = row == nullptr ? nullptr : row->Table() != nullptr ? row->Table() : scan->table;
    if (table == nullptr) {
        cvSetError(kCVErrInternal);
        return false;
    }
    if (row->Table() != table || row->Block() == nullptr) {
        row->Bind(table);
        if (row->Block() == nullptr)
            return false;
    }
    // One byte per column: 1 = not given, so CompleteForInsert fills its default. On the stack for the usual
    // table: this runs once per row inserted.
    constexpr size_t kStackColumns = 128;
    uint8_t stackMissing[kStackColumns];
    std::vector<uint8_t> heapMissing;
    uint8_t* missing = stackMissing;
    if (table->ColumnCount() > kStackColumns) {
        heapMissing.assign(table->ColumnCount(), 1);
        missing = heapMissing.data();
    } else {
        std::memset(stackMissing, 1, table->ColumnCount());
    }
    if (!storeInsertValues(statement, row, valueList(statement), columnList(statement), missing))
        return false;
    if (!row->CompleteForInsert(missing, 0))
        return false;
    CVTableScan* position = leafPosition(cursor, scan);
    return position != nullptr && position->InsertRow();
}

bool cvExecuteInsert(CVCursor* cursor) {
    CVStatement* statement = cursor->statement;
    CVTableScanSource* scan = statement->targetScan;
    if (scan == nullptr) {
        cvSetError(kCVErrInternal);
        return false;
    }
    if (cvRowSourceOpen(scan, cursor, 1) != kCVBeforeFirst) {
        cvRowSourceClose(scan, cursor);
        return false;
    }
    bool inserted = false;
    bool rootClosed = true;
    if (statement->kind == kCVStmtInsertValues) {
        CVListItem* values = valueList(statement);
        if (values == nullptr || cvExprListVisit(statement, values))
            inserted = cvInsertOneRow(statement, cursor);
    } else {
        CVRowSource* root = statement->rootPlan;
        if (cvRowSourceOpen(root, cursor, 1) == kCVBeforeFirst) {
            uint32_t rows = 0;
            int got;
            while ((got = root->Fetch(cursor, 1)) == kCVOnRow) {
                ++rows;
                inserted = !cvInterruptPosted() && cvInsertOneRow(statement, cursor);
                if (!inserted)
                    break;
            }
            if (got == kCVFetchError)
                inserted = false;
            if (rows == 0 && !errorPending())
                cvSetError(kCVSqlNoRow);
        }
        rootClosed = closedNormally(root, cursor);
    }
    const bool scanClosed = closedNormally(scan, cursor);
    cvSubqueryCacheReleaseAll(statement);
    return inserted && rootClosed && scanClosed && !errorPending();
}

bool cvExecuteUpdate(CVCursor* cursor) {
    CVStatement* statement = cursor->statement;
    CVRowSource* root = statement->rootPlan;
    CVTableScanSource* scan = statement->targetScan;
    if (root == nullptr || scan == nullptr) {
        cvSetError(kCVErrInternal);
        return false;
    }
    // New versions join the indexes only when the statement ends, so a walk in index order never meets a
    // row it has already changed; a walk over the row directory would.
    scan->scanOrder = 0;
    if (cvRowSourceOpen(root, cursor, 1) != kCVBeforeFirst) {
        closedNormally(root, cursor);
        return false;
    }
    CVListItem* values = valueList(statement);
    CVRowBuffer* row = leafRow(cursor, scan);
    // The SET values are stored into a copy of the row: a value that reads a column (SET a = b, b = a) must
    // see the row as it was, not the columns already assigned.
    CVTableDescriptor* table = row == nullptr ? nullptr : row->Table() != nullptr ? row->Table() : scan->table;
    if (table == nullptr) {
        cvSetError(kCVErrInternal);
        closedNormally(root, cursor);
        return false;
    }
    CVRowBuffer changed(table);
    if (changed.Block() == nullptr) {
        closedNormally(root, cursor);
        return false;
    }
    const size_t blockSize = table->rows->maxRowBlock;
    uint32_t rows = 0;
    bool stored = false;
    bool atEnd = false;
    for (;;) {
        cursor->SetNoRow();
        if (cvRowSourceSkip(root, cursor, 1, 1, false) != 1) {
            atEnd = !errorPending();
            break;
        }
        ++rows;
        cursor->SetFound(true);
        if (errorPending() || cvInterruptPosted())
            break;
        std::memcpy(changed.Block(), row->Block(), blockSize);
        stored = (values == nullptr || cvExprListVisit(statement, values)) && cvStoreValues(statement, &changed);
        if (!stored)
            break;
        std::memcpy(row->Block(), changed.Block(), blockSize);
        CVTableScan* position = leafPosition(cursor, scan);
        if (cursor->CheckCurrentRow() && (position == nullptr || !position->UpdateRow())) {
            stored = false;
            break;
        }
    }
    if (rows == 0 && !errorPending())
        cvSetError(kCVSqlNoRow);
    const bool closed = closedNormally(root, cursor);
    cvSubqueryCacheReleaseAll(statement);
    return atEnd && rows > 0 && stored && closed && !errorPending();
}

namespace {

// A table with a foreign key to itself: the whole-table delete checks each row against the rows not yet
// deleted, so it would refuse rows that only rows of the same delete refer to; the row-by-row delete checks
// the references when the statement ends.
bool refersToItself(CVTableScanSource* scan) {
    const CVTableDescriptor* table = scan->table;
    if (table == nullptr) {
        CVDatabase* db = cvCurrentDatabase();
        table = db != nullptr ? cvLookupTable(db, scan->tableNumber) : nullptr;
    }
    if (table == nullptr)
        return true;
    for (const auto& key : table->referencingKeys)
        if (key.first == table->handle)
            return true;
    return false;
}

}  // namespace

bool cvExecuteDelete(CVCursor* cursor) {
    CVStatement* statement = cursor->statement;
    CVSelectSource* root = rootBlock(statement);
    CVTableScanSource* scan = statement->targetScan;
    if (root == nullptr || scan == nullptr) {
        cvSetError(kCVErrInternal);
        return false;
    }
    if (root->input == scan && cvRowSourceKind(scan->kind) == kCVRsScan && !refersToItself(scan)) {
        // No condition: every row at once (deletions are recorded for upload); no warning, even when empty.
        const uint16_t handle = scan->table != nullptr ? scan->table->handle : scan->tableNumber;
        (void)cvDeleteTableRows(handle);  // a failure is posted: errorPending() below
        return !errorPending();
    }
    uint32_t rows = 0;
    if (cvRowSourceOpen(root, cursor, 1) == kCVBeforeFirst) {
        for (;;) {
            cursor->SetNoRow();
            if (cvRowSourceSkip(root, cursor, 1, 1, false) != 1)
                break;
            ++rows;
            cursor->SetFound(true);
            if (errorPending() || cvInterruptPosted())
                break;
            CVTableScan* position = leafPosition(cursor, scan);
            if (cursor->CheckCurrentRow() && (position == nullptr || !position->DeleteRow()))
                break;
        }
        if (rows == 0 && !errorPending())
            cvSetError(kCVSqlNoRow);
    }
    const bool closed = closedNormally(root, cursor);
    cvSubqueryCacheReleaseAll(statement);
    return closed && !errorPending();
}

#if __has_include("engine/sql/CVStatementApi.h")
#include "engine/sql/CVStatementApi.h"

namespace {

bool insertHook(CVStatement* statement) {
    return cvExecuteInsert(static_cast<CVCursor*>(statement->cursor));
}
bool updateHook(CVStatement* statement) {
    return cvExecuteUpdate(static_cast<CVCursor*>(statement->cursor));
}
bool deleteHook(CVStatement* statement) {
    return cvExecuteDelete(static_cast<CVCursor*>(statement->cursor));
}

}  // namespace

void cvInstallDmlExecutors() {
    CVStatementHooks& hooks = cvStatementHooks();
    hooks.executeInsert = insertHook;
    hooks.executeUpdate = updateHook;
    hooks.executeDelete = deleteHook;
}
#else
void cvInstallDmlExecutors() {}
#endif
