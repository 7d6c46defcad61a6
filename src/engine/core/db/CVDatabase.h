// CVDatabase: the in-memory object of one open database file, its transaction entries, options and
// properties, and the row-change rules (owner state and row flags of each row version, the change log of
// each connection, statement end, commit, rollback and the recovery at open).
//
// Lifecycle of the store state byte (file header): 0 just created -> 2 open -> 1 closed cleanly. A file
// found in state 2 or 3 at open was not closed cleanly: its connection-owned versions are undone, its
// committed ones kept, and warning 151 is posted.
//
// Everything here runs under the engine mutex, on the current database and transaction slot of the
// request (cvCurrent()); errors are posted into the current request and functions return success flags.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVError.h"
#include "engine/core/storage/CVStore.h"
#include "engine/core/tables/CVRowBuffer.h"
#include "engine/core/tables/CVTableDescriptor.h"
#include "engine/core/values/CVValueTypes.h"

class CVIndexEntryBatch;
class CVParmList;
struct CVCursor;

constexpr uint16_t kCVCatalogTableHandle = 16384;
constexpr uint16_t kCVTempHandleBase = 32768;
constexpr int kCVTempTableSlots = 32;
constexpr int kCVTransactionSlots = 15;  // 0-13 connections, 14 the engine's internal slot
constexpr uint32_t kCVNoGlobalDatabaseId = 0x7FFFFFFF;

// Row flags (12 bits of a directory entry).
constexpr uint16_t kCVRowTxMask = 0x003;
constexpr uint16_t kCVRowTxInserted = 0x001;
constexpr uint16_t kCVRowTxSending = 0x002;
constexpr uint16_t kCVRowDeleteMask = 0x00C;
constexpr uint16_t kCVRowDeleted = 0x004;
constexpr uint16_t kCVRowDeletedNoUpload = 0x008;
constexpr uint16_t kCVRowHistoryMask = 0x030;
constexpr uint16_t kCVRowHistoryInserted = 0x010;
constexpr uint16_t kCVRowHistoryUpdated = 0x020;
constexpr uint16_t kCVRowSyncCommitMask = 0x180;
constexpr uint16_t kCVRowSyncCommitUpload = 0x080;
constexpr uint16_t kCVRowSyncCommitNone = 0x100;
constexpr uint8_t kCVOwnerCommitted = 15;
constexpr uint8_t kCVOwnerInternal = 14;

// Change kinds of the change log.
constexpr uint8_t kCVChangeInsert = 1;
constexpr uint8_t kCVChangeUpdate = 2;
constexpr uint8_t kCVChangeDelete = 3;

// Transaction flags.
constexpr uint8_t kCVTxDeletesNotUploaded = 0x01;
constexpr uint8_t kCVTxFlushEveryCommit = 0x02;
constexpr uint8_t kCVTxFlushByPolicy = 0x04;
constexpr uint8_t kCVTxReadUncommitted = 0x10;
constexpr uint8_t kCVTxReadUncommittedNow = 0x20;

struct CVChangeEntry {
    uint8_t kind = 0;
    uint16_t table = kCVNoTable;
    uint32_t rowId = 0;
};

// The state of one transaction slot. The change log is kept in memory: after a crash the recovery at open
// finds every uncommitted version by its owner state, so the log never needs to survive the process.
struct CVTransactionEntry {
    CVContext* owner = nullptr;      // null: free
    std::vector<CVChangeEntry> log;  // oldest first
    uint32_t statementEntries = 0;   // entries added by the running statement (at the end of the log)
    uint8_t kinds = 0;               // bit k: change kind k logged by the running statement; bit 4: constraints
    uint8_t tempBitmap[8] = {};
    uint8_t flags = 0;
    uint16_t keptTable = kCVNoTable;
    uint16_t pendingTable = kCVNoTable;
    uint16_t lastIdentityTable = kCVNoTable;
};

struct CVPublication {
    uint16_t id = 0;
    std::string name;
    uint64_t value = 0;
    uint32_t downloadMinutes = 999218880;
    uint32_t downloadMicros = 0;
    uint16_t downloadZone = 0;
    std::vector<std::pair<uint16_t, std::string>> articles;  // table object id, row predicate
};

// The creation values of a database (read from the creation parameters, or the connection parameters
// when no creation string was given).
struct CVCreateInfo {
    uint32_t dbFlags = 0;
    bool caseRespect = false;
    uint32_t maxHashSize = 4;
    uint8_t checksumLevel = 0;
    uint16_t pageSize = 4096;
    const CVCollation* collation = nullptr;
    std::string collationName = "1252LATIN1";
    const char* texts[8] = {};  // date_format .. timestamp_with_time_zone_format (point into the lists)
    uint32_t timestampIncrement = 1;
    uint32_t kdfIterations = 5;
    const char* deployFile = nullptr;
};

// The open-parameter block of a connection or a creation.
struct CVOpenInfo {
    std::string path, tempDir, mirrorPath;
    std::optional<uint64_t> cacheSize, cacheMinSize, cacheMaxSize;
    uint64_t reserveSize = 0;
    const char* dbKey = nullptr;
    const char* encryptionLibrary = nullptr;
    const char* dbName = nullptr;
    const char* uid = nullptr;
    const char* pwd = nullptr;
    const char* con = nullptr;
    int commitFlush = 0;  // 0 immediate, 1 delayed, 2 grouped, 3 on_checkpoint
    bool flushToStorage = true;
    bool disableRowCache = false;
    bool creating = false;
    CVCreateInfo create;
    std::unique_ptr<CVParmList> connection;
    std::unique_ptr<CVParmList> creation;
    CVDbFileWrapper wrapFile;  // tests: fault injection for the files of this database

    CVOpenInfo();
    ~CVOpenInfo();
};

struct CVDatabase : CVDbState {
    char name[33] = {};
    std::string filePath;
    std::unique_ptr<CVStore> store;
    CVRowStore rows;
    CVCollationBinding collationBinding;

    // Schema: the catalog table, the user tables (handles 0 .. n-1) and segment 2 (temporary and system).
    std::unique_ptr<CVTableDescriptor> catalog;
    std::vector<std::unique_ptr<CVTableDescriptor>> userTables;
    std::unique_ptr<CVTableDescriptor> tempTables[kCVTempTableSlots];
    std::vector<CVPublication> publications;
    bool catalogWrite = false;        // the engine writes catalog rows itself
    uint32_t catalogMapRecord = 0;    // root slot 2
    uint32_t catalogIndexRecord = 0;  // root slot 3: the header record of the catalog's key

    CVTransactionEntry transactions[kCVTransactionSlots];
    CVCursor* cursors = nullptr;  // open cursors, newest first (owned by ownedCursors)
    std::vector<std::unique_ptr<CVCursor>> ownedCursors;
    // The last destroyed cursor, cleared: the next cursor takes it and its state storage instead of allocating.
    std::unique_ptr<CVCursor> spareCursor;
    struct TempValue {
        uint32_t first;
        uint16_t handle;
        uint16_t owner;
    };
    std::vector<TempValue> tempValues;  // the temporary map: long values not yet adopted by a row
    // Storage of released temporary tables kept for the next ones: the first index's header record and its
    // root page (an empty leaf of hashSize-byte prefixes). headerRecord 0 = empty slot.
    struct TempStorage {
        uint32_t headerRecord = 0;
        uint32_t root = kCVNoPage;
        uint8_t hashSize = 0;
    };
    TempStorage tempStorageReuse[4];
    uint16_t cursorCounter = 0;
    uint8_t activeStatements = 0;

    // Options and creation values.
    std::string creationTexts[8];
    bool hasCreationText[8] = {};
    uint32_t timestampIncrement = 1;
    uint32_t maxHashSize = 4;
    std::string collationName = "1252LATIN1";
    uint32_t globalDatabaseId = kCVNoGlobalDatabaseId;
    uint32_t encryptionKind = 0;
    uint32_t dbFlags = 0;

    // Commit flushing.
    uint32_t lastFlushMillis = 0;
    uint32_t commitFlushTimeout = 10000;
    uint16_t commitsSinceFlush = 0;
    uint16_t commitFlushCount = 10;

    uint8_t storeState = 0;
    uint8_t uploadUnknown = 0;
    uint16_t flags = 0;  // bit 1: the file is being created
    bool synchronising = false;
    uint8_t synchronisingSlot = kCVNoTransactionSlot;  // the transaction slot running the synchronisation
    bool opened = false;
    uint8_t schemaLoadMode = 0;
    // While a schema script loads: the tables of the schema before it (their storage still holds the rows).
    std::vector<std::unique_ptr<CVTableDescriptor>> schemaLoadOldTables;
    // The synchronisation client's state for this database (its stream environment) and the run in
    // progress; both null without a synchronisation client.
    void* syncHook = nullptr;
    struct CVSyncRun* syncRun = nullptr;
    bool createdNow = false;
    uint8_t openedFromState = 0;  // the store state found at open (0: created now)
    int cacheAllocation = -1;     // the last SET OPTION cache_allocation (-1: none); the property reads the cache

    // The pool of five row blocks of the largest row length (blocks handed out beyond it are the caller's).
    struct RowBlockFree {
        void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t, RowBlockFree> rowBlocks[5];
    bool rowBlockInUse[5] = {};
    uint16_t rowBlockSize = 0;
    std::vector<std::unique_ptr<uint8_t, RowBlockFree>> retiredBlocks;  // old pool blocks still in use

    // Dead rows waiting to be removed (a scan stood on them).
    std::vector<std::pair<uint16_t, uint32_t>> purgeList;
    bool purgeOverflow = false;

    CVDatabase();
    ~CVDatabase();
    CVDatabase(const CVDatabase&) = delete;
    CVDatabase& operator=(const CVDatabase&) = delete;
};

// The current database of the request (null without one). Inline: every request ends by asking.
inline CVDatabase* cvCurrentDatabase() {
    return static_cast<CVDatabase*>(cvCurrent().database);
}
// The transaction entry of the current slot (null without a database or with slot 15).
inline CVTransactionEntry* cvCurrentTransactionEntry() {
    CVDatabase* db = cvCurrentDatabase();
    const uint8_t slot = cvCurrent().transactionSlot;
    if (!db || slot >= kCVTransactionSlots) {
        return nullptr;
    }
    return &db->transactions[slot];
}

// --- Open parameters (CVOpenInfo.cpp) ---
// Parses both strings (creation may be null). False with the error posted (-95 syntax, -78 memory).
bool cvOpenInfoInit(CVOpenInfo* info, const char* connection, const char* creation);
// Reads the connection parameters; -1053 for a value outside its limits.
void cvOpenInfoReadConnection(CVOpenInfo* info);
// Sets the creating flag and reads the creation values (-644 page size, -1506 collation, -1053).
void cvOpenInfoReadCreation(CVOpenInfo* info);
// Reports every parameter nobody consumed (-1002, or warning 139 for an overridden one).
void cvOpenInfoFinish(CVOpenInfo* info);
bool cvOpenInfoParseConnection(CVOpenInfo* info, const char* connection);
// Tests: every database started afterwards has its files wrapped (null: none). Not while databases start.
void cvDbSetTestFileWrapper(CVDbFileWrapper wrapper);
// DBN, else the file name of DBF without directory and extension; at most 32 bytes.
void cvDatabaseNameOf(const CVOpenInfo* info, char* out, size_t size);

// --- The database object (CVDatabaseOpen.cpp) ---
// Opens or creates the file of db (made current by the caller), loads or initialises the schema and
// recovers after an unclean close. On failure everything is released and -75 posted unless an error was.
bool cvDbOpen(CVDatabase* db, CVOpenInfo* info);
// Writes back table state, closes the store (state 1 when no error was posted) and releases everything.
void cvDbClose(CVDatabase* db);
// Saves every table's map record and index roots, then writes a checkpoint of the main file (with compact,
// one that gives the file's free end back: see cvStoreCheckpoint).
bool cvCheckpoint(CVDatabase* db, bool multiStep = false, bool compact = false);
// Saves the cached state of every table and index (the first step of every checkpoint).
bool cvDbSaveTableState(CVDatabase* db);

// Tables of the database: handle lookup and the walk user tables, catalog, segment 2.
CVTableDescriptor* cvLookupTable(CVDatabase* db, uint16_t handle);
uint16_t cvFirstTableHandle(CVDatabase* db);
uint16_t cvNextTableHandle(CVDatabase* db, uint16_t handle);
// Registers a new user table (descriptor filled and finished), creates its storage (map record, row
// directory, index headers). Returns the handle, or 65535 with the error posted.
uint16_t cvDbAddUserTable(CVDatabase* db, std::unique_ptr<CVTableDescriptor> table);
// Storage of a table: map record and index headers where missing.
bool cvDbPrepareTable(CVDatabase* db, CVTableDescriptor* table);

// The synchronisation run (CVConnection.cpp). Begin marks db as synchronising on transactionSlot (commits then
// mark uploaded rows), so that closing that connection is fatal (-1272) until End clears both. Mutex held.
void cvDbBeginSynchronising(CVDatabase* db, uint8_t transactionSlot);
void cvDbEndSynchronising(CVDatabase* db);

// --- The global database id (CVGlobalAutoinc.cpp); mutex held unless said otherwise ---
// The row store's hook for a new global id (installed at open): stores it as property 13
// "global_database_id" in category "opt" of the current database and keeps it in the object. False with
// the error posted when the property cannot be written.
bool cvDbStoreGlobalDatabaseId(CVRowStore* rows, uint32_t id);
// Makes id the database's global id G (the path of SET OPTION and of the synchronisation client): when it
// differs, stores it, and every table with a global-autoincrement partition restarts at position 0, so the
// next value is id x P + 1. Does not commit. False with the error posted (nothing changed) on failure.
bool cvDbSetGlobalDatabaseId(CVDatabase* db, uint32_t id);
// Takes the engine mutex: G of ctx's database, 2147483647 (with the error in ctx) when ctx has no usable
// connection or G was never set.
uint32_t cvGetGlobalDatabaseId(CVContext* ctx);

// --- Options and properties (CVDatabaseOptions.cpp) ---
bool cvFindDbPropertyName(CVDatabase* db, const char* name, size_t length, int* number);
bool cvDbPropertyValue(CVDatabase* db, int number, char* buffer, size_t size);
bool cvFindSettableOption(CVDatabase* db, const char* name, size_t length, int* option);
void cvDbSetOption(CVDatabase* db, int option, const char* value, size_t length);
void cvDbSetRemoteId(CVDatabase* db, const char* text, size_t length);
// Resizes the page cache of store towards minimum + ((maximum - minimum) x percent + 50) / 100 frames, in whole
// chunks: growth takes new memory or, when memory is short, chunks of the row cache; shrinking writes back
// and frees the page cache's last chunks (pinned ones stay). The figure actually reached is what property
// "cache_allocation" reports.
void cvDbResizePageCache(CVStore* store, uint32_t percent);
// The engine-information function: request "ver", "upload_unknown", "unittest", "rowcount".
void qkfunc(const char* request, const char* argument, char* result, size_t size);

// --- Row changes and transactions (CVTransaction.cpp) ---
bool cvRowVisible(uint16_t rowFlags, uint8_t ownerState);
bool cvRowStatusPending(uint16_t rowFlags);
bool cvRowStatusForSlot(uint8_t ownerState, uint16_t rowFlags);
// Stores row as a new version of table (insert when oldRowId is 0). The new row id; the old one when an
// update changes nothing; 0 on failure. With a batch, a new row of a temporary table gives its index entry
// to the batch (see CVIndexEntryBatch) instead of inserting it.
uint32_t cvStoreRowVersion(CVTableDescriptor* table, CVRowBuffer* row, uint32_t oldRowId,
                           CVIndexEntryBatch* batch = nullptr);
// Update of rowId by the contents of row: -208 when the version carries a delete mark. The new row id.
uint32_t cvUpdateRow(CVTableDescriptor* table, uint32_t rowId, CVRowBuffer* row);
bool cvDeleteRowChecked(CVTableDescriptor* table, uint32_t rowId);
// Adds (or, for a row with a delete mark, removes) the row's entry in every index of the table. replacedRowId:
// the version the row replaces (0: none), whose entries guide where the new ones go.
bool cvTableUpdateIndexes(CVTableDescriptor* table, uint32_t rowId, uint16_t rowFlags, const CVRowBuffer& row,
                          int mode, uint32_t replacedRowId = 0);
uint32_t cvLogChange(uint8_t kind, uint16_t table, uint32_t rowId);
// Ends the running statement of the current slot: marks, index keys, the statementChange hook for each of
// its changes, or undo of the statement on error.
void cvEndStatement();
// Commits the current connection's transaction; returns the error code (0 on success). A successful commit
// runs the committed hook (CVDbHooks); cvCommitNoEvent does not.
int32_t cvCommit();
// Both commits run the commitCheck hook first: when it refuses, nothing is applied and its error is returned.
// A commit whose checkpoint fails (-604 when the file finds no room) is rolled back, its error standing.
int32_t cvCommitNoEvent(bool flush);
void cvRollback();
// Removes a version with its index entries, record and long values; a row a scan stands on is made dead
// instead (false).
bool cvRowRemove(CVTableDescriptor* table, uint32_t rowId);
void cvPurgeCommittedRows();
// Gives every version an update stored without index entries of its own (it changed no key, and is reached
// through the entries of the version it replaced until its commit) its entries, in the table of that handle
// (kCVNoTable: every table): before whatever must find the indexes holding every row (a schema change, a
// synchronisation). False with the error posted.
bool cvDbAddUnindexedEntries(CVDatabase* db, uint16_t tableHandle);
// True when rowId has a stored image whose data part equals the image.
bool cvRowImageEquals(CVTableDescriptor* table, const uint8_t* image, size_t length, uint32_t rowId);
// A temporary table's row (without long columns) rewritten in its record when the new image has the old
// one's length; the caller keeps the index key columns unchanged. False when it did not fit (nothing
// changed then) or the table is not such a table. With record: a non-zero *record is the row's record id,
// known from an earlier rewrite of it (the record of a row rewritten in place stays where it is), and
// *record receives the record id used.
bool cvRewriteTempRowInPlace(CVTableDescriptor* table, uint32_t rowId, CVRowBuffer* row, uint32_t* record = nullptr);
void cvPromotePendingTableHandle();
// Recovery at open: undoes every connection-owned version and cleans the committed ones of every table.
bool cvDbRecoverRows(CVDatabase* db);
// Undoes every row version owned by the internal slot 14 (the rows of a kept partial download) as an
// uncommitted change of that slot: versions it stored are removed, versions it marked get the mark off.
// Checkpoints after each table that changed when asked; betweenTables (may be null) runs after each table.
bool cvDbRollbackInternalRows(CVDatabase* db, bool checkpointBetweenTables, void (*betweenTables)());
// Makes every row owned by the internal slot 14 committed (a download being applied when the crash came).
bool cvDbCommitInternalRows(CVDatabase* db);
// Installs the row-change rules into a row store (visibility, dead-row hook).
void cvDbInstallRowRules(CVDatabase* db);
// Binds the text settings the file was created with (UTF-8 storage from the header, the collation named in
// the loaded boot record): key prefixes and comparisons are rebuilt with them. After cvDbLoadSchema.
void cvDbBindCollation(CVDatabase* db);
// Row-block pool: replaces the blocks when the largest row grew (blocks in use are freed on return).
bool cvDbEnsureRowBuffers(CVDatabase* db);
// A free pool block (marked in use), or null when all five are taken: the caller allocates its own.
uint8_t* cvDbTakeRowBuffer(CVDatabase* db);
void cvDbReturnRowBuffer(CVDatabase* db, uint8_t* block);
// Loads a table's map record and index roots (creating the map record when it has none).
bool cvTableLoadStorage(CVDatabase* db, CVTableDescriptor* table);
// Root slots of the root directory record (word n from byte 40).
uint32_t cvRootSlotGet(CVDatabase* db, int n);
void cvDbHeaderSetRootPage(CVDatabase* db, int n, uint32_t value);
void cvSetStoreState(CVDatabase* db, uint8_t state);
uint8_t cvStoreState(CVDatabase* db);
// Takes and leaves the internal transaction slot 14 for the current request (flush at every commit).
bool cvDbTakeInternalSlot(CVDatabase* db, uint8_t* previous);
void cvDbLeaveInternalSlot(CVDatabase* db, uint8_t previous);
