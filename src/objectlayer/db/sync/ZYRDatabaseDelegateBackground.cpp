// Background synchronisation of a package: the request entry points, the thread that runs batches of requests,
// and the resumption or cancellation of a batch held back with a partial download.
//
// Life of the thread (see ZYRBackgroundSyncService): it shares the service with the delegate and the package
// database and holds the delegate itself only for the length of one pass. Destroying the delegate or the package
// database stops the service, which ends the thread's wait, and waits for the thread; when the last reference to
// the delegate goes away on the thread itself (at the end of a pass), the thread returns right after and touches
// nothing of the delegate.
#include <exception>
#include <mutex>
#include <thread>
#include <typeinfo>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRCallbackHandler.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRPackageGuards.h"
#include "objectlayer/db/ZYRSynchronizationContext.h"
#include "objectlayer/db/ZYRSynchronizationRequest.h"
#include "objectlayer/db/sync/ZYRBackgroundSyncService.h"
#include "objectlayer/db/sync/ZYRSynchronizationGroupImpl.h"
#include "objectlayer/db/zyr_qk_db_DatabaseManagerImpl.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/util/MBOLogger.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

using Request = ZYRSynchronizationRequest;
using Context = ZYRSynchronizationContext;

constexpr std::u16string_view kCancelledByClient = u"sync has been canceled by the client application";
constexpr int32_t kMboLogDebug = 5;  // MBOLogger's debug level

// How a batch's synchronisation ended.
enum class Outcome { finished, cancelled, resumable, failed };

class WriteLockHold {
  public:
    explicit WriteLockHold(std::shared_ptr<ZYRReadWriteLockManager> lock) : lock_(std::move(lock)) {
        lock_->writeLock();
    }
    ~WriteLockHold() { lock_->unlock(); }
    WriteLockHold(const WriteLockHold&) = delete;
    WriteLockHold& operator=(const WriteLockHold&) = delete;

  private:
    std::shared_ptr<ZYRReadWriteLockManager> lock_;
};

std::shared_ptr<Request> requestAt(const ZYRSynchronizationRequestQueue& queue, int32_t index) {
    return std::dynamic_pointer_cast<Request>(queue.getObject(index));
}

std::u16string groupNames(const ZYRObjectList& groups, std::u16string_view separator) {
    std::u16string names;
    for (int32_t i = 0; i < groups.size(); ++i) {
        const auto group = std::dynamic_pointer_cast<ZYRSynchronizationGroup>(groups.item(i));
        if (i > 0)
            names += separator;
        if (group)
            names += group->name();
    }
    return names;
}

}  // namespace

void ZYRDatabaseDelegate::startDatabaseService() {
    if (serviceStarted_.load())
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (serviceStarted_.load())
        return;
    const auto db = database_.lock();
    if (db) {
        if (const auto connection = db->queueConnection())
            connection->setListener(db);
    }
    auto service = std::make_shared<ZYRBackgroundSyncService>();
    // Only a weak reference goes to the thread, or the delegate would keep itself alive.
    std::weak_ptr<ZYRDatabaseDelegate> self = std::dynamic_pointer_cast<ZYRDatabaseDelegate>(shared_from_this());
    service->adopt(std::thread(&ZYRDatabaseDelegate::backgroundSynchronization, std::move(self), service));
    // The package database waits for the thread too, should the thread hold the delegate when the package goes.
    if (db)
        db->attachBackgroundSyncService(service);
    background_ = std::move(service);
    serviceStarted_.store(true);
}

void ZYRDatabaseDelegate::stopDatabaseService() {
    if (const auto service = backgroundService())
        service->stop();
}

std::shared_ptr<ZYRBackgroundSyncService> ZYRDatabaseDelegate::backgroundService() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return background_;
}

std::shared_ptr<ZYRSynchronizationRequestQueue> ZYRDatabaseDelegate::srq() const {
    const auto service = backgroundService();
    return service ? service->srq() : nullptr;
}

std::shared_ptr<ZYRSynchronizationRequestQueue> ZYRDatabaseDelegate::imq() const {
    const auto service = backgroundService();
    return service ? service->imq() : nullptr;
}

bool ZYRDatabaseDelegate::isSubmissionQueueFrozen() const {
    const auto queue = srq();
    return queue && queue->isFrozen();
}

// ---- Entry points

void ZYRDatabaseDelegate::beginSynchronize() {
    beginSynchronizeForGroups(nullptr, nullptr, false, false, nullptr);
}

void ZYRDatabaseDelegate::beginSynchronizeForGroups(const std::shared_ptr<ZYRObjectList>& groups,
                                                    const platform::ObjectPtr& context) {
    beginSynchronizeForGroups(groups, context, false, false, nullptr);
}

void ZYRDatabaseDelegate::beginSynchronizeForGroups(const std::shared_ptr<ZYRObjectList>& groups,
                                                    const platform::ObjectPtr& context, bool uploadOnly) {
    beginSynchronizeForGroups(groups, context, uploadOnly, false, nullptr);
}

void ZYRDatabaseDelegate::beginSynchronizeForGroups(const std::shared_ptr<ZYRObjectList>& groups,
                                                    const platform::ObjectPtr& context, bool uploadOnly,
                                                    const std::shared_ptr<ZYRSyncStatusListener>& listener) {
    beginSynchronizeForGroups(groups, context, uploadOnly, false, listener);
}

void ZYRDatabaseDelegate::beginSynchronizeForGroups(const std::shared_ptr<ZYRObjectList>& groups,
                                                    const platform::ObjectPtr& context, bool uploadOnly, bool async) {
    beginSynchronizeForGroups(groups, context, uploadOnly, async, nullptr);
}

void ZYRDatabaseDelegate::beginSynchronizeForGroups(const std::shared_ptr<ZYRObjectList>& groups,
                                                    const platform::ObjectPtr& userContext, bool uploadOnly,
                                                    bool async,
                                                    const std::shared_ptr<ZYRSyncStatusListener>& listener) {
    const auto queue = srq();
    if (!queue || queue->isShutdown())
        throw ZYRPersistenceException(0, std::u16string(u"the background synchronisation has stopped"));

    auto groupList = groups;
    const auto context = Context::getInstance();
    context->setUserContext(userContext);
    checkQueueFrozen(context, groupList ? groupList : ZYRObjectList::getInstance());
    if (uploadOnly && !getSynchronizationProfile()->getAsyncReplay())
        throw ZYRPersistenceException(kErrUploadOnlyNeedsAsyncReplay,
                                      std::u16string(u"uploadOnly can only be true if it is async replay"));
    if (groupList) {
        for (int32_t i = 0; i < groupList->size(); ++i) {
            if (!std::dynamic_pointer_cast<ZYRSynchronizationGroupImpl>(groupList->item(i)))
                throw ZYRPersistenceException(kErrInvalidSyncGroup, std::u16string(u"invalid synchronization group"));
        }
    } else {
        groupList = ZYRObjectList::getInstance();
        const auto& publications = database()->metaData()->publications();
        for (int32_t i = 0; publications && i < publications->size(); ++i) {
            const std::u16string name = publications->item(i).value_or(u"");
            if (isSystemSynchronizationGroup(name))
                continue;
            if (auto group = getSynchronizationGroup(name))
                groupList->add(std::dynamic_pointer_cast<platform::Object>(group));
        }
    }

    std::optional<std::u16string> listenerClass;
    if (listener) {
        const auto& object = *listener;
        listenerClass = platform::u16(typeid(object).name());
    }
    const auto record = allocInitialTraceRequest(u"beginSynchronizeForGroups", groupNames(*groupList, u","),
                                                 listenerClass, userContext, nullptr, uploadOnly, async);
    auto request = Request::getInstance();
    request->setSyncGroups(groupList);
    request->setUserContext(userContext);
    request->setSyncStatusListener(listener);
    int32_t mode = uploadOnly ? 0 : Request::SYNC_MODE_DOWNLOAD;
    if (async)
        mode |= Request::SYNC_MODE_ASYNC;
    request->setSyncReqMode(mode);
    request->setSyncReqStatus(Request::SYNC_REQUEST_QUEUED);
    queue->enqueue(std::move(request));
    if (record)
        finishTraceRequest(record, platform::box(std::u16string(u"success")), 1);
}

// ---- Resuming and cancelling

bool ZYRDatabaseDelegate::resumePendingSynchronization() {
    const auto queue = srq();
    if (!queue || !queue->isFrozen())
        return false;
    queue->enableResumeSync(true);
    queue->thaw();
    return true;
}

bool ZYRDatabaseDelegate::cancelPendingSynchronization() {
    const auto service = backgroundService();
    if (!service || !service->srq()->isFrozen())
        return false;
    service->srq()->enableResumeSync(false);
    service->srq()->thaw();
    service->imq()->clear();
    return rollbackPartialDownload();
}

bool ZYRDatabaseDelegate::rollbackPartialDownload() {
    try {
        const auto db = database();
        WriteLockHold lock(db->dblock());
        package_guards::PooledConnection connection(db->getConnectionWrapper());
        const auto engineConnection = std::dynamic_pointer_cast<ZYRConnectionWrapperCV>(connection.get());
        return engineConnection && engineConnection->rollbackPartialDownload();
    } catch (const platform::Exception&) {
        // Answers whether a partial download was rolled back: a failure is traced and answers no, as the caller
        // expects.
        const auto [name, reason] = platform::describeCurrentException();
        ZYRCFSCTrace::logError(platform::format(u"rollbackPartialDownload failed with %@ for %@", name, reason));
        MBOLogger::withLevel(kMboLogDebug, "ZYRDatabaseDelegate", 0, u"rollbackPartialDownload");
        return false;
    }
}

std::shared_ptr<ZYRObjectList> ZYRDatabaseDelegate::getBackgroundSyncRequests() const {
    auto list = ZYRObjectList::getInstance();
    if (const auto service = backgroundService()) {
        service->imq()->copyRequestsTo(*list);
        service->srq()->copyRequestsTo(*list);
    }
    return list;
}

// ---- The thread

void ZYRDatabaseDelegate::backgroundSynchronization(std::weak_ptr<ZYRDatabaseDelegate> delegate,
                                                    std::shared_ptr<ZYRBackgroundSyncService> service) {
    const auto context = Context::getInstance();  // one context for the thread's life
    for (;;) {
        const bool work = service->srq()->peek();
        if (service->srq()->isShutdown())
            return;
        if (!work)
            continue;
        auto self = delegate.lock();
        if (!self)
            return;
        try {
            self->backgroundSynchronizationPass(*service, context);
        } catch (...) {
            // A callback or report that raised must not end the thread (nor the process): trace it and go on.
            const auto [name, reason] = platform::describeCurrentException();
            ZYRCFSCTrace::logError(platform::format(u"backgroundSynchronization failed with %@ for %@", name, reason));
            service->imq()->clear();
        }
        // Dropping the last reference here runs the delegate's destructor on this thread; nothing of the delegate
        // is used after this point.
        self.reset();
    }
}

void ZYRDatabaseDelegate::backgroundSynchronizationPass(ZYRBackgroundSyncService& service,
                                                        const std::shared_ptr<Context>& context) {
    ZYRSynchronizationRequestQueue& srq = *service.srq();
    ZYRSynchronizationRequestQueue& imq = *service.imq();
    const bool resuming = srq.runResumedSync();
    if (!resuming) {
        while (srq.size() > 0) {
            auto request = srq.dequeue();
            if (!request)
                break;
            request->setSyncReqStatus(Request::SYNC_REQUEST_TAKEN);
            imq.addObject(std::move(request));
        }
    }

    auto syncSet = ZYRStringList::getInstance();
    auto contextSet = ZYRStringList::getInstance();
    int32_t syncMode = 0;
    std::shared_ptr<ZYRSyncStatusListener> listener;
    for (int32_t i = 0; i < imq.size(); ++i) {
        const auto request = requestAt(imq, i);
        if (!request)
            continue;
        context->setUserContext(request->userContext());
        context->setStatus(resuming ? Context::SYNC_CONTEXT_RESUMING : Context::SYNC_CONTEXT_STARTING);
        if (!listener)
            listener = request->syncStatusListener();
        const auto groups = request->syncGroups() ? request->syncGroups() : ZYRObjectList::getInstance();
        if (onSynchronizeUserCallback(groups, context) == 0) {
            request->setSyncReqStatus(Request::SYNC_REQUEST_CANCELLED);
            continue;
        }
        for (int32_t g = 0; g < groups->size(); ++g) {
            if (const auto group = std::dynamic_pointer_cast<ZYRSynchronizationGroup>(groups->item(g)))
                syncSet->add(group->name());
        }
        syncMode |= request->syncReqMode();
        if (request->userContext())
            contextSet->add(request->userContext()->description());
    }

    Outcome outcome = Outcome::finished;
    std::exception_ptr failure;
    if (syncSet->size() > 0) {
        const std::u16string groupText = syncSet->join(u",");
        try {
            auto options = ZYRJsonObject::getInstance();
            options->setBoolean(u"uploadOnly", (syncMode & Request::SYNC_MODE_DOWNLOAD) == 0);
            context->setException(nullptr);
            context->setUserContext(platform::box(contextSet->join(u",")));
            const auto progress = ZYRDefaultSyncStatusListener::getInstance(context, listener);
            options->setBoolean(u"resumePartialDownload", srq.runResumedSync());
            srq.enableResumeSync(false);
            synchronize(groupText, progress, context, options);
        } catch (const ZYRSynchronizeException& e) {
            if (e.errorCode() == zyr_qk_db_DatabaseManagerImpl::kErrSyncPartialDownloadKept &&
                getSynchronizationProfile()->getResumeSynchornization()) {
                outcome = Outcome::resumable;
            } else if (e.errorCode() == zyr_qk_db_DatabaseManagerImpl::kErrSyncCancelled) {
                outcome = Outcome::cancelled;
            } else {
                outcome = Outcome::failed;
                failure = std::make_exception_ptr(
                    ZYRPersistenceException(kErrSyncWrapped, e.reason(), std::nullopt, std::current_exception()));
            }
        } catch (...) {
            // Not swallowed: any failure of the synchronisation becomes its outcome (cancelled, or failed with the
            // cause).
            const auto cause = std::current_exception();
            const auto reason = ZYRBaseException::reasonOf(cause);
            if (reason.value_or(u"") == kCancelledByClient) {
                outcome = Outcome::cancelled;
            } else {
                outcome = Outcome::failed;
                failure = std::make_exception_ptr(ZYRPersistenceException(kErrSyncWrapped, reason, std::nullopt, cause));
            }
        }
    }

    if (outcome == Outcome::resumable) {
        srq.freeze();
        context->setStatus(Context::SYNC_CONTEXT_RESUME_PENDING);
        const auto last = imq.size() > 0 ? requestAt(imq, imq.size() - 1) : nullptr;
        const auto groups = last && last->syncGroups() ? last->syncGroups() : ZYRObjectList::getInstance();
        if (onSynchronizeUserCallback(groups, context) == 0)
            (void)cancelPendingSynchronization();  // the handler gave the partial download up
        return;
    }

    const bool reportUploadDone = getSynchronizationProfile()->getAsyncReplay() &&
                                  (syncMode & Request::SYNC_MODE_ASYNC) == 0;
    for (int32_t i = 0; syncSet->size() > 0 && i < imq.size(); ++i) {
        const auto request = requestAt(imq, i);
        if (!request || request->syncReqStatus() == Request::SYNC_REQUEST_CANCELLED)
            continue;
        const auto groups = request->syncGroups() ? request->syncGroups() : ZYRObjectList::getInstance();
        context->setUserContext(request->userContext());
        if (outcome == Outcome::failed) {
            context->setStatus(Context::SYNC_CONTEXT_FAILED);
            context->setException(failure);
        } else {
            context->setException(nullptr);
            if (reportUploadDone) {
                context->setStatus(Context::SYNC_CONTEXT_UPLOAD_DONE);
                onSynchronizeUserCallback(groups, context);
            }
            context->setStatus(outcome == Outcome::cancelled ? Context::SYNC_CONTEXT_CANCELLED
                                                             : Context::SYNC_CONTEXT_FINISHED);
        }
        onSynchronizeUserCallback(groups, context);
    }
    srq.enableResumeSync(false);
    srq.thaw();
    imq.clear();
}

}  // namespace objectlayer
