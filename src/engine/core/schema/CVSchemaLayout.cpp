#include "engine/core/schema/CVSchemaLayout.h"

#include <strings.h>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCatalog.h"
#include "engine/core/db/CVConnection.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/db/CVDbHooks.h"
#include "engine/core/schema/CVSchemaChange.h"
#include "engine/core/schema/CVSchemaRebuild.h"
#include "engine/core/storage/CVStore.h"
#include "engine/core/tables/CVBTree.h"
#include "engine/core/tables/CVRowCache.h"
#include "engine/core/tables/CVRowDirectory.h"

namespace {

CVTableDescriptor* userTable(CVDatabase* db, uint16_t handle) {
    if (handle >= db->userTables.size()) {
        cvSetErrorInt(kCVErrUnknownTable, handle);
        return nullptr;
    }
    return db->userTables[handle].get();
}

// The row blocks must hold the largest row of any table.
bool registerRowSize(CVDatabase* db, const CVTableDescriptor* t) {
    if (t->rowBlockSize > db->rows.maxRowBlock) {
        db->rows.maxRowBlock = t->rowBlockSize;
        db->rows.freeBlocks.clear();
    }
    return cvDbEnsureRowBuffers(db);
}

// An object id no table of the schema (nor, while a script loads, of the schema before it) uses; a table
// that a script defines again keeps the id of the table it replaces, so publications still name it.
uint16_t objectIdFor(CVDatabase* db, const CVTableDescriptor& t) {
    if (db->schemaLoadMode == 1) {
        for (const auto& old : db->schemaLoadOldTables) {
            if (strcasecmp(old->name.c_str(), t.name.c_str()) == 0 &&
                (old->flags & kCVTableStoredFlags) == (t.flags & kCVTableStoredFlags)) {
                return old->objectId;
            }
        }
    }
    for (uint16_t id = cvNewTableId(db);; ++id) {
        bool used = false;
        for (const auto& u : db->userTables) {
            used = used || u->objectId == id;
        }
        for (const auto& old : db->schemaLoadOldTables) {
            used = used || old->objectId == id;
        }
        if (!used) {
            return id;
        }
    }
}

void numberColumns(CVTableDescriptor* t) {
    uint16_t next = 1;
    for (const auto& c : t->columns) {
        next = std::max<uint16_t>(next, static_cast<uint16_t>(c.id + 1));
    }
    for (uint16_t i = 0; i < t->ColumnCount(); ++i) {
        t->columns[i].number = i;
        if (t->columns[i].id == 0) {
            t->columns[i].id = next++;
        }
    }
    for (uint16_t k = 0; k < t->IndexCount(); ++k) {
        t->indexes[k].number = k;
    }
}

bool keysValid(const CVTableDescriptor& t, const CVIndexDescriptor& x) {
    if (x.keys.empty()) {
        return false;
    }
    for (size_t i = 0; i < x.keys.size(); ++i) {
        if (x.KeyColumn(i) >= t.ColumnCount()) {
            return false;
        }
    }
    return true;
}

// A foreign key must name an existing table (or the table itself, whose handle is self) and one of its
// indexes.
bool parentIndexValid(CVDatabase* db, const CVTableDescriptor& t, uint16_t self, const CVIndexDescriptor& x) {
    const CVTableDescriptor* parent =
        x.refTable == self ? &t : (x.refTable < db->userTables.size() ? db->userTables[x.refTable].get() : nullptr);
    if (!parent) {
        cvSetErrorInt(kCVErrUnknownTable, x.refTable);
        return false;
    }
    if (x.refIndex >= parent->IndexCount()) {
        cvSetErrorText(kCVErrUnknownIndex, x.name.c_str());
        return false;
    }
    return true;
}

// Where a foreign key of another table points into this one, by index name, so that the key follows
// when index numbers move.
struct ChildReference {
    uint16_t table;
    uint16_t index;
    std::string parentIndexName;
};

std::vector<ChildReference> childReferences(CVDatabase* db, const CVTableDescriptor& parent) {
    std::vector<ChildReference> refs;
    for (const auto& [child, index] : parent.referencingKeys) {
        if (child == parent.handle || child >= db->userTables.size()) {
            continue;
        }
        const CVIndexDescriptor& fk = db->userTables[child]->indexes[index];
        refs.push_back({child, index, parent.indexes[fk.refIndex].name});
    }
    return refs;
}

// Builds the new definition from a copy of the table, stores it and rebuilds the table.
bool changeDefinition(CVDatabase* db, uint16_t handle, const std::function<bool(CVTableDescriptor*)>& edit,
                      bool checkForeignKeys, const std::function<bool()>& precheck = nullptr) {
    if (!cvDbBeginDdl(db, handle)) {
        return false;
    }
    CVTableDescriptor* t = userTable(db, handle);
    bool rebuilt = false;
    if (t && (!precheck || precheck())) {
        auto fresh = std::make_unique<CVTableDescriptor>(*t);
        fresh->openScans = nullptr;
        if (edit(fresh.get()) && !errorSet()) {
            numberColumns(fresh.get());
            if (cvTableFinishDescriptor(fresh.get()) && cvDbStoreTable(db, fresh.get())) {
                rebuilt = cvDbRebuildTable(db, handle, checkForeignKeys);  // a failure is posted: errorSet() below
            }
        }
    }
    const bool committed = rebuilt && !errorSet() && db->schemaLoadMode == 0;
    cvDbEndDdl(db);
    if (committed && cvCurrentSqlCode() == kCVErrDatabaseFull) {
        // The rebuild committed; only the old storage it gave back waits for a checkpoint that finds room.
        cvErrorFlushPending();
    }
    return !errorSet();
}

}  // namespace

void cvDbFreeTableStorage(CVDatabase* db, CVTableDescriptor* t) {
    if (db->failureRecorded) {
        return;  // a failed database keeps its storage as it is
    }
    cvRowDirDropAll(t);
    for (uint16_t k = 0; k < t->IndexCount(); ++k) {
        if (t->indexes[k].headerRecord) {
            cvIndexDrop(t, k);
        }
    }
    if (t->mapRecord) {
        cvPageFree(db->store.get(), t->mapRecord);
        t->mapRecord = 0;
    }
    if (db->rows.rowCache) {
        db->rows.rowCache->DropTable(t->handle);
    }
}

void cvDbLinkForeignKeys(CVDatabase* db) {
    cvDbLinkTableReferences(db);
}

uint16_t cvDbCreateTable(CVDatabase* db, std::unique_ptr<CVTableDescriptor> table) {
    if (!table || !cvDbBeginDdl(db, kCVNoTable)) {
        return kCVNoTable;
    }
    if (table->IndexCount() == 0 || table->ColumnCount() == 0) {
        cvSetErrorText(kCVErrInvalidArgument, table->name.c_str());
        cvDbEndDdl(db);
        return kCVNoTable;
    }
    numberColumns(table.get());
    const uint16_t future = static_cast<uint16_t>(db->userTables.size());
    for (auto& x : table->indexes) {
        if (!keysValid(*table, x)) {
            cvSetErrorText(kCVErrInvalidArgument, x.name.c_str());
            cvDbEndDdl(db);
            return kCVNoTable;
        }
        x.headerRecord = 0;
        x.root = kCVNoPage;
        if ((x.flags & kCVIndexForeignKey) && x.refTable == kCVNoTable) {
            x.refTable = future;  // the table itself
        }
        if ((x.flags & kCVIndexForeignKey) && !parentIndexValid(db, *table, future, x)) {
            cvDbEndDdl(db);
            return kCVNoTable;
        }
    }
    table->objectId = objectIdFor(db, *table);
    table->mapRecord = 0;
    table->referencingKeys.clear();
    table->publicationMask[0] = 1;
    table->publicationMask[1] = 0;
    const uint16_t handle = cvDbAddUserTable(db, std::move(table));
    if (handle != kCVNoTable) {
        registerRowSize(db, db->userTables[handle].get());
        cvDbLinkForeignKeys(db);
    }
    cvDbEndDdl(db);
    if (handle != kCVNoTable && errorSet()) {
        // The rollback took the catalog record away; the descriptor and its storage go too.
        cvErrorSave();
        cvDbFreeTableStorage(db, db->userTables[handle].get());
        cvDbRemoveUserTable(db, handle);
        cvErrorRestore();
        return kCVNoTable;
    }
    return errorSet() ? kCVNoTable : handle;
}

bool cvDbDropTable(CVDatabase* db, uint16_t handle) {
    if (!cvDbBeginDdl(db, handle)) {
        return false;
    }
    CVTableDescriptor* t = userTable(db, handle);
    if (t) {
        for (const auto& [child, index] : t->referencingKeys) {
            if (child != handle) {
                cvSetErrorText(kCVErrNotPermitted, t->name.c_str());
                break;
            }
        }
    }
    // Another connection's uncommitted change of a row would outlive the table.
    for (uint8_t slot = 0; t && !errorSet() && slot < kCVTransactionSlots; ++slot) {
        if (slot == cvCurrent().transactionSlot) {
            continue;
        }
        for (const auto& e : db->transactions[slot].log) {
            if (e.table == handle) {
                cvSetErrorIntCounted(kCVErrRowLocked, slot, t->name.c_str(), -1);
                break;
            }
        }
    }
    if (t && !errorSet()) {
        cvCatalogRemoveEntry(db, "tbl", std::to_string(t->objectId));
    }
    cvDbEndDdl(db);
    if (!t || errorSet()) {
        return false;
    }
    cvDbFreeTableStorage(db, t);
    cvDbRemoveUserTable(db, handle);
    cvDbTableDropped(db, handle);
    return !errorSet();
}

bool cvDbRebuildTable(CVDatabase* db, uint16_t handle, bool checkForeignKeys) {
    CVTableDescriptor* old = userTable(db, handle);
    if (!old || errorSet()) {
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!cvCatalogReadRow(db, "tbl", std::to_string(old->objectId), &bytes)) {
        if (!errorSet()) {
            cvSetErrorInt(kCVErrInternal, 5 + 100000);
        }
        return false;
    }
    CVCatalogRecord record;
    record.OpenRead(std::move(bytes));
    std::unique_ptr<CVTableDescriptor> fresh = cvCatalogReadTable(&record);
    if (!fresh) {
        return false;
    }
    fresh->objectId = old->objectId;
    fresh->handle = handle;
    fresh->rows = old->rows;
    fresh->flags2 = old->flags2;
    fresh->publicationMask[0] = old->publicationMask[0];
    fresh->publicationMask[1] = old->publicationMask[1];
    for (auto& x : fresh->indexes) {
        x.tableHandle = handle;
        x.flags &= static_cast<uint16_t>(~kCVIndexRootUnread);
    }
    cvDbResolveForeignKeys(db, fresh.get());
    if (!cvTableFinishDescriptor(fresh.get()) || !registerRowSize(db, fresh.get())) {
        return false;
    }
    // Foreign keys of other tables must still find the index they refer to.
    std::vector<ChildReference> children = childReferences(db, *old);
    std::vector<uint16_t> newRefIndex, oldRefIndex;
    for (const ChildReference& c : children) {
        oldRefIndex.push_back(db->userTables[c.table]->indexes[c.index].refIndex);
        const int k = cvFindIndexByName(fresh.get(), c.parentIndexName.c_str());
        if (k < 0) {
            cvErrorFlushPending();
            cvSetErrorText(kCVErrNotPermitted, c.parentIndexName.c_str());
            return false;
        }
        newRefIndex.push_back(static_cast<uint16_t>(k));
    }

    CVTableDescriptor* raw = fresh.get();
    CVTableRebuild rebuild(old, raw);
    std::unique_ptr<CVTableDescriptor> oldOwner;
    bool ok = rebuild.Convert();
    if (ok) {
        oldOwner = std::move(db->userTables[handle]);
        db->userTables[handle] = std::move(fresh);
        db->rows.tables[handle] = raw;
        for (size_t i = 0; i < children.size(); ++i) {
            db->userTables[children[i].table]->indexes[children[i].index].refIndex = newRefIndex[i];
        }
        cvDbLinkForeignKeys(db);
        ok = rebuild.BuildIndexes();
    }
    if (ok) {
        cvEndStatement();
        ok = !errorSet() && (!checkForeignKeys || cvDbCheckRowsForeignKeys(db, handle));
    }
    // The record names the index storage the table now holds; only then do the old records go.
    ok = ok && cvDbStoreTable(db, raw);
    // A change of its own (not one of a schema script's load) commits before they go: a commit that finds no
    // room is undone with the rebuild below, and the table is as it was.
    if (ok && !errorSet() && db->schemaLoadMode == 0) {
        cvEndStatement();
        ok = !errorSet() && cvCommitNoEvent(true) == 0;
    }
    if (ok && !errorSet()) {
        rebuild.Finish();
    }
    if (!ok || errorSet()) {
        cvErrorSave();
        rebuild.Undo();
        if (oldOwner) {
            db->userTables[handle] = std::move(oldOwner);
            db->rows.tables[handle] = old;
            for (size_t i = 0; i < children.size(); ++i) {
                db->userTables[children[i].table]->indexes[children[i].index].refIndex = oldRefIndex[i];
            }
            cvDbLinkForeignKeys(db);
        }
        if (db->rows.rowCache) {
            db->rows.rowCache->DropTable(handle);
        }
        cvEndStatement();
        cvErrorRestore();
        return false;
    }
    return true;
}

bool cvDbAddColumn(CVDatabase* db, uint16_t handle, const CVColumnDescriptor& column) {
    return changeDefinition(
        db, handle,
        [&](CVTableDescriptor* t) {
            CVColumnDescriptor c = column;
            c.id = cvNewColumnId(t);
            t->columns.push_back(c);
            return true;
        },
        false);
}

bool cvDbAlterColumn(CVDatabase* db, uint16_t handle, uint16_t column, const CVColumnDescriptor& definition) {
    return changeDefinition(
        db, handle,
        [&](CVTableDescriptor* t) {
            if (column >= t->ColumnCount()) {
                cvSetErrorInt(kCVErrInvalidArgument, column);
                return false;
            }
            CVColumnDescriptor c = definition;
            c.id = t->columns[column].id;
            if (c.name.empty()) {
                c.name = t->columns[column].name;
            }
            if (c.defaultKind == kCVDefaultGlobalAutoincrement) {
                t->gaPartition = std::strtoull(c.defaultText.c_str(), nullptr, 10);
            }
            t->columns[column] = c;
            return true;
        },
        false,
        [&] {
            // Every value must convert before anything is written.
            return column < db->userTables[handle]->ColumnCount()
                       ? cvDbCheckColumnConversion(db, handle, column, definition.type, definition.size)
                       : true;
        });
}

bool cvDbDropColumn(CVDatabase* db, uint16_t handle, uint16_t column) {
    return changeDefinition(
        db, handle,
        [&](CVTableDescriptor* t) {
            if (column >= t->ColumnCount() || t->ColumnCount() == 1) {
                cvSetErrorInt(kCVErrInvalidArgument, column);
                return false;
            }
            for (const auto& x : t->indexes) {
                for (size_t i = 0; i < x.keys.size(); ++i) {
                    if (x.KeyColumn(i) == column) {
                        cvSetErrorText(kCVErrIndexedColumn, t->columns[column].name.c_str());
                        return false;
                    }
                }
            }
            t->columns.erase(t->columns.begin() + column);
            for (auto& x : t->indexes) {
                for (auto& key : x.keys) {
                    if ((key & kCVKeyColumnMask) > column) {
                        --key;
                    }
                }
            }
            return true;
        },
        false);
}

bool cvDbAddIndex(CVDatabase* db, uint16_t handle, const CVIndexDescriptor& index) {
    return changeDefinition(
        db, handle,
        [&](CVTableDescriptor* t) {
            CVIndexDescriptor x = index;
            if (!keysValid(*t, x)) {
                cvSetErrorText(kCVErrInvalidArgument, x.name.c_str());
                return false;
            }
            if ((x.flags & kCVIndexForeignKey) && x.refTable == kCVNoTable) {
                x.refTable = handle;
            }
            if ((x.flags & kCVIndexForeignKey) && !parentIndexValid(db, *t, handle, x)) {
                return false;
            }
            x.number = t->IndexCount();
            x.tableHandle = handle;
            x.headerRecord = 0;
            x.root = kCVNoPage;
            t->indexes.push_back(x);
            return true;
        },
        (index.flags & kCVIndexForeignKey) != 0);
}

bool cvDbDropIndex(CVDatabase* db, uint16_t handle, uint16_t index) {
    return changeDefinition(
        db, handle,
        [&](CVTableDescriptor* t) {
            if (index >= t->IndexCount()) {
                cvSetErrorInt(kCVErrUnknownIndex, index);
                return false;
            }
            if (index == 0) {
                cvSetErrorText(kCVErrPrimaryKeyChange, t->indexes[0].name.c_str());
                return false;
            }
            for (const auto& [child, fk] : t->referencingKeys) {
                if (db->userTables[child]->indexes[fk].refIndex == index) {
                    cvSetErrorText(kCVErrNotPermitted, t->indexes[index].name.c_str());
                    return false;
                }
            }
            t->indexes.erase(t->indexes.begin() + index);
            for (auto& x : t->indexes) {
                if ((x.flags & kCVIndexForeignKey) && x.refTable == handle && x.refIndex > index) {
                    --x.refIndex;  // a key of the table into itself follows its index
                }
            }
            return true;
        },
        false);
}

void cvDbEndSchemaChange(CVDatabase* db) {
    cvEndStatement();
    // The publications are read from the committed catalog.
    if (!errorSet() && cvCommit() == 0) {
        cvDbLoadPublications(db);
    }
    if (errorSet()) {
        cvErrorSave();
        db->publications.clear();
        cvDbRecoveryEnter();
        cvRollback();
        cvDbRecoveryLeave();
        cvDbLoadPublications(db);
        cvErrorRestore();
    }
    if (db->rows.rowCache) {
        db->rows.rowCache->EndExclusion();
    }
}
