// The file layer of a database: one object per file (main or temporary) with a table of operations, so
// that tests can put a fault-injecting file in place of the real one.
//
// Operations post their own failures into the current request: -305 with the reasons 19 (read),
// 20 (write), 21 (flush), 22 (extension), 23 (truncation), 24 (size) and the text
// "%d [%s,%u,%u]" (reason + 200000, system error text, offset, length); the current database is marked
// damaged. A failure for want of room (ENOSPC, EDQUOT) is -604 with the same text instead, and marks nothing:
// the file holds what it held, and the failed checkpoint can be made again. Used under the engine mutex, by
// one store at a time.
//
// Crash safety rests on these contracts: WritePage, WritePages and WriteHeader change only the bytes they are given;
// Flush makes every earlier write durable; nothing is durable before its Flush.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CVDbFile {
  public:
    virtual ~CVDbFile() = default;

    // Writes one copy of the header (copy 0 at offset 0, copy 1 at 512) with its check word and the commit
    // proof (cvProofBytes(page size) bytes; null: none, zeros), 512 bytes in all and the runs past them in the
    // copy's extension (cvProofExtensionOffset), to the main file and the mirror.
    [[nodiscard]] virtual bool WriteHeader(int copy, const uint8_t* header, const uint8_t* proof = nullptr) = 0;
    // Reads physical page p (from the mirror when asked; counts a mirror read).
    [[nodiscard]] virtual bool ReadPage(uint32_t physical, uint8_t* buffer, bool fromMirror) = 0;
    // Reads count pages from the physical pages first, first + 1, ... (one buffer each) of the main file, as
    // ReadPage would one by one; a file may make it fewer calls of the system.
    [[nodiscard]] virtual bool ReadPages(uint32_t first, uint8_t* const* buffers, uint32_t count);
    // Writes physical page p to the main file and the mirror.
    [[nodiscard]] virtual bool WritePage(uint32_t physical, const uint8_t* buffer) = 0;
    // Writes count pages to the physical pages first, first + 1, ... (one buffer each), as WritePage would
    // one by one; a file may make it fewer calls of the system. No order among them is promised.
    [[nodiscard]] virtual bool WritePages(uint32_t first, const uint8_t* const* buffers, uint32_t count);
    // Makes the file hold n pages (the header area counts as one) by writing one byte at the new end.
    [[nodiscard]] virtual bool Extend(uint32_t pages) = 0;
    // Flushes the main file and the mirror to stable storage (a no-op when the description says so).
    [[nodiscard]] virtual bool Flush() = 0;
    // Cuts the file (and the mirror) to n pages, the header area counting as one. Only after a durable header
    // no longer names what lies beyond. False, posting nothing, when the file keeps its length.
    [[nodiscard]] virtual bool Truncate(uint32_t pages) = 0;
    // Closes the file, deleting it when asked. Idempotent; the destructor closes without deleting.
    virtual void Close(bool deleteFile) = 0;

    virtual uint64_t Size() const = 0;
    virtual uint32_t Extensions() const = 0;
    virtual uint32_t MirrorReads() const = 0;
    [[nodiscard]] virtual bool HasMirror() const = 0;
    virtual const std::string& Path() const = 0;
    virtual uint32_t PageSize() const = 0;
};

// A file that hands every operation to the file it wraps: a wrapper (the store's write log, the tests' fault
// file) overrides only what it watches or changes.
class CVForwardingDbFile : public CVDbFile {
  public:
    explicit CVForwardingDbFile(std::unique_ptr<CVDbFile> inner) : inner_(std::move(inner)) {}

    [[nodiscard]] bool WriteHeader(int copy, const uint8_t* header, const uint8_t* proof = nullptr) override {
        return inner_->WriteHeader(copy, header, proof);
    }
    [[nodiscard]] bool ReadPage(uint32_t physical, uint8_t* buffer, bool fromMirror) override {
        return inner_->ReadPage(physical, buffer, fromMirror);
    }
    [[nodiscard]] bool WritePage(uint32_t physical, const uint8_t* buffer) override {
        return inner_->WritePage(physical, buffer);
    }
    [[nodiscard]] bool WritePages(uint32_t first, const uint8_t* const* buffers, uint32_t count) override {
        return inner_->WritePages(first, buffers, count);
    }
    [[nodiscard]] bool Extend(uint32_t pages) override { return inner_->Extend(pages); }
    [[nodiscard]] bool Flush() override { return inner_->Flush(); }
    [[nodiscard]] bool Truncate(uint32_t pages) override { return inner_->Truncate(pages); }
    void Close(bool deleteFile) override { inner_->Close(deleteFile); }
    uint64_t Size() const override { return inner_->Size(); }
    uint32_t Extensions() const override { return inner_->Extensions(); }
    uint32_t MirrorReads() const override { return inner_->MirrorReads(); }
    [[nodiscard]] bool HasMirror() const override { return inner_->HasMirror(); }
    const std::string& Path() const override { return inner_->Path(); }
    uint32_t PageSize() const override { return inner_->PageSize(); }

  protected:
    CVDbFile* inner() const { return inner_.get(); }

  private:
    std::unique_ptr<CVDbFile> inner_;
};

// How a store opens its files.
struct CVDbFileDescription {
    std::string path;
    std::string mirrorPath;  // empty: none
    bool flushToStorage = true;
    uint32_t reservePages = 0;  // extend to at least this many pages at open and creation
    bool readOnly = false;      // open: opened for reading, its bytes left as they are (no repair, cut or extension)
};

// Test hook: wraps every file a store opens or creates (null: none).
using CVDbFileWrapper = std::function<std::unique_ptr<CVDbFile>(std::unique_ptr<CVDbFile>)>;

// Test hook: asked by each creation of a file (a new database, a temporary file, a mirror's copy) with its path;
// a non-zero answer is the system error its first write fails with, as on a full file system (null: none). The
// wrapper above cannot reach these writes: they come before the file is wrapped.
using CVDbFileCreateFault = std::function<int(const std::string& path)>;
void cvDbFileSetTestCreateFault(CVDbFileCreateFault fault);

// The real file. fd() is for the fault-injecting test file only.
//
// Pages of the main file are read from a read-only shared mapping of it, made at the first read and kept
// until the file closes: a page that the operating system holds already costs a copy and no system call
// (most of the time of a walk that misses the page cache goes into those calls). The mapping reserves the
// largest file the format allows, so the file grows under it; only bytes below Size() are read from it,
// which the file holds under its exclusive lock. A file with a mirror is read as before, so that a failed
// read of the main file is still a reported error that the mirror answers; so is any file whose mapping
// cannot be made. The mapping's pages count in the process's resident size, and the kernel maps a page's
// neighbours with it: once the reads through it may have mapped kCVMappedReadBytes of a file larger than that,
// the mapping goes and the file is read through its descriptor until it closes, so that a walk or a commit over
// a large file holds no more memory than the page cache and that bound (dropping the mapped pages and mapping
// them again instead made an import with indexes three times slower than reading).
class CVPosixDbFile : public CVDbFile {
  public:
    ~CVPosixDbFile() override;
    [[nodiscard]] bool WriteHeader(int copy, const uint8_t* header, const uint8_t* proof = nullptr) override;
    [[nodiscard]] bool ReadPage(uint32_t physical, uint8_t* buffer, bool fromMirror) override;
    // One vectored read for up to IOV_MAX pages once the file is read through its descriptor.
    [[nodiscard]] bool ReadPages(uint32_t first, uint8_t* const* buffers, uint32_t count) override;
    [[nodiscard]] bool WritePage(uint32_t physical, const uint8_t* buffer) override;
    // One vectored write per file (main, mirror) for up to IOV_MAX pages.
    [[nodiscard]] bool WritePages(uint32_t first, const uint8_t* const* buffers, uint32_t count) override;
    [[nodiscard]] bool Extend(uint32_t pages) override;
    [[nodiscard]] bool Flush() override;
    [[nodiscard]] bool Truncate(uint32_t pages) override;
    void Close(bool deleteFile) override;
    uint64_t Size() const override { return size_; }
    uint32_t Extensions() const override { return extensions_; }
    uint32_t MirrorReads() const override { return mirrorReads_; }
    [[nodiscard]] bool HasMirror() const override { return mirrorFd_ >= 0; }
    const std::string& Path() const override { return path_; }
    uint32_t PageSize() const override { return pageSize_; }
    [[nodiscard]] int fd() const { return fd_; }

    // Renames the file to newPath unless something already has that name (then false, errno EEXIST).
    [[nodiscard]] bool Publish(const std::string& newPath);

  private:
    friend bool cvDbFileOpen(const CVDbFileDescription&, uint8_t*, std::unique_ptr<CVPosixDbFile>*);
    friend bool cvDbFileCreate(const CVDbFileDescription&, uint8_t*, bool, std::unique_ptr<CVPosixDbFile>*);
    friend bool cvDbFileAttachMirror(CVPosixDbFile*, const CVDbFileDescription&, const uint8_t*);
    [[nodiscard]] bool WriteAt(int fd, const void* data, size_t length, uint64_t offset);
    // The mapping of the main file, made on first use; null when reads go through the file descriptor.
    const uint8_t* Mapping();
    void Unmap();

    std::string path_;
    std::string mirrorPath_;
    int fd_ = -1;
    int mirrorFd_ = -1;
    uint64_t size_ = 0;
    uint32_t pageSize_ = 0;
    uint32_t extensions_ = 0;
    uint32_t mirrorReads_ = 0;
    bool flush_ = true;
    void* map_ = nullptr;  // the mapping's start (kept for munmap)
    uint64_t mapped_ = 0;  // bytes the reads through the mapping may have made resident
    bool mapTried_ = false;  // a mapping was made or could not be: not tried again while the file is open
};

// What the reads through a file's mapping may make resident before the file is read through its descriptor.
constexpr uint64_t kCVMappedReadBytes = uint64_t{16} << 20;

// Opens an existing file read-write under an exclusive non-blocking lock and checks its header (taking the
// valid copy of the two; unless both copies hold the same header without a proof, both are rewritten with it,
// marked in use: kCVFormatMinorInUse). header gets the 316 bytes. Errors:
// -954 missing, -82 other open failure, -816 locked, -1004/-1005/-934/-1006 header, -305 reason 23 when a
// longer file cannot be cut back to its recorded size.
[[nodiscard]] bool cvDbFileOpen(const CVDbFileDescription& description, uint8_t* header, std::unique_ptr<CVPosixDbFile>* out);
// Creates the file (mode 0600, exclusively unless overwrite), locks it, writes the header page (both
// copies), flushes and extends to max(6, reserve) pages. On failure (-645) nothing is left behind.
[[nodiscard]] bool cvDbFileCreate(const CVDbFileDescription& description, uint8_t* header, bool overwrite,
                    std::unique_ptr<CVPosixDbFile>* out);
// Opens or creates the mirror of an open main file (checksum level 2): it must carry the same header CRC and
// checkpoint count (else -1138); a missing mirror is made by copying the main file.
[[nodiscard]] bool cvDbFileAttachMirror(CVPosixDbFile* file, const CVDbFileDescription& description, const uint8_t* header);

// Reads physical page p (of pageSize bytes) of the file whose header area is judged; false when it cannot be
// read whole.
using CVProofPageReader = std::function<bool(uint32_t physical, uint32_t pageSize, uint8_t* buffer)>;
// Picks the header of a header area read from a file of fileSize bytes: of the valid copies, the one with the
// most checkpoints (copy 0 when even) whose proof, if it has one, holds: every page it names lies within the
// size its header records and within the file, and the pages read back give its sum. 0 with the copy in
// header; else -1006 when a valid copy's proof failed, or the code of the first copy's failure. *repair is
// set unless both copies hold the same header without a proof (both must be rewritten so: a header taken on
// its proof is durable only once its pages are flushed again).
[[nodiscard]] int32_t cvHeaderAreaSelect(const uint8_t* area, size_t available, uint64_t fileSize,
                                         const CVProofPageReader& readPage, uint8_t* header, bool* repair);

// Name of the temporary file beside the main file: data.cvl -> data.~vl, db -> db~ (in tempDir when given).
std::string cvTempFileName(const std::string& mainPath, const std::string& tempDir);
// A new, exclusively created, owner-only file beside target ("<target>.<random>.tmp"), or -1 with errno.
[[nodiscard]] int cvCreateUniqueBeside(const std::string& target, std::string* createdPath);
// Renames from to to unless to exists (then false with errno EEXIST); never replaces a file.
[[nodiscard]] bool cvRenameNoReplace(const std::string& from, const std::string& to);
// Makes a rename or creation in the folder that holds path durable (fsync of the folder). False with errno when
// the folder cannot be opened or flushed: the new name may then not survive a power loss.
[[nodiscard]] bool cvSyncDirectoryOf(const std::string& path);

// The flushes to stable storage that this process's database files have made (a file and its mirror count one
// each), for benchmarks that report what a commit costs.
uint64_t cvDbFileFlushCount();

// Posts -305 with reason and the system error text of errnum, offset and length; marks damaged (for ENOSPC and
// EDQUOT: -604, nothing marked; for EACCES, EPERM and EROFS: -603, the database stopped as for damage until it is
// opened again, since what was written is not known, but its file not called damaged).
void cvReportFileError(int reason, int errnum, uint64_t offset, uint64_t length);

// The engine's code for a file operation that the system refused with errnum: -604 for want of room (ENOSPC,
// EDQUOT), -603 for refused access (EACCES, EPERM, EROFS), otherwise `code`. Callers decide by it, never by the text.
int32_t cvFileErrorCode(int errnum, int32_t code);
// The system's text of errnum in the C locale's words, whatever the process's locale: error texts are read by
// programs and stored in logs. The text is static or in buffer.
const char* cvSystemErrorText(int errnum, char* buffer, size_t size);
// Posts cvFileErrorCode(errnum, code) with cvSystemErrorText(errnum) as its parameter.
void cvPostSystemError(int32_t code, int errnum);
