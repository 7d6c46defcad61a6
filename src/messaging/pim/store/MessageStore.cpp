/*
 * Opens one encrypted SQLite file, brings its schema up to date and closes it again, with the
 * connection and its flags held in a single process-wide StoreState guarded by DbCriticalSection.
 * OpenDb drives the work: it finds the path, gets a key through obtainDbKey, keys the connection
 * before anything is read, and hands over to UpgradeDb, which applies the schema steps version by
 * version through runVersion. When an upgrade fails, OpenDb puts the old file aside, deletes it
 * and tries again with an empty one. The functions that write flags or the PIN code work on the
 * same connection, and CloseDb runs the registered finalizers before letting it go.
 */
#include "messaging/pim/store/MessageStore.h"

#include <openssl/crypto.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "messaging/common/Assert.h"
#include "messaging/common/DataVaultBridge.h"
#include "messaging/common/DeviceIdKeychain.h"
#include "messaging/common/KeyVault.h"
#include "messaging/common/Paths.h"
#include "messaging/common/PlatformGlue.h"
#include "messaging/pim/store/AppIdTable.h"
#include "messaging/pim/store/Attachments.h"
#include "messaging/pim/store/EmailItems.h"
#include "messaging/pim/store/SqlHelpers.h"
#include "messaging/pim/store/StoreOpenedHooks.h"
#include "messaging/pim/store/StoreSchema.h"
#include "platform/crypto/Random.h"
#include "platform/process/ProcessExit.h"

namespace fs = std::filesystem;

namespace {

constexpr mode_t kDocumentsMode = 0770;  // the Documents folder when the store has to create it
// Atomic because SetMessageStoreSyncForTesting writes it without taking the store lock.
std::atomic<bool> g_syncCommits{true};  // off only in tests (SetMessageStoreSyncForTesting)
constexpr const char* kAsideSuffix = ".aside-";  // copies of stores that failed to upgrade: "<store>.aside-N"
// Must match the name SQLite itself gives a rollback journal, the database path plus this suffix;
// otherwise the copies and removals below would miss it.
constexpr const char* kJournalSuffix = "-journal";

// The state shared by every function here, one instance per process. The flags outlive a single
// connection: CloseDb drops the connection but leaves them as they are.
struct StoreState {
    sqlite3* db = nullptr;
    // Set once all open attempts are used up, and from then on OpenDb refuses at once. A missing
    // key or a failed sqlite3_open does not set it, so a later call may still succeed.
    bool openFailed = false;
    // True when OpenDb found no file at its start. It does not turn true when a later attempt
    // re-creates a file that had existed; OpenDb's local fileExisted tracks that.
    bool newDatabase = false;
    // Set by a schema step that asks for a refresh; UpgradeDb turns it into the NeedsRefresh
    // column once the steps are done.
    bool refreshRequested = false;
    // Set by OpenDb after it discards a store, so that the replacement is marked for refresh even
    // if no step asks for it.
    bool refreshForced = false;
    // Filled on first use by updateLockPath. Empty means not resolved yet, so a failed folder
    // lookup is tried again on the next call.
    std::string updateLockPath;
    std::vector<StoreStatementFinalizer> finalizers;
};

// A function-local static is built on the first call, so a finalizer registered while other static
// objects are being set up still finds a constructed list.
StoreState& state() {
    static StoreState s;
    return s;
}

// Checks the lock count but does not take the lock; callers must already hold it.
void assertLocked() {
    QDAssertFunc(DbCriticalSection().lockCount() > 0);
}

// The database key: wiped when it goes away, whatever the path.
class KeyBytes {
  public:
    KeyBytes() = default;
    KeyBytes(const KeyBytes&) = delete;
    KeyBytes& operator=(const KeyBytes&) = delete;
    ~KeyBytes() { wipe(); }

    // Wipes first, since the vector may reallocate and would then free the old key bytes without
    // clearing them. The source must not be this object's own buffer.
    void assign(const uint8_t* data, size_t length) {
        wipe();
        bytes_.assign(data, data + length);
    }
    // OPENSSL_cleanse is used because a compiler may drop a plain memset on memory about to be
    // freed. It must come before clear(), which sets the size to 0 but leaves the bytes in the
    // buffer.
    void wipe() {
        if (!bytes_.empty())
            OPENSSL_cleanse(bytes_.data(), bytes_.size());
        bytes_.clear();
    }
    bool empty() const { return bytes_.empty(); }
    const uint8_t* data() const { return bytes_.data(); }
    // An int because sqlite3_key and sqlite3_rekey take their key length as one.
    int size() const { return static_cast<int>(bytes_.size()); }

  private:
    std::vector<uint8_t> bytes_;
};

// A malloc'd buffer handed over by a vault: wiped and freed.
class MallocBytes {
  public:
    MallocBytes() = default;
    MallocBytes(const MallocBytes&) = delete;
    MallocBytes& operator=(const MallocBytes&) = delete;
    // Wipes length_ bytes, so whoever calls a vault has to set length_ from the returned length;
    // left at 0, the buffer would be freed with its content intact.
    ~MallocBytes() {
        if (data_ != nullptr) {
            OPENSSL_cleanse(data_, length_);
            std::free(data_);
        }
    }
    // Lets the vault write its pointer straight into data_. Use it once per object: a second call
    // would overwrite the first pointer and leak that buffer.
    uint8_t** out() { return &data_; }
    size_t length_ = 0;
    uint8_t* data_ = nullptr;
};

// Key sources in order: the messaging data vault's "DbKey"; without that vault, the default key vault's key; with
// the vault but without the item, 16 new random bytes stored as the item and read back.
// The default key vault's key: the store's key while there is no messaging data vault.
bool keyVaultDbKey(KeyBytes& key) {
    MallocBytes fromKeyVault;
    UI32 keyLength = 0;
    // A key of length 0 counts as no key. The buffer, if one was returned, is still freed by
    // MallocBytes.
    if (!keyVaultGetKey(keyVaultDefaultId(), fromKeyVault.out(), &keyLength) || keyLength == 0)
        return false;
    fromKeyVault.length_ = keyLength;
    key.assign(fromKeyVault.data_, keyLength);
    return true;
}

// Picks the key from the vault's result code. On success fromDataVault tells OpenDb which source
// was used, and with that whether a file it cannot read may still carry the key vault's key. On
// failure the flag has no meaning.
bool obtainDbKey(KeyBytes& key, bool* fromDataVault) {
    *fromDataVault = true;
    const char* vault = dataVaultMessagingVaultName();
    MallocBytes item;
    int32_t length = 0;
    int32_t result = dataVaultGetValue(vault, kDbKeyItemName, item.out(), &length);
    // A negative length is taken as 0: cast directly, -1 would become a huge size_t and the wipe
    // in the destructor would run far past the buffer.
    item.length_ = length > 0 ? static_cast<size_t>(length) : 0;
    // Success with a null buffer or length 0 is not treated as a missing item. It falls through to
    // the failure at the end, so no new key is written over the item.
    if (result == kDataVaultSuccess && item.data_ != nullptr && length > 0) {
        key.assign(item.data_, item.length_);
        return true;
    }
    if (result == kDataVaultVaultMissing) {
        *fromDataVault = false;
        if (!keyVaultDbKey(key)) {
            ClientLogPrintf(kClientLogStoreMask,
                            "pimdb: failed to open, DataVault does not exist and ZYRKeyVault does not have the DB Key");
            return false;
        }
        return true;
    }
    // Only this result leads to a new key. Making one after any other error, such as a failed
    // keychain read, could replace the key of an existing store and leave that store unreadable.
    if (result == kDataVaultItemMissing) {
        KeyBytes fresh;
        std::vector<uint8_t> random(kNewDbKeyLength);
        bool made = platform::crypto::fillRandom(random);
        if (made)
            fresh.assign(random.data(), random.size());
        // The vector would free its memory without clearing it, so the random bytes are wiped by
        // hand, also when filling them failed; the copy in fresh is wiped by its destructor.
        OPENSSL_cleanse(random.data(), random.size());
        // The short circuit matters: when no random bytes were made, nothing is stored in the
        // vault.
        if (!made || dataVaultSetValue(vault, kDbKeyItemName, fresh.data(), fresh.size()) != kDataVaultSuccess) {
            ClientLogPrintf(kClientLogStoreMask, "pimdb: failed to open, DataVault exist. DB Key does not exists. "
                                                 "Unable to set the new DB Key into DataVault");
            return false;
        }
        // The store is keyed with what the vault returns, not with fresh, so the file is never
        // encrypted under a key that the vault did not give back.
        MallocBytes readBack;
        int32_t readLength = 0;
        result = dataVaultGetValue(vault, kDbKeyItemName, readBack.out(), &readLength);
        readBack.length_ = readLength > 0 ? static_cast<size_t>(readLength) : 0;
        if (result != kDataVaultSuccess || readBack.data_ == nullptr || readLength <= 0) {
            ClientLogPrintf(kClientLogStoreMask, "pimdb: failed to open, DataVault exist. DB Key does not exists. Set "
                                                 "new DB Key and unable to read it back from DataVault");
            return false;
        }
        key.assign(readBack.data_, readBack.length_);
        return true;
    }
    if (result == kDataVaultKeychainReadFailed)
        ClientLogPrintf(kClientLogStoreMask, "pimdb: fail to access keychain item. Error: %d", result);
    else
        ClientLogPrintf(kClientLogStoreMask, "pimdb: failed to open, Unable to get DB Key from DataVault. Error: %d",
                        result);
    return false;
}

// Also needed after a failed sqlite3_open, which usually still hands out a handle to be closed.
// With sqlite3_close_v2 a connection that has unfinalized statements lingers until they are
// finalized, yet db becomes null here at once.
void closeConnection() {
    StoreState& s = state();
    if (s.db != nullptr)
        sqlite3_close_v2(s.db);
    s.db = nullptr;
}

// Removes the store file and its rollback journal: a journal left beside a new file would be played into it.
void removeStoreFiles(const std::string& path) {
    // Errors are dropped on purpose: a file that is not there is no error for fs::remove, and the
    // callers have no other way to go on.
    std::error_code ec;
    fs::remove(path, ec);
    fs::remove(path + kJournalSuffix, ec);
}

// Keeps a store that is about to be re-created: "<store>.aside-N" (with its journal), N the first free number.
// Returns the copy's path, or "" when there was nothing to copy or the copy failed.
std::string copyStoreAside(const std::string& path) {
    // Numbers are tried from 1 up to 999, so with ".aside-1" and ".aside-2" present the copy
    // becomes ".aside-3". The caller must have closed the connection, or the file could change
    // while it is copied.
    std::error_code ec;
    if (!fs::exists(path, ec) || fs::file_size(path, ec) == 0)
        return {};
    for (int n = 1; n < 1000; ++n) {
        std::string aside = path + kAsideSuffix + std::to_string(n);
        if (fs::exists(aside, ec))
            continue;
        // copy_options::none refuses to overwrite, so an earlier copy is never lost. A failed copy
        // ends the search instead of trying the next number.
        if (!fs::copy_file(path, aside, fs::copy_options::none, ec))
            return {};
        // The journal is named after the copy, so SQLite will match the two if the copy is opened
        // later. Failure here is ignored and the copy's path is still returned.
        if (fs::exists(path + kJournalSuffix, ec))
            fs::copy_file(path + kJournalSuffix, aside + kJournalSuffix, fs::copy_options::overwrite_existing, ec);
        return aside;
    }
    return {};
}

// Whether the open connection's key reads the file.
bool storeReadable() {
    // sqlite3_key does not report a wrong key; that shows only when a page is first read, which
    // this query forces. An empty file passes, because it has no schema rows to decrypt.
    return sqlite3_exec(state().db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The connection is keyed with `vaultKey` and cannot read the file: when the key vault's key reads it, re-keys the
// file with `vaultKey`. On any failure the connection is left keyed with `vaultKey` (the upgrade then fails and
// the store is copied aside and re-created, as for any unreadable file). True when re-keyed.
bool rekeyFromKeyVault(const std::string& path, const KeyBytes& vaultKey) {
    StoreState& s = state();
    KeyBytes oldKey;
    if (!keyVaultDbKey(oldKey))
        return false;
    // The failed connection is replaced rather than keyed a second time, since a key has to be set
    // before the file is first read.
    closeConnection();
    bool rekeyed = false;
    if (sqlite3_open(path.c_str(), &s.db) == SQLITE_OK &&
        sqlite3_key(s.db, oldKey.data(), oldKey.size()) == SQLITE_OK && storeReadable()) {
        const int rc = sqlite3_rekey(s.db, vaultKey.data(), vaultKey.size());
        // A successful return code is not enough: the file must also be readable again before the
        // new key is relied on.
        rekeyed = rc == SQLITE_OK && storeReadable();
        if (rekeyed) {
            ClientLogPrintf(kClientLogStoreMask,
                            "pimdb: store re-keyed from the key vault's key to the data vault's DbKey");
            MLogCString("Re-keyed database.");
        } else {
            ClientLogPrintf(kClientLogStoreMask, "pimdb: re-keying the store failed. Return code: %d", rc);
            MLogCString("Re-keying the database failed.");
        }
    }
    // Whether the old key failed to read or the re-keying failed, the caller gets back a fresh
    // connection under vaultKey, so it need not handle the two cases apart.
    if (!rekeyed) {
        closeConnection();
        if (sqlite3_open(path.c_str(), &s.db) == SQLITE_OK)
            (void)sqlite3_key(s.db, vaultKey.data(), vaultKey.size());
    }
    return rekeyed;
}

// Runs SQL on the open connection. The text is copied into error before sqlite3_free releases it,
// with the generic text for the code when SQLite gave none; on success error is left untouched.
bool execSql(const char* sql, std::string* error) {
    char* message = nullptr;
    int rc = sqlite3_exec(state().db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK && error != nullptr)
        *error = message != nullptr ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

// Runs the steps of one version, and records that version, in one transaction. False (rolled back) on failure.
bool runVersion(std::span<const UpgradeStep> steps, size_t first, size_t end, int32_t version, std::string* reason) {
    // Handles the steps in the half-open range from first to end, which must all belong to the
    // given version; UpgradeDb works out that range.
    std::string error;
    if (!execSql("BEGIN TRANSACTION", &error)) {
        if (reason)
            *reason = "could not begin the upgrade to version " + std::to_string(version) + ": " + error;
        return false;
    }
    for (size_t i = first; i < end; ++i) {
        const UpgradeStep& step = steps[i];
        if (step.kind == UpgradeStepKind::RunSql) {
            if (!execSql(step.sql, &error)) {
                ClientLogPrintf(kClientLogStoreMask, "Could not perform update instruction %d [%s]. Reason: %s",
                                static_cast<int>(i), step.sql, error.c_str());
                MLogCString(error.c_str());
                if (reason)
                    *reason = "update instruction " + std::to_string(i) + " failed: " + error;
                // SQLite may already have rolled back by itself after some errors, in which case
                // this statement fails too; its result is therefore ignored, and error keeps the
                // text of the real cause.
                execSql("ROLLBACK TRANSACTION", nullptr);
                return false;
            }
            ClientLogPrintf(kClientLogStoreMask, "Executed: %s", step.sql);
            MLogCString(step.sql);
        } else {
            // Only notes the wish in memory. UpgradeDb writes the mark after all versions are
            // done, when the schema is complete.
            MLogCString("Refresh requested");
            state().refreshRequested = true;
        }
    }
    // From version 2 on the file has its bookkeeping row: record the version reached with the steps.
    if (version >= 2) {
        // The statement has no WHERE clause and also succeeds when the table has no row. Such a
        // file shows up on the next open, when GetDbVersion returns -1.
        std::string sql = "UPDATE systemsetup SET DbVersion = " + std::to_string(version);
        if (!execSql(sql.c_str(), &error)) {
            if (reason)
                *reason = "could not record version " + std::to_string(version) + ": " + error;
            execSql("ROLLBACK TRANSACTION", nullptr);
            return false;
        }
    }
    // A failed COMMIT can leave the transaction open, so it is rolled back before returning.
    if (!execSql("COMMIT TRANSACTION", &error)) {
        if (reason)
            *reason = "could not commit the upgrade to version " + std::to_string(version) + ": " + error;
        execSql("ROLLBACK TRANSACTION", nullptr);
        return false;
    }
    return true;
}

// Returns an empty string when the Documents folder cannot be found. Callers must test for that:
// LockUpdate then returns false, IsLockUpdateFileFound true and UnlockUpdate -1.
const std::string& updateLockPath() {
    StoreState& s = state();
    if (s.updateLockPath.empty()) {
        ECString documents;
        ETINT32 rc = GetDocumentsDirectory(documents);
        if (QDAssertFunc(rc == RETCODE_Success))
            s.updateLockPath = std::string(documents.GetString()) + "/" + kUpdateLockFileName;
    }
    return s.updateLockPath;
}

// Runs one flag update and never opens the store: with no connection it fails with an empty
// reason. failureFormat must take a %s and then a %d, in that order.
ETINT32 execMark(const char* sql, const char* failureFormat) {
    std::string error;
    if (state().db == nullptr || !execSql(sql, &error)) {
        ClientLogPrintf(kClientLogStoreMask, failureFormat, error.c_str(), kStoreFailure);
        if (!error.empty())
            MLogCString(error.c_str());
        return kStoreFailure;
    }
    MLogCString(sql);
    return kStoreSuccess;
}

}  // namespace

CriticalSection& DbCriticalSection() {
    static CriticalSection section("DBLOCK");
    return section;
}

sqlite3* MsgDb() {
    return state().db;
}

std::string MessageStorePath() {
    ECString documents;
    if (GetDocumentsDirectory(documents) != RETCODE_Success)
        return {};
    return std::string(documents.GetString()) + "/" + kMessageStoreFileName;
}

bool MessageStoreOpenFailed() {
    return state().openFailed;
}

// Keeps the finalizer list, because RegisterStoreStatementFinalizerOnce registers just once per
// process and would not put a dropped entry back.
void ResetMessageStoreStateForTesting() {
    csLock lock(&DbCriticalSection(), "ResetMessageStoreStateForTesting");
    StoreState& s = state();
    closeConnection();
    s.openFailed = false;
    s.newDatabase = false;
    s.refreshRequested = false;
    s.refreshForced = false;
    s.updateLockPath.clear();
}

void SetMessageStoreSyncForTesting(bool sync) {
    g_syncCommits.store(sync);
}

void RegisterStoreStatementFinalizer(StoreStatementFinalizer finalizer) {
    csLock lock(&DbCriticalSection(), "RegisterStoreStatementFinalizer");
    auto& list = state().finalizers;
    if (finalizer != nullptr && std::find(list.begin(), list.end(), finalizer) == list.end())
        list.push_back(finalizer);
}

// Tries up to kMaxOpenAttempts times to get a usable store. For example, an existing file whose
// upgrade fails on attempt 0 is copied aside and deleted; attempt 1 then starts from an empty file
// at version 0 and runs all the steps. Failures to open, to get a key or to key the connection
// return at once instead of using another attempt, and they leave an existing file in place.
ETINT32 OpenDb() {
    assertLocked();
    StoreState& s = state();
    if (s.openFailed)
        return kStoreFailure;
    if (s.db != nullptr)
        return kStoreSuccess;

    (void)UpgradeCachesDirToDocumentsDir();
    ECString documents;
    ETINT32 rc = GetDocumentsDirectory(documents);
    if (!QDAssertFunc(rc == RETCODE_Success))
        return kStoreFailure;
    const std::string path = std::string(documents.GetString()) + "/" + kMessageStoreFileName;

    std::error_code ec;
    // Checked after the move from the Caches folder, so a store that was just moved counts as
    // existing and is upgraded, not taken for a new one.
    const bool existed = fs::exists(path, ec);
    if (!existed) {
        ClientLogPrintf(kClientLogStoreMask, "OpenEmailDb file %s does not exist, generating key", path.c_str());
        (void)GenerateDbEncryptionKey();
    }
    // newDatabase keeps this first answer through all attempts, while fileExisted becomes false
    // once a file has been thrown away.
    s.newDatabase = !existed;
    bool fileExisted = existed;
    ClientLogPrintf(kClientLogStoreMask, "pimdb: opening %s, ver=%s", path.c_str(), sqlite3_libversion());

    for (int attempt = 0; attempt < kMaxOpenAttempts; ++attempt) {
        int openRc = sqlite3_open(path.c_str(), &s.db);
        // Usually the folder is missing. The failed handle is closed first, as the second open
        // overwrites the pointer. The result of mkdir is not checked; the second open shows
        // whether it helped.
        if (openRc == SQLITE_CANTOPEN) {
            closeConnection();
            ::mkdir(documents.GetString(), kDocumentsMode);
            openRc = sqlite3_open(path.c_str(), &s.db);
        }
        if (openRc != SQLITE_OK) {
            ClientLogPrintf(kClientLogStoreMask, "pimdb: failed to open %s with message '%s'", path.c_str(),
                            s.db != nullptr ? sqlite3_errmsg(s.db) : sqlite3_errstr(openRc));
            closeConnection();
            return kStoreFailure;
        }

        KeyBytes key;
        bool fromDataVault = false;
        if (!obtainDbKey(key, &fromDataVault)) {
            closeConnection();
            ClientLogPrintf(kClientLogStoreMask, "pimdb: failed to open, messaging key not available");
            // Opening may have left an empty file. Kept, it would count as an existing store next
            // time: GetDbVersion would return 1 and the steps of version 1 would be skipped. A
            // store that was there before is kept, as its key may be available on a later call.
            if (s.newDatabase)
                removeStoreFiles(path);
            return kStoreNoKey;
        }
        const int keyRc = sqlite3_key(s.db, key.data(), key.size());
        if (keyRc != SQLITE_OK) {
            ClientLogPrintf(kClientLogStoreMask, "pimdb: failed to key the database. Return code: %d", keyRc);
            closeConnection();
            if (s.newDatabase)
                removeStoreFiles(path);
            return kStoreFailure;
        }
        // A store made before the data vault existed is keyed with the key vault's key: it is opened with that
        // key and re-keyed with the vault's, never re-created with the requests it holds.
        if (fileExisted && fromDataVault && !storeReadable())
            (void)rekeyFromKeyVault(path, key);
        // Wiped now and not at the end of the scope, because the upgrade and the hooks still run
        // while key is alive.
        key.wipe();
        // The setting belongs to the connection, so it is applied on each attempt, and before the
        // upgrade because SQLite does not change it inside a transaction.
        if (!g_syncCommits.load())
            (void)sqlite3_exec(s.db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);

        std::string reason;
        if (UpgradeDb(fileExisted, &reason)) {
            ECString storePath(path.c_str());
            ExcludeFromBackup(storePath);
            ClientLogPrintf(kClientLogStoreMask, "Successfully opened email database.");
            MLogCString("Opened database.");
            // Runs last, with the connection usable and the caller's lock still held. A hook that
            // calls OpenDb gets success immediately, since db is already set.
            RunStoreOpenedHooks();
            return kStoreSuccess;
        }

        // The connection must be closed before the file is copied and deleted; otherwise SQLite
        // would still be holding a file that is being replaced.
        closeConnection();
        // Never lose a store silently: keep the old file before it is re-created, and say once why.
        const std::string aside = fileExisted ? copyStoreAside(path) : std::string();
        std::string line = "Upgrade failed. Re-creating the database. Reason: " + reason;
        if (!aside.empty())
            line += ". The old store was copied to " + aside;
        ClientLogPrintf(kClientLogStoreMask, "%s", line.c_str());
        MLogCString(line.c_str());
        removeStoreFiles(path);
        // The new store starts its attachment ids again: files of the old rows must not sit under them.
        WipeAttachments();
        (void)UnlockUpdate();
        // The next attempt starts at version 0 and runs all the steps. Removing the lock file just
        // before is what lets it: UpgradeDb refuses as long as that file exists. The forced
        // refresh is needed because the new file has none of the old rows.
        fileExisted = false;
        s.refreshForced = true;
    }

    (void)LockUpdate();
    // The lock file written just before outlasts the process. In the next process the first
    // attempt fails on it, which removes it and sets refreshForced, so the second attempt builds a
    // store that is marked for refresh.
    s.openFailed = true;
    ClientLogPrintf(kClientLogStoreMask, "Unable to open database: failure to update the schema.");
    MLogCString("Failed to open database.");
    return kStoreFailure;
}

ETINT32 PrepareMsgDbToStartEngine() {
    csLock lock(&DbCriticalSection(), "PrepareMsgDbToStartEngine");
    return OpenDb();
}

void CloseDb() {
    csLock lock(&DbCriticalSection(), "CloseDb");
    StoreState& s = state();
    if (s.db == nullptr)
        return;
    ClientLogPrintf(kClientLogStoreMask, "CloseDb");
    // Cached statements belong to this connection, so they must be finalized before it closes; a
    // slot left filled would be used against a closed store after the next open.
    for (StoreStatementFinalizer finalizer : s.finalizers)
        finalizer();
    closeConnection();
}

ETINT32 GetDbVersion() {
    assertLocked();
    ClientLogPrintf(kClientLogStoreMask, "GetDbVersion");
    sqlite3* db = state().db;
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT DbVersion FROM systemsetup", -1, &raw, nullptr);
    StatementHandle statement(raw);
    // The query fails to compile when the table is missing, but also when the key cannot read the
    // file. That second case is reported as version 1 too, and the upgrade that follows then
    // fails.
    if (rc != SQLITE_OK) {
        ClientLogPrintf(kClientLogStoreMask,
                        "GetDbVersion sqlite3_prepare_v2 return code != SQLITE_OK. Return code: %d , Message '%s'", rc,
                        sqlite3_errmsg(db));
        return 1;  // no bookkeeping table: the version-1 schema
    }
    rc = sqlite3_step(statement.get());
    if (rc == SQLITE_DONE) {
        ClientLogPrintf(kClientLogStoreMask, "GetDbVersion Returned no rows. Assuming crash during previous update.");
        return -1;
    }
    if (rc != SQLITE_ROW) {
        ClientLogPrintf(kClientLogStoreMask, "GetDbVersion step unexpected db error %d with message '%s'", rc,
                        sqlite3_errmsg(db));
        return -1;
    }
    // A NULL column reads as 0, which makes UpgradeDb run the steps from the first version on.
    const int version = sqlite3_column_int(statement.get(), 0);
    ClientLogPrintf(kClientLogStoreMask, "GetDbVersion, returning %d", version);
    return version;
}

// Called by UpgradeDb after the last step, so the file ends at kRequiredDbVersion even if the
// highest step has a lower number. The update also returns success when the table has no row.
ETINT32 SetDbVersion() {
    assertLocked();
    ClientLogPrintf(kClientLogStoreMask, "SetDbVersion");
    sqlite3* db = state().db;
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "UPDATE systemsetup SET DbVersion = ? ", -1, &raw, nullptr);
    StatementHandle statement(raw);
    if (rc != SQLITE_OK) {
        ClientLogPrintf(kClientLogStoreMask, "SetDbVersion sqlite3_prepare_v2 unexpected db error %d with message '%s'",
                        rc, sqlite3_errmsg(db));
        MLogCString(sqlite3_errmsg(db));
        return kStoreFailure;
    }
    if (SqlBindInt(statement.get(), 1, kRequiredDbVersion) != kStoreSuccess)
        return kStoreFailure;
    rc = sqlite3_step(statement.get());
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        ClientLogPrintf(kClientLogStoreMask, "SetDbVersion failed to update db version number with message '%s'",
                        sqlite3_errmsg(db));
        MLogCString(sqlite3_errmsg(db));
        return kStoreFailure;
    }
    ClientLogPrintf(kClientLogStoreMask, "SetDbVersion, returning 0");
    return kStoreSuccess;
}

// Opens the store if needed, so even clearing the code can create a file. Any failure to open
// becomes -1, including the missing key that OpenDb reports as -100.
ETINT32 SetPinCode(const char* pinCode) {
    csLock lock(&DbCriticalSection(), "SetPinCode");
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    if (!QDAssertFunc(NULL != pinCode))
        return kStoreFailure;
    ClientLogPrintf(kClientLogStoreMask, "SetPinCode");
    sqlite3* db = state().db;
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "UPDATE systemsetup SET PinCode = ? ", -1, &raw, nullptr);
    StatementHandle statement(raw);
    if (rc != SQLITE_OK) {
        ClientLogPrintf(kClientLogStoreMask, "SetPinCode sqlite3_prepare_v2 unexpected db error %d with message '%s'",
                        rc, sqlite3_errmsg(db));
        MLogCString(sqlite3_errmsg(db));
        return kStoreFailure;
    }
    // Bound as a parameter, so a quote character in the code stays data and cannot change the
    // statement.
    if (SqlBindText(statement.get(), 1, pinCode) != kStoreSuccess)
        return kStoreFailure;
    rc = sqlite3_step(statement.get());
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        ClientLogPrintf(kClientLogStoreMask, "SetPinCode failed to update password with message '%s'",
                        sqlite3_errmsg(db));
        MLogCString(sqlite3_errmsg(db));
        return kStoreFailure;
    }
    ClientLogPrintf(kClientLogStoreMask, "SetPinCode, returning 0");
    return kStoreSuccess;
}

// Needs an open connection and does not open one itself, because UpgradeDb calls it from within
// OpenDb.
ETINT32 MarkDatabaseForRefresh(bool mark) {
    assertLocked();
    ClientLogPrintf(kClientLogStoreMask, "MarkDatabaseForRefresh");
    ETINT32 rc = execMark(mark ? "UPDATE systemsetup SET NeedsRefresh = 1 " : "UPDATE systemsetup SET NeedsRefresh = 0 ",
                          "MarkDatabaseForRefresh: could not mark the database for refresh. Reason: [%s].  Returning %d");
    if (rc == kStoreSuccess)
        ClientLogPrintf(kClientLogStoreMask, "MarkDatabaseForRefresh: returning 0");
    return rc;
}

// For callers that do not hold the lock. It does not open the store either and returns -1 while it
// is closed.
ETINT32 ThreadSafeMarkDatabaseForRefresh(bool mark) {
    csLock lock(&DbCriticalSection(), "ThreadSafeMarkDatabaseForRefresh");
    return MarkDatabaseForRefresh(mark);
}

// Returns nothing, so callers cannot tell a failed write from a good one; the log is the only
// trace. On a closed store nothing is written.
void SetDirectoryFlag(bool needsWipe) {
    assertLocked();
    const char* sql = needsWipe ? "UPDATE systemsetup SET NeedsWipe = 1 " : "UPDATE systemsetup SET NeedsWipe = 0 ";
    if (execMark(sql, "SetDirectoryFlag: could not mark the database for wipe. Reason: [%s].  Returning %d") ==
        kStoreSuccess) {
        ClientLogPrintf(kClientLogStoreMask, "Executed: %s", sql);
        ClientLogPrintf(kClientLogStoreMask, "SetDirectoryFlag: returning 0");
    }
}

void MarkDirectoryForWipe() {
    csLock lock(&DbCriticalSection(), "MarkDirectoryForWipe");
    SetDirectoryFlag(true);
    ClientLogPrintf(kClientLogStoreMask, "MarkDirectoryForWipe");
}

void MarkDirectoryWiped() {
    csLock lock(&DbCriticalSection(), "MarkDirectoryWiped");
    SetDirectoryFlag(false);
    ClientLogPrintf(kClientLogStoreMask, "MarkDirectoryWiped");
}

ETINT32 DoesNeedDirectoryWipe() {
    csLock lock(&DbCriticalSection(), "DoesNeedDirectoryWipe");
    ClientLogPrintf(kClientLogStoreMask, "DoesNeedDirectoryWipe");
    sqlite3* db = state().db;
    sqlite3_stmt* raw = nullptr;
    // A closed store gives 0, so 0 can mean either that no wipe is needed or that the answer is
    // unknown.
    if (db == nullptr || sqlite3_prepare_v2(db, "SELECT NeedsWipe FROM systemsetup", -1, &raw, nullptr) != SQLITE_OK)
        return 0;
    StatementHandle statement(raw);
    int rc = sqlite3_step(statement.get());
    if (rc == SQLITE_DONE) {
        ClientLogPrintf(kClientLogStoreMask, "DoesNeedDirectoryWipe returned no rows. Check your upgrade path.");
        return 0;
    }
    if (rc != SQLITE_ROW) {
        ClientLogPrintf(kClientLogStoreMask, "DoesNeedDirectoryWipe step unexpected db error %d with message '%s'", rc,
                        sqlite3_errmsg(db));
        return 0;
    }
    const int value = sqlite3_column_int(statement.get(), 0);
    ClientLogPrintf(kClientLogStoreMask, "DoesNeedDirectoryWipe, returning %d", value);
    return value;
}

bool LockUpdate() {
    const std::string& path = updateLockPath();
    if (path.empty())
        return false;
    if (IsLockUpdateFileFound())
        return false;
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
        return false;
    // The text may sit in a buffer until fclose, so a full disk can show up only there. fclose
    // stands first in the condition so that the file is closed even when the write failed. The
    // content is never read; the file's presence is the signal.
    const bool written = std::fputs("1", file) >= 0;
    return std::fclose(file) == 0 && written;
}

bool IsLockUpdateFileFound() {
    const std::string& path = updateLockPath();
    // With no known path the answer is "found", which makes UpgradeDb refuse rather than run
    // without its crash marker.
    if (path.empty())
        return true;
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr)
        return false;
    std::fclose(file);
    return true;
}

// Also non-zero when there was no file to remove; the callers here ignore the result.
ETINT32 UnlockUpdate() {
    const std::string& path = updateLockPath();
    return path.empty() ? -1 : std::remove(path.c_str());
}

bool UpgradeDb(bool fileExisted, std::string* reason) {
    StoreState& s = state();
    if (IsLockUpdateFileFound()) {
        if (reason)
            *reason = "an earlier upgrade did not finish (update-lock file present)";
        return false;
    }
    // 0 means an empty file, for which every step is due; 1 means a file from before the
    // bookkeeping table, which already has the first version's tables.
    const ETINT32 current = fileExisted ? GetDbVersion() : 0;
    if (current < 0) {
        if (reason)
            *reason = "the stored schema version cannot be read";
        return false;
    }
    char line[100] = {};
    std::snprintf(line, sizeof line, "OPENED DATABASE VERSION %d. REQUIRED VERSION %d.", current, kRequiredDbVersion);
    MLogCString(line);
    ClientLogPrintf(kClientLogStoreMask, "%s", line);

    // A store at a higher version than required skips this block and is opened as it is; its
    // version number is not lowered.
    if (current < kRequiredDbVersion) {
        // Only existing files set these flags: one at version 30 sets both, one at 31 just the
        // file-name flag, and a new file neither.
        if (fileExisted) {
            if (current < 31)
                SetJSMigrationDone(true);
            SetFileNameMigrationDone(true);
        }
        (void)LockUpdate();
        // Walks the table in runs of equal version, so the steps of one version must stand
        // together and versions must ascend. With steps 1, 1, 2 and a file at version 1, the first
        // run is entries 0 to 1 and is skipped, then entry 2 is run. Each failing return leaves
        // the lock file in place; OpenDb removes it.
        const auto steps = UpgradeSteps();
        size_t i = 0;
        while (i < steps.size() && steps[i].kind != UpgradeStepKind::End) {
            const int32_t version = steps[i].version;
            size_t end = i;
            while (end < steps.size() && steps[end].kind != UpgradeStepKind::End && steps[end].version == version)
                ++end;
            if (version > current && version <= kRequiredDbVersion && !runVersion(steps, i, end, version, reason))
                return false;
            i = end;
        }
        if (SetDbVersion() != kStoreSuccess) {
            if (reason)
                *reason = "the schema version could not be written";
            return false;
        }
        std::snprintf(line, sizeof line, "Successfully upgraded the database to version %d", kRequiredDbVersion);
        MLogCString(line);
        ClientLogPrintf(kClientLogStoreMask, "%s", line);
        (void)UnlockUpdate();
    }

    // A store made from nothing skips the mark even if a step asked for it. One that replaces a
    // discarded store does not, because refreshForced is set.
    if (s.newDatabase && !s.refreshForced) {
        ClientLogPrintf(kClientLogStoreMask, "Database does not require refresh");
        return true;
    }
    if (!s.refreshForced && !s.refreshRequested)
        return true;
    if (MarkDatabaseForRefresh(true) != kStoreSuccess) {
        if (reason)
            *reason = "the store could not be marked for refresh";
        return false;
    }
    MLogCString("Marking database for refresh");
    ClientLogPrintf(kClientLogStoreMask, "Database requires refresh");
    // Cleared only after the mark has been written, so a failed write does not lose the request.
    s.refreshRequested = false;
    s.refreshForced = false;
    s.newDatabase = false;
    return true;
}

ETINT32 UpgradeCachesDirToDocumentsDir() {
    ECString caches;
    ETINT32 rc = GetCachesDirectory(caches);
    if (!QDAssertFunc(rc == RETCODE_Success))
        return rc;
    const std::string from = std::string(caches.GetString()) + "/" + kMessageStoreFileName;
    std::error_code ec;
    // With no store in the Caches folder nothing is moved, not even a "WLData" folder.
    if (!fs::exists(from, ec))
        return 0;
    ClientLogPrintf(kClientLogStoreMask, "Upgrading data from caches folder to documents");
    ECString documents;
    rc = GetDocumentsDirectory(documents);
    if (!QDAssertFunc(rc == RETCODE_Success))
        return rc;
    const std::string to = std::string(documents.GetString()) + "/" + kMessageStoreFileName;
    // Replaces a store already present in Documents. errno is saved straight away, since later
    // calls may change it.
    int result = std::rename(from.c_str(), to.c_str());
    int error = result != 0 ? errno : 0;
    if (result == 0) {
        const std::string dataTo = std::string(documents.GetString()) + "/WLData";
        // A folder can be renamed only onto a missing or empty one, so the target is cleared
        // first. If "WLData" is absent in Caches the second rename fails, so a non-zero result
        // does not mean that the store stayed behind.
        fs::remove_all(dataTo, ec);
        const std::string dataFrom = std::string(caches.GetString()) + "/WLData";
        result = std::rename(dataFrom.c_str(), dataTo.c_str());
        error = result != 0 ? errno : 0;
    }
    ClientLogPrintf(kClientLogStoreMask, "Upgrading data from caches folder to documents returning %d, errno = %d",
                    result, error);
    return result;
}

// The order matters: emptying the datastores and clearing the PIN code work on the open store, so
// they come before CloseDb, and the files are deleted once the connection is gone.
void WipeMessagingDatabase(bool clearMailDatastores, bool exitProcess) {
    if (clearMailDatastores) {
        // What emptying the mail datastores of "Inbox" and "Sent Mail" does: their rows, their attachment files
        // and their application ids.
        for (const auto& [folder, dsType] : {std::pair<const char*, ETINT32>{"Inbox", 4}, {"Sent Mail", 6}}) {
            (void)TruncateDb(folder);
            (void)DeleteAllAppIdsForDatastore(dsType);
        }
    }
    (void)SetPinCode("");
    CloseDb();
    const std::string path = MessageStorePath();
    // Without this test, a failed folder lookup would make the removal act on a relative
    // "-journal" in the working directory.
    if (!path.empty())
        removeStoreFiles(path);
    if (exitProcess)
        platform::exitProcess(0);
}
