// zyr_qk_db_DatabaseManagerImpl: the database manager of one package database (ZYRDatabaseManagerRBS): the engine
// start and stop, counted over every manager of the process; the per-thread connection pool; the key generators'
// connection; and the database file's life cycle (zyr_qk_db_DatabaseFiles.cpp).
//
// Pool invariants, under the pool lock (the condition object of rwlock()):
//   1. A thread has at most one entry in the registered map, keyed "ZYR_TH_%p"; its count is its outstanding
//      requests (1 or more). Idle entries in the pool have count 0.
//   2. A thread's repeated getConnection() returns the same wrapper; it goes back to the pool (or is closed, beyond
//      maxDbConnections + 1 entries) when the count returns to 0.
//   3. The first connection of a manager opens the pool up to maxDbConnections idle and registered entries, plus
//      the caller's own and the key generators' connection.
//   4. Every operation that takes the pool lock ends with a signal and an unlock, on its error paths too.
//
// Connection strings: "DBF=<file>;temp_dir=<dir>;CACHE_MAX_SIZE=<n>[;db_flags=c][;DBKEY=<key>]" (db_flags only for
// a test's profile that opens without flushing, setFlushForTesting(false)), each text value quoted so
// that no ";" in a path or key can add a parameter; a value that no quoting can hold is refused (3031). The
// connection string is never traced or logged.
//
// Errors (ZYRPersistenceException): 3031 opening or creating the file failed (the engine's text), 3032 the engine
// is not started, 3036/3037 the key generators' connection, 3038 its commit; the file life cycle's 3030, 3210,
// 3215. Every raise is first written to the profile's SQL trace.
// Threads: every operation may be called from any thread. Opening connections happens under the pool lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "objectlayer/db/ZYRDatabaseManager.h"
#include "platform/core/Object.h"

class CVConnection;
struct CVError;

namespace platform {
class FileSystem;
}

namespace objectlayer {

class ZYRCondition;
class zyr_qk_db_ConnectionWrapperImpl;
class zyr_qk_db_SyncObserver;

// One pool entry: a wrapper and the number of outstanding requests of the thread that holds it.
class zyr_qk_db_ConnectionAndCount final : public platform::Object {
  public:
    std::shared_ptr<zyr_qk_db_ConnectionWrapperImpl> cw;
    int32_t refcount = 0;

    // "zyr_qk_db_ConnectionAndCount 0x...: cw = 0x..., refcount = 1".
    std::u16string description() const override;
};

class zyr_qk_db_DatabaseManagerImpl final : public platform::Object, public ZYRDatabaseManagerRBS {
  public:
    static constexpr int32_t kErrChangeKey = 3030;
    static constexpr int32_t kErrOpen = 3031;
    static constexpr int32_t kErrNotInitialised = 3032;
    static constexpr int32_t kErrKeyGenNotInitialised = 3036;
    static constexpr int32_t kErrKeyGenOpen = 3037;
    static constexpr int32_t kErrKeyGenCommit = 3038;
    static constexpr int32_t kErrRename = 3210;
    static constexpr int32_t kErrDelete = 3215;
    // Byte size of the buffers the engine's error text is read into.
    static constexpr size_t kErrorTextSize = 256;
    // Synchronisation failures.
    static constexpr int32_t kErrAuthParmsTooLong = 1002;
    static constexpr int32_t kErrSyncCancelled = 3216;
    static constexpr int32_t kErrSyncLoginFailed = 3217;
    static constexpr int32_t kErrSyncFailed = 3218;
    static constexpr int32_t kErrSyncUploadRejected = 23308;
    static constexpr int32_t kErrSyncPartialDownloadKept = 50001;
    // The engine takes this many authentication parameter texts, each at most kAuthParmChunkSize characters.
    static constexpr size_t kMaxAuthParms = 16;
    static constexpr size_t kAuthParmChunkSize = 4000;

    enum class LockKind { Concurrent, Multiple };

    // Engine start and stop, counted over the managers made by getInstance...().
    static void initializeCVDatabaseManager();
    static void uninitializeCVDatabaseManager();
    static bool isEngineStarted();

    // A new manager whose engine start counts (stopped again when the last such manager goes).
    static std::shared_ptr<zyr_qk_db_DatabaseManagerImpl> getInstance();
    static std::shared_ptr<zyr_qk_db_DatabaseManagerImpl> getInstanceWithMultipleReadWriteLock();

    // "init": a manager that does not start the engine itself.
    explicit zyr_qk_db_DatabaseManagerImpl(LockKind kind = LockKind::Concurrent);
    ~zyr_qk_db_DatabaseManagerImpl() override;
    zyr_qk_db_DatabaseManagerImpl(const zyr_qk_db_DatabaseManagerImpl&) = delete;
    zyr_qk_db_DatabaseManagerImpl& operator=(const zyr_qk_db_DatabaseManagerImpl&) = delete;

    // ZYRDatabaseManager.
    bool databaseExists(const ProfilePtr& profile) override;
    void createDatabase(const ProfilePtr& profile, const std::vector<std::u16string>& statements) override;
    void deleteDatabase(const ProfilePtr& profile) override;
    void clearConnection(const ProfilePtr& profile) override;
    void closeConnection(const ProfilePtr& profile) override;
    std::shared_ptr<ZYRConnectionWrapper> getConnection(const ProfilePtr& profile) override;
    void startBackgroundSynchronization(const ProfilePtr& profile) override;
    void stopBackgroundSynchronization(const ProfilePtr& profile) override;
    void changeEncryptionKey(const std::optional<std::u16string>& key, const ProfilePtr& profile) override;

    // ZYRDatabaseManagerRBS.
    std::shared_ptr<ZYRReadWriteLockManager> rwlock() const override;
    void setRwlock(std::shared_ptr<ZYRReadWriteLockManager> lock) override;
    void enableSync() override { syncEnabled_.store(true); }
    void disableSync() override { syncEnabled_.store(false); }
    bool syncEnabled() const override { return syncEnabled_.load(); }
    std::shared_ptr<ZYRConnectionWrapper> getKeyGeneratorConnection(const ProfilePtr& profile) override;
    void commitKeyGenChange() override;
    void populateTableIndexes(const std::shared_ptr<ZYREntityMetaDataRBS>& entity, const ProfilePtr& profile) override;
    // Synchronisation (sync/zyr_qk_db_DatabaseManagerSync.cpp). Failures, after the line "the sync result: ..." or
    // "the sync failed: ..." in the SQL trace: 3216 cancelled (50001 with a partial download kept), 23308 upload
    // refused by the server, 3217 "loginFail,..." for a failed login with authentication value 3006 or 4000,
    // 50001 a partial download kept, else 3218; 1002 before anything is sent when the authentication parameters
    // need more than kMaxAuthParms chunks.
    void synchronize(const std::shared_ptr<ZYRConnectionWrapper>& wrapper,
                     const std::shared_ptr<ZYRConnectionSyncParams>& params,
                     const std::shared_ptr<ZYRSyncStatusListener>& listener = nullptr,
                     const std::shared_ptr<platform::DictionaryBox>& mboMap = nullptr,
                     const std::shared_ptr<ZYRE2ETraceMessage>& e2eTrace = nullptr,
                     const std::optional<std::u16string>& performanceName = std::nullopt,
                     const std::shared_ptr<ZYRCFSCTraceSync>& cfscTrace = nullptr) override;
    // The row counts of the observer into the record (when call tracing is on and a record is given); the map
    // too when no publications were named.
    static void setTraceStatistics(const std::shared_ptr<ZYRCFSCTraceSync>& record,
                                   const std::shared_ptr<zyr_qk_db_SyncObserver>& observer,
                                   const std::optional<std::u16string>& publications);
    // The authentication parameters' JSON text, Base64-encoded, in kMaxAuthParms texts of at most
    // kAuthParmChunkSize characters, the unused ones "x"; 1002 when the text needs more.
    static std::vector<std::string> encodeAuthParms(const std::optional<std::u16string>& json);

    // Gives back one request of the calling thread (the wrapper argument is not consulted).
    void releaseToPool(const ProfilePtr& profile, const ZYRConnectionWrapper* wrapper);
    void setCurrent(const ProfilePtr&, const ZYRConnectionWrapper*) {}
    // Fills in "databaseFile": the documents folder, "/", the database name and ".cvl".
    void setDefaults(const ProfilePtr& profile);

    bool cachedDatabaseExists() const { return databaseExists_.load(); }
    void setDatabaseExists(bool exists) { databaseExists_.store(exists); }
    std::shared_ptr<ZYRConnectionWrapper> keyGenConnection() const;

    // Diagnostics and tests.
    int32_t idleConnectionCount() const;
    int32_t registeredConnectionCount() const;
    // Engine connections open through this manager (pool, registered, key generators').
    int32_t openEngineConnectionCount() const { return openCounter_->load(); }
    // The file system the life cycle works through (nullptr: the real one). For tests.
    void setFileSystemForTesting(platform::FileSystem* fileSystem);

    // The connection string and creation parameters of a profile (quoted values; see the header comment).
    static std::string connectionString(const ZYRConnectionProfile& profile);
    static std::string creationParameters(const ZYRConnectionProfile& profile);

  private:
    using Entry = zyr_qk_db_ConnectionAndCount;

    // Holds the pool lock; signals and unlocks on every exit.
    class PoolLock {
      public:
        explicit PoolLock(const zyr_qk_db_DatabaseManagerImpl& manager);
        ~PoolLock();
        PoolLock(const PoolLock&) = delete;
        PoolLock& operator=(const PoolLock&) = delete;

      private:
        std::shared_ptr<ZYRCondition> condition_;
    };

    std::shared_ptr<zyr_qk_db_ConnectionWrapperImpl> newWrapper(const ProfilePtr& profile, bool trace, bool detail);
    void preallocConnections(const std::string& connectionString, const ProfilePtr& profile);
    void closeEverything();
    platform::FileSystem& files() const;
    void markExcludedFromBackup(const ProfilePtr& profile, const std::u16string& path);

    std::shared_ptr<ZYRReadWriteLockManager> rwlock_;
    std::deque<std::unique_ptr<Entry>> connectionPool_;                              // pool lock
    std::map<std::u16string, std::unique_ptr<Entry>, std::less<>> usedConnections_;  // pool lock
    std::atomic<bool> syncEnabled_{true};
    std::shared_ptr<zyr_qk_db_ConnectionWrapperImpl> keyGenConnection_;  // pool lock
    std::atomic<bool> databaseExists_{false};
    bool countsEngineStart_ = false;  // made by getInstance...(): stops the engine with the last one
    std::shared_ptr<std::atomic<int32_t>> openCounter_ = std::make_shared<std::atomic<int32_t>>(0);
    std::atomic<platform::FileSystem*> fileSystem_{nullptr};
    std::once_flag backupMarkWarning_;
};

}  // namespace objectlayer
