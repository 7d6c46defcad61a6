// The row directory of a table: a map from row id (1 .. 2^24 - 1, dense, reused) to the record holding the
// row's image, with each row's 4-bit owner state and 12-bit row flags.
//
// Pages: leaves of (page size - 36) / 6 entries (page type 0x3000), interior pages of (page size - 16) / 3
// page numbers (0x2000), at most three levels. The 36-byte header lives in the table's map area. Leaves
// with a free entry form the free-entry chain; leaves holding rows with non-zero row flags the changed-page
// chain, so that walks over changed rows skip clean pages.
//
// Every page read is checked (page type, counts, links) before use: a damaged page posts -305 and the
// operation fails; it never reads outside the page. All functions run under the engine mutex.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/storage/CVStore.h"
#include "engine/core/tables/CVTableDescriptor.h"

constexpr uint16_t kCVDirLeafType = 0x3000;
constexpr uint16_t kCVDirInteriorType = 0x2000;
constexpr size_t kCVDirHeaderSize = 36;

// Header fields (offsets in the 36-byte header).
constexpr size_t kCVDirDepth = 2;
constexpr size_t kCVDirFull = 3;
constexpr size_t kCVDirRoot = 8;
constexpr size_t kCVDirLastLeaf = 12;
constexpr size_t kCVDirChangedChain = 16;
constexpr size_t kCVDirChangedPages = 20;
constexpr size_t kCVDirFreeChain = 24;

// Interior page fields.
constexpr size_t kCVInteriorChildren = 16;  // 24-bit child page numbers

// Leaf page fields.
constexpr size_t kCVLeafNext = 16;
constexpr size_t kCVLeafPrevious = 19;
constexpr size_t kCVLeafNextFree = 22;
constexpr size_t kCVLeafNextChanged = 25;
constexpr size_t kCVLeafFirstRow = 28;
constexpr size_t kCVLeafUsed = 32;
constexpr size_t kCVLeafChanged = 34;
constexpr size_t kCVLeafEntries = 36;

void cvRowDirGeometry(uint32_t pageSize, uint32_t* entriesPerLeaf, uint32_t* pagesPerInterior);
void cvRowDirInitHeader(uint8_t* header);
// Forgets what is kept in memory about the table's directory (its tally and leaf pages): for whoever
// loads the header from the file or hands it to another descriptor.
void cvRowDirForget(CVTableDescriptor* table);

// Adds a row; its row id, or 0 with the error posted (-604 when the directory is full).
uint32_t cvRowDirInsert(CVTableDescriptor* table, uint32_t recordAddress, uint8_t ownerState, uint16_t rowFlags);
// Adds rows for the records in turn, as cvRowDirInsert would one by one, pinning each leaf once: their row
// ids into rowIds. Returns how many were added; fewer than count with the error posted.
size_t cvRowDirInsertRun(CVTableDescriptor* table, const uint32_t* recordAddresses, size_t count, uint8_t ownerState,
                         uint16_t rowFlags, uint32_t* rowIds);
// The row's record address (0 for a free entry or a row id beyond the directory); owner state and flags
// through the outputs (may be null).
uint32_t cvRowDirGet(CVTableDescriptor* table, uint32_t rowId, uint8_t* ownerState, uint16_t* rowFlags);
// The entries of rows rowIds[0..count) (each row id not 0) as cvRowDirGet reads them, each leaf read once for
// the row ids after one another on it: addresses[i] (0 for a free entry) and states[i] (owner state in the low
// four bits, flags above). Returns how many were read from the first on; fewer where a leaf cannot be read
// (cvRowDirGet then tells why).
size_t cvRowDirGetRun(CVTableDescriptor* table, const uint32_t* rowIds, size_t count, uint32_t* addresses,
                      uint16_t* states);
uint16_t cvRowDirGetFlags(CVTableDescriptor* table, uint32_t rowId);
// A hint that row id's entry is read soon: where its leaf was last read, the entry's bytes are fetched into
// the processor's cache. Reads nothing, checks nothing, changes nothing.
void cvRowDirPrefetch(const CVTableDescriptor* table, uint32_t rowId);
// Rewrites owner state and row flags, keeps the changed-page bookkeeping and tells the row cache. False
// when the row is not there (error posted for damage).
bool cvRowDirSet(CVTableDescriptor* table, uint32_t rowId, uint8_t ownerState, uint16_t rowFlags);
// Replaces the record address (state kept) and drops the row from the row cache.
bool cvRowDirSetAddress(CVTableDescriptor* table, uint32_t rowId, uint32_t recordAddress);
// Frees the entry; the old record address (0 when there was none).
uint32_t cvRowDirDelete(CVTableDescriptor* table, uint32_t rowId);
bool cvRowDirHasChangedRows(const CVTableDescriptor* table);
// Used entries over all leaves (0 on failure, error posted).
uint32_t cvRowDirCount(CVTableDescriptor* table);
// About how many rows the table holds, for the planner: the tally's count where it is known, else the row ids
// up to the last leaf's last used entry (every earlier leaf counted as full). Reads at most one page.
uint32_t cvRowDirEstimate(CVTableDescriptor* table);
// Whether no entry holds a row (visible to anyone or not), known without reading a page: the directory has
// no page yet, or its tally counts no used entry. False when that is not known.
bool cvRowDirHoldsNoRow(const CVTableDescriptor* table);
// Rows visible to the current transaction, counting no further than limit (0: no limit); reads a leaf's
// entries only when some row on it has flags. Stops at damage (error posted) with the rows counted so far.
uint32_t cvRowDirCountVisible(CVTableDescriptor* table, uint32_t limit);
// Frees every row's record (dropping its references to long values) and every directory page, and makes
// the directory empty.
bool cvRowDirDropAll(CVTableDescriptor* table);
// The same, except that a lone first leaf stays as the empty directory's leaf (a temporary table filled again
// at each execution then takes no new page): the directory is then as if every row had been deleted.
bool cvRowDirEmpty(CVTableDescriptor* table);

// Called when a row becomes dead (owner 15, delete mark 8, no upload history); set by the transaction layer.
using CVRowDeadFn = void (*)(CVTableDescriptor* table, uint32_t rowId);
void cvRowDirSetDeadRowHook(CVRowDeadFn hook);

// A walk over a table's rows in row-id order (or from the last row down). Holds a pin on the current leaf,
// given back by cvRowDirRelease, cvRowDirUnpin or the cursor's end.
struct CVRowDirCursor {
    CVTableDescriptor* table = nullptr;
    CVPagePin leaf{nullptr};  // bound to the table's store by cvRowDirOpen
    uint32_t page = kCVNoPage;
    int32_t entry = -1;
    bool changedOnly = false;
    uint32_t previousChanged = kCVNoPage;  // the chain page before the current one
    uint32_t firstRow = 0;
    uint32_t leafNumber = 0;  // of the current leaf
    uint32_t pageAfter = kCVNoPage;  // the page the walk takes next
    bool done = false;
    uint32_t pagesEntered = 0;  // leaves entered since the walk began or turned round
    bool backward = false;
};

// False when there is nothing to walk (an empty directory, or no changed pages in changed-only mode).
bool cvRowDirOpen(CVTableDescriptor* table, CVRowDirCursor* cursor, bool changedOnly);
// The next row (changed-only mode: only rows with non-zero flags); false at the end or on damage (error).
bool cvRowDirNext(CVRowDirCursor* cursor, uint32_t* rowId, uint32_t* recordAddress, uint16_t* stateWord);
bool cvRowDirPrevious(CVRowDirCursor* cursor, uint32_t* rowId, uint32_t* recordAddress, uint16_t* stateWord);
void cvRowDirRelease(CVRowDirCursor* cursor);
// Around a pause of the engine mutex; Repin returns false when the page is gone (the walk stops).
void cvRowDirUnpin(CVRowDirCursor* cursor);
bool cvRowDirRepin(CVRowDirCursor* cursor);

// Row walkers. The visitor sees each row's id, record address, owner state and row flags; it returns 0 or
// 128 to go on (128: the row was kept rather than removed), 1 or 2 to stop (2: because of an error), and
// may set bit 2 of visit->flags to stop after this row. The row directory may be changed by the visitor.
struct CVRowVisit {
    CVTableDescriptor* table = nullptr;
    uint32_t rowId = 0;
    uint32_t recordAddress = 0;
    uint8_t ownerState = 0;
    uint16_t rowFlags = 0;
    uint8_t flags = 0;
    void* data = nullptr;
};
using CVRowVisitorFn = int (*)(CVRowVisit* visit);
constexpr unsigned kCVWalkChangedOnly = 1;
constexpr uint8_t kCVVisitStop = 4;

// Visits the table's rows (mode bit 0: only rows with non-zero row flags). Returns the last visitor result;
// 0 for an empty directory; 2 when the walk failed (a damaged page) or the database has failed.
int cvForEachTableRow(CVTableDescriptor* table, CVRowVisitorFn visitor, void* data, unsigned mode);
// The same over every user table of the row store in handle order, stopping at the first result with bit
// 0 or 1 set. Flag bit 0 is passed to the row walk.
int cvForEachTable(CVRowStore* rows, CVRowVisitorFn visitor, void* data, unsigned flags);
