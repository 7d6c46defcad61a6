#include "engine/core/schema/CVSchemaChange.h"

#include <functional>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCatalog.h"
#include "engine/core/db/CVConnection.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/sync/CVSyncState.h"

namespace {

bool errorSet() { return cvCurrentSqlCode() < 0; }

// One name or kind change: the new value goes in, the descriptor is stored; after an error the old value
// comes back.
bool changeTable(CVDatabase* db, uint16_t tableHandle, const std::function<bool(CVTableDescriptor*)>& apply,
                 const std::function<void(CVTableDescriptor*)>& undo) {
    if (!cvDbBeginDdl(db, tableHandle)) return false;
    CVTableDescriptor* table = cvLookupTable(db, tableHandle);
    if (!table || tableHandle >= db->userTables.size()) {
        cvSetErrorInt(kCVErrUnknownTable, tableHandle);
        return false;
    }
    if (apply(table)) {
        cvDbStoreTable(db, table);
        cvEndStatement();
    }
    if (errorSet()) undo(table);
    cvDbEndDdl(db);
    return !errorSet();
}

}  // namespace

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
            if (table && !cvCheckTableWritable(db, table.get())) return false;
        }
        return true;
    }
    CVTableDescriptor* table = cvLookupTable(db, tableHandle);
    return !table || cvCheckTableWritable(db, table);
}

bool cvDbBeginDdl(CVDatabase* db, uint16_t tableHandle) {
    cvCommitNoEvent(false);
    if (errorSet() || !cvCheckConnection()) return false;
    return cvDbCheckDdlAllowed(db, tableHandle);
}

void cvDbEndDdl(CVDatabase* db) {
    (void)db;
    if (errorSet()) {
        cvRollback();  // keeps the error that made the change fail
        return;
    }
    cvCommit();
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
            if (column < t->columns.size() && !oldName.empty()) t->columns[column].name = oldName;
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
            if (index < t->indexes.size() && !oldName.empty()) t->indexes[index].name = oldName;
        });
}
