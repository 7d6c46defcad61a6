// Submitting the pending changes of replicated entities: the submission of one object and of the composite it
// belongs to, the operation-replay row with its streamed record, the create test of a record and the operation
// name and component of the row.
//
// A composite is a root entity and its cascading children (a child's class names its parent relationship as
// cascadeParent). A child has no row of its own: its change travels in the record of the root. A child submitted
// on its own marks its parent ('P' with a new replay id when the parent has nothing unsubmitted) and submits it;
// the parent's cascade (code 4) reaches the child again, which then only makes sure the parent is marked; the
// root writes the one row and marks the children submitted. A bound child on which a named operation ran is
// submitted on its own with a row of its own, and its parent's cascade must not reach it (21121).
#include <algorithm>
#include <thread>
#include <utility>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRLocalTransaction.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/db/ZYRTransactionInterval.h"
#include "objectlayer/db/zyr_qk_db_BigStringImpl.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "objectlayer/persistence/ZYRAbstractEntityRBS.h"
#include "objectlayer/persistence/ZYREntityDelegate.h"
#include "objectlayer/persistence/ZYRJsonRecordWriter.h"
#include "objectlayer/persistence/ZYRStreamWriter.h"
#include "objectlayer/query/ZYRAttributeTest.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRCompositeTest.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/trace/ZYRCFSCTraceRequest.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"

namespace objectlayer {

namespace {

constexpr std::u16string_view kReplayEntity = u"OperationReplay";
constexpr std::u16string_view kParameters = u"parameters";

void logCaughtPlain() {
    const auto [name, reason] = platform::describeCurrentException();
    ZYRCFSCTrace::logError(platform::format(u"%@:%@", name, reason));
}

// The operation-replay row as the owner of the large-string handle that its record is streamed into: the row has
// no pending state, so the handle always addresses the row itself.
class ReplayRowOwner final : public ZYRBigDataOwner {
  public:
    ReplayRowOwner(std::shared_ptr<ZYRAbstractLocalEntity> row, std::shared_ptr<ZYRLocalEntityDelegate> delegate)
        : row_(std::move(row)), delegate_(std::move(delegate)) {}

    std::shared_ptr<ZYREntityMetaDataRBS> bigDataMetaData() const override { return row_->entityMetaData(); }
    bool isNew() const override { return row_->isNew(); }
    bool pending() const override { return false; }
    void bindKeyValue(ZYRStatementWrapper& statement, int32_t index,
                      const ZYRAttributeMetaDataRBS& attribute) const override {
        row_->bindToStatement(statement, attribute, index - 1);
    }
    void checkStored() override { delegate_->load(row_->i_pk()); }
    void becomePending() override {
        throw ZYRPersistenceException(0, std::u16string(u"an operation-replay row keeps no pending state"));
    }

  private:
    std::shared_ptr<ZYRAbstractLocalEntity> row_;
    std::shared_ptr<ZYRLocalEntityDelegate> delegate_;
};

void setText(ZYRAbstractLocalEntity& row, std::u16string_view attributeName, std::u16string value) {
    if (const auto attribute = row.entityMetaData()->tryGetAttribute(attributeName))
        row.setAttributeValue(platform::box(std::move(value)), *attribute);
}

}  // namespace

// The application's submission.

void ZYRAbstractEntityRBS::submitPending() {
    ZYRTransactionInterval interval(platform::format(u"[%@ submitPending]", traceName()), u"SubmitPending");
    const auto record = allocInitialTraceRequest(u"submitPending");
    try {
        // A failed try is repeated only when it ran in a transaction of its own: its rollback left nothing behind,
        // and the submission reads the object again before it starts.
        const bool retryable = allowConcurrentWrite() && !threadInTransaction();
        try {
            submitPending(true);
        } catch (const ZYRPersistenceException&) {
            if (!retryable)
                throw;
            std::this_thread::sleep_for(retryDelay());
            ZYRCFSCTrace::logError(std::u16string(u"Retry submitPending"));
            submitPending(true);
        }
    } catch (...) {
        // Any failure: the cleanup here runs, and the failure goes on as it came.
        const auto [name, reason] = platform::describeCurrentException();
        const std::u16string status =
            platform::format(u"fail in ZYRAbstractEntityRBS--submitPending: %@:%@", name, reason);
        ZYRCFSCTrace::logError(status);
        finishTraceRequest(record, status);
        throw;
    }
    finishTraceRequest(record, u"success");
}

void ZYRAbstractEntityRBS::submitPending(bool top) {
    if (isNew()) {
        throw ZYRPersistenceException(
            kErrNotSaved,
            std::u16string(u"The object is not saved, please save the object before calling submitPending. "));
    }
    const auto entity = entityMetaData();
    const bool namedOperation =
        entity->cascadeParent() && entity->isBoundEntity() && hasNonDefaultCUDOperationsCalled(u"");
    if (namedOperation && !top) {
        const std::u16string name = entity->name().value_or(u"");
        throw ZYRPersistenceException(
            kErrNamedOperationInComposite,
            platform::format(u"The entity %@: %@ cannot be submitted as composite operation from its parent entity, "
                             u"because non-default operation has been invoked on it.",
                             name, keyToString()),
            ZYRBaseException::Arguments{platform::box(name), i_pk()});
    }
    if (disableSubmit_)
        return;
    const auto transaction = packageDbDelegate()->beginTransaction();
    try {
        if (top) {
            try {
                reloadRow(false);
            } catch (const platform::Exception&) {
                // A deleted object whose row is gone has nothing left to submit (a replicated delete marks the
                // pending row, not the inherited flag).
                if (!isDeletedOrPendingDelete())
                    throw;
                transaction->commit();
                return;
            }
        }
        bool visited = true;
        if (!namedOperation) {
            visited = cascade(kCascadeSubmit, nullptr, 0);
            if (visited) {
                cascadeUpdateReplayCounter();
                reloadRow(true);  // the children may have marked this object
            }
        }
        if (pending_ && hasUnsubmittedChange()) {
            if (!entity->cascadeParent() || namedOperation) {
                setReplayFailure(0);
                if (visited)
                    visited = cascadeUpdateReplayCounter();
                rbsReplayInternal();
                setReplayPending(replayCounter_);
                updatePending(true);
                if (visited)
                    cascadeUpdateStatus();
            } else {
                markParentForSubmit(top);
            }
        }
    } catch (...) {
        // Any failure: the cleanup here runs, and the failure goes on as it came.
        logCaughtPlain();
        try {
            transaction->rollback();
        } catch (...) {
            // The submission's failure is the one reported.
        }
        throw;
    }
    transaction->commit();
}

void ZYRAbstractEntityRBS::markParentForSubmit(bool top) {
    const auto& relationship = entityMetaData()->cascadeParent();
    const auto link =
        top ? getAttributeObject(relationship->ident()) : getAttributeObject(relationship->ident(), false);
    const auto parent = std::dynamic_pointer_cast<ZYRAbstractEntityRBS>(link);
    if (!parent)
        throw ZYRPersistenceException(kErrNoCascadeParent, std::u16string(u"object has no cascade parent."));
    if (!parent->pending() || !parent->hasUnsubmittedChange()) {
        const bool wasPending = parent->pending();
        parent->setPendingChange(kChangeParent);
        parent->setReplayCounter(newReplayId());
        if (wasPending)
            parent->updatePending(true);
        else
            parent->createPending(true);
    }
    if (!top)
        return;
    parent->submitPending();
    // The root's cascade settled this object's row through an object of its own.
    reloadRow(true);
}

// The operation-replay row.

void ZYRAbstractEntityRBS::rbsReplayInternal() {
    const auto dbDelegate = packageDbDelegate();
    const auto replayDelegate =
        std::dynamic_pointer_cast<ZYRLocalEntityDelegate>(dbDelegate->getDelegate(kReplayEntity));
    const auto replay = replayDelegate ? replayDelegate->getEntity() : nullptr;
    if (!replay)
        throw ZYRPersistenceException(0, std::u16string(u"the package has no operation-replay entity"));
    setText(*replay, u"remoteId", u".");
    setText(*replay, u"component", replayComponent());
    setText(*replay, u"entityKey", keyToString());
    setText(*replay, u"operation", getLastOperation());
    const bool old = checkIsCreateOperation(shared_from_this(), dbDelegate) || !i_getDownloadState();
    const auto json =
        entityDelegate()->toJsonObject(std::dynamic_pointer_cast<ZYRAbstractStructure>(shared_from_this()));
    const std::u16string empty = ZYRJsonObject::getInstance()->toString();
    setText(*replay, kParameters, empty);

    const auto database = packageDatabase();
    ZYRLockGuard hold(*database->dblock(), ZYRLockGuard::Mode::Write);
    const auto owner = std::make_shared<ReplayRowOwner>(replay, replayDelegate);
    std::shared_ptr<zyr_qk_db_BigStringImpl> handle;
    try {
        setText(*replay, u"attributes", empty);
        replay->save();
        const auto replayEntity = replay->entityMetaData();
        std::shared_ptr<ZYRAttributeMetaDataRBS> parameters;
        const auto& attributes = *replayEntity->attributes();
        for (int32_t i = 0; i < attributes.size() && !parameters; ++i) {
            auto attribute = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(attributes.item(i));
            if (attribute && attribute->shortName() == kParameters)
                parameters = std::move(attribute);
        }
        if (parameters) {
            handle = zyr_qk_db_BigStringImpl::getInstance();
            handle->setString(u"table", replayEntity->table());
            handle->setString(u"column", parameters->column());
            handle->setDbClass(database);
            handle->setRbsMbo(owner);
            handle->setAttributeName(parameters->name());
            handle->setBoolean(u"pending", false);
            handle->setBoolean(u"allow_pending_state", false);
            handle->setBoolean(u"no_length_column", true);
            handle->openForWrite(0);
            const auto sink = ZYRStreamWriter::initwithBigString(handle);
            ZYRJsonRecordWriter(dbDelegate).writeRecord(*sink, json, old);
            sink->flush();
            std::exchange(handle, nullptr)->close();
        }
    } catch (...) {
        // Any failure becomes this operation's own exception, with the original kept as its cause.
        logCaughtPlain();
        if (handle) {
            try {
                handle->close();
            } catch (...) {
                // The write's failure is the one reported.
            }
        }
        throw ZYRPersistenceException(kErrReplayRecord, std::nullopt, std::nullopt, std::current_exception());
    }
}

bool ZYRAbstractEntityRBS::checkIsCreateOperation(const platform::ObjectPtr& value,
                                                  const std::shared_ptr<ZYRDatabaseDelegate>& dbDelegate) {
    if (const auto object = std::dynamic_pointer_cast<ZYRAbstractEntityRBS>(value))
        return object->isCreated() || !object->i_getDownloadState();
    const auto json = std::dynamic_pointer_cast<ZYRJsonObject>(value);
    if (!json || !dbDelegate)
        return false;
    const auto className = json->getNullableString(u"?");
    const auto delegate = className ? dbDelegate->getDelegate(*className) : nullptr;
    if (!delegate)
        return false;
    const auto object = std::dynamic_pointer_cast<ZYRAbstractEntityRBS>(delegate->fromJsonObject(json));
    if (!object)
        return false;
    object->refresh();
    return object->isCreated() || !object->i_getDownloadState();
}

std::shared_ptr<ZYRQuery> ZYRAbstractEntityRBS::getLogRecordQuery(const std::u16string& component,
                                                                  const std::u16string& entityKey) {
    auto both = ZYRCompositeTest::getInstance();
    both->setOperator(ZYRCompositeTest::kAnd);
    both->operands()->add(ZYRAttributeTest::equal(u"component", platform::box(component)));
    both->operands()->add(ZYRAttributeTest::equal(u"entityKey", platform::box(entityKey)));
    auto order = ZYRSortCriteria::getInstance();
    order->add(ZYRAttributeSort::descending(u"requestId"));
    auto query = ZYRQuery::getInstance();
    query->setTestCriteria(both);
    query->setSortCriteria(order);
    return query;
}

std::u16string ZYRAbstractEntityRBS::lastOperationFromRecord() {
    if (const auto record = operationRecord()) {
        const auto json = std::dynamic_pointer_cast<ZYRJsonObject>(ZYRJsonReader::read(*record));
        return json ? json->getNullableString(u"cvp_name").value_or(u"") : std::u16string();
    }
    switch (pendingChange_) {
        case kChangeCreate:
            return u"create";
        case kChangeUpdate:
            return u"update";
        case kChangeDelete:
            return u"delete";
        default:
            return u"";
    }
}

std::u16string ZYRAbstractEntityRBS::replayComponent() const {
    std::u16string package = packageDatabase()->packageVersionedPrefix();
    package.resize(std::min(package.find(u':'), package.size()));
    std::u16string entity = entityMetaData()->name().value_or(u"");
    if (!entity.empty() && entity[0] >= u'a' && entity[0] <= u'z')
        entity[0] = static_cast<char16_t>(entity[0] - u'a' + u'A');
    return platform::format(u"%@.%@_rs", package, entity);
}

}  // namespace objectlayer
