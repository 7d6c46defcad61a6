// Object queries of the package database: locking, the delete transaction, the call-trace record.
#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRLocalTransaction.h"
#include "objectlayer/db/ZYRObjectQuery.h"
#include "objectlayer/db/ZYRPackageGuards.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/trace/ZYRCFSCTraceRequest.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "platform/core/Date.h"

namespace objectlayer {

std::shared_ptr<ZYRCFSCTraceRequest> ZYRAbstractDBRBS::allocInitialTraceRequest(
    const ZYRDatabaseMetaDataRBS& metadata) {
    const int32_t level = ZYRCFSCTrace::getTraceLevel();
    const auto now = platform::Date::now();
    if (level == kTraceDetail) {
        return ZYRCFSCTraceDetailRequest::initWithParams(metadata.databaseName(), u"executeQuery", std::nullopt,
                                                         std::nullopt, now, std::nullopt, 0, std::nullopt, false, false,
                                                         false, false, false, std::nullopt, std::nullopt);
    }
    if (level == kTracePlain) {
        return ZYRCFSCTraceRequest::initWithParams(metadata.databaseName(), u"executeQuery", std::nullopt, std::nullopt,
                                                   now, std::nullopt, 0, std::nullopt);
    }
    return nullptr;
}

void ZYRAbstractDBRBS::finishTraceRequest(const std::shared_ptr<ZYRCFSCTraceRequest>& record, const std::u16string& sql,
                                          const std::shared_ptr<ZYRQueryResultSetProtocol>& result) {
    if (!record)
        return;
    record->setEndTime(platform::Date::now());
    if (result)
        record->setCount(result->getRowCount());
    if (const auto detail = std::dynamic_pointer_cast<ZYRCFSCTraceDetailRequest>(record))
        detail->setSqlquery(sql);
    ZYRCFSCTrace::log(record);
}

std::shared_ptr<ZYRQueryResultSetProtocol> ZYRAbstractDBRBS::executeQuery(ZYRQueryProtocol& query) {
    return executeQuery(metaData(), query);
}

std::shared_ptr<ZYRQueryResultSetProtocol> ZYRAbstractDBRBS::executeQuery(
    const std::shared_ptr<ZYRDatabaseMetaDataRBS>& metadata, ZYRQueryProtocol& query) {
    if (!metadata)
        throw ZYRPersistenceException(0, std::u16string(u"executeQuery without database metadata"));
    const bool isDelete = query.operation() == ZYRQueryProtocol::kDelete;
    std::u16string sql;
    const auto record = allocInitialTraceRequest(*metadata);
    std::shared_ptr<ZYRQueryResultSetProtocol> result;
    {
        const auto lock = dblock();
        ZYRLockGuard hold(*lock, isDelete ? ZYRLockGuard::Mode::Write : ZYRLockGuard::Mode::Read);
        const auto transaction = isDelete ? beginTransaction() : nullptr;
        try {
            package_guards::PooledConnection connection(getConnectionWrapper());
            result = query.execute(*connection.get(), *metadata, record ? &sql : nullptr);
            // A live cursor reads on this connection after the scope ends: it keeps a hold of its own until it
            // closes, so that the pool does not hand the connection to another thread meanwhile.
            if (result && result->readsConnection())
                result->holdConnection(getConnectionWrapper());
        } catch (...) {
            // Any failure: the cleanup here runs, and the failure goes on as it came.
            if (transaction) {
                transaction->rollback();
                if (const auto handler = callbackHandler())
                    handler->onTransactionRollback();
            }
            finishTraceRequest(record, sql, nullptr);
            throw;
        }
        if (transaction) {
            transaction->commit();
            if (const auto handler = callbackHandler())
                handler->onTransactionCommit();
        }
    }
    finishTraceRequest(record, sql, result);
    if (query.isConnectedResultSetEnabled())
        return result;
    return result && result->getRowCount() > 0 ? result : nullptr;
}

}  // namespace objectlayer
