#include "objectlayer/persistence/ZYRAbstractLocalEntity.h"

#include <map>
#include <mutex>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRClassDelegate.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRLocalTransaction.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/db/ZYRTransactionInterval.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "objectlayer/json/ZYRJsonWriter.h"
#include "objectlayer/persistence/ZYRLocalEntityDelegate.h"
#include "objectlayer/persistence/ZYRPersistenceFrames.h"
#include "objectlayer/persistence/ZYRPersistenceShared.h"
#include "objectlayer/persistence/ZYRTextFit.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/trace/ZYRCFSCTraceRequest.h"
#include "objectlayer/trace/ZYRSqlTrace.h"
#include "objectlayer/util/ZYRDataType.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRNumberUtil.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"

namespace objectlayer {

namespace {

// Initial capacity of the update and delete statement buffers.
constexpr std::size_t kStatementCapacity = 80;
using persistence_shared::kPending;

// One statement text per generated class, built once and kept for the process.
class StatementCache {
  public:
    template <typename Build>
    std::u16string get(const std::u16string& name, Build build) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = texts_.find(name);
        if (it == texts_.end())
            it = texts_.emplace(name, build()).first;
        return it->second;
    }

  private:
    std::mutex mutex_;
    std::map<std::u16string, std::u16string> texts_;  // guarded by mutex_
};

StatementCache& insertCache() {
    static StatementCache cache;
    return cache;
}
StatementCache& updateCache() {
    static StatementCache cache;
    return cache;
}
StatementCache& deleteCache() {
    static StatementCache cache;
    return cache;
}

std::vector<std::shared_ptr<ZYRAttributeMetaDataRBS>> attributesOf(const ZYRClassMetaDataRBS& metadata) {
    std::vector<std::shared_ptr<ZYRAttributeMetaDataRBS>> list;
    if (!metadata.attributes())
        return list;
    const auto& attributes = *metadata.attributes();
    list.reserve(static_cast<std::size_t>(attributes.size()));
    for (int32_t i = 0; i < attributes.size(); ++i) {
        if (auto attribute = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(attributes.item(i)))
            list.push_back(std::move(attribute));
    }
    return list;
}

using persistence_shared::codeOf;

bool isPending(const ZYRAttributeMetaDataRBS& attribute) {
    return attribute.name() == kPending;
}

bool isPendingIgnoringCase(const ZYRAttributeMetaDataRBS& attribute) {
    const auto& name = attribute.name();
    return name && ZYRStringUtil::toLowerCase(*name) == kPending;
}

std::u16string quotedColumn(const ZYRAttributeMetaDataRBS& attribute) {
    return ZYRDatabaseDelegate::quotedStringFor(attribute.column().value_or(u""));
}

std::u16string messageOf(const ZYRBaseException& error) {
    return error.message().value_or(u"(null)");
}

}  // namespace

ZYRAbstractLocalEntity::ZYRAbstractLocalEntity() {
    // The caches exist before the first entity is used.
    insertCache();
    updateCache();
    deleteCache();
}

ZYRAbstractLocalEntity::~ZYRAbstractLocalEntity() = default;

std::shared_ptr<ZYREntityMetaDataRBS> ZYRAbstractLocalEntity::entityMetaData() const {
    auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(classMetaData());
    if (!entity)
        throw ZYRPersistenceException(0, platform::format(u"%@ has no entity metadata", className()));
    return entity;
}

std::u16string ZYRAbstractLocalEntity::cacheName() const {
    const auto delegate = getClassDelegate();
    if (delegate && !delegate->name().empty())
        return delegate->name();
    return className();
}

void ZYRAbstractLocalEntity::checkIsNew(std::u16string_view operation) const {
    if (!isNew())
        return;
    if (operation == u"update")
        throw ZYRPersistenceException(kErrUpdateNew, std::u16string(u"attempt to update non-existent row"));
    throw ZYRPersistenceException(kErrDeleteNew, std::u16string(u"attempt to delete non-existent row"));
}

void ZYRAbstractLocalEntity::checkTextsFit() {
    for (const auto& attribute : attributesOf(*entityMetaData())) {
        if (!attribute->isPersistent() || attribute->isBigAttribute() || codeOf(*attribute) != ZYRDataType::STRING)
            continue;
        const auto limit = columnByteLimit(attribute->sqlType().value_or(u""));
        if (!limit)
            continue;
        const int32_t id = attribute->ident();
        const Text value = attribute->isNullable() ? getAttributeNullableString(id) : Text(getAttributeString(id));
        // Three bytes a unit at most: a shorter text fits without counting.
        if (!value || static_cast<int64_t>(value->size()) * 3 <= *limit)
            continue;
        const int64_t bytes = utf8LengthOf(*value);
        if (bytes > *limit)
            throw ZYRTextTooLongException(className(), attribute->name().value_or(u""),
                                          static_cast<int64_t>(value->size()), bytes, *limit, attribute->maxLength());
    }
}

// Statements.

std::u16string ZYRAbstractLocalEntity::getCreateSQL() {
    return insertCache().get(cacheName(), [this] { return generateCreateStatement(); });
}

std::u16string ZYRAbstractLocalEntity::getUpdateSQL() {
    return updateCache().get(cacheName(), [this] { return generateUpdateStatement(); });
}

std::u16string ZYRAbstractLocalEntity::getDeleteSQL() {
    return deleteCache().get(cacheName(), [this] { return generateDeleteStatement(); });
}

std::u16string ZYRAbstractLocalEntity::generateCreateStatement() const {
    const auto entity = entityMetaData();
    std::u16string columns;
    std::u16string values;
    for (const auto& attribute : attributesOf(*entity)) {
        if (!attribute->isPersistent())
            continue;
        if (!columns.empty()) {
            columns += u",";
            values += u",";
        }
        columns += quotedColumn(*attribute);
        values += u"?";
    }
    return u"insert into " + entity->table().value_or(u"") + u"(" + columns + u") values (" + values + u")";
}

std::u16string ZYRAbstractLocalEntity::generateUpdateStatement() const {
    const auto entity = entityMetaData();
    std::u16string sets;
    std::u16string wheres;
    for (const auto& attribute : attributesOf(*entity)) {
        if (!attribute->isPersistent() || attribute->isBigAttribute())
            continue;
        const std::u16string item = quotedColumn(*attribute) + u"=?";
        if (attribute->isKey() || isPending(*attribute)) {
            wheres += (wheres.empty() ? u"" : u" and ") + item;
        } else {
            sets += (sets.empty() ? u"" : u",") + item;
        }
    }
    std::u16string sql;
    sql.reserve(kStatementCapacity);
    sql += u"update " + entity->table().value_or(u"") + u" set " + sets + u" where " + wheres;
    return sql;
}

std::u16string ZYRAbstractLocalEntity::generateDeleteStatement() const {
    const auto entity = entityMetaData();
    std::u16string sql;
    sql.reserve(kStatementCapacity);
    sql += u"delete from " + entity->table().value_or(u"") + u" where ";
    bool first = true;
    for (const auto& attribute : attributesOf(*entity)) {
        if (!attribute->isKey() && !isPendingIgnoringCase(*attribute))
            continue;
        if (!first)
            sql += u" and ";
        first = false;
        sql += quotedColumn(*attribute) + u"=?";
    }
    return sql;
}

// Binding.

void ZYRAbstractLocalEntity::bindCUD(ZYRStatementWrapper& statement, StatementType type) {
    const auto attributes = attributesOf(*entityMetaData());
    int32_t index = 0;
    if (type == StatementType::Insert || type == StatementType::Update) {
        for (const auto& attribute : attributes) {
            if (type == StatementType::Update &&
                (attribute->isBigAttribute() || attribute->isKey() || isPending(*attribute)))
                continue;
            index = bindToStatement(statement, *attribute, index);
        }
    }
    if (type == StatementType::Update || type == StatementType::Delete) {
        for (const auto& attribute : attributes) {
            if (attribute->isKey() || isPending(*attribute))
                index = bindToStatement(statement, *attribute, index);
        }
    }
}

int32_t ZYRAbstractLocalEntity::bindToStatement(ZYRStatementWrapper& statement,
                                                const ZYRAttributeMetaDataRBS& attribute, int32_t index) {
    if (!attribute.isPersistent())
        return index;
    const int32_t n = index + 1;
    const int32_t id = attribute.ident();
    const bool big = attribute.isBigAttribute();
    const std::u16string name = (big ? attribute.column() : attribute.name()).value_or(u"");
    const bool nullable = attribute.isNullable();
    switch (codeOf(attribute)) {
        case ZYRDataType::OBJECT:
        case ZYRDataType::BIG_BINARY:
        case ZYRDataType::BIG_STRING:
        case ZYRDataType::LIST: {
            // A large value is written through its stream after the row exists.
            if (big) {
                statement.setString(n, name, std::nullopt);
                break;
            }
            const auto json = getAttributeJson(id);
            statement.setString(n, name, json ? Text(ZYRJsonWriter::write(json)) : std::nullopt);
            break;
        }
        case ZYRDataType::BOOLEAN:
            if (nullable)
                statement.setNullableBoolean(n, name, getAttributeNullableBoolean(id));
            else
                statement.setBoolean(n, name, getAttributeBoolean(id));
            break;
        case ZYRDataType::STRING:
            statement.setString(n, name, nullable ? getAttributeNullableString(id) : Text(getAttributeString(id)));
            break;
        case ZYRDataType::BINARY:
            statement.setBinary(n, name,
                                nullable ? getAttributeNullableBinary(id)
                                         : std::optional<std::vector<uint8_t>>(getAttributeBinary(id)));
            break;
        case ZYRDataType::CHAR:
            if (!nullable) {
                statement.setChar(n, name, getAttributeChar(id));
            } else if (const auto c = getAttributeNullableChar(id); c && !c->empty()) {
                statement.setChar(n, name, (*c)[0]);
            } else {
                statement.setNull(n, name);
            }
            break;
#define ZYR_BIND_BOXED(Type, Code)                                                \
    case Code:                                                                    \
        if (nullable)                                                             \
            statement.setNullable##Type(n, name, getAttributeNullable##Type(id)); \
        else                                                                      \
            statement.set##Type(n, name, getAttribute##Type(id));                 \
        break;
            ZYR_BIND_BOXED(Byte, ZYRDataType::BYTE)
            ZYR_BIND_BOXED(Short, ZYRDataType::SHORT)
            ZYR_BIND_BOXED(Int, ZYRDataType::INT)
            ZYR_BIND_BOXED(Long, ZYRDataType::LONG)
            ZYR_BIND_BOXED(Float, ZYRDataType::FLOAT)
            ZYR_BIND_BOXED(Double, ZYRDataType::DOUBLE)
#undef ZYR_BIND_BOXED
#define ZYR_BIND_OPTIONAL(Type, Code)                                                                           \
    case Code:                                                                                                  \
        statement.set##Type(n, name,                                                                            \
                            nullable ? getAttributeNullable##Type(id) : std::optional(getAttribute##Type(id))); \
        break;
            ZYR_BIND_OPTIONAL(Integer, ZYRDataType::INTEGER)
            ZYR_BIND_OPTIONAL(Decimal, ZYRDataType::DECIMAL)
            ZYR_BIND_OPTIONAL(Date, ZYRDataType::DATE)
            ZYR_BIND_OPTIONAL(Time, ZYRDataType::TIME)
            ZYR_BIND_OPTIONAL(DateTime, ZYRDataType::DATE_TIME)
#undef ZYR_BIND_OPTIONAL
        default:
            throw ZYRPersistenceException(kErrUnbindable, std::nullopt);
    }
    return n;
}

// Keys.

void ZYRAbstractLocalEntity::generateKeys() {
    const auto delegate = getClassDelegate();
    for (const auto& attribute : attributesOf(*entityMetaData())) {
        const auto scheme = static_cast<KeyScheme>(attribute->generatedScheme());
        if (scheme != KeyScheme::ServerId && scheme != KeyScheme::LocalId && scheme != KeyScheme::Guid)
            continue;
        const auto value = getAttributeValue(*attribute);
        if (scheme == KeyScheme::Guid) {
            if (!value || platform::NullBox::isNull(value))
                setAttributeValue(platform::box(ZYRStringUtil::guid32()), *attribute);
            continue;
        }
        if (value && !platform::NullBox::isNull(value) && ZYRNumberUtil::getLong_n(value) != 0)
            continue;
        const auto dbDelegate = delegate ? delegate->dbDelegate() : nullptr;
        if (!dbDelegate)
            continue;
        const int64_t id = scheme == KeyScheme::ServerId ? dbDelegate->generateId() : dbDelegate->generateLocalId();
        setAttributeValue(platform::NumberBox::fromInt64(id), *attribute);
    }
}

std::shared_ptr<ZYRAbstractStructure> ZYRAbstractLocalEntity::compositeKeyObject(const ZYRObjectList& keys) {
    const auto delegate = std::dynamic_pointer_cast<ZYRLocalEntityDelegate>(getClassDelegate());
    auto key = delegate ? delegate->getKeyObject() : nullptr;
    if (!key)
        return nullptr;
    const auto& keyMetaData = key->classMetaData();
    if (!keyMetaData)
        throw ZYRPersistenceException(0, platform::format(u"the key class of %@ has no metadata", className()));
    for (int32_t i = 0; i < keys.size(); ++i) {
        const auto attribute = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(keys.item(i));
        key->setAttributeValue(getAttributeValue(*attribute),
                               *keyMetaData->getAttribute(attribute->name().value_or(u"")));
    }
    return key;
}

platform::ObjectPtr ZYRAbstractLocalEntity::i_pk() {
    generateKeys();
    const auto entity = entityMetaData();
    const auto& keys = entity->keyList();
    if (!keys || keys->size() == 0)
        return nullptr;
    if (keys->size() == 1)
        return getAttributeValue(*std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(keys->item(0)));
    if (auto key = compositeKeyObject(*keys))
        return key;
    // No key class: the values themselves, which every key lookup takes as well as a key object.
    auto values = ZYRObjectList::listWithCapacity(keys->size());
    for (int32_t i = 0; i < keys->size(); ++i)
        values->add(getAttributeValue(*std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(keys->item(i))));
    return values;
}

std::u16string ZYRAbstractLocalEntity::pkToString() {
    generateKeys();
    const auto entity = entityMetaData();
    const auto& keys = entity->keyList();
    if (!keys || keys->size() == 0)
        return u"";
    if (keys->size() == 1)
        return getAttributeValueToString(*std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(keys->item(0)))
            .value_or(u"null");
    if (const auto key = compositeKeyObject(*keys))
        return key->toString();
    std::u16string text = u"{";
    for (int32_t i = 0; i < keys->size(); ++i) {
        if (i > 0)
            text += u", ";
        text += getAttributeValueToString(*std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(keys->item(i)))
                    .value_or(u"null");
    }
    return text + u"}";
}

std::shared_ptr<ZYRAbstractLocalEntity> ZYRAbstractLocalEntity::cloneAll() {
    const auto delegate = getClassDelegate();
    auto copy = delegate ? std::dynamic_pointer_cast<ZYRAbstractLocalEntity>(delegate->newObject()) : nullptr;
    if (!copy)
        throw ZYRPersistenceException(0, platform::format(u"cloneAll: %@ makes no objects", className()));
    delegate->copyAll(*copy, *this);
    ZYRClassDelegate::copyFlags(*copy, *this);
    return copy;
}

// Reading a row.

void ZYRAbstractLocalEntity::bindNames(const std::shared_ptr<ZYRStringList>& names, ZYRResultSetWrapper& resultSet) {
    const auto& metadata = *classMetaData();
    if (!names || names->size() == 0) {
        bindAttributes(*metadata.attributes(), resultSet, true);
        return;
    }
    auto attributes = ZYRObjectList::listWithCapacity(names->size());
    for (int32_t i = 0; i < names->size(); ++i)
        attributes->add(metadata.getAttribute(names->item(i).value_or(u"")));
    bindAttributes(*attributes, resultSet, false);
}

void ZYRAbstractLocalEntity::bindAttributes(const ZYRObjectList& attributes, ZYRResultSetWrapper& resultSet,
                                            bool skipLazyLoad) {
    int32_t index = 0;
    for (int32_t i = 0; i < attributes.size(); ++i) {
        const auto attribute = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(attributes.item(i));
        if (!attribute || attribute->isBigAttribute() || (skipLazyLoad && attribute->isLazyLoad()))
            continue;
        if (!attribute->isPersistent())
            continue;
        ++index;
        bindAttributesFromResultSet(resultSet, *attribute, index);
    }
    setIsNew(false);
    setIsDirty(false);
    setIsDeleted(false);
}

void ZYRAbstractLocalEntity::bindAttributesFromResultSet(ZYRResultSetWrapper& resultSet,
                                                         const ZYRAttributeMetaDataRBS& attribute, int32_t index) {
    const int32_t id = attribute.ident();
    const std::u16string name = attribute.name().value_or(u"");
    const bool nullable = attribute.isNullable();
    switch (codeOf(attribute)) {
        case ZYRDataType::OBJECT:
        case ZYRDataType::LIST: {
            const auto text = resultSet.getNullableString(index, name);
            if (text)
                setAttributeJson(id, ZYRJsonReader::read(*text));
            else
                setAttributeObject(id, nullptr);
            return;
        }
        case ZYRDataType::BOOLEAN:
            if (nullable)
                setAttributeNullableBoolean(id, resultSet.getNullableBoolean(index, name));
            else
                setAttributeBoolean(id, resultSet.getBoolean(index, name));
            return;
        case ZYRDataType::STRING:
            if (nullable)
                setAttributeNullableString(id, resultSet.getNullableString(index, name));
            else
                setAttributeString(id, resultSet.getString(index, name).value_or(u""));
            return;
        case ZYRDataType::BINARY:
            if (nullable)
                setAttributeNullableBinary(id, resultSet.getBinary(index, name));
            else
                setAttributeBinary(id, resultSet.getBinary(index, name).value_or(std::vector<uint8_t>()));
            return;
        case ZYRDataType::CHAR:
            if (!nullable) {
                setAttributeChar(id, resultSet.getChar(index, name));
            } else if (resultSet.isNull(index, name)) {
                setAttributeNullableChar(id, std::nullopt);
            } else {
                setAttributeNullableChar(id, std::u16string(1, resultSet.getChar(index, name)));
            }
            return;
#define ZYR_READ_BOXED(Type, Code)                                                    \
    case Code:                                                                        \
        if (nullable)                                                                 \
            setAttributeNullable##Type(id, resultSet.getNullable##Type(index, name)); \
        else                                                                          \
            setAttribute##Type(id, resultSet.get##Type(index, name));                 \
        return;
            ZYR_READ_BOXED(Byte, ZYRDataType::BYTE)
            ZYR_READ_BOXED(Short, ZYRDataType::SHORT)
            ZYR_READ_BOXED(Int, ZYRDataType::INT)
            ZYR_READ_BOXED(Long, ZYRDataType::LONG)
            ZYR_READ_BOXED(Float, ZYRDataType::FLOAT)
            ZYR_READ_BOXED(Double, ZYRDataType::DOUBLE)
#undef ZYR_READ_BOXED
#define ZYR_READ_OPTIONAL(Type, Code, Zero)                  \
    case Code: {                                             \
        const auto value = resultSet.get##Type(index, name); \
        if (nullable)                                        \
            setAttributeNullable##Type(id, value);           \
        else                                                 \
            setAttribute##Type(id, value.value_or(Zero));    \
        return;                                              \
    }
            ZYR_READ_OPTIONAL(Integer, ZYRDataType::INTEGER, platform::Decimal())
            ZYR_READ_OPTIONAL(Decimal, ZYRDataType::DECIMAL, platform::Decimal())
            ZYR_READ_OPTIONAL(Date, ZYRDataType::DATE, platform::Date())
            ZYR_READ_OPTIONAL(Time, ZYRDataType::TIME, platform::Date())
            ZYR_READ_OPTIONAL(DateTime, ZYRDataType::DATE_TIME, platform::Date())
#undef ZYR_READ_OPTIONAL
        default:
            throw ZYRPersistenceException(kErrUnreadable, std::u16string(u"Unsupported type."));
    }
}

// Call trace.

std::shared_ptr<ZYRCFSCTraceRequest> ZYRAbstractLocalEntity::allocInitialTraceRequest(
    const std::u16string& functionName) {
    const int32_t level = ZYRCFSCTrace::getTraceLevel();
    if (level != kTracePlain && level != kTraceDetail)
        return nullptr;
    const auto entity = entityMetaData();
    const std::u16string key = keyToString();
    const auto now = platform::Date::now();
    if (level == kTraceDetail) {
        return ZYRCFSCTraceDetailRequest::initWithParams(cacheName(), functionName, key, entity->synchronizationGroup(),
                                                         now, std::nullopt, 0, std::nullopt, isNew(), false, false,
                                                         isDeleted(), false, std::nullopt, std::nullopt);
    }
    return ZYRCFSCTraceRequest::initWithParams(cacheName(), functionName, key, entity->synchronizationGroup(), now,
                                               std::nullopt, 0, std::nullopt);
}

void ZYRAbstractLocalEntity::finishTraceRequest(const std::shared_ptr<ZYRCFSCTraceRequest>& record,
                                                const std::u16string& context) {
    if (!record)
        return;
    // A created row may only now have its generated key.
    if (record->functionName() == u"create")
        record->setKey(keyToString());
    record->setEndTime(platform::Date::now());
    record->setContext(context);
    record->setCount(context == u"success" ? 1 : 0);
    ZYRCFSCTrace::log(record);
}

// Reloading.

void ZYRAbstractLocalEntity::refresh() {
    if (isNew())
        return;
    ZYRTransactionInterval interval(platform::format(u"[%@ refresh]", cacheName()), u"PersistenceRead");
    const auto delegate = std::dynamic_pointer_cast<ZYRLocalEntityDelegate>(getClassDelegate());
    if (!delegate)
        throw ZYRPersistenceException(0, platform::format(u"refresh: %@ has no entity delegate", className()));
    const auto stored = delegate->load(i_pk());
    delegate->copyAll(*this, *stored);
    ZYRClassDelegate::copyFlags(*this, *stored);
    setIsNew(false);
    setIsDirty(false);
    setIsDeleted(false);
}

void ZYRAbstractLocalEntity::refreshSelfOnly() {
    if (isNew())
        return;
    const auto delegate = std::dynamic_pointer_cast<ZYRLocalEntityDelegate>(getClassDelegate());
    if (!delegate)
        throw ZYRPersistenceException(0, platform::format(u"refresh: %@ has no entity delegate", className()));
    const auto stored = delegate->load(i_pk());
    delegate->copyAll(*this, *stored, true);
    ZYRClassDelegate::copyFlags(*this, *stored);
    setIsNew(false);
    setIsDirty(false);
    setIsDeleted(false);
}

std::shared_ptr<ZYRAbstractLocalEntity> ZYRAbstractROEntity::i_getDownloadState() {
    const auto& keys = entityMetaData()->keyList();
    if (!keys || keys->size() != 1) {
        throw ZYRPersistenceException(
            kErrNotSingleKey, std::u16string(u"findEntityWithKey(Object) only applicable for single-key Entity!"),
            ZYRBaseException::Arguments{std::make_shared<platform::StringBox>(u"findEntityWithKey(Object)")});
    }
    const auto delegate = std::dynamic_pointer_cast<ZYRLocalEntityDelegate>(getClassDelegate());
    if (!delegate)
        throw ZYRPersistenceException(0, platform::format(u"%@ has no entity delegate", className()));
    const auto key = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(keys->item(0));
    auto names = ZYRStringList::getInstance();
    names->add(key->name().value_or(u""));
    auto values = ZYRObjectList::getInstance();
    values->add(getAttributeValue(*key));
    const auto found = delegate->findEntities(names, values, ZYRLocalEntityDelegate::kStateDownload);
    if (!found || found->size() == 0)
        return nullptr;
    if (found->size() > 1)
        throw ZYRPersistenceException(kErrMultipleDownloadStates, std::u16string(u"Multiple download state found!"));
    return std::dynamic_pointer_cast<ZYRAbstractLocalEntity>(found->item(0));
}

// The entity operations.

void ZYRAbstractLocalEntity::save() {
    ZYRTransactionInterval interval(platform::format(u"[%@ save]", cacheName()), u"PersistenceWrite");
    beforeSave();
    if (isNew())
        create();
    else if (isDirty())
        update();
    cascadeSave();
}

void ZYRAbstractLocalEntity::create() {
    tracedFrame(RowOperation::Create);
}

void ZYRAbstractLocalEntity::update() {
    tracedFrame(RowOperation::Update);
}

void ZYRAbstractLocalEntity::delete_() {
    checkIsNew(u"delete");
    tracedFrame(RowOperation::Delete);
}

void ZYRAbstractLocalEntity::tracedFrame(RowOperation operation) {
    const char16_t* function = operation == RowOperation::Create   ? u"create"
                               : operation == RowOperation::Update ? u"update"
                                                                   : u"delete";
    ZYRTransactionInterval interval(platform::format(u"[%@ %@]", cacheName(), function), u"PersistenceWrite");
    const auto record = allocInitialTraceRequest(function);
    std::u16string context = u"success";
    try {
        if (operation == RowOperation::Create)
            createCore();
        else if (operation == RowOperation::Update)
            updateCore();
        else
            deleteCore();
    } catch (...) {
        // Any failure: the cleanup here runs, and the failure goes on as it came.
        const auto [name, reason] = platform::describeCurrentException();
        context = platform::format(u"fail in ZYRAbstractLocalEntity--%@: %@:%@", function, name, reason);
        ZYRCFSCTrace::logError(context);
        finishTraceRequest(record, context);
        throw;
    }
    finishTraceRequest(record, context);
}

void ZYRAbstractLocalEntity::createCore() {
    rowFrame(RowOperation::Create);
}

void ZYRAbstractLocalEntity::updateCore() {
    checkIsNew(u"update");
    rowFrame(RowOperation::Update);
}

void ZYRAbstractLocalEntity::deleteCore() {
    rowFrame(RowOperation::Delete);
    // A local entity's children go after it; a replicated entity handles its own.
    if (!entityMetaData()->tryGetAttribute(kPending))
        cascadeDelete();
}

void ZYRAbstractLocalEntity::rowFrame(RowOperation operation) {
    const char16_t* coreName = operation == RowOperation::Create   ? u"createCore"
                               : operation == RowOperation::Update ? u"updateCore"
                                                                   : u"deleteCore";
    const auto delegate = getClassDelegate();
    const auto database = delegate ? delegate->database() : nullptr;
    if (!database)
        throw ZYRPersistenceException(0, platform::format(u"%@: %@ has no package database", coreName, className()));
    if (operation != RowOperation::Delete)
        checkTextsFit();
    const auto lock = database->dblock();
    const auto profile = database->connectionProfile();
    try {
        // Released last, after the statement, the transaction and the connection.
        ZYRLockGuard hold(*lock, ZYRLockGuard::Mode::Write);
        persistence_frames::WriteFrame frame(*database);
        std::u16string sql;
        StatementType type = StatementType::Insert;
        if (operation == RowOperation::Create) {
            generateKeys();
            sql = getCreateSQL();
        } else if (operation == RowOperation::Update) {
            sql = getUpdateSQL();
            type = StatementType::Update;
        } else {
            sql = getDeleteSQL();
            type = StatementType::Delete;
        }
        auto& statement = frame.prepare(sql);
        bindCUD(statement, type);
        if (operation == RowOperation::Create)
            statement.executeInsert();
        else if (operation == RowOperation::Update)
            statement.executeUpdate(true);
        else
            statement.executeDelete(false);
        frame.commit();
        setIsNew(false);
        setIsDirty(false);
        setIsDeleted(operation == RowOperation::Delete);
    } catch (const ZYRPersistenceException& error) {
        const std::u16string message = messageOf(error);
        ZYRCFSCTrace::logError(platform::format(u"ZYRPersistenceException from %@: -- %@", coreName, message));
        ZYRSqlTraceErrorAndThrow(profile, std::current_exception(), u"exception is in %@: %@", coreName, message);
    }
}

}  // namespace objectlayer
