/*
 * Tracks local changes of a replicated object until they are submitted. Create, update and delete
 * run in a shared transaction frame, stamp the object with a change code and a new replay counter,
 * and write a pending row plus an original-state row holding the values before the change.
 * setDirty takes that earlier state in memory at the first change, and saveOS writes it when the
 * operation runs. replayCounter_ equal to replayPending_ means no change is waiting to be
 * submitted. Cancelling removes the pending rows and reloads the stored one; cascades carry these
 * steps to child objects.
 */
#include "objectlayer/persistence/ZYRAbstractEntityRBS.h"

#include <atomic>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRLocalTransaction.h"
#include "objectlayer/db/ZYRPackageGuards.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/db/ZYRTransactionInterval.h"
#include "objectlayer/db/zyr_qk_db_BigBinaryImpl.h"
#include "objectlayer/db/zyr_qk_db_BigStringImpl.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "objectlayer/persistence/ZYREntityDelegate.h"
#include "objectlayer/persistence/ZYRPersistenceFrames.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYROperationMetaData.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/trace/ZYRCFSCTraceRequest.h"
#include "objectlayer/util/ZYRBooleanUtil.h"
#include "objectlayer/util/ZYRDataType.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRNumberUtil.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"

namespace objectlayer {

namespace {

// The protocol version from which named operations keep their record in "cvpOperation".
constexpr int32_t kOperationRecordProtocol = 3;
// Names the attribute whose JSON text holds the last named operation; its "cvp_name" is compared
// in hasNonDefaultCUDOperationsCalled.
constexpr std::u16string_view kOperationRecord = u"cvpOperation";
// internal_update compares this with the exception's message character by character, so it must
// stay equal to the text used where the exception is raised; otherwise the fallback to
// createPending no longer happens.
constexpr std::u16string_view kNoRowsUpdated = u"update affected no rows";

// One delay for all entities of the process, atomic because it can be set while another thread is
// about to retry.
std::atomic<int64_t> retryDelayMs{1000};

// A large value is copied in pieces of at most this many characters (bytes for a binary).
constexpr int64_t kLargeCopyChunk = 64000;
// A large value that could not be copied into the pending row (the large-value write failure of the handles).
constexpr int32_t kErrLargeCopy = 3221;

bool isLargeCopyable(const ZYRAttributeMetaDataRBS& attribute) {
    return attribute.isPersistent() && (attribute.isBigString() || attribute.isBigBinary());
}

}  // namespace

ZYRAbstractEntityRBS::ZYRAbstractEntityRBS() = default;
ZYRAbstractEntityRBS::~ZYRAbstractEntityRBS() = default;

std::chrono::milliseconds ZYRAbstractEntityRBS::retryDelay() {
    return std::chrono::milliseconds(retryDelayMs.load());
}

void ZYRAbstractEntityRBS::setRetryDelay(std::chrono::milliseconds delay) {
    retryDelayMs.store(delay.count());
}

// Throws instead of returning null, so callers use the result unchecked. A class delegate of
// another type counts as missing.
std::shared_ptr<ZYREntityDelegate> ZYRAbstractEntityRBS::entityDelegate() const {
    auto delegate = std::dynamic_pointer_cast<ZYREntityDelegate>(getClassDelegate());
    if (!delegate)
        throw ZYRPersistenceException(0, platform::format(u"%@ has no replicated entity delegate", className()));
    return delegate;
}

// Properties.

void ZYRAbstractEntityRBS::setPending(bool value) {
    // The comparison has to precede the assignment. The flag is raised with setIsDirty rather than
    // setDirty, because a bookkeeping change must not take a snapshot as the original state. The
    // setters below follow the same pattern.
    if (value != pending_)
        setIsDirty(true);
    pending_ = value;
}

void ZYRAbstractEntityRBS::setPendingChange(char16_t value) {
    if (value != pendingChange_)
        setIsDirty(true);
    pendingChange_ = value;
}

void ZYRAbstractEntityRBS::setReplayCounter(int64_t value) {
    if (value != replayCounter_)
        setIsDirty(true);
    replayCounter_ = value;
}

void ZYRAbstractEntityRBS::setReplayFailure(int64_t value) {
    if (value != replayFailure_)
        setIsDirty(true);
    replayFailure_ = value;
}

void ZYRAbstractEntityRBS::setDisableSubmit(bool value) {
    if (value != disableSubmit_) {
        setIsDirty(true);
        // Kept apart from the dirty flag, so that a change of this one setting can be told from
        // other changes.
        disableSubmitChanged_ = true;
    }
    disableSubmit_ = value;
}

void ZYRAbstractEntityRBS::initOriginalState() {
    originalState_.reset();
    // A false valid flag means "not looked up yet", whereas a true one with a null pointer means
    // "looked up, none there". Clearing it makes the next access query again.
    originalStateValid_ = false;
    hasDbOriginalState_ = false;
    setIsDirty(false);
}

void ZYRAbstractEntityRBS::initDownloadState() {
    downloadState_.reset();
    downloadStateValid_ = false;
    setIsDirty(false);
}

bool ZYRAbstractEntityRBS::allowConcurrentWrite() const {
    // Without a connection profile the answer is false, so update() then neither tolerates a
    // vanished row nor retries.
    const auto profile = packageDatabase()->connectionProfile();
    return profile && profile->getBoolean(u"allowConcurrentWrite");
}

std::shared_ptr<ZYRAbstractDBRBS> ZYRAbstractEntityRBS::packageDatabase() const {
    const auto delegate = getClassDelegate();
    auto database = delegate ? delegate->database() : nullptr;
    if (!database)
        throw ZYRPersistenceException(0, platform::format(u"%@ has no package database", className()));
    return database;
}

std::shared_ptr<ZYRDatabaseDelegate> ZYRAbstractEntityRBS::packageDbDelegate() const {
    const auto delegate = getClassDelegate();
    auto dbDelegate = delegate ? delegate->dbDelegate() : nullptr;
    if (!dbDelegate)
        throw ZYRPersistenceException(0, platform::format(u"%@ has no database delegate", className()));
    return dbDelegate;
}

bool ZYRAbstractEntityRBS::threadInTransaction() const {
    // update() asks this before its frame begins a transaction; asked inside the frame, the answer
    // would reflect the frame's own transaction.
    const auto connection = packageDatabase()->getConnectionWrapper();
    const bool open = connection->inTransaction();
    connection->releaseToPool();
    return open;
}

int64_t ZYRAbstractEntityRBS::newReplayId() const {
    return packageDbDelegate()->generateReplayId();
}

std::shared_ptr<ZYRAbstractEntityRBS> ZYRAbstractEntityRBS::snapshot() {
    const auto delegate = entityDelegate();
    auto copy = std::dynamic_pointer_cast<ZYRAbstractEntityRBS>(delegate->getEntity());
    if (!copy)
        throw ZYRPersistenceException(0, platform::format(u"%@ makes no replicated objects", className()));
    // Both flags are set before copyAll so that setters run by the copying find the copy dirty and
    // leave setDirty at once; otherwise the copy could start taking an original state of its own.
    // The flags are put right after the values are in.
    copy->setIsOriginalState(true);
    copy->setIsDirty(true);
    delegate->copyAll(*copy, *this);
    copy->setIsDirty(false);
    copy->setIsNew(false);
    return copy;
}

// The frame of create, update and delete.

template <typename Body>
void ZYRAbstractEntityRBS::frame(Operation operation, Body&& body) {
    const char16_t* function = operation == Operation::Create   ? u"create"
                               : operation == Operation::Update ? u"update"
                                                                : u"delete";
    ZYRTransactionInterval interval(platform::format(u"[%@ %@]", traceName(), function), u"PersistenceWrite");
    const auto record = allocInitialTraceRequest(function);
    const auto transaction = packageDbDelegate()->beginTransaction();
    try {
        // The body changes the object's fields as well as its rows. A rollback brings back the
        // rows alone, which is why update() saves the fields itself before it tries again.
        body();
    } catch (...) {
        // Any failure: the cleanup here runs, and the failure goes on as it came.
        const auto [name, reason] = platform::describeCurrentException();
        if (operation == Operation::Create)
            ZYRCFSCTrace::logError(platform::format(u"ZYRPersistenceException from %@: -- %@", function, reason));
        else
            ZYRCFSCTrace::logError(platform::format(u"%@:%@", name, reason));
        try {
            transaction->rollback();
        } catch (...) {
            // The body's failure is the one reported.
        }
        finishTraceRequest(record, u"rollback");
        throw;
    }
    transaction->commit();
    finishTraceRequest(record, u"success");
}

// create.

void ZYRAbstractEntityRBS::create() {
    // An object whose create is still pending may come here again; it then takes the updatePending
    // path below.
    if (!isNew() && !isCreated())
        throw ZYRPersistenceException(kErrCreateExisting, std::u16string(u"attempt to execute create() on an existing object"));
    checkTextsFit();  // before the object's flags change
    frame(Operation::Create, [this] {
        if (isDeletedOrPendingDelete())
            throw ZYRPersistenceException(kErrCreateExisting, std::u16string(u"attempt to execute create() on a deleted object"));
        if (isUpdated()) {
            throw ZYRPersistenceException(kErrCreateExisting,
                                          std::u16string(u"attempt to execute create() on an updated existing object"));
        }
        // Once submitted, the create is on its way under its replay id, so the row can no longer
        // be rewritten as a fresh create.
        if (replayPending_ > 0)
            throw ZYRPersistenceException(kErrCreateExisting, std::u16string(u"attempt to execute create() on a submitted object"));
        // Read before any row is written, since the choice below depends on the object's state on
        // entry.
        const bool wasNew = isNew();
        setPendingChange(kChangeCreate);
        setReplayCounter(newReplayId());
        setReplayFailure(0);
        setReplayPending(0);
        // A repeated create finds its pending row in place and rewrites it. The original-state row
        // with the create code was written the first time.
        if (!wasNew) {
            updatePending(true);
            return;
        }
        createPending(true);
        // The key did not exist before: its original state says so with the code 'C'.
        auto copy = snapshot();
        copy->setPendingChange(kChangeCreate);
        // Has to come before saveOS, which fetches the copy through i_getOriginalStateInternal and
        // would otherwise not find this one.
        i_setOriginalState(copy);
        saveOS();
    });
}

// Rows of the object.

void ZYRAbstractEntityRBS::createPending(bool flag) {
    // With flag true this writes the pending row of the object; with false it is called on an
    // original-state copy to write that copy's row. The new flag is read first because the
    // large-value step at the end depends on the state before the insert.
    const bool wasNew = isNew();
    setPending(flag);
    createCore();
    // A create is left out because create() saves its own original state afterwards. The calls on
    // the copies pass false, so their pending_ is false and this block does not recurse.
    if (pending_ && pendingChange_ != kChangeCreate) {
        // The pending row needs the original state of its key beside it.
        if (const auto copy = i_getOriginalStateInternal()) {
            // After saveOS the flag is already true, which prevents a second insert of the same
            // original-state row.
            if (!hasDbOriginalState_) {
                copy->createPending(false);
                hasDbOriginalState_ = true;
            }
        } else if (const auto download = std::dynamic_pointer_cast<ZYRAbstractEntityRBS>(i_getDownloadState())) {
            // Reached, for example, when update() is called without a change before it: setDirty
            // took no snapshot, so the downloaded values serve as the original state.
            i_setOriginalState(download);
            download->createPending(false);
            hasDbOriginalState_ = true;
        }
    }
    // An object that already had a row may hold large values there that the insert did not carry
    // over; a new object has no earlier row to copy from.
    if (flag && !wasNew)
        copyLargeData();
}

void ZYRAbstractEntityRBS::updatePending(bool flag) {
    // Expects the row to exist already. internal_update handles the failure raised when no row was
    // affected.
    setPending(flag);
    updateCore();
}

void ZYRAbstractEntityRBS::deletePending(bool flag) {
    // Set before the original state is fetched below, because i_getOriginalStateInternal queries
    // for it only while pending_ is true. The copy is deleted with false, so the deletion stops
    // after that one level.
    setPending(flag);
    deleteCore();
    if (flag) {
        if (const auto copy = i_getOriginalStateInternal())
            copy->deletePending(false);
    }
}

void ZYRAbstractEntityRBS::saveOS() {
    const auto copy = i_getOriginalStateInternal();
    if (!copy)
        return;
    // The flag chooses between insert and update: the first change of an object without an
    // original-state row inserts it, and a later round after a submit overwrites that row.
    if (!hasDbOriginalState_) {
        copy->createPending(false);
        hasDbOriginalState_ = true;
    } else {
        copy->updatePending(false);
    }
}

void ZYRAbstractEntityRBS::update_os() {
    // Asked before the clone replaces the original state, since afterwards there would be one in
    // every case. The clone carries the object's current values, which become the new baseline.
    const bool hadCopy = i_getOriginalStateInternal() != nullptr;
    auto clone = std::dynamic_pointer_cast<ZYRAbstractEntityRBS>(cloneAll());
    if (!clone)
        throw ZYRPersistenceException(0, platform::format(u"%@ makes no replicated objects", className()));
    i_setOriginalState(clone);
    if (hadCopy)
        clone->updatePending(false);
    else
        clone->createPending(false);
}

void ZYRAbstractEntityRBS::deleteOSPending() {
    // Children go first. The object then marks itself as an original state, so that getDeleteSQL
    // aims the statement at the original-state rows; deletePending(false) leaves it at that one
    // row.
    cascade(kCascadeDeleteOriginalState, nullptr, 0);
    setIsOriginalState(true);
    deletePending(false);
}

// The original state and the download state.

std::shared_ptr<ZYRAbstractEntityRBS> ZYRAbstractEntityRBS::i_getOriginalStateInternal() {
    // Looks up the stored copy once and remembers the outcome, including "none". An object that is
    // not pending is taken to have no such row, which saves the query.
    if (!originalStateValid_) {
        const auto found = pending_ ? entityDelegate()->findOS(i_pk()) : nullptr;
        i_setOriginalState(found);
        if (found)
            hasDbOriginalState_ = true;
    }
    return originalState_;
}

std::shared_ptr<ZYRAbstractEntityRBS> ZYRAbstractEntityRBS::i_getOriginalState() {
    auto copy = i_getOriginalStateInternal();
    // A copy with the create code is a marker that the key did not exist before, not a set of
    // earlier values, so callers outside the row handling get null for it.
    if (copy && copy->pendingChange() == kChangeCreate)
        return nullptr;
    return copy;
}

void ZYRAbstractEntityRBS::i_setOriginalState(const std::shared_ptr<ZYRAbstractEntityRBS>& copy) {
    originalStateValid_ = true;
    // Null marks the lookup as done but leaves a copy held from before in place; initOriginalState
    // is what clears it.
    if (!copy)
        return;
    originalState_ = copy;
    copy->setIsOriginalState(true);
}

std::shared_ptr<ZYRAbstractLocalEntity> ZYRAbstractEntityRBS::i_getDownloadState() {
    // As with the original state, a null result is remembered too, so the base class reads at most
    // once until initDownloadState.
    if (!downloadStateValid_) {
        downloadState_ = std::dynamic_pointer_cast<ZYRAbstractEntityRBS>(ZYRAbstractROEntity::i_getDownloadState());
        downloadStateValid_ = true;
    }
    return downloadState_;
}

void ZYRAbstractEntityRBS::setDirty() {
    // Must run before the attribute itself changes, because the snapshot below copies the current
    // values. Later changes of the same round leave here.
    if (isDirty())
        return;
    // No snapshot for a new object, for an original-state copy, or while an unsubmitted change
    // already has its original state. With counter 501 and pending 0 the earlier original state
    // stays; with both at 501 the change was submitted and a new round begins with a new snapshot.
    if (isNew() || isOriginalState_ || (replayCounter_ != 0 && replayCounter_ != replayPending_)) {
        ZYRAbstractStructure::setDirty();
        return;
    }
    // The state before the first change of this round: written by the next update or delete.
    hasDbOriginalState_ = originalStateValid_ ? originalState_ != nullptr : entityDelegate()->findOS(i_pk()) != nullptr;
    // The snapshot precedes the base call, which raises the dirty flag and so closes this method
    // to the rest of the round.
    i_setOriginalState(snapshot());
    ZYRAbstractStructure::setDirty();
}

void ZYRAbstractEntityRBS::setUpdated() {
    setIsNew(false);
    setIsDirty(false);
    setIsDeleted(false);
}

// update.

void ZYRAbstractEntityRBS::update(const std::u16string& operation) {
    checkIsNew(u"update");
    if (isDeletedOrPendingDelete())
        throw ZYRPersistenceException(kErrUpdateDeleted, std::u16string(u"Attempt to update a deleted object"));
    checkTextsFit();  // before the object's flags change
    try {
        // The argument is the name of the operation that calls update(), or empty for a plain
        // update. An object changed by that same operation may be updated again; one changed by
        // another may not.
        if (hasNonDefaultCUDOperationsCalled(operation)) {
            throw ZYRPersistenceException(
                kErrUpdateDeleted,
                std::u16string(u"Attempt to update an object that was already changed by a non-default CUD operation"));
        }
    } catch (const ZYRPersistenceException& error) {
        // With concurrent writes another thread may have removed the row already, so that single
        // error code is let through; anything else ends the update here.
        if (error.errorCode() != kErrNonExistingRow || !allowConcurrentWrite())
            throw;
        ZYRCFSCTrace::logError(std::u16string(
            u"For 'allowConcurrentWrite' it is OK to have ERROBJNOTFOUND_NON_EXISTING_ROW error."));
    }
    // A retry is sound only when the failed try ran in a transaction of its own (rolled back, so none of its rows
    // stayed) and starts again from the object's state before it.
    const bool callerTransaction = threadInTransaction();
    // Holds the fields that internal_update changes, not the attribute values. The initializer
    // fills the members by position, so a reordered or added member needs the same change in the
    // list; swapped bools would still compile. The original state is kept by pointer, not copied.
    struct Saved {
        bool pending, dirty, isNew, deleted, hasDbOriginalState, originalStateValid;
        char16_t pendingChange;
        int64_t replayCounter, replayPending, replayFailure;
        std::shared_ptr<ZYRAbstractEntityRBS> originalState;
    } saved{pending_,        isDirty(),        isNew(),          isDeleted(),    hasDbOriginalState_, originalStateValid_,
            pendingChange_, replayCounter_,   replayPending_,   replayFailure_, originalState_};
    try {
        internal_update();
    } catch (const ZYRPersistenceException&) {
        if (callerTransaction || !allowConcurrentWrite())
            throw;
        // Assigned to the fields directly, because the setters would raise the dirty flag; the
        // saved dirty flag is put back afterwards.
        pending_ = saved.pending;
        pendingChange_ = saved.pendingChange;
        replayCounter_ = saved.replayCounter;
        replayPending_ = saved.replayPending;
        replayFailure_ = saved.replayFailure;
        hasDbOriginalState_ = saved.hasDbOriginalState;
        originalStateValid_ = saved.originalStateValid;
        originalState_ = saved.originalState;
        setIsDirty(saved.dirty);
        setIsNew(saved.isNew);
        setIsDeleted(saved.deleted);
        // Blocks the calling thread, 1000 ms unless setRetryDelay changed it, to let the other
        // writer finish. There is one retry; if it fails as well, its exception goes to the
        // caller.
        std::this_thread::sleep_for(retryDelay());
        ZYRCFSCTrace::logError(std::u16string(u"Retry update."));
        internal_update();
    }
}

void ZYRAbstractEntityRBS::internal_update() {
    frame(Operation::Update, [this] {
        // Kept because createPending and updatePending set pending_, while the choice between them
        // depends on its value on entry.
        const bool wasPending = pending_;
        // An unsubmitted create stays a create, so it is replayed once with the latest values.
        // With the create code and replayPending_ 0 the code is kept; with replayPending_ 501 the
        // create was submitted and this change becomes an update.
        if (replayPending_ != 0 || (pendingChange_ != kChangeCreate && pendingChange_ != kChangeDelete))
            setPendingChange(kChangeUpdate);
        // The original-state row is written once per unsubmitted change.
        const bool writeOriginal = !wasPending || replayCounter_ == replayPending_;
        setReplayFailure(0);
        // A new counter makes replayCounter_ and replayPending_ differ, so writeOriginal has to be
        // computed above this line.
        setReplayCounter(newReplayId());
        if (!wasPending) {
            // Runs before createPending, which then finds hasDbOriginalState_ set and does not
            // insert the original state again.
            saveOS();
            createPending(true);
            return;
        }
        if (writeOriginal)
            saveOS();
        try {
            updatePending(true);
        } catch (const ZYRPersistenceException& error) {
            // Code and message must both match, so that another failure under the same code is not
            // mistaken for a missing pending row.
            if (error.errorCode() != kErrNoRowUpdated || error.message() != kNoRowsUpdated || !allowConcurrentWrite())
                throw;
            ZYRCFSCTrace::logError(std::u16string(
                u"updatePending: pending row may be deleted by sync thread, try createPending instead."));
            createPending(true);
        }
    });
}

// delete.

void ZYRAbstractEntityRBS::delete_() {
    checkIsNew(u"delete");
    frame(Operation::Delete, [this] {
        if (isCreated() && replayPending_ == 0) {
            // Never submitted: nothing to replay, so the rows simply go.
            cancelPending();
            return;
        }
        // Equal counters mean this delete begins a new round, 0 and 0 for an untouched object or
        // 501 and 501 after a submit, so the original state has to be written. With an unsubmitted
        // change it is already stored.
        if (replayCounter_ == replayPending_) {
            // A dirty object took its snapshot in setDirty. A clean one takes it here, before the
            // change code below alters the object.
            if (!isDirty()) {
                // Called for its side effect: if an original-state row exists it sets
                // hasDbOriginalState_, and saveOS then updates that row instead of inserting a
                // second one.
                i_getOriginalStateInternal();
                i_setOriginalState(snapshot());
            }
            saveOS();
        }
        const bool wasPending = pending_;
        setPendingChange(kChangeDelete);
        setReplayFailure(0);
        setReplayCounter(newReplayId());
        if (wasPending)
            updatePending(true);
        else
            createPending(true);
        // Inside the frame, so a child that fails to delete rolls back this object's delete too.
        cascadeDelete();
    });
}

// refresh and cancel.

void ZYRAbstractEntityRBS::refresh() {
    ZYRTransactionInterval interval(platform::format(u"[%@ refresh]", traceName()), u"PersistenceRead");
    // If this throws, the cached states stay as they were. A new object has no row to read, but
    // its caches are still dropped below, because they may belong to values that no longer hold.
    reloadRow(false);
    initOriginalState();
    initDownloadState();
}

void ZYRAbstractEntityRBS::reloadRow(bool selfOnly) {
    if (isNew())
        return;
    const auto delegate = entityDelegate();
    const auto stored = std::dynamic_pointer_cast<ZYRAbstractEntityRBS>(delegate->load(i_pk()));
    if (!stored)
        throw ZYRPersistenceException(0, platform::format(u"refresh: %@ read no replicated object", className()));
    // The order matters: copying values can raise the dirty flag, so the flags are copied after
    // the values and setUpdated settles the object last.
    delegate->copyAll(*this, *stored, selfOnly);
    ZYREntityDelegate::copyFlags(*this, *stored);
    // Written to the field directly, since the setter would record a change of the setting in
    // disableSubmitChanged_.
    disableSubmit_ = stored->disableSubmit();
    setUpdated();
}

void ZYRAbstractEntityRBS::cancelPending() {
    ZYRTransactionInterval interval(platform::format(u"[%@ cancelPending]", traceName()), u"CancelPending");
    const auto record = allocInitialTraceRequest(u"cancelPending");
    std::u16string status = u"success";
    try {
        // True cancels pending children whatever their counters are, and replay id 0 matches any
        // change of this object.
        cancelPending(true, 0);
    } catch (...) {
        // Any failure: the cleanup here runs, and the failure goes on as it came.
        const auto [name, reason] = platform::describeCurrentException();
        status = platform::format(u"fail in ZYRAbstractEntityRBS--cancelPending: %@:%@", name, reason);
        ZYRCFSCTrace::logError(status);
        finishTraceRequest(record, status);
        throw;
    }
    finishTraceRequest(record, status);
}

void ZYRAbstractEntityRBS::cancelPending(bool cascadeFlag, int64_t replayId) {
    // Children cancelled by the cascade come back into this method on the same thread while the
    // lock is held, so where they share this database the lock must let its holder enter again.
    const auto lock = packageDatabase()->dblock();
    ZYRLockGuard hold(*lock, ZYRLockGuard::Mode::Write);
    if (!pending_)
        return;
    // Read before refresh, which replaces the flags with those of the stored row.
    const bool wasDeleted = isDeletedOrPendingDelete();
    cascade(kCascadeCancel, platform::NumberBox::fromBool(cascadeFlag), replayId);
    // With a replay id, the row goes only if it still belongs to that replay: for id 501 and
    // counter 502 a later change has been made, and its pending row stays.
    if (replayId == 0 || replayId == replayCounter_)
        deletePending(true);
    try {
        refresh();
    } catch (const platform::Exception&) {
        // No row is left, as for an object created on the device.
        setPending(false);
    }
    if (wasDeleted)
        setIsDeleted(false);
}

// Large attributes.

void ZYRAbstractEntityRBS::copyLargeData() {
    const auto entity = entityMetaData();
    const auto& keys = entity->keyList();
    const auto pending = entity->tryGetAttribute(u"pending");
    if (!keys || keys->size() == 0 || !pending)
        return;
    // The columns are collected before the lock is taken, so an entity without large values costs
    // neither a lock nor a connection.
    std::vector<std::shared_ptr<ZYRAttributeMetaDataRBS>> large;
    const auto& attributes = *entity->attributes();
    for (int32_t i = 0; i < attributes.size(); ++i) {
        auto attribute = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(attributes.item(i));
        if (attribute && isLargeCopyable(*attribute))
            large.push_back(std::move(attribute));
    }
    if (large.empty())
        return;
    std::u16string where;
    for (int32_t k = 0; k < keys->size(); ++k) {
        // Builds one condition per key in keyList order. bindKeys walks the same list, so the
        // values meet their placeholders.
        const auto key = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(keys->item(k));
        where += ZYRDatabaseDelegate::quotedStringFor(key->column().value_or(u"")) + u" = ? and ";
    }
    const std::u16string pendingColumn = ZYRDatabaseDelegate::quotedStringFor(pending->column().value_or(u""));
    if (!where.empty())
        where.resize(where.size() - 5);  // the last " and "
    const std::u16string table = ZYRDatabaseDelegate::quotedStringFor(entity->table().value_or(u""));

    const auto database = packageDatabase();
    const auto lock = database->dblock();
    // Locals are destroyed in reverse order: statements and result sets close first, then the
    // connection goes back, and the lock is let go last, on a throw as well.
    ZYRLockGuard hold(*lock, ZYRLockGuard::Mode::Write);
    persistence_frames::WriteFrame frame(*database);
    const auto wrapper = database->getConnectionWrapper();
    package_guards::PooledConnection pooled(wrapper);
    // bindToStatement takes the last index used and returns the next, so the count starts at 0 and
    // runs on across the keys.
    const auto bindKeys = [&](ZYRStatementWrapper& statement) {
        int32_t index = 0;
        for (int32_t k = 0; k < keys->size(); ++k)
            index =
                bindToStatement(statement, *std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(keys->item(k)), index);
    };
    // One buffer of 64001 bytes serves all columns; the text read is offered its full size, the
    // binary read 64000 bytes.
    std::vector<char> chunk(static_cast<size_t>(kLargeCopyChunk) + 1);
    for (const auto& attribute : large) {
        // Value by value, in chunks: the download row's value is read in pieces from a cursor on that row and
        // appended piece by piece through an update cursor on the pending row, so a copy needs memory for one
        // chunk, never for the whole value. The value column is the authority, as for a copy by statement.
        const bool text = attribute->isBigString();
        const std::u16string name = attribute->column().value_or(u"");
        const std::u16string column = ZYRDatabaseDelegate::quotedStringFor(name);
        const auto read = wrapper->prepareQuery(
            u"select " + column + u" from " + table + u" where " + where + u" and " + pendingColumn + u" = 0", 0, 1,
            true);
        // The closers live inside the loop body, so the continue statements below also close what
        // was opened for this column.
        package_guards::Closer<ZYRStatementWrapper> closeRead(read);
        bindKeys(*read);
        const auto source = read->executeQuery();
        package_guards::Closer<ZYRResultSetWrapper> closeSource(source);
        // A null value leaves the pending row's column alone; an empty value is not null and is
        // copied by the loop below.
        if (!source->next() || source->isNull(1, name))
            continue;
        const auto write = wrapper->prepareQuery(u"select " + column + u" from " + table + u" where " + where +
                                                     u" and " + pendingColumn + u" = 1 for UPDATE",
                                                 0, 1, true);
        package_guards::Closer<ZYRStatementWrapper> closeWrite(write);
        bindKeys(*write);
        const auto target = write->executeQuery();
        package_guards::Closer<ZYRResultSetWrapper> closeTarget(target);
        if (!target->next())
            continue;
        target->updateBegin();
        bool appended = false;
        for (;;) {
            // A binary of 150000 bytes arrives as 64000, 64000 and 22000 if each read fills its
            // buffer, then 0, which ends the loop. An empty value gives 0 at once, is written as
            // one empty piece and ends at the lower break.
            const int64_t n =
                text ? source->getBlobInputStreamString(1, static_cast<uint32_t>(chunk.size()), chunk.data())
                     : source->getBlobInputStreamByte(1, static_cast<uint32_t>(kLargeCopyChunk),
                                                      reinterpret_cast<uint8_t*>(chunk.data()));
            // A negative length is a failed read. The throw skips the commit below, so the copied
            // columns are not committed by this frame.
            if (n < 0)
                throw ZYRPersistenceException(kErrLargeCopy, u"failed to read the value of " + name);
            if (n == 0 && appended)
                break;
            // The first append empties the column, so an empty value is written as one empty piece.
            const bool ok =
                text ? target->setBlobOutputStreamString(1, std::string(chunk.data(), static_cast<size_t>(n)))
                     : target->setBlobOutputStreamByte(1, reinterpret_cast<const uint8_t*>(chunk.data()),
                                                       static_cast<uint32_t>(n));
            if (!ok)
                throw ZYRPersistenceException(kErrLargeCopy, u"failed to write the value of " + name);
            appended = true;
            if (n == 0)
                break;
        }
        target->updateEnd();
    }
    frame.commit();
}

bool ZYRAbstractEntityRBS::hasNonDefaultCUDOperationsCalled(const std::u16string& operation) {
    const auto delegate = entityDelegate();
    const auto dbDelegate = delegate->dbDelegate();
    const int32_t protocol = dbDelegate ? dbDelegate->getProtocolVersion() : 0;
    const auto entity = entityMetaData();
    // From this protocol on, a single JSON record tells which operation changed the object;
    // earlier ones keep a boolean attribute for each operation.
    if (protocol >= kOperationRecordProtocol) {
        if (!hasOperationRecord())
            return false;
        // A plain update has no name that could match, so the presence of a record is enough.
        if (operation.empty())
            return true;
        const auto text = operationRecord();
        // Text that is no JSON object, or has no name, leaves name empty, which differs from the
        // given operation and so counts as another operation's change.
        const auto record = text ? std::dynamic_pointer_cast<ZYRJsonObject>(ZYRJsonReader::read(*text)) : nullptr;
        const auto name = record ? record->getNullableString(u"cvp_name") : std::nullopt;
        return name != operation;
    }
    const auto& operations = entity->operations();
    // For the operation "approve" the attribute "approveCalled" is passed over. An empty name
    // gives "Called", which matches no named operation, so all of them are checked.
    const std::u16string skipped = platform::format(u"%@Called", operation);
    for (int32_t i = 0; operations && i < operations->size(); ++i) {
        const auto op = std::dynamic_pointer_cast<ZYROperationMetaData>(operations->item(i));
        if (!op || !(op->isCreate() || op->isUpdate() || op->isDelete()))
            continue;
        const std::u16string flag = platform::format(u"%@Called", op->name());
        if (flag == skipped)
            continue;
        // Asked only once an operation needs checking: a row that is gone is reported as not found
        // instead of being answered with false.
        if (!delegate->findEntityWithKey(i_pk()))
            throw ZYRObjectNotFoundException(ZYRObjectNotFoundException::objectNotFoundExceptionWithErrorCode(22400));
        const auto attribute = entity->tryGetAttribute(flag);
        if (attribute && getAttributeBoolean(attribute->ident()))
            return true;
    }
    return false;
}

std::shared_ptr<ZYRBigString> ZYRAbstractEntityRBS::operationRecordHandle() {
    const auto attribute = entityMetaData()->tryGetAttribute(kOperationRecord);
    // A handle whose value is null counts as no record, so the callers need to test for null
    // alone.
    const auto handle =
        attribute ? std::dynamic_pointer_cast<ZYRBigString>(getAttributeLargeObject(attribute->ident(), true)) : nullptr;
    return handle && !handle->isNull() ? handle : nullptr;
}

bool ZYRAbstractEntityRBS::hasOperationRecord() {
    return operationRecordHandle() != nullptr;
}

std::optional<std::u16string> ZYRAbstractEntityRBS::operationRecord() {
    const auto handle = operationRecordHandle();
    return handle ? handle->value() : std::nullopt;
}

std::u16string ZYRAbstractEntityRBS::traceName() const {
    const auto delegate = getClassDelegate();
    return delegate ? delegate->name() : className();
}

// Statements.

std::u16string ZYRAbstractEntityRBS::getCreateSQL() {
    // The base class builds the statement and the delegate redirects it for an original-state
    // copy. This is why isOriginalState_ has to be set before such a copy is written; the update
    // and delete statements work the same way.
    return entityDelegate()->replaceOSIfNeeded(ZYRAbstractLocalEntity::getCreateSQL(), isOriginalState_);
}

std::u16string ZYRAbstractEntityRBS::getUpdateSQL() {
    return entityDelegate()->replaceOSIfNeeded(ZYRAbstractLocalEntity::getUpdateSQL(), isOriginalState_);
}

std::u16string ZYRAbstractEntityRBS::getDeleteSQL() {
    return entityDelegate()->replaceOSIfNeeded(ZYRAbstractLocalEntity::getDeleteSQL(), isOriginalState_);
}

// JSON and binding.

void ZYRAbstractEntityRBS::readJson(const ZYRJsonObject& json) {
    // The attributes are read first, since setting them can raise the dirty flag; the "_op" code
    // then decides the flags. Without "_op" they stay as the base class left them.
    ZYRAbstractLocalEntity::readJson(json);
    if (!json.containsKey(u"_op"))
        return;
    const auto code = json.getNullableChar(u"_op");
    // An empty or null code becomes 0, which matches none of the change codes, so all three flags
    // end up false.
    const char16_t c = code && !code->empty() ? (*code)[0] : u'\0';
    setIsNew(c == kChangeCreate);
    setIsDirty(c == kChangeUpdate);
    setIsDeleted(c == kChangeDelete);
}

void ZYRAbstractEntityRBS::writeJson(ZYRJsonObject& json, bool isOld) {
    ZYRAbstractLocalEntity::writeJson(json, isOld);
    // A new object has not been through create() and may carry no change code yet, so it is
    // written as a create.
    json.setChar(u"_op", isNew() ? kChangeCreate : pendingChange_);
}

void ZYRAbstractEntityRBS::bindAttributes(const ZYRObjectList& attributes, ZYRResultSetWrapper& resultSet,
                                          bool skipLazyLoad) {
    ZYRAbstractLocalEntity::bindAttributes(attributes, resultSet, skipLazyLoad);
    // The values now come from another read, so an earlier lookup of the original state no longer
    // counts and the next access asks again.
    originalStateValid_ = false;
}

// Cascades.

void ZYRAbstractEntityRBS::cascadeOpToChild(int32_t code, const platform::ObjectPtr& data,
                                            ZYRAbstractLocalEntity& entity, int64_t replayCounter) {
    auto* child = dynamic_cast<ZYRAbstractEntityRBS*>(&entity);
    // Children that are not replicated and codes outside this range go to the base class. The test
    // relies on the codes being consecutive; a new code inside the range would land in the default
    // branch, which deletes original states.
    if (!child || code < kCascadeSubmit || code > kCascadeDeleteOriginalState) {
        ZYRAbstractLocalEntity::cascadeOpToChild(code, data, entity, replayCounter);
        return;
    }
    switch (code) {
        case kCascadeSubmit:
            child->submitPending(false);
            return;
        case kCascadeUpdateStatus:
            // Marks the child as submitted by setting its pending id to its counter: counter 502
            // with pending 0 becomes 502 and 502, and the child's next change starts a new round.
            // A child with submit disabled is skipped along with its own children.
            if (child->pending() && !child->disableSubmit()) {
                child->setReplayFailure(0);
                child->setReplayPending(child->replayCounter());
                child->updatePending(true);
                child->cascadeUpdateStatus();
            }
            return;
        case kCascadeUpdateReplayCounter:
            if (child->pending() && !child->disableSubmit()) {
                // Unsubmitted changes take this object's replay id, so parent and child are
                // replayed under one number; a submitted child keeps its own. The comparison
                // relies on replay ids that grow.
                if (child->replayCounter() > child->replayPending()) {
                    child->setReplayCounter(replayCounter_);
                    child->updatePending(true);
                }
                // Comes after the child's own counter is set, because the grandchildren take their
                // number from the child.
                child->cascadeUpdateReplayCounter();
            }
            return;
        case kCascadeCancel: {
            const bool flag = ZYRBooleanUtil::getBoolean(data);
            // Without the flag, a child is cancelled if this object has an unsubmitted change or
            // shares its counter with the child. With 502 and 502 here and 503 on the child, the
            // child's change is newer and stays.
            if (child->pending() &&
                (flag || replayPending_ != replayCounter_ || child->replayCounter() == replayCounter_))
                child->cancelPending(flag, replayCounter);
            return;
        }
        case kCascadeReplayFailed:
            // Equal pending ids mean the child was submitted with this object, so it shares the
            // failure. This object must therefore keep its own pending id until the cascade is
            // through.
            if (child->replayPending() == replayPending_) {
                // The grandchildren go first: they are matched against the child's pending id,
                // which is set to 0 two lines further down.
                child->cascade(kCascadeReplayFailed, nullptr, replayCounter);
                child->setReplayFailure(replayPending_);
                child->setReplayPending(0);
                child->updatePending(true);
            }
            return;
        default:
            child->deleteOSPending();
            return;
    }
}

bool ZYRAbstractEntityRBS::cascadeUpdateStatus() {
    return cascade(kCascadeUpdateStatus, nullptr, 0);
}

bool ZYRAbstractEntityRBS::cascadeUpdateReplayCounter() {
    return cascade(kCascadeUpdateReplayCounter, nullptr, 0);
}

std::shared_ptr<ZYRCFSCTraceRequest> ZYRAbstractEntityRBS::allocInitialTraceRequest(
    const std::u16string& functionName) {
    // Other trace levels yield null, so the callers hold a record only at these two. The detailed
    // one adds the object's state flags as they were before the operation.
    const int32_t level = ZYRCFSCTrace::getTraceLevel();
    if (level != kTracePlain && level != kTraceDetail)
        return nullptr;
    const auto entity = entityMetaData();
    const auto delegate = getClassDelegate();
    const std::u16string name = delegate ? delegate->name() : className();
    const auto now = platform::Date::now();
    if (level == kTraceDetail) {
        return ZYRCFSCTraceDetailRequest::initWithParams(name, functionName, keyToString(), entity->synchronizationGroup(),
                                                         now, std::nullopt, 0, std::nullopt, isNew(), pending_,
                                                         isCreated(), isDeletedOrPendingDelete(), isUpdated(),
                                                         std::nullopt, std::nullopt);
    }
    return ZYRCFSCTraceRequest::initWithParams(name, functionName, keyToString(), entity->synchronizationGroup(), now,
                                               std::nullopt, 0, std::nullopt);
}

// Large attributes.

platform::ObjectPtr ZYRAbstractEntityRBS::getAttributeLargeObject(int32_t id, bool loadFromDB) {
    auto held = ZYRAbstractROEntity::getAttributeLargeObject(id, loadFromDB);
    // A new object has no row to read from, so it gets what the base class holds, even if that is
    // null.
    if (held || !loadFromDB || isNew())
        return held;
    const auto attribute = attributeById(id);
    if (!attribute || !attribute->isBigAttribute())
        return held;
    std::shared_ptr<ZYRBigData> handle;
    if (attribute->isBigString())
        handle = zyr_qk_db_BigStringImpl::getInstance();
    else
        handle = zyr_qk_db_BigBinaryImpl::getInstance();
    const auto entity = entityMetaData();
    handle->setString(u"table", entity->table());
    handle->setString(u"column", attribute->column());
    handle->setDbClass(packageDatabase());
    // The handle refers back to its owner through shared_from_this, so the object must itself be
    // held by a shared_ptr.
    handle->setRbsMbo(std::dynamic_pointer_cast<ZYRBigDataOwner>(shared_from_this()));
    handle->setAttributeName(attribute->name());
    handle->setBoolean(u"pending", true);
    handle->setBoolean(u"allow_pending_state", true);
    // Stored through the base class by name, which bypasses overrides of the setter in derived
    // classes. The next call finds this handle in the first line and returns it.
    ZYRAbstractROEntity::setAttributeLargeObject(id, handle);
    return handle;
}

void ZYRAbstractEntityRBS::bindKeyValue(ZYRStatementWrapper& statement, int32_t index,
                                        const ZYRAttributeMetaDataRBS& attribute) const {
    // Binding reads the attribute through the typed access, which is not const; the object itself is not const.
    const_cast<ZYRAbstractEntityRBS*>(this)->bindToStatement(statement, attribute, index - 1);
}

void ZYRAbstractEntityRBS::checkStored() {
    // The loaded object is dropped; what matters to the caller is whether load raises an
    // exception.
    entityDelegate()->load(i_pk());
}

void ZYRAbstractEntityRBS::becomePending() {
    // All fields are set before createPending, since they are written with the row. With an update
    // code, createPending also sees to the original-state row and copies the large values. There
    // is no transaction frame here, unlike in update().
    setPending(true);
    setIsDirty(true);
    setPendingChange(kChangeUpdate);
    setReplayFailure(0);
    setReplayPending(0);
    setReplayCounter(newReplayId());
    createPending(true);
}

void ZYRAbstractEntityRBS::lengthStored(std::u16string_view attributeName, int64_t length) {
    // For an attribute "photo" the length goes to "photoLength"; an entity that declares no such
    // persistent attribute is left alone.
    const auto attribute = entityMetaData()->tryGetAttribute(std::u16string(attributeName) + u"Length");
    if (!attribute || !attribute->isPersistent())
        return;
    // The field follows its column, in the type the entity declares it with; the object is no more changed than it
    // was.
    const bool dirty = isDirty();
    // A missing data type becomes -1 and falls to the default, which leaves before anything is
    // changed.
    switch (attribute->dataType() ? attribute->dataType()->code() : -1) {
        case ZYRDataType::LONG:
            setAttributeLong(attribute->ident(), length);
            break;
        case ZYRDataType::DECIMAL:
            setAttributeDecimal(attribute->ident(), platform::Decimal::fromInt64(length));
            break;
        default:
            return;
    }
    setIsDirty(dirty);
}

// Typed access to the system attributes.

bool ZYRAbstractEntityRBS::getAttributeBoolean(int32_t id) {
    // The system attributes have fixed ids and live in fields of this class; other ids go on to
    // the base class. The accessors below divide the work in the same way.
    if (id == kIdPending)
        return pending_;
    if (id == kIdDisableSubmit)
        return disableSubmit_;
    return ZYRAbstractROEntity::getAttributeBoolean(id);
}

void ZYRAbstractEntityRBS::setAttributeBoolean(int32_t id, bool value) {
    // Goes through the property setters rather than the fields, so that generic access marks the
    // object dirty just as a direct call does.
    if (id == kIdPending)
        setPending(value);
    else if (id == kIdDisableSubmit)
        setDisableSubmit(value);
    else
        ZYRAbstractROEntity::setAttributeBoolean(id, value);
}

platform::ObjectPtr ZYRAbstractEntityRBS::getAttributeNullableBoolean(int32_t id) {
    if (id == kIdPending || id == kIdDisableSubmit)
        return platform::NumberBox::fromBool(getAttributeBoolean(id));
    return ZYRAbstractROEntity::getAttributeNullableBoolean(id);
}

void ZYRAbstractEntityRBS::setAttributeNullableBoolean(int32_t id, const platform::ObjectPtr& value) {
    // The field cannot hold null, so null and a NullBox are stored as false.
    if (id == kIdPending || id == kIdDisableSubmit)
        setAttributeBoolean(id, value && !platform::NullBox::isNull(value) && ZYRBooleanUtil::getBoolean(value));
    else
        ZYRAbstractROEntity::setAttributeNullableBoolean(id, value);
}

char16_t ZYRAbstractEntityRBS::getAttributeChar(int32_t id) {
    if (id == kIdPendingChange)
        return pendingChange_;
    return ZYRAbstractROEntity::getAttributeChar(id);
}

void ZYRAbstractEntityRBS::setAttributeChar(int32_t id, char16_t value) {
    if (id == kIdPendingChange)
        setPendingChange(value);
    else
        ZYRAbstractROEntity::setAttributeChar(id, value);
}

std::optional<std::u16string> ZYRAbstractEntityRBS::getAttributeNullableChar(int32_t id) {
    if (id == kIdPendingChange)
        return std::u16string(1, pendingChange_);
    return ZYRAbstractROEntity::getAttributeNullableChar(id);
}

void ZYRAbstractEntityRBS::setAttributeNullableChar(int32_t id, const std::optional<std::u16string>& value) {
    // Null and an empty text both mean no change; of a longer text the first character counts.
    if (id == kIdPendingChange)
        setPendingChange(value && !value->empty() ? (*value)[0] : kChangeNone);
    else
        ZYRAbstractROEntity::setAttributeNullableChar(id, value);
}

int64_t ZYRAbstractEntityRBS::getAttributeLong(int32_t id) {
    switch (id) {
        case kIdReplayCounter:
            return replayCounter_;
        case kIdReplayPending:
            return replayPending_;
        case kIdReplayFailure:
            return replayFailure_;
        default:
            return ZYRAbstractROEntity::getAttributeLong(id);
    }
}

void ZYRAbstractEntityRBS::setAttributeLong(int32_t id, int64_t value) {
    switch (id) {
        case kIdReplayCounter:
            setReplayCounter(value);
            return;
        case kIdReplayPending:
            setReplayPending(value);
            return;
        case kIdReplayFailure:
            setReplayFailure(value);
            return;
        default:
            ZYRAbstractROEntity::setAttributeLong(id, value);
    }
}

platform::ObjectPtr ZYRAbstractEntityRBS::getAttributeNullableLong(int32_t id) {
    // The range test takes the ids of counter, pending and failure to be consecutive, with the
    // counter first and the failure last.
    if (id >= kIdReplayCounter && id <= kIdReplayFailure)
        return platform::NumberBox::fromInt64(getAttributeLong(id));
    return ZYRAbstractROEntity::getAttributeNullableLong(id);
}

void ZYRAbstractEntityRBS::setAttributeNullableLong(int32_t id, const platform::ObjectPtr& value) {
    // Null becomes 0, the value that stands for no replay in all three fields.
    if (id >= kIdReplayCounter && id <= kIdReplayFailure)
        setAttributeLong(id, value && !platform::NullBox::isNull(value) ? ZYRNumberUtil::getLong_n(value) : 0);
    else
        ZYRAbstractROEntity::setAttributeNullableLong(id, value);
}

void ZYRAbstractEntityRBS::setAttributeJson(int32_t id, platform::ObjectPtr json) {
    // Refused outright: the download state is read from the database by i_getDownloadState and not
    // taken from outside.
    if (id == kIdDownloadState)
        throw ZYRPersistenceException(kErrDownloadStateInJson, std::u16string(u"DownloadState cannot be put inside JSON"));
    if (id != kIdOriginalState) {
        ZYRAbstractROEntity::setAttributeJson(id, std::move(json));
        return;
    }
    auto copy = std::dynamic_pointer_cast<ZYRAbstractEntityRBS>(entityDelegate()->getEntity());
    const auto object = std::dynamic_pointer_cast<ZYRJsonObject>(json);
    // JSON that is not an object is ignored, and an original state held from before stays in
    // place.
    if (!copy || !object)
        return;
    // The copy is filled before it is attached; i_setOriginalState then marks it as an original
    // state and the lookup as done, so the database is not asked for one.
    copy->readJson(*object);
    i_setOriginalState(copy);
}

}  // namespace objectlayer
