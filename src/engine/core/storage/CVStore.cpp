#include "engine/core/storage/CVStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/storage/CVStoreInternal.h"

namespace {

// The bytes of the file that the map needs (the header area counts as a page).
uint64_t neededBytes(const CVStore* store, int file) {
    return (static_cast<uint64_t>(store->maps[file]->physicalPages) + 1) * store->pageSize;
}

// Whether a checkpoint gives the file's end back: when the map needs enough fewer pages than the file has.
bool cutsFile(const CVStore* store, int file) {
    return store->files[file]->Size() >= neededBytes(store, file) + kCVCutFilePages * store->pageSize;
}

// The fields a header takes from its file when it is written, and its CRC. The size is the file's, or what a
// checkpoint that gives the end back leaves of it.
void completeHeader(const CVStore* store, int file, uint8_t* header) {
    CVDbFile* f = store->files[file].get();
    const uint64_t size = store->maps[file] && cutsFile(store, file) ? neededBytes(store, file) : f->Size();
    cvPut32(header + kCVHdrFileSize, static_cast<uint32_t>(size));
    cvPut32(header + kCVHdrExtensions, f->Extensions());
    cvPut32(header + kCVHdrMirrorReads, f->MirrorReads());
    cvHeaderSetCrc(header);
}

// The temporary file, which no crash needs, keeps the size its largest statement gave it while a few pages
// that statements still hold stand anywhere in it: once its pages in use need kCVCutFilePages fewer pages than
// it has, they move to its start and the file ends after them.
bool packTempFile(CVStore* store) {
    CVPageMap* map = store->maps[kCVTempFile].get();
    CVDbFile* f = store->files[kCVTempFile].get();
    // Pages held in memory for want of room have places the file never got: they are not moved, and the pack
    // reads no page beyond the file's end.
    if (!map || !f || map->changesSinceCut == 0 || !store->cache.heldTemp.empty()) {
        return true;
    }
    if (map->placesBeyondEnd) {
        const bool errorBefore = errorSet();
        if (!f->Extend(map->physicalPages + 1)) {
            if (errorBefore || cvCurrentSqlCode() != kCVErrDatabaseFull) {
                return false;
            }
            cvErrorFlushPending();  // the pack waits for room
            return true;
        }
        map->placesBeyondEnd = false;
    }
    const uint64_t needed = 1 + static_cast<uint64_t>(map->inUse) + map->pending + 2 * map->pages.size();
    const uint64_t pages = f->Size() / store->pageSize;
    if (pages < needed + kCVCutFilePages) {
        return true;
    }
    uint32_t end = 0;
    if (!cvPageMapPack(map, store->scratch.data(), &end)) {
        return false;
    }
    // A cut that fails leaves the file as long as it was; nothing depends on its size.
    if (end < pages) {
        (void)f->Truncate(end);
    }
    return true;
}

// The main file as the store writes it: each page written since the last header write is logged with its part of
// a proof's sum (see writeHeader), up to twice as many writes as a proof names. The rest goes through unchanged.
constexpr size_t kLoggedWrites = 2 * kCVProofMaxPages;

class LoggedFile final : public CVForwardingDbFile {
  public:
    LoggedFile(std::unique_ptr<CVDbFile> inner, CVStore::PageLog* log)
        : CVForwardingDbFile(std::move(inner)), log_(log) {}
    // Reads are not logged: they go to the file as it would take them.
    bool ReadPages(uint32_t first, uint8_t* const* buffers, uint32_t count) override {
        return inner()->ReadPages(first, buffers, count);
    }
    bool WritePage(uint32_t physical, const uint8_t* buffer) override {
        if (!inner()->WritePage(physical, buffer)) {
            return false;
        }
        Log(physical, buffer);
        return true;
    }
    bool WritePages(uint32_t first, const uint8_t* const* buffers, uint32_t count) override {
        if (!inner()->WritePages(first, buffers, count)) {
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            Log(first + i, buffers[i]);
        }
        return true;
    }

  private:
    void Log(uint32_t physical, const uint8_t* page) {
        if (log_->overflowed) {
            return;
        }
        if (log_->writes.size() == kLoggedWrites) {
            log_->GiveUp();
            return;
        }
        log_->writes.emplace_back(physical, cvProofPageCheck(page, inner()->PageSize()));
    }

    CVStore::PageLog* log_;
};

// The proof of a main-file checkpoint whose pages are written: true when every page written since the last
// header write is one this checkpoint names, and each it names and wrote is among them, all within a proof.
bool buildProof(CVStore* store, const uint8_t* header, uint8_t* proof) {
    CVStore::PageLog& log = store->pageLog;
    std::vector<uint32_t>& pages = store->checkpointPages;
    if (log.overflowed || pages.size() > kCVProofMaxPages) {
        return false;
    }
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    auto& writes = log.writes;
    std::stable_sort(writes.begin(), writes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    uint32_t checks[kCVProofMaxPages];
    size_t named = 0;
    for (size_t w = 0; w < writes.size(); ++w) {
        // The last write of a page is what it holds.
        if (w + 1 < writes.size() && writes[w + 1].first == writes[w].first) {
            continue;
        }
        if (named == pages.size() || pages[named] != writes[w].first) {
            return false;  // a page written that the checkpoint does not name, or one it names left unwritten
        }
        checks[named++] = writes[w].second;
    }
    if (named != pages.size()) {
        return false;
    }
    std::memset(proof, 0, cvProofBytes(store->pageSize));
    const uint32_t maxRuns = cvProofMaxRunsFor(store->pageSize);
    uint32_t runs = 0;
    for (size_t k = 0; k < pages.size();) {
        size_t end = k + 1;
        while (end < pages.size() && pages[end] == pages[end - 1] + 1 && end - k < kCVProofRunPages) {
            ++end;
        }
        if (runs == maxRuns || pages[k] > 0xFFFFFF) {
            return false;
        }
        cvPut32(proof + kCVProofRunsOffset + 4 * runs, pages[k] | static_cast<uint32_t>(end - k - 1) << 24);
        ++runs;
        k = end;
    }
    cvPut16(proof + 4, static_cast<uint16_t>(runs));
    cvPut32(proof, cvProofSum(checks, named));
    return cvHeaderCheckWord(header, proof) != cvHeaderCheckWord(header, nullptr);
}

// Before the first checkpoint after an open of a file that both copies hold unmarked: the copy this checkpoint
// leaves alone gets the durable header marked in use, and is flushed, so that a reader that knows only unmarked
// files never takes that copy's older checkpoint, nor the other alone, for the file's state.
bool markInUse(CVStore* store, int copy) {
    CVDbFile* f = store->files[kCVMainFile].get();
    uint8_t marked[kCVHeaderSize];
    std::memcpy(marked, store->writtenHeader[kCVMainFile], kCVHeaderSize);
    cvPut16(marked + kCVHdrMinor, kCVFormatMinorInUse);
    cvHeaderSetCrc(marked);
    if (!f->WriteHeader(copy, marked) || !f->Flush()) {
        return false;
    }
    store->inUseMarked = true;
    return true;
}

// The close's last step, after its checkpoint: both copies get the header unmarked and without a proof, what
// every reader of the format takes. Copy 1 goes first, so that a reader of unmarked files finds copy 0 marked
// (and refuses the file) until copy 1 holds the header it may take. A crash that tears copy 1 while it holds
// the checkpoint leaves the one before in copy 0: the close's checkpoint holds no commit of its own.
bool clearInUseMark(CVStore* store) {
    CVDbFile* f = store->files[kCVMainFile].get();
    uint8_t* header = store->writtenHeader[kCVMainFile];
    cvPut16(header + kCVHdrMinor, 0);
    cvHeaderSetCrc(header);
    return f->WriteHeader(1, header) && f->Flush() && f->WriteHeader(0, header) && f->Flush();
}

// Writes the header of a checkpoint whose pages are written.
//
// Between checkpoints of the main file one header copy holds the last durable checkpoint N, and no write since
// has touched that copy or a page N names: the page map keeps N's pages until the next checkpoint is durable
// and writes its map pages into the map copy N does not name. The other header copy holds N - 1 (or N after
// the open) and is free: checkpoint N + 1 writes its header there (nextHeaderCopy), so a crash or power loss at
// any point leaves N readable.
//
// A checkpoint that wrote only pages it names, few enough for a proof, writes its header with the proof and
// flushes once: pages and header become durable together. The open takes the copy with more checkpoints
// only if its proof holds (its pages read back as written), else N, which a proof of N's own still proves:
// none of its pages was written since. Any other checkpoint (a large one, or one that wrote a page it
// does not name: one freed again, one rewritten in place) makes its pages durable before it writes its
// header without a proof: two flushes.
//
// The temporary file needs none of this: it is never opened again.
bool writeHeader(CVStore* store, int file) {
    CVDbFile* f = store->files[file].get();
    uint8_t* header = store->header[file];
    completeHeader(store, file, header);
    if (file == kCVTempFile) {
        if (!f->WriteHeader(0, header)) {
            return false;
        }
    } else {
        const int copy = store->nextHeaderCopy >= 0 ? store->nextHeaderCopy
                                                    : static_cast<int>(cvGet32(header + kCVHdrCheckpoints) % 2);
        if (!store->inUseMarked && !markInUse(store, 1 - copy)) {
            return false;
        }
        cvPut16(header + kCVHdrMinor, kCVFormatMinorInUse);
        cvHeaderSetCrc(header);
        uint8_t proof[kCVProofMaxBytes];
        const bool once = buildProof(store, header, proof);
        if (!(once ? f->WriteHeader(copy, header, proof) && f->Flush()
                   : f->Flush() && f->WriteHeader(copy, header) && f->Flush())) {
            // The copy may hold the new header all the same (a flush that fails can still write it), which the
            // map, keeping only N's pages, does not protect: it gets N's header back, so that an open takes N.
            if (store->headerWritten[file]) {
                cvErrorSave();
                (void)(f->WriteHeader(copy, store->writtenHeader[file]) && f->Flush());
                cvErrorRestore();
            }
            return false;
        }
        store->nextHeaderCopy = 1 - copy;
        store->pageLog.writes.clear();
        store->pageLog.overflowed = false;
    }
    std::memcpy(store->writtenHeader[file], header, kCVHeaderSize);
    store->headerWritten[file] = true;
    return true;
}

std::unique_ptr<CVDbFile> wrap(const CVStoreParams& params, std::unique_ptr<CVDbFile> file) {
    return params.wrapFile ? params.wrapFile(std::move(file)) : std::move(file);
}

// A database file (by its magic) that no store holds locked.
bool isStaleDatabaseFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    char magic[sizeof kCVFileMagic] = {};
    const bool ours = pread(fd, magic, sizeof magic, 0) == static_cast<ssize_t>(sizeof magic) &&
                      std::memcmp(magic, kCVFileMagic, sizeof magic) == 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return ours;
}

constexpr size_t kUniqueHexDigits = 16;  // the random part of a name made by cvCreateUniqueBeside

// An empty file, or a database file, that no store holds locked: what a creation cut short leaves.
bool isAbandonedCreation(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    if (st.st_size > 0) {
        return isStaleDatabaseFile(path);
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    const bool unlocked = flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return unlocked;
}

// Removes "<path>.<16 hex digits>.tmp" files that a creation of path interrupted by a crash left behind.
// One still being made is held locked by its store (or is empty and will be made again by the creation's
// own open), so only abandoned ones go.
void removeAbandonedCreations(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
    DIR* d = opendir(dir.c_str());
    if (!d) {
        return;
    }
    while (const dirent* entry = readdir(d)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + kUniqueHexDigits + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0) {
            continue;
        }
        bool hex = true;
        for (size_t i = prefix.size(); i < prefix.size() + kUniqueHexDigits; ++i) {
            hex = hex && std::isxdigit(static_cast<unsigned char>(name[i]));
        }
        const std::string candidate = dir + "/" + name;
        if (hex && isAbandonedCreation(candidate)) {
            unlink(candidate.c_str());
        }
    }
    closedir(d);
}

bool openTempFile(CVStore* store, const CVStoreParams& params) {
    const uint8_t* main = store->header[kCVMainFile];
    uint8_t* header = store->header[kCVTempFile];
    CVHeaderParams hp;
    hp.pageSize = store->pageSize;
    hp.checksumLevel = main[kCVHdrChecksumLevel];
    hp.minor = cvGet16(main + kCVHdrMinor);
    hp.kdfIterations = cvGet32(main + kCVHdrKdfIterations);
    if (!cvHeaderBuild(header, hp)) {
        cvSetError(kCVErrCannotCreate);
        return false;
    }
    CVDbFileDescription description;
    description.path = cvTempFileName(params.path, params.tempDir);
    description.flushToStorage = false;  // the temporary file never has to survive a crash
    std::unique_ptr<CVPosixDbFile> file;
    // Only a stale temporary file of ours (a database file nobody holds, or an empty one that a kill left
    // before its header was written) is replaced, and removed again at the close; anything else that has the
    // name is left alone and the file gets a unique name instead.
    bool overwrite = false;
    struct stat st;
    if (lstat(description.path.c_str(), &st) == 0) {
        overwrite = isAbandonedCreation(description.path);
        if (!overwrite) {
            std::string unique;
            const int fd = cvCreateUniqueBeside(description.path, &unique);
            if (fd < 0) {
                cvPostSystemError(kCVErrCannotCreate, errno);
                return false;
            }
            ::close(fd);
            description.path = unique;
            overwrite = true;
        }
    }
    if (!cvDbFileCreate(description, header, overwrite, &file)) {
        return false;
    }
    store->paths[kCVTempFile] = description.path;
    store->files[kCVTempFile] = wrap(params, std::move(file));
    store->maps[kCVTempFile] = cvPageMapCreate(store->files[kCVTempFile].get(), header);
    if (store->maps[kCVTempFile]) {
        store->maps[kCVTempFile]->deferExtension = true;
    }
    return store->maps[kCVTempFile] != nullptr;
}

}  // namespace

CVStore::~CVStore() {
    // A store given up without cvStoreClose leaves no half-made database and no temporary file behind.
    if (files[kCVMainFile]) {
        files[kCVMainFile]->Close(created && !published);
    }
    if (files[kCVTempFile]) {
        files[kCVTempFile]->Close(true);
    }
    cvCacheRelease(this);
}

bool cvStoreFailed(const CVStore* store) {
    return store->database && store->database->failureRecorded;
}

std::unique_ptr<CVStore> cvStoreOpen(const CVStoreParams& params, uint8_t* stateOut) {
    auto store = std::make_unique<CVStore>();
    store->database = params.database;
    uint8_t* header = store->header[kCVMainFile];
    CVDbFileDescription description;
    description.flushToStorage = params.flushToStorage;
    std::unique_ptr<CVPosixDbFile> file;
    removeAbandonedCreations(params.path);
    if (params.create) {
        const int log2 = cvPageSizeLog2(params.pageSize);
        if (log2 == 0) {
            cvSetError(kCVErrBadPageSize);
            return nullptr;
        }
        struct stat st;
        if (lstat(params.path.c_str(), &st) == 0) {
            cvPostSystemError(kCVErrCannotCreate, EEXIST);
            return nullptr;
        }
        CVHeaderParams hp;
        hp.pageSize = params.pageSize;
        hp.checksumLevel = params.checksumLevel;
        hp.kdfIterations = params.kdfIterations;
        hp.minor = kCVFormatMinorInUse;  // both copies marked from the start: no checkpoint has to mark them
        if (!cvHeaderBuild(header, hp)) {
            cvSetError(kCVErrCannotCreate);
            return nullptr;
        }
        cvPut32(header + kCVHdrFlags, params.dbFlags & ~kCVDbFlagMultiStep);
        if (!cvCipherSetup(&store->cipher, header, params.key) ||
            !cvKeyCheckWrite(&store->cipher, header + kCVHdrKeyCheck)) {
            return nullptr;
        }
        // Made under a unique name of our own; it takes its real name only once complete.
        std::string temporary;
        const int fd = cvCreateUniqueBeside(params.path, &temporary);
        if (fd < 0) {
            cvPostSystemError(kCVErrCannotCreate, errno);
            return nullptr;
        }
        ::close(fd);
        description.path = temporary;
        description.reservePages = static_cast<uint32_t>(params.reserveSize / params.pageSize);
        if (!cvDbFileCreate(description, header, true, &file)) {
            unlink(temporary.c_str());
            return nullptr;
        }
        store->created = true;
        store->published = false;
        store->finalPath = params.path;
        *stateOut = kCVStateCreated;
    } else {
        description.path = params.path;
        description.readOnly = params.readOnly;
        if (!cvDbFileOpen(description, header, &file)) {
            return nullptr;
        }
        const uint32_t pageSize = cvGet16(header + kCVHdrPageSize);
        if (!params.readOnly && params.reserveSize / pageSize > 0 &&
            !file->Extend(static_cast<uint32_t>(params.reserveSize / pageSize))) {
            return nullptr;
        }
        if (!cvCipherSetup(&store->cipher, header, params.key)) {
            return nullptr;
        }
        if (!cvKeyCheckMatches(&store->cipher, header + kCVHdrKeyCheck)) {
            cvSetError(kCVErrBadKey);
            return nullptr;
        }
        store->unchangedSinceOpen = true;
        const uint8_t state = header[kCVHdrState];
        *stateOut = state == kCVStateCreated ? kCVStateOpen : state;
    }
    store->pageSize = cvGet16(header + kCVHdrPageSize);
    store->log2 = header[kCVHdrLog2];
    store->slotMask = static_cast<uint16_t>(store->pageSize / 2 - 1);
    store->checksumLevel = header[kCVHdrChecksumLevel];
    store->paths[kCVMainFile] = description.path;
    // Both copies hold this header now (the open rewrites them when they differ).
    std::memcpy(store->writtenHeader[kCVMainFile], header, kCVHeaderSize);
    store->inUseMarked = cvGet16(header + kCVHdrMinor) == kCVFormatMinorInUse;
    if (store->inUseMarked && !params.readOnly) {
        store->unchangedSinceOpen = false;  // the close clears the mark even when nothing else changed
    }
    header[kCVHdrOpenFlag] = 1;
    cvPut32(header + kCVHdrOpens, cvGet32(header + kCVHdrOpens) + 1);
    // From here the store owns the file: a store given up on any failure below removes a file it was creating
    // (and the temporary file) as it goes.
    CVPosixDbFile* posix = file.get();
    store->files[kCVMainFile] = std::make_unique<LoggedFile>(wrap(params, std::move(file)), &store->pageLog);
    if (!params.mirrorPath.empty()) {
        if (store->checksumLevel < kCVChecksumAll) {
            cvSetError(kCVWarnMirrorChecksumLevel);
        } else {
            CVDbFileDescription mirror = description;
            mirror.mirrorPath = params.mirrorPath;
            if (!cvDbFileAttachMirror(posix, mirror, store->writtenHeader[kCVMainFile])) {
                return nullptr;
            }
        }
    }
    if (!cvCacheInit(store.get(), params)) {
        return nullptr;
    }
    store->maps[kCVMainFile] = cvPageMapCreate(store->files[kCVMainFile].get(), header);
    if (!store->maps[kCVMainFile] || (params.withTempFile && !openTempFile(store.get(), params))) {
        return nullptr;
    }
    return store;
}

bool cvStoreFinishCreation(CVStore* store) {
    if (store->published) {
        return true;
    }
    uint8_t* header = store->header[kCVMainFile];
    if (header[kCVHdrState] == kCVStateCreated) {
        header[kCVHdrState] = kCVStateOpen;
    }
    if (!cvStoreCheckpoint(store, kCVMainFile, true)) {
        return false;
    }
    if (!cvRenameNoReplace(store->paths[kCVMainFile], store->finalPath)) {
        cvPostSystemError(kCVErrCannotCreate, errno);
        return false;
    }
    if (!cvSyncDirectoryOf(store->finalPath)) {
        // The new name may not survive a power loss, so the creation fails as a whole rather than leave a file
        // that may vanish after it was reported created.
        cvPostSystemError(kCVErrCannotCreate, errno);
        unlink(store->finalPath.c_str());
        return false;
    }
    store->paths[kCVMainFile] = store->finalPath;
    store->published = true;
    return true;
}

bool cvStoreCheckpoint(CVStore* store, int file, bool final, bool multiStep, bool compact) {
    cvStoreReleaseRecordSlots(store);
    if (cvCurrent().errorPosted || cvStoreFailed(store) || !store->files[file]) {
        return false;
    }
    // The temporary file goes first: a failure there leaves this checkpoint undone.
    if (file == kCVMainFile && !packTempFile(store)) {
        return false;
    }
    uint8_t* header = store->header[file];
    if (file == kCVMainFile) {
        store->unchangedSinceOpen = false;
        cvPut32(header + kCVHdrCheckpoints, cvGet32(header + kCVHdrCheckpoints) + 1);
        uint32_t flags = cvGet32(header + kCVHdrFlags);
        if (multiStep) {
            flags |= kCVDbFlagMultiStep;
        } else if (final) {
            flags &= ~kCVDbFlagMultiStep;
        }
        cvPut32(header + kCVHdrFlags, flags);
    } else {
        std::memcpy(header + kCVHdrCheckpoints, store->header[kCVMainFile] + kCVHdrCheckpoints, 4);
    }
    CVPageMap* map = store->maps[file].get();
    // Pages move down only once every changed page is written: the cache then holds no bytes the file lacks.
    // Places given beyond the file's end while it could not grow: the file reaches them before the checkpoint
    // writes there (or answers the want of room, and the checkpoint fails).
    if (file == kCVMainFile && map->placesBeyondEnd) {
        if (!store->files[file]->Extend(map->physicalPages + 1)) {
            return false;
        }
        map->placesBeyondEnd = false;
    }
    if (!cvCacheFlushFile(store, file) || (compact && !cvPageMapMoveDown(map, store->scratch.data())) ||
        !cvPageMapCheckpoint(map, header, compact, file == kCVMainFile ? &store->checkpointPages : nullptr) ||
        !writeHeader(store, file)) {
        return false;
    }
    cvPageMapSwitchCopy(map);
    // The header that no longer names the pages beyond the map's end is durable: the file gives them back. A
    // cut that fails leaves the file longer than its header says, which the next open cuts.
    if (cutsFile(store, file)) {
        (void)store->files[file]->Truncate(static_cast<uint32_t>(neededBytes(store, file) / store->pageSize));
    }
    return true;
}

void cvStoreDeferGrowth(CVStore* store, bool defer) {
    if (CVPageMap* map = store->maps[kCVMainFile].get()) {
        map->deferExtension = defer;
    }
}

bool cvStoreChangedSinceCheckpoint(CVStore* store) {
    const int file = kCVMainFile;
    if (!store->headerWritten[file] || !store->files[file] || !store->maps[file])
        return true;
    if ((cvGet32(store->header[file] + kCVHdrFlags) & kCVDbFlagMultiStep) != 0)
        return true;
    if (cvCacheHasDirtyPages(store, file) || cvPageMapChangedSinceCheckpoint(store->maps[file].get()))
        return true;
    // The header as the next checkpoint would write it, before the checkpoint count it adds.
    uint8_t next[kCVHeaderSize];
    std::memcpy(next, store->header[file], kCVHeaderSize);
    completeHeader(store, file, next);
    return std::memcmp(next, store->writtenHeader[file], kCVHeaderSize) != 0;
}

bool cvStoreCommit(CVStore* store) {
    return cvStoreCheckpoint(store, kCVMainFile, true);
}

bool cvStoreFlushAll(CVStore* store) {
    if (cvStoreFailed(store)) {
        return false;
    }
    for (int f = 0; f < 2; ++f) {
        if (store->files[f] && !cvCacheFlushFile(store, f)) {
            return false;
        }
    }
    return true;
}

bool cvStoreWriteBackMain(CVStore* store) {
    cvStoreReleaseRecordSlots(store);
    return !cvStoreFailed(store) && cvCacheFlushFile(store, kCVMainFile);
}

uint32_t cvStorePlaceOf(const CVStore* store, uint32_t pageId) {
    const CVPageMap* map = store->maps[kCVMainFile].get();
    return (pageId & kCVTempPageBit) || !map ? kCVNoPage : cvPageMapPlaceOf(map, pageId);
}

bool cvStoreReservePlaces(CVStore* store, const std::vector<uint32_t>& pages, uint32_t fresh) {
    if (cvStoreFailed(store)) {
        return false;
    }
    CVPageMap* map = store->maps[kCVMainFile].get();
    uint32_t places = fresh;
    for (const uint32_t page : pages) {
        const bool held = (page & kCVTempPageBit) == 0 && page < map->logicalHigh &&
                          (map->Entry(page) & (kCVMapInUse | kCVMapWritten)) == kCVMapInUse;
        places += held ? 1 : 0;
    }
    return cvPageMapReserve(map, places);
}

void cvStoreClose(std::unique_ptr<CVStore> store, bool deleteMain) {
    if (!store) {
        return;
    }
    cvStoreReleaseRecordSlots(store.get());
    uint8_t* header = store->header[kCVMainFile];
    if (!deleteMain && store->published && !store->unchangedSinceOpen && !cvStoreFailed(store.get()) &&
        !cvCurrent().errorPosted) {
        header[kCVHdrOpenFlag] = 0;
        cvPut32(header + kCVHdrCleanCloses, cvGet32(header + kCVHdrCleanCloses) + 1);
        // A failed final checkpoint is posted; the file keeps its last durable header, still marked open (and in
        // use), and is recovered at the next open. A closed file holds its last header in both copies, unmarked.
        if (cvStoreCheckpoint(store.get(), kCVMainFile, true, false, true)) {
            (void)clearInUseMark(store.get());
        }
    }
    if (store->files[kCVTempFile]) {
        store->files[kCVTempFile]->Close(true);
    }
    store->files[kCVMainFile]->Close(deleteMain || !store->published);
    cvCacheRelease(store.get());
}

void cvStoreSetState(CVStore* store, uint8_t state) {
    assert(state <= kCVStateOpenSync);
    store->header[kCVMainFile][kCVHdrState] = state;
}

uint8_t cvStoreState(const CVStore* store) {
    return store ? store->header[kCVMainFile][kCVHdrState] : 0;
}

uint8_t* cvStoreHeader(CVStore* store) {
    return store->header[kCVMainFile];
}

uint32_t cvStorePageBound(const CVStore* store) {
    uint64_t pages = 1;
    for (const auto& map : store->maps) {
        if (map) {
            pages += map->logicalHigh;
        }
    }
    return static_cast<uint32_t>(std::min<uint64_t>(pages, UINT32_MAX));
}

uint64_t cvStoreProperty(CVStore* store, CVStoreProperty property) {
    CVPageCache& cache = store->cache;
    const CVPageMap* map = store->maps[kCVMainFile].get();
    // Reads a counter that resets: the value moves into its total.
    auto take = [](uint64_t& counter, uint64_t& total) {
        const uint64_t value = counter;
        total += value;
        counter = 0;
        return value;
    };
    switch (property) {
        case CVStoreProperty::kPagePins:
            return take(cache.pins, cache.pinsTotal);
        case CVStoreProperty::kPageReads:
            return take(cache.reads, cache.readsTotal);
        case CVStoreProperty::kPageWrites:
            return take(cache.writes, cache.writesTotal);
        case CVStoreProperty::kCacheFrames:
            return cache.frames;
        case CVStoreProperty::kCacheMinFrames:
            return cache.minFrames;
        case CVStoreProperty::kCacheMaxFrames:
            return cache.maxFrames;
        case CVStoreProperty::kRecordCount:
            return cvGet32(store->header[kCVMainFile] + kCVHdrRecordCount);
        case CVStoreProperty::kPhysicalPages:
            return map ? map->physicalPages : 0;
        case CVStoreProperty::kPagesInUse:
            return map ? map->inUse : 0;
        case CVStoreProperty::kFreePages:
            return map ? cvPageMapFreePages(map) : 0;
        case CVStoreProperty::kPendingPages:
            return map ? map->pending : 0;
        case CVStoreProperty::kCheckpointWorthwhile:
            return map && cvPageMapCheckpointWorthwhile(map) ? 1 : 0;
        case CVStoreProperty::kPageSize:
            return store->pageSize;
        case CVStoreProperty::kChecksumLevel:
            return store->checksumLevel;
        case CVStoreProperty::kOutstandingPins:
            return cache.outstanding;
        case CVStoreProperty::kDirtyFrames: {
            uint64_t dirty = 0;
            for (uint32_t f = 0; f < cache.frames; ++f) {
                dirty += (cache.frameWord[f] & (kCVFrameValid | kCVFrameDirty)) == (kCVFrameValid | kCVFrameDirty);
            }
            return dirty;
        }
        case CVStoreProperty::kPhysicalMemoryKb:
        case CVStoreProperty::kFreeMemoryKb: {
            CVMemoryInfo memory;
            cvSystemMemoryInfo(&memory);
            return (property == CVStoreProperty::kPhysicalMemoryKb ? memory.physical : memory.freeBytes) / 1024;
        }
        case CVStoreProperty::kCheckpoints:
            return cvGet32(store->header[kCVMainFile] + kCVHdrCheckpoints);
        case CVStoreProperty::kPinsOutsideRecordSlots: {
            uint64_t held = 0;
            for (const CVRecordSlot& slot : store->recordSlots) {
                held += slot.page != kCVNoPage ? 1 : 0;
            }
            return cache.outstanding > held ? cache.outstanding - held : 0;
        }
        case CVStoreProperty::kFileSize:
            return store->files[kCVMainFile]->Size();
        case CVStoreProperty::kPath:
            return 0;
    }
    return 0;
}

uint16_t cvPageKeyFor(const CVStore* store, uint32_t kindId, uint16_t clusterKey) {
    const uint32_t flags = cvGet32(store->header[kCVMainFile] + kCVHdrFlags);
    const uint16_t handle = static_cast<uint16_t>(kindId & kCVKindHandleMask);
    auto kind = static_cast<CVKind>((kindId >> kCVKindShift) & 3);
    if (handle == kCVCatalogHandle && kind != CVKind::kStructure) {
        kind = CVKind::kObject;
    }
    switch (kind) {
        case CVKind::kStructure:
            return handle == kCVSpecialHandle ? kCVPageKeySpecial : clusterKey;
        case CVKind::kRows:
            return (flags & kCVDbFlagClusterRows) ? clusterKey : kCVPageKeyUnclustered;
        case CVKind::kLongValues:
            return static_cast<uint16_t>(((flags & kCVDbFlagSeparateLong) ? kCVPageKeySeparateLong : 0) |
                                         ((flags & kCVDbFlagClusterLong) ? clusterKey : 0));
        case CVKind::kObject:
            break;
    }
    return (flags & (kCVDbFlagClusterRows | kCVDbFlagClusterLong | kCVDbFlagSeparateLong)) ? kCVPageKeyObject
                                                                                          : kCVPageKeyUnclustered;
}

uint32_t cvPageNew(CVStore* store, uint32_t kindId, uint16_t flags, CVPageHandle* handle, uint16_t clusterKey) {
    if (cvStoreFailed(store)) {
        return kCVNoPage;
    }
    const int file = (kindId & kCVTempObjectBit) ? kCVTempFile : kCVMainFile;
    if (!store->files[file]) {
        cvSetError(kCVErrInvalidArgument);
        return kCVNoPage;
    }
    const uint32_t logical = cvPageMapAllocate(store->maps[file].get());
    if (logical == kCVNoPage) {
        return kCVNoPage;
    }
    uint8_t* page = cvCachePin(store, file, logical, kCVPinNew | kCVPinWrite, handle);
    if (!page) {
        cvPageMapFree(store->maps[file].get(), logical);
        return kCVNoPage;
    }
    const uint16_t type = flags & kCVPageTypeMask;
    const bool structure = type >= kCVPageTypeStructureFirst && type <= kCVPageTypeStructureLast;
    const bool crc = store->checksumLevel >= (structure ? kCVChecksumStructure : kCVChecksumAll);
    const uint16_t key = cvPageKeyFor(store, kindId, clusterKey);
    cvPut32(page + kCVPgNumber, logical);
    cvPut16(page + kCVPgKey, key);
    cvPut16(page + kCVPgFlags, static_cast<uint16_t>(flags | (crc ? kCVPageHasCrc : 0)));
    cvCacheSetTag(store, handle, cvPageTag(key));
    return logical | (file == kCVTempFile ? kCVTempPageBit : 0);
}

void cvPageDrop(CVStore* store, uint32_t pageId) {
    if (cvStoreFailed(store)) {
        return;
    }
    const int file = cvFileOfPage(pageId);
    if (!store->maps[file]) {
        return;
    }
    cvPageMapFree(store->maps[file].get(), cvLogicalOfPage(pageId));
    cvCacheForget(store, file, cvLogicalOfPage(pageId));
}

uint8_t* cvPageGet(CVStore* store, uint32_t pageId, CVPageHandle* handle) {
    if (cvStoreFailed(store) || !store->maps[cvFileOfPage(pageId)]) {
        return nullptr;
    }
    return cvCachePin(store, cvFileOfPage(pageId), cvLogicalOfPage(pageId), 0, handle);
}

const uint8_t* cvPagePeek(CVStore* store, uint32_t pageId, uint16_t* frameHint) {
    if (cvStoreFailed(store) || !store->maps[cvFileOfPage(pageId)]) {
        return nullptr;
    }
    return cvCachePeek(store, cvFileOfPage(pageId), cvLogicalOfPage(pageId), frameHint);
}

uint8_t* cvPageGetForWrite(CVStore* store, uint32_t pageId, CVPageHandle* handle) {
    if (cvStoreFailed(store) || !store->maps[cvFileOfPage(pageId)]) {
        return nullptr;
    }
    return cvCachePin(store, cvFileOfPage(pageId), cvLogicalOfPage(pageId), kCVPinWrite, handle);
}

void cvPageMarkDirty(CVStore* store, CVPageHandle* handle) {
    cvCacheMarkDirty(store, handle);
}

void cvPagePut(CVStore* store, CVPageHandle* handle) {
    cvCacheUnpin(store, handle);
}

uint32_t cvRecordMoveBeside(CVStore* store, uint32_t kindId, uint32_t recordId, uint32_t besideRecord,
                            uint16_t clusterKey) {
    const uint32_t targetPage = cvRecordPageOf(store, besideRecord);
    if (cvStoreFailed(store) || besideRecord == 0 || ((recordId | besideRecord) & kCVTempRecordBit) ||
        cvRecordPageOf(store, recordId) == targetPage) {
        return recordId;
    }
    uint16_t frame = 0;
    CVRecordView view;
    if (cvPagePeekRecord(store, recordId, &frame, &view) != CVRecordPeek::kRead) {
        return recordId;
    }
    const uint32_t length = view.length;
    const uint8_t* target = cvPagePeek(store, targetPage, &frame);
    if (target == nullptr || (cvGet16(target + kCVPgFlags) & kCVPageTypeMask) != kCVPageTypeRecord ||
        cvGet16(target + kCVPgKey) != cvPageKeyFor(store, kindId, clusterKey) ||
        cvRecordFreeSpace(target, store->pageSize) < length) {
        return recordId;
    }
    CVRecordHandle placed;
    const uint32_t id = cvPageAllocate(store, kindId, length, &placed, clusterKey, besideRecord);
    if (id == 0) {
        return 0;
    }
    // The source read at once (no pin): nothing runs in the store between the look-up and the copy.
    if (cvRecordPageOf(store, id) != targetPage ||
        cvPagePeekRecord(store, recordId, &frame, &view) != CVRecordPeek::kRead || view.length != length) {
        cvPageRelease(store, &placed);
        cvPageFree(store, id);
        return cvStoreFailed(store) ? 0 : recordId;
    }
    std::memcpy(placed.data, view.data, length);
    cvPageRelease(store, &placed);
    cvPageFree(store, recordId);
    return id;
}
