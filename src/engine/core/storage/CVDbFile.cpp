#include "engine/core/storage/CVDbFile.h"

#include <fcntl.h>
#include <locale.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "engine/core/CVErrorPost.h"
#include "engine/core/CVParmList.h"
#include "engine/core/storage/CVDbFormat.h"
#include "platform/crypto/Random.h"

namespace {

// The header page of the largest page size: both copies and their proofs' extensions.
constexpr size_t kHeaderAreaRead = kCVMaxPageSize;
// The address range a file's mapping reserves: the largest file the format allows (Extend refuses more).
constexpr uint64_t kMappingReserve = uint64_t{1} << 32;
// What one read through the mapping may make resident: its page and the kernel's fault-around window around it
// (64 KiB unless the system is set otherwise).
constexpr uint64_t kFaultAroundBytes = uint64_t{64} << 10;

[[nodiscard]] bool readFully(int fd, void* buffer, size_t length, uint64_t offset, size_t* got) {
    size_t done = 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (done < length) {
        ssize_t n = pread(fd, bytes + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (got) {
        *got = done;
    }
    return done == length;
}

bool writeFully(int fd, const void* data, size_t length, uint64_t offset) {
    size_t done = 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (done < length) {
        ssize_t n = pwrite(fd, bytes + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

constexpr uint32_t kVectorPages = 64;  // below every system's IOV_MAX
constexpr uint64_t kAllocatedGrowthPages = 64;  // a growth beyond this many pages takes its blocks at once
static_assert(kVectorPages <= IOV_MAX);

// Pages first, first + 1, ... one buffer each, moved by `transfer` (preadv or pwritev) in vectored calls of up
// to kVectorPages pages; a call cut short goes on from the byte it reached. *done: the pages moved whole. A call
// that moves nothing is a failure with errno set to `none`.
template <typename Transfer>
bool pagesFully(int fd, const uint8_t* const* buffers, uint32_t count, size_t pageSize, uint64_t offset, int none,
                Transfer transfer, uint32_t* done) {
    *done = 0;
    size_t partial = 0;  // bytes moved of the page after those done
    while (*done < count) {
        iovec vector[kVectorPages];
        uint32_t n = 0;
        for (; n < kVectorPages && *done + n < count; ++n) {
            const size_t skip = n == 0 ? partial : 0;
            // iovec takes a mutable pointer; a write only reads through it.
            vector[n].iov_base = const_cast<uint8_t*>(buffers[*done + n]) + skip;
            vector[n].iov_len = pageSize - skip;
        }
        const ssize_t moved =
            transfer(fd, vector, static_cast<int>(n), static_cast<off_t>(offset + *done * pageSize + partial));
        if (moved < 0 && errno == EINTR) {
            continue;
        }
        if (moved < 0) {
            return false;
        }
        if (moved == 0) {
            errno = none;
            return false;
        }
        const size_t reached = partial + static_cast<size_t>(moved);
        *done += static_cast<uint32_t>(reached / pageSize);
        partial = reached % pageSize;
    }
    return true;
}

bool writePagesFully(int fd, const uint8_t* const* buffers, uint32_t count, size_t pageSize, uint64_t offset) {
    uint32_t done = 0;
    return pagesFully(fd, buffers, count, pageSize, offset, ENOSPC, pwritev, &done);
}

// The file's end before the last page is a failure with errno 0.
bool readPagesFully(int fd, uint8_t* const* buffers, uint32_t count, size_t pageSize, uint64_t offset,
                    uint32_t* done) {
    return pagesFully(fd, buffers, count, pageSize, offset, 0, preadv, done);
}

std::atomic<uint64_t> gFlushes{0};

bool syncFd(int fd) {
    gFlushes.fetch_add(1, std::memory_order_relaxed);
#ifdef F_FULLFSYNC
    if (fcntl(fd, F_FULLFSYNC) == 0) {
        return true;
    }
#endif
    // The data and whatever metadata reading it back needs (the file's size); not the times, whose inode
    // write would cost every flush a second write to the device.
    return fdatasync(fd) == 0;
}

// One header copy with its check word and no proof.
void fillSlot(uint8_t* sector, const uint8_t* header) {
    (void)cvHeaderSectorFill(sector, header, nullptr);
}

// Whether two headers record the same checkpoint of the same file, whatever their in-use marks.
bool sameCheckpoint(const uint8_t* a, const uint8_t* b) {
    uint8_t unmarked[2][kCVHeaderSize];
    for (int i = 0; i < 2; ++i) {
        std::memcpy(unmarked[i], i == 0 ? a : b, kCVHeaderSize);
        cvPut16(unmarked[i] + kCVHdrMinor, 0);
        cvHeaderSetCrc(unmarked[i]);
    }
    return cvGet32(unmarked[0] + kCVHdrCrc) == cvGet32(unmarked[1] + kCVHdrCrc) &&
           cvGet32(a + kCVHdrCheckpoints) == cvGet32(b + kCVHdrCheckpoints);
}

struct JudgedCopy {
    int32_t code = -1;
    bool proof = false;
    std::vector<uint8_t> proofBytes;  // a copy with a proof: the proof, its extension's runs included
};

// Copy c of a header area of `available` bytes. requireCheck: a copy without a check word is damaged (only a file
// made before the check words has one).
JudgedCopy judgeCopy(const uint8_t* area, size_t available, int c, bool requireCheck) {
    JudgedCopy judged;
    const size_t at = c == 0 ? 0 : kCVHeaderCopyOffset;
    const uint8_t* copy = area + at;
    const size_t copyAvailable = available - at;
    judged.code = cvHeaderCheck(copy, copyAvailable);
    if (judged.code != 0) {
        return judged;
    }
    const uint32_t check = copyAvailable >= kCVHeaderSlotSize ? cvGet32(copy + kCVHeaderCheckOffset) : 0;
    const bool marked = cvGet16(copy + kCVHdrMinor) != 0;
    if (check == 0) {
        judged.code = requireCheck || marked ? kCVErrHeaderDamaged : 0;
        return judged;
    }
    if (check == cvHeaderCheckWord(copy, nullptr)) {
        return judged;
    }
    judged.code = kCVErrHeaderDamaged;
    // Only a marked copy carries a proof; an unmarked one with another check word is torn. The runs past the
    // sector come from the copy's extension, which must have been read whole.
    const uint32_t pageSize = cvGet16(copy + kCVHdrPageSize);
    if (!marked || copyAvailable < kCVHeaderSectorSize) {
        return judged;
    }
    std::vector<uint8_t> proof(cvProofBytes(pageSize), 0);
    std::memcpy(proof.data(), copy + kCVHeaderProofOffset, kCVHeaderProofSize);
    if (cvGet16(proof.data() + 4) > cvProofMaxRunsFor(pageSize)) {
        return judged;
    }
    const size_t beyond = cvProofCoveredBytes(proof.data()) - kCVHeaderProofSize;
    const size_t extension = cvProofExtensionOffset(c, pageSize);
    if (beyond > 0) {
        if (extension + beyond > available) {
            return judged;
        }
        std::memcpy(proof.data() + kCVHeaderProofSize, area + extension, beyond);
    }
    if (check == cvHeaderCheckWord(copy, proof.data())) {
        judged.code = 0;
        judged.proof = true;
        judged.proofBytes = std::move(proof);
    }
    return judged;
}

// Whether the pages a copy's proof names arrived whole: within the size its header records and the file's,
// at most kCVProofMaxPages of them, their bytes giving its sum.
bool proofHolds(const uint8_t* copy, const uint8_t* proof, uint64_t fileSize, const CVProofPageReader& readPage) {
    const uint32_t pageSize = cvGet16(copy + kCVHdrPageSize);
    const uint64_t recorded = cvGet32(copy + kCVHdrFileSize);
    const uint32_t runs = cvGet16(proof + 4);
    if (recorded > fileSize || runs > cvProofMaxRunsFor(pageSize) || cvGet16(proof + 6) != 0) {
        return false;
    }
    std::vector<uint32_t> checks;
    std::vector<uint8_t> page(pageSize);
    for (uint32_t r = 0; r < runs; ++r) {
        const uint32_t run = cvGet32(proof + kCVProofRunsOffset + 4 * r);
        const uint32_t first = run & 0xFFFFFF;
        const uint32_t count = (run >> 24) + 1;
        if (checks.size() + count > kCVProofMaxPages || cvPhysicalOffset(first + count, pageSize) > recorded) {
            return false;
        }
        for (uint32_t p = first; p < first + count; ++p) {
            if (!readPage(p, pageSize, page.data())) {
                return false;
            }
            checks.push_back(cvProofPageCheck(page.data(), pageSize));
        }
    }
    return cvProofSum(checks.data(), checks.size()) == cvGet32(proof);
}

// Reads a page of the file at fd for a proof.
CVProofPageReader proofReader(int fd) {
    return [fd](uint32_t physical, uint32_t pageSize, uint8_t* buffer) {
        return readFully(fd, buffer, pageSize, cvPhysicalOffset(physical, pageSize), nullptr);
    };
}

CVDbFileCreateFault& createFault() {
    static CVDbFileCreateFault fault;
    return fault;
}

// The write fails with the test's error, as the system's would.
bool faultedCreation(const std::string& path) {
    const int errnum = createFault() ? createFault()(path) : 0;
    if (errnum != 0) {
        errno = errnum;
    }
    return errnum != 0;
}

}  // namespace

uint64_t cvDbFileFlushCount() {
    return gFlushes.load(std::memory_order_relaxed);
}

void cvDbFileSetTestCreateFault(CVDbFileCreateFault fault) {
    createFault() = std::move(fault);
}

int32_t cvFileErrorCode(int errnum, int32_t code) {
    switch (errnum) {
        case ENOSPC:
        case EDQUOT:
            return kCVErrDatabaseFull;
        case EACCES:
        case EPERM:
        case EROFS:
            return kCVErrAccessRefused;
        default:
            return code;
    }
}

const char* cvSystemErrorText(int errnum, char* buffer, size_t size) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    if (cLocale != locale_t{}) {
        return strerror_l(errnum, cLocale);
    }
    snprintf(buffer, size, "system error %d", errnum);
    return buffer;
}

void cvPostSystemError(int32_t code, int errnum) {
    char text[128];
    cvSetErrorText(cvFileErrorCode(errnum, code), cvSystemErrorText(errnum, text, sizeof text));
}

void cvReportFileError(int reason, int errnum, uint64_t offset, uint64_t length) {
    char message[96];
    char text[200];
    const char* system = cvSystemErrorText(errnum, message, sizeof message);
    snprintf(text, sizeof text, "%d [%s,%u,%u]", reason + kCVStorageReasonBase, system, static_cast<unsigned>(offset),
             static_cast<unsigned>(length));
    const int32_t code = cvFileErrorCode(errnum, kCVErrStorage);
    if (code == kCVErrDatabaseFull) {
        // No room is no damage: what the file holds stays good, and the write can be made again once there is room.
        cvSetErrorText(kCVErrDatabaseFull, text);
        return;
    }
    // A refused access leaves the file as the system kept it, yet what this request wrote is not known: the
    // database stops as for damage until it is opened again, under the refusal's own code.
    cvDbMarkDamaged();
    cvSetErrorText(code, text);
}

int32_t cvHeaderAreaSelect(const uint8_t* area, size_t available, uint64_t fileSize,
                           const CVProofPageReader& readPage, uint8_t* header, bool* repair) {
    *repair = false;
    const size_t secondAvailable = available > kCVHeaderCopyOffset ? available - kCVHeaderCopyOffset : 0;
    // A file made before the check words never wrote its second copy: while that is there, a first copy without
    // a check word is one cut short and filled with zeros, not one of the old kind.
    bool secondWritten = false;
    for (size_t i = kCVHeaderCopyOffset; i < std::min(available, kCVProofExtensionStart) && !secondWritten; ++i) {
        secondWritten = area[i] != 0;
    }
    const JudgedCopy copies[2] = {
        judgeCopy(area, available, 0, secondWritten),
        secondAvailable >= kCVHeaderSlotSize ? judgeCopy(area, available, 1, true) : JudgedCopy{},
    };
    const uint8_t* bytes[2] = {area, area + kCVHeaderCopyOffset};
    // The copy with more checkpoints first. A file whose copy 0 is the newer (every file made before copies
    // alternated) reads as it always did.
    int order[2] = {0, 1};
    if (copies[0].code == 0 && copies[1].code == 0 &&
        cvGet32(bytes[1] + kCVHdrCheckpoints) > cvGet32(bytes[0] + kCVHdrCheckpoints)) {
        order[0] = 1;
        order[1] = 0;
    }
    bool proofFailed = false;
    for (const int c : order) {
        if (copies[c].code != 0) {
            continue;
        }
        if (copies[c].proof && !proofHolds(bytes[c], copies[c].proofBytes.data(), fileSize, readPage)) {
            // Its checkpoint's writes did not all arrive: the other copy's checkpoint was durable before
            // they began, and none of them touched its pages.
            proofFailed = true;
            continue;
        }
        const int other = 1 - c;
        std::memcpy(header, bytes[c], kCVHeaderSize);
        *repair = copies[c].proof || copies[other].code != 0 || copies[other].proof ||
                  std::memcmp(area, area + kCVHeaderCopyOffset, kCVHeaderSlotSize) != 0;
        return 0;
    }
    return proofFailed ? kCVErrHeaderDamaged : copies[0].code;
}

bool CVDbFile::ReadPages(uint32_t first, uint8_t* const* buffers, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (!ReadPage(first + i, buffers[i], false)) {
            return false;
        }
    }
    return true;
}

bool CVDbFile::WritePages(uint32_t first, const uint8_t* const* buffers, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (!WritePage(first + i, buffers[i])) {
            return false;
        }
    }
    return true;
}

CVPosixDbFile::~CVPosixDbFile() {
    Close(false);
}

bool CVPosixDbFile::WriteAt(int fd, const void* data, size_t length, uint64_t offset) {
    if (!writeFully(fd, data, length, offset)) {
        cvReportFileError(kCVStorageWrite, errno, offset, length);
        return false;
    }
    return true;
}

bool CVPosixDbFile::WriteHeader(int copy, const uint8_t* header, const uint8_t* proof) {
    uint8_t slot[kCVHeaderSectorSize];
    const uint64_t offset = copy == 0 ? 0 : kCVHeaderCopyOffset;
    if (!cvHeaderSectorFill(slot, header, proof)) {
        cvReportFileError(kCVStorageWrite, EINVAL, offset, sizeof slot);
        return false;
    }
    // The runs past the sector go to the copy's extension, in the same flush.
    const size_t beyond = proof != nullptr ? cvProofCoveredBytes(proof) - kCVHeaderProofSize : 0;
    const uint64_t extension = cvProofExtensionOffset(copy, pageSize_);
    for (int fd : {fd_, mirrorFd_}) {
        if (fd >= 0 && ((beyond > 0 && !WriteAt(fd, proof + kCVHeaderProofSize, beyond, extension)) ||
                        !WriteAt(fd, slot, sizeof slot, offset))) {
            return false;
        }
    }
    return true;
}

const uint8_t* CVPosixDbFile::Mapping() {
    if (!mapTried_) {
        mapTried_ = true;
        if constexpr (sizeof(void*) >= 8) {
            void* at = fd_ >= 0 && mirrorFd_ < 0 ? mmap(nullptr, kMappingReserve, PROT_READ, MAP_SHARED, fd_, 0)
                                                 : MAP_FAILED;
            // The kernel's own read-ahead policy stays: it reads around a missing page and stops doing so for
            // a walk whose neighbours go unused.
            if (at != MAP_FAILED) {
                map_ = at;
            }
        }
    }
    return static_cast<const uint8_t*>(map_);
}

void CVPosixDbFile::Unmap() {
    if (map_ != nullptr) {
        munmap(map_, kMappingReserve);
        map_ = nullptr;
    }
    mapTried_ = false;
}

bool CVPosixDbFile::ReadPage(uint32_t physical, uint8_t* buffer, bool fromMirror) {
    const uint64_t offset = cvPhysicalOffset(physical, pageSize_);
    const int fd = fromMirror && mirrorFd_ >= 0 ? mirrorFd_ : fd_;
    if (fd == fd_ && mirrorFd_ < 0 && offset + pageSize_ <= size_) {
        if (const uint8_t* map = Mapping()) {
            mapped_ += kFaultAroundBytes + pageSize_;
            // No more of the mapping than the file can be resident.
            if (mapped_ <= kCVMappedReadBytes || size_ <= kCVMappedReadBytes) {
                std::memcpy(buffer, map + offset, pageSize_);
                return true;
            }
            Unmap();
            mapTried_ = true;  // read through the descriptor from here on
        }
    }
    size_t got = 0;
    if (!readFully(fd, buffer, pageSize_, offset, &got)) {
        cvReportFileError(kCVStorageRead, got < pageSize_ && errno == 0 ? EIO : errno, offset, pageSize_);
        return false;
    }
    if (fd == mirrorFd_) {
        ++mirrorReads_;
    }
    return true;
}

bool CVPosixDbFile::ReadPages(uint32_t first, uint8_t* const* buffers, uint32_t count) {
    const uint64_t offset = cvPhysicalOffset(first, pageSize_);
    // The mapping (while it serves), a mirror's fallback and the file's end go page by page, as ReadPage has them.
    if (!mapTried_ || map_ != nullptr || mirrorFd_ >= 0 || offset + uint64_t{count} * pageSize_ > size_) {
        return CVDbFile::ReadPages(first, buffers, count);
    }
    uint32_t done = 0;
    if (!readPagesFully(fd_, buffers, count, pageSize_, offset, &done)) {
        cvReportFileError(kCVStorageRead, errno == 0 ? EIO : errno, offset + uint64_t{done} * pageSize_,
                          uint64_t{count - done} * pageSize_);
        return false;
    }
    return true;
}

bool CVPosixDbFile::WritePage(uint32_t physical, const uint8_t* buffer) {
    const uint64_t offset = cvPhysicalOffset(physical, pageSize_);
    if (!WriteAt(fd_, buffer, pageSize_, offset)) {
        return false;
    }
    return mirrorFd_ < 0 || WriteAt(mirrorFd_, buffer, pageSize_, offset);
}

bool CVPosixDbFile::WritePages(uint32_t first, const uint8_t* const* buffers, uint32_t count) {
    const uint64_t offset = cvPhysicalOffset(first, pageSize_);
    for (int fd : {fd_, mirrorFd_}) {
        if (fd >= 0 && !writePagesFully(fd, buffers, count, pageSize_, offset)) {
            cvReportFileError(kCVStorageWrite, errno, offset, static_cast<uint64_t>(count) * pageSize_);
            return false;
        }
    }
    return true;
}

bool CVPosixDbFile::Extend(uint32_t pages) {
    uint64_t n = pages;
    if (n * pageSize_ <= size_) {
        return true;
    }
    if (n > 16) {
        n = (n + 15) / 16 * 16;
    } else if (n > 8) {
        n = (n + 7) / 8 * 8;
    }
    if (n * pageSize_ > 0xFFFFFFFFull) {
        cvDbMarkDamaged();
        cvSetError(kCVErrDatabaseFull);
        return false;
    }
    const uint8_t mark = 0xAA;
    const uint64_t last = n * pageSize_ - 1;
    for (int fd : {fd_, mirrorFd_}) {
        // A long growth (room made at once for a rewrite) takes its blocks first: the file system then fills them
        // as the pages come instead of finding a block for each. Where it cannot, the mark alone grows the file.
        if (fd >= 0 && n * pageSize_ - size_ > kAllocatedGrowthPages * pageSize_) {
            (void)fallocate(fd, 0, static_cast<off_t>(size_), static_cast<off_t>(n * pageSize_ - size_));
        }
        if (fd >= 0 && !writeFully(fd, &mark, 1, last)) {
            cvReportFileError(kCVStorageExtend, errno, last, 1);
            return false;
        }
    }
    size_ = n * pageSize_;
    ++extensions_;
    return true;
}

bool CVPosixDbFile::Flush() {
    if (!flush_) {
        return true;
    }
    for (int fd : {fd_, mirrorFd_}) {
        if (fd >= 0 && !syncFd(fd)) {
            cvReportFileError(kCVStorageFlush, errno, 0, 0);
            return false;
        }
    }
    return true;
}

bool CVPosixDbFile::Truncate(uint32_t pages) {
    const uint64_t size = static_cast<uint64_t>(pages) * pageSize_;
    if (size >= size_) {
        return false;
    }
    // The size goes down first, so that no read through the mapping reaches the pages the cut takes away.
    const uint64_t before = size_;
    size_ = size;
    if (ftruncate(fd_, static_cast<off_t>(size)) != 0) {
        size_ = before;
        return false;
    }
    // A mirror left longer than its header says is only read page by page.
    return mirrorFd_ < 0 || ftruncate(mirrorFd_, static_cast<off_t>(size)) == 0;
}

void CVPosixDbFile::Close(bool deleteFile) {
    Unmap();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        if (deleteFile) {
            unlink(path_.c_str());
        }
    }
    if (mirrorFd_ >= 0) {
        ::close(mirrorFd_);
        mirrorFd_ = -1;
    }
}

bool CVPosixDbFile::Publish(const std::string& newPath) {
    if (!cvRenameNoReplace(path_, newPath)) {
        return false;
    }
    path_ = newPath;
    return true;
}

bool cvDbFileOpen(const CVDbFileDescription& description, uint8_t* header, std::unique_ptr<CVPosixDbFile>* out) {
    const char* path = description.path.c_str();
    int fd = ::open(path, (description.readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            cvSetErrorText(kCVErrDatabaseNotFound, path);
        } else {
            cvPostSystemError(kCVErrCannotOpen, errno);
        }
        return false;
    }
    auto file = std::make_unique<CVPosixDbFile>();
    file->fd_ = fd;
    file->path_ = description.path;
    file->flush_ = description.flushToStorage;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        cvSetError(kCVErrFileLocked);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        cvReportFileError(kCVStorageStat, errno, 0, 0);
        return false;
    }
    uint8_t area[kHeaderAreaRead] = {};
    size_t got = 0;
    (void)readFully(fd, area, sizeof area, 0, &got);  // a short area is judged by what was read (got)
    bool repair = false;
    int32_t code = cvHeaderAreaSelect(area, got, static_cast<uint64_t>(st.st_size), proofReader(fd), header,
                                      &repair);
    if (code != 0) {
        cvSetErrorText(code, path);
        return false;
    }
    if (cvGet32(header + kCVHdrFlags) & kCVDbFlagMultiStep) {
        cvSetErrorText(kCVErrHeaderDamaged, path);
        return false;
    }
    file->pageSize_ = cvGet16(header + kCVHdrPageSize);
    int32_t size = cvHeaderCheckSize(header, static_cast<uint64_t>(st.st_size));
    if (size < 0) {
        cvSetErrorText(size, path);
        return false;
    }
    file->size_ = cvGet32(header + kCVHdrFileSize);
    file->extensions_ = cvGet32(header + kCVHdrExtensions);
    file->mirrorReads_ = cvGet32(header + kCVHdrMirrorReads);
    if (description.readOnly) {
        // The header as taken: nothing is repaired, cut or extended.
        *out = std::move(file);
        return true;
    }
    if (repair) {
        // A crash tore one copy, or the other copy still holds the checkpoint before the last (as every
        // checkpoint leaves it), or the header was taken on its proof and its pages may not be durable yet:
        // put the header into both copies, without a proof, and flush, before anything else is written, so
        // that the next checkpoint may write either copy while the other names the pages of this one. The copies
        // are marked in use: the next checkpoint makes them differ, and only the close's clears the mark.
        cvPut16(header + kCVHdrMinor, kCVFormatMinorInUse);
        cvHeaderSetCrc(header);
        if (!file->WriteHeader(0, header) || !file->WriteHeader(1, header) || !file->Flush()) {
            return false;
        }
    }
    // Only once both copies name the shorter file durably: the other copy may have named pages beyond it.
    if (size > 0 && ftruncate(fd, static_cast<off_t>(file->size_)) != 0) {
        cvReportFileError(kCVStorageTruncate, errno, file->size_, 0);
        return false;
    }
    if (!file->Extend(description.reservePages)) {
        return false;
    }
    *out = std::move(file);
    return true;
}

bool cvDbFileCreate(const CVDbFileDescription& description, uint8_t* header, bool overwrite,
                    std::unique_ptr<CVPosixDbFile>* out) {
    const char* path = description.path.c_str();
    const int flags = O_RDWR | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
    int fd = ::open(path, flags, 0600);
    if (fd < 0) {
        cvPostSystemError(kCVErrCannotCreate, errno);
        return false;
    }
    auto file = std::make_unique<CVPosixDbFile>();
    file->fd_ = fd;
    file->path_ = description.path;
    file->flush_ = description.flushToStorage;
    file->pageSize_ = cvGet16(header + kCVHdrPageSize);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        cvSetErrorText(kCVErrCannotCreate, path);
        file->Close(true);
        return false;
    }
    if (overwrite && ftruncate(fd, 0) != 0) {
        cvPostSystemError(kCVErrCannotCreate, errno);
        file->Close(true);
        return false;
    }
    cvPut32(header + kCVHdrFileSize, file->pageSize_);
    cvHeaderSetCrc(header);
    std::vector<uint8_t> area(file->pageSize_, 0);
    fillSlot(area.data(), header);
    fillSlot(area.data() + kCVHeaderCopyOffset, header);
    if (faultedCreation(description.path) || !writeFully(fd, area.data(), area.size(), 0) || !syncFd(fd)) {
        cvPostSystemError(kCVErrCannotCreate, errno);
        file->Close(true);
        return false;
    }
    file->size_ = file->pageSize_;
    const uint32_t reserve = description.reservePages > 6 ? description.reservePages : 6;
    if (!file->Extend(reserve)) {
        file->Close(true);
        return false;
    }
    cvPut32(header + kCVHdrFileSize, static_cast<uint32_t>(file->size_));
    cvPut32(header + kCVHdrExtensions, file->extensions_);
    *out = std::move(file);
    return true;
}

bool cvDbFileAttachMirror(CVPosixDbFile* file, const CVDbFileDescription& description, const uint8_t* header) {
    const char* mirror = description.mirrorPath.c_str();
    int fd = ::open(mirror, O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        uint8_t area[kHeaderAreaRead] = {};
        size_t got = 0;
        (void)readFully(fd, area, sizeof area, 0, &got);  // a short area is judged by what was read (got)
        uint8_t copy[kCVHeaderSize];
        bool repair = false;
        struct stat st;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &st) != 0 ||
            cvHeaderAreaSelect(area, got, static_cast<uint64_t>(st.st_size), proofReader(fd), copy, &repair) !=
                0 ||
            !sameCheckpoint(copy, header)) {
            ::close(fd);
            cvSetErrorText2(kCVErrMirrorMismatch, mirror, file->path_.c_str());
            return false;
        }
        // As the main file's open does: both copies hold the main file's header (its in-use mark too), so that a
        // checkpoint may write either.
        if (repair || std::memcmp(copy, header, kCVHeaderSize) != 0) {
            uint8_t sector[kCVHeaderSectorSize];
            fillSlot(sector, header);
            if (!writeFully(fd, sector, sizeof sector, 0) ||
                !writeFully(fd, sector, sizeof sector, kCVHeaderCopyOffset) || !syncFd(fd)) {
                cvReportFileError(kCVStorageWrite, errno, 0, kHeaderAreaRead);
                ::close(fd);
                return false;
            }
        }
        file->mirrorFd_ = fd;
        file->mirrorPath_ = description.mirrorPath;
        file->Unmap();
        return true;
    }
    fd = ::open(mirror, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        cvPostSystemError(kCVErrCannotCreate, errno);
        return false;
    }
    std::vector<uint8_t> block(file->pageSize_);
    for (uint64_t offset = 0; offset < file->size_; offset += file->pageSize_) {
        size_t got = 0;
        // A page that cannot be read would leave the mirror short while it is reported made.
        if (!readFully(file->fd_, block.data(), block.size(), offset, &got)) {
            cvReportFileError(kCVStorageRead, errno == 0 ? EIO : errno, offset, block.size());
            ::close(fd);
            unlink(mirror);
            return false;
        }
        if (!writeFully(fd, block.data(), got, offset)) {
            cvReportFileError(kCVStorageWrite, errno, offset, got);
            ::close(fd);
            unlink(mirror);
            return false;
        }
    }
    if (!syncFd(fd)) {
        cvReportFileError(kCVStorageFlush, errno, 0, 0);
        ::close(fd);
        unlink(mirror);
        return false;
    }
    file->mirrorFd_ = fd;
    file->mirrorPath_ = description.mirrorPath;
    file->Unmap();
    return true;
}

std::string cvTempFileName(const std::string& mainPath, const std::string& tempDir) {
    const size_t slash = mainPath.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : mainPath.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? mainPath : mainPath.substr(slash + 1);
    if (name.size() >= 5 && name[name.size() - 4] == '.' && name[name.size() - 3] != '~') {
        name[name.size() - 3] = '~';
    } else {
        name += '~';
    }
    if (!tempDir.empty()) {
        dir = tempDir;
        if (dir.back() != '/') {
            dir += '/';
        }
    }
    return dir + name;
}

int cvCreateUniqueBeside(const std::string& target, std::string* createdPath) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        uint8_t random[8];
        if (!platform::crypto::fillRandom(random)) {
            errno = EIO;
            return -1;
        }
        char hex[17];
        cvHexEncode(hex, random, sizeof random);
        std::string path = target + "." + hex + ".tmp";
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            *createdPath = path;
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

bool cvSyncDirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = fsync(fd) == 0;
    const int savedErrno = errno;
    ::close(fd);
    errno = savedErrno;
    return synced;
}

bool cvRenameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
#endif
    // link() refuses an existing name, so an unrelated file is never replaced.
    if (link(from.c_str(), to.c_str()) != 0) {
        return false;
    }
    unlink(from.c_str());
    return true;
}
