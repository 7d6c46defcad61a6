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

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Date.h"
#include "platform/core/Object.h"

namespace objectlayer {

class ZYRAbstractDBRBS;
class ZYRBackgroundSyncService;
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
class ZYRPendingObject;
class ZYRPersonalizationSource;
class ZYRQuery;
class ZYRJsonObject;
class ZYRSyncStatusListener;
class ZYRSynchronizationContext;
class ZYRSynchronizationGroup;
class ZYRSynchronizationRequestQueue;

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
    bool serviceStarted() const { return serviceStarted_.load(); }
    bool isInsideCB() const { return isInsideCB_.load(); }
    void setIsInsideCB(bool inside) { isInsideCB_.store(inside); }
    std::optional<std::u16string> remoteId() const {
        std::lock_guard<std::mutex> hold(remoteIdMutex_);
        return remoteId_;
    }
    void setRemoteId(std::optional<std::u16string> id) {
        std::lock_guard<std::mutex> hold(remoteIdMutex_);
        remoteId_ = std::move(id);
    }
    std::shared_ptr<ZYRLocalStorage> localStorage() const;
    void setLocalStorage(std::shared_ptr<ZYRLocalStorage> storage);

    // New key values for generated keys: the package's server-allocated and local key generators, set by the
    // key-generator classes; 0 while none is set.
    using KeySource = std::function<int64_t()>;
    void setKeySources(KeySource generateId, KeySource generateLocalId);
    int64_t generateId() const;
    int64_t generateLocalId() const;
    // Replay ids of this home's changes: a new local id with the home's identity folded in; and the test whether
    // a replay id is another home's (a home copied from this one, or the one this was copied from). Without a
    // source, replay ids are local ids and none is another home's.
    struct ReplayIdSource {
        std::function<int64_t(int64_t localId)> fold;
        std::function<bool(int64_t)> fromAnotherHome;
    };
    void setReplayIdSource(ReplayIdSource source);
    int64_t generateReplayId() const;
    bool isAnotherHomesReplayId(int64_t replayId) const;

    // As ZYRAbstractDBRBS::beginTransaction().
    std::shared_ptr<ZYRLocalTransaction> beginTransaction();

    // The package's personalisation parameters, made on first request from the class delegate registered under
    // "PersonalizationParameters" (a new object of its class, loaded once more here) and kept; nullptr when the
    // package has no such class. A failure on the way is traced ("exception is in personalizationParameters: ...")
    // and raised; the field keeps what it got.
    std::shared_ptr<ZYRPersonalizationSource> personalizationParameters();
    void setPersonalizationParameters(std::shared_ptr<ZYRPersonalizationSource> parameters);
    // The package's server-key delegate, shared by every parameters object of the package (kept opaque here: the
    // personalisation classes make and read it).
    platform::ObjectPtr spDelegate() const;
    void setSpDelegate(platform::ObjectPtr delegate);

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

    // Pending operations. The entity order follows the foreign keys of the relationships: getEntitiesChildFirst()
    // lists every entity of the package before all of its parents (publications first, in order, then the rest of
    // the entity list), getEntitiesParentFirst() the same reversed. Where the foreign keys form a loop (or reach one
    // entity along two paths) only the non-nullable ones order it; a loop of non-nullable keys alone is broken
    // where it closes.
    using EntityList = std::vector<std::shared_ptr<ZYREntityMetaDataRBS>>;
    using PendingList = std::vector<std::shared_ptr<ZYRPendingObject>>;
    static EntityList getParentEntities(const ZYREntityMetaDataRBS& entity, bool requiredOnly,
                                        const ZYRDatabaseDelegate& delegate);
    static bool checkLoopAssociation(EntityList& met, const std::shared_ptr<ZYREntityMetaDataRBS>& entity,
                                     const ZYRDatabaseDelegate& delegate);
    static int32_t insertEntityParentFirst(EntityList& childFirst, const std::shared_ptr<ZYREntityMetaDataRBS>& entity,
                                           const ZYRDatabaseDelegate& delegate);
    static EntityList getEntitiesChildFirst(const ZYRDatabaseDelegate& delegate);
    static EntityList getEntitiesParentFirst(const ZYRDatabaseDelegate& delegate);
    static void submitPendingList(const PendingList& objects);
    // Submits the creates and updates among the objects at once (those whose counters differ), in order, and
    // appends the deletes to `deferred`.
    static void findAndCheckPendingObjects(PendingList& deferred, const PendingList& objects);
    // Submits the pending changes of every replicated entity (of the group when one is given, never "KeyGenerator"
    // or "PackageProperties"): creates and updates parents first, then every delete children first; the deletes
    // are traced as "submitPendingOperations". A failure passes to the caller; what was submitted stays submitted.
    void submitPendingOperations(const std::optional<std::u16string>& group);
    void submitPendingOperations() { submitPendingOperations(std::nullopt); }
    // Cancels the pending changes of every replicated entity of the package (but "KeyGenerator" and
    // "LogRecordImpl"), whatever the group; traced as "cancelPendingOperations".
    void cancelPendingOperations(const std::optional<std::u16string>& group);
    void cancelPendingOperations() { cancelPendingOperations(std::nullopt); }

    // The change log objects that match the query: the finder of the class delegate "ChangeLogImpl" (its failures
    // pass on; ZYRPersistenceException when the package has no such class). Defined with the entity layer
    // (objectlayer/persistence), which its callers link.
    std::shared_ptr<ZYRObjectList> getChangeLogs(const std::shared_ptr<ZYRQuery>& query) const;

    // Server push messages ("tcn": the server asks for a synchronisation; "asyncReplayCompleted"): kept in
    // pushMessages(), then, unless meant for another remote id, offered to the callback handler (status 8 with the
    // user context "server notification", or 7) and, when it agrees, queued as one asynchronous background
    // request for the message's groups. "reregister" in "ZYRObjCmd" only tells the handler the subscription
    // ended. Exceptions of the handler and of the queueing pass on.
    virtual void handleRbsPushMessage(const std::shared_ptr<ZYRJsonMessage>& message);
    // The remote id the server gave the package: the kept one, else that of the first row of the package's key
    // generator ("." means none yet, and is asked again next time). nullopt while none is known; a failing source
    // is traced and logged, never raised.
    std::optional<std::u16string> getRemoteId() const;
    // The remote ids of the key generator's rows, in its order: installed with the package's key generator; empty
    // without one.
    using RemoteIdSource = std::function<std::vector<std::optional<std::u16string>>()>;
    void setRemoteIdSource(RemoteIdSource source);
    // The source's answer (its failures pass on).
    std::vector<std::optional<std::u16string>> keyGeneratorRemoteIds() const;

    // Re-keys the package database with a new random key of 256 bits (192 or 128 when a longer one cannot be made),
    // as hexadecimal text. Raises 21999 when no key could be made; the re-keying's failures pass on.
    void generateEncryptionKey();
    // The profile's "databaseFile", else the documents folder, "/", the database name and ".cvl".
    std::u16string getDbPath() const;
    // The versioned prefix with "." as "_" in both parts, joined by ".": "KOLVA:1.0" gives "KOLVA.1_0".
    std::u16string scriptVersion() const;
    // The time of the group's last download, or nullopt; under the package's read lock.
    std::optional<platform::Date> getLastSynchronizationTime(const std::u16string& group) const;
    bool isSynchronized(const std::u16string& group) const { return getLastSynchronizationTime(group).has_value(); }
    // With the SQL trace on for the profile: "Synchronizing... CVRemoteId<id or Unknown> SynchronizationGroup<groups>
    // UserContext<context>".
    static void traceSynchronize(const std::shared_ptr<ZYRConnectionProfile>& profile, const std::u16string& groups,
                                 const std::optional<std::u16string>& userContext,
                                 const std::optional<std::u16string>& remoteId);
    const std::vector<std::shared_ptr<ZYRJsonMessage>>& pushMessages() const { return pushMessages_; }

    // Schema. The tables of the registered entity delegates, then those of the package metadata's entities that
    // have no delegate (a package's entities known at catalogue level only, before their classes exist): their
    // tables hold the columns their metadata has, so that every publication and table order of the package finds
    // its tables.
    std::vector<std::u16string> sqlCreateStatements() const;
    // The table statement (and one per index) of one table, appended to the list. With onlyIndexesOnColumns an
    // index is left out when the table lacks one of its columns.
    static void createTable(std::vector<std::u16string>& statements, const ZYREntityMetaDataRBS& entity,
                            const std::u16string& quotedTable, bool isOriginalState, bool onlyIndexesOnColumns = false);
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

    // ---- Synchronisation (sync/). Error codes raised by the foreground synchronisation.
    static constexpr int32_t kErrSyncWrapped = 23300;        // a failure outside the persistence family
    static constexpr int32_t kErrQueueFrozen = 23309;        // the background queue is held back
    static constexpr int32_t kErrNestedSync = 21999;         // synchronise called inside onSynchronize
    static constexpr int32_t kErrAsyncReplayContext = 21106;  // a user context that is not a text
    static constexpr int32_t kErrProtocolVersion = 22700;    // the server's protocol is older than the package's

    // Entry points: each reports to the callback handler and runs one synchronisation of the groups (all
    // non-system groups when none is given) on the calling thread; raises on failure.
    void synchronize();
    void synchronize(const std::optional<std::u16string>& groups);
    void synchronizeWithListener(const std::shared_ptr<ZYRSyncStatusListener>& listener);
    void synchronize(const std::optional<std::u16string>& groups, const std::shared_ptr<ZYRSyncStatusListener>& listener);
    void synchronize(const std::optional<std::u16string>& groups, const std::shared_ptr<ZYRSyncStatusListener>& listener,
                     const platform::ObjectPtr& userContext);
    // True when an exchange ran and finished; false when it did not run (no known group, the handler declined it
    // in onSynchronize) or was cancelled.
    bool synchronizeWithCallback(const std::u16string& groups, const std::shared_ptr<ZYRSyncStatusListener>& listener,
                                 const platform::ObjectPtr& userContext, std::shared_ptr<ZYRJsonObject> json);
    // Status 5 and 23309 when the background queue is frozen.
    void checkQueueFrozen(const std::shared_ptr<ZYRSynchronizationContext>& context,
                          const std::shared_ptr<ZYRObjectList>& groups);
    // The handler's answer to onSynchronize (1 without a handler), under the write lock; 21999 when called while
    // a handler's onSynchronize runs.
    int32_t invokeOnSynchronizeUserCallback(const std::shared_ptr<ZYRObjectList>& groups,
                                            const std::shared_ptr<ZYRSynchronizationContext>& context);
    // The same without the nesting check, with a call-trace record (for the background and push paths).
    int32_t onSynchronizeUserCallback(const std::shared_ptr<ZYRObjectList>& groups,
                                      const std::shared_ptr<ZYRSynchronizationContext>& context);
    // One exchange at a time per package (the delegate's monitor), then synchronizeLocked().
    void synchronize(const std::u16string& groups, const std::shared_ptr<ZYRSyncStatusListener>& listener,
                     const std::shared_ptr<ZYRSynchronizationContext>& context, std::shared_ptr<ZYRJsonObject> json);
    // The exchange under the package's write lock.
    void synchronizeLocked(const std::u16string& groups, const std::shared_ptr<ZYRSyncStatusListener>& listener,
                           const std::shared_ptr<ZYRSynchronizationContext>& context,
                           std::shared_ptr<ZYRJsonObject> json);

    // The authentication parameters of a synchronisation of the groups.
    std::shared_ptr<ZYRJsonObject> authParam(const std::u16string& groups, bool isInitialSync);
    // Personalisation values sent with every synchronisation: getAllPersonalizationKeys() of the package's
    // personalisation parameters; without parameters the user name and password stored before the exchange.
    virtual std::vector<std::pair<std::u16string, std::optional<std::u16string>>> personalizationValues();
    // The personalisation keys marked encrypted, whose values traces mask ("password" is always masked).
    virtual std::vector<std::u16string> encodedPersonalizationKeys();
    // Whether the key generator still needs its key range (which makes a synchronisation initial): the check the
    // package's key generator installed, false without one.
    virtual bool keyGeneratorNeedsInitialSync();
    void setInitialSyncCheck(std::function<bool()> check);
    // Whether the background submission queue is frozen; false while the package has none.
    virtual bool isSubmissionQueueFrozen() const;

    // Groups and table order. The system groups: the first download of a package and the end of its subscription.
    static constexpr std::u16string_view kInitialSyncGroup = u"initialSync";
    static constexpr std::u16string_view kUnsubscribeGroup = u"unsubscribe";
    static bool isSystemSynchronizationGroup(std::u16string_view group);
    std::u16string getNonSystemSyncGroupsCommaSeparated() const;
    std::shared_ptr<ZYRObjectList> getMBOMetaDatas(const std::u16string& groups) const;
    static std::u16string getTableOrder(const ZYRObjectList& entities);
    // The group of the name when it is one of the package's publications (exact comparison), else nullptr.
    std::shared_ptr<ZYRSynchronizationGroup> getSynchronizationGroup(std::u16string_view name);
    // Table name to entity name, for the progress of a synchronisation.
    std::shared_ptr<platform::DictionaryBox> getTableMBOMap() const;

    // Subscription and clean-up.
    // The initial synchronisation, when the key generator asks for it; then the package counts as subscribed.
    void subscribe();
    // Deletes the subscription, log record and pull-query rows, then synchronises the group "unsubscribe".
    void unsubscribe();
    // True when the key generator asked for the initial synchronisation and it ran (twice).
    bool initialSync();
    // Deletes every row of the entity table (a name checked as for the schema).
    void executeDeleteForTable(std::u16string_view table);
    // Empties the package's entity tables (and their original-state tables) in one transaction under the write
    // lock and resets every group's last download time; the key generators' rows always stay, the client-only
    // tables stay when keepClientData.
    void cleanAllData(bool keepClientData = true);

    // Logins. The offline authentication entity ("OfflineAuthentication", client-only: never uploaded) keeps per
    // user a salted PBKDF2-HMAC-SHA256 hash of the password ("pbkdf2-sha256$<rounds>$<salt>$<hash>", Base64),
    // compared in constant time. Credentials reach the synchronisation profile only once a login has succeeded
    // (an online login puts them there for its synchronisation and takes them back when it fails).
    static constexpr uint32_t kOfflineHashRounds = 100000;
    void setSynchronizationProfileAndPersonalizationParameter(const std::u16string& user, const std::u16string& password);
    void storeCredential(const std::u16string& user, const std::u16string& password);
    [[nodiscard]] bool offlineLogin(const std::u16string& user, const std::u16string& password);
    bool onlineLogin(const std::u16string& user, const std::u16string& password);
    // Initial synchronisation when needed, else offline, else online (which raises on failure).
    void loginToSync(const std::u16string& user, const std::u16string& password);
    // The stored form of a password, and whether a stored form matches a password.
    static std::u16string offlinePasswordHash(const std::u16string& password);
    static bool offlinePasswordMatches(const std::u16string& stored, const std::u16string& password);

    // The metadata of the registered entity of that name, or nullptr.
    std::shared_ptr<ZYREntityMetaDataRBS> entityNamed(std::u16string_view name) const;

    // Replay bookkeeping.
    void operationReplayFinish(const std::u16string& groups);
    bool isReplayQueueEmpty();
    int32_t getDeletedReplayRowCount();
    void setDeletedReplayRowCount(int32_t count);

    // ---- Background synchronisation (sync/ZYRDatabaseDelegateBackground.cpp). One thread per delegate takes
    // every waiting request, asks the callback handler about each, runs the accepted ones as one synchronisation
    // and reports the outcome once per request. The thread ends when the delegate or its package database is
    // destroyed (or stopDatabaseService() is called), and whichever of them goes last waits for it: it holds the
    // delegate only while a batch runs.
    static constexpr int32_t kErrUploadOnlyNeedsAsyncReplay = 23303;  // upload only without asynchronous replay
    static constexpr int32_t kErrInvalidSyncGroup = 3039;             // a group list element that is no group
    // Creates the two queues and starts the thread, once; initWithDatabase() calls it.
    void startDatabaseService();
    // Releases the thread and waits for it to end (from the thread itself: lets it end on its own); queued
    // requests stay listed. Later requests are refused with ZYRPersistenceException.
    void stopDatabaseService();
    // Queue a request; 23309 (queue frozen), 23303 and 3039 are raised before anything is queued. Without groups:
    // every non-system group of the package.
    void beginSynchronize();
    void beginSynchronizeForGroups(const std::shared_ptr<ZYRObjectList>& groups, const platform::ObjectPtr& context);
    void beginSynchronizeForGroups(const std::shared_ptr<ZYRObjectList>& groups, const platform::ObjectPtr& context,
                                   bool uploadOnly);
    void beginSynchronizeForGroups(const std::shared_ptr<ZYRObjectList>& groups, const platform::ObjectPtr& context,
                                   bool uploadOnly, const std::shared_ptr<ZYRSyncStatusListener>& listener);
    void beginSynchronizeForGroups(const std::shared_ptr<ZYRObjectList>& groups, const platform::ObjectPtr& context,
                                   bool uploadOnly, bool async);
    void beginSynchronizeForGroups(const std::shared_ptr<ZYRObjectList>& groups, const platform::ObjectPtr& context,
                                   bool uploadOnly, bool async, const std::shared_ptr<ZYRSyncStatusListener>& listener);
    // True when a frozen queue was released to rerun its batch with the partial download; false when not frozen.
    bool resumePendingSynchronization();
    // False when not frozen; else drops the frozen batch and answers rollbackPartialDownload().
    bool cancelPendingSynchronization();
    // Whether the engine rolled the kept partial download back; false on failure (logged), never raises.
    bool rollbackPartialDownload();
    // The batch in progress followed by the waiting requests (copies).
    std::shared_ptr<ZYRObjectList> getBackgroundSyncRequests() const;
    // The submission queue and the queue of the batch in progress; nullptr before the service started.
    std::shared_ptr<ZYRSynchronizationRequestQueue> srq() const;
    std::shared_ptr<ZYRSynchronizationRequestQueue> imq() const;

  private:
    // The thread's body: waits for work, runs a pass while the delegate lives, ends when released.
    static void backgroundSynchronization(std::weak_ptr<ZYRDatabaseDelegate> delegate,
                                          std::shared_ptr<ZYRBackgroundSyncService> service);
    // One batch: collect, ask, run, report.
    void backgroundSynchronizationPass(ZYRBackgroundSyncService& service,
                                       const std::shared_ptr<ZYRSynchronizationContext>& context);
    std::shared_ptr<ZYRBackgroundSyncService> backgroundService() const;

    void loadIndexes(const std::shared_ptr<ZYREntityMetaDataRBS>& entity);
    void runIndexStatement(const std::u16string& sql, std::u16string_view operation,
                           const std::function<void()>& onSuccess);

    std::weak_ptr<ZYRAbstractDBRBS> database_;
    bool mSubscribed_ = false;
    std::atomic<bool> serviceStarted_{false};
    std::atomic<bool> isInsideCB_{false};  // read by any thread that starts a synchronisation
    std::vector<std::shared_ptr<ZYRClassDelegate>> classDelegates_;
    std::map<std::u16string, std::shared_ptr<ZYRClassDelegate>, std::less<>> delegateMap_;
    std::shared_ptr<ZYRLocalStorage> localStorage_;  // guarded by mutex_
    mutable std::optional<std::u16string> remoteId_;  // guarded by remoteIdMutex_ (the cache of getRemoteId)
    RemoteIdSource remoteIdSource_;                    // guarded by remoteIdMutex_
    mutable std::mutex remoteIdMutex_;
    std::vector<std::shared_ptr<ZYRJsonMessage>> pushMessages_;  // guarded by mutex_
    KeySource generateId_;                                       // guarded by mutex_
    KeySource generateLocalId_;                                  // guarded by mutex_
    ReplayIdSource replayIds_;                                   // guarded by mutex_
    std::function<bool()> initialSyncCheck_;                     // guarded by mutex_
    mutable std::mutex mutex_;
    // One exchange of the package at a time, foreground and background.
    std::recursive_mutex syncMonitor_;
    // The credentials of the running exchange, sent as session personalisation values.
    std::optional<std::u16string> sessionUser_;      // guarded by syncMonitor_
    std::optional<std::u16string> sessionPassword_;  // guarded by syncMonitor_
    std::shared_ptr<ZYRBackgroundSyncService> background_;  // guarded by mutex_; shared with the thread
    std::shared_ptr<ZYRPersonalizationSource> personalizationParameters_;  // guarded by mutex_
    platform::ObjectPtr spDelegate_;                                       // guarded by mutex_
};

}  // namespace objectlayer
