#include "objectlayer/db/zyr_qk_db_BigDataUtil.h"

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRPackageGuards.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/text/TextOps.h"

namespace objectlayer {
namespace {

constexpr std::u16string_view kPendingAttribute = u"pending";

std::shared_ptr<ZYREntityMetaDataRBS> metaDataOf(const ZYRBigDataOwner& owner) {
    auto entity = owner.bigDataMetaData();
    if (!entity)
        throw ZYRObjectNotSavedException(ZYRBigData::kErrNotSaved, u"ZYRBigString object has not been initialized");
    return entity;
}

std::u16string quotedIdentifier(const std::optional<std::u16string>& identifier) {
    return u"\"" + identifier.value_or(u"") + u"\"";
}

std::u16string lengthColumnOf(std::u16string_view attributeName) {
    return std::u16string(attributeName) + u"_length";
}

// The bound owner; checkIfInitialized() has made sure there is one.
std::shared_ptr<ZYRBigDataOwner> ownerOf(const ZYRBigData& handle) {
    auto owner = handle.rbsMbo();
    if (!owner || owner->isNew())
        throw ZYRObjectNotSavedException(ZYRBigData::kErrNotSaved,
                                         u"ZYRBigString object has not been saved: rbsMbo missing or new");
    return owner;
}

// The package lock taken for one call, given back on every path.
class HeldLock {
  public:
    HeldLock(const ZYRBigData& handle, ZYRLockGuard::Mode mode) : lock_(handle.dbClass()->dblock()) {
        if (mode == ZYRLockGuard::Mode::Write)
            lock_->writeLock();
        else
            lock_->readLock();
    }
    ~HeldLock() {
        if (lock_)
            lock_->unlock();
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    // Hands the hold on to the caller.
    void keep() { lock_.reset(); }

  private:
    std::shared_ptr<ZYRReadWriteLockManager> lock_;
};

// The one-row query of the value or length column, bound for the handle's owner and row.
std::shared_ptr<ZYRStatementWrapper> prepareRead(ZYRConnectionWrapper& connection, const ZYRBigData& handle,
                                                 const ZYRBigDataOwner& owner, bool lengthColumn, bool ownTable,
                                                 bool forUpdate) {
    std::u16string sql =
        zyr_qk_db_BigDataUtil::constructReadQuery(lengthColumn, *metaDataOf(owner), *handle.attributeName(), ownTable);
    if (forUpdate)
        sql = platform::format(u"%@ for UPDATE", sql);
    auto statement = connection.prepareQuery(sql, 0, 1, true);
    zyr_qk_db_BigDataUtil::bindValueToStatement(*statement, 0, owner, handle.getBoolean(u"pending"));
    return statement;
}

}  // namespace

void zyr_qk_db_BigDataUtil::checkIfInitialized(const ZYRBigData& handle) {
    if (!handle.dbClass())
        throw ZYRObjectNotSavedException(ZYRBigData::kErrNotSaved, u"ZYRBigString object has not been initialized: dbClass missing");
    const auto owner = handle.rbsMbo();
    if (!owner || owner->isNew())
        throw ZYRObjectNotSavedException(ZYRBigData::kErrNotSaved,
                                         u"ZYRBigString object has not been saved: rbsMbo missing or new");
    if (!owner->bigDataMetaData())
        throw ZYRObjectNotSavedException(ZYRBigData::kErrNotSaved, u"ZYRBigString object has not been initialized");
    if (!handle.attributeName())
        throw ZYRObjectNotSavedException(ZYRBigData::kErrNotSaved,
                                         u"ZYRBigString object has not been initialized: attributeName missing");
    owner->checkStored();
}

std::u16string zyr_qk_db_BigDataUtil::whereClause(const ZYREntityMetaDataRBS& entity) {
    std::u16string clause = u" where ";
    const auto& keys = entity.keyList();
    const int32_t count = keys ? keys->size() : 0;
    for (int32_t i = 0; i < count; ++i) {
        const auto key = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(keys->item(i));
        if (i > 0)
            clause += u" and ";
        clause += quotedIdentifier(key ? key->column() : std::nullopt) + u"=?";
    }
    if (const auto pending = entity.tryGetAttribute(kPendingAttribute))
        clause += u" and " + quotedIdentifier(pending->column()) + u"=?";
    return clause;
}

std::u16string zyr_qk_db_BigDataUtil::constructReadQuery(bool lengthColumn, const ZYREntityMetaDataRBS& entity,
                                                         std::u16string_view attributeName, bool ownTable) {
    std::u16string sql = u"select ";
    sql += lengthColumn ? lengthColumnOf(attributeName) : entity.getAttribute(attributeName)->column().value_or(u"");
    sql += u" from ";
    sql += entity.table().value_or(u"");
    if (!ownTable)
        sql += u"_os ";
    sql += whereClause(entity);
    return platform::toLower(sql);
}

std::u16string zyr_qk_db_BigDataUtil::constructUpdateQuery(bool lengthColumn, std::u16string_view value,
                                                           const ZYREntityMetaDataRBS& entity,
                                                           std::u16string_view attributeName) {
    std::u16string sql = u"update " + entity.table().value_or(u"") + u" set ";
    if (lengthColumn)
        sql += quotedIdentifier(lengthColumnOf(attributeName)) + u"=" + std::u16string(value);
    else
        sql +=
            entity.getAttribute(attributeName)->column().value_or(u"") + u"=" + quotedIdentifier(std::u16string(value));
    sql += whereClause(entity);
    return platform::toLower(sql);
}

std::u16string zyr_qk_db_BigDataUtil::constructValueUpdateQuery(const ZYREntityMetaDataRBS& entity,
                                                                std::u16string_view attributeName) {
    return platform::toLower(u"update " + entity.table().value_or(u"") + u" set " +
                             quotedIdentifier(entity.getAttribute(attributeName)->column()) + u"=?" +
                             whereClause(entity));
}

void zyr_qk_db_BigDataUtil::bindValueToStatement(ZYRStatementWrapper& statement, int32_t offset,
                                                 const ZYRBigDataOwner& owner, bool pending) {
    const auto entity = metaDataOf(owner);
    const auto& keys = entity->keyList();
    const int32_t count = keys ? keys->size() : 0;
    for (int32_t i = 0; i < count; ++i) {
        const auto key = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(keys->item(i));
        if (key)
            owner.bindKeyValue(statement, offset + i + 1, *key);
    }
    if (entity->tryGetAttribute(kPendingAttribute))
        statement.setBoolean(offset + count + 1, kPendingAttribute, pending ? owner.pending() : false);
}

std::shared_ptr<ZYRResultSetWrapper> zyr_qk_db_BigDataUtil::open(
    bool forRead, ZYRBigData* handle, const std::shared_ptr<ZYRConnectionWrapper>& connection) {
    if (handle == nullptr || !connection)
        throw ZYRPersistenceException(kErrOpen, u"exception at open, either bigClass or qkConn is null");
    checkIfInitialized(*handle);
    const auto owner = ownerOf(*handle);
    std::shared_ptr<ZYRStatementWrapper> statement;
    try {
        HeldLock lock(*handle, forRead ? ZYRLockGuard::Mode::Read : ZYRLockGuard::Mode::Write);
        statement = prepareRead(*connection, *handle, *owner, false, true, !forRead);
        auto rs = statement->executeQuery();
        statement->close();
        lock.keep();
        return rs;
    } catch (const platform::Exception&) {
        handle->internalSetDataLength(0);
        handle->setDataPosition(0);
        handle->setIsOpen(false);
        if (statement) {
            try {
                statement->close();
            } catch (const platform::Exception&) {
                // The failure being reported is the one that matters.
            }
        }
        throw ZYRPersistenceException(kErrOpen, u"open operation exception", std::nullopt, std::current_exception());
    }
}

int64_t zyr_qk_db_BigDataUtil::length(const ZYRBigData& handle) {
    checkIfInitialized(handle);
    try {
        const auto owner = ownerOf(handle);
        HeldLock lock(handle, ZYRLockGuard::Mode::Read);
        package_guards::PooledConnection connection(handle.dbClass()->getConnectionWrapper());
        package_guards::Closer<ZYRStatementWrapper> statement(
            prepareRead(*connection.get(), handle, *owner, true, true, false));
        package_guards::Closer<ZYRResultSetWrapper> rs(statement->executeQuery());
        if (!rs->next())
            throw ZYRPersistenceException(kErrNoLengthRow, u"unable to find record length");
        if (rs->isNull(1, u"length"))
            return -1;
        return static_cast<int64_t>(rs->getInt(1, platform::format(u"%@length", *handle.attributeName())));
    } catch (const platform::Exception&) {
        throw ZYRPersistenceException(kErrLength, u"exception at length for bigstring", std::nullopt,
                                      std::current_exception());
    }
}

void zyr_qk_db_BigDataUtil::updateLengthDB(const ZYRBigData& handle, int64_t length) {
    checkIfInitialized(handle);
    try {
        const auto owner = ownerOf(handle);
        HeldLock lock(handle, ZYRLockGuard::Mode::Read);
        const auto sql = constructUpdateQuery(true, platform::format(u"%lld", static_cast<long long>(length)),
                                              *metaDataOf(*owner), *handle.attributeName());
        package_guards::PooledConnection connection(handle.dbClass()->getConnectionWrapper());
        package_guards::Closer<ZYRStatementWrapper> statement(connection->prepareStatement(sql));
        bindValueToStatement(*statement.operator->(), 0, *owner, handle.getBoolean(u"pending"));
        statement->executeUpdate(true);
        // Only the owner's own row (not its downloaded copy) holds what the owner's fields hold.
        if (handle.getBoolean(u"pending") == owner->pending())
            owner->lengthStored(*handle.attributeName(), length);
    } catch (const platform::Exception&) {
        throw ZYRPersistenceException(kErrLength, u"exception at length for bigstring", std::nullopt,
                                      std::current_exception());
    }
}

bool zyr_qk_db_BigDataUtil::isNull(const ZYRBigData& handle, bool checkPending) {
    checkIfInitialized(handle);
    const auto owner = ownerOf(handle);
    HeldLock lock(handle, ZYRLockGuard::Mode::Read);
    const bool pending = handle.getBoolean(u"pending");
    const bool ownTable = !(checkPending && pending && owner->pending() != pending);
    package_guards::PooledConnection connection(handle.dbClass()->getConnectionWrapper());
    package_guards::Closer<ZYRStatementWrapper> statement(
        prepareRead(*connection.get(), handle, *owner, false, ownTable, false));
    package_guards::Closer<ZYRResultSetWrapper> rs(statement->executeQuery());
    if (!rs->next())
        throw ZYRObjectNotFoundException(kErrNoRow, u"ZYRBigString attempt to get value non existing row");
    return rs->isNull(1, *handle.attributeName());
}

void zyr_qk_db_BigDataUtil::updateMBOIfNeeded(const ZYRBigData& handle, bool allowPendingState) {
    if (!allowPendingState)
        return;
    const auto owner = handle.rbsMbo();
    if (owner && !owner->pending())
        owner->becomePending();
}

}  // namespace objectlayer
