#include "objectlayer/persistence/ZYRLocalEntityDelegate.h"

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/db/ZYRTransactionInterval.h"
#include "objectlayer/persistence/ZYRAbstractLocalEntity.h"
#include "objectlayer/persistence/ZYRPersistenceFrames.h"
#include "objectlayer/persistence/ZYRPersistenceShared.h"
#include "objectlayer/query/ZYRQueryModel.h"
#include "objectlayer/query/ZYRQueryResultSet.h"
#include "objectlayer/query/ZYRStatementBuilderRBS.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRClassRegistry.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/trace/ZYRCFSCTraceRequest.h"
#include "objectlayer/util/ZYRDataType.h"
#include "objectlayer/util/ZYRDataValue.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRNumberUtil.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"

namespace objectlayer {

using persistence_frames::logCaught;
using persistence_frames::ReadFrame;

namespace {

using AttributePtr = std::shared_ptr<ZYRAttributeMetaDataRBS>;

using persistence_shared::attributeAt;
using persistence_shared::requireDatabase;

// Runs a finder and replaces whatever it raises by 21012 with the failure as cause. The finder's guards have
// released the lock, the connection and the statements by the time the replacement is raised.
template <typename F>
auto guarded(const char16_t* operation, F&& finder) -> decltype(finder()) {
    try {
        return finder();
    } catch (...) {
        // Any failure becomes this operation's own exception, with the original kept as its cause.
        logCaught(operation);
        const auto reason = platform::describeCurrentException().second;
        throw ZYRPersistenceException(ZYRLocalEntityDelegate::kErrFinder, reason, std::nullopt,
                                      std::current_exception());
    }
}

void bindDataValue(ZYRStatementWrapper& s, int32_t n, int32_t code, const platform::ObjectPtr& value) {
    switch (code) {
        case ZYRDataType::BOOLEAN:
            s.setBoolean(n, u"", ZYRDataValue::getBoolean(value));
            break;
        case ZYRDataType::STRING:
            s.setString(n, u"", ZYRDataValue::getString(value));
            break;
        case ZYRDataType::BINARY:
            s.setBinary(n, u"", ZYRDataValue::getBinary(value));
            break;
        case ZYRDataType::CHAR:
            s.setChar(n, u"", ZYRDataValue::getChar(value));
            break;
        case ZYRDataType::BYTE:
            s.setByte(n, u"", ZYRDataValue::getByte(value));
            break;
        case ZYRDataType::SHORT:
            s.setShort(n, u"", ZYRDataValue::getShort(value));
            break;
        case ZYRDataType::INT:
            s.setInt(n, u"", ZYRDataValue::getInt(value));
            break;
        case ZYRDataType::LONG:
            s.setLong(n, u"", ZYRDataValue::getLong(value));
            break;
        case ZYRDataType::INTEGER:
            s.setInteger(n, u"", ZYRDataValue::getInteger(value));
            break;
        case ZYRDataType::DECIMAL:
            s.setDecimal(n, u"", ZYRDataValue::getDecimal(value));
            break;
        case ZYRDataType::FLOAT:
            s.setFloat(n, u"", ZYRDataValue::getFloat(value));
            break;
        case ZYRDataType::DOUBLE:
            s.setDouble(n, u"", ZYRDataValue::getDouble(value));
            break;
        case ZYRDataType::DATE:
            s.setDate(n, u"", ZYRDataValue::getDate(value));
            break;
        case ZYRDataType::TIME:
            s.setTime(n, u"", ZYRDataValue::getTime(value));
            break;
        default:
            s.setDateTime(n, u"", ZYRDataValue::getDateTime(value));
            break;
    }
}

int32_t sizeOfList(const std::shared_ptr<ZYRObjectList>& list) {
    return list ? list->size() : 0;
}

}  // namespace

std::shared_ptr<ZYRLocalEntityDelegate> ZYRLocalEntityDelegate::delegateWithName(
    std::u16string name, const ZYRClassReference* clazz, std::shared_ptr<ZYRClassMetaDataRBS> metaData,
    const std::shared_ptr<ZYRDatabaseDelegate>& dbDelegate, const std::shared_ptr<ZYRAbstractDBRBS>& database) {
    auto delegate = std::make_shared<ZYRLocalEntityDelegate>();
    delegate->initWithName(std::move(name), clazz, std::move(metaData), dbDelegate, database);
    return delegate;
}

std::shared_ptr<ZYREntityMetaDataRBS> ZYRLocalEntityDelegate::entityMetaData() const {
    auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(metaData());
    if (!entity)
        throw ZYRPersistenceException(0, platform::format(u"%@ has no entity metadata", name()));
    return entity;
}

// Finders.

ZYRLocalEntityDelegate::ObjectListPtr ZYRLocalEntityDelegate::findWithQuery(const ZYRQuery::Ptr& query) {
    const auto entity = entityMetaData();
    auto names = ZYRStringList::getInstance();
    const auto& items = query->selectItems();
    if (items && items->size() > 0 && !query->hasStarSelectItem()) {
        if (!query->entityAlias()) {
            const auto first = std::dynamic_pointer_cast<ZYRSelectItem>(items->item(0));
            query->setEntityAlias(ZYREntityAlias::make(entity->name().value_or(u""),
                                                       first ? first->alias().value_or(u"") : std::u16string()));
        }
        const std::u16string alias = query->entityAlias()->alias();
        const auto& attributes = *entity->attributes();
        for (int32_t i = 0; i < attributes.size(); ++i) {
            const auto attribute = attributeAt(attributes, i);
            if (!attribute)
                continue;
            auto firstNaming = [&]() -> int32_t {
                for (int32_t j = 0; j < items->size(); ++j) {
                    const auto item = std::dynamic_pointer_cast<ZYRSelectItem>(items->item(j));
                    if (item && item->attribute() == attribute->name())
                        return j;
                }
                return -1;
            };
            // The key columns are always read, the large ones never (they come through their streams).
            if (attribute->isKey() && firstNaming() < 0)
                items->add(ZYRSelectItem::withAliasAttribute(alias, attribute->name()));
            if (attribute->isBigAttribute()) {
                if (const int32_t j = firstNaming(); j >= 0)
                    items->removeItemAt(j);
            }
        }
        for (int32_t j = 0; j < items->size(); ++j) {
            const auto item = std::dynamic_pointer_cast<ZYRSelectItem>(items->item(j));
            names->add(item ? item->attribute().value_or(u"") : std::u16string());
        }
    }
    ZYRTransactionInterval interval(platform::format(u"[%@ findWithQuery]", entity->name().value_or(u"")),
                                    u"PersistenceRead");
    const auto record = allocInitialTraceRequest(u"findWithQuery");
    return guarded(u"findWithQuery", [&] {
        const auto database = requireDatabase(*this);
        std::u16string sql;
        ReadFrame frame(*database);
        query->setEntity(entity);
        frame.setStatement(ZYRStatementBuilderRBS::prepareQuery(frame.connection(), *database->metaData(), entity,
                                                                query, record ? &sql : nullptr));
        auto& rows = frame.execute();
        auto list = ZYRObjectList::getInstance();
        while (rows.next()) {
            auto object = getEntity();
            object->setClassMetaData(query->entity());
            object->bindNames(names, rows);
            list->add(object);
        }
        finishTraceRequest(record, sql, rows.count());
        return list;
    });
}

int32_t ZYRLocalEntityDelegate::getSize(const ZYRQuery::Ptr& query) {
    const auto entity = entityMetaData();
    return guarded(u"getSize", [&] {
        const auto database = requireDatabase(*this);
        ReadFrame frame(*database);
        query->setEntity(entity);
        frame.setStatement(
            ZYRStatementBuilderRBS::prepareQuery(frame.connection(), *database->metaData(), entity, query));
        auto& rows = frame.execute();
        int32_t count = 0;
        while (rows.next())
            ++count;
        return count;
    });
}

ZYRLocalEntityDelegate::ObjectListPtr ZYRLocalEntityDelegate::findWithSQL(const std::u16string& sql, int32_t skip,
                                                                          int32_t take) {
    return findWithSQL(sql, nullptr, nullptr, nullptr, skip, take);
}

// Literal SQL under the read frame: prepared with skip and take, bound, executed, its rows handed to `read`.
template <typename Read>
static auto literalQuery(const ZYRLocalEntityDelegate& delegate, const std::u16string& sql,
                         const ZYRLocalEntityDelegate::ObjectListPtr& types,
                         const ZYRLocalEntityDelegate::ObjectListPtr& values, int32_t skip, int32_t take, bool dynamic,
                         Read&& read) {
    const auto entity = delegate.entityMetaData();
    ZYRTransactionInterval interval(platform::format(u"[%@ findWithSQL]", entity->name().value_or(u"")),
                                    u"PersistenceRead");
    const auto record = delegate.allocInitialTraceRequest(u"findWithSQL");
    return guarded(u"findWithSQL", [&] {
        const auto database = requireDatabase(delegate);
        ReadFrame frame(*database);
        frame.setStatement(frame.connection().prepareQuery(sql, skip, take, dynamic));
        ZYRLocalEntityDelegate::bindParameterInStmtWrapper(frame.statement(), types, values);
        auto& rows = frame.execute();
        auto result = read(rows);
        ZYRLocalEntityDelegate::finishTraceRequest(record, sql, rows.count());
        return result;
    });
}

ZYRLocalEntityDelegate::ObjectListPtr ZYRLocalEntityDelegate::findWithSQL(const std::u16string& sql,
                                                                          const ObjectListPtr& types,
                                                                          const ObjectListPtr& values,
                                                                          const std::shared_ptr<ZYRStringList>& names,
                                                                          int32_t skip, int32_t take) {
    return literalQuery(*this, sql, types, values, skip, take, false, [&](ZYRResultSetWrapper& rows) {
        auto list = ZYRObjectList::getInstance();
        while (rows.next()) {
            auto object = getEntity();
            object->bindNames(names, rows);
            list->add(object);
        }
        return list;
    });
}

std::shared_ptr<ZYRQueryResultSet> ZYRLocalEntityDelegate::findWithSQL(
    const std::u16string& sql, const ObjectListPtr& types, const ObjectListPtr& values,
    const std::shared_ptr<ZYRStringList>& columns, const ObjectListPtr& columnTypes, int32_t skip, int32_t take) {
    return literalQuery(*this, sql, types, values, skip, take, true, [&](ZYRResultSetWrapper& rows) {
        auto result = ZYRQueryResultSet::getInstance();
        result->setColumnNames(columns);
        result->setColumnTypes(columnTypes);
        result->populate(rows);
        return result;
    });
}

ZYRLocalEntityDelegate::ObjectListPtr ZYRLocalEntityDelegate::findEntities(const std::shared_ptr<ZYRStringList>& names,
                                                                           const ObjectListPtr& values) {
    if (names && (!values || values->size() != names->size()))
        throw ZYRPersistenceException(kErrNamesAndValues, std::nullopt);
    const auto entity = entityMetaData();
    std::vector<AttributePtr> match;
    for (int32_t i = 0; i < (names ? names->size() : 0); ++i) {
        const auto attribute = entity->getAttribute(names->item(i).value_or(u""));
        // A large value is not compared in SQL; matching on one would silently match every row.
        if (attribute->isBigAttribute()) {
            throw ZYRPersistenceException(ZYRAbstractLocalEntity::kErrUnbindable,
                                          u"a large attribute cannot be matched: " + attribute->name().value_or(u""));
        }
        match.push_back(attribute);
    }
    const auto database = requireDatabase(*this);
    ReadFrame frame(*database);
    const auto attributes = findAllAttrList();
    std::u16string sql = findAllQuery();
    if (!match.empty()) {
        sql += u" where (x.";
        for (std::size_t i = 0; i < match.size(); ++i) {
            if (i > 0)
                sql += u" and x.";
            sql += ZYRDatabaseDelegate::quotedStringFor(match[i]->column().value_or(u"")) + u" =?";
        }
        sql += u")";
    }
    frame.setStatement(frame.connection().prepareStatement(sql));
    for (std::size_t i = 0; i < match.size(); ++i) {
        bindParameterInStmtWrapper(frame.statement(), static_cast<int32_t>(i + 1), *match[i]->dataType(),
                                   values->item(static_cast<int32_t>(i)));
    }
    return readResultSet(frame.statement(), *attributes);
}

ZYRLocalEntityDelegate::ObjectListPtr ZYRLocalEntityDelegate::findEntities(const std::shared_ptr<ZYRStringList>& names,
                                                                           const ObjectListPtr& values,
                                                                           int32_t entityState) {
    if (entityState == kStateOriginal)
        return ZYRObjectList::getInstance();
    return findEntities(names, values);
}

ZYRLocalEntityDelegate::ObjectListPtr ZYRLocalEntityDelegate::findEntitiesWithParams(const std::u16string& name,
                                                                                     const platform::ObjectPtr& value) {
    auto names = ZYRStringList::getInstance();
    names->add(name);
    auto values = ZYRObjectList::getInstance();
    values->add(value);
    return findEntities(names, values);
}

std::shared_ptr<ZYRAbstractLocalEntity> ZYRLocalEntityDelegate::findEntityWithKeys(const ObjectListPtr& values) {
    const auto entity = entityMetaData();
    const auto& keys = entity->keyList();
    const int32_t keyCount = sizeOfList(keys);
    const int32_t given = sizeOfList(values);
    if (given != keyCount) {
        throw ZYRPersistenceException(kErrKeyCount,
                                      platform::format(u"wrong number of key values (%d - %d).", given, keyCount));
    }
    auto names = ZYRStringList::getInstance();
    for (int32_t i = 0; i < keyCount; ++i)
        names->add(attributeAt(*keys, i)->name().value_or(u""));
    const auto found = findEntities(names, values);
    if (!found || found->size() == 0)
        return nullptr;
    if (found->size() > 1) {
        std::u16string keyText = u"key: ";
        for (int32_t i = 0; i < given; ++i) {
            const auto& value = values->item(i);
            keyText += (value ? value->description() : u"(null)") + u",";
        }
        throw ZYRPersistenceException(kErrTooManyRows,
                                      platform::format(u"Expecting 1 row but got %d rows for table %@ (%@)",
                                                       found->size(), entity->table().value_or(u""), keyText),
                                      ZYRBaseException::Arguments{std::make_shared<platform::StringBox>(keyText)});
    }
    return std::dynamic_pointer_cast<ZYRAbstractLocalEntity>(found->item(0));
}

std::shared_ptr<ZYRAbstractLocalEntity> ZYRLocalEntityDelegate::findEntityWithKey(const platform::ObjectPtr& value) {
    auto values = ZYRObjectList::getInstance();
    values->add(value);
    return findEntityWithKeys(values);
}

std::shared_ptr<ZYRAbstractLocalEntity> ZYRLocalEntityDelegate::load(const platform::ObjectPtr& key) {
    auto object = findEntityWithKeys(fromKey(key));
    if (!object)
        throw ZYRObjectNotFoundException(ZYRObjectNotFoundException::objectNotFoundExceptionWithErrorCode(22400));
    return object;
}

ZYRLocalEntityDelegate::ObjectListPtr ZYRLocalEntityDelegate::fromKey(const platform::ObjectPtr& key) {
    if (const auto keyObject = std::dynamic_pointer_cast<ZYRAbstractStructure>(key)) {
        auto values = ZYRObjectList::getInstance();
        const auto& metadata = keyObject->classMetaData();
        if (metadata && metadata->attributes()) {
            const auto& attributes = *metadata->attributes();
            for (int32_t i = 0; i < attributes.size(); ++i) {
                if (const auto attribute = attributeAt(attributes, i))
                    values->add(keyObject->getAttributeValue(*attribute));
            }
        }
        return values;
    }
    if (auto list = std::dynamic_pointer_cast<ZYRObjectList>(key))
        return list;
    auto values = ZYRObjectList::getInstance();
    values->add(key);
    return values;
}

std::shared_ptr<ZYRAbstractLocalEntity> ZYRLocalEntityDelegate::getEntity() {
    return guarded(u"getEntity", [&] {
        auto object = std::dynamic_pointer_cast<ZYRAbstractLocalEntity>(newObject());
        if (!object)
            throw ZYRPersistenceException(0, platform::format(u"%@ makes no entity objects", name()));
        // Setting the record again would drop what the object's initialisation set (a synchronisation
        // parameter's personalisation default), so only an object without one, or with another, takes it.
        if (object->classMetaData() != metaData())
            object->setClassMetaData(metaData());
        return object;
    });
}

std::shared_ptr<ZYRAbstractStructure> ZYRLocalEntityDelegate::getKeyObject() {
    try {
        const auto entity = entityMetaData();
        const std::u16string keyClass = entity->keyClass().value_or(u"");
        if (keyClass.empty())
            return nullptr;
        const auto packageMetaData = requireDatabase(*this)->metaData();
        const std::u16string className =
            (packageMetaData ? packageMetaData->packageName().value_or(u"") : u"") + keyClass;
        const auto made = ZYRClassRegistry::newInstanceOf(className);
        if (!made)
            return nullptr;
        auto key = std::dynamic_pointer_cast<ZYRAbstractStructure>(made);
        if (!key)
            throw ZYRPersistenceException(kErrKeyObject, platform::format(u"%@ makes no key structure", className));
        return key;
    } catch (...) {
        // Any failure becomes this operation's own exception, with the original kept as its cause.
        logCaught(u"getKeyObject");
        throw ZYRPersistenceException(kErrKeyObject, std::u16string(u"getKeyObject exception"), std::nullopt,
                                      std::current_exception());
    }
}

ZYRLocalEntityDelegate::ObjectListPtr ZYRLocalEntityDelegate::readResultSet(ZYRStatementWrapper& statement,
                                                                            const ZYRObjectList& attributes) {
    return readResultSet(statement, attributes, nullptr, u"readResultSet");
}

ZYRLocalEntityDelegate::ObjectListPtr ZYRLocalEntityDelegate::readResultSet(
    ZYRStatementWrapper& statement, const ZYRObjectList& attributes,
    const std::function<void(ZYRAbstractLocalEntity&)>& beforeBind, const char16_t* operation) {
    std::shared_ptr<ZYRResultSetWrapper> rows;
    struct CloseRows {
        std::shared_ptr<ZYRResultSetWrapper>& rows;
        ~CloseRows() {
            try {
                if (rows)
                    rows->close();
            } catch (...) {
                // A close in a destructor or after a failure must neither throw nor replace the failure being reported.
            }
        }
    } closer{rows};
    try {
        rows = statement.executeQuery();
        auto list = ZYRObjectList::getInstance();
        while (rows->next()) {
            auto object = getEntity();
            if (beforeBind)
                beforeBind(*object);
            object->bindAttributes(attributes, *rows, true);
            list->add(object);
        }
        return list;
    } catch (...) {
        // Any failure: the cleanup here runs, and the failure goes on as it came.
        logCaught(operation);
        throw;
    }
}

// The find-all statement.

void ZYRLocalEntityDelegate::setupAttributeLists() {
    if (findAllAttrList_ && findAllAttrList_->size() > 0)
        return;
    auto reads = ZYRObjectList::getInstance();
    auto relations = ZYRObjectList::getInstance();
    const auto entity = entityMetaData();
    const auto& attributes = *entity->attributes();
    for (int32_t i = 0; i < attributes.size(); ++i) {
        const auto attribute = attributeAt(attributes, i);
        if (!attribute)
            continue;
        if (attribute->isAssociation())
            relations->add(attribute);
        else if (!attribute->isLazyLoad() && attribute->isPersistent())
            reads->add(attribute);
    }
    findAllAttrList_ = std::move(reads);
    relationAttrList_ = std::move(relations);
}

ZYRLocalEntityDelegate::ObjectListPtr ZYRLocalEntityDelegate::findAllAttrList() {
    std::lock_guard<std::mutex> lock(listsMutex_);
    setupAttributeLists();
    return findAllAttrList_;
}

ZYRLocalEntityDelegate::ObjectListPtr ZYRLocalEntityDelegate::relationAttrList() {
    std::lock_guard<std::mutex> lock(listsMutex_);
    setupAttributeLists();
    return relationAttrList_;
}

std::u16string ZYRLocalEntityDelegate::findAllQuery() {
    const auto attributes = findAllAttrList();
    std::lock_guard<std::mutex> lock(listsMutex_);
    if (!findAllQuery_)
        findAllQuery_ = constructQueryString(*attributes);
    return *findAllQuery_;
}

std::u16string ZYRLocalEntityDelegate::constructQueryString(const ZYRObjectList& attributes) const {
    std::u16string columns;
    for (int32_t i = 0; i < attributes.size(); ++i) {
        const auto attribute = attributeAt(attributes, i);
        if (!attribute || attribute->isBigAttribute())
            continue;
        if (!columns.empty())
            columns += u",";
        columns += u"x." + ZYRDatabaseDelegate::quotedStringFor(attribute->column().value_or(u""));
    }
    return u"select " + columns + platform::format(u" from %@ x", entityMetaData()->table().value_or(u""));
}

// Parameters.

void ZYRLocalEntityDelegate::bindParameterInStmtWrapper(ZYRStatementWrapper& statement, const ObjectListPtr& types,
                                                        const ObjectListPtr& values) {
    for (int32_t i = 0; i < sizeOfList(types); ++i) {
        if (i >= sizeOfList(values))
            return;
        const auto type = std::dynamic_pointer_cast<ZYRDataType>(types->item(i));
        if (!type)
            throw ZYRPersistenceException(kErrUnbindable, std::u16string(u"Invalid type found in bindToStatement"));
        bindParameterInStmtWrapper(statement, i + 1, *type, values->item(i));
    }
}

void ZYRLocalEntityDelegate::bindParameterInStmtWrapper(ZYRStatementWrapper& s, int32_t n, const ZYRDataType& type,
                                                        const platform::ObjectPtr& value) {
    const int32_t code = type.code();
    const bool plain = code >= ZYRDataType::BOOLEAN && code <= ZYRDataType::DATE_TIME;
    if (!plain) {
        throw ZYRPersistenceException(
            kErrUnbindable, std::u16string(u"Invalid type found in bindToStatement"),
            ZYRBaseException::Arguments{std::make_shared<platform::StringBox>(type.name().value_or(u""))});
    }
    if (!value || platform::NullBox::isNull(value)) {
        s.setNull(n, u"");
        return;
    }
    // A data value of the query layer binds through its own accessors; anything else is a platform box.
    if (std::dynamic_pointer_cast<ZYRDataValue>(value)) {
        bindDataValue(s, n, code, value);
        return;
    }
    const auto text = std::dynamic_pointer_cast<platform::StringBox>(value);
    const auto date = std::dynamic_pointer_cast<platform::DateBox>(value);
    switch (code) {
        case ZYRDataType::BOOLEAN:
            s.setBoolean(n, u"", ZYRNumberUtil::getLong_n(value) != 0);
            break;
        case ZYRDataType::STRING:
            s.setString(n, u"", text ? text->value() : value->description());
            break;
        case ZYRDataType::BINARY: {
            const auto data = std::dynamic_pointer_cast<platform::DataBox>(value);
            s.setBinary(n, u"", data ? std::optional<std::vector<uint8_t>>(data->bytes()) : std::nullopt);
            break;
        }
        case ZYRDataType::CHAR:
            s.setChar(n, u"", text && !text->value().empty() ? text->value()[0] : char16_t(0));
            break;
        case ZYRDataType::BYTE:
            s.setByte(n, u"", ZYRNumberUtil::getByte_n(value));
            break;
        case ZYRDataType::SHORT:
            s.setShort(n, u"", ZYRNumberUtil::getShort_n(value));
            break;
        case ZYRDataType::INT:
            s.setInt(n, u"", ZYRNumberUtil::getInt_n(value));
            break;
        case ZYRDataType::LONG:
            s.setLong(n, u"", ZYRNumberUtil::getLong_n(value));
            break;
        case ZYRDataType::INTEGER:
            s.setInteger(n, u"", ZYRNumberUtil::getInteger_n(value));
            break;
        case ZYRDataType::DECIMAL:
            s.setDecimal(n, u"", ZYRNumberUtil::getDecimal_n(value));
            break;
        case ZYRDataType::FLOAT:
            s.setFloat(n, u"", ZYRNumberUtil::getFloat_n(value));
            break;
        case ZYRDataType::DOUBLE:
            s.setDouble(n, u"", ZYRNumberUtil::getDouble_n(value));
            break;
        case ZYRDataType::DATE:
            s.setDate(n, u"", date ? std::optional<platform::Date>(date->date()) : std::nullopt);
            break;
        case ZYRDataType::TIME:
            s.setTime(n, u"", date ? std::optional<platform::Date>(date->date()) : std::nullopt);
            break;
        default:
            s.setDateTime(n, u"", date ? std::optional<platform::Date>(date->date()) : std::nullopt);
            break;
    }
}

// Call trace.

std::shared_ptr<ZYRCFSCTraceRequest> ZYRLocalEntityDelegate::allocInitialTraceRequest(
    const std::u16string& functionName) const {
    const int32_t level = ZYRCFSCTrace::getTraceLevel();
    if (level != kTracePlain && level != kTraceDetail)
        return nullptr;
    const auto entity = entityMetaData();
    const auto now = platform::Date::now();
    const std::u16string entityName = entity->name().value_or(u"");
    if (level == kTraceDetail) {
        return ZYRCFSCTraceDetailRequest::initWithParams(
            entityName, functionName, std::nullopt, entity->synchronizationGroup(), now, std::nullopt, 0, std::nullopt,
            false, false, false, false, false, std::nullopt, std::nullopt);
    }
    return ZYRCFSCTraceRequest::initWithParams(entityName, functionName, std::nullopt, entity->synchronizationGroup(),
                                               now, std::nullopt, 0, std::nullopt);
}

void ZYRLocalEntityDelegate::finishTraceRequest(const std::shared_ptr<ZYRCFSCTraceRequest>& record,
                                                const std::u16string& sql, int32_t rows) {
    if (!record)
        return;
    record->setEndTime(platform::Date::now());
    record->setCount(rows);
    if (const auto detail = std::dynamic_pointer_cast<ZYRCFSCTraceDetailRequest>(record))
        detail->setSqlquery(sql);
    ZYRCFSCTrace::log(record);
}

}  // namespace objectlayer
