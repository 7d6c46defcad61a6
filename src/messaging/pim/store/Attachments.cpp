/*
 * Keeps the attachments of store items: a row per attachment in the table "attachments" and, for
 * stored content, an enciphered file at Attachments/type/id.att under Caches. Storing content
 * looks up the row by display name, enciphers the source file under a new IV, puts the file in
 * place, then records the IV and finally the stored status; reading checks that status and goes
 * the same way back. The row decides what a file means, so the order of row and file changes
 * matters throughout. The cached statements are shared state guarded by the store lock, which some
 * functions take themselves and the delete and clean functions expect to be held already.
 */
#include "messaging/pim/store/Attachments.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <new>
#include <string>
#include <system_error>

#include "messaging/common/Assert.h"
#include "messaging/common/CriticalSection.h"
#include "messaging/common/DataVaultBridge.h"
#include "messaging/common/KeyVault.h"
#include "messaging/common/Paths.h"
#include "messaging/common/StreamCipher.h"
#include "messaging/pim/store/EmailItems.h"
#include "messaging/pim/store/MessageStore.h"
#include "messaging/pim/store/SqlHelpers.h"
#include "messaging/pim/store/StoreReport.h"
#include "platform/crypto/Random.h"

namespace fs = std::filesystem;

namespace {

// Folders are open to owner and group, files to the owner alone; the process umask can take
// further bits away.
constexpr mode_t kFolderMode = 0770;
constexpr mode_t kFileMode = 0600;
constexpr size_t kChunkBytes = 4096;  // the source file is read in pieces of this size
constexpr const char* kAttachmentsFolder = "/Attachments";
constexpr const char* kAttachmentExtension = "att";
constexpr const char* kTempSuffix = ".tmp";  // a file being written, renamed over the attachment file when whole

// One slot per SQL text, null until first prepared. They are used only under the store lock, since
// a statement holds its bindings and cursor between calls and two threads would disturb each
// other's.
sqlite3_stmt* g_pFindAttachmentStatement = nullptr;
sqlite3_stmt* g_pSetAttachmentStatusStatement = nullptr;
sqlite3_stmt* g_pInsertFilteredAttachmentStatement = nullptr;
sqlite3_stmt* g_pGetRequestedAttachmentsStatement = nullptr;
sqlite3_stmt* g_pGetStoredAttachmentsStatement = nullptr;
sqlite3_stmt* g_pDeleteItemAttachmentsStatement = nullptr;
sqlite3_stmt* g_pSetAttachmentFileIvStatement = nullptr;
sqlite3_stmt* g_pClearStoredAttachmentStatement = nullptr;
sqlite3_stmt* g_pReadAttachmentFileStatement = nullptr;

// Called ahead of each cached prepare in this file, so that the finalizer is known before there is
// anything to finalize.
void registerAttachmentFinalizer() {
    RegisterStoreStatementFinalizerOnce<&FinalizeAttachmentStatements>();
}

// For the functions that neither take the lock nor open the database: their callers must have done
// both.
void assertAttachmentsLocked() {
    QDAssertFunc(DbCriticalSection().lockCount() > 0);
}

// A file descriptor closed on every way out.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { close(); }
    // A reference, so that GetBytesFromFile can put the descriptor it opens straight into this
    // owner.
    int& get() { return fd_; }
    // Returns the result of ::close, because a write error can first show up there. Setting fd_ to
    // -1 makes a second call, such as the destructor's, do nothing and return 0.
    int close() {
        int rc = fd_ >= 0 ? ::close(fd_) : 0;
        fd_ = -1;
        return rc;
    }

  private:
    int fd_ = -1;
};

// Key bytes, wiped and freed.
class AttachmentKey {
  public:
    AttachmentKey() = default;
    AttachmentKey(const AttachmentKey&) = delete;
    AttachmentKey& operator=(const AttachmentKey&) = delete;
    ~AttachmentKey() { release(); }
    // May be called early and more than once: the pointer and length are cleared, so the
    // destructor then finds nothing to do.
    void release() {
        if (data_ != nullptr) {
            // OPENSSL_cleanse is used because a plain memset just before free may be optimized
            // away.
            OPENSSL_cleanse(data_, length_);
            std::free(data_);
        }
        data_ = nullptr;
        length_ = 0;
    }
    // Freed with std::free, so whatever fills it must hand over malloc memory. Both members are
    // open for fetchKey to pass their addresses.
    UI8* data_ = nullptr;
    UI32 length_ = 0;
};

// The store's key: "DbKey" of the messaging data vault, or without that vault the default key vault's key.
ETINT32 fetchKey(AttachmentKey& key) {
    // Expects an empty key, since the vault calls overwrite the pointer without freeing an earlier
    // one.
    int32_t length = 0;
    const int32_t rc = dataVaultGetValue(dataVaultMessagingVaultName(), kDbKeyItemName, &key.data_, &length);
    // A negative length becomes 0 and so fails the check below, instead of turning into a huge
    // unsigned value.
    key.length_ = length > 0 ? static_cast<UI32>(length) : 0;
    if (rc == kDataVaultSuccess && key.data_ != nullptr && key.length_ > 0)
        return kStoreSuccess;
    key.release();
    // Only a missing vault leads to the default key vault. A vault that is there but gives an
    // error or an empty value ends with kStoreNoKey, so content is not enciphered under a
    // different key because of a failed lookup.
    if (rc != kDataVaultVaultMissing)
        return kStoreNoKey;
    if (!keyVaultGetKey(keyVaultDefaultId(), &key.data_, &key.length_) || key.data_ == nullptr || key.length_ == 0) {
        key.release();
        return kStoreNoKey;
    }
    return kStoreSuccess;
}

// A cipher context keyed from the store key and started from the file's IV (zero for files without one).
ETINT32 startCipher(StreamCipherContext& context, const AttachmentKey& key, const UI8* iv) {
    if (StreamCipherInit(&context, key.data_, key.length_) != 0)
        return kStoreFailure;
    // Must come after StreamCipherInit, which sets up the context, and before the first byte is
    // processed. The caller's iv must hold kAttachmentFileIvBytes bytes.
    if (iv != nullptr)
        std::memcpy(context.feedback.data(), iv, kAttachmentFileIvBytes);
    return kStoreSuccess;
}

// Reads exactly count bytes or fails. The file is opened when *descriptor is negative and stays
// open for the caller to close, so repeated calls with the same descriptor go on where the last
// one stopped; path matters only for the first call and the log.
ETINT32 GetBytesFromFile(int* descriptor, const char* path, UI8* buffer, ETINT32 count) {
    if (*descriptor < 0) {
        *descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
        if (*descriptor < 0) {
            ClientLogPrintf(kClientLogStoreMask, "GetBytesFromFile: Unable to open file %s", path);
            return kStoreFailure;
        }
    }
    ETINT32 done = 0;
    while (done < count) {
        // One read may return fewer bytes than asked for, so the loop continues from done. An
        // interrupted read is repeated; end of file or an error ends the loop and, with bytes
        // still missing, becomes a failure.
        const ssize_t n = ::read(*descriptor, buffer + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<ETINT32>(n);
    }
    if (done < count) {
        ClientLogPrintf(kClientLogStoreMask, "GetBytesFromFile: file %s has size %d. only managed to read %d", path,
                        count, done);
        return kStoreFailure;
    }
    return kStoreSuccess;
}

// Writes the bytes to `path` (made 0600, emptied when present) and flushes them to the disk.
ETINT32 WriteBytesToFile(const char* path, const UI8* data, ETINT32 length) {
    FileDescriptor fd;
    fd.get() = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kFileMode);
    if (fd.get() < 0) {
        ClientLogPrintf(kClientLogStoreMask, "WriteBytesToFile: Unable to open file %s for writing", path);
        return kStoreFailure;
    }
    ETINT32 done = 0;
    while (done < length) {
        // A write may also take only part of the data: with 10000 bytes to write and 6000 taken,
        // the next round writes the remaining 4000 from offset 6000.
        const ssize_t n = ::write(fd.get(), data + done, static_cast<size_t>(length - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<ETINT32>(n);
    }
    // The flush is tried only when every byte was written, but the close happens in either case.
    // All three results must be good, since the caller renames this file over the old one on the
    // strength of a 0.
    const bool flushed = done == length && ::fsync(fd.get()) == 0;
    const bool closed = fd.close() == 0;
    if (done < length || !flushed || !closed) {
        ClientLogPrintf(kClientLogStoreMask,
                        "WriteBytesToFile: failed to write %d bytes to file %s. only managed to write %d", length, path,
                        done);
        return kStoreFailure;
    }
    return kStoreSuccess;
}

// The path of the attachment file as a std::string ("" when the Caches folder cannot be had).
std::string attachmentPath(ETINT32 dsType, ETINT32 attachmentId) {
    // The name builder also creates missing folders, so even looking up a path for reading or
    // deleting can make them. Its malloc copy is freed here once the string holds the text.
    char* path = nullptr;
    if (GetAttachmentFileName(dsType, attachmentId, kAttachmentExtension, &path) != kStoreSuccess || path == nullptr)
        return {};
    std::string copy = path;
    std::free(path);
    return copy;
}

// Writes the enciphered content beside the attachment file first, so that the old file stays whole until the new
// one is on the disk. The row is told the new IV (and status 3) by the caller afterwards.
ETINT32 WriteAttachmentFile(ETINT32 dsType, ETINT32 attachmentId, const UI8* data, ETINT32 length,
                            std::string& finalPath, std::string& tempPath) {
    finalPath = attachmentPath(dsType, attachmentId);
    if (finalPath.empty())
        return kStoreFailure;
    // The temporary name lies in the same folder, for example 12.att.tmp beside 12.att, so the
    // later rename stays within one file system and can replace the old file in one step.
    tempPath = finalPath + kTempSuffix;
    ETINT32 rc = WriteBytesToFile(tempPath.c_str(), data, length);
    // A partly written temporary file is removed at once. After success it is left in place, and
    // the caller must rename or remove it; both paths are handed back for that.
    if (rc != kStoreSuccess)
        ::unlink(tempPath.c_str());
    return rc;
}

// One statement with integer parameters and the outcome "done" (the cached-statement pattern). 0 or -1.
ETINT32 runIntStatement(sqlite3_stmt*& slot, const char* sql, std::initializer_list<ETINT32> values, const char* name) {
    // The caller holds the store lock and has opened the database. Success means that the
    // statement ran, not that a row matched: an UPDATE for an unknown id also gives 0.
    int rc = PrepareCached(slot, sql);
    if (rc != SQLITE_OK) {
        ClientLogPrintf(kClientLogStoreMask, "%s sqlite3_prepare_v2 unexpected db error %d with message '%s'", name, rc,
                        StoreErrorMessage());
        return kStoreFailure;
    }
    // SQLite parameters count from 1, so the values must be listed in the order of the question
    // marks: {status, attachmentId} binds status to 1 and the id to 2.
    int index = 1;
    for (ETINT32 value : values) {
        if (SqlBindInt(slot, index++, value) != kStoreSuccess) {
            ClientLogPrintf(kClientLogStoreMask, "%s bind unexpected db error %d and message '%s'", name, -1,
                            StoreErrorMessage());
            // After a failed bind or step the cached statement is dropped instead of being kept
            // for the next call.
            DropCached(slot);
            return kStoreFailure;
        }
    }
    rc = sqlite3_step(slot);
    if (rc != SQLITE_DONE) {
        ClientLogPrintf(kClientLogStoreMask, "%s step unexpected db error %d and message '%s'", name, rc,
                        StoreErrorMessage());
        DropCached(slot);
        return kStoreFailure;
    }
    sqlite3_reset(slot);
    return kStoreSuccess;
}

// Records the IV of the file just written (before its status says it is there).
ETINT32 setFileIv(ETINT32 attachmentId, const UI8* iv) {
    csLock lock(&DbCriticalSection(), "SetAttachmentFileIv");
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    registerAttachmentFinalizer();
    const char* name = "SetAttachmentFileIv";
    int rc = PrepareCached(g_pSetAttachmentFileIvStatement, "UPDATE attachments SET FileIv = ? WHERE Id = ?");
    if (rc != SQLITE_OK) {
        ClientLogPrintf(kClientLogStoreMask, "%s sqlite3_prepare_v2 unexpected db error %d with message '%s'", name, rc,
                        StoreErrorMessage());
        return kStoreFailure;
    }
    // A null iv goes with length 0 and stands for an attachment without content.
    // ReadAttachmentContent accepts either NULL or a blob of exactly kAttachmentFileIvBytes in
    // this column.
    if (SqlBindBlob(g_pSetAttachmentFileIvStatement, 1, iv, iv != nullptr ? kAttachmentFileIvBytes : 0) !=
            kStoreSuccess ||
        SqlBindInt(g_pSetAttachmentFileIvStatement, 2, attachmentId) != kStoreSuccess) {
        ClientLogPrintf(kClientLogStoreMask, "%s bind unexpected db error %d and message '%s'", name, -1,
                        StoreErrorMessage());
        DropCached(g_pSetAttachmentFileIvStatement);
        return kStoreFailure;
    }
    rc = sqlite3_step(g_pSetAttachmentFileIvStatement);
    if (rc != SQLITE_DONE) {
        ClientLogPrintf(kClientLogStoreMask, "%s step unexpected db error %d and message '%s'", name, rc,
                        StoreErrorMessage());
        DropCached(g_pSetAttachmentFileIvStatement);
        return kStoreFailure;
    }
    sqlite3_reset(g_pSetAttachmentFileIvStatement);
    return kStoreSuccess;
}

// Before a stored attachment's file is replaced, its row stops claiming the old content: a crash between the
// replacement and the new IV then leaves "storing failed" instead of a file that deciphers to garbage.
ETINT32 forgetStoredContent(ETINT32 attachmentId) {
    csLock lock(&DbCriticalSection(), "ForgetStoredAttachment");
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    registerAttachmentFinalizer();
    // The status condition limits the change to rows that claim stored content. A row in another
    // state keeps its status, matches nothing here and still gives 0.
    return runIntStatement(g_pClearStoredAttachmentStatement,
                           "UPDATE attachments SET AttachmentStatus = 0, FileIv = NULL WHERE Id = ? AND "
                           "AttachmentStatus = 3",
                           {attachmentId}, "ForgetStoredAttachment");
}

// The match is exact, including case. 0 means an unknown or null name, which CleanAttachements
// refuses.
ETINT32 folderType(const char* folder) {
    if (folder == nullptr)
        return 0;
    if (std::strcmp(folder, "Outbox") == 0)
        return kOutboxType;
    if (std::strcmp(folder, "Inbox") == 0)
        return kInboxType;
    if (std::strcmp(folder, "Sent Mail") == 0)
        return kSentMailType;
    return 0;
}

// The "Attachments" folder under Caches, or "" (asserted) when Caches cannot be had.
std::string attachmentsRoot() {
    ECString caches;
    ETINT32 iRet = GetCachesDirectory(caches);
    if (!QDAssertFunc(iRet == RETCODE_Success))
        return {};
    return std::string(caches.GetString()) + kAttachmentsFolder;
}

}  // namespace

// Builds root/type/id.extension and creates the two folders on the way: type 5, id 12 and "att"
// give Attachments/5/12.att under Caches. The file itself need not exist. On success the caller
// owns *path and frees it with free; on failure *path is not touched.
ETINT32 GetAttachmentFileName(ETINT32 dsType, ETINT32 attachmentId, const char* extension, char** path) {
    if (path == nullptr)
        return kStoreFailure;
    std::string result = attachmentsRoot();
    if (result.empty())
        return kStoreFailure;
    struct stat status {};
    // mkdir makes one level at a time, so the Attachments folder has to come before the type
    // folder inside it.
    if (::stat(result.c_str(), &status) != 0)
        ::mkdir(result.c_str(), kFolderMode);
    char piece[100] = {};
    std::snprintf(piece, sizeof piece, "%d", dsType);
    result += "/";
    result += piece;
    if (::stat(result.c_str(), &status) != 0)
        ::mkdir(result.c_str(), kFolderMode);
    std::snprintf(piece, sizeof piece, "%d.%s", attachmentId, LogText(extension));
    result += "/";
    result += piece;
    // One byte more than size() for the terminating zero, which the copy below takes along.
    char* copy = static_cast<char*>(std::malloc(result.size() + 1));
    if (copy == nullptr)
        return kStoreNoMemory;
    std::memcpy(copy, result.c_str(), result.size() + 1);
    *path = copy;
    return kStoreSuccess;
}

// Stores the content of fileName for a row that already exists; it does not create one. A name
// without a row gives success with *attachmentId 0, so callers must look at the id to tell whether
// anything was stored. It takes no lock itself: each database helper does so for its own step, and
// reading, enciphering and writing the file run outside those locks.
ETINT32 InsertAttachmentIntoDb(ETINT32 itemRowId, ETINT32 dsType, const char* fileName, const char* displayName,
                               ETINT32* attachmentId) {
    ClientLogPrintf(kClientLogStoreMask, "InsertAttachmentIntoDb, file =%s, display name =%s", LogText(fileName),
                    LogText(displayName));
    if (!QDAssertFunc(attachmentId != NULL && fileName != NULL))
        return kStoreFailure;
    ETINT32 rc = FindAttachmentByName(dsType, itemRowId, displayName, attachmentId);
    if (rc != kStoreSuccess)
        return rc;
    if (*attachmentId == 0) {
        ClientLogPrintf(kClientLogStoreMask, "Attachment %s not found in the database. Skipping.",
                        LogText(displayName));
        return kStoreSuccess;
    }
    UI32 fileSize = 0;
    // The size taken here fixes how much is read. If the file is shorter by the time it is read,
    // GetBytesFromFile fails and the old attachment is still untouched.
    if (EGetFileSize(fileName, &fileSize) != 0)
        return kStoreFailure;
    // The file's length becomes a signed length below: a file that does not fit is refused.
    if (fileSize > static_cast<UI32>(INT32_MAX)) {
        ClientLogPrintf(kClientLogStoreMask, "Unable to allocate %d bytes for attachment %s.", -1,
                        LogText(displayName));
        return kStoreNoMemory;
    }
    const auto size = static_cast<ETINT32>(fileSize);
    // Holds the whole enciphered content, which is as long as the source.
    std::vector<UI8> buffer;
    try {
        buffer.resize(fileSize);
    } catch (const std::bad_alloc&) {
        ClientLogPrintf(kClientLogStoreMask, "Unable to allocate %d bytes for attachment %s.", size,
                        LogText(displayName));
        return kStoreNoMemory;
    }

    // One store key serves all the files, so each write draws a new IV; otherwise two files would
    // start from the same cipher state.
    std::array<UI8, kAttachmentFileIvBytes> iv{};
    {
        AttachmentKey key;
        if (fetchKey(key) != kStoreSuccess)
            return kStoreNoKey;
        if (!platform::crypto::fillRandom(iv))
            return kStoreFailure;
        StreamCipherContext context;
        if (startCipher(context, key, iv.data()) != kStoreSuccess)
            return kStoreFailure;
        // The context is keyed by now, so the raw key is wiped before the file work starts instead
        // of at the end of the block.
        key.release();
        std::array<UI8, kChunkBytes> work{};
        FileDescriptor source;
        ETINT32 position = 0;
        bool readFailed = false;
        // The same context serves every chunk, so the content is enciphered as one run. A source
        // of 10000 bytes is taken as 4096, 4096 and 1808 bytes at positions 0, 4096 and 8192. For
        // an empty source the loop does not run and the file is not opened.
        while (position < size) {
            const ETINT32 chunk = std::min<ETINT32>(static_cast<ETINT32>(kChunkBytes), size - position);
            if (GetBytesFromFile(&source.get(), fileName, work.data(), chunk) != kStoreSuccess ||
                StreamCipherEncrypt(&context, work.data(), static_cast<UI32>(chunk), buffer.data() + position) != 0) {
                // Leaves the loop instead of returning, so that the plain bytes in work are wiped
                // on the failure path too.
                readFailed = true;
                break;
            }
            position += chunk;
        }
        OPENSSL_cleanse(work.data(), work.size());
        if (readFailed)
            return kStoreFailure;
    }

    // From here the order protects the old content: the new file is complete under its temporary
    // name, the row gives up its stored status, the rename swaps the files, then the IV is
    // recorded. A failure before forgetStoredContent leaves the earlier attachment readable.
    if (size > 0) {
        std::string finalPath;
        std::string tempPath;
        rc = WriteAttachmentFile(dsType, *attachmentId, buffer.data(), size, finalPath, tempPath);
        if (rc != kStoreSuccess)
            return rc;
        ClientLogPrintf(kClientLogStoreMask, "InsertAttachmentIntoDb, wrote %s", tempPath.c_str());
        rc = forgetStoredContent(*attachmentId);
        // rename replaces an existing target in one step, so the final path holds either the old
        // file or the new one, not a mixture.
        if (rc == kStoreSuccess && std::rename(tempPath.c_str(), finalPath.c_str()) != 0) {
            ClientLogPrintf(kClientLogStoreMask, "WriteBytesToFile: Unable to open file %s for writing",
                            finalPath.c_str());
            rc = kStoreFailure;
        }
        if (rc == kStoreSuccess) {
            ClientLogPrintf(kClientLogStoreMask, "InsertAttachmentIntoDb, file %s in place", finalPath.c_str());
            rc = setFileIv(*attachmentId, iv.data());
        }
        if (rc == kStoreSuccess)
            ClientLogPrintf(kClientLogStoreMask, "InsertAttachmentIntoDb, IV of attachment %d recorded", *attachmentId);
        // Covers failures on both sides of the rename. Once the rename has succeeded the temporary
        // name no longer exists, and the unlink has nothing to remove.
        if (rc != kStoreSuccess) {
            ::unlink(tempPath.c_str());
            return rc;
        }
    } else {
        // No content, no file: a replaced file must not outlive its content.
        rc = forgetStoredContent(*attachmentId);
        if (rc == kStoreSuccess) {
            const std::string finalPath = attachmentPath(dsType, *attachmentId);
            if (!finalPath.empty())
                ::unlink(finalPath.c_str());
            // Clearing the IV is what lets ReadAttachmentContent take the absent file for empty
            // content instead of an error.
            rc = setFileIv(*attachmentId, nullptr);
        }
        if (rc != kStoreSuccess)
            return rc;
    }
    // Comes last because ReadAttachmentContent refuses rows without this status: the attachment
    // becomes readable only when file and IV belong together.
    rc = SetAttachmentStatus(*attachmentId, kAttachmentStored);
    ClientLogPrintf(kClientLogStoreMask, "InsertAttachmentIntoDb, returning %d", rc);
    return rc;
}

// Success with *attachmentId 0 means that no row matched, while an error leaves *attachmentId as
// it was. If several rows match, the first one the query gives is taken.
ETINT32 FindAttachmentByName(ETINT32 dsType, ETINT32 itemRowId, const char* displayName, ETINT32* attachmentId) {
    csLock lock(&DbCriticalSection(), "FindAttachmentByName");
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    registerAttachmentFinalizer();
    ClientLogPrintf(kClientLogStoreMask, "FindAttachmentByName, row=%d, name=%s", itemRowId, LogText(displayName));
    if (!QDAssertFunc(attachmentId != NULL))
        return kStoreFailure;
    int rc = PrepareCached(g_pFindAttachmentStatement,
                           "SELECT Id FROM attachments WHERE ItemRowId = ? AND DSType = ? AND DisplayName = ?");
    if (rc != SQLITE_OK) {
        ClientLogPrintf(kClientLogStoreMask,
                        "FindAttachmentByName sqlite3_prepare_v2 unexpected db error %d with message '%s'", rc,
                        StoreErrorMessage());
        return kStoreFailure;
    }
    sqlite3_stmt* statement = g_pFindAttachmentStatement;
    if (SqlBindInt(statement, 1, itemRowId) != kStoreSuccess || SqlBindInt(statement, 2, dsType) != kStoreSuccess ||
        SqlBindText(statement, 3, displayName) != kStoreSuccess) {
        ClientLogPrintf(kClientLogStoreMask, "FindAttachmentByName bind unexpected db error %d with message '%s'", -1,
                        StoreErrorMessage());
        // The drop goes through the global slot, not the local copy; the local pointer must not be
        // used after it.
        DropCached(g_pFindAttachmentStatement);
        return kStoreFailure;
    }
    rc = sqlite3_step(statement);
    ETINT32 found = 0;
    if (rc == SQLITE_ROW) {
        found = sqlite3_column_int(statement, 0);
    } else if (rc != SQLITE_DONE) {
        ClientLogPrintf(kClientLogStoreMask, "FindAttachmentByName step unexpected db error %d with message '%s'", rc,
                        StoreErrorMessage());
        DropCached(g_pFindAttachmentStatement);
        return kStoreFailure;
    }
    // The SELECT was stepped only once, so it may still be on a row. The reset ends it, which also
    // lets go of its read on the database. The id was copied out before.
    sqlite3_reset(statement);
    *attachmentId = found;
    ClientLogPrintf(kClientLogStoreMask, "FindAttachmentByName, row=%d, returning %d", found, 0);
    return kStoreSuccess;
}

ETINT32 SetAttachmentStatus(ETINT32 attachmentId, ETINT32 status) {
    csLock lock(&DbCriticalSection(), "SetAttachmentStatus");
    char line[255] = {};
    std::snprintf(line, sizeof line, "Setting attachment status %d for attachment %d", status, attachmentId);
    MLogCString(line);
    ClientLogPrintf(kClientLogStoreMask, "SetAttachmentStatus");
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    registerAttachmentFinalizer();
    // Changes the status alone and does not look at file or IV, so a caller that sets
    // kAttachmentStored must have put both in place first.
    const ETINT32 rc =
        runIntStatement(g_pSetAttachmentStatusStatement, "UPDATE attachments SET AttachmentStatus = ? WHERE Id = ?",
                        {status, attachmentId}, "SetAttachmentStatus");
    ClientLogPrintf(kClientLogStoreMask, "SetAttachmentStatus, returning %d", rc);
    return rc;
}

// Adds a row for an attachment known by name and size only: no file is written and no status value
// is given. InsertAttachmentIntoDb can later find the row by its display name and store the
// content.
ETINT32 InsertFilteredAttachmentIntoDb(ETINT32 emailRowId, ETINT32 dsType, const char* displayName, ETINT32 size) {
    csLock lock(&DbCriticalSection(), "InsertFilteredAttachmentIntoDb");
    ClientLogPrintf(kClientLogStoreMask, "InsertFilteredAttachmentIntoDb, datastore = %d, display name = %s, size = %d",
                    dsType, LogText(displayName), size);
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    registerAttachmentFinalizer();
    // These copies serve the assertions only; the binds further down use the parameters.
    const ETINT32 lEmailRowId = emailRowId;
    const ETINT32 lDsType = dsType;
    const char* pcDispFileName = displayName;
    const ETINT32 lSize = size;
    bool valid = QDAssertFunc(lEmailRowId > 0);
    // The assertion stands to the left of "&& valid", so every check runs and reports even after
    // an earlier one has failed.
    valid = QDAssertFunc(lDsType > 0) && valid;
    // The expression's text is what the assertion reports.
    // clang-format off
    valid = QDAssertFunc(pcDispFileName != NULL && strlen( pcDispFileName ) > 0) && valid;
    // clang-format on
    valid = QDAssertFunc(lSize > 0) && valid;
    if (!valid)
        return kStoreFailure;
    const char* name = "InsertFilteredAttachmentIntoDb";
    int rc = PrepareCached(g_pInsertFilteredAttachmentStatement,
                           "INSERT INTO attachments(ItemRowId, AttachmentStatus, DisplayName, AttachmentSize, DSType) "
                           "VALUES (?, ?, ?, ?, ?)");
    if (rc != SQLITE_OK) {
        ClientLogPrintf(kClientLogStoreMask, "%s sqlite3_prepare_v2 unexpected db error %d with message '%s'", name, rc,
                        StoreErrorMessage());
        return kStoreFailure;
    }
    sqlite3_stmt* statement = g_pInsertFilteredAttachmentStatement;
    if (SqlBindInt(statement, 1, emailRowId) != kStoreSuccess || SqlBindText(statement, 2, nullptr) != kStoreSuccess ||
        SqlBindText(statement, 3, displayName) != kStoreSuccess || SqlBindLong(statement, 4, size) != kStoreSuccess ||
        SqlBindInt(statement, 5, dsType) != kStoreSuccess) {
        ClientLogPrintf(kClientLogStoreMask, "%s bind unexpected db error %d and message '%s'", name, -1,
                        StoreErrorMessage());
        DropCached(g_pInsertFilteredAttachmentStatement);
        return kStoreFailure;
    }
    rc = sqlite3_step(statement);
    if (rc != SQLITE_DONE) {
        ClientLogPrintf(kClientLogStoreMask, "%s step unexpected db error %d and message '%s'", name, rc,
                        StoreErrorMessage());
        DropCached(g_pInsertFilteredAttachmentStatement);
        return kStoreFailure;
    }
    sqlite3_reset(statement);
    MLogCString("Leaving InsertFilteredAttachmentIntoDb");
    ClientLogPrintf(kClientLogStoreMask, "InsertFilteredAttachmentIntoDb, returning %d", 0);
    return kStoreSuccess;
}

// Lists the item's attachments with status 1 or 2 in id order. The caller owns the list and
// releases it with FreeAttachmentInformation. No match gives success with a null list and count 0.
// The outputs are first written after the binds, so an earlier failure leaves them as they were.
ETINT32 GetRequestedAttachmentsFromDb(ETINT32 itemRowId, ETINT32 dsType, AttachmentInformation** attachments,
                                      int* count) {
    csLock lock(&DbCriticalSection(), "GetRequestedAttachmentsFromDb");
    ClientLogPrintf(kClientLogStoreMask, "GetRequestedAttachmentsFromDb");
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    registerAttachmentFinalizer();
    AttachmentInformation** ppAttachments = attachments;
    int* piNumAttachments = count;
    bool valid = QDAssertFunc(piNumAttachments != NULL);
    valid = QDAssertFunc(ppAttachments != NULL) && valid;
    if (!valid)
        return kStoreFailure;
    const char* name = "GetRequestedAttachmentsFromDb";
    int rc = PrepareCached(g_pGetRequestedAttachmentsStatement,
                           "SELECT Id, AttachmentStatus, DisplayName, AttachmentSize FROM attachments WHERE DSType = ? "
                           "AND ItemRowId = ? AND AttachmentStatus IN (1, 2) ORDER BY Id");
    if (rc != SQLITE_OK) {
        ClientLogPrintf(kClientLogStoreMask, "%s sqlite3_prepare_v2 unexpected db error %d with message '%s'", name, rc,
                        StoreErrorMessage());
        return kStoreFailure;
    }
    sqlite3_stmt* statement = g_pGetRequestedAttachmentsStatement;
    // The type is parameter 1 and the item's row 2 here, the reverse of the order in
    // FindAttachmentByName.
    if (SqlBindInt(statement, 1, dsType) != kStoreSuccess || SqlBindInt(statement, 2, itemRowId) != kStoreSuccess) {
        ClientLogPrintf(kClientLogStoreMask, "%s bind unexpected db error %d and message '%s'", name, -1,
                        StoreErrorMessage());
        DropCached(g_pGetRequestedAttachmentsStatement);
        return kStoreFailure;
    }
    SQLiteStatementCleaner cleaner(statement);
    *attachments = nullptr;
    *count = 0;
    ETINT32 result = kStoreSuccess;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // The list grows by one entry per row through a new array: for the third row it has room
        // for three, two entries are copied over and the new one goes to index 2.
        const int grown = *count + 1;
        auto* list =
            static_cast<AttachmentInformation*>(std::calloc(static_cast<size_t>(grown), sizeof(AttachmentInformation)));
        char* displayCopy = CopyColumnText(statement, 2, 0);
        // Both allocations are checked before the list changes. On failure only this row's two
        // buffers are freed here; the rows gathered so far are released after the loop.
        if (list == nullptr || displayCopy == nullptr) {
            std::free(list);
            std::free(displayCopy);
            result = kStoreNoMemory;
            break;
        }
        if (*count > 0)
            std::memcpy(static_cast<void*>(list), *attachments,
                        sizeof(AttachmentInformation) * static_cast<size_t>(*count));
        // Frees the old array but not its names: the copied entries now hold those pointers.
        std::free(*attachments);
        *attachments = list;
        AttachmentInformation& entry = list[*count];
        entry.lAttachmentId = sqlite3_column_int(statement, 0);
        entry.lStatus = sqlite3_column_int(statement, 1);
        entry.pcDisplayName = displayCopy;
        // The announced size was stored through the 64-bit binding: one outside the record's range reads as 0.
        const sqlite3_int64 announced = sqlite3_column_int64(statement, 3);
        entry.lSize = announced >= 0 && announced <= INT32_MAX ? static_cast<ETINT32>(announced) : 0;
        *count = grown;
    }
    if (result == kStoreNoMemory) {
        // The caller gets all the rows or none: a partial list is freed and the outputs go back to
        // null and 0.
        FreeAttachmentInformation(*attachments, *count);
        *attachments = nullptr;
        *count = 0;
    }
    sqlite3_reset(statement);
    ClientLogPrintf(kClientLogStoreMask, "GetRequestedAttachmentsFromDb, returning %d", result);
    return result;
}

// Frees each name, then the array. GetRequestedAttachmentsFromDb gives a non-null list only
// together with a count above 0, so the early return fits its empty result.
void FreeAttachmentInformation(AttachmentInformation* attachments, int count) {
    if (attachments == nullptr || count == 0)
        return;
    for (int i = 0; i < count; ++i)
        std::free(attachments[i].pcDisplayName);
    std::free(attachments);
}

// Gives the deciphered content of a stored attachment. kStoreNoSuchRow stands for an unknown id as
// well as for a row whose content is not stored. Whatever the failure, content is left empty.
ETINT32 ReadAttachmentContent(ETINT32 attachmentId, std::vector<UI8>& content) {
    content.clear();
    ETINT32 dsType = 0;
    std::array<UI8, kAttachmentFileIvBytes> iv{};
    bool hasIv = false;
    {
        // The lock covers the row only. Type and IV are copied into locals inside this block,
        // because SQLite's column memory does not outlast the statement's current row.
        csLock lock(&DbCriticalSection(), "ReadAttachmentContent");
        if (OpenDb() != kStoreSuccess)
            return kStoreFailure;
        registerAttachmentFinalizer();
        int rc = PrepareCached(g_pReadAttachmentFileStatement,
                               "SELECT DSType, AttachmentStatus, FileIv FROM attachments WHERE Id = ?");
        if (rc != SQLITE_OK || SqlBindInt(g_pReadAttachmentFileStatement, 1, attachmentId) != kStoreSuccess) {
            ClientLogPrintf(kClientLogStoreMask, "ReadAttachmentContent unexpected db error %d with message '%s'", rc,
                            StoreErrorMessage());
            DropCached(g_pReadAttachmentFileStatement);
            return kStoreFailure;
        }
        SQLiteStatementCleaner cleaner(g_pReadAttachmentFileStatement);
        rc = sqlite3_step(g_pReadAttachmentFileStatement);
        if (rc == SQLITE_DONE)
            return kStoreNoSuchRow;
        if (rc != SQLITE_ROW) {
            ClientLogPrintf(kClientLogStoreMask, "ReadAttachmentContent step unexpected db error %d with message '%s'",
                            rc, StoreErrorMessage());
            return kStoreFailure;
        }
        if (sqlite3_column_int(g_pReadAttachmentFileStatement, 1) != kAttachmentStored ||
            sqlite3_column_type(g_pReadAttachmentFileStatement, 1) == SQLITE_NULL)
            return kStoreNoSuchRow;
        dsType = sqlite3_column_int(g_pReadAttachmentFileStatement, 0);
        // The IV read back must be a whole feedback block; anything else is a damaged row, not a key stream.
        const int ivType = sqlite3_column_type(g_pReadAttachmentFileStatement, 2);
        // The type is read before the size, since sqlite3_column_bytes may convert the value and
        // the column's type is undefined after that.
        const int ivBytes = sqlite3_column_bytes(g_pReadAttachmentFileStatement, 2);
        if (ivType != SQLITE_NULL) {
            if (ivType != SQLITE_BLOB || ivBytes != static_cast<int>(kAttachmentFileIvBytes)) {
                ClientLogPrintf(kClientLogStoreMask, "ReadAttachmentContent: attachment %d has an IV of %d bytes",
                                attachmentId, ivBytes);
                return kStoreFailure;
            }
            std::memcpy(iv.data(), sqlite3_column_blob(g_pReadAttachmentFileStatement, 2), kAttachmentFileIvBytes);
            // Without an IV hasIv stays false, which changes two things below: a file that cannot
            // be sized counts as empty content, and the cipher starts without an IV being copied
            // in.
            hasIv = true;
        }
    }
    const std::string path = attachmentPath(dsType, attachmentId);
    if (path.empty())
        return kStoreFailure;
    UI32 fileSize = 0;
    if (EGetFileSize(path.c_str(), &fileSize) != 0)
        return hasIv ? kStoreFailure : kStoreSuccess;  // an empty content has no file
    // GetBytesFromFile takes a signed count, so a larger file could not be passed to it.
    if (fileSize > static_cast<UI32>(INT32_MAX))
        return kStoreNoMemory;
    std::vector<UI8> cipherText;
    try {
        cipherText.resize(fileSize);
        content.resize(fileSize);
    } catch (const std::bad_alloc&) {
        content.clear();
        return kStoreNoMemory;
    }
    FileDescriptor fd;
    // For a file of 0 bytes the read is skipped and the descriptor stays unopened.
    if (fileSize > 0 &&
        GetBytesFromFile(&fd.get(), path.c_str(), cipherText.data(), static_cast<ETINT32>(fileSize)) != kStoreSuccess) {
        content.clear();
        return kStoreFailure;
    }
    AttachmentKey key;
    if (fetchKey(key) != kStoreSuccess) {
        content.clear();
        return kStoreNoKey;
    }
    StreamCipherContext context;
    // The whole file is deciphered in one call, although it was enciphered in chunks. On failure
    // content is cleared, so that no partly deciphered bytes reach the caller.
    if (startCipher(context, key, hasIv ? iv.data() : nullptr) != kStoreSuccess ||
        StreamCipherDecrypt(&context, cipherText.data(), fileSize, content.data()) != 0) {
        content.clear();
        return kStoreFailure;
    }
    return kStoreSuccess;
}

// Removes the item's files, then its rows, in that order because the rows supply the type and id
// from which the paths are built. If the SELECT fails part way, the rows all stay, and a repeated
// call can go through them again.
ETINT32 DeleteAttachments(ETINT32 itemRowId) {
    assertAttachmentsLocked();
    registerAttachmentFinalizer();
    const char* prepareLine = "DeleteAttachments sqlite3_prepare_v2 unexpected db error %d with message '%s'";
    const char* bindLine = "DeleteAttachments bind unexpected db error %d with message '%s'";
    const char* stepLine = "DeleteAttachments step unexpected db error %d with message '%s'";
    int rc = PrepareCached(g_pGetStoredAttachmentsStatement,
                           "SELECT Id, DSType FROM attachments WHERE ItemRowId = ? AND AttachmentStatus = 3");
    if (rc != SQLITE_OK) {
        ClientLogPrintf(kClientLogStoreMask, prepareLine, rc, StoreErrorMessage());
        return kStoreFailure;
    }
    sqlite3_stmt* select = g_pGetStoredAttachmentsStatement;
    if (SqlBindInt(select, 1, itemRowId) != kStoreSuccess) {
        ClientLogPrintf(kClientLogStoreMask, bindLine, -1, StoreErrorMessage());
        sqlite3_reset(select);
        return kStoreFailure;
    }
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        // Column 1 is the type and column 0 the id, swapped here to match the parameters of
        // attachmentPath. The result of unlink is not looked at, so a file that is already gone
        // does not stop the deletion.
        const std::string path = attachmentPath(sqlite3_column_int(select, 1), sqlite3_column_int(select, 0));
        if (!path.empty())
            ::unlink(path.c_str());
    }
    // The SELECT is ended before the DELETE on the same table begins.
    sqlite3_reset(select);
    if (rc != SQLITE_DONE) {
        ClientLogPrintf(kClientLogStoreMask, stepLine, rc, StoreErrorMessage());
        return kStoreFailure;
    }
    // This statement has no status condition, unlike the SELECT: rows that are requested or failed
    // go too.
    rc = PrepareCached(g_pDeleteItemAttachmentsStatement, "DELETE FROM attachments WHERE ItemRowId = ?");
    if (rc != SQLITE_OK) {
        ClientLogPrintf(kClientLogStoreMask, prepareLine, rc, StoreErrorMessage());
        return kStoreFailure;
    }
    sqlite3_stmt* remove = g_pDeleteItemAttachmentsStatement;
    if (SqlBindInt(remove, 1, itemRowId) != kStoreSuccess) {
        ClientLogPrintf(kClientLogStoreMask, bindLine, -1, StoreErrorMessage());
        sqlite3_reset(remove);
        return kStoreFailure;
    }
    rc = sqlite3_step(remove);
    sqlite3_reset(remove);
    if (rc != SQLITE_DONE && rc != SQLITE_OK) {
        ClientLogPrintf(kClientLogStoreMask, stepLine, rc, StoreErrorMessage());
        return kStoreFailure;
    }
    return kStoreSuccess;
}

// Empties one folder's attachments, rows and files. An unknown folder name changes nothing and
// gives kStoreFailure.
ETINT32 CleanAttachements(const char* folder) {
    assertAttachmentsLocked();
    const ETINT32 dsType = folderType(folder);
    if (dsType == 0) {
        QDAssertFunc(0);
        return kStoreFailure;
    }
    // Prepared for this call alone and owned by the handle, so it needs no slot and no line in
    // FinalizeAttachmentStatements.
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(MsgDb(), "DELETE FROM attachments WHERE DSType = ?", -1, &raw, nullptr);
    StatementHandle pDbStatement(raw);
    QDAssertFunc(pDbStatement.get() != NULL);
    // Each step runs only if the one before gave SQLITE_OK, so a failed prepare does not reach the
    // bind, and rc keeps the first error for the log below.
    if (rc == SQLITE_OK)
        rc = sqlite3_bind_int(pDbStatement.get(), 1, dsType);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(pDbStatement.get());
    ETINT32 result = kStoreSuccess;
    if (rc != SQLITE_DONE && rc != SQLITE_OK) {
        ClientLogPrintf(kClientLogStoreMask, "CleanAttachements unexpected db error %d with message '%s'", rc,
                        StoreErrorMessage());
        result = kStoreFailure;
    }
    const std::string root = attachmentsRoot();
    if (root.empty())
        return kStoreFailure;
    std::error_code ec;
    // Must match the type folder that GetAttachmentFileName builds. Removing the whole folder
    // takes every file of the type, including temporary ones, without asking the rows.
    const std::string typeFolder = root + "/" + std::to_string(dsType);
    // The overloads with an error code report trouble in ec instead of throwing. The result
    // returned below tells only about the rows, and the folder is removed even when deleting them
    // failed.
    if (fs::exists(root, ec) && fs::exists(typeFolder, ec))
        fs::remove_all(typeFolder, ec);
    return result;
}

// Clears the rows of every type, then the files. The files go even if the rows could not be
// deleted; the result still reports that failure.
ETINT32 CleanAllAttachments() {
    assertAttachmentsLocked();
    const char* sql = "DELETE FROM attachments WHERE 1";
    char* message = nullptr;
    const int rc = sqlite3_exec(MsgDb(), sql, nullptr, nullptr, &message);
    ETINT32 result = kStoreSuccess;
    if (rc == SQLITE_OK || rc == SQLITE_DONE) {
        ClientLogPrintf(kClientLogStoreMask, "Executed: %s", sql);
        MLogCString(sql);
    } else {
        // sqlite3_exec may leave the message null, in which case the general text for the code is
        // used. A message it did set belongs to the caller and is freed only after the logging.
        const char* text = message != nullptr ? message : sqlite3_errstr(rc);
        ClientLogPrintf(kClientLogStoreMask, "Could not perform delete attachment records: %s", text);
        MLogCString(text);
        result = kStoreFailure;
    }
    sqlite3_free(message);
    WipeAttachments();
    return result;
}

// Removes files only and leaves the rows alone. The folder need not be made again here, as
// GetAttachmentFileName creates it when the next path is asked for.
void WipeAttachments() {
    const std::string root = attachmentsRoot();
    std::error_code ec;
    if (!root.empty() && fs::exists(root, ec))
        fs::remove_all(root, ec);
}

// Covers every slot declared at the top. A new cached statement has to be added here too, or it
// would stay prepared when the others are dropped.
void FinalizeAttachmentStatements() {
    csLock lock(&DbCriticalSection(), "FinalizeAttachmentStatements");
    DropCached(g_pFindAttachmentStatement);
    DropCached(g_pSetAttachmentStatusStatement);
    DropCached(g_pInsertFilteredAttachmentStatement);
    DropCached(g_pGetRequestedAttachmentsStatement);
    DropCached(g_pGetStoredAttachmentsStatement);
    DropCached(g_pDeleteItemAttachmentsStatement);
    DropCached(g_pSetAttachmentFileIvStatement);
    DropCached(g_pClearStoredAttachmentStatement);
    DropCached(g_pReadAttachmentFileStatement);
}
