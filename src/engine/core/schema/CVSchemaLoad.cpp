#include "engine/core/schema/CVSchemaLoad.h"

#include <strings.h>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCatalog.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/schema/CVSchemaChange.h"
#include "engine/core/schema/CVSchemaLayout.h"
#include "engine/core/schema/CVSchemaRebuild.h"
#include "engine/core/tables/CVBTree.h"
#include "engine/core/tables/CVRowCache.h"
#include "engine/core/tables/CVRowDirectory.h"

namespace {

bool hasForeignKeys(const CVTableDescriptor& t) {
    for (const auto& x : t.indexes) {
        if (x.flags & kCVIndexForeignKey) {
            return true;
        }
    }
    return false;
}

void endRowCacheBypass(CVDatabase* db) {
    if (db->rows.rowCache) {
        db->rows.rowCache->Clear();
        db->rows.rowCache->EndExclusion();
    }
}

}  // namespace

bool cvDbBeginSchemaLoad(CVDatabase* db) {
    if (db->schemaLoadMode != 0) {
        cvSetErrorText(kCVErrNotPermitted, "schema load");
        return false;
    }
    if (!cvDbBeginDdl(db, kCVAllTables)) {
        return false;
    }
    // Another connection's uncommitted rows would be left naming tables that are set aside.
    for (uint8_t slot = 0; slot < kCVTransactionSlots && !errorSet(); ++slot) {
        const CVTransactionEntry& tx = db->transactions[slot];
        if (slot != cvCurrent().transactionSlot && !tx.log.empty()) {
            CVTableDescriptor* t = cvLookupTable(db, tx.log.front().table);
            cvSetErrorIntCounted(kCVErrRowLocked, slot, t ? t->name.c_str() : "", -1);
        }
    }
    db->schemaLoadMode = 1;
    for (const auto& t : db->userTables) {
        if (!errorSet()) {
            cvCatalogRemoveEntry(db, "tbl", std::to_string(t->objectId));
        }
    }
    if (errorSet()) {
        cvRollback();
        db->schemaLoadMode = 0;
        endRowCacheBypass(db);
        return false;
    }
    db->schemaLoadOldTables = std::move(db->userTables);
    db->userTables.clear();
    db->rows.tables.clear();
    cvEndStatement();
    return !errorSet();
}

bool cvDbApplyLoadedSchema(CVDatabase* db) {
    if (db->schemaLoadMode != 1) {
        cvSetErrorText(kCVErrNotPermitted, "schema load");
        return false;
    }
    if (errorSet()) {
        return false;
    }
    db->schemaLoadMode = 2;
    auto& old = db->schemaLoadOldTables;
    std::vector<bool> taken(old.size(), false);
    std::vector<std::unique_ptr<CVTableRebuild>> rebuilds;
    bool ok = true;
    for (auto& fresh : db->userTables) {
        size_t i = 0;
        for (; i < old.size(); ++i) {
            if (!taken[i] && strcasecmp(old[i]->name.c_str(), fresh->name.c_str()) == 0 &&
                (old[i]->flags & kCVTableStoredFlags) == (fresh->flags & kCVTableStoredFlags)) {
                break;
            }
        }
        if (i == old.size()) {
            continue;  // a new table
        }
        taken[i] = true;
        if (cvRowDirCount(fresh.get()) != 0) {
            // Rows the script stored would be replaced by the old table's.
            cvSetErrorText(kCVErrNotPermitted, fresh->name.c_str());
            ok = false;
            break;
        }
        rebuilds.push_back(std::make_unique<CVTableRebuild>(old[i].get(), fresh.get()));
        if (!rebuilds.back()->Convert() || !rebuilds.back()->BuildIndexes()) {
            ok = false;
            break;
        }
    }
    cvEndStatement();
    // Every live row must find its parents through the new foreign keys.
    for (size_t h = 0; ok && !errorSet() && h < db->userTables.size(); ++h) {
        if (hasForeignKeys(*db->userTables[h])) {
            ok = cvDbCheckRowsForeignKeys(db, static_cast<uint16_t>(h));
        }
    }
    // The records name the storage the tables now hold; only then does the old storage go.
    for (size_t h = 0; ok && !errorSet() && h < db->userTables.size(); ++h) {
        ok = cvDbStoreTable(db, db->userTables[h].get());
    }
    if (!ok || errorSet()) {
        cvErrorSave();
        for (auto it = rebuilds.rbegin(); it != rebuilds.rend(); ++it) {
            (*it)->Undo();
        }
        db->schemaLoadMode = 1;
        cvErrorRestore();
        return false;
    }
    for (auto& r : rebuilds) {
        r->Finish();
    }
    for (size_t i = 0; i < old.size(); ++i) {
        if (!taken[i]) {
            cvDbFreeTableStorage(db, old[i].get());  // a table the script no longer defines
        }
    }
    old.clear();
    cvDbLinkForeignKeys(db);
    db->schemaLoadMode = 0;
    cvEndStatement();
    cvCommit();
    endRowCacheBypass(db);
    return !errorSet();
}

void cvDbDiscardLoadedSchema(CVDatabase* db) {
    if (db->schemaLoadMode == 0) {
        return;
    }
    const bool failed = errorSet();
    if (failed) {
        cvErrorSave();
    }
    // The rollback first, while the log's table handles still name the script's tables.
    cvRollback();
    for (auto& t : db->userTables) {
        cvDbFreeTableStorage(db, t.get());
    }
    db->userTables = std::move(db->schemaLoadOldTables);
    db->schemaLoadOldTables.clear();
    db->rows.tables.clear();
    for (auto& t : db->userTables) {
        db->rows.tables.push_back(t.get());
    }
    cvDbLinkForeignKeys(db);
    db->schemaLoadMode = 0;
    endRowCacheBypass(db);
    if (failed) {
        cvErrorRestore();
    }
}
