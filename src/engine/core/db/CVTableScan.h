// CVTableScan: the walk over the rows of one table in the order of one of its indexes (kind 0) or of its
// row directory (kind 1), with a current row, a row buffer, and inserts, updates and deletes by the
// row-change rules. Scans of a table are listed in its descriptor, so that an index change moves their
// positions and a change of a row tells the scans standing on it.
//
// A scan belongs to one request at a time (engine mutex held); errors are posted into it.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/db/CVDatabase.h"
#include "engine/core/db/CVDbHooks.h"
#include "engine/core/tables/CVBTree.h"
#include "engine/core/tables/CVRowBuffer.h"
#include "engine/core/tables/CVRowDirectory.h"

constexpr uint8_t kCVScanIndex = 0;
constexpr uint8_t kCVScanDirectory = 1;
// Kinds 2-8 read a system table (systable .. syssyncresult) through the systemScan hook: the table given to
// Open is a descriptor of that system table's columns, and only Rewind and Fetch apply. Without the hook
// the scan has no rows.
constexpr uint8_t kCVScanSystemFirst = 2;
constexpr uint8_t kCVScanSystemLast = 8;

// A test of each row a walk of the row directory loads, made inside the walk: false passes over the row (a filter
// that refuses most rows of a whole table then costs one step a row, not a fetch through every layer), true ends
// the fetch on it. passedOver, when given, counts the rows passed over.
// With textTest, a test of one VARCHAR column's bytes in the row's record (at storage position textPosition) is
// made first, before the row is decoded: -1 passes over the row as test would have, without decoding it; 0 or 1
// (and a row whose text cannot be read so: a NULL, a page not cached) goes on to decode the row and test it.
struct CVRowTest {
    bool (*test)(void* context) = nullptr;
    void* context = nullptr;
    uint32_t* passedOver = nullptr;
    int (*textTest)(void* context, const uint8_t* text, size_t length) = nullptr;
    uint16_t textPosition = 0;
};

class CVTableScan {
  public:
    CVTableScan() = default;
    ~CVTableScan() { Close(); }
    CVTableScan(const CVTableScan&) = delete;
    CVTableScan& operator=(const CVTableScan&) = delete;

    // Binds to the table; the row buffer (owned by the caller) receives fetched rows and supplies rows to
    // store. Nothing but a closed scan when an error is already set.
    void Open(CVTableDescriptor* table, uint16_t index, int direction, CVRowBuffer* row, uint8_t kind);
    void Close();
    bool IsOpen() const { return open_; }
    void Reset();
    // Effective direction = scan direction x direction; no current row.
    void Rewind(int direction);
    // Moves to the next visible row and loads its first columns (32767: all). False at the end. The storage
    // positions flagged in skip need not be loaded (cvRowFetchAt).
    // With test, on a walk of the row directory (WalksDirectory), only a row the test ends on is the fetch's.
    bool Fetch(int direction, uint16_t columns = kCVAllColumns, uint64_t skip = 0, const CVRowTest* test = nullptr);
    // Positions before the first row whose first n key columns equal those of the row buffer (after the
    // last when afterEqual).
    bool SeekKey(int direction, bool afterEqual, uint16_t keyColumns);
    // A forward walk of an index from its start: CVIndexScan::PassOverRuns. False on failure or for another
    // kind of walk.
    bool PassOverRuns(uint32_t row, uint32_t* passed);
    // A forward walk of an index standing on a row: CVIndexScan::RunAhead (0 for another kind of walk).
    uint32_t RunAhead(uint32_t most);
    // The same walk: the rows of the current row's run of equal prefixes after it, each loaded (columns and skip
    // as for Fetch) and handed to visit, as CVIndexScan::StepRun; the scan then stands on the last. The rows
    // handed: 0 also for another kind of walk, or one that passes over rows of its own changes (error posted on
    // failure). tieColumn as for CVIndexScan::StepRun.
    uint32_t StepRun(uint16_t columns, uint64_t skip, uint16_t tieColumn, CVIndexScan::RunVisit visit, void* context);
    // The next row whose first n key columns equal the row buffer's; loaded into the row buffer (skip as for
    // Fetch).
    bool NextMatching(int direction, uint16_t keyColumns, uint16_t columns = kCVAllColumns, uint64_t skip = 0);
    bool SeekAndFetch(int direction, uint16_t keyColumns);
    // SeekKey, then (when it succeeds) the first NextMatching in the seek's direction; *found tells what that
    // step found. With MatchSeekKey on and an exact prefix, a forward seek and its step pin the leaf once.
    bool SeekAndMatch(int direction, bool afterEqual, uint16_t keyColumns, uint16_t columns, bool* found,
                      uint64_t skip = 0);
    // Positions on the row whose full key equals the key row's and loads it into that buffer; -197 if none.
    bool FindKey(CVRowBuffer* key);
    // Find-or-insert: true with the row loaded when it exists, else stores the buffer and returns false.
    bool SeekFirst();
    void ClearRow();
    // Stores the row buffer as a new row; with a batch (a temporary table being filled), its index entry
    // goes to the batch.
    bool InsertRow(CVIndexEntryBatch* batch = nullptr);
    bool UpdateRow();
    bool DeleteRow();

    // Rows fetched in index order get only their key columns, decoded from the index entries, where the
    // index's prefix holds its whole key (see CVIndexScan::ReadKeysFromEntries): for readers that use no
    // other column. Returns whether the scan now reads so; a scan of another kind never does.
    bool ReadKeysFromIndex(bool on);
    bool KeysFromIndex() const { return keysFromIndex_; }
    // While reading keys from the index: whether a fetch passes over the rows whose key equals that of the
    // row it stands on (for a reader that keeps one row per key, such as DISTINCT over the index order).
    void SkipEqualKeys(bool on) { index_.SkipEqualKeys(on && keysFromIndex_); }
    // While passing over equal keys: whether the row just fetched has a key other than the row fetched before
    // it (see CVIndexScan::StepNewKey); false when that is not known.
    bool FetchedNewKey() const { return kind_ == kCVScanIndex && index_.StepNewKey(); }

    // Index scans: see CVIndexScan::SetEndPrefix and EndOrder (directions in index order).
    void SetEndPrefix(const uint8_t* prefix, size_t length, int direction) {
        index_.SetEndPrefix(prefix, length, direction);
    }
    int EndOrder(int direction) const { return index_.EndOrder(direction); }

    uint32_t CurrentRow() const { return currentRow_; }
    // Loads the current row again with columns and skip as Fetch takes them: a reader that fetched a row with
    // fewer positions (enough to test it) takes the rest of the row it keeps. Where the row was just read
    // from the row directory its entry is not looked up again. False (the row buffer then undefined) when the
    // row cannot be read.
    bool ReloadCurrent(uint16_t columns, uint64_t skip);
    // Whether a ReloadCurrent after a step that read the row's first positions without skipping any reads only
    // the positions after them (a walk of the row directory over a table the row cache does not serve); a guide
    // only, ReloadCurrent reads the row whole where it cannot.
    bool ContinuesReads() const;
    // Whether ReloadCurrent can load the scan's rows: a stored or temporary table's, not a system table's.
    bool CanReload() const { return kind_ < kCVScanSystemFirst || kind_ > kCVScanSystemLast; }
    // Whether the scan walks an index (kind 0), which SeekKey positions in.
    bool WalksIndex() const { return kind_ == kCVScanIndex; }
    bool WalksDirectory() const { return kind_ == kCVScanDirectory; }
    // Makes rowId, found by the caller by other means and loaded into the row buffer, the current row
    // (for UpdateRow) without moving the walk.
    void StandOn(uint32_t rowId) {
        currentRow_ = rowId;
        changed_ = false;
        movedAway_ = false;
    }
    // The scan's own direction (from Open) and the effective one (own x the last Rewind or SeekKey).
    int Direction() const { return direction_; }
    int EffectiveDirection() const { return effective_; }
    CVTableDescriptor* Table() const { return table_; }
    CVRowBuffer* Row() const { return row_; }
    // Told by the row-change rules: the row under the scan moved to newRowId (0: it was removed). On an index
    // walk the pending row (see UpdateRow) lasts one fetch: a change by another statement leaves the new
    // version where its key puts it, in the row's own place when the key is kept (see KeepInPlace).
    void RowMoved(uint32_t rowId, uint32_t newRowId);
    bool CurrentRowChanged() const { return changed_; }
    // For a walk whose changes end statements of their own while it goes on (a query cursor opened for
    // update): from now until the scan is opened again, every row version the scan stores is left out of the
    // rest of the walk, so a changed key never brings a row under the walk a second time (the one pending row
    // covers only the latest change); on an index walk the new version of its current row that keeps the row's
    // key stays in the row's place instead (see KeepInPlace). A Rewind or SeekKey starts
    // a new walk, which meets every row again. With matchWalkKey (a query's equality prefix), a matching step
    // after the scan rewrote its current row matches the key the walk stood on, not the changed one in the
    // row buffer; without it (a table cursor's find, whose key the caller puts in the row buffer) the row
    // buffer's key counts.
    void KeepStoredVersionsOutOfWalk(bool matchWalkKey) {
        keepStoredOut_ = true;
        matchWalkKey_ = matchWalkKey;
    }

    // For a reader whose walk after a SeekKey is the walk of the key it gave the seek (a query's index range),
    // whatever the row buffer holds meanwhile (a row changed through it, say): the matching steps compare
    // with the seek's key, by its exact prefix where it has one, else with a copy taken once by the seek,
    // instead of copying the row buffer's key and building its prefix at each step. A step that finds no
    // match then leaves in the row buffer the last row it read (none where the prefix decides). Off again
    // when the scan is opened.
    void MatchSeekKey(bool on) { matchSeekKey_ = on; }

    CVTableScan* nextOfTable = nullptr;

  private:
    bool Load(uint32_t rowId, uint16_t columns);
    // The same for a row whose directory entry was just read (record address and state word).
    bool LoadAt(uint32_t rowId, uint16_t columns, uint32_t address, uint16_t state, uint64_t skip = 0);
    // Whether the walk skips rowId: the pending row (once), a row's replacement in its place, or a version the
    // walk stored.
    bool SkipRow(uint32_t rowId) {
        if (rowId == pendingRow_) {
            pendingRow_ = 0;
            return true;
        }
        if (!inPlace_.empty() && inPlace_.count(rowId) != 0) {
            return true;
        }
        return !storedInWalk_.empty() && storedInWalk_.count(rowId) != 0;
    }
    // Index walks: the new version of a row changed under the scan with its key kept stands where the row stood,
    // so the steps leaving that place in one direction (that of the first fetch after the change) pass over it:
    // the row was met there already. A step the other way turns the walk back towards the row, which then comes
    // again.
    void KeepInPlace(uint32_t rowId) {
        if (!movedAway_) {
            inPlace_[rowId] = 0;
        }
    }
    void StepInPlace(int step) {
        for (auto it = inPlace_.begin(); it != inPlace_.end();) {
            if (it->second == 0) {
                it->second = static_cast<int8_t>(step);
            } else if (it->second != step) {
                it = inPlace_.erase(it);
                continue;
            }
            ++it;
        }
    }
    // Whether the versions oldRowId and newRowId of a row hold the same key of the walked index (true where they
    // cannot be read: the new version is then passed over as before).
    bool KeyKept(uint32_t oldRowId, uint32_t newRowId);
    void StartWalk();
    // After a seek: the walk of its key starts (for MatchSeekKey, the key is kept for the steps).
    bool StartSeekWalk(uint16_t keyColumns);

    CVTableDescriptor* table_ = nullptr;
    CVRowBuffer* row_ = nullptr;
    CVIndexScan index_;
    CVRowDirCursor dir_;
    bool dirOpen_ = false;
    uint16_t indexNumber_ = 0;
    int8_t direction_ = 1;
    int8_t effective_ = 1;
    uint8_t kind_ = kCVScanIndex;
    bool open_ = false;
    bool changed_ = false;
    bool keysFromIndex_ = false;
    uint32_t currentRow_ = 0;
    uint32_t pendingRow_ = 0;
    // The row a row-directory step loaded last, with its entry's record address and state word (ReloadCurrent).
    uint32_t loadedRow_ = 0;
    uint32_t loadedAddress_ = 0;
    uint16_t loadedState_ = 0;
    // The last LoadAt read the row's first positions from its record without skipping any (ReloadCurrent reads
    // the rest from where it stopped); false after any other load.
    bool continuable_ = false;
    // Row-directory walks run one way; a change of direction starts a new walk from the far end that passes
    // over the rows up to skipThrough_ (the row the old walk last met, dirRow_; 0 after the end: nothing to
    // pass).
    int8_t dirStep_ = 1;
    uint32_t dirRow_ = 0;
    uint32_t skipThrough_ = 0;
    std::unique_ptr<CVScanSource> source_;  // system-table kinds
    bool keepStoredOut_ = false;
    bool matchWalkKey_ = false;
    bool matchSeekKey_ = false;
    bool seekWalk_ = false;        // the walk was started by SeekKey (and not moved by Fetch since)
    bool matchKeyOfSeek_ = false;  // matchKey_ holds the seek's key (MatchSeekKey, a prefix that is not exact)
    std::unordered_set<uint32_t> storedInWalk_;  // with keepStoredOut_: the versions this walk leaves out
    // See KeepInPlace: each version with the direction it is passed over in (0 until the next fetch).
    std::unordered_map<uint32_t, int8_t> inPlace_;
    // The current row's version stands elsewhere than where the walk met the row (its key changed since); a move
    // of the walk clears it.
    bool movedAway_ = false;
    bool updatingOwnRow_ = false;  // within UpdateRow: it places the new version itself
    // With keepStoredOut_, after the scan rewrote its current row: the replaced version, whose key the next
    // matching step compares with (the row buffer holds the changed key by then).
    std::unique_ptr<CVRowBuffer> walkKey_;
    CVRowBuffer matchKey_;  // NextMatching's copy of the key it walks (a block while the scan is open)
};

// The open scans of a table (the database keeps the list per table handle).
CVTableScan* cvTableScans(CVTableDescriptor* table);
// True when a scan stands on the row.
bool cvScanOnRow(CVTableDescriptor* table, uint32_t rowId);
void cvTellScansMoved(CVTableDescriptor* table, uint32_t rowId, uint32_t newRowId);
// Frees every row and index page of a table (temporary tables), and its directory pages when resetIndexes
// (the table goes); otherwise a lone directory leaf stays for the rows to come.
bool cvTableEmptyStorage(CVTableDescriptor* table, bool resetIndexes);
