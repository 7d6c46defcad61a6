// The store of one open database: its files, page maps, page cache and record pages. Every other storage
// structure reaches the file through these entry points: whole pages (B-tree nodes, catalog structures)
// and records (variable-size byte strings packed into record pages).
//
// State of a store:   open --(changes)--> dirty --cvStoreCheckpoint--> clean (durable) --cvStoreClose-->
// A checkpoint writes back dirty pages (to physical pages the last checkpoint does not use), writes the map
// pages into the map copy the last checkpoint did not use, flushes, and only then writes the header (both
// copies, each followed by a flush). So the file always holds a complete database as of the last durable
// header: a crash or power loss at any write or flush loses only work after the last checkpoint.
//
// A new database is created under a unique temporary name beside its path and appears under its own name
// only when cvStoreFinishCreation has made its first checkpoint durable, so a crash during creation never
// leaves a half-made database under that name.
//
// Errors are posted into the current request (cvCurrent(); the engine mutex is held). Once the database of
// the store has a recorded failure, every entry point does nothing and returns failure (0, null or
// 0x7FFFFF). One store is used by one request at a time; pins do not outlive a request, except the record
// pages held by the 8 record-page slots (released before every checkpoint).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/CVCacheBudget.h"
#include "engine/core/storage/CVCipher.h"
#include "engine/core/storage/CVDbFile.h"
#include "engine/core/storage/CVDbFormat.h"
#include "engine/core/storage/CVPageMap.h"

struct CVDbState;

constexpr int kCVMainFile = 0;
constexpr int kCVTempFile = 1;
constexpr uint32_t kCVTempRecordBit = 0x80000000u;

// Filled by every page pin.
struct CVPageHandle {
    uint8_t* data = nullptr;
    uint32_t* tag = nullptr;
    uint8_t log2 = 0;
    uint8_t writePinned = 0;
    uint16_t frame = 0;
};

// Filled by every record pin.
struct CVRecordHandle {
    uint8_t* data = nullptr;
    uint16_t length = 0;
    uint8_t write = 0;
    uint16_t slot = 0;
    uint16_t recordSlot = 0;
};

struct CVStoreParams {
    std::string path;
    std::string tempDir;
    std::string mirrorPath;
    bool create = false;
    bool withTempFile = false;
    uint16_t pageSize = kCVDefaultPageSize;
    uint8_t checksumLevel = 0;
    uint32_t kdfIterations = 5;  // thousands
    uint32_t dbFlags = 0;
    const char* key = nullptr;  // DBKEY, or null
    std::optional<uint64_t> cacheSize;
    std::optional<uint64_t> cacheMinSize;
    std::optional<uint64_t> cacheMaxSize;
    uint64_t reserveSize = 0;
    bool flushToStorage = true;
    CVDbState* database = nullptr;  // failure state (the current database of the request)
    CVDbFileWrapper wrapFile;       // tests: fault injection
};

struct CVRecordSlot {
    uint16_t pinState = 0;  // bits 12-15 pins, bits 0-11 stamp of the slot clock
    uint32_t pageKey = 0;
    uint32_t page = kCVNoPage;  // page id (file bit 23)
    bool compact = false;
    CVPageHandle handle;
};

struct CVHintEntry {
    uint32_t key = 0xFFFFFFFF;  // page key | file << 16
    uint16_t frameCursor = 0;
    uint32_t mapCursor = 0;
};

struct CVPageCache {
    uint32_t framesPerChunk = 0;
    uint32_t maxFrames = 0;
    uint32_t minFrames = 0;
    uint32_t frames = 0;
    std::vector<void*> chunks;
    std::vector<uint8_t*> data;
    std::vector<uint32_t> frameWord;  // bit 31 valid, 30 dirty, 29 records checked, 23 file, 0-22 page
    std::vector<uint32_t> age;        // bit 31 write-pinned, 29-30 pins, 26-28 heat, 0-25 stamp
    // Pins beyond the three the age word counts (open scans of many cursors can stand on one page).
    std::vector<uint16_t> extraPins;
    std::vector<uint32_t> tag;
    std::vector<uint16_t> hashLink;
    std::vector<uint16_t> buckets;
    uint32_t clock = 0;
    uint32_t victimCursor = 0;
    uint32_t window = 1;
    uint32_t step = 1;
    uint32_t outstanding = 0;
    uint64_t pins = 0, reads = 0, writes = 0;
    uint64_t pinsTotal = 0, readsTotal = 0, writesTotal = 0;
    uint32_t assignments = 0;
    uint64_t pinsAtCheck = 0, readsAtCheck = 0;
};

struct CVStore {
    CVDbState* database = nullptr;
    std::string paths[2];
    std::string finalPath;  // creation: the name the file gets at cvStoreFinishCreation
    uint16_t pageSize = 0;
    uint8_t log2 = 0;
    uint16_t slotMask = 0;
    uint8_t header[2][kCVHeaderSize] = {};
    std::unique_ptr<CVDbFile> files[2];
    std::unique_ptr<CVPageMap> maps[2];
    CVPageCache cache;
    CVCacheBudget budget;
    CVCipherState cipher;
    bool unchangedSinceOpen = false;
    bool created = false;
    bool published = true;
    CVHintEntry hints[8];
    uint32_t recordPins = 0;
    CVRecordSlot recordSlots[8];
    uint16_t slotClock = 0;
    std::vector<uint8_t> scratch;
    uint8_t checksumLevel = 0;

    CVStore() = default;
    ~CVStore();
    CVStore(const CVStore&) = delete;
    CVStore& operator=(const CVStore&) = delete;
};

// Opens (or creates) the store: files, cipher (key checked: -840), cache and maps. Null with the error
// posted; nothing is left behind by a failed creation. The reported state of an opened file is its header
// state, except that a file still in state 0 (its creation never finished) is reported as 2 (not closed
// cleanly) so that it is recovered, never initialised again over its contents.
std::unique_ptr<CVStore> cvStoreOpen(const CVStoreParams& params, uint8_t* stateOut);
// Creation only: makes the first checkpoint durable, then gives the file its name (never replacing an
// existing file: -645). A header state still 0 becomes 2.
bool cvStoreFinishCreation(CVStore* store);
// Unless unchanged since open: open flag 0, clean closes + 1, final checkpoint. Deletes the temporary file,
// and the main file when deleteMain (a failed creation). Releases everything.
void cvStoreClose(std::unique_ptr<CVStore> store, bool deleteMain);
// Writes back the file's dirty pages, its page map and then its header. multiStep marks the header as
// taken inside a multi-step change (refused at open until a final checkpoint clears it).
bool cvStoreCheckpoint(CVStore* store, int file, bool final, bool multiStep = false);
bool cvStoreCommit(CVStore* store);
// Writes back every dirty page of both files (no checkpoint).
bool cvStoreFlushAll(CVStore* store);
// Releases the record-page slots that hold no pin.
void cvStoreReleaseRecordSlots(CVStore* store);
bool cvStoreFailed(const CVStore* store);
void cvStoreSetState(CVStore* store, uint8_t state);
uint8_t cvStoreState(const CVStore* store);
// The header image of the main file (changes reach the file at the next checkpoint).
uint8_t* cvStoreHeader(CVStore* store);
// Property n (0-23), see the store properties; 22 (the path) gives 0 here: use store->paths[0].
uint64_t cvStoreProperty(CVStore* store, int n);

// The logical pages of both files: no sound chain of linked pages (index leaves, row-directory leaves,
// long-value records per page) visits more pages than this, so a walk that does has met a cycle.
uint32_t cvStorePageBound(const CVStore* store);

// Page key of a kind id (bits 16-17 kind, 0-15 object handle); clusterKey is the object's cluster key.
uint16_t cvPageKeyFor(const CVStore* store, uint32_t kindId, uint16_t clusterKey = 0);

// Whole pages. Page ids: logical page | 0x800000 for the temporary file.
uint32_t cvPageNew(CVStore* store, uint32_t kindId, uint16_t flags, CVPageHandle* handle);
void cvPageDrop(CVStore* store, uint32_t pageId);
uint8_t* cvPageGet(CVStore* store, uint32_t pageId, CVPageHandle* handle);
uint8_t* cvPageGetForWrite(CVStore* store, uint32_t pageId, CVPageHandle* handle);
void cvPageMarkDirty(CVStore* store, CVPageHandle* handle);
void cvPagePut(CVStore* store, CVPageHandle* handle);

// Records. A record id is slot | logical page << (L - 1) | bit 31 for the temporary file.
uint32_t cvPageAllocate(CVStore* store, uint32_t kindId, uint32_t length, CVRecordHandle* handle);
void cvPageFree(CVStore* store, uint32_t recordId);
// The record's bytes, or null (a damaged directory or a freed slot is -305 with reasons 12-16).
uint8_t* cvPagePinRead(CVStore* store, uint32_t recordId, CVRecordHandle* handle);
uint8_t* cvPagePinWrite(CVStore* store, uint32_t recordId, CVRecordHandle* handle);
void cvRecordMarkDirty(CVStore* store, CVRecordHandle* handle);
void cvPageRelease(CVStore* store, CVRecordHandle* handle);
bool cvStoreRecordShrink(CVStore* store, CVRecordHandle* handle, uint32_t length);
bool cvStoreRecordGrow(CVStore* store, CVRecordHandle* handle, uint32_t length);

// Re-encrypts the store under a new key (a database without a cipher becomes an AES database), crash-safely:
// until the final checkpoint is durable the file opens with the old key, afterwards with the new one.
// -760 for a key that is not a plain value, -1109 for a scrambled ("Simple") database, -305 reason 26/27.
// No page may be pinned.
bool cvStoreChangeKey(CVStore* store, const char* newKey);

// Reads every page of the store through the cache and checks record directories and the map (the database
// check's page pass). True when no error was posted.
bool cvStoreCheckPages(CVStore* store);
