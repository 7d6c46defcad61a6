// ZYRDatabaseManager: the object layer's way into the embedded engine for one package database: the database
// file's life cycle and the connection of the calling thread. ZYRDatabaseManagerRBS adds the package's
// read-write lock, the synchronisation switch and the key generators' connection.
//
// Errors: ZYRPersistenceException (see zyr_qk_db_DatabaseManagerImpl for the codes).
// Threads: every operation may be called from any thread; getConnection() answers the calling thread's own
// connection.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class DictionaryBox;
}

namespace objectlayer {

class ZYRCFSCTraceSync;
class ZYRConnectionProfile;
class ZYRConnectionSyncParams;
class ZYRConnectionWrapper;
class ZYRE2ETraceMessage;
class ZYRSyncStatusListener;
class ZYREntityMetaDataRBS;
class ZYRReadWriteLockManager;

class ZYRDatabaseManager {
  public:
    using ProfilePtr = std::shared_ptr<ZYRConnectionProfile>;

    virtual ~ZYRDatabaseManager() = default;

    virtual bool databaseExists(const ProfilePtr& profile) = 0;
    // Builds the database from the statements under a temporary name and renames it into place.
    virtual void createDatabase(const ProfilePtr& profile, const std::vector<std::u16string>& statements) = 0;
    virtual void deleteDatabase(const ProfilePtr& profile) = 0;
    virtual void clearConnection(const ProfilePtr& profile) = 0;
    virtual void closeConnection(const ProfilePtr& profile) = 0;
    // The calling thread's connection; each call must be matched by one releaseToPool() of the wrapper.
    virtual std::shared_ptr<ZYRConnectionWrapper> getConnection(const ProfilePtr& profile) = 0;
    // Not supported: throw ZYRAbstractOperationException.
    virtual void startBackgroundSynchronization(const ProfilePtr& profile) = 0;
    virtual void stopBackgroundSynchronization(const ProfilePtr& profile) = 0;
    virtual void changeEncryptionKey(const std::optional<std::u16string>& key, const ProfilePtr& profile) = 0;
};

class ZYRDatabaseManagerRBS : public ZYRDatabaseManager {
  public:
    virtual std::shared_ptr<ZYRReadWriteLockManager> rwlock() const = 0;
    virtual void setRwlock(std::shared_ptr<ZYRReadWriteLockManager> lock) = 0;
    virtual void enableSync() = 0;
    virtual void disableSync() = 0;
    virtual bool syncEnabled() const = 0;
    // One connection shared by every thread, outside the pool.
    virtual std::shared_ptr<ZYRConnectionWrapper> getKeyGeneratorConnection(const ProfilePtr& profile) = 0;
    virtual void commitKeyGenChange() = 0;
    // Reads the indexes of the entity's table from the database into the entity.
    virtual void populateTableIndexes(const std::shared_ptr<ZYREntityMetaDataRBS>& entity,
                                      const ProfilePtr& profile) = 0;
    // One synchronisation on the wrapper's engine connection, on the calling thread; raises
    // ZYRSynchronizeException (or ZYRPersistenceException 1002) on failure. The listener gets the progress, the
    // map names the entity of each table, the trace message and the performance interval name measure the
    // exchange, the call-trace record receives the row counts. `params` may be left changed (see the
    // implementation).
    virtual void synchronize(const std::shared_ptr<ZYRConnectionWrapper>& wrapper,
                             const std::shared_ptr<ZYRConnectionSyncParams>& params,
                             const std::shared_ptr<ZYRSyncStatusListener>& listener = nullptr,
                             const std::shared_ptr<platform::DictionaryBox>& mboMap = nullptr,
                             const std::shared_ptr<ZYRE2ETraceMessage>& e2eTrace = nullptr,
                             const std::optional<std::u16string>& performanceName = std::nullopt,
                             const std::shared_ptr<ZYRCFSCTraceSync>& cfscTrace = nullptr) = 0;
};

}  // namespace objectlayer
