// B+tree indexes. Every index of a table (the primary key is index 0) is a tree of pages whose entries are
// (row id, key prefix): the prefix is a normalised byte string of the first key columns, so that unsigned
// byte comparison orders prefixes like their keys. Equal prefixes that do not represent the whole key are
// decided by fetching the rows; equal keys are ordered by row id, so every entry is unique.
//
// Pages (type 0x4000; 0x0002 leaf, 0x0001 root, 0x0800 when the prefix is encrypted with the database):
//   16 u16 number of keys n, 18 u8 hash size h;
//   leaf: 20 previous leaf, 23 next leaf (3 bytes each), 26 n entries of row id (3) + prefix (h);
//   internal: 20 child 0, then n times [row id (3), prefix (h), child (3)].
// Insertion splits full nodes on the way down; deletion borrows from or merges with a sibling on the way
// back up. Every page read is checked (type, hash size, count against capacity, links): damage posts -305
// and fails the operation, never a read outside the page.
//
// Runs under the engine mutex. A probe lives in the index descriptor's operation only; nothing is cached
// across calls except the root reference.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/core/tables/CVRowBuffer.h"
#include "engine/core/tables/CVTableDescriptor.h"

constexpr uint16_t kCVIndexPageType = 0x4000;
constexpr uint16_t kCVIndexLeafFlag = 0x0002;
constexpr uint16_t kCVIndexRootFlag = 0x0001;
constexpr size_t kCVIndexHeaderRecordSize = 40;
constexpr size_t kCVIndexHeaderRoot = 24;

constexpr int32_t kCVIndexCheckCount = 120;
constexpr int32_t kCVIndexCheckEntry = 121;
constexpr int32_t kCVIndexCheckKey = 122;        // an entry's prefix is not its row's key
constexpr int32_t kCVIndexCheckOrder = 123;      // entries out of (key, row id) order
constexpr int32_t kCVIndexCheckDuplicate = 124;  // two live rows of one key in a unique index
// A NULL in a descending key stored with zero bytes, the layout of earlier builds, which orders it above
// every value: the index is sound otherwise but must be rebuilt (dropped and created again).
constexpr int32_t kCVIndexCheckNullOrder = 125;

// What the comparisons of one search noted about entries whose key equals the probe's.
struct CVEqualMarks {
    bool equalKey = false;        // an equal key was met
    bool liveDuplicate = false;   // of a live row that is the connection's own or committed
    bool otherDuplicate = false;  // held by another connection
    bool foundEntry = false;      // the very entry (key and row id) was met
    bool conflict = false;        // an equal key whose row flags pass the conflict test
};

// Builds the key prefix of the first k key columns of the row into out (hashSize bytes, zero-filled first).
// Returns the bytes written; *exact tells whether they represent those key columns completely. A NULL ends
// the prefix with bytes that order it below every value: zeros in an ascending key column, 0xFF in a
// descending one.
size_t cvBuildKeyPrefix(const CVIndexDescriptor& index, const CVRowBuffer& row, uint16_t k, uint8_t* out, bool* exact);
// The same prefix built h bytes wide (at most kCVMaxHashSize) instead of the index's hash size: prefixes of
// one width order like their keys, as the stored ones do.
size_t cvBuildKeyPrefixOfWidth(const CVIndexDescriptor& index, const CVRowBuffer& row, uint16_t k, size_t h,
                               uint8_t* out, bool* exact);
// The prefix size that holds the index's whole key where its columns allow (at most kCVMaxHashSize): the
// bytes of its key columns up to the first that has no prefix bytes.
uint8_t cvKeyPrefixWidth(const CVTableDescriptor& table, const CVIndexDescriptor& index);
// Whether every key column of the index is of an integer type and the whole key fits its prefix, so that
// an entry's prefix gives the key columns' values back.
bool cvKeyPrefixReversible(const CVTableDescriptor& table, const CVIndexDescriptor& index);
// The bytes of an entry's prefix that hold the first k key columns whole (each column takes a fixed width
// there); 0 when they do not all fit the index's hash size.
size_t cvKeyColumnsPrefixWidth(const CVTableDescriptor& table, const CVIndexDescriptor& index, uint16_t k);
// Decodes the key columns of an index for which cvKeyPrefixReversible holds from an entry's prefix into
// the row buffer (values and NULL flags of those columns only). False, with nothing else told, when the
// prefix cannot be told from that of a NULL key (a nullable column whose bytes are all the NULL's): the row must
// then be read.
bool cvDecodeKeyPrefix(const CVIndexDescriptor& index, const uint8_t* prefix, CVRowBuffer* row);

// Adds the entry (row id, key of the row) with the uniqueness checks: -193 (table name, key text) for a
// duplicate in a unique key or the primary key, -196 (index name, table name) for a duplicate without
// NULLs in a unique index. False on failure, nothing inserted. *conflict (may be null) tells whether an
// equal key of a row that passes the conflict test was met.
bool cvIndexInsert(CVTableDescriptor* table, uint16_t index, uint32_t rowId, const CVRowBuffer& row,
                   bool* conflict = nullptr);
// cvIndexInsert for a new version of row besideRowId, whose entry mostly holds the same key: the leaf is
// searched from that entry outwards first. The tree then holds what cvIndexInsert gives.
bool cvIndexInsertBeside(CVTableDescriptor* table, uint16_t index, uint32_t rowId, const CVRowBuffer& row,
                         uint32_t besideRowId, bool* conflict = nullptr);
bool cvIndexInsertUnchecked(CVTableDescriptor* table, uint16_t index, uint32_t rowId, const CVRowBuffer& row);
// Adds count entries laid end to end (each a 3-byte row id and the index's hashSize prefix bytes), sorted by
// (prefix, row id), whose prefixes hold their whole keys (cvBuildKeyPrefix told them exact, with
// prefixLength bytes used), without uniqueness checks: runs of them go to the last leaf with one pin. The
// tree then holds what inserting them one by one gives. False on failure (error posted); the entries before
// the failing one are in the index.
bool cvIndexInsertSortedExact(CVTableDescriptor* table, uint16_t index, const uint8_t* entries, size_t count,
                              size_t prefixLength);
// Whether two rows of the table hold the same key of the index (every key column; NULLs equal).
bool cvIndexKeysEqual(const CVTableDescriptor& table, uint16_t index, const CVRowBuffer& a, const CVRowBuffer& b);
// Appends entries laid end to end as cvIndexInsertSortedExact takes them, in the index's order (by key, then
// row id) and following the entry `after` (row id and prefix), to the last leaf while `after` ends it and it has
// room: *appended of them (0 when `after` is not the last entry). Prefixes need not hold whole keys: the caller
// knows the order. False on failure (error posted).
bool cvIndexAppendInOrder(CVTableDescriptor* table, uint16_t index, const uint8_t* after, const uint8_t* entries,
                          size_t count, size_t* appended);
// Removes the exact entry (a missing one is ignored). The row buffer holds at least the key columns.
bool cvIndexDelete(CVTableDescriptor* table, uint16_t index, uint32_t rowId, const CVRowBuffer& row);
// True when the index is empty or the key columns of row order above its remembered last entry, so that no entry
// has an equal key; false when that is not known (the caller then seeks).
bool cvIndexKeyAboveLast(CVTableDescriptor* table, uint16_t index, const CVRowBuffer& row);

// About how many entries of the index share one key of its first k key columns (k from 1 to its key count):
// the statistics of a sample of its leaves, spread over the tree, taken again when the table's rows have
// changed by more than a quarter since. 0 when not known: an empty index, a prefix too short to hold those
// columns whole, a page that cannot be read (nothing posted).
double cvIndexRowsPerKey(CVTableDescriptor* table, uint16_t index, uint16_t k);

// Header record and root of an index.
bool cvIndexCreateHeader(CVTableDescriptor* table, uint16_t index);
bool cvIndexLoadRoot(CVTableDescriptor* table, uint16_t index);
bool cvIndexSaveRoot(CVTableDescriptor* table, uint16_t index);
// Frees every page below the root and makes the root an empty leaf.
bool cvIndexTruncate(CVTableDescriptor* table, uint16_t index);
// Truncates, then frees the root page and the header record.
bool cvIndexDrop(CVTableDescriptor* table, uint16_t index);

// Moves the open scans of the index that sit on page at a position in [first, last] to newPage at
// position + delta.
constexpr int kCVIndexPositionEnd = 0x7FFF;  // a last position that reaches to the end of the page
void cvIndexAdjustScans(CVTableDescriptor* table, uint16_t index, uint32_t page, int first, int last, uint32_t newPage,
                        int delta);

// Walks the leaf chain of every index of the table: the entries must be as many as the table's rows
// (-1185 with 120), and with checkEntries every entry's row id must be in the row directory (-1185 with
// 121), its prefix must be its row's key (122), the entries must ascend (123) and a unique index must not
// hold one key for two live rows (124). A leaf chain that loops is -305. True when the table is sound.
bool cvValidateIndexes(CVTableDescriptor* table, bool checkEntries);
// The same for every user table of the row store, from the last to the first; stops at the first failure.
bool cvValidateAllIndexes(CVRowStore* rows, bool checkEntries);

// A position in one index. While initialised it is linked into its table's open scans, so that splits,
// merges and shifts move it with its entry; close it (or destroy it) before its table descriptor goes.
class CVIndexScan {
  public:
    static constexpr int kForward = 1;
    static constexpr int kBackward = 255;

    CVIndexScan() = default;
    ~CVIndexScan() { Close(); }
    CVIndexScan(const CVIndexScan&) = delete;
    CVIndexScan& operator=(const CVIndexScan&) = delete;

    // Not positioned (before the first entry).
    void Init(CVTableDescriptor* table, uint16_t index);
    void Reset();
    void Close();
    // Before the first entry (forward) or after the last (backward).
    void Start(int direction);
    // From the start, forward: passes over the rows the connection sees up to the run of entries of equal key
    // prefixes that holds the row-th such row (1-based), reading no row, and stands before the run's first
    // entry. *passed the rows passed over; 0, standing before the first entry, where the index holds fewer rows
    // or the run is the first. False on failure (error posted).
    bool PassOverRuns(uint32_t row, uint32_t* passed);
    // For a forward walk standing on an entry: the entries from it on whose prefix is its own, counted up to
    // `most` (those of rows the connection does not see too); 0 where it stands on none, or on failure.
    uint32_t RunAhead(uint32_t most);
    // For a forward walk standing on an entry: steps on through the entries after it whose prefix is its own,
    // reading each row the connection sees there as Step does (its first `columns` positions, skip as for
    // Step) into row and handing its row id to visit, until the run ends or visit returns false; the walk
    // stands on the last entry stepped onto. With tieColumn (not kNoTieColumn), an integer column among those
    // positions, the others of which are the run's keys: each row's value of it may come from the row
    // cache's tie memo instead of its record (CVRowBuffer::DecodeTie). The rows handed, the last one's id in
    // *last; on failure the error is posted.
    using RunVisit = bool (*)(void* context, uint32_t rowId);
    static constexpr uint16_t kNoTieColumn = 0xFFFF;
    uint32_t StepRun(CVRowBuffer* row, uint16_t columns, uint64_t skip, uint16_t tieColumn, RunVisit visit,
                     void* context, uint32_t* last);
    // Moves one entry; the row id, or 0 at either end or on failure. With a row buffer, rows the
    // connection may not see are skipped and the first `columns` storage positions are fetched (only the
    // key columns, decoded from the entry itself, while the scan reads keys from entries). The storage
    // positions flagged in skip need not be loaded (cvRowFetchAt).
    uint32_t Step(int direction, CVRowBuffer* row, uint16_t columns, uint64_t skip = 0);
    // Whether rows stepped onto get their key columns (and nothing else) from the index entries instead of
    // their records, where the index's prefix holds the whole key (cvKeyPrefixReversible); an entry that
    // cannot be decoded has its row read as usual. Returns whether entries are read.
    bool ReadKeysFromEntries(bool on);
    // While keys are read from entries: whether a step passes over the entries whose key equals that of the
    // entry it last stopped on (for a reader that keeps one row per key), without looking up their rows.
    void SkipEqualKeys(bool on) { skipEqualKeys_ = on; }
    // Whether the last step, passing over equal keys, stopped on a key decoded from its entry that differs
    // from the key of the entry it stopped on before (false after any other move).
    bool StepNewKey() const { return stepNewKey_; }
    // Steps (fetching into row the key columns and the first `columns` columns in storage order) and returns
    // the row id only when the row's first k key columns equal those of key; else 0.
    uint32_t StepRow(int direction, const CVRowBuffer& key, uint16_t k, CVRowBuffer* row, uint16_t columns = 0,
                     uint64_t skip = 0);
    // StepRow with the key the last SeekKey was given (unchanged in key, with as many key columns): the
    // prefix the seek built serves every step of the walk instead of being built again from key at each.
    // Where the scan has been positioned otherwise since, or k differs, it is StepRow.
    uint32_t StepSeekRow(int direction, const CVRowBuffer& key, uint16_t k, CVRowBuffer* row, uint16_t columns = 0,
                         uint64_t skip = 0);
    // Whether the last SeekKey since the scan was positioned otherwise built an exact prefix of k key columns
    // (k capped at the key count): StepSeekKey may then stand in for StepRow with the key the seek was given.
    bool SeekProbeExact(uint16_t k) const {
        return seekProbeKept_ && seekProbeExact_ && seekProbeColumns_ == std::min(k, table_->indexes[link_.index].KeyCount());
    }
    // StepRow with the seek's key (SeekProbeExact must hold): its prefix, kept by the seek, decides alone, so
    // the key is neither built again nor compared by rows. A step that finds no match leaves row untouched.
    uint32_t StepSeekKey(int direction, CVRowBuffer* row, uint16_t columns, uint64_t skip = 0) {
        if (walkEnd_.known && EndOfWalkKnown(direction)) {
            return 0;
        }
        return step(direction, row, std::max(table_->indexes[link_.index].keyDecodeCount, columns), seekProbe_,
                    seekProbeLength_, nullptr, skip);
    }
    // Positions on the entry equal to (first k key columns of key, rowId) or else on the last entry below
    // it (position -1 of the first leaf when there is none): rowId 0 lands before the equal keys, 0xFFFFFF
    // on the last of them. With skipEqual on a unique, key or foreign-key index, then advances while the
    // key equals and stays on the first entry that differs. False on failure.
    bool SeekKey(uint32_t rowId, CVEqualMarks* marks, uint16_t k, const CVRowBuffer& key, bool skipEqual);
    // SeekKey (no marks, no skip) followed, where its prefix is exact, by the first forward StepSeekKey on the
    // leaf the seek still holds, so the leaf is pinned once. False when the seek failed; else *stepped
    // tells whether the step was made (the probe was exact) and *rowId is its match (0: none).
    bool SeekAndStep(uint32_t seekRowId, uint16_t k, const CVRowBuffer& key, CVRowBuffer* row, uint16_t columns,
                     bool* stepped, uint32_t* rowId, uint64_t skip = 0);
    // The bound a walk in one direction ends at: the key prefix of a value of the first key column (at most
    // the hash size). Each step notes how the entry it stops on orders against it by their bytes (EndOrder);
    // a step onto an entry past it in that direction finds no row (the walk ends there). Length 0: none.
    void SetEndPrefix(const uint8_t* prefix, size_t length, int direction);
    // For a walk in this direction, the entry last stepped onto against the end prefix, in index order: -1
    // below, 1 above; 0 when their bytes are equal, when no end prefix is set for the direction or after any
    // other move (the keys must then be compared).
    int EndOrder(int direction) const { return direction == endDirection_ ? endOrder_ : 0; }
    // The row id at the position (0 when not on an entry); fetched into row when it differs from rowId.
    uint32_t CurrentRow(CVRowBuffer* row, uint32_t rowId);

    uint32_t Page() const { return link_.page; }
    int16_t Position() const { return link_.position; }

  private:
    // The version of the row of entry rid that the connection sees: 1 with its row id, record address, owner
    // state and flags; 0 where it sees none; -1 on failure (error posted: an entry naming no row is damage).
    int visibleVersion(uint32_t rid, uint32_t* rowId, uint32_t* address, uint8_t* owner, uint16_t* flags);
    // With walkEnd_ known: when it still holds, makes the step it foresaw (leaving the scan as that step
    // would) and returns true; else forgets it and returns false.
    bool EndOfWalkKnown(int direction);
    // Step, and with a probe prefix (probeLength bytes) stops with 0 on the first entry whose prefix differs.
    // held: the pinned leaf the scan stands on, taken over (and released) instead of pinning it again; the
    // guard is left empty. With keysFirst, the row's key columns are read and compared with its first
    // keysFirstColumns key columns before the row is read: a row of another key sets stepKeyDiffered_, its
    // key columns alone read into row.
    uint32_t step(int direction, CVRowBuffer* row, uint16_t columns, const uint8_t* probe, size_t probeLength,
                  CVPagePin* held = nullptr, uint64_t skip = 0, const CVRowBuffer* keysFirst = nullptr,
                  uint16_t keysFirstColumns = 0);
    // SeekKey; with keep (and no skip), the leaf the seek ends on stays pinned in *keep.
    bool seek(uint32_t rowId, CVEqualMarks* marks, uint16_t k, const CVRowBuffer& key, bool skipEqual, CVPagePin* keep);

    CVTableDescriptor* table_ = nullptr;
    CVTableScanLink link_;
    bool linked_ = false;
    // Leaves entered since the scan was positioned or last turned round: bounded by the file's pages.
    uint32_t leavesEntered_ = 0;
    int leafDirection_ = kForward;
    bool keysFromEntries_ = false;
    bool skipEqualKeys_ = false;
    // The key prefix of the entry last stepped onto whose key was decoded from it (none after a move
    // elsewhere): the key an equal-key skip passes over.
    bool haveLastKey_ = false;
    bool stepNewKey_ = false;
    uint8_t lastKey_[kCVMaxHashSize] = {};
    uint8_t endPrefix_[kCVMaxHashSize] = {};
    size_t endPrefixLength_ = 0;
    // What a matching step of StepSeekKey saw past its match while it held the leaf: the walk of the seek's
    // key ends with the next step in that direction, on an entry of another prefix (row id endRow) or at the
    // end of the leaf chain. Trusted while the scan stands where that step left it and no index entry has
    // changed since (the count of changes to entries), so the next step needs no pin.
    struct WalkEnd {
        bool known = false;
        bool chainEnd = false;
        int direction = kForward;
        uint32_t page = 0;
        int16_t position = 0;
        uint32_t endRow = 0;
        uint64_t entryChanges = 0;
    };
    WalkEnd walkEnd_;
    // The probe prefix of the last SeekKey (until the scan is positioned otherwise), for StepSeekKey.
    bool seekProbeKept_ = false;
    bool seekProbeExact_ = false;
    // Steps of StepSeekRow since the seek: the one after the walk's first row reads its keys first, since a
    // finder's walk of one key mostly ends there, on a row of another key with the same prefix.
    uint32_t seekWalkSteps_ = 0;
    bool stepKeyDiffered_ = false;
    uint16_t seekProbeColumns_ = 0;
    uint8_t seekProbeLength_ = 0;
    uint8_t seekProbe_[kCVMaxHashSize] = {};
    // The first entry of the seek's leaf that its search found above the key by key (not row id): a forward
    // walk of the key ends there at the latest, so a step onto the entry before it knows the walk's end
    // without reading the next row. Both facts about the seek's leaf are trusted while no index entry has
    // changed since the seek.
    uint32_t seekLeaf_ = 0;
    uint32_t seekAbove_ = UINT32_MAX;
    uint32_t seekEqualAt_ = UINT32_MAX;  // ... and the entry it found of the key, whose row needs no comparison
    uint64_t seekEntryChanges_ = 0;
    int endDirection_ = kForward;
    int8_t endOrder_ = 0;
    uint16_t leafFrame_ = 0;  // the cache frame the current leaf was last read in: tried first
    // The leaf the last step read, while neither the cache's frames nor any index entry has changed since:
    // read again in place, its checks made when it was read still hold.
    struct LeafSeen {
        const uint8_t* data = nullptr;
        uint32_t page = 0;
        uint64_t cacheChanges = 0;
        uint64_t entryChanges = 0;
    };
    LeafSeen leafSeen_;
};
