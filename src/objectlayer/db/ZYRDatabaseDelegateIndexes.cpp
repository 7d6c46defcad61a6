// Index management: indexes added to and dropped from an entity's table at run time, kept in step with the
// entity metadata's index list.
#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRDatabaseManager.h"
#include "objectlayer/db/ZYRDatabaseShared.h"
#include "objectlayer/db/ZYRPackageGuards.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "objectlayer/trace/ZYRSqlTrace.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

using db_shared::kIndexStatementCapacity;

// The index's name in the database: "<table>_<index>" between quotation marks.
std::u16string databaseIndexName(const ZYREntityMetaDataRBS& entity, std::u16string_view indexName) {
    const std::u16string table = ZYRDatabaseDelegate::quotedStringFor(entity.table().value_or(u""));
    const std::u16string index = ZYRDatabaseDelegate::quotedStringFor(indexName);
    return table.substr(0, table.size() - 1) + u"_" + index.substr(1);
}

// "<name>: <reason>" of the exception being handled.
using db_shared::describeCurrent;

}  // namespace

std::u16string ZYRDatabaseDelegate::createIndexStatement(const ZYRIndexMetaData& index,
                                                         const ZYREntityMetaDataRBS& entity) {
    std::u16string sql;
    sql.reserve(kIndexStatementCapacity);
    sql += index.unique() ? u"create unique index " : u"create index ";
    sql += databaseIndexName(entity, index.name().value_or(u""));
    sql += u" on ";
    sql += quotedStringFor(entity.table().value_or(u""));
    sql += u" (";
    const auto& attributes = index.attributes();
    for (int32_t i = 0; attributes && i < attributes->size(); ++i) {
        const auto attribute = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(attributes->item(i));
        if (i > 0)
            sql += u",";
        sql += quotedStringFor(attribute ? attribute->column().value_or(u"") : u"");
    }
    sql += u")";
    return sql;
}

std::u16string ZYRDatabaseDelegate::dropIndexStatement(std::u16string_view indexName,
                                                       const ZYREntityMetaDataRBS& entity) {
    return u"drop index " + quotedStringFor(entity.table().value_or(u"")) + u"." + databaseIndexName(entity, indexName);
}

void ZYRDatabaseDelegate::loadIndexes(const std::shared_ptr<ZYREntityMetaDataRBS>& entity) {
    if (entity->isLoadedFromDB())
        return;
    const auto packageDatabase = database();
    const auto lock = packageDatabase->dblock();
    ZYRLockGuard hold(*lock, ZYRLockGuard::Mode::Write);
    // The manager reads through a plain connection of the pool, which never builds the schema: the package's own
    // connection creates a missing database first.
    packageDatabase->openConnection();
    if (!entity->isLoadedFromDB())
        packageDatabase->manager()->populateTableIndexes(entity, packageDatabase->connectionProfile());
}

void ZYRDatabaseDelegate::runIndexStatement(const std::u16string& sql, std::u16string_view operation,
                                            const std::function<void()>& onSuccess) {
    const auto packageDatabase = database();
    try {
        const auto lock = packageDatabase->dblock();
        ZYRLockGuard hold(*lock, ZYRLockGuard::Mode::Write);
        package_guards::PooledConnection connection(packageDatabase->getConnectionWrapper());
        package_guards::Closer<ZYRStatementWrapper> statement(connection->prepareStatement(sql));
        statement->execute();
        onSuccess();
    } catch (...) {
        // Not swallowed: the failure is traced and raised again as this operation's.
        ZYRSqlTraceErrorAndThrow(packageDatabase->connectionProfile(), std::current_exception(),
                                 u"ZYRPersistenceException from %@: -- %@", operation, describeCurrent());
    }
}

void ZYRDatabaseDelegate::createIndex(const std::shared_ptr<ZYRIndexMetaData>& index,
                                      const std::shared_ptr<ZYREntityMetaDataRBS>& entity) {
    if (!index || !entity)
        throw ZYRPersistenceException(0, std::u16string(u"createIndex needs an index and an entity"));
    loadIndexes(entity);
    if (entity->getIndex(index->name().value_or(u"")))
        throw ZYRPersistenceException(kErrIndexName,
                                      std::u16string(u"attempt to create index with same name as the existing one."));
    const std::u16string sql = createIndexStatement(*index, *entity);
    runIndexStatement(sql, u"createIndex", [&] { entity->indexList()->add(index); });
}

void ZYRDatabaseDelegate::dropIndex(std::u16string_view indexName,
                                    const std::shared_ptr<ZYREntityMetaDataRBS>& entity) {
    if (!entity)
        throw ZYRPersistenceException(0, std::u16string(u"dropIndex needs an entity"));
    loadIndexes(entity);
    const auto index = entity->getIndex(indexName);
    if (!index)
        throw ZYRPersistenceException(kErrIndexName, std::u16string(u"attempt to drop index that does not exist."));
    const std::u16string sql = dropIndexStatement(index->name().value_or(u""), *entity);
    runIndexStatement(sql, u"dropIndex", [&] { entity->indexList()->remove(index); });
}

std::shared_ptr<ZYRObjectList> ZYRDatabaseDelegate::getIndexes(const std::shared_ptr<ZYREntityMetaDataRBS>& entity) {
    if (!entity)
        return nullptr;
    loadIndexes(entity);
    const auto lock = database()->dblock();
    ZYRLockGuard hold(*lock, ZYRLockGuard::Mode::Read);
    return entity->indexList();
}

}  // namespace objectlayer
