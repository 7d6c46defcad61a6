#include "objectlayer/db/zyr_qk_db_LocalTransactionImpl.h"

#include "engine/api/CVApi.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRTransactionInterval.h"
#include "objectlayer/db/zyr_qk_db_ConnectionWrapperImpl.h"
#include "objectlayer/trace/ZYRSqlTrace.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "platform/core/Format.h"

namespace objectlayer {

zyr_qk_db_LocalTransactionImpl::~zyr_qk_db_LocalTransactionImpl() {
    if (ended_)
        return;
    try {
        rollback();
    } catch (...) {
        // A destructor reports nothing; rollback() released the lock before anything could escape.
    }
}

void zyr_qk_db_LocalTransactionImpl::commit() {
    end(true);
}

void zyr_qk_db_LocalTransactionImpl::rollback() {
    end(false);
}

void zyr_qk_db_LocalTransactionImpl::end(bool commit) {
    // A transaction ends once: a second end would give back another request of the thread and unlock again.
    if (ended_)
        return;
    ended_ = true;
    // Unbinds the transaction, gives the connection back and releases the lock when the scope ends, whichever
    // way it ends.
    struct Release {
        zyr_qk_db_LocalTransactionImpl& self;
        ~Release() {
            std::shared_ptr<ZYRReadWriteLockManager> lock = std::move(self.lock_);
            self.lock_ = nullptr;
            try {
                if (self.cw_) {
                    self.cw_->clearTransaction();
                    self.cw_->releaseToPool();
                }
            } catch (...) {
                // A close in a destructor or after a failure must neither throw nor replace the failure being reported.
            }
            if (lock) {
                try {
                    lock->unlock();
                } catch (...) {
                    // A close in a destructor or after a failure must neither throw nor replace the failure being
                    // reported.
                }
            }
        }
    } release{*this};

    if (!cw_)
        return;
    try {
        std::optional<ZYRTransactionInterval> interval;
        if (cw_->sqlTrace())
            ZYRSqlTrace::log(cw_->getConnectionProfile(), commit ? u"commit transaction" : u"rollback transaction");
        if (commit)
            interval.emplace(u"[transaction commit]");
        CVConnection* connection = cw_->getConnection();
        const bool ok = connection != nullptr && (commit ? connection->Commit() : connection->Rollback());
        if (!ok) {
            if (!commit || connection == nullptr)
                cw_->throwPersistenceException(commit ? kErrCommit : kErrRollback);
            // A commit that failed (a full device) leaves nothing half done on the connection, and the caller is
            // told, with the engine's reason, that its change was not stored.
            const ZYRPersistenceException failure = cw_->lastEngineFailure(kErrCommit);
            (void)connection->Rollback();
            throw failure;
        }
    } catch (const ZYRPersistenceException& error) {
        ZYRSqlTrace::error(cw_->getConnectionProfile(), false,
                           platform::format(u"%@: There is an exception %@", commit ? u"commit" : u"rollback",
                                            error.message().value_or(u"(null)")));
        if (commit)
            throw;
    }
}

}  // namespace objectlayer
