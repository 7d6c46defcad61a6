// The store of one open database: its files, page maps, page cache and record pages. Every other storage
// structure reaches the file through these entry points: whole pages (B-tree nodes, catalog structures)
// and records (variable-size byte strings packed into record pages).
//
// State of a store:   open --(changes)--> dirty --cvStoreCheckpoint--> clean (durable) --cvStoreClose-->
// A checkpoint writes back dirty pages (to physical pages the last checkpoint does not use), writes the map
// pages into the map copy the last checkpoint did not use, and writes the header into the header copy the last
// checkpoint did not use: with a proof of its pages and one flush for all, or, when its pages do not fit a
// proof, after a flush of the pages and followed by a second. So the file always holds a complete database as
// of the last durable header: a crash or power loss at any write or flush loses only work after the last
// checkpoint, and the open takes a newer header only when its proof holds.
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
#include <unordered_map>
#include <utility>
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

// Kind ids: what a page or record holds (bits 16-17) and the object it belongs to (bits 0-15).
enum class CVKind : uint32_t {
    kStructure = 0,   // the object's own pages: row-directory and index pages
    kRows = 1,        // row records
    kLongValues = 2,  // long-value records
    kObject = 3,      // records describing the object: index headers, map records, shared long values
};
constexpr uint32_t kCVKindShift = 16;
constexpr uint32_t kCVKindHandleMask = 0xFFFF;
constexpr uint16_t kCVTempObjectBit = 0x8000;  // objects of the temporary file have handles from here
constexpr uint16_t kCVCatalogHandle = 16384;   // the catalog's own object
constexpr uint16_t kCVSpecialHandle = 65534;   // values without an owner of their own
constexpr uint32_t cvKindId(CVKind kind, uint16_t handle) {
    return static_cast<uint32_t>(kind) << kCVKindShift | handle;
}

// Page keys that do not come from an object's cluster key.
constexpr uint16_t kCVPageKeyUnclustered = 0;
constexpr uint16_t kCVPageKeyObject = 2;             // object records while any clustering is on
constexpr uint16_t kCVPageKeySpecial = 4;            // the structure pages of the values without an owner
constexpr uint16_t kCVPageKeySeparateLong = 0x8000;  // long values kept apart from rows

// Checksum levels: which pages carry a CRC.
constexpr uint8_t kCVChecksumNone = 0;
constexpr uint8_t kCVChecksumStructure = 1;  // row-directory and index pages
constexpr uint8_t kCVChecksumAll = 2;        // every page (a mirror needs this)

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
    bool readOnly = false;  // an existing file opened for reading: its bytes stay as they are (no checkpoint)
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

constexpr uint32_t kCVHintFileShift = 16;  // a hint entry is keyed by page key | file << 16
constexpr uint32_t kCVHintKeyMask = 0xFFFF;

struct CVHintEntry {
    uint32_t key = 0xFFFFFFFF;  // page key | file << 16
    uint16_t frameCursor = 0;
    uint32_t mapCursor = 0;
    uint8_t roomSet = 0;  // the cache's frame set of this key (CVPageCache::roomSets)
};

constexpr int kCVHintEntries = 8;  // where each page key last found room for a record

// The frames that may hold record pages of one page key and file (one set per hint entry): a superset of the
// valid frames of that file whose tag is a record-page tag of the key, so that a search for room visits those
// frames only. Every tag write notes the frame in the set of its key (cvCacheSetTag).
struct CVRoomSet {
    uint32_t key = 0xFFFFFFFF;     // as CVHintEntry::key
    std::vector<uint64_t> frames;  // a bit per frame
    // Frames whose tag may differ from the page map's since cvCacheSyncTags last wrote them (a superset: every
    // tag write notes its frame), so that a sync before each search of the map visits only those.
    std::vector<uint64_t> unsynced;
    bool built = false;            // frames found since the key was bound
    // The last fruitless search: no frame of the set but candidate had roomlessBytes free (0: nothing known).
    // A tag write that gives a second frame that much room forgets it.
    uint32_t roomlessBytes = 0;
    uint16_t candidate = 0xFFFF;
    // With roomlessBytes: the most bytes free on a frame of the set other than candidate, among the frames
    // written anyway (dirty, or of the temporary file) and among the clean ones, as that search found them
    // and each change of a frame's tag or dirtiness since keeps them. A request that no frame within these
    // can take needs no scan, whatever its size.
    uint32_t roomlessWritten = 0;
    uint32_t roomlessClean = 0;
};

struct CVPageCache {
    uint32_t framesPerChunk = 0;
    uint32_t maxFrames = 0;
    uint32_t minFrames = 0;
    uint32_t frames = 0;
    std::vector<void*> chunks;
    std::vector<uint8_t*> data;
    std::vector<uint32_t> frameWord;  // bit 31 valid, 30 dirty, 29 records checked, 23 file, 0-22 page
    // A bit per frame, set wherever a frame becomes dirty: a superset of the dirty frames, so that a flush
    // visits those instead of every frame (an eviction's write-back leaves its bit, the next flush clears it).
    std::vector<uint64_t> dirtyBits;
    std::vector<uint32_t> age;        // bit 31 write-pinned, 29-30 pins, 26-28 heat, 0-25 stamp
    // Pins beyond the three the age word counts (open scans of many cursors can stand on one page).
    std::vector<uint16_t> extraPins;
    std::vector<uint32_t> tag;
    std::vector<uint16_t> hashLink;
    std::vector<uint16_t> buckets;  // a power of two of them
    uint32_t clock = 0;
    uint32_t victimCursor = 0;
    uint32_t window = 1;
    uint32_t step = 1;
    uint32_t outstanding = 0;
    uint64_t pins = 0, reads = 0, writes = 0;
    uint64_t pinsTotal = 0, readsTotal = 0, writesTotal = 0;
    uint32_t assignments = 0;
    uint64_t pinsAtCheck = 0, readsAtCheck = 0;
    // Counts every event after which a frame may hold other bytes than before: a page read or made into a
    // frame, a frame dropped or given back, a write pin. While it stands, bytes read from a frame still hold.
    uint64_t changes = 0;
    CVRoomSet roomSets[kCVHintEntries];
    uint32_t lastRoomSet = 0;  // the set the last tag write went to
    uint32_t pageSize = 0;     // of the frames, for cvRoomWanted
    // Pages of the temporary file whose write-back found no room on the disk, by page number: the file does not
    // hold them, so a read takes them from here (as dirty pages), and a flush of the file writes them first.
    struct HeldPage {
        std::vector<uint8_t> bytes;
        uint32_t tag = 0;
    };
    std::unordered_map<uint32_t, HeldPage> heldTemp;
};

constexpr int kCVRecordSlots = 8;  // record pages kept pinned between requests

struct CVStore {
    CVDbState* database = nullptr;
    std::string paths[2];
    std::string finalPath;  // creation: the name the file gets at cvStoreFinishCreation
    uint16_t pageSize = 0;
    uint8_t log2 = 0;
    uint16_t slotMask = 0;
    uint8_t header[2][kCVHeaderSize] = {};
    // The header as last made durable, per file (set by the open and by each checkpoint's header write).
    uint8_t writtenHeader[2][kCVHeaderSize] = {};
    bool headerWritten[2] = {};
    // The header copy the main file's next checkpoint writes (the other holds the last durable header), or -1
    // while both hold it (after the open): then the copy the new checkpoint count gives, count % 2.
    int nextHeaderCopy = -1;
    // Whether the copies of the main file carry the in-use mark (kCVFormatMinorInUse): the copy the next
    // checkpoint leaves alone carries it durably. A checkpoint before that marks that copy first (markInUse).
    bool inUseMarked = false;
    // The pages written to the main file since its last header write, as (physical page, cvProofPageCheck) in
    // the order written; overflowed once more were written than a proof could name (then not kept).
    struct PageLog {
        std::vector<std::pair<uint32_t, uint32_t>> writes;
        bool overflowed = false;
        // Before writes of more pages than a proof names: no proof can hold, so none is summed.
        void GiveUp() {
            writes.clear();
            overflowed = true;
        }
    } pageLog;
    std::vector<uint32_t> checkpointPages;  // a checkpoint's pages written since the last (cvPageMapCheckpoint)
    std::unique_ptr<CVDbFile> files[2];
    std::unique_ptr<CVPageMap> maps[2];
    CVPageCache cache;
    CVCacheBudget budget;
    CVCipherState cipher;
    bool unchangedSinceOpen = false;
    bool created = false;
    bool published = true;
    CVHintEntry hints[kCVHintEntries];
    uint32_t recordPins = 0;
    CVRecordSlot recordSlots[kCVRecordSlots];
    uint8_t lastRecordSlot = 0;  // the slot of the last record pin: looked at first
    uint16_t slotClock = 0;
    std::vector<uint8_t> scratch;
    // A checkpoint's write-back: the dirty pages as (place, frame), and the bytes of one run of adjacent places.
    std::vector<std::pair<uint32_t, uint32_t>> writeOrder;
    std::vector<uint8_t> writeRun;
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
[[nodiscard]] std::unique_ptr<CVStore> cvStoreOpen(const CVStoreParams& params, uint8_t* stateOut);
// Creation only: makes the first checkpoint durable, then gives the file its name (never replacing an
// existing file: -645). A header state still 0 becomes 2.
[[nodiscard]] bool cvStoreFinishCreation(CVStore* store);
// Unless unchanged since open: open flag 0, clean closes + 1, final checkpoint. Deletes the temporary file,
// and the main file when deleteMain (a failed creation). Releases everything.
void cvStoreClose(std::unique_ptr<CVStore> store, bool deleteMain);
// Writes back the file's dirty pages, its page map and then its header. multiStep marks the header as
// taken inside a multi-step change (refused at open until a final checkpoint clears it). Once the header is
// durable, a file whose map needs kCVCutFilePages fewer pages than it has is cut to what the map needs: the
// unused end of the map goes at a checkpoint after enough changes, or at every one with compact, which
// first moves the pages in use at the file's end down into free pages (a page's write each), as the close's
// final checkpoint and an explicit one do. A checkpoint of the main file first gives back the temporary
// file's unused room once that is kCVCutFilePages or more: its pages in use move to its start, whatever their
// numbers (cvPageMapPack), and the file ends after them.
[[nodiscard]] bool cvStoreCheckpoint(CVStore* store, int file, bool final, bool multiStep = false,
                                     bool compact = false);
// While set, a page of the main file allocated when the disk has no room to extend the file to its place takes that
// place all the same: the file reaches it when the page is written (a checkpoint or a write-back, which then answers
// the want of room). For the undo of a failed commit, which puts back what the commit took and must not need room.
void cvStoreDeferGrowth(CVStore* store, bool defer);
// Whether a checkpoint of the main file would write anything new: a page changed in the cache or written
// since the last checkpoint, a changed map, a header that differs from the one last made durable, or an
// unfinished multi-step checkpoint. A store that has not written its header yet counts as changed.
[[nodiscard]] bool cvStoreChangedSinceCheckpoint(CVStore* store);
[[nodiscard]] bool cvStoreCommit(CVStore* store);
// Writes back every dirty page of both files (no checkpoint).
[[nodiscard]] bool cvStoreFlushAll(CVStore* store);
// Writes back every dirty page of the main file in runs of adjacent places, as a checkpoint does but without
// one: for work that changes more pages than the cache holds, whose evictions would otherwise write them one
// by one. The record-page slots that hold no pin are released first. Nothing may hold a page pinned for
// writing that it changes after the call without marking it dirty again.
[[nodiscard]] bool cvStoreWriteBackMain(CVStore* store);
// Makes the main file reach, in one extension, the places that writing the given pages of it takes (each that
// the last checkpoint holds moves) and `fresh` new pages besides, instead of one extension every few pages as
// the writes find their places: for work that rewrites more pages than the cache holds (a table's rows laid
// out again). False with the failure posted.
[[nodiscard]] bool cvStoreReservePlaces(CVStore* store, const std::vector<uint32_t>& pages, uint32_t fresh);
// The place in the file of a main-file page in use (its physical page), or 0x7FFFFF.
uint32_t cvStorePlaceOf(const CVStore* store, uint32_t pageId);
// Reads ahead the main-file pages among `pages` (page ids; the first kCVReadAheadPages, and no more than an eighth
// of the cache's frames) that the cache lacks, in the order of their places, each run of adjoining places with one
// read of the file: for a walk over more pages than the cache holds, whose pins then find them cached. A page that
// does not load so (its check fails, no frame is free of pins, the disk has no room for a victim's write-back)
// is left to its pin, which reads and reports it as ever. False with the failure posted.
constexpr size_t kCVReadAheadPages = 64;
[[nodiscard]] bool cvStoreReadAhead(CVStore* store, const uint32_t* pages, size_t count);
// Releases the record-page slots that hold no pin.
void cvStoreReleaseRecordSlots(CVStore* store);
[[nodiscard]] bool cvStoreFailed(const CVStore* store);
void cvStoreSetState(CVStore* store, uint8_t state);
uint8_t cvStoreState(const CVStore* store);
// The header image of the main file (changes reach the file at the next checkpoint).
uint8_t* cvStoreHeader(CVStore* store);
// What cvStoreProperty reports. The counters of pins, reads and writes reset when read: each read adds the
// value to its total and returns what was counted since the previous read.
enum class CVStoreProperty : int {
    kPagePins = 0,             // page pins since the last read (resets)
    kPageReads = 1,            // page reads since the last read (resets)
    kPageWrites = 2,           // page writes since the last read (resets)
    kCacheFrames = 3,          // frames the cache holds now
    kCacheMinFrames = 4,       // the cache's lower bound in frames
    kCacheMaxFrames = 5,       // the cache's upper bound in frames
    kRecordCount = 6,          // records of the main file
    kPhysicalPages = 7,        // physical pages of the main file
    kPagesInUse = 8,           // logical pages in use in the main file
    kFreePages = 9,            // data pages neither in use nor held by the last checkpoint
    kPendingPages = 10,        // pages the last checkpoint holds, free at the next one
    kPageSize = 11,            // bytes per page
    kChecksumLevel = 12,       // 0 none, 1 structure pages, 2 every page
    kOutstandingPins = 13,     // pages pinned now
    kDirtyFrames = 14,         // cached pages waiting to be written back
    kPhysicalMemoryKb = 15,    // the machine's memory, KiB
    kFreeMemoryKb = 16,        // the machine's free memory, KiB
    kCheckpoints = 17,         // checkpoints the file has recorded
    kCheckpointWorthwhile = 18,  // 1 when a checkpoint would free enough pages to be worth doing
    kPinsOutsideRecordSlots = 21,  // pinned pages beyond those the record-page slots hold
    kPath = 22,                // the path: 0 here, use store->paths[kCVMainFile]
    kFileSize = 23,            // bytes of the main file
};
uint64_t cvStoreProperty(CVStore* store, CVStoreProperty property);

// The logical pages of both files: no sound chain of linked pages (index leaves, row-directory leaves,
// long-value records per page) visits more pages than this, so a walk that does has met a cycle.
uint32_t cvStorePageBound(const CVStore* store);

// Page key of a kind id (bits 16-17 kind, 0-15 object handle); clusterKey is the object's cluster key.
uint16_t cvPageKeyFor(const CVStore* store, uint32_t kindId, uint16_t clusterKey = 0);

// Whole pages. Page ids: logical page | 0x800000 for the temporary file.
// clusterKey: the owning table's cluster key (see cvPageKeyFor).
[[nodiscard]] uint32_t cvPageNew(CVStore* store, uint32_t kindId, uint16_t flags, CVPageHandle* handle,
                                 uint16_t clusterKey = 0);
void cvPageDrop(CVStore* store, uint32_t pageId);
[[nodiscard]] uint8_t* cvPageGet(CVStore* store, uint32_t pageId, CVPageHandle* handle);
[[nodiscard]] uint8_t* cvPageGetForWrite(CVStore* store, uint32_t pageId, CVPageHandle* handle);
// A cached page to read before the next call into the store, without a pin (see cvCachePeek): null when the
// page is not cached or the store has failed, and the caller pins it instead. frameHint: where the page was
// last found (any value to start with; updated).
[[nodiscard]] const uint8_t* cvPagePeek(CVStore* store, uint32_t pageId, uint16_t* frameHint);
// The cache's change count (see CVPageCache::changes): a reader that saw a page unchanged since it last read
// it in its frame may read it there again without a look-up; it counts the use as a peek would.
inline uint64_t cvPageCacheChanges(const CVStore* store) {
    return store->cache.changes;
}
inline void cvPageCountPeek(CVStore* store) {
    ++store->cache.pins;
}
void cvPageMarkDirty(CVStore* store, CVPageHandle* handle);
void cvPagePut(CVStore* store, CVPageHandle* handle);

// Records. A record id is slot | logical page << (L - 1) | bit 31 for the temporary file. With besideRecord
// (a record of the main file, 0: none) the new record goes on that record's page first where it has room and
// holds records of the same kind and cluster key.
[[nodiscard]] uint32_t cvPageAllocate(CVStore* store, uint32_t kindId, uint32_t length, CVRecordHandle* handle,
                                      uint16_t clusterKey = 0, uint32_t besideRecord = 0);
void cvPageFree(CVStore* store, uint32_t recordId);
// Frees the records as cvPageFree one by one would, taking one pin per run of records on the same page: for
// the rows of a table being emptied, listed page by page. A damaged or freed record posts -305 and is skipped.
void cvPageFreeRecords(CVStore* store, const uint32_t* recordIds, size_t count);
// The record's bytes, or null (a damaged directory or a freed slot is -305 with reasons 12-16).
[[nodiscard]] uint8_t* cvPagePinRead(CVStore* store, uint32_t recordId, CVRecordHandle* handle);
[[nodiscard]] uint8_t* cvPagePinWrite(CVStore* store, uint32_t recordId, CVRecordHandle* handle);
// A record read at once, without a pin: its bytes in the cached frame of its page, to be read before the next
// call into the store. frameHint as for cvPagePeek. kNotCached when the page is not cached (the caller pins
// the record instead); kFailed with -305 posted when the record id is past its page's directory, its slot is
// freed or the page is damaged, as cvPagePinRead reports them. Takes no record-page slot: for a reader that
// decodes the record at once and keeps no address into it.
enum class CVRecordPeek : uint8_t { kRead, kNotCached, kFailed };
struct CVRecordView {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
};
[[nodiscard]] CVRecordPeek cvPagePeekRecord(CVStore* store, uint32_t recordId, uint16_t* frameHint,
                                            CVRecordView* view);
void cvRecordMarkDirty(CVStore* store, CVRecordHandle* handle);
// The page id of a record id.
inline uint32_t cvRecordPageOf(const CVStore* store, uint32_t recordId) {
    const uint32_t logical = (recordId & ~kCVTempRecordBit) >> (store->log2 - 1);
    return (logical & kCVNoPage) | ((recordId & kCVTempRecordBit) ? kCVTempPageBit : 0);
}
// Moves a main-file record onto besideRecord's page (the page of a version just freed) where that page holds
// records of the same kind and cluster key and has room: the record id it has then (recordId when it stays),
// 0 with the error posted. So a row's new version, made elsewhere while its old one still stood, goes back
// into the room the old one leaves at commit instead of keeping a page of its own.
[[nodiscard]] uint32_t cvRecordMoveBeside(CVStore* store, uint32_t kindId, uint32_t recordId, uint32_t besideRecord,
                                          uint16_t clusterKey);
void cvPageRelease(CVStore* store, CVRecordHandle* handle);
[[nodiscard]] bool cvStoreRecordShrink(CVStore* store, CVRecordHandle* handle, uint32_t length);
[[nodiscard]] bool cvStoreRecordGrow(CVStore* store, CVRecordHandle* handle, uint32_t length);

// Scope guards: a pin taken through one of these is released on every way out of the scope that holds it.
// Release() gives the pin back early; a guard holds one pin at a time (a new pin releases the one held).
class CVPagePin {
public:
    explicit CVPagePin(CVStore* store) : store_(store) {}
    ~CVPagePin() { Release(); }
    CVPagePin(const CVPagePin&) = delete;
    CVPagePin& operator=(const CVPagePin&) = delete;
    // A pin handed on (a descent that moves down to a child, a split that goes on in the new half): the
    // source is left empty, the target first releases what it held.
    CVPagePin(CVPagePin&& other) noexcept : store_(other.store_), handle_(std::exchange(other.handle_, {})) {}
    CVPagePin& operator=(CVPagePin&& other) noexcept {
        if (this != &other) {
            Release();
            store_ = other.store_;
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }

    // As cvPageGet / cvPageGetForWrite.
    [[nodiscard]] uint8_t* Get(uint32_t pageId) {
        Release();
        return cvPageGet(store_, pageId, &handle_);
    }
    [[nodiscard]] uint8_t* GetForWrite(uint32_t pageId) {
        Release();
        return cvPageGetForWrite(store_, pageId, &handle_);
    }
    void Release() {
        if (handle_.data) {
            cvPagePut(store_, &handle_);
            handle_ = CVPageHandle{};
        }
    }
    CVPageHandle* handle() { return &handle_; }
    uint8_t* data() const { return handle_.data; }

private:
    CVStore* store_;
    CVPageHandle handle_;
};

class CVRecordPin {
public:
    explicit CVRecordPin(CVStore* store) : store_(store) {}
    ~CVRecordPin() { Release(); }
    CVRecordPin(const CVRecordPin&) = delete;
    CVRecordPin& operator=(const CVRecordPin&) = delete;

    // As cvPagePinRead / cvPagePinWrite / cvPageAllocate.
    [[nodiscard]] uint8_t* Read(uint32_t recordId) {
        Release();
        return cvPagePinRead(store_, recordId, &handle_);
    }
    [[nodiscard]] uint8_t* Write(uint32_t recordId) {
        Release();
        return cvPagePinWrite(store_, recordId, &handle_);
    }
    [[nodiscard]] uint32_t Allocate(uint32_t kindId, uint32_t length) {
        Release();
        return cvPageAllocate(store_, kindId, length, &handle_);
    }
    void Release() { cvPageRelease(store_, &handle_); }
    CVRecordHandle* handle() { return &handle_; }
    uint8_t* data() const { return handle_.data; }
    uint16_t length() const { return handle_.length; }

private:
    CVStore* store_;
    CVRecordHandle handle_;
};

// Re-encrypts the store under a new key (a database without a cipher becomes an AES database), crash-safely:
// until the final checkpoint is durable the file opens with the old key, afterwards with the new one.
// -760 for a key that is not a plain value, -1109 for a scrambled ("Simple") database, -305 reason 26/27.
// No page may be pinned.
[[nodiscard]] bool cvStoreChangeKey(CVStore* store, const char* newKey);

// Reads every page of the store through the cache and checks record directories and the map (the database
// check's page pass). True when no error was posted.
[[nodiscard]] bool cvStoreCheckPages(CVStore* store);
