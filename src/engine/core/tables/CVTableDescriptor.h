// Table and index descriptors: what the engine knows of a table while it is open (columns, row layout,
// indexes, row directory header, autoincrement counter), and CVRowStore, the part of an open database that
// rows, row directories and B-trees work on.
//
// The catalog fills the descriptors (names, columns, indexes, ids); cvTableFinishDescriptor then derives
// the row layout. All of it is used under the engine mutex; nothing here has a lock of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVError.h"
#include "engine/core/storage/CVStore.h"
#include "engine/core/tables/CVDefaultKinds.h"

class CVRowCache;
class CVTableScan;
struct CVTableDescriptor;
struct CVTableScanLink;

constexpr uint16_t kCVNoTable = 0xFFFF;
constexpr uint16_t kCVAllColumns = 32767;
constexpr uint16_t kCVMaxRowBlock = 65535;
constexpr uint32_t kCVPageBeforeFirst = 0xFFFFFF;
constexpr uint32_t kCVPageAfterLast = 0xFFFFFE;
constexpr uint32_t kCVMaxLongColumns = 255;  // the slot list's count byte

// Column type byte.
constexpr uint8_t kCVColTypeMask = 0x1F;
constexpr uint8_t kCVColOtherKey = 0x20;    // only while the layout is computed
constexpr uint8_t kCVColPrimaryKey = 0x40;  // only while the layout is computed
constexpr uint8_t kCVColNullable = 0x80;

struct CVColumnDescriptor {
    uint16_t id = 0;
    uint8_t defaultKind = kCVDefaultNone;
    uint8_t type = 0;   // bits 0-4 data type, bit 7 nullable
    uint16_t size = 0;  // declared size; precision | scale << 8 for numeric
    std::string name;
    std::string defaultText;
    uint16_t storagePosition = 0;
    uint16_t valueOffset = 0;      // in the row block
    uint16_t number = 0;           // column number (0-based)
    uint16_t columnAtStorage = 0;  // the column that occupies storage position `number`

    unsigned DataType() const { return type & kCVColTypeMask; }
    bool Nullable() const { return (type & kCVColNullable) != 0; }
};

// One storage position as the row decoder reads it: the column's layout, gathered in storage order by
// cvTableFinishDescriptor so that decoding a row follows no column indirection.
struct CVStorageSlot {
    uint16_t valueOffset = 0;  // in the row block
    uint16_t size = 0;         // declared size
    uint16_t number = 0;       // column number
    uint8_t type = 0;          // data type
    bool nullable = false;
};

// Index flags.
constexpr uint16_t kCVIndexUnique = 0x0001;
constexpr uint16_t kCVIndexUniqueKey = 0x0002;
constexpr uint16_t kCVIndexForeignKey = 0x0004;
constexpr uint16_t kCVIndexFkCheckOnCommit = 0x0010;
constexpr uint16_t kCVIndexFkNullable = 0x0020;
constexpr uint16_t kCVIndexLastKeyKnown = 0x0040;
constexpr uint16_t kCVIndexAppending = 0x0080;
constexpr uint16_t kCVIndexRootChanged = 0x0100;
constexpr uint16_t kCVIndexRootUnread = 0x0200;
constexpr uint16_t kCVIndexPrefixExact = 0x0400;
constexpr uint16_t kCVIndexReused = 0x0800;
// The prefix holds float and double keys too (in an order-preserving form). Only for the indexes of
// temporary tables, whose pages no other build reads: a stored index keeps the layout it was written in.
// (A NULL in a descending key takes the highest bytes in every index; see cvBuildKeyPrefix.)
constexpr uint16_t kCVIndexRealKeys = 0x1000;

constexpr uint16_t kCVKeyColumnMask = 0x3FFF;
// A stored index's key prefix is at most kCVMaxStoredHashSize bytes (its catalog row and the file's readers
// hold it to that); a temporary table's index, whose pages no other build reads, may take up to kCVMaxHashSize,
// so that a key of two or three text columns fits its prefix whole and its entries order by their bytes.
constexpr uint8_t kCVMaxStoredHashSize = 32;
constexpr uint8_t kCVMaxHashSize = 96;

struct CVIndexDescriptor {
    uint16_t number = 0;
    uint16_t tableHandle = kCVNoTable;
    uint16_t flags = 0;
    uint16_t keyDecodeCount = 0;  // leading storage positions that hold every key column
    std::vector<uint16_t> keys;   // column number | kCVKeyDescending
    std::string name;
    uint16_t refTable = kCVNoTable;  // foreign key: referenced table and index
    uint16_t refIndex = 0;
    uint32_t headerRecord = 0;
    uint32_t root = kCVNoPage;
    uint8_t hashSize = 0;
    uint8_t lastKey[3 + kCVMaxHashSize] = {};  // row id, then the prefix
    uint32_t lastLeaf = kCVNoPage;
    uint32_t lastParent = kCVNoPage;
    // Sampled entries per key of the first 1..KeyCount key columns (0: not told) and the table's rows when
    // they were sampled (cvIndexRowsPerKey); empty until the planner first asks.
    std::vector<double> rowsPerKey;
    uint32_t sampledRows = 0;

    uint16_t KeyCount() const { return static_cast<uint16_t>(keys.size()); }
    uint16_t KeyColumn(size_t i) const { return keys[i] & kCVKeyColumnMask; }
    bool KeyDescending(size_t i) const { return (keys[i] & kCVKeyDescending) != 0; }
};

// Table flags byte.
constexpr uint8_t kCVTableNoSync = 0x01;
constexpr uint8_t kCVTableAllSync = 0x02;
constexpr uint8_t kCVTableDownloadOnly = 0x80;
constexpr uint8_t kCVTableStoredFlags = 0x83;

// Offsets in the map area (the 52 bytes at offset 20 of the table's map record).
constexpr size_t kCVMapAreaSize = 52;
constexpr size_t kCVMapDirHeader = 0;  // 36 bytes of row directory header
constexpr size_t kCVMapAutoinc = 36;   // u64
constexpr size_t kCVMapExtra = 44;     // u32
constexpr size_t kCVMapClusterKey = 48;  // u16
constexpr uint16_t kCVFirstClusterKey = 10;

// A table scan as far as index maintenance needs it: the index position that entry moves must follow. The
// table scans of the scan layer embed one and link it into their table's list while open.
struct CVTableScanLink {
    CVTableScanLink* next = nullptr;
    uint16_t index = 0;
    int16_t position = -1;
    uint32_t page = kCVPageBeforeFirst;
    uint32_t currentRow = 0;
};

// The row directory's used entries by how readers see them, so that a count of visible rows needs no walk
// while no entry's visibility depends on the reader. Established by a whole count, then kept by every
// change of an entry; not known after the map area is loaded or taken from another descriptor.
struct CVRowDirTally {
    bool known = false;
    uint32_t used = 0;     // entries holding a row
    uint32_t deleted = 0;  // committed rows with a delete mark: seen only outside a transaction
    uint32_t owned = 0;    // rows of an open transaction with row flags: visibility depends on the reader
};

struct CVTableDescriptor {
    std::string name;
    std::vector<CVColumnDescriptor> columns;
    std::vector<CVIndexDescriptor> indexes;
    uint8_t flags = 0;
    uint8_t flags2 = 0;  // bit 0: read-only system table
    uint16_t longColumns = 0;
    uint16_t geometryColumns = 0;
    uint16_t keyDecodeCount = 0;  // largest over the indexes
    uint16_t rowBlockSize = 0;
    uint16_t nullBytes = 0;
    uint16_t bitVectorBytes = 0;  // B of the row images
    uint64_t gaPartition = 0;     // global autoincrement partition size P
    uint32_t publicationMask[2] = {1, 0};
    uint16_t objectId = 0;
    uint16_t handle = kCVNoTable;
    uint32_t mapRecord = 0;
    uint8_t mapArea[kCVMapAreaSize] = {};
    uint8_t mapWritten[kCVMapAreaSize] = {};  // mapArea as its map record holds it
    std::vector<std::pair<uint16_t, uint16_t>> referencingKeys;  // (table, index) of foreign keys to this table
    uint16_t freeEntryHint = 0;                                  // row directory search hint
    CVRowDirTally dirTally;
    // Row directory leaf pages by leaf number as the interior pages give them (kCVNoPage: not looked up),
    // so that finding a row's leaf pins no interior page; forgotten with the tally.
    std::vector<uint32_t> dirLeafPages;
    // The cache frame each leaf was last read from (a guess, checked at every use), so that reading an entry
    // needs no look-up of the page.
    std::vector<uint16_t> dirLeafFrames;
    // Row directory leaves by leaf number: one past the last entry that may hold a row (0xFFFF: not looked
    // at), so that a walk of a sparse leaf stops where its rows end; kept by every change of an entry's use,
    // forgotten with the tally.
    std::vector<uint16_t> dirLeafEnds;
    struct CVRowStore* rows = nullptr;
    CVTableScanLink* openScans = nullptr;
    // The head of the table scans open on this descriptor (engine mutex held). A copy of the descriptor has
    // none of its own, and an assignment keeps the target's: the list belongs to the descriptor's address.
    struct OpenTableScans {
        CVTableScan* head = nullptr;
        OpenTableScans() = default;
        OpenTableScans(const OpenTableScans&) noexcept {}
        OpenTableScans& operator=(const OpenTableScans&) noexcept { return *this; }
    };
    OpenTableScans openTableScans;
    // Versions an update stored without index entries of their own, because it changed no indexed column:
    // the replaced version's entries lead to them. Each such row id -> the replaced row id, and the replaced
    // row id -> its replacement while that replacement is the replaced row's successor. Kept by the
    // transaction layer in memory only: such a version is its transaction's and does not outlive it (the
    // recovery at open removes an uncommitted version whatever index entries it has).
    std::unordered_map<uint32_t, uint32_t> unindexedRows;
    std::unordered_map<uint32_t, uint32_t> unindexedReplacements;

    std::vector<CVStorageSlot> storageSlots;  // by storage position, one per column once the layout is made

    uint16_t ColumnCount() const { return static_cast<uint16_t>(columns.size()); }
    uint16_t IndexCount() const { return static_cast<uint16_t>(indexes.size()); }
    uint8_t* DirHeader() { return mapArea + kCVMapDirHeader; }
    const uint8_t* DirHeader() const { return mapArea + kCVMapDirHeader; }
    // The page key the table's row records are grouped under when the database asks for it (0: the table
    // was made before keys were chosen, and its rows share the pages of every such table).
    uint16_t ClusterKey() const { return cvGet16(mapArea + kCVMapClusterKey); }
    // The column at storage position p.
    const CVColumnDescriptor& AtStorage(uint16_t p) const { return columns[columns[p].columnAtStorage]; }
};

// A new record of length bytes in store for one of the table's rows, under the table's cluster key (on the page
// of besideRecord first, where it has room): its record id, or 0 with the error posted.
[[nodiscard]] inline uint32_t cvAllocateRowRecord(CVStore* store, const CVTableDescriptor& table, uint32_t length,
                                                  CVRecordHandle* handle, uint32_t besideRecord = 0) {
    return cvPageAllocate(store, cvKindId(CVKind::kRows, table.handle), length, handle, table.ClusterKey(),
                          besideRecord);
}

// The version without index entries of its own that replaced rowId (whose entries lead to it), or 0.
inline uint32_t cvUnindexedReplacement(const CVTableDescriptor* table, uint32_t rowId) {
    if (table->unindexedReplacements.empty()) {
        return 0;
    }
    const auto it = table->unindexedReplacements.find(rowId);
    return it == table->unindexedReplacements.end() ? 0 : it->second;
}

// Whether rowId is a version stored without index entries of its own.
inline bool cvRowUnindexed(const CVTableDescriptor* table, uint32_t rowId) {
    return !table->unindexedRows.empty() && table->unindexedRows.count(rowId) != 0;
}

// Decides whether the current connection sees a row version (owner state, row flags). Installed by the
// transaction layer; without one, engine-internal work (no transaction slot) sees every row and a
// connection sees rows by the read-committed rule.
using CVRowVisibleFn = bool (*)(uint16_t rowFlags, uint8_t ownerState);
bool cvRowVisibleDefault(uint16_t rowFlags, uint8_t ownerState);

// What the table layer needs of an open database (seam: the database object of the database core owns one
// and fills it at open). Owns the row cache and the pool of row blocks; the tables are the catalog's.
struct CVRowStore {
    CVStore* store = nullptr;
    CVDbState* database = nullptr;
    uint32_t dirEntriesPerLeaf = 0;  // row directory geometry from the page size
    uint32_t dirPagesPerInterior = 0;
    uint16_t maxRowBlock = 0;                // largest row block over all tables
    uint32_t globalDatabaseId = 0x7FFFFFFF;  // G; 0x7FFFFFFF = not set
    std::vector<CVTableDescriptor*> tables;  // user tables by handle (segment 0)
    std::unique_ptr<CVRowCache> rowCache;
    std::vector<uint8_t*> freeBlocks;  // row blocks given back
    struct BlockFree {
        void operator()(uint8_t* p) const;
    };
    std::vector<std::unique_ptr<uint8_t, BlockFree>> blocks;  // every row block made
    CVRowVisibleFn visible = nullptr;
    uint16_t lastIdentityTable = kCVNoTable;  // of the current connection
    uint32_t dirRowIdLimit = 1u << 24;        // tests lower it to reach a full row directory
    // Persists a new global database id (the property store's business); null: kept in memory only.
    bool (*storeGlobalId)(CVRowStore* rows, uint32_t id) = nullptr;

    CVRowStore();
    ~CVRowStore();
    CVRowStore(const CVRowStore&) = delete;
    CVRowStore& operator=(const CVRowStore&) = delete;

    // Binds to an open store: directory geometry from its page size, row cache started. The row blocks
    // made so far are dropped, so call it before any row buffer exists.
    void Attach(CVStore* openStore, CVDbState* db);
    CVTableDescriptor* Table(uint16_t handle) const { return handle < tables.size() ? tables[handle] : nullptr; }
    // Registers a table under the next handle (sets its handle and rows pointer) and raises maxRowBlock.
    uint16_t AddTable(CVTableDescriptor* table);
    // A row block of maxRowBlock bytes (null with -78 posted when memory is short); owner state 15, flags 0,
    // its first used bytes (at least the header) zero. A new block is zero throughout.
    uint8_t* TakeBlock(size_t used = SIZE_MAX);
    void GiveBlock(uint8_t* block);
    // Every rule sees a row without row flags (neither changed by a transaction nor deleted): most rows
    // are decided without asking it.
    bool Visible(uint16_t rowFlags, uint8_t ownerState) const {
        if (rowFlags == 0) {
            return true;
        }
        return visible ? visible(rowFlags, ownerState) : cvRowVisibleDefault(rowFlags, ownerState);
    }
};

// Derives the layout of a table whose columns and indexes are filled: storage order, row block offsets
// and size, bit-vector size, long and geometry column counts, key-decode counts. False with the error
// posted: -1132 (table name) for a row block of 65,536 bytes or more (the size is then 65535), and also
// -1132 for more than 255 long columns, which a row image's slot list could not count.
bool cvTableFinishDescriptor(CVTableDescriptor* table);

// Little-endian fields at any byte address.
inline uint16_t cvGetUint16(const uint8_t* p) {
    return cvGet16(p);
}
inline uint32_t cvGetUint32(const uint8_t* p) {
    return cvGet32(p);
}
inline void cvPutUint16(uint8_t* p, uint16_t v) {
    cvPut16(p, v);
}
inline void cvPutUint32(uint8_t* p, uint32_t v) {
    cvPut32(p, v);
}
inline uint32_t cvGetUint24(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
}
inline void cvPutUint24(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
}
