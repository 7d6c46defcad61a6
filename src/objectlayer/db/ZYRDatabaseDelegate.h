// ZYRDatabaseDelegate: does the work of one package database for its generated class: the registry of class
// delegates, transactions under the package's write lock, the schema statements and database creation, index
// management, the package's local storage, and forwarding to the package database object.
//
// Schema statements are built from the metadata of the registered entity delegates, in registration order. Every
// table, column, index and publication name is checked (letters, digits and "_" only) before it is written between
// double quotation marks, so no name from metadata or the application can change what a statement does; a name
// that fails the check raises ZYRPersistenceException kErrInvalidIdentifier and nothing runs.
//
// Threads: the registry is filled while the package's metadata is built and read afterwards. beginTransaction(),
// createDatabase() and the index operations take the package lock for writing, getIndexes() for reading.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Object.h"

namespace objectlayer {

class ZYRAbstractDBRBS;
class ZYRCallbackHandler;
class ZYRCFSCTraceRequest;
class ZYRClassDelegate;
class ZYRConnectionProfile;
class ZYRConnectionWrapper;
class ZYRDatabaseMetaDataRBS;
class ZYREntityMetaDataRBS;
class ZYRIndexMetaData;
class ZYRJsonMessage;
class ZYRLocalStorage;
class ZYRLocalTransaction;
class ZYROnlineLoginStatus;

class ZYRDatabaseDelegate : public platform::Object {
  public:
    // A name in a schema or index statement that is not letters, digits and "_".
    static constexpr int32_t kErrInvalidIdentifier = 21013;
    // An index to create exists already, or one to drop does not.
    static constexpr int32_t kErrIndexName = 3206;
    // The schema version of every package.
    static constexpr int32_t kSchemaVersion = 2;

    // initWithDatabase: an empty registry and the local storage bound to the new delegate. The database object is
    // held weakly: it owns its delegate.
    static std::shared_ptr<ZYRDatabaseDelegate> initWithDatabase(const std::shared_ptr<ZYRAbstractDBRBS>& database);
    explicit ZYRDatabaseDelegate(const std::shared_ptr<ZYRAbstractDBRBS>& database);
    ~ZYRDatabaseDelegate() override;

    // The package database object; ZYRPersistenceException when it is gone.
    std::shared_ptr<ZYRAbstractDBRBS> database() const;

    // Registry. A delegate already registered (under any name) is ignored; names are found ignoring case, also
    // with "*" appended.
    void addDelegate(const std::shared_ptr<ZYRClassDelegate>& delegate, std::u16string_view name);
    std::shared_ptr<ZYRClassDelegate> getDelegate(std::u16string_view name) const;
    const std::vector<std::shared_ptr<ZYRClassDelegate>>& classDelegates() const { return classDelegates_; }

    bool mSubscribed() const { return mSubscribed_; }
    bool serviceStarted() const { return serviceStarted_; }
    bool isInsideCB() const { return isInsideCB_; }
    void setIsInsideCB(bool inside) { isInsideCB_ = inside; }
    const std::optional<std::u16string>& remoteId() const { return remoteId_; }
    void setRemoteId(std::optional<std::u16string> id) { remoteId_ = std::move(id); }
    std::shared_ptr<ZYRLocalStorage> localStorage() const;
    void setLocalStorage(std::shared_ptr<ZYRLocalStorage> storage);

    // New key values for generated keys: the package's server-allocated and local key generators, set by the
    // key-generator classes; 0 while none is set.
    using KeySource = std::function<int64_t()>;
    void setKeySources(KeySource generateId, KeySource generateLocalId);
    int64_t generateId() const;
    int64_t generateLocalId() const;

    // As ZYRAbstractDBRBS::beginTransaction().
    std::shared_ptr<ZYRLocalTransaction> beginTransaction();

    // Forwarders to the package database object and its profiles.
    std::shared_ptr<ZYRCallbackHandler> callbackHandler() const;
    std::shared_ptr<ZYRConnectionProfile> connectionProfile() const;
    std::shared_ptr<ZYRConnectionProfile> getConnectionProfile() const { return connectionProfile(); }
    std::shared_ptr<ZYRConnectionProfile> getSynchronizationProfile() const;
    std::optional<std::u16string> getSyncUsername() const;
    std::u16string getDomainName() const;
    std::u16string defaultDomainName() const { return u"default"; }
    int32_t getSchemaVersion() const { return kSchemaVersion; }
    int32_t getProtocolVersion() const;
    void onMessage(const std::shared_ptr<ZYRJsonMessage>& message) const;
    std::shared_ptr<ZYROnlineLoginStatus> getOnlineLoginStatus() const;
    std::shared_ptr<ZYRConnectionWrapper> getConnectionWrapper() const;
    void openConnection() const;
    void closeConnection() const;
    void clearConnection() const;
    void registerCallbackHandler(std::shared_ptr<ZYRCallbackHandler> handler) const;
    void changeEncryptionKey(const std::optional<std::u16string>& key) const;

    // A call-trace record of a delegate operation at trace levels 1 (plain) and 2 (detail), else nullptr. Its
    // text lists the listener class, user context and JSON that are given ("[listenerClass=... userContext=...
    // json=...]"), and for "beginSynchronizeForGroups" the flags ("uploadOnly=T,async=F").
    std::shared_ptr<ZYRCFSCTraceRequest> allocInitialTraceRequest(const std::u16string& functionName,
                                                                  const std::optional<std::u16string>& syncGroup,
                                                                  const std::optional<std::u16string>& listenerClass,
                                                                  const platform::ObjectPtr& userContext,
                                                                  const platform::ObjectPtr& json, bool uploadOnly,
                                                                  bool async) const;
    // Completes and writes the record: the end time, and the count (the six row counters of a synchronisation
    // result, 1 for any other result, else `count`); a result's description is added to the context.
    static void finishTraceRequest(const std::shared_ptr<ZYRCFSCTraceRequest>& record,
                                   const platform::ObjectPtr& result, int64_t count);
    // The same record without writing it.
    static void completeTraceRequest(ZYRCFSCTraceRequest& record, const platform::ObjectPtr& result, int64_t count);

    // Server push messages that start synchronisations. The synchronisation itself is not part of this delegate
    // yet: the message is counted and kept for the caller.
    virtual void handleRbsPushMessage(const std::shared_ptr<ZYRJsonMessage>& message);
    const std::vector<std::shared_ptr<ZYRJsonMessage>>& pushMessages() const { return pushMessages_; }

    // Schema.
    std::vector<std::u16string> sqlCreateStatements() const;
    // The table statement (and one per index) of one table, appended to the list.
    static void createTable(std::vector<std::u16string>& statements, const ZYREntityMetaDataRBS& entity,
                            const std::u16string& quotedTable, bool isOriginalState);
    // One publication statement; nothing without a name or a list.
    static void createPublication(std::vector<std::u16string>& statements, const std::optional<std::u16string>& name,
                                  const std::shared_ptr<ZYRObjectList>& entities);
    // The synchronisation clause of a quoted table name.
    static std::u16string sychronizeType(std::u16string_view quotedTable);
    // The name between double quotation marks; kErrInvalidIdentifier unless it is letters, digits and "_".
    static std::u16string quotedStringFor(std::u16string_view name);
    static bool isSystemEntity(std::u16string_view entityName);
    // Under the write lock: builds the schema and creates the database unless it exists; then a new local storage.
    void createDatabase();
    bool databaseExists() const;
    void deleteDatabase() const;

    // Indexes. Before each, an entity whose indexes were not read from the database gets them read.
    void createIndex(const std::shared_ptr<ZYRIndexMetaData>& index,
                     const std::shared_ptr<ZYREntityMetaDataRBS>& entity);
    void dropIndex(std::u16string_view indexName, const std::shared_ptr<ZYREntityMetaDataRBS>& entity);
    std::shared_ptr<ZYRObjectList> getIndexes(const std::shared_ptr<ZYREntityMetaDataRBS>& entity);
    // The statements the index operations run.
    static std::u16string createIndexStatement(const ZYRIndexMetaData& index, const ZYREntityMetaDataRBS& entity);
    static std::u16string dropIndexStatement(std::u16string_view indexName, const ZYREntityMetaDataRBS& entity);

  private:
    void loadIndexes(const std::shared_ptr<ZYREntityMetaDataRBS>& entity);
    void runIndexStatement(const std::u16string& sql, std::u16string_view operation,
                           const std::function<void()>& onSuccess);

    std::weak_ptr<ZYRAbstractDBRBS> database_;
    bool mSubscribed_ = false;
    bool serviceStarted_ = false;
    bool isInsideCB_ = false;
    std::vector<std::shared_ptr<ZYRClassDelegate>> classDelegates_;
    std::map<std::u16string, std::shared_ptr<ZYRClassDelegate>, std::less<>> delegateMap_;
    std::shared_ptr<ZYRLocalStorage> localStorage_;  // guarded by mutex_
    std::optional<std::u16string> remoteId_;
    std::vector<std::shared_ptr<ZYRJsonMessage>> pushMessages_;  // guarded by mutex_
    KeySource generateId_;                                       // guarded by mutex_
    KeySource generateLocalId_;                                  // guarded by mutex_
    mutable std::mutex mutex_;
};

}  // namespace objectlayer
