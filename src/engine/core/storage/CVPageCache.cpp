#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>

#include "engine/core/CVErrorPost.h"
#include "engine/core/CVMemory.h"
#include "engine/core/storage/CVStoreInternal.h"

namespace {

constexpr uint32_t kClockLimit = 0x3FFFFFEu;
constexpr uint16_t kNoFrame = 0xFFFF;
constexpr uint32_t kMinBuckets = 2048;
constexpr uint32_t kRunPages = 32;  // pages of adjacent places a checkpoint writes in one call at most

// A power of two of buckets: a mask, not a division, on every lookup.
uint32_t bucketOf(const CVPageCache& cache, uint32_t page) {
    return page & static_cast<uint32_t>(cache.buckets.size() - 1);
}

void hashRemove(CVPageCache& cache, uint32_t frame) {
    const uint32_t word = cache.frameWord[frame];
    if (!(word & kCVFrameValid)) {
        return;
    }
    uint16_t* link = &cache.buckets[bucketOf(cache, word & kCVNoPage)];
    while (*link != kNoFrame) {
        if (*link == frame) {
            *link = cache.hashLink[frame];
            return;
        }
        link = &cache.hashLink[*link];
    }
}

void hashInsert(CVPageCache& cache, uint32_t frame) {
    uint16_t& head = cache.buckets[bucketOf(cache, cache.frameWord[frame] & kCVNoPage)];
    cache.hashLink[frame] = head;
    head = static_cast<uint16_t>(frame);
}

int findFrame(const CVPageCache& cache, int file, uint32_t page) {
    const uint32_t key = cvFrameKey(file, page) | kCVFrameValid;
    for (uint16_t f = cache.buckets[bucketOf(cache, page & kCVNoPage)]; f != kNoFrame; f = cache.hashLink[f]) {
        if ((cache.frameWord[f] & (kCVFrameValid | kCVFrameFile | kCVNoPage)) == key) {
            return f;
        }
    }
    return -1;
}

constexpr uint32_t kSetWordBits = 64;

void markDirty(CVPageCache& cache, uint32_t frame) {
    cache.frameWord[frame] |= kCVFrameDirty;
    cache.dirtyBits[frame / kSetWordBits] |= uint64_t{1} << (frame % kSetWordBits);
}

// Calls visit(frame) for every valid dirty frame of the file, in frame order; visit returns false to stop
// (then false). Bits of frames no longer dirty go.
template <typename Visit>
bool forEachDirtyFrame(CVPageCache& cache, uint32_t fileBit, Visit&& visit) {
    const uint32_t words = (cache.frames + kSetWordBits - 1) / kSetWordBits;
    for (uint32_t w = 0; w < words; ++w) {
        for (uint64_t bits = cache.dirtyBits[w]; bits != 0; bits &= bits - 1) {
            const uint32_t f = w * kSetWordBits + static_cast<uint32_t>(std::countr_zero(bits));
            const uint32_t word = f < cache.frames ? cache.frameWord[f] : 0;
            if ((word & (kCVFrameValid | kCVFrameDirty)) != (kCVFrameValid | kCVFrameDirty)) {
                cache.dirtyBits[w] &= ~(uint64_t{1} << (f % kSetWordBits));
                continue;
            }
            if ((word & kCVFrameFile) == fileBit && !visit(f)) {
                return false;
            }
        }
    }
    return true;
}

int fileOfFrame(const CVPageCache& cache, uint32_t frame) {
    return (cache.frameWord[frame] & kCVFrameFile) ? kCVTempFile : kCVMainFile;
}

// Whether the frame holds a record page of the set's key and file.
bool inSet(const CVPageCache& cache, const CVRoomSet& set, uint32_t frame) {
    const uint32_t want = cvRecordPageTag(set.key & kCVHintKeyMask, 0);
    return frame < cache.frames && (cache.frameWord[frame] & kCVFrameValid) &&
           (cache.tag[frame] & kCVTagKindMask) == want &&
           static_cast<uint32_t>(fileOfFrame(cache, frame)) == set.key >> kCVHintFileShift;
}

// Whether the frame's page is written at the next flush whatever is added to it (dirty, or of the temporary
// file): it takes a record of any size that fits, where a clean page asks for more (cvRoomWanted).
bool writtenAnyway(const CVPageCache& cache, uint32_t frame) {
    return (cache.frameWord[frame] & (kCVFrameDirty | kCVFrameFile)) != 0;
}

// Whether the frame's page may take a record of bytes (the room cvRoomWanted asks).
bool hasRoom(const CVPageCache& cache, const CVRoomSet& set, uint32_t frame, uint32_t bytes) {
    if (!inSet(cache, set, frame)) {
        return false;
    }
    return (cache.tag[frame] & kCVTagFreeMask) >= cvRoomWanted(bytes, cache.pageSize, writtenAnyway(cache, frame));
}

// The bound a remembered fruitless search keeps on the bytes free of a frame like this one.
uint32_t& roomlessBound(const CVPageCache& cache, CVRoomSet& set, uint32_t frame) {
    return writtenAnyway(cache, frame) ? set.roomlessWritten : set.roomlessClean;
}

// Whether a frame within the set's bounds may take bytes: a request they answer needs no scan.
bool roomBeyondBounds(const CVPageCache& cache, const CVRoomSet& set, uint32_t bytes) {
    return set.roomlessWritten >= cvRoomWanted(bytes, cache.pageSize, true) ||
           set.roomlessClean >= cvRoomWanted(bytes, cache.pageSize, false);
}

// After a tag write of a valid frame, or a change of its dirtiness: the frame joins the set of its key, and a
// remembered fruitless search keeps holding (a frame with more room than its bound becomes the one candidate
// where the candidate is within the bounds, else the bound rises to it).
void noteTag(CVPageCache& cache, uint32_t frame) {
    const uint32_t tag = cache.tag[frame];
    if (!(tag & kCVTagRecordPage)) {
        return;
    }
    const uint32_t key =
        (tag >> kCVTagKeyShift) | (static_cast<uint32_t>(fileOfFrame(cache, frame)) << kCVHintFileShift);
    uint32_t i = cache.lastRoomSet;
    if (cache.roomSets[i].key != key) {
        i = 0;
        while (i < kCVHintEntries && cache.roomSets[i].key != key) {
            ++i;
        }
        if (i == kCVHintEntries) {
            return;
        }
        cache.lastRoomSet = i;
    }
    CVRoomSet& set = cache.roomSets[i];
    set.frames[frame / kSetWordBits] |= uint64_t{1} << (frame % kSetWordBits);
    set.unsynced[frame / kSetWordBits] |= uint64_t{1} << (frame % kSetWordBits);
    const uint32_t free = tag & kCVTagFreeMask;
    if (set.roomlessBytes == 0 || set.candidate == frame || free <= roomlessBound(cache, set, frame)) {
        return;
    }
    if (set.candidate == kNoFrame || !inSet(cache, set, set.candidate) ||
        (cache.tag[set.candidate] & kCVTagFreeMask) <= roomlessBound(cache, set, set.candidate)) {
        set.candidate = static_cast<uint16_t>(frame);
    } else {
        roomlessBound(cache, set, frame) = free;
    }
}

// The set's frames are found by one scan of the cache (a new key of a hint entry).
void buildSet(CVPageCache& cache, CVRoomSet& set) {
    std::fill(set.frames.begin(), set.frames.end(), 0);
    for (uint32_t f = 0; f < cache.frames; ++f) {
        if (inSet(cache, set, f)) {
            set.frames[f / kSetWordBits] |= uint64_t{1} << (f % kSetWordBits);
        }
    }
    set.unsynced = set.frames;  // whether the map holds their tags is not known
    set.built = true;
}

// The first frame of the set in [low, high) with bytes free, or -1; frames that left the set lose their bit.
// The bytes free of the frames passed over raise *written and *clean (as roomlessBound sorts them).
int firstWithRoom(CVPageCache& cache, CVRoomSet& set, uint32_t low, uint32_t high, uint32_t bytes, uint32_t* written,
                  uint32_t* clean) {
    for (uint32_t w = low / kSetWordBits; w * kSetWordBits < high; ++w) {
        uint64_t bits = set.frames[w];
        if (w == low / kSetWordBits) {
            bits &= ~uint64_t{0} << (low % kSetWordBits);
        }
        while (bits != 0) {
            const uint32_t f = w * kSetWordBits + static_cast<uint32_t>(std::countr_zero(bits));
            if (f >= high) {
                return -1;
            }
            bits &= bits - 1;
            if (!inSet(cache, set, f)) {
                set.frames[w] &= ~(uint64_t{1} << (f % kSetWordBits));
                continue;
            }
            const uint32_t free = cache.tag[f] & kCVTagFreeMask;
            const bool anyway = writtenAnyway(cache, f);
            if (free >= cvRoomWanted(bytes, cache.pageSize, anyway)) {
                return static_cast<int>(f);
            }
            uint32_t& most = anyway ? *written : *clean;
            most = std::max(most, free);
        }
    }
    return -1;
}

CVRoomSet& builtSet(CVPageCache& cache, const CVHintEntry& hint) {
    CVRoomSet& set = cache.roomSets[hint.roomSet];
    assert(set.key == hint.key);
    if (!set.built) {
        buildSet(cache, set);
    }
    return set;
}

void advanceClock(CVPageCache& cache) {
    if (++cache.clock >= kClockLimit) {
        for (uint32_t f = 0; f < cache.frames; ++f) {
            cache.age[f] &= ~kCVAgeStampMask;
        }
        cache.clock = 0;
    }
}

void resizeWindow(CVPageCache& cache) {
    cache.window = std::max<uint32_t>(1, cache.frames / 8);
    cache.step = std::max<uint32_t>(1, static_cast<uint32_t>(std::sqrt(static_cast<double>(cache.window))));
}

// Adds the frames of newly acquired chunks.
void addChunks(CVStore* store, void** chunks, uint32_t count) {
    CVPageCache& cache = store->cache;
    for (uint32_t c = 0; c < count && cache.frames + cache.framesPerChunk <= cache.maxFrames; ++c) {
        cache.chunks.push_back(chunks[c]);
        auto* base = static_cast<uint8_t*>(chunks[c]);
        std::memset(base, 0, kCVChunkSize);
        for (uint32_t i = 0; i < cache.framesPerChunk; ++i) {
            const uint32_t f = cache.frames++;
            cache.data[f] = base + i * store->pageSize;
            cache.frameWord[f] = 0;
            ++cache.changes;
            cache.age[f] = 0;
            cache.tag[f] = 0;
            cache.hashLink[f] = kNoFrame;
        }
    }
    resizeWindow(cache);
}

bool grow(CVStore* store, uint32_t wishChunks) {
    CVPageCache& cache = store->cache;
    const uint32_t room = (cache.maxFrames - cache.frames) / cache.framesPerChunk;
    uint32_t count = std::min(wishChunks, room);
    if (count == 0) {
        return false;
    }
    void** chunks = cvCacheBudgetAcquire(&store->budget, kCVPageCacheClient, &count);
    if (!chunks || count == 0) {
        return false;
    }
    addChunks(store, chunks, count);
    return true;
}

// Writes the clear bytes of a page to its place in the file; false on failure (posted).
bool writePageOut(CVStore* store, int file, uint32_t logical, uint8_t* page, uint32_t tag) {
    cvPageBeforeWrite(&store->cipher, page, store->pageSize);
    // An encrypted page goes out as a copy; the caller keeps the clear bytes.
    const uint8_t* bytes = page;
    if (cvPageCrypted(&store->cipher, page)) {
        std::memcpy(store->scratch.data(), page, store->pageSize);
        if (!cvPageCrypt(&store->cipher, 1, store->scratch.data(), store->pageSize)) {
            return false;
        }
        bytes = store->scratch.data();
    }
    return cvPageMapWrite(store->maps[file].get(), logical, bytes, tag);
}

bool writeBack(CVStore* store, uint32_t frame) {
    CVPageCache& cache = store->cache;
    const uint32_t word = cache.frameWord[frame];
    const int file = (word & kCVFrameFile) ? kCVTempFile : kCVMainFile;
    ++cache.writes;
    if (!writePageOut(store, file, word & kCVNoPage, cache.data[frame], cache.tag[frame])) {
        return false;
    }
    // A page made clean asks for more room than it did: what a remembered fruitless search knows still holds
    // (its bytes free are within the bound of the dirty pages, which alone answers any record that fits).
    cache.frameWord[frame] &= ~kCVFrameDirty;
    return true;
}

// A dirty page of the temporary file whose write-back found no room leaves its frame for memory of its own: a
// sort or temporary table goes on while the disk is full, and only the main file's commit needs the room.
void holdTempPage(CVStore* store, uint32_t frame) {
    CVPageCache& cache = store->cache;
    const uint32_t page = cache.frameWord[frame] & kCVNoPage;
    CVPageCache::HeldPage& held = cache.heldTemp[page];
    held.bytes.assign(cache.data[frame], cache.data[frame] + store->pageSize);
    held.tag = cache.tag[frame];
    cvPageMapSetTag(store->maps[kCVTempFile].get(), page, held.tag);  // searches for room see it
    cache.frameWord[frame] &= ~kCVFrameDirty;
    cvErrorFlushPending();
}

// Whether the write-back failed for want of room (the error posted then is the only one of the request).
bool noRoom(bool errorBefore) {
    return !errorBefore && cvCurrentSqlCode() == kCVErrDatabaseFull;
}

// Writes the dirty page of the frame back, or holds it in memory when it is of the temporary file and the disk
// has no room: false only when the page stays in the frame, dirty.
bool writeBackOrHold(CVStore* store, uint32_t frame) {
    const bool errorBefore = errorSet();
    if (writeBack(store, frame)) {
        return true;
    }
    if (fileOfFrame(store->cache, frame) != kCVTempFile || !noRoom(errorBefore)) {
        return false;
    }
    holdTempPage(store, frame);
    return true;
}

// Writes the held pages of the temporary file to it, each leaving memory once written; false at the first
// failure (posted), which keeps the rest held.
bool writeHeldPages(CVStore* store) {
    CVPageCache& cache = store->cache;
    for (auto it = cache.heldTemp.begin(); it != cache.heldTemp.end();) {
        if (!writePageOut(store, kCVTempFile, it->first, it->second.bytes.data(), it->second.tag)) {
            return false;
        }
        it = cache.heldTemp.erase(it);
    }
    return true;
}

// Decrypts and verifies a page read into buf: 0, or the -305 reason.
int verifyLoaded(CVStore* store, uint8_t* buf, uint32_t page) {
    if (!cvPageCrypt(&store->cipher, 0, buf, store->pageSize)) {
        cvErrorFlushPending();
        return kCVStoragePageCrc;
    }
    return cvPageVerify(buf, store->pageSize, page);
}

bool load(CVStore* store, int file, uint32_t page, uint32_t frame, uint32_t mode) {
    CVPageCache& cache = store->cache;
    uint8_t* buf = cache.data[frame];
    const auto held = file == kCVTempFile ? cache.heldTemp.find(page) : cache.heldTemp.end();
    if (mode & (kCVPinNew | kCVPinScratch)) {
        if (held != cache.heldTemp.end() && (mode & kCVPinNew)) {
            cache.heldTemp.erase(held);
        }
        std::memset(buf, 0, store->pageSize);
        cache.tag[frame] = 0;
        return true;
    }
    if (held != cache.heldTemp.end()) {
        // Never written to the file: the frame takes the held bytes and writes them at its write-back.
        std::memcpy(buf, held->second.bytes.data(), store->pageSize);
        cache.tag[frame] = held->second.tag;
        cache.heldTemp.erase(held);
        markDirty(cache, frame);
        noteTag(cache, frame);
        return true;
    }
    ++cache.reads;
    CVPageMap* map = store->maps[file].get();
    if (cvPageMapRead(map, page, buf, &cache.tag[frame], false, false) != kCVPageReadOk) {
        return false;
    }
    int reason = verifyLoaded(store, buf, page);
    if (reason == 0) {
        noteTag(cache, frame);
        return true;
    }
    if (!store->files[file]->HasMirror()) {
        cvReportStorageError(reason);
        return false;
    }
    cvSetErrorInt(kCVWarnPageFromMirror, static_cast<int>(page));
    if (cvPageMapRead(map, page, buf, &cache.tag[frame], true, false) != kCVPageReadOk) {
        return false;
    }
    reason = verifyLoaded(store, buf, page);
    if (reason != 0) {
        cvReportStorageError(reason);
        return false;
    }
    markDirty(cache, frame);  // the good copy goes back to the main file
    noteTag(cache, frame);
    return true;
}

// A frame to reuse, or -1 when every frame is pinned.
int chooseVictim(CVPageCache& cache) {
    if (cache.frames == 0) {
        return -1;
    }
    uint32_t threshold = cache.clock > cache.window ? cache.clock - cache.window : 0;
    uint32_t nextRaise = cache.step;
    uint32_t best = 0xFFFFFFFFu;
    int bestFrame = -1;
    for (uint32_t n = 0; n < cache.frames; ++n) {
        const uint32_t f = (cache.victimCursor + n) % cache.frames;
        uint32_t a = cache.age[f];
        if (a & (kCVAgeWritePin | kCVAgePinMask)) {
            // pinned frames are never chosen
        } else {
            if (a & kCVAgeHeatMask) {
                a -= kCVAgeHeatUnit;
                cache.age[f] = a;
            }
            if (!(cache.frameWord[f] & kCVFrameValid) || a <= threshold) {
                bestFrame = static_cast<int>(f);
                break;
            }
            if (a < best) {
                best = a;
                bestFrame = static_cast<int>(f);
            }
        }
        if (n + 1 == nextRaise) {
            nextRaise += cache.step;
            if ((threshold & kCVAgeHeatMask) != kCVAgeHeatMask) {
                threshold += kCVAgeHeatUnit;
            }
        }
    }
    if (bestFrame >= 0) {
        cache.victimCursor = (static_cast<uint32_t>(bestFrame) + 1) % cache.frames;
    }
    return bestFrame;
}

// The first frame from the victim cursor on that no pin holds and whose frame word `takes`, or -1.
template <typename Takes>
int chooseFrame(const CVPageCache& cache, Takes takes) {
    for (uint32_t n = 0; n < cache.frames; ++n) {
        const uint32_t f = (cache.victimCursor + n) % cache.frames;
        if (!(cache.age[f] & (kCVAgeWritePin | kCVAgePinMask)) && takes(cache.frameWord[f])) {
            return static_cast<int>(f);
        }
    }
    return -1;
}

// A frame to reuse that needs no write first (empty or clean), or -1.
int chooseCleanVictim(const CVPageCache& cache) {
    return chooseFrame(cache, [](uint32_t word) {
        return (word & (kCVFrameValid | kCVFrameDirty)) != (kCVFrameValid | kCVFrameDirty);
    });
}

// A frame of the temporary file, dirty and not pinned, or -1.
int chooseTempVictim(const CVPageCache& cache) {
    constexpr uint32_t kHeld = kCVFrameValid | kCVFrameDirty | kCVFrameFile;
    return chooseFrame(cache, [](uint32_t word) { return (word & kHeld) == kHeld; });
}

void maybeGrow(CVStore* store) {
    CVPageCache& cache = store->cache;
    if (++cache.assignments < cache.frames) {
        return;
    }
    const uint64_t pins = cache.pinsTotal + cache.pins - cache.pinsAtCheck;
    const uint64_t reads = cache.readsTotal + cache.reads - cache.readsAtCheck;
    if (reads > 0 && (pins / reads) / 4 < 125) {
        const uint64_t frames = (store->files[kCVMainFile]->Size() / 8) / store->pageSize;
        grow(store, static_cast<uint32_t>(std::max<uint64_t>(1, frames / cache.framesPerChunk)));
    }
    cache.assignments = 0;
    cache.pinsAtCheck = cache.pinsTotal + cache.pins;
    cache.readsAtCheck = cache.readsTotal + cache.reads;
}

// Budget callback: the last chunk's frames are written back and dropped. A changed page that cannot be written
// (a full disk) keeps the chunk: dropping its frame would lose the change.
void* giveBackChunk(void* context) {
    auto* store = static_cast<CVStore*>(context);
    CVPageCache& cache = store->cache;
    if (cache.chunks.size() <= 1) {
        return nullptr;
    }
    const uint32_t first = cache.frames - cache.framesPerChunk;
    for (uint32_t f = first; f < cache.frames; ++f) {
        if (cache.age[f] & (kCVAgeWritePin | kCVAgePinMask)) {
            return nullptr;
        }
    }
    for (uint32_t f = first; f < cache.frames; ++f) {
        if ((cache.frameWord[f] & (kCVFrameValid | kCVFrameDirty)) == (kCVFrameValid | kCVFrameDirty) &&
            !writeBackOrHold(store, f)) {
            return nullptr;
        }
    }
    for (uint32_t f = first; f < cache.frames; ++f) {
        hashRemove(cache, f);
        cache.frameWord[f] = 0;
        ++cache.changes;
    }
    void* chunk = cache.chunks.back();
    cache.chunks.pop_back();
    cache.frames = first;
    cache.victimCursor = 0;
    std::memset(chunk, 0, kCVChunkSize);
    resizeWindow(cache);
    return chunk;
}

// Budget callback: a chunk handed to the cache when the memory target grows.
void takeChunk(void* chunk, void* context) {
    void* chunks[1] = {chunk};
    addChunks(static_cast<CVStore*>(context), chunks, 1);
}

}  // namespace

bool cvCacheInit(CVStore* store, const CVStoreParams& params) {
    CVPageCache& cache = store->cache;
    CVMemoryInfo memory;
    cvSystemMemoryInfo(&memory);
    if (!cvCacheBudgetInitBounds(&store->budget,
                                 cvCacheBudgetBounds(params.cacheMinSize, params.cacheMaxSize, memory))) {
        cvSetError(kCVErrOutOfMemory);
        return false;
    }
    cache.pageSize = store->pageSize;
    cache.framesPerChunk = static_cast<uint32_t>(kCVChunkSize / store->pageSize);
    cache.maxFrames = std::min<uint32_t>(store->budget.maximum * cache.framesPerChunk, 65536 - cache.framesPerChunk);
    cache.minFrames = std::min(store->budget.minimum * cache.framesPerChunk, cache.maxFrames);
    const uint64_t wanted = params.cacheSize ? *params.cacheSize / store->pageSize
                                             : store->files[kCVMainFile]->Size() / 8 / store->pageSize;
    const uint32_t initial = static_cast<uint32_t>(std::clamp<uint64_t>(wanted, cache.minFrames, cache.maxFrames));
    cache.data.assign(cache.maxFrames, nullptr);
    cache.frameWord.assign(cache.maxFrames, 0);
    cache.dirtyBits.assign((cache.maxFrames + kSetWordBits - 1) / kSetWordBits, 0);
    cache.age.assign(cache.maxFrames, 0);
    cache.extraPins.assign(cache.maxFrames, 0);
    cache.tag.assign(cache.maxFrames, 0);
    cache.hashLink.assign(cache.maxFrames, kNoFrame);
    uint32_t buckets = kMinBuckets;
    while (buckets < std::max(initial, cache.maxFrames / 8)) {
        buckets *= 2;
    }
    cache.buckets.assign(buckets, kNoFrame);
    for (int i = 0; i < kCVHintEntries; ++i) {
        cache.roomSets[i] = CVRoomSet{};
        cache.roomSets[i].frames.assign((cache.maxFrames + kSetWordBits - 1) / kSetWordBits, 0);
        cache.roomSets[i].unsynced = cache.roomSets[i].frames;
        store->hints[i] = CVHintEntry{};
        store->hints[i].roomSet = static_cast<uint8_t>(i);
    }
    cvCacheBudgetRegister(&store->budget, kCVPageCacheClient, 1, giveBackChunk, takeChunk,
                          cache.maxFrames / cache.framesPerChunk, store);
    store->scratch.assign(store->pageSize, 0);
    const uint32_t chunks = std::max<uint32_t>(1, (initial + cache.framesPerChunk - 1) / cache.framesPerChunk);
    if (!grow(store, chunks)) {
        cvSetError(kCVErrOutOfMemory);
        return false;
    }
    return true;
}

void cvCacheRelease(CVStore* store) {
    store->cache.heldTemp.clear();
    store->cache.chunks.clear();
    store->cache.frames = 0;
    ++store->cache.changes;
    cvCacheBudgetFree(&store->budget);
}

namespace {

// A frame for a page that is not cached (or must be made new): chosen, written back, loaded. The frame, or -1
// with the error posted. Kept out of line: the pin of a cached page is the common case.
[[gnu::noinline]] int assignFrame(CVStore* store, int file, uint32_t page, uint32_t mode) {
    CVPageCache& cache = store->cache;
    if (mode & kCVPinNew) {
        const int lingering = findFrame(cache, file, page);  // a dropped page whose frame lingers
        if (lingering >= 0) {
            hashRemove(cache, static_cast<uint32_t>(lingering));
            cache.frameWord[lingering] = 0;
            ++cache.changes;
        }
    }
    int frame = chooseVictim(cache);
    if (frame < 0 && grow(store, 1)) {
        frame = chooseVictim(cache);
    }
    if (frame < 0) {
        // Every frame is pinned and no memory can be had: an error for the caller, not the end.
        cvSetErrorText(kCVErrResourceLimit, "PAGE CACHE");
        return -1;
    }
    uint32_t f = static_cast<uint32_t>(frame);
    const bool errorBefore = errorSet();
    if ((cache.frameWord[f] & (kCVFrameValid | kCVFrameDirty)) == (kCVFrameValid | kCVFrameDirty) &&
        !writeBack(store, f)) {
        // A full disk refuses the victim's write-back: the dirty page stays cached for the next flush (which says
        // the want of room), and the page asked for takes a frame that needs no write, so that reading needs no
        // room. With none left, a page of the temporary file moves to memory of its own.
        if (!noRoom(errorBefore)) {
            return -1;
        }
        int clean = chooseCleanVictim(cache);
        if (clean < 0 && grow(store, 1)) {
            clean = chooseCleanVictim(cache);
        }
        if (clean < 0) {
            clean = chooseTempVictim(cache);
            if (clean < 0) {
                return -1;
            }
            holdTempPage(store, static_cast<uint32_t>(clean));
        }
        cvErrorFlushPending();
        f = static_cast<uint32_t>(clean);
    }
    hashRemove(cache, f);
    cache.frameWord[f] = kCVFrameValid | cvFrameKey(file, page) | ((mode & kCVPinScratch) ? kCVFrameUnhashed : 0);
    ++cache.changes;
    advanceClock(cache);
    cache.age[f] = cache.clock & kCVAgeStampMask;
    if (!(mode & kCVPinScratch)) {
        hashInsert(cache, f);
    }
    if (!load(store, file, page, f, mode)) {
        hashRemove(cache, f);
        cache.frameWord[f] = 0;
        cache.age[f] = 0;
        return -1;
    }
    maybeGrow(store);
    return static_cast<int>(f);
}

}  // namespace

namespace {

// A frame taken for page ahead of its pin, held by a pin of its own until its bytes are read, or -1 when none can
// be had without failing (none free of pins, no room for a victim's write-back: the error is then taken back).
// False in *failed when a victim's write-back failed otherwise (posted).
int takeFrameAhead(CVStore* store, uint32_t page, bool* failed) {
    CVPageCache& cache = store->cache;
    const int frame = chooseVictim(cache);
    if (frame < 0) {
        return -1;
    }
    const uint32_t f = static_cast<uint32_t>(frame);
    const bool errorBefore = errorSet();
    if ((cache.frameWord[f] & (kCVFrameValid | kCVFrameDirty)) == (kCVFrameValid | kCVFrameDirty) &&
        !writeBack(store, f)) {
        if (noRoom(errorBefore)) {
            cvErrorFlushPending();
        } else {
            *failed = true;
        }
        return -1;
    }
    hashRemove(cache, f);
    cache.frameWord[f] = kCVFrameValid | cvFrameKey(kCVMainFile, page);
    ++cache.changes;
    advanceClock(cache);
    cache.age[f] = (cache.clock & kCVAgeStampMask) + kCVAgePinUnit;
    hashInsert(cache, f);
    return frame;
}

// Gives up a frame taken ahead: its page is not cached after all.
void dropFrameAhead(CVPageCache& cache, uint32_t frame) {
    hashRemove(cache, frame);
    cache.frameWord[frame] = 0;
    cache.age[frame] = 0;
}

}  // namespace

bool cvStoreReadAhead(CVStore* store, const uint32_t* pages, size_t count) {
    CVPageCache& cache = store->cache;
    const CVPageMap* map = store->maps[kCVMainFile].get();
    // The pages the cache lacks, by place: the file is read in the order of its places whatever the pages' numbers.
    std::pair<uint32_t, uint32_t> wanted[kCVReadAheadPages];  // (place, page)
    size_t n = 0;
    const size_t ahead = std::min<size_t>({count, kCVReadAheadPages, cache.frames / 8});
    for (size_t i = 0; i < ahead; ++i) {
        const uint32_t place = (pages[i] & kCVTempPageBit) ? kCVNoPage : cvPageMapPlaceOf(map, pages[i]);
        if (place != kCVNoPage && findFrame(cache, kCVMainFile, pages[i]) < 0) {
            wanted[n++] = {place, pages[i]};
        }
    }
    std::sort(wanted, wanted + n);
    uint8_t* buffers[kRunPages];
    uint32_t frames[kRunPages];
    for (size_t i = 0; i < n;) {
        // A run: places that follow one another (a page named twice is read once).
        uint32_t run = 1;
        while (i + run < n && run < kRunPages && wanted[i + run].first == wanted[i].first + run) {
            ++run;
        }
        bool failed = false;
        uint32_t taken = 0;
        for (; taken < run; ++taken) {
            const int f = takeFrameAhead(store, wanted[i + taken].second, &failed);
            if (f < 0) {
                break;
            }
            frames[taken] = static_cast<uint32_t>(f);
            buffers[taken] = cache.data[f];
        }
        if (taken > 0 && !failed && !store->files[kCVMainFile]->ReadPages(wanted[i].first, buffers, taken)) {
            failed = true;
        }
        for (uint32_t k = 0; k < taken; ++k) {
            const uint32_t f = frames[k];
            const uint32_t page = wanted[i + k].second;
            cache.age[f] -= kCVAgePinUnit;
            if (failed) {
                dropFrameAhead(cache, f);
                continue;
            }
            ++cache.reads;
            cache.tag[f] = map->Tag(page);
            // A page whose check fails is read again by its pin, which reports it or takes the mirror's copy.
            if (verifyLoaded(store, cache.data[f], page) != 0) {
                dropFrameAhead(cache, f);
                continue;
            }
            noteTag(cache, f);
            maybeGrow(store);
        }
        if (failed) {
            return false;
        }
        if (taken < run) {
            return true;  // no more frames to be had now
        }
        i += run;
        while (i < n && wanted[i].first == wanted[i - 1].first) {
            ++i;  // the same page again
        }
    }
    return true;
}

uint8_t* cvCachePin(CVStore* store, int file, uint32_t page, uint32_t mode, CVPageHandle* handle) {
    CVPageCache& cache = store->cache;
    int frame = (mode & (kCVPinNew | kCVPinScratch)) ? -1 : findFrame(cache, file, page);
    if (frame < 0) {
        frame = assignFrame(store, file, page, mode);
        if (frame < 0) {
            return nullptr;
        }
    }
    const uint32_t f = static_cast<uint32_t>(frame);
    if ((cache.age[f] & kCVAgePinMask) != kCVAgePinMask) {
        cache.age[f] += kCVAgePinUnit;
    } else if (cache.extraPins[f] != UINT16_MAX) {
        ++cache.extraPins[f];
    } else {
        cvInternalError(kCVInternalTooManyPins);
    }
    ++cache.pins;
    ++cache.outstanding;
    handle->data = cache.data[f];
    handle->tag = &cache.tag[f];
    handle->log2 = store->log2;
    handle->writePinned = 0;
    handle->frame = static_cast<uint16_t>(f);
    if (mode & kCVPinWrite) {
        cvCacheMarkDirty(store, handle);
    }
    return handle->data;
}

const uint8_t* cvCachePeekLookUp(CVStore* store, int file, uint32_t page, uint16_t* frameHint) {
    const int found = findFrame(store->cache, file, page);
    if (found < 0) {
        return nullptr;
    }
    *frameHint = static_cast<uint16_t>(found);
    return cvCachePeek(store, file, page, frameHint);  // the hint holds now
}

void cvCacheMarkDirty(CVStore* store, CVPageHandle* handle) {
    CVPageCache& cache = store->cache;
    ++cache.changes;  // the bytes may change from here on
    // A page made dirty takes any record that fits: what a remembered fruitless search knows must hold.
    const bool wasClean = (cache.frameWord[handle->frame] & kCVFrameDirty) == 0;
    if (handle->writePinned) {
        markDirty(cache, handle->frame);
        if (wasClean) {
            noteTag(cache, handle->frame);
        }
        return;
    }
    if (cache.age[handle->frame] & kCVAgeWritePin) {
        cvInternalError(kCVInternalWritePinned);
    }
    markDirty(cache, handle->frame);
    if (wasClean) {
        noteTag(cache, handle->frame);
    }
    cache.age[handle->frame] |= kCVAgeWritePin;
    handle->writePinned = 1;
}

void cvCacheUnpin(CVStore* store, CVPageHandle* handle) {
    CVPageCache& cache = store->cache;
    if (!handle->data) {
        return;
    }
    const uint32_t f = handle->frame;
    // A handle that holds data holds one of the frame's pins, and the frame still holds a page.
    assert(f < cache.frames && ((cache.age[f] & kCVAgePinMask) != 0 || cache.extraPins[f] != 0));
    assert(cache.outstanding > 0);
    if (handle->writePinned) {
        cache.age[f] &= ~kCVAgeWritePin;
    }
    if (cache.extraPins[f] != 0) {
        --cache.extraPins[f];
    } else if (cache.age[f] & kCVAgePinMask) {
        cache.age[f] -= kCVAgePinUnit;
    }
    if (cache.outstanding) {
        --cache.outstanding;
    }
    if (!(cache.age[f] & kCVAgePinMask) && (cache.frameWord[f] & kCVFrameValid)) {
        const uint32_t stamp = cache.age[f] & kCVAgeStampMask;
        if (cache.clock - stamp > cache.window) {
            uint32_t heat = cache.age[f] & kCVAgeHeatMask;
            if (heat != kCVAgeHeatMask) {
                heat += kCVAgeHeatUnit;
            }
            cache.age[f] = heat | (cache.clock & kCVAgeStampMask);
        }
    }
    handle->data = nullptr;
    handle->writePinned = 0;
}

bool cvCacheFlushFile(CVStore* store, int file) {
    CVPageCache& cache = store->cache;
    const uint32_t fileBit = file == kCVTempFile ? kCVFrameFile : 0;
    CVPageMap* map = store->maps[file].get();
    if (file == kCVTempFile && !writeHeldPages(store)) {
        return false;
    }
    // Every dirty page gets its place first, in frame order as a write-back of each in turn would give them;
    // then the pages go out in the order of their places, each run of adjacent places in one call (a commit
    // of many pages otherwise costs a call each). A page stays dirty until its run is written, so a failure
    // leaves it to the next flush, at the place it has now.
    std::vector<std::pair<uint32_t, uint32_t>>& order = store->writeOrder;
    order.clear();
    const bool placed = forEachDirtyFrame(cache, fileBit, [&](uint32_t f) {
        const uint32_t physical = cvPageMapPlace(map, cache.frameWord[f] & kCVNoPage, cache.tag[f]);
        if (physical == kCVNoPage) {
            return false;
        }
        order.emplace_back(physical, f);
        return true;
    });
    if (!placed) {
        return false;
    }
    std::sort(order.begin(), order.end());
    if (file == kCVMainFile && order.size() > kCVProofMaxPages) {
        store->pageLog.GiveUp();
    }
    const uint32_t pageSize = store->pageSize;
    if (store->writeRun.size() < static_cast<size_t>(kRunPages) * pageSize) {
        store->writeRun.resize(static_cast<size_t>(kRunPages) * pageSize);
    }
    const uint8_t* buffers[kRunPages];
    for (size_t first = 0; first < order.size();) {
        uint32_t n = 0;
        while (n < kRunPages && first + n < order.size() && order[first + n].first == order[first].first + n) {
            const uint32_t f = order[first + n].second;
            ++cache.writes;
            cvPageBeforeWrite(&store->cipher, cache.data[f], pageSize);
            if (!cvPageCrypted(&store->cipher, cache.data[f])) {
                buffers[n++] = cache.data[f];  // nothing to encrypt: written from its frame
                continue;
            }
            uint8_t* bytes = store->writeRun.data() + static_cast<size_t>(n) * pageSize;
            std::memcpy(bytes, cache.data[f], pageSize);
            if (!cvPageCrypt(&store->cipher, 1, bytes, pageSize)) {
                return false;
            }
            buffers[n++] = bytes;
        }
        if (!store->files[file]->WritePages(order[first].first, buffers, n)) {
            return false;
        }
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t f = order[first + i].second;
            cache.frameWord[f] &= ~kCVFrameDirty;
            cache.dirtyBits[f / kSetWordBits] &= ~(uint64_t{1} << (f % kSetWordBits));
        }
        first += n;
    }
    return true;
}

bool cvCacheHasDirtyPages(const CVStore* store, int file) {
    const CVPageCache& cache = store->cache;
    const uint32_t fileBit = file == kCVTempFile ? kCVFrameFile : 0;
    for (uint32_t f = 0; f < cache.frames; ++f) {
        const uint32_t word = cache.frameWord[f];
        if ((word & (kCVFrameValid | kCVFrameDirty)) == (kCVFrameValid | kCVFrameDirty) && (word & kCVFrameFile) == fileBit)
            return true;
    }
    return false;
}

void cvCacheForget(CVStore* store, int file, uint32_t page) {
    CVPageCache& cache = store->cache;
    if (file == kCVTempFile) {
        cache.heldTemp.erase(page);
    }
    const int f = findFrame(cache, file, page);
    if (f >= 0) {
        hashRemove(cache, static_cast<uint32_t>(f));
        cache.frameWord[f] = 0;
        cache.tag[f] = 0;
        ++cache.changes;
    }
}

void cvCacheSyncTags(CVStore* store, const CVHintEntry& hint, int file, uint32_t key) {
    CVPageCache& cache = store->cache;
    CVRoomSet& set = builtSet(cache, hint);
    assert(hint.key == (key | static_cast<uint32_t>(file) << kCVHintFileShift));
    (void)file;
    (void)key;
    // Only record pages' tags are searched in the map; the set holds every cached one of the key, and of those
    // only the frames whose tag was written since the last sync can differ from the map. A clean frame's tag is
    // the map's (read from it or written back with it).
    for (uint32_t w = 0; w * kSetWordBits < cache.frames; ++w) {
        const uint64_t pending = set.unsynced[w];
        set.unsynced[w] = 0;
        for (uint64_t bits = pending & set.frames[w]; bits != 0; bits &= bits - 1) {
            const uint32_t f = w * kSetWordBits + static_cast<uint32_t>(std::countr_zero(bits));
            const uint32_t word = cache.frameWord[f];
            if (inSet(cache, set, f) && (word & kCVFrameDirty)) {
                cvPageMapSetTag(store->maps[file].get(), word & kCVNoPage, cache.tag[f]);
            }
        }
    }
}

uint32_t cvCacheFindWithRoom(CVStore* store, CVHintEntry* hint, int file, uint32_t key, uint32_t bytes) {
    CVPageCache& cache = store->cache;
    if (cache.frames == 0) {
        return kCVNoPage;
    }
    assert(hint->key == (key | static_cast<uint32_t>(file) << kCVHintFileShift));
    (void)file;
    (void)key;
    CVRoomSet& set = builtSet(cache, *hint);
    int found = -1;
    const uint32_t start = hint->frameCursor % cache.frames;
    if (hasRoom(cache, set, start, bytes)) {
        return cache.frameWord[start] & kCVNoPage;  // the page that had room last time still has
    }
    if (set.roomlessBytes != 0 && !roomBeyondBounds(cache, set, bytes)) {
        // Since the last fruitless search only the candidate can have gained that much room.
        if (set.candidate != kNoFrame && hasRoom(cache, set, set.candidate, bytes)) {
            found = set.candidate;
        }
    } else {
        // In frame order from the cursor, as a scan of every frame would meet them.
        uint32_t written = 0;
        uint32_t clean = 0;
        found = firstWithRoom(cache, set, start, cache.frames, bytes, &written, &clean);
        if (found < 0) {
            found = firstWithRoom(cache, set, 0, start, bytes, &written, &clean);
        }
        if (found < 0) {
            set.roomlessBytes = bytes;
            set.roomlessWritten = written;
            set.roomlessClean = clean;
            set.candidate = kNoFrame;
        }
    }
    if (found < 0) {
        return kCVNoPage;
    }
    hint->frameCursor = static_cast<uint16_t>(found);
    return cache.frameWord[found] & kCVNoPage;
}

void cvCacheRoomSetBind(CVStore* store, uint8_t set, uint32_t hintKey) {
    CVRoomSet& s = store->cache.roomSets[set];
    s.key = hintKey;
    s.built = false;  // found at its first search
    s.roomlessBytes = 0;
    s.candidate = kNoFrame;
}

void cvCacheSetTag(CVStore* store, const CVPageHandle* handle, uint32_t tag) {
    *handle->tag = tag;
    noteTag(store->cache, handle->frame);
}
