// ZYRAbstractDBRBS: the base of the generated package database classes. One object per package (the generated
// class's instance()) holds the package's name, its database profile (with the synchronisation profile), the
// callback handler, the database manager with its read-write lock, the listener map and the online-login status;
// almost all work is done by the package's ZYRDatabaseDelegate.
//
// The lock kind is fixed by the database profile's "allowConcurrentWrite" when the manager is first used: true
// gives the "CorvaldenWithMultipleReadWriteLock" manager, otherwise "Corvalden" (whose lock refuses a write inside
// a read hold with 555). It stays until setManager(nullptr) drops the manager.
//
// Operations the generated class must provide throw platform::Exception "InvalidArgumentException"
// ("-[<class> <operation>]: unrecognized selector") here and change nothing.
//
// Threads: every operation may be called from any thread. Reads take the package lock for reading; creation,
// deletion, re-keying and transactions take it for writing (re-entrant for the holder). A transaction from
// beginTransaction() carries the write lock and the thread's connection until it ends, on the same thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objectlayer/db/ZYRCallbackHandler.h"
#include "platform/core/Object.h"

namespace objectlayer {

class ZYRBackgroundSyncService;
class ZYRConnectionProfile;
class ZYRConnectionWrapper;
class ZYRDatabaseDelegate;
class ZYRDatabaseManagerRBS;
class ZYRDatabaseMetaDataRBS;
class ZYRJsonObject;
class ZYRLocalTransaction;
class ZYRLogger;
class ZYROnlineLoginStatus;
class ZYRCFSCTraceRequest;
class ZYRQueryProtocol;
class ZYRQueryResultSetProtocol;
class ZYRReadWriteLockManager;

// The package's server message channel.
class ZYRQueueConnection {
  public:
    virtual ~ZYRQueueConnection() = default;
    // Every incoming message of the package goes to the listener's onMessage() (nullptr: none).
    virtual void setListener(std::shared_ptr<ZYRMessageListener> listener) = 0;
};

class ZYRAbstractDBRBS : public platform::Object, public ZYRMessageListener {
  public:
    // initWithName: the name, background synchronisation off, online login pending, the application's executable
    // name, an empty listener map and the default profiles.
    explicit ZYRAbstractDBRBS(std::u16string name);
    // Stops the background synchronisation of every delegate of the package and waits for its thread, which may
    // be in a pass holding the delegate still.
    ~ZYRAbstractDBRBS() override;

    // The name of the generated class, for the unrecognised-operation error.
    virtual std::u16string className() const { return u"ZYRAbstractDBRBS"; }

    // Fields.
    const std::u16string& name() const { return name_; }
    void setName(std::u16string name) { name_ = std::move(name); }
    bool backgroundSyncStarted() const { return backgroundSyncStarted_; }
    void setBackgroundSyncStarted(bool started) { backgroundSyncStarted_ = started; }
    const std::shared_ptr<ZYRMessageListenerMap>& messageListenerMap() const { return messageListenerMap_; }
    std::shared_ptr<ZYRQueueConnection> queueConnection() const;
    void setQueueConnection(std::shared_ptr<ZYRQueueConnection> connection);
    std::shared_ptr<ZYRLogger> logger() const;
    void setLogger(std::shared_ptr<ZYRLogger> logger);
    const std::shared_ptr<ZYROnlineLoginStatus>& onlineLoginStatus() const { return onlineLoginStatus_; }
    const std::optional<std::u16string>& onlineLoginReqID() const { return onlineLoginReqID_; }
    void setOnlineLoginReqID(std::optional<std::u16string> id) { onlineLoginReqID_ = std::move(id); }
    const std::shared_ptr<ZYRConnectionProfile>& connectionProfile() const { return connectionProfile_; }
    void setConnectionProfile(std::shared_ptr<ZYRConnectionProfile> profile) {
        connectionProfile_ = std::move(profile);
    }
    std::shared_ptr<ZYRConnectionProfile> getConnectionProfile() const { return connectionProfile_; }
    std::shared_ptr<ZYRConnectionProfile> getSynchronizationProfile() const;
    const std::optional<std::u16string>& appName() const { return appName_; }

    // A new database profile ("databaseName" and "packageName" = name) holding a new synchronisation profile
    // ("packageName" = name + "Message", with the application's pushed settings), both with their trace set up.
    std::shared_ptr<ZYRConnectionProfile> defaultConnectionProfile() const;

    // The manager, made on first use from the profile's "allowConcurrentWrite"; setManager(nullptr) drops it.
    std::shared_ptr<ZYRDatabaseManagerRBS> manager();
    void setManager(std::shared_ptr<ZYRDatabaseManagerRBS> manager);
    // The manager's lock.
    std::shared_ptr<ZYRReadWriteLockManager> dblock();
    void setDblock(std::shared_ptr<ZYRReadWriteLockManager> lock);

    // Implemented operations.
    void registerCallbackHandler(std::shared_ptr<ZYRCallbackHandler> handler);
    std::shared_ptr<ZYRCallbackHandler> callbackHandler() const;
    // The write lock, then: inside an open transaction of the thread's connection a ZYRTransactionIgnored (lock
    // and connection given back at once); otherwise the connection's new transaction, which holds both until it
    // ends. Failures are traced ("ZYRPersistenceException from beginTransaction: -- <name>: <reason>") and
    // raised again, with the lock and the connection given back.
    std::shared_ptr<ZYRLocalTransaction> beginTransaction();
    void closeConnection();
    void clearConnection();
    // The calling thread's connection, creating the database from the delegate's schema when it is missing. Each
    // call must be matched by one releaseToPool().
    std::shared_ptr<ZYRConnectionWrapper> getConnectionWrapper();
    // Under the write lock: creates the database from sqlCreateStatements() unless it exists.
    virtual void createDatabase();
    bool databaseExists();
    void deleteDatabase();
    void changeEncryptionKey(const std::optional<std::u16string>& key);
    void enableSync();
    void disableSync();
    bool syncEnabled();
    virtual bool isReplayQueueEmpty() { return false; }
    // Runs the query with the package's metadata: a delete in a transaction of its own (joining one already open),
    // anything else under the read lock. Afterwards, on every path: the transaction ends (the callback handler is
    // told of the commit or rollback), the connection goes back, the lock is released and the trace record is
    // written. A live result set is returned as it is; otherwise the result only when it has rows, else nullptr.
    std::shared_ptr<ZYRQueryResultSetProtocol> executeQuery(ZYRQueryProtocol& query);
    std::shared_ptr<ZYRQueryResultSetProtocol> executeQuery(const std::shared_ptr<ZYRDatabaseMetaDataRBS>& metadata,
                                                            ZYRQueryProtocol& query);
    // A call-trace record for "executeQuery" at trace levels 1 and 2, else nullptr.
    static std::shared_ptr<ZYRCFSCTraceRequest> allocInitialTraceRequest(const ZYRDatabaseMetaDataRBS& metadata);
    static void finishTraceRequest(const std::shared_ptr<ZYRCFSCTraceRequest>& record, const std::u16string& sql,
                                   const std::shared_ptr<ZYRQueryResultSetProtocol>& result);
    // `packageVersionedPrefix` of the package.
    std::u16string getPackageName() { return packageVersionedPrefix(); }
    void openConnection();

    // The server messages "tcn" and "asyncReplayCompleted" go to the delegate's handleRbsPushMessage(); every
    // other method is ignored here.
    void onMessage(const std::shared_ptr<ZYRJsonMessage>& message) override;
    void startBackgroundSynchronization();
    void stopBackgroundSynchronization();
    // Keeps a delegate's background synchronisation until this object is destroyed, which stops it and waits for
    // its thread (the delegate's startDatabaseService() calls it).
    void attachBackgroundSyncService(std::shared_ptr<ZYRBackgroundSyncService> service);

    // Online-login bookkeeping; a request id other than onlineLoginReqID changes nothing.
    void notifyOnlineLoginSuccess(const std::optional<std::u16string>& requestId);
    void notifyOnlineLoginFailed(const std::optional<std::u16string>& requestId,
                                 const std::optional<std::u16string>& message, int32_t code);
    // "login failed" without "message"; else the message followed by "(<code>)".
    std::u16string getFailureMessage(const ZYRJsonObject& object) const;
    // The "code" member, 0 without one.
    int32_t getFailureCode(const ZYRJsonObject& object) const;

    // What the generated class provides.
    virtual std::shared_ptr<ZYRDatabaseMetaDataRBS> metaData();
    virtual std::shared_ptr<ZYRDatabaseDelegate> delegate();
    virtual int32_t getProtocolVersion();
    virtual std::u16string getSyncUsername();
    virtual std::u16string getDomainName();
    virtual std::u16string defaultDomainName();
    virtual int32_t getSchemaVersion();
    virtual void synchronize(const std::optional<std::u16string>& groups);
    virtual void subscribe();
    virtual void unsubscribe();
    virtual void cleanAllData(bool keepClientOnly);
    virtual bool hasPendingOperations();
    virtual std::optional<std::u16string> getEntityName(int32_t entityId);
    virtual void onlineLogin();
    virtual void vacuum();
    virtual void uploadLogs();
    virtual std::u16string packageVersionedPrefix();
    virtual std::u16string syncParamsVersion();
    virtual std::vector<std::u16string> sqlCreateStatements();
    virtual bool checkAllReplayPending();
    virtual platform::ObjectPtr authParam(const platform::ObjectPtr& value);
    virtual void storeCredential(const std::optional<std::u16string>& user, uint32_t passwordHash);

  protected:
    // Throws the unrecognised-operation error for the operation.
    [[noreturn]] void unrecognized(std::u16string_view operation) const;

  private:
    std::u16string name_;
    bool backgroundSyncStarted_ = false;
    std::shared_ptr<ZYRMessageListenerMap> messageListenerMap_;
    std::shared_ptr<ZYRCallbackHandler> callbackHandler_;  // guarded by mutex_
    std::shared_ptr<ZYRQueueConnection> queueConnection_;  // guarded by mutex_
    std::shared_ptr<ZYRLogger> logger_;                    // guarded by mutex_
    std::shared_ptr<ZYROnlineLoginStatus> onlineLoginStatus_;
    std::optional<std::u16string> onlineLoginReqID_;
    std::shared_ptr<ZYRDatabaseManagerRBS> manager_;  // guarded by mutex_
    std::vector<std::shared_ptr<ZYRBackgroundSyncService>> backgroundSyncServices_;  // guarded by mutex_
    std::shared_ptr<ZYRConnectionProfile> connectionProfile_;
    std::optional<std::u16string> appName_;
    mutable std::mutex mutex_;
    // The monitor around the database file's existence test and creation in getConnectionWrapper().
    std::mutex creationMonitor_;
};

}  // namespace objectlayer
