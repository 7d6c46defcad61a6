// Subscription, unsubscription and the clean-up of a package's data.
#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRClassDelegate.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRLocalTransaction.h"
#include "objectlayer/db/ZYRPackageGuards.h"
#include "objectlayer/db/ZYRPersonalizationSource.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/db/sync/ZYRReplayFinisher.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/trace/ZYRSqlTrace.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"

namespace objectlayer {

namespace {

using package_guards::WriteTransaction;

constexpr std::u16string_view kClientOnlyPrefix = u"co_";

void runDelete(ZYRConnectionWrapper& connection, const std::u16string& sql) {
    const auto statement = connection.prepareStatement(sql);
    package_guards::Closer<ZYRStatementWrapper> close(statement);
    statement->executeDelete(false);
}

}  // namespace

void ZYRDatabaseDelegate::subscribe() {
    initialSync();
    mSubscribed_ = true;
}

bool ZYRDatabaseDelegate::initialSync() {
    const auto db = database();
    if (!db->databaseExists())
        db->createDatabase();
    if (!keyGeneratorNeedsInitialSync())
        return false;
    // The first pass brings the key range, the second what depends on it.
    synchronize(std::optional<std::u16string>(kInitialSyncGroup), nullptr);
    synchronize(std::optional<std::u16string>(kInitialSyncGroup), nullptr);
    return true;
}

void ZYRDatabaseDelegate::unsubscribe() {
    std::vector<std::u16string> statements;
    for (const auto& classDelegate : classDelegates_) {
        const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(classDelegate->metaData());
        // Only the replicated entity delegates (the ones that finish replays); the subscription table is one of
        // them although it is client-only.
        if (!classDelegate->isEntityDelegate() || !entity ||
            dynamic_cast<const ZYRReplayFinisher*>(classDelegate.get()) == nullptr)
            continue;
        const std::u16string name = entity->name().value_or(u"");
        if (name == u"LogRecordImpl" || name == u"SISSubscription" || name.ends_with(u"_pq"))
            statements.push_back(
                platform::format(u"delete from %@", quotedStringFor(entity->table().value_or(u""))));
    }
    {
        const auto db = database();
        WriteTransaction work(db->dblock(), getConnectionWrapper());
        for (const auto& sql : statements)
            runDelete(work.connection(), sql);
        work.commit();
    }
    synchronize(std::optional<std::u16string>(kUnsubscribeGroup));
    mSubscribed_ = false;
}

void ZYRDatabaseDelegate::executeDeleteForTable(std::u16string_view table) {
    auto wrapper = getConnectionWrapper();
    package_guards::PooledConnection pooled(wrapper);
    runDelete(*wrapper, platform::format(u"delete from %@", quotedStringFor(table)));
}

void ZYRDatabaseDelegate::cleanAllData(bool keepClientData) {
    const auto db = database();
    try {
        WriteTransaction work(db->dblock(), getConnectionWrapper());
        for (const auto& classDelegate : classDelegates_) {
            const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(classDelegate->metaData());
            if (!classDelegate->isEntityDelegate() || !entity)
                continue;
            const std::u16string name = entity->name().value_or(u"");
            if (name.ends_with(u"KeyGenerator"))
                continue;  // the key ranges stay: they were handed out by the server
            const std::u16string table = entity->table().value_or(u"");
            if (table.empty())
                continue;
            const bool clientOnly = table.starts_with(kClientOnlyPrefix) ||
                                    (table.starts_with(u"\"") && table.substr(1).starts_with(kClientOnlyPrefix));
            if (clientOnly && keepClientData)
                continue;
            // A cached synchronisation-parameters object would name a row that is gone: its next save would
            // update nothing.
            if (!keepClientData)
                classDelegate->reset();
            executeDeleteForTable(table);
            if (entity->tryGetAttribute(u"pending"))
                executeDeleteForTable(table + u"_os");
        }
        auto* cv = dynamic_cast<ZYRConnectionWrapperCV*>(&work.connection());
        const auto& publications = db->metaData()->publications();
        for (int32_t i = 0; cv && publications && i < publications->size(); ++i)
            cv->resetLastDownloadTime(publications->item(i).value_or(u""));
        work.commit();
    } catch (const ZYRPersistenceException&) {
        const auto [exceptionName, reason] = platform::describeCurrentException();
        const std::u16string text = platform::format(u"ZYRPersistenceException from %@: -- %@", u"cleanAllData",
                                                     platform::format(u"%@: %@", exceptionName, reason));
        ZYRCFSCTrace::logError(text);
        ZYRSqlTrace::traceErrorAndRethrow(connectionProfile(), std::current_exception(), u"%@", text);
    }
    // The stored keys may be gone: the parameters read them again on their next use.
    if (const auto parameters = personalizationParameters())
        parameters->reset();
}

}  // namespace objectlayer
