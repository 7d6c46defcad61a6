// The database object: table storage, checkpoints, open with creation and recovery, close.
#include <cstring>
#include <vector>

#include "engine/core/CVErrorPost.h"
#include "engine/core/CVSystem.h"
#include "engine/core/db/CVCatalog.h"
#include "engine/core/db/CVCursor.h"
#include "engine/core/db/CVProperty.h"
#include "engine/core/db/CVUsers.h"
#include "engine/core/tables/CVBTree.h"
#include "engine/core/tables/CVRowCache.h"
#include "engine/core/tables/CVRowDirectory.h"

namespace {

// The value is 0x30000 plus 32767, a handle no table takes: user handles stay below 16384, the
// catalog has 16384 and temporary tables start at 32768. So the root record can never share its
// kind with a map record, which uses 0x30000 plus the table's handle.
constexpr uint32_t kRootRecordKind = 0x37FFF;  // bit 15 of a handle would place it in the temporary file
// Room for 16 root slots: the words start at byte 40, so slot 15 ends at byte 104.
constexpr size_t kRootRecordSize = 104;
constexpr size_t kMapRecordSize = 88;
constexpr size_t kMapAreaOffset = 20;
// Slots 2 and 3 lie at bytes 48 and 52 of the root record. Changing either number makes the
// catalog of existing files unreachable.
constexpr int kCatalogMapSlot = 2;
constexpr int kCatalogIndexSlot = 3;

bool writeMapRecord(CVDatabase* db, CVTableDescriptor* t) {
    // A checkpoint visits every table: one whose area is as last written costs a comparison of its bytes.
    if (t->mapRecord && std::memcmp(t->mapArea, t->mapWritten, kCVMapAreaSize) == 0) {
        return true;
    }
    CVRecordHandle h;
    uint8_t* p = cvPagePinWrite(db->store.get(), t->mapRecord, &h);
    if (!p) {
        return false;
    }
    if (h.length >= kMapAreaOffset + kCVMapAreaSize) {
        std::memcpy(p + kMapAreaOffset, t->mapArea, kCVMapAreaSize);
        cvRecordMarkDirty(db->store.get(), &h);
    }
    cvPageRelease(db->store.get(), &h);
    // The copy becomes the reference for the comparison above, so the next checkpoint skips this
    // table until its area changes again.
    std::memcpy(t->mapWritten, t->mapArea, kCVMapAreaSize);
    return true;
}

}  // namespace

CVDatabase::CVDatabase() = default;
CVDatabase::~CVDatabase() = default;

// The handle's range picks the container: 3 is userTables[3], 16384 the catalog, 32770 temporary
// slot 2. Handles past the end of their range and empty slots give null, so callers can pass a
// stale handle but must test the result.
CVTableDescriptor* cvLookupTable(CVDatabase* db, uint16_t handle) {
    if (!db || handle == kCVNoTable) {
        return nullptr;
    }
    if (handle == kCVCatalogTableHandle) {
        return db->catalog.get();
    }
    if (handle >= kCVTempHandleBase) {
        const unsigned i = handle - kCVTempHandleBase;
        return i < kCVTempTableSlots ? db->tempTables[i].get() : nullptr;
    }
    return handle < db->userTables.size() ? db->userTables[handle].get() : nullptr;
}

uint16_t cvFirstTableHandle(CVDatabase* db) {
    if (!db->userTables.empty()) {
        return 0;
    }
    // 0xFFFE is not a handle but the mark for "before the catalog"; it makes the walk go on where
    // the user tables would have ended.
    return cvNextTableHandle(db, 0xFFFE);
}

// With two user tables and one temporary table in slot 5 the walk gives 0, 1, 16384, 32773 and
// then kCVNoTable. It keeps no state besides the handle, so tables may be added or released
// between two steps.
uint16_t cvNextTableHandle(CVDatabase* db, uint16_t h) {
    if (h != 0xFFFE && h < kCVCatalogTableHandle && h + 1u < db->userTables.size()) {
        return static_cast<uint16_t>(h + 1);
    }
    if ((h == 0xFFFE || h < kCVCatalogTableHandle) && db->catalog) {
        return kCVCatalogTableHandle;
    }
    // A temporary handle continues at the slot after it (32770 gives 3). The catalog, or a missing
    // catalog, starts at slot 0.
    unsigned i = h >= kCVTempHandleBase && h != 0xFFFE ? h - kCVTempHandleBase + 1 : 0;
    for (; i < kCVTempTableSlots; ++i) {
        if (db->tempTables[i]) {
            return static_cast<uint16_t>(kCVTempHandleBase + i);
        }
    }
    return kCVNoTable;
}

// Returns 0 when there is no root record, it cannot be pinned or it is too short for slot n, so 0
// also stands for a slot that was never set.
uint32_t cvRootSlotGet(CVDatabase* db, int n) {
    const uint32_t root = cvGet32(cvStoreHeader(db->store.get()) + kCVHdrRootRecord);
    CVRecordHandle h;
    const uint8_t* p = root ? cvPagePinRead(db->store.get(), root, &h) : nullptr;
    if (!p) {
        return 0;
    }
    // Slot n ends at byte 44 + 4n: slot 2 is read from byte 48 and needs a record of at least 52
    // bytes.
    const uint32_t v = h.length >= 44u + 4 * n ? cvGet32(p + 40 + 4 * n) : 0;
    cvPageRelease(db->store.get(), &h);
    return v;
}

// Without a root record, or with one too short for slot n, nothing is stored and nothing is
// reported here. The header must therefore name the root record before the first call.
void cvDbHeaderSetRootPage(CVDatabase* db, int n, uint32_t value) {
    const uint32_t root = cvGet32(cvStoreHeader(db->store.get()) + kCVHdrRootRecord);
    CVRecordHandle h;
    uint8_t* p = root ? cvPagePinWrite(db->store.get(), root, &h) : nullptr;
    if (!p) {
        return;
    }
    if (h.length >= 44u + 4 * n) {
        cvPut32(p + 40 + 4 * n, value);
        cvRecordMarkDirty(db->store.get(), &h);
    }
    cvPageRelease(db->store.get(), &h);
}

// The state in memory changes even on a failed database, but its file keeps the state it had, so
// the next open still sees an unclean close.
void cvSetStoreState(CVDatabase* db, uint8_t state) {
    db->storeState = state;
    if (db->store && !db->failureRecorded) {
        cvStoreSetState(db->store.get(), state);
    }
}

// Asks the store itself rather than the storeState member; 0 once the store is gone.
uint8_t cvStoreState(CVDatabase* db) {
    return db->store ? cvStoreState(db->store.get()) : 0;
}

namespace {

// The lowest cluster key from 10 that no other loaded or detached table uses.
uint16_t freeClusterKey(const CVDatabase* db, const CVTableDescriptor* self) {
    std::vector<bool> used;
    auto note = [&](const CVTableDescriptor* t) {
        const uint16_t k = t != nullptr && t != self ? t->ClusterKey() : 0;
        // Keys below the first cluster key are not counted as taken. The table itself and empty
        // slots yield 0 and drop out here too.
        if (k >= kCVFirstClusterKey) {
            if (used.size() <= k)
                used.resize(k + 1u, false);
            used[k] = true;
        }
    };
    for (const auto& t : db->userTables)
        note(t.get());
    // During a schema load the earlier tables still have rows stored under their keys, so a new
    // table must not be given one of those.
    for (const auto& t : db->schemaLoadOldTables)
        note(t.get());
    for (const auto& t : db->tempTables)
        note(t.get());
    uint16_t k = kCVFirstClusterKey;
    // With 10, 11 and 13 taken the result is 12; without a gap the search stops at the end of the
    // vector, one above the highest key.
    while (k < used.size() && used[k])
        ++k;
    return k;
}

}  // namespace

// Brings a descriptor and its stored state together. A table without a map record gets a fresh
// one, otherwise the map area is read from the file, and then each index is created or loaded the
// same way. Needs the table's handle to be assigned, because the new record's kind is built from
// it.
bool cvTableLoadStorage(CVDatabase* db, CVTableDescriptor* t) {
    cvRowDirForget(t);
    if (t->mapRecord == 0) {
        CVRecordHandle h;
        const uint32_t id = cvPageAllocate(db->store.get(), 0x30000u + t->handle, kMapRecordSize, &h);
        if (!id) {
            return false;
        }
        std::memset(h.data, 0, h.length);
        cvRowDirInitHeader(t->DirHeader());
        // The catalog's records are object records, kept under the object key whatever its cluster key.
        if (t != db->catalog.get())
            cvPut16(t->mapArea + kCVMapClusterKey, freeClusterKey(db, t));
        // Copied only after the directory header and the cluster key are set, so that the first
        // stored image already holds the key and freeClusterKey sees it as taken from now on.
        std::memcpy(h.data + kMapAreaOffset, t->mapArea, kCVMapAreaSize);
        cvPageRelease(db->store.get(), &h);
        t->mapRecord = id;
        std::memcpy(t->mapWritten, t->mapArea, kCVMapAreaSize);
    } else {
        CVRecordHandle h;
        const uint8_t* p = cvPagePinRead(db->store.get(), t->mapRecord, &h);
        if (!p) {
            return false;
        }
        // A record that cannot hold the whole area is reported as damaged instead of being read
        // beyond its end. The pin is given back first.
        if (h.length < kMapAreaOffset + kCVMapAreaSize) {
            cvPageRelease(db->store.get(), &h);
            cvReportStorageError(kCVStorageRecordDamaged);
            return false;
        }
        std::memcpy(t->mapArea, p + kMapAreaOffset, kCVMapAreaSize);
        cvPageRelease(db->store.get(), &h);
        std::memcpy(t->mapWritten, t->mapArea, kCVMapAreaSize);
    }
    for (uint16_t k = 0; k < t->IndexCount(); ++k) {
        // A header record of 0 means the index has no storage yet. An index that already has one,
        // such as storage reused from a released temporary table, only gets its root loaded.
        if (t->indexes[k].headerRecord == 0) {
            if (!cvIndexCreateHeader(t, k)) {
                return false;
            }
        } else if (!cvIndexLoadRoot(t, k)) {
            return false;
        }
    }
    return true;
}

bool cvDbPrepareTable(CVDatabase* db, CVTableDescriptor* t) {
    return cvTableLoadStorage(db, t);
}

uint16_t cvDbAddUserTable(CVDatabase* db, std::unique_ptr<CVTableDescriptor> table) {
    // At most 16383 user tables, handles 0 to 16382, which keeps them below the catalog's handle
    // 16384.
    if (db->userTables.size() >= 16383) {
        cvSetError(kCVErrNoTableHandle);
        return kCVNoTable;
    }
    if (table->objectId == 0) {
        table->objectId = cvNewTableId(db);
    }
    cvRowDirInitHeader(table->DirHeader());
    if (!cvTableFinishDescriptor(table.get())) {
        return kCVNoTable;
    }
    CVTableDescriptor* t = table.get();
    // The descriptor goes into userTables and the row store's list as a pair, since the handle
    // serves as index into userTables. It has to be registered before its storage is created and
    // its catalog entry written.
    db->userTables.push_back(std::move(table));
    const uint16_t handle = db->rows.AddTable(t);
    if (!cvTableLoadStorage(db, t) || !cvDbStoreTable(db, t)) {
        // The table never became part of the schema.
        cvErrorSave();
        // Both lists shrink together, the row store's pointer before the descriptor it points to
        // is destroyed. The error is saved around this so that the caller sees the original cause.
        db->rows.tables.pop_back();
        db->userTables.pop_back();
        cvErrorRestore();
        return kCVNoTable;
    }
    return handle;
}

// Fails at once on a failed database, so nothing cached is written to its file any more.
bool cvDbSaveTableState(CVDatabase* db) {
    if (db->failureRecorded || !db->store) {
        return false;
    }
    for (uint16_t h = cvFirstTableHandle(db); h != kCVNoTable; h = cvNextTableHandle(db, h)) {
        CVTableDescriptor* t = cvLookupTable(db, h);
        if (h >= kCVTempHandleBase) {
            continue;  // temporary tables never outlive the process
        }
        for (uint16_t k = 0; k < t->IndexCount(); ++k) {
            if (!cvIndexSaveRoot(t, k)) {
                return false;
            }
        }
        if (t->mapRecord && !writeMapRecord(db, t)) {
            return false;
        }
    }
    // An error posted earlier in the request also makes this false, and cvCheckpoint then writes
    // no checkpoint.
    return !errorSet();
}

bool cvCheckpoint(CVDatabase* db, bool multiStep, bool compact) {
    // Roots and map areas go into their records first, so that the checkpoint includes them;
    // otherwise the file could hold rows its stored roots do not lead to.
    if (!cvDbSaveTableState(db)) {
        return false;
    }
    return cvStoreCheckpoint(db->store.get(), kCVMainFile, true, multiStep, compact);
}

// The slot serves one user at a time, and a set owner means busy. *previous is written only on
// success and must be handed to cvDbLeaveInternalSlot.
bool cvDbTakeInternalSlot(CVDatabase* db, uint8_t* previous) {
    CVTransactionEntry& e = db->transactions[kCVSystemTransactionSlot];
    if (e.owner) {
        cvSetError(kCVErrTransactionSlotBusy);
        return false;
    }
    e = CVTransactionEntry{};
    e.owner = cvCurrent().context;
    e.flags = kCVTxFlushEveryCommit;
    *previous = cvCurrent().transactionSlot;
    // From here on cvCurrentTransactionEntry returns the internal entry, so changes are logged
    // there and not in the connection's own slot.
    cvCurrent().transactionSlot = kCVSystemTransactionSlot;
    return true;
}

void cvDbLeaveInternalSlot(CVDatabase* db, uint8_t previous) {
    // This drops the change log along with the owner, so the work must be committed or rolled back
    // before leaving.
    db->transactions[kCVSystemTransactionSlot] = CVTransactionEntry{};
    cvCurrent().transactionSlot = previous;
}

namespace {

bool initNewFile(CVDatabase* db, CVOpenInfo* info) {
    // The root directory record: catalog roots at 16 and 20, root slots from 40.
    CVRecordHandle h;
    const uint32_t root = cvPageAllocate(db->store.get(), kRootRecordKind, kRootRecordSize, &h);
    if (!root) {
        return false;
    }
    std::memset(h.data, 0, h.length);
    cvPageRelease(db->store.get(), &h);
    // cvDbHeaderSetRootPage finds the root record through this header field; set any later, the
    // two catalog slots below would be silently left at 0.
    cvPut32(cvStoreHeader(db->store.get()) + kCVHdrRootRecord, root);

    if (!cvDbLoadSchema(db, true) || !cvTableLoadStorage(db, db->catalog.get())) {
        return false;
    }
    // Once the schema is freed, these two slots are how loadDatabase finds the catalog again.
    cvDbHeaderSetRootPage(db, kCatalogMapSlot, db->catalog->mapRecord);
    cvDbHeaderSetRootPage(db, kCatalogIndexSlot, db->catalog->indexes[0].headerRecord);
    uint8_t previous = 0;
    // The initial rows are ordinary row changes and need a transaction entry to be logged in,
    // committed or undone.
    if (!cvDbTakeInternalSlot(db, &previous)) {
        return false;
    }
    const CVCreateInfo& c = info->create;
    db->collation = c.collation ? c.collation : cvCollationByName("1252LATIN1");
    db->collationName = db->collation ? db->collation->name : "1252LATIN1";
    db->caseSensitive = c.caseRespect;
    db->maxHashSize = c.maxHashSize;
    db->globalDatabaseId = kCVNoGlobalDatabaseId;
    cvPropertySetInt(kCVPropGlobalDatabaseId, kCVCategoryOpt, kCVNoGlobalDatabaseId);
    for (int i = 0; i < 8; ++i) {
        // The flag tells a text that was not given from one given as an empty string, as both are
        // kept as "".
        db->hasCreationText[i] = c.texts[i] != nullptr;
        db->creationTexts[i] = c.texts[i] ? c.texts[i] : "";
    }
    db->timestampIncrement = c.timestampIncrement;
    CVPublication def;
    def.id = 0;
    def.name = "qk_default_pub";
    cvDbStorePublication(db, def);
    cvEndStatement();
    const char* uid = info->uid;
    const char* pwd = info->pwd;
    cvUserCreateInitial(db, uid, pwd);
    CVCatalogRecord boot;
    boot.OpenWrite();
    // The boot record is filled from db, so all creation values above must already be in place.
    cvCatalogExchangeBoot(&boot, db);
    boot.Finish();
    cvPropertySetLong(kCVPropOptions, kCVCategoryBoot, boot.Bytes());
    cvEndStatement();
    // The initial rows stand or fall together: one error in any of the steps above undoes them
    // all. The slot is left in both cases.
    if (errorSet()) {
        cvRollback();
    } else {
        cvCommit();
    }
    cvDbLeaveInternalSlot(db, previous);
    // Everything is read back from the file by the load step.
    cvDbFreeSchema(db);
    return !errorSet();
}

bool loadDatabase(CVDatabase* db) {
    for (auto& e : db->transactions) {
        e = CVTransactionEntry{};
    }
    // A slot that was never set reads as 0.
    db->catalogMapRecord = cvRootSlotGet(db, kCatalogMapSlot);
    db->catalogIndexRecord = cvRootSlotGet(db, kCatalogIndexSlot);
    if (!cvDbLoadSchema(db, false)) {
        return false;
    }
    cvDbBindCollation(db);
    db->commitFlushTimeout = 10000;
    db->commitFlushCount = 10;
    db->lastFlushMillis = cvClockMillis();
    return true;
}

// The upload-unknown flag as the last synchronisation stored it with its result.
bool storedUploadUnknown(CVDatabase* db) {
    std::string setting;
    std::vector<uint8_t> bytes;
    bool isLong = false;
    if (!cvCatalogReadSetting(db, cvPropertyCategoryText(kCVCategorySys), cvPropertyName(kCVPropSyncState), &setting,
                              &bytes, &isLong) ||
        !isLong) {
        return false;
    }
    CVCatalogRecord record;
    record.OpenRead(std::move(bytes));
    uint8_t flag = 0;
    record.ExchangeByte(kCVSyncResultUploadUnknownTag, &flag);
    return flag != 0;
}

// State 0 or 1 needs no repair and only moves to open. After an unclean close the order is: commit
// the internal slot's rows if a download was being applied, undo what connections left,
// checkpoint, then load the publications and post the warning.
bool recoverDatabase(CVDatabase* db, uint8_t state) {
    // Read back before the rows are recovered: while an upload's outcome is unknown its sent marks stay.
    db->uploadUnknown = storedUploadUnknown(db) ? 1 : 0;
    if (errorSet()) {
        return false;
    }
    if (state == kCVStateOpenSync) {
        uint8_t previous = 0;
        if (!cvDbTakeInternalSlot(db, &previous)) {
            return false;
        }
        // Has to come before cvDbRecoverRows, so that the applied download's rows are already
        // committed when uncommitted versions are undone.
        cvDbCommitInternalRows(db);
        cvDbLeaveInternalSlot(db, previous);
    }
    if (state == kCVStateOpen || state == kCVStateOpenSync) {
        if (!cvDbRecoverRows(db)) {
            return false;
        }
    }
    cvSetStoreState(db, kCVStateOpen);
    if (state == kCVStateOpen || state == kCVStateOpenSync) {
        // The recovered rows become durable before any new work starts on them.
        if (!cvCheckpoint(db)) {
            return false;
        }
    }
    if (!cvDbLoadPublications(db)) {
        return false;
    }
    if (state == kCVStateOpen || state == kCVStateOpenSync) {
        cvSetError(kCVWarnRecovered);
    }
    return true;
}

}  // namespace

void cvDbBindCollation(CVDatabase* db) {
    db->utf8 = (cvGet32(cvStoreHeader(db->store.get()) + kCVHdrFlags) & kCVDbFlagUtf8) ? 1 : 0;
    if (db->collationName.size()) {
        // A collation name that is not known leaves the collation already set in place.
        if (const CVCollation* c = cvCollationByName(db->collationName.c_str())) {
            db->collation = c;
        }
    }
    cvCollationBind(&db->collationBinding, db->collation, db->utf8);
}

namespace {
CVDbFileWrapper& testFileWrapper() {
    // Built on first use, so a wrapper can be set however early a test does it.
    static CVDbFileWrapper wrapper;
    return wrapper;
}
}  // namespace

void cvDbSetTestFileWrapper(CVDbFileWrapper wrapper) {
    testFileWrapper() = std::move(wrapper);
}

// A new file is first initialised and then loaded like an existing one, so both take the same path
// from loadDatabase on. The caller must have made db current, because errors and row changes go
// through the current request.
bool cvDbOpen(CVDatabase* db, CVOpenInfo* info) {
    if (info->encryptionLibrary) {
        cvSetErrorText(kCVErrNotAvailable, info->encryptionLibrary);
        return false;
    }
    CVStoreParams p;
    p.path = info->path;
    p.tempDir = info->tempDir;
    p.mirrorPath = info->mirrorPath;
    p.create = info->creating;
    p.withTempFile = true;
    p.pageSize = info->create.pageSize;
    p.checksumLevel = info->create.checksumLevel;
    p.kdfIterations = info->create.kdfIterations;
    p.dbFlags = info->create.dbFlags;
    p.key = info->dbKey;
    p.cacheSize = info->cacheSize;
    p.cacheMinSize = info->cacheMinSize;
    p.cacheMaxSize = info->cacheMaxSize;
    p.reserveSize = info->reserveSize;
    p.flushToStorage = info->flushToStorage;
    p.database = db;
    // A wrapper given for this one database wins over the one set for the whole process.
    p.wrapFile = info->wrapFile ? info->wrapFile : testFileWrapper();
    uint8_t state = 0;
    db->store = cvStoreOpen(p, &state);
    if (!db->store) {
        if (!errorSet()) {
            cvSetError(kCVErrCannotStart);
        }
        return false;
    }
    db->createdNow = info->creating;
    db->openedFromState = state;
    db->filePath = info->path;
    if (info->creating) {
        db->flags |= 0x02;
    }
    const uint8_t* header = cvStoreHeader(db->store.get());
    // Taken from the file's header, since an existing file keeps the flags it was created with
    // whatever the open parameters say.
    db->dbFlags = cvGet32(header + kCVHdrFlags);
    db->utf8 = (db->dbFlags & kCVDbFlagUtf8) ? 1 : 0;
    db->encryptionKind = db->store->cipher.kind;
    // The row cache is used just below, so the row store must be attached before it can be
    // switched off.
    db->rows.Attach(db->store.get(), db);
    cvDbInstallRowRules(db);
    if (info->disableRowCache) {
        db->rows.rowCache->SetEnabled(false);
    }
    db->opened = true;
    bool ok = true;
    if (state == kCVStateCreated) {
        ok = initNewFile(db, info);
    }
    // Each step runs only if the one before it succeeded. For a file just created, recoverDatabase
    // merely sets the state to open and loads the publications.
    ok = ok && loadDatabase(db) && recoverDatabase(db, state);
    if (ok && info->creating) {
        ok = cvDbSaveTableState(db) && cvStoreFinishCreation(db->store.get());
    }
    // An error posted by a step that still returned true fails the open as well. The cleanup runs
    // with that error saved, and the general one is posted only if there was none.
    if (!ok || errorSet()) {
        cvErrorSave();
        cvDbFreeSchema(db);
        db->rows.rowCache.reset();
        cvStoreClose(std::move(db->store), db->createdNow);
        cvErrorRestore();
        if (!errorSet()) {
            cvSetError(kCVErrCannotStart);
        }
        return false;
    }
    db->flags &= static_cast<uint16_t>(~0x02);
    return true;
}

void cvDbClose(CVDatabase* db) {
    // Without a store there is nothing to release, so closing twice or after a failed open does
    // nothing.
    if (!db->store) {
        return;
    }
    // The synchronisation client's state goes first: it may still hold a stream of this database.
    if (db->syncHook && cvEngineGlobals().syncHookRelease) {
        cvEngineGlobals().syncHookRelease(db);
    }
    db->syncHook = nullptr;
    db->syncRun = nullptr;
    // The list points into ownedCursors, so its head is cleared before the cursors are freed. They
    // are not destroyed one by one; their temporary long values are released together below.
    db->cursors = nullptr;
    db->ownedCursors.clear();
    db->spareCursor.reset();
    if (!db->failureRecorded) {
        cvTempPageMapReleaseAll(db);
    }
    cvDbFreeTempStorageReuse(db);
    db->tempValues.clear();
    if (!db->failureRecorded) {
        cvDbSaveTableState(db);
        // The file is marked closed only after its table state was saved without an error.
        // Otherwise it stays marked open and the next open runs the recovery.
        if (!cvCurrent().errorPosted) {
            cvSetStoreState(db, kCVStateClosed);
        }
    }
    cvStoreClose(std::move(db->store), false);
    cvDbFreeSchema(db);
    db->rows.rowCache.reset();
    db->opened = false;
}
