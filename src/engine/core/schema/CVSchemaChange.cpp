#include "engine/core/schema/CVSchemaChange.h"

#include <functional>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCatalog.h"
#include "engine/core/db/CVConnection.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/schema/CVForeignKeys.h"
#include "engine/core/sync/CVSyncState.h"
#include "engine/core/tables/CVRowBuffer.h"
#include "engine/core/tables/CVRowCache.h"
#include "engine/core/tables/CVRowDirectory.h"
#include "engine/core/values/CVValue.h"

#include <vector>

namespace {

// One name or kind change: the new value goes in, the descriptor is stored; after an error the old value
// comes back.
bool changeTable(CVDatabase* db, uint16_t tableHandle, const std::function<bool(CVTableDescriptor*)>& apply,
                 const std::function<void(CVTableDescriptor*)>& undo) {
    if (!cvDbBeginDdl(db, tableHandle))
        return false;
    CVTableDescriptor* table = cvLookupTable(db, tableHandle);
    if (!table || tableHandle >= db->userTables.size()) {
        cvSetErrorInt(kCVErrUnknownTable, tableHandle);
        cvDbEndDdl(db);
        return false;
    }
    if (apply(table)) {
        cvDbStoreTable(db, table);
        cvEndStatement();
    }
    if (errorSet())
        undo(table);
    cvDbEndDdl(db);
    return !errorSet();
}

int collectLive(CVRowVisit* visit) {
    if (cvRowVisible(visit->rowFlags, visit->ownerState) && !(visit->rowFlags & kCVRowDeleteMask)) {
        static_cast<std::vector<uint32_t>*>(visit->data)->push_back(visit->rowId);
    }
    return 0;
}

std::vector<uint32_t> liveRows(CVTableDescriptor* table) {
    std::vector<uint32_t> rows;
    cvForEachTableRow(table, collectLive, &rows, 0);
    return rows;
}

}  // namespace

bool cvDbCheckColumnConversion(CVDatabase* db, uint16_t tableHandle, uint16_t column, uint8_t newType,
                               uint16_t newSize) {
    CVTableDescriptor* table = cvLookupTable(db, tableHandle);
    if (!table || column >= table->columns.size()) {
        cvSetErrorInt(kCVErrUnknownTable, tableHandle);
        return false;
    }
    const CVColumnDescriptor& c = table->columns[column];
    for (uint32_t rowId : liveRows(table)) {
        CVRowBuffer row(table);
        if (!row.Block() || !cvRowFetch(&row, rowId, kCVAllColumns))
            return false;
        if (row.IsNull(column))
            continue;
        CVValue source;
        const CVTableDescriptor* tableRef = table;
        source.Set(kCVNoTempTable, row.ColumnData(column), c.DataType(), c.size, &tableRef);
        CVValue converted(newType & kCVTypeMask, newSize);
        CVValue::ConvertTo(&converted, source);
        if (errorSet())
            return false;
    }
    return !errorSet();
}

bool cvDbCheckRowsForeignKeys(CVDatabase* db, uint16_t tableHandle) {
    CVTableDescriptor* table = cvLookupTable(db, tableHandle);
    if (!table)
        return false;
    for (uint32_t rowId : liveRows(table)) {
        CVRowBuffer row(table);
        if (!row.Block() || !cvRowFetch(&row, rowId, kCVAllColumns))
            return false;
        if (!cvCheckForeignKeys(table, row, 0, true))
            return false;
    }
    return !errorSet();
}

bool cvDbCheckDdlAllowed(CVDatabase* db, uint16_t tableHandle) {
    if (db->uploadUnknown || cvReadSyncState(false, nullptr)) {
        cvSetError(kCVErrSchemaChangeRefused);
        return false;
    }
    if (db->cursors != nullptr || db->activeStatements != 0) {
        cvSetError(kCVErrCursorsActive);
        return false;
    }
    if (tableHandle == kCVAllTables) {
        for (auto& table : db->userTables) {
            if (table && !cvCheckTableWritable(db, table.get()))
                return false;
        }
        return true;
    }
    CVTableDescriptor* table = cvLookupTable(db, tableHandle);
    return !table || cvCheckTableWritable(db, table);
}

bool cvDbBeginDdl(CVDatabase* db, uint16_t tableHandle) {
    // While a script loads, its changes form one transaction with the load: no commit in between.
    if (db->schemaLoadMode == 0)
        cvCommitNoEvent(false);
    if (errorSet() || !cvCheckConnection())
        return false;
    if (!cvDbCheckDdlAllowed(db, tableHandle))
        return false;
    // Other connections' updates may hold versions reached through the entries of the rows they replace; a
    // change of the table's layout or indexes must find every row with its own entries.
    if (!cvDbAddUnindexedEntries(db, tableHandle))
        return false;
    // Cached rows of the old layout must not be used while the table changes.
    if (db->schemaLoadMode == 0 && db->rows.rowCache)
        db->rows.rowCache->ExcludeTable(tableHandle);
    return true;
}

bool cvDbBeginDdlAll(CVDatabase* db) {
    return cvDbBeginDdl(db, kCVAllTables);
}

void cvDbEndDdl(CVDatabase* db) {
    if (db->schemaLoadMode != 0) {
        cvEndStatement();  // the load commits or rolls back as a whole
        return;
    }
    if (!errorSet())
        cvCommit();
    if (errorSet())
        cvRollback();  // keeps the error that made the change (or its commit) fail
    if (db->rows.rowCache)
        db->rows.rowCache->EndExclusion();
}

bool cvDbRenameTable(CVDatabase* db, uint16_t tableHandle, const std::string& newName, uint8_t syncKind) {
    std::string oldName;
    uint8_t oldFlags = 0;
    return changeTable(
        db, tableHandle,
        [&](CVTableDescriptor* t) {
            oldName = t->name;
            oldFlags = t->flags;
            t->name = newName;
            t->flags = static_cast<uint8_t>((t->flags & ~kCVTableStoredFlags) | (syncKind & kCVTableStoredFlags));
            return true;
        },
        [&](CVTableDescriptor* t) {
            t->name = oldName;
            t->flags = oldFlags;
        });
}

bool cvDbSetTableSyncKind(CVDatabase* db, uint16_t tableHandle, uint8_t syncKind) {
    uint8_t oldFlags = 0;
    return changeTable(
        db, tableHandle,
        [&](CVTableDescriptor* t) {
            oldFlags = t->flags;
            t->flags = static_cast<uint8_t>((t->flags & ~kCVTableStoredFlags) | (syncKind & kCVTableStoredFlags));
            return true;
        },
        [&](CVTableDescriptor* t) { t->flags = oldFlags; });
}

bool cvDbRenameColumn(CVDatabase* db, uint16_t tableHandle, uint16_t column, const std::string& newName) {
    std::string oldName;
    return changeTable(
        db, tableHandle,
        [&](CVTableDescriptor* t) {
            if (column >= t->columns.size()) {
                cvSetErrorInt(kCVErrInvalidArgument, column);
                return false;
            }
            oldName = t->columns[column].name;
            t->columns[column].name = newName;
            return true;
        },
        [&](CVTableDescriptor* t) {
            if (column < t->columns.size() && !oldName.empty())
                t->columns[column].name = oldName;
        });
}

bool cvDbRenameIndex(CVDatabase* db, uint16_t tableHandle, uint16_t index, const std::string& newName) {
    std::string oldName;
    return changeTable(
        db, tableHandle,
        [&](CVTableDescriptor* t) {
            if (index >= t->indexes.size()) {
                cvSetErrorText(kCVErrUnknownIndex, newName.c_str());
                return false;
            }
            oldName = t->indexes[index].name;
            t->indexes[index].name = newName;
            return true;
        },
        [&](CVTableDescriptor* t) {
            if (index < t->indexes.size() && !oldName.empty())
                t->indexes[index].name = oldName;
        });
}
