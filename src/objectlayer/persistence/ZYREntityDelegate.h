// ZYREntityDelegate: the class delegate of the replicated entities. Its finders see the application's view of
// the rows: a key's pending row where there is one, else its download row (the pending filter: "pending" = 1, or
// no original-state row of the key). It reads the original-state copies (entity state 1) and the download rows
// (state 2), lists and cancels the pending objects of its class, applies the replay results that a
// synchronisation brings back, and keeps the pull-query rows of a user's subscriptions.
//
// Replay results (updatePendingForReplay): the class's callback handler, then the package database's, are told
// of a success before the rows change and of a failure after; the pending rows are settled and the replay row is
// deleted, all in one transaction (the caller's when it has one open). With "allowConcurrentWrite" a failed
// application is retried once after a delay, but only when it ran in a transaction of its own that was rolled
// back (so nothing of the first try stayed); inside a caller's transaction the failure is raised at once.
//
// Errors (ZYRPersistenceException): 21107 names and values of different lengths, 22100 an unknown attribute,
// 3040 a failure of a finder that is not of the object layer, 602 findOS of a composite key or of a key with
// several original-state rows, replay parameters that do not start with "entity", a replay failure that is not of
// the object layer, a pull-query operation on a class that is not one (21120 for
// findPersistentQueryToSubscribe).
// Threads: any thread. Finders take the package lock for reading, the replay bookkeeping for writing.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <vector>

#include "objectlayer/db/ZYRPendingOperations.h"
#include "objectlayer/db/sync/ZYRReplayFinisher.h"
#include "objectlayer/persistence/ZYRLocalEntityDelegate.h"

namespace objectlayer {

class ZYRAbstractEntityRBS;
class ZYRCallbackHandler;
class ZYRJsonObject;

class ZYREntityDelegate : public ZYRLocalEntityDelegate, public ZYRReplayFinisher, public ZYRPendingSource {
  public:
    static constexpr int32_t kErrInternal = 602;
    static constexpr int32_t kErrForeign = 3040;
    static constexpr int32_t kErrNotPullQuery = 21120;

    ZYREntityDelegate();
    ~ZYREntityDelegate() override;

    static std::shared_ptr<ZYREntityDelegate> delegateWithName(
        std::u16string name, const ZYRClassReference* clazz, std::shared_ptr<ZYRClassMetaDataRBS> metaData,
        const std::shared_ptr<ZYRDatabaseDelegate>& dbDelegate, const std::shared_ptr<ZYRAbstractDBRBS>& database);

    // The class's own callback handler (a handler that does nothing until one is registered).
    std::shared_ptr<ZYRCallbackHandler> callbackHandler() const;
    void setCallbackHandler(std::shared_ptr<ZYRCallbackHandler> handler);
    void registerCallbackHandler(std::shared_ptr<ZYRCallbackHandler> handler) {
        setCallbackHandler(std::move(handler));
    }

    // The pending state (pending, pendingChange, replay ids), then isNew, isDirty and isDeleted.
    static void copyFlags(ZYRAbstractEntityRBS& target, const ZYRAbstractEntityRBS& source);

    // The finders in the current state (0).
    ObjectListPtr findEntities(const std::shared_ptr<ZYRStringList>& names, const ObjectListPtr& values) override;
    ObjectListPtr findEntities(const std::shared_ptr<ZYRStringList>& names, const ObjectListPtr& values,
                               int32_t entityState) override;
    // Executes the statement and reads every row; state 1 marks each object as an original-state copy.
    ObjectListPtr read_rs(ZYRStatementWrapper& statement, const ZYRObjectList& attributes, int32_t entityState);
    // The condition of state 0 for the table alias; "" for a class without "pending".
    std::u16string getPendingFilter(const std::u16string& alias);
    // With `toOS` every occurrence of the class's table in the text names its original-state table instead.
    std::u16string replaceOSIfNeeded(const std::u16string& sql, bool toOS);
    // The original-state copy of the key, or nullptr.
    std::shared_ptr<ZYRAbstractEntityRBS> findOS(const platform::ObjectPtr& key);

    // The objects with a pending change and those waiting for a replay result (main table, no pending filter).
    std::u16string getPendingObjectsSQL();
    ObjectListPtr getPendingObjects();
    ObjectListPtr getPendingObjects(int32_t skip, int32_t take);
    ObjectListPtr getReplayPendingObjects();
    // getPendingObjects() for the package's pending-operation loops.
    std::vector<std::shared_ptr<ZYRPendingObject>> pendingObjects() override;
    // Submits every unsubmitted change of the class and of the classes below it: the creates and updates of the
    // class at once, in list order; then the deletions, collected from this class and, depth first, from every
    // class its cascading relationships lead to, in reverse order of collection, so the children's deletions go
    // before their parents'. Trace record "submitPendingOperations" with the number and keys of the deletions. A
    // failure passes to the caller; what was submitted before it stays submitted.
    void submitPendingOperations();
    // Adds the unsubmitted deletions of the classes below (submitting their creates and updates on the way).
    void cascadeSubmitPendingOperations(std::vector<std::shared_ptr<ZYRPendingObject>>& deletions);
    // cancelPending of every pending object of the class, in order.
    void cancelPendingOperations() override;
    // "SurrogateKeys: " and the objects' keys, separated by ",".
    static std::u16string getSurrogateKeys(const ZYRObjectList& objects);
    using ZYRLocalEntityDelegate::finishTraceRequest;
    static void finishTraceRequest(const std::shared_ptr<ZYRCFSCTraceRequest>& record, const std::u16string& status,
                                   int32_t count, const std::u16string& detail);

    // A completed replay row of the class: parses its parameters and applies them (see the header comment).
    void finishRbsReplayInternal(ZYRConnectionWrapper& connection, const ZYRReplayRow& row) override;
    // Applies one replay result: `values` are the replayed entity's members.
    void updatePendingForReplay(const ZYRReplayRow& row, const ZYRJsonObject& values);
    // The members of the replayed entity: the plain (string, boolean, number, null) members of the replay
    // record's "entity" object; nested objects and arrays are not read. 602 when the record does not start with
    // "entity".
    static std::shared_ptr<ZYRJsonObject> replayValues(const std::optional<std::u16string>& parameters);

    // Pull queries (classes whose name ends with "_pq").
    void unsubscribe_all_pull();
    void subscribe_pull(const std::u16string& user, const ObjectListPtr& values);
    std::shared_ptr<ZYRAbstractLocalEntity> findPersistentQueryToSubscribe(const std::u16string& user,
                                                                           const ObjectListPtr& values);

  private:
    bool isPullQuery() const;
    // cascadeSubmitPendingOperations along the classes not already on the path (a loop of cascades ends there).
    void cascadeSubmit(std::vector<std::shared_ptr<ZYRPendingObject>>& deletions,
                       std::vector<const ZYREntityDelegate*>& path);
    void deleteReplayRow(ZYRConnectionWrapper& connection, const ZYRReplayRow& row);

    mutable std::mutex handlerMutex_;
    std::shared_ptr<ZYRCallbackHandler> callbackHandler_;  // guarded by handlerMutex_
};

// The delegate of the synchronisation-parameter entities: caches the parameter object of the synchronisation
// user. The cache is the delegate's; one thread at a time uses it.
class ZYRSyncParamEntityDelegate : public ZYREntityDelegate {
  public:
    static std::shared_ptr<ZYRSyncParamEntityDelegate> delegateWithName(
        std::u16string name, const ZYRClassReference* clazz, std::shared_ptr<ZYRClassMetaDataRBS> metaData,
        const std::shared_ptr<ZYRDatabaseDelegate>& dbDelegate, const std::shared_ptr<ZYRAbstractDBRBS>& database);

    // The stored object of the user, or a new unsaved one when there is none or it is deleted.
    std::shared_ptr<ZYRAbstractLocalEntity> getSynchronizationParameters();
    void reset() override { sp_.reset(); }
    void onDelete(const std::shared_ptr<ZYRAbstractLocalEntity>&) { sp_.reset(); }
    void onCreate(const std::shared_ptr<ZYRAbstractLocalEntity>&) {}
    void onUpdate(const std::shared_ptr<ZYRAbstractLocalEntity>&) {}

  private:
    std::shared_ptr<ZYRAbstractLocalEntity> sp_;
};

}  // namespace objectlayer
