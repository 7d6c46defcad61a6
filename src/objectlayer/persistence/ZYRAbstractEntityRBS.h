// ZYRAbstractEntityRBS: the base of every replicated entity, whose rows come from the server and whose local
// changes are replayed on it. A change made on the device never overwrites the downloaded row: it is kept as a
// second, pending row of the same key ("pending" 1) beside the download row ("pending" 0), with a copy of the
// object as it was before the change (its original state) in the table named after the entity's table with "_os"
// appended. Readers see the pending row where there is one (the pending filter of ZYREntityDelegate).
//
// Rows of one key by state (the object's fields in brackets):
//   new          none                                          (isNew, 'N')
//   clean        download row                                  (not pending)
//   created      pending row 'C', original-state row 'C'       (pending, 'C')
//   changed      download row, pending row 'U', original state (pending, 'U')
//   deleted      download row, pending row 'D', original state (pending, 'D')
// Transitions: create (new -> created), update (clean -> changed, the original-state row written once per
// unsubmitted change), delete (clean or changed -> deleted; created and never submitted -> gone), cancelPending
// (any pending state -> clean, or gone for a created object). Every change takes a new replay id
// (replayCounter) from the package's local id generator; submitting copies it into replayPending, and the replay
// result settles the rows (ZYREntityDelegate::updatePendingForReplay).
//
// The system attributes (pending 20001, pendingChange 20002, disableSubmit 20003, replayCounter 20004,
// replayPending 20005, replayFailure 20006) are the object's own fields, reached by the typed access by id.
//
// Errors (ZYRPersistenceException): 3214 create on an existing, deleted, updated or submitted object; 3212 update
// of a deleted object or of one changed by a named operation; 21020 and 21021 update and delete of a new object;
// 21108 the download state put into JSON. Row errors pass unchanged; an operation's own transaction is rolled back.
// Threads: an object is used by one thread at a time; the row operations take the package lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "objectlayer/db/ZYRBigData.h"
#include "objectlayer/db/ZYRPendingOperations.h"
#include "objectlayer/persistence/ZYRAbstractLocalEntity.h"

namespace objectlayer {

class ZYRAbstractDBRBS;
class ZYRDatabaseDelegate;
class ZYREntityDelegate;

class ZYRAbstractEntityRBS : public ZYRAbstractROEntity, public ZYRBigDataOwner, public ZYRPendingObject {
  public:
    static constexpr int32_t kErrUpdateDeleted = 3212;
    static constexpr int32_t kErrCreateExisting = 3214;
    static constexpr int32_t kErrDownloadStateInJson = 21108;
    static constexpr int32_t kErrNoRowUpdated = 3201;
    static constexpr int32_t kErrNonExistingRow = 3006;
    static constexpr int32_t kErrNotSaved = 21028;
    static constexpr int32_t kErrNoCascadeParent = 21077;
    static constexpr int32_t kErrNamedOperationInComposite = 21121;
    static constexpr int32_t kErrReplayRecord = 21012;

    // Attribute ids of the system attributes.
    static constexpr int32_t kIdPending = 20001;
    static constexpr int32_t kIdPendingChange = 20002;
    static constexpr int32_t kIdDisableSubmit = 20003;
    static constexpr int32_t kIdReplayCounter = 20004;
    static constexpr int32_t kIdReplayPending = 20005;
    static constexpr int32_t kIdReplayFailure = 20006;
    static constexpr int32_t kIdDownloadState = 20007;
    static constexpr int32_t kIdOriginalState = 20008;

    // Pending change codes (column "_pc").
    static constexpr char16_t kChangeNone = u'N';
    static constexpr char16_t kChangeCreate = u'C';
    static constexpr char16_t kChangeUpdate = u'U';
    static constexpr char16_t kChangeDelete = u'D';
    static constexpr char16_t kChangeParent = u'P';

    ZYRAbstractEntityRBS();
    ~ZYRAbstractEntityRBS() override;

    // The pending state. The setters of pending, pendingChange, replayCounter, replayFailure and disableSubmit
    // mark the object dirty when the value changes; setReplayPending only stores.
    bool pending() const override { return pending_; }
    void setPending(bool value);
    char16_t pendingChange() const override { return pendingChange_; }
    void setPendingChange(char16_t value);
    int64_t replayCounter() const override { return replayCounter_; }
    void setReplayCounter(int64_t value);
    int64_t replayPending() const override { return replayPending_; }
    void setReplayPending(int64_t value) { replayPending_ = value; }
    int64_t replayFailure() const { return replayFailure_; }
    void setReplayFailure(int64_t value);
    bool disableSubmit() const { return disableSubmit_; }
    void setDisableSubmit(bool value);
    bool disableSubmitChanged() const { return disableSubmitChanged_; }
    bool isOriginalState() const { return isOriginalState_; }
    void setIsOriginalState(bool value) { isOriginalState_ = value; }
    bool hasDbOriginalState() const { return hasDbOriginalState_; }
    void setHasDbOriginalState(bool value) { hasDbOriginalState_ = value; }
    bool originalStateValid() const { return originalStateValid_; }
    bool downloadStateValid() const { return downloadStateValid_; }

    bool isCreated() const { return pending_ && pendingChange_ == kChangeCreate; }
    bool isUpdated() const { return pending_ && pendingChange_ == kChangeUpdate; }
    bool isDeletedOrPendingDelete() const { return isDeleted() || (pending_ && pendingChange_ == kChangeDelete); }
    bool isPending() const { return pending_; }
    // Set on the object a failure handler is told of when the back end's answer carried another home's change
    // under this change's replay: the change never reached the back end and stays pending, to be sent again.
    bool answeredForAnotherChange() const { return answeredForAnotherChange_; }
    void setAnsweredForAnotherChange(bool value) { answeredForAnotherChange_ = value; }
    // A change that was not submitted yet: replayCounter differs from replayPending.
    bool hasUnsubmittedChange() const { return replayCounter_ != replayPending_; }

    // Forgets the cached copies.
    void initOriginalState();
    void initDownloadState();

    // The entity operations.
    void create() override;
    void update() override { update(u""); }
    // The update of a named operation (empty: the default update).
    virtual void update(const std::u16string& operation);
    void internal_update();
    void delete_() override;
    void refresh() override;
    void cancelPending();
    // Drops the pending change when replayId is 0 or the object's replayCounter; the children that qualify go in
    // any case (cascade code 7). Takes the package write lock; each row operation joins the caller's transaction.
    void cancelPending(bool cascadeFlag, int64_t replayId);

    // The object's own row as a pending (flag true) or download row, or for an original-state copy in the
    // original-state table.
    void createPending(bool flag);
    void updatePending(bool flag);
    void deletePending(bool flag);
    // Writes the original-state copy to its table (insert the first time, update after).
    void saveOS();
    // Installs a full clone as the original state and writes it.
    void update_os();
    // Deletes the object's original-state row and those of its children.
    void deleteOSPending();
    // Records the original state before the first change of a clean object; see ZYRAbstractStructure.
    void setDirty() override;
    // Clears isNew, isDirty and isDeleted.
    void setUpdated();
    // Copies the large attributes of the download row into the pending row.
    void copyLargeData();
    bool hasNonDefaultCUDOperationsCalled(const std::u16string& operation);

    std::shared_ptr<ZYRAbstractEntityRBS> i_getOriginalStateInternal();
    // The original state, or nullptr when it stands for a created object.
    std::shared_ptr<ZYRAbstractEntityRBS> i_getOriginalState();
    void i_setOriginalState(const std::shared_ptr<ZYRAbstractEntityRBS>& copy);
    std::shared_ptr<ZYRAbstractLocalEntity> i_getDownloadState() override;

    // The base statements, in the original-state table for an original-state copy.
    std::u16string getCreateSQL() override;
    std::u16string getUpdateSQL() override;
    std::u16string getDeleteSQL() override;

    void readJson(const ZYRJsonObject& json) override;
    using ZYRAbstractLocalEntity::writeJson;
    void writeJson(ZYRJsonObject& json, bool isOld) override;
    std::shared_ptr<ZYRAbstractStructure> oldValueForJson() override { return i_getOriginalState(); }
    void bindAttributes(const ZYRObjectList& attributes, ZYRResultSetWrapper& resultSet, bool skipLazyLoad) override;
    void cascadeOpToChild(int32_t code, const platform::ObjectPtr& data, ZYRAbstractLocalEntity& child,
                          int64_t replayCounter) override;
    bool cascadeUpdateStatus();
    bool cascadeUpdateReplayCounter();
    std::shared_ptr<ZYRCFSCTraceRequest> allocInitialTraceRequest(const std::u16string& functionName) override;

    // Submitting (see ZYRAbstractEntityRBSSubmit.cpp). submitPending hands the object's unsubmitted change, with
    // the changes of the composite it belongs to, to the next synchronisation as one operation-replay row of the
    // composite's root, and marks them submitted; it opens no connection. 21028 for a new object; nothing at all
    // with disableSubmit. Under "allowConcurrentWrite" a failure in a transaction of its own is tried once more
    // after retryDelay(). Call trace "submitPending", interval "[<class> submitPending]" of type "SubmitPending".
    void submitPending() override;
    // One step of the submission: top is true for the object the application submits, false for a child that its
    // parent's cascade reaches. Runs in a package transaction (the caller's when one is open), rolled back on
    // failure. 21121 for a bound child with a named operation reached from its parent, 21077 for a composite
    // child without its parent.
    void submitPending(bool top);
    // Writes the object's operation-replay row, the record streamed into its "parameters"; 21012 (with the
    // failure as cause) when the row cannot be saved or written. Runs inside submitPending's transaction.
    void rbsReplayInternal();
    // Whether the record of the value describes a create: a replicated object that is created or has no download
    // state, or a JSON object whose "?" names a replicated class of the package whose object, read from the
    // database, is so. False for anything else.
    static bool checkIsCreateOperation(const platform::ObjectPtr& value,
                                       const std::shared_ptr<ZYRDatabaseDelegate>& dbDelegate);
    // The log records of one object, newest first: component and entityKey equal, sorted by requestId descending.
    static std::shared_ptr<ZYRQuery> getLogRecordQuery(const std::u16string& component, const std::u16string& entityKey);
    // The operation name of the object's record; the generated classes answer lastOperationFromRecord().
    virtual std::u16string getLastOperation() { return u"rbsReplayInternal"; }
    // The "cvp_name" of the operation record in "cvpOperation" when there is one, otherwise "create", "update"
    // or "delete" for the pending change 'C', 'U', 'D' and the empty text for any other.
    std::u16string lastOperationFromRecord();
    // The component of the object's replay rows: the package name (the versioned prefix before its ':'), '.',
    // the entity name with a capital first letter and "_rs".
    std::u16string replayComponent() const;

    // Typed access to the system attributes by id; other ids go to the base.
    bool getAttributeBoolean(int32_t id) override;
    void setAttributeBoolean(int32_t id, bool value) override;
    platform::ObjectPtr getAttributeNullableBoolean(int32_t id) override;
    void setAttributeNullableBoolean(int32_t id, const platform::ObjectPtr& value) override;
    char16_t getAttributeChar(int32_t id) override;
    void setAttributeChar(int32_t id, char16_t value) override;
    std::optional<std::u16string> getAttributeNullableChar(int32_t id) override;
    void setAttributeNullableChar(int32_t id, const std::optional<std::u16string>& value) override;
    int64_t getAttributeLong(int32_t id) override;
    void setAttributeLong(int32_t id, int64_t value) override;
    platform::ObjectPtr getAttributeNullableLong(int32_t id) override;
    void setAttributeNullableLong(int32_t id, const platform::ObjectPtr& value) override;
    void setAttributeJson(int32_t id, platform::ObjectPtr json) override;
    using ZYRAbstractStructure::getAttributeJson;

    // The handle of a large attribute, made on first use for a stored object and kept: "pending" and
    // "allow_pending_state" set, so it reads the object's current row and a write makes a downloaded object
    // pending first. nullptr for a new object or with loadFromDB false and no handle yet.
    platform::ObjectPtr getAttributeLargeObject(int32_t id, bool loadFromDB) override;
    using ZYRAbstractStructure::getAttributeObject;

    // The owner side of the large-attribute handles.
    std::shared_ptr<ZYREntityMetaDataRBS> bigDataMetaData() const override { return entityMetaData(); }
    bool isNew() const override { return ZYRAbstractStructure::isNew(); }
    void bindKeyValue(ZYRStatementWrapper& statement, int32_t index,
                      const ZYRAttributeMetaDataRBS& attribute) const override;
    void checkStored() override;
    // pending, dirty, 'U', replay failure and replay pending 0, a new replay id, then the pending row.
    void becomePending() override;
    void lengthStored(std::u16string_view attributeName, int64_t length) override;

    // How long update and the replay bookkeeping wait before their one retry under "allowConcurrentWrite"
    // (1 second; tests shorten it).
    static std::chrono::milliseconds retryDelay();
    static void setRetryDelay(std::chrono::milliseconds delay);

    std::shared_ptr<ZYREntityDelegate> entityDelegate() const;

  private:
    enum class Operation { Create, Update, Delete };
    // The performance interval, trace request and package transaction around one operation's body.
    template <typename Body>
    void frame(Operation operation, Body&& body);
    // A new copy of the current values, marked as an original-state copy.
    std::shared_ptr<ZYRAbstractEntityRBS> snapshot();
    // The class delegate's package database and database delegate; ZYRPersistenceException when it has none.
    std::shared_ptr<ZYRAbstractDBRBS> packageDatabase() const;
    std::shared_ptr<ZYRDatabaseDelegate> packageDbDelegate() const;
    bool allowConcurrentWrite() const;
    // Whether the calling thread has a transaction open on the package (a failure inside it cannot be retried).
    bool threadInTransaction() const;
    int64_t newReplayId() const;
    // Reads the object's current row again, the pending state with it; the cached original-state and download-
    // state copies stay (selfOnly: the object's own attributes only).
    void reloadRow(bool selfOnly);
    // The operation record of the last named operation ("cvpOperation"); none when the class keeps none or it is
    // null.
    std::shared_ptr<ZYRBigString> operationRecordHandle();
    bool hasOperationRecord();
    std::optional<std::u16string> operationRecord();
    // The class delegate's name (the generated class name), for trace records and intervals.
    std::u16string traceName() const;
    // The composite marks: a child's change makes its parent pending (code 'P' with a new replay id when it has
    // nothing unsubmitted of its own); top submits the parent as well.
    void markParentForSubmit(bool top);

    bool pending_ = false;
    char16_t pendingChange_ = kChangeNone;
    int64_t replayCounter_ = 0;
    int64_t replayPending_ = 0;
    int64_t replayFailure_ = 0;
    std::shared_ptr<ZYRAbstractEntityRBS> originalState_;
    bool originalStateValid_ = false;
    std::shared_ptr<ZYRAbstractEntityRBS> downloadState_;
    bool downloadStateValid_ = false;
    bool disableSubmit_ = false;
    bool disableSubmitChanged_ = false;
    bool isOriginalState_ = false;
    bool hasDbOriginalState_ = false;
    bool answeredForAnotherChange_ = false;
};

}  // namespace objectlayer
