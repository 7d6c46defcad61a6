#include "objectlayer/persistence/ZYRGeneratedClass.h"

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRPersonalizationSource.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/persistence/ZYREntityDelegate.h"
#include "objectlayer/persistence/ZYRGeneratedEntity.h"
#include "objectlayer/persistence/ZYRLocalEntityDelegate.h"
#include "objectlayer/query/ZYRQueryResultSet.h"
#include "objectlayer/query/metadata/ZYRClassMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRMetaDataBuilder.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/trace/ZYRCFSCTraceRequest.h"
#include "objectlayer/util/ZYRDataType.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Format.h"

namespace objectlayer {

void ZYRGeneratedPackage::bind(const std::shared_ptr<ZYRAbstractDBRBS>& database) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (database_.lock() == database)
        return;
    database_ = database;
    ++generation_;
}

std::shared_ptr<ZYRAbstractDBRBS> ZYRGeneratedPackage::database() const {
    std::shared_ptr<ZYRAbstractDBRBS> database;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        database = database_.lock();
    }
    if (!database) {
        throw ZYRPersistenceException(kErrNoPackage,
                                      platform::format(u"no package database is bound for %@", std::u16string(name_)));
    }
    return database;
}

uint64_t ZYRGeneratedPackage::generation() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return generation_;
}

namespace generated {

namespace {

// Trace levels of the finders' records.
constexpr int32_t kTracePlain = 1;
constexpr int32_t kTraceDetail = 2;

std::shared_ptr<ZYRClassDelegate> newDelegate(const ZYRGeneratedClass& info,
                                              const std::shared_ptr<ZYRDatabaseDelegate>& dbDelegate,
                                              const std::shared_ptr<ZYRAbstractDBRBS>& database) {
    std::u16string name(info.className);
    const ZYRClassReference* klass = info.descriptor->klass;
    auto record = metaData(info);
    switch (info.descriptor->kind) {
        case ZYRMetaDataKind::ReplicatedEntity:
        case ZYRMetaDataKind::PullQueryEntity:
            return ZYREntityDelegate::delegateWithName(std::move(name), klass, record, dbDelegate, database);
        case ZYRMetaDataKind::LocalEntity:
            return ZYRLocalEntityDelegate::delegateWithName(std::move(name), klass, record, dbDelegate, database);
        case ZYRMetaDataKind::SynchronizationParameters:
            return ZYRSyncParamEntityDelegate::delegateWithName(std::move(name), klass, record, dbDelegate, database);
        case ZYRMetaDataKind::Structure:
            break;
    }
    return ZYRClassDelegate::delegateWithName(std::move(name), klass, record, dbDelegate, database);
}

// The delegate of the state when it was made for the current binding, else nullptr; the caller holds the mutex.
std::shared_ptr<ZYRClassDelegate> current(ZYRGeneratedState& state, uint64_t generation) {
    return state.delegate && state.generation == generation ? state.delegate : nullptr;
}

// The class's delegate as the kind the operation needs.
template <typename T>
std::shared_ptr<T> delegateAs(const ZYRGeneratedClass& info, const char16_t* kind) {
    auto found = std::dynamic_pointer_cast<T>(delegate(info));
    if (!found) {
        throw ZYRPersistenceException(
            ZYRGeneratedPackage::kErrNoPackage,
            platform::format(u"%@ has no %@", std::u16string(info.className), std::u16string(kind)));
    }
    return found;
}

std::shared_ptr<ZYRLocalEntityDelegate> entityDelegate(const ZYRGeneratedClass& info) {
    return delegateAs<ZYRLocalEntityDelegate>(info, u"entity delegate");
}

std::shared_ptr<ZYREntityDelegate> replicatedDelegate(const ZYRGeneratedClass& info) {
    return delegateAs<ZYREntityDelegate>(info, u"replicated delegate");
}

std::shared_ptr<ZYRObjectList> listOf(std::span<const platform::ObjectPtr> values) {
    auto list = ZYRObjectList::getInstance();
    for (const auto& value : values)
        list->add(value);
    return list;
}

std::shared_ptr<ZYRObjectList> typesOf(const ZYRGeneratedQuery& query) {
    auto list = ZYRObjectList::getInstance();
    for (const auto name : query.parameterTypes)
        list->add(ZYRDataType::forName(name));
    return list;
}

std::shared_ptr<ZYRCFSCTraceRequest> traceRequest(const ZYRGeneratedClass& info, std::u16string_view function,
                                                  int32_t skip, int32_t take, const std::u16string& sql,
                                                  std::span<const platform::ObjectPtr> values) {
    const int32_t level = ZYRCFSCTrace::getTraceLevel();
    if (level != kTracePlain && level != kTraceDetail)
        return nullptr;
    const std::u16string text = traceValues(values, skip, take);
    const auto now = platform::Date::now();
    if (level == kTracePlain) {
        return ZYRCFSCTraceRequest::initWithParams(std::u16string(info.className), std::u16string(function),
                                                   std::nullopt, std::nullopt, now, std::nullopt, 0, text);
    }
    return ZYRCFSCTraceDetailRequest::initWithParams(std::u16string(info.className), std::u16string(function),
                                                     std::nullopt, std::nullopt, now, std::nullopt, 0, std::nullopt,
                                                     false, false, false, false, false, sql, text);
}

void finishTrace(const std::shared_ptr<ZYRCFSCTraceRequest>& record, int64_t count) {
    if (!record)
        return;
    record->setEndTime(platform::Date::now());
    record->setCount(count);
    ZYRCFSCTrace::log(record);
}

template <typename T>
std::shared_ptr<T> newObjectOf(const ZYRGeneratedClass& info) {
    return std::dynamic_pointer_cast<T>(info.descriptor->klass->instantiate());
}

}  // namespace

std::shared_ptr<ZYRClassMetaDataRBS> metaData(const ZYRGeneratedClass& info) {
    ZYRGeneratedState& state = info.state();
    std::call_once(state.metadataOnce, [&] { state.metadata = ZYRMetaDataBuilder::build(*info.descriptor); });
    return state.metadata;
}

std::shared_ptr<ZYRClassDelegate> delegate(const ZYRGeneratedClass& info) {
    ZYRGeneratedState& state = info.state();
    ZYRGeneratedPackage& package = info.package();
    {
        std::lock_guard<std::mutex> lock(state.delegateMutex);
        if (auto found = current(state, package.generation()))
            return found;
    }
    // Building the package's delegate makes every class delegate of the package, this one among them.
    const auto database = package.database();
    const auto dbDelegate = database->delegate();
    std::lock_guard<std::mutex> lock(state.delegateMutex);
    if (auto found = current(state, package.generation()))
        return found;
    state.delegate = newDelegate(info, dbDelegate, database);
    state.generation = package.generation();
    return state.delegate;
}

std::shared_ptr<ZYRClassDelegate> makeDelegate(const ZYRGeneratedClass& info,
                                               const std::shared_ptr<ZYRDatabaseDelegate>& dbDelegate,
                                               const std::shared_ptr<ZYRAbstractDBRBS>& database) {
    ZYRGeneratedState& state = info.state();
    std::lock_guard<std::mutex> lock(state.delegateMutex);
    state.delegate = newDelegate(info, dbDelegate, database);
    state.generation = info.package().generation();
    return state.delegate;
}

void initObject(const ZYRGeneratedClass& info, ZYRAbstractStructure& object) {
    object.setClassMetaData(metaData(info));
    object.setClassDelegate(delegate(info));
}

platform::ObjectPtr personalizationValue(const ZYRGeneratedClass& info, std::u16string_view key) {
    if (key.empty())
        return nullptr;
    const auto parameters = info.package().database()->delegate()->personalizationParameters();
    return parameters ? parameters->getValue(std::u16string(key)) : nullptr;
}

std::u16string traceValues(std::span<const platform::ObjectPtr> values, int32_t skip, int32_t take) {
    std::u16string text;
    for (const auto& value : values)
        text += platform::format(u"%@;", ZYRStringUtil::toString_object(value));
    if (skip >= 0)
        text += platform::format(u"skip=%d;", skip);
    if (take >= 0)
        text += platform::format(u"take=%d", take);
    return text;
}

ObjectListPtr findList(const ZYRGeneratedClass& info, const ZYRGeneratedQuery& query,
                       std::span<const platform::ObjectPtr> values, int32_t skip, int32_t take) {
    const std::u16string sql = platform::format(u"select %@", std::u16string(query.text));
    const auto delegate = entityDelegate(info);
    const auto record = traceRequest(info, query.name, skip, take, sql, values);
    auto list = delegate->findWithSQL(sql, typesOf(query), listOf(values), ZYRStringList::getInstance(), skip, take);
    finishTrace(record, list ? list->size() : 0);
    return list;
}

std::shared_ptr<ZYRQueryResultSet> findResultSet(const ZYRGeneratedClass& info, const ZYRGeneratedQuery& query,
                                                 std::span<const platform::ObjectPtr> values, int32_t skip,
                                                 int32_t take) {
    const std::u16string sql = platform::format(u"select %@", std::u16string(query.text));
    auto names = ZYRStringList::getInstance();
    auto types = ZYRObjectList::getInstance();
    for (const ZYRGeneratedResultColumn& column : query.resultColumns) {
        names->add(std::u16string(column.name));
        types->add(ZYRDataType::forName(column.type));
    }
    const auto delegate = entityDelegate(info);
    const auto record = traceRequest(info, query.name, skip, take, sql, values);
    auto rows = delegate->findWithSQL(sql, typesOf(query), listOf(values), names, types, skip, take);
    finishTrace(record, rows ? rows->size() : 0);
    return rows;
}

std::shared_ptr<ZYRAbstractLocalEntity> findSingle(const ZYRGeneratedClass& info, const ZYRGeneratedQuery& query,
                                                   std::span<const platform::ObjectPtr> values) {
    const std::u16string sql(query.text);
    const auto delegate = entityDelegate(info);
    const auto record = traceRequest(info, query.name, -1, -1, sql, values);
    const auto list = delegate->findWithSQL(sql, typesOf(query), listOf(values), ZYRStringList::getInstance());
    finishTrace(record, list ? list->size() : 0);
    if (!list || list->size() == 0)
        return nullptr;
    return std::dynamic_pointer_cast<ZYRAbstractLocalEntity>(list->item(0));
}

ObjectListPtr findAll(const ZYRGeneratedClass& info, int32_t skip, int32_t take) {
    const ZYRGeneratedQuery query{.name = u"findAll", .text = info.findAllText};
    return findList(info, query, {}, skip, take);
}

std::shared_ptr<ZYRAbstractLocalEntity> find(const ZYRGeneratedClass& info, const platform::ObjectPtr& key) {
    auto keys = ZYRObjectList::getInstance();
    keys->add(key);
    return findWithKeys(info, keys, ZYRStringUtil::toString_object(key));
}

std::shared_ptr<ZYRAbstractLocalEntity> findWithKeyObject(const ZYRGeneratedClass& info,
                                                          const std::shared_ptr<ZYRAbstractStructure>& key) {
    return findWithKeys(info, ZYRLocalEntityDelegate::fromKey(key), ZYRStringUtil::toString_object(key));
}

std::shared_ptr<ZYRAbstractLocalEntity> findWithKeys(const ZYRGeneratedClass& info, const ObjectListPtr& keys,
                                                     const std::optional<std::u16string>& keyText) {
    const auto delegate = entityDelegate(info);
    std::shared_ptr<ZYRCFSCTraceRequest> record;
    if (ZYRCFSCTrace::isEnabled()) {
        const auto entity = delegate->entityMetaData();
        record = ZYRCFSCTraceRequest::initWithParams(std::u16string(info.className), u"find", std::nullopt,
                                                     entity->synchronizationGroup(), platform::Date::now(),
                                                     std::nullopt, 0, keyText);
    }
    std::shared_ptr<ZYRAbstractLocalEntity> found;
    try {
        found = delegate->findEntityWithKeys(keys);
    } catch (const platform::Exception& error) {
        ZYRCFSCTrace::logError(platform::format(u"fail in %@--find: %@:%@", std::u16string(info.className),
                                                error.name(), error.reason().value_or(u"")));
        if (record) {
            record->setEndTime(platform::Date::now());
            ZYRCFSCTrace::log(record);
        }
        throw;
    }
    finishTrace(record, 1);
    return found;
}

std::shared_ptr<ZYRAbstractLocalEntity> load(const ZYRGeneratedClass& info, const platform::ObjectPtr& key) {
    return entityDelegate(info)->load(key);
}

ObjectListPtr findWithQuery(const ZYRGeneratedClass& info, const std::shared_ptr<ZYRQuery>& query) {
    return entityDelegate(info)->findWithQuery(query);
}

int32_t getSize(const ZYRGeneratedClass& info, const std::shared_ptr<ZYRQuery>& query) {
    return entityDelegate(info)->getSize(query);
}

ObjectListPtr getPendingObjects(const ZYRGeneratedClass& info) {
    return replicatedDelegate(info)->getPendingObjects();
}

ObjectListPtr getPendingObjects(const ZYRGeneratedClass& info, int32_t skip, int32_t take) {
    return replicatedDelegate(info)->getPendingObjects(skip, take);
}

void submitPendingOperations(const ZYRGeneratedClass& info) {
    replicatedDelegate(info)->submitPendingOperations();
}

void cancelPendingOperations(const ZYRGeneratedClass& info) {
    replicatedDelegate(info)->cancelPendingOperations();
}

std::shared_ptr<ZYRCallbackHandler> callbackHandler(const ZYRGeneratedClass& info) {
    return replicatedDelegate(info)->callbackHandler();
}

void registerCallbackHandler(const ZYRGeneratedClass& info, std::shared_ptr<ZYRCallbackHandler> handler) {
    replicatedDelegate(info)->registerCallbackHandler(std::move(handler));
}

ObjectListPtr fromJSONList(const ZYRGeneratedClass& info, const std::shared_ptr<ZYRJsonArray>& array) {
    return delegate(info)->fromJsonArray(array);
}

std::shared_ptr<ZYRJsonArray> toJSONList(const ZYRGeneratedClass& info, const ObjectListPtr& list) {
    // A generated class answers an array for no list too: the callers put it into a message as it is. An operation
    // record that keeps a nil list as null decides so itself before it asks for the array.
    if (!list)
        return ZYRJsonArray::getInstance();
    return delegate(info)->toJsonArray(list);
}

std::shared_ptr<ZYRAbstractLocalEntity> findSub(const ZYRGeneratedClass& pullQuery,
                                                const std::optional<std::u16string>& user,
                                                const std::optional<std::u16string>& value) {
    static constexpr std::u16string_view kTypes[] = {u"string?", u"string?", u"string?"};
    const ZYRGeneratedQuery query{
        .name = u"findSub", .text = pullQuery.findSubText, .parameterTypes = kTypes, .single = true};
    const platform::ObjectPtr values[] = {boxValue(user), boxValue(value), boxValue(value)};
    return findSingle(pullQuery, query, values);
}

ObjectListPtr getSubscriptions(const ZYRGeneratedClass& root) {
    const ZYRGeneratedClass& pullQuery = *root.pullQuery;
    const auto rows = findAll(pullQuery, 0, kGeneratedTakeAll);
    auto subscriptions = ZYRObjectList::getInstance();
    for (int32_t i = 0; rows && i < rows->size(); ++i) {
        const auto row = std::dynamic_pointer_cast<ZYRAbstractStructure>(rows->item(i));
        auto subscription = newObjectOf<ZYRGeneratedStructure>(*root.subscription);
        subscription->setSubscriptionParameter(row->getAttributeNullableString(pullQuery.parameterId));
        subscriptions->add(subscription);
    }
    return subscriptions;
}

namespace {

std::optional<std::u16string> parameterOf(const ZYRGeneratedClass& root,
                                          const std::shared_ptr<platform::Object>& subscription) {
    const auto structure = std::dynamic_pointer_cast<ZYRGeneratedStructure>(subscription);
    if (!structure || &structure->info() != root.subscription) {
        throw ZYRPersistenceException(ZYRGeneratedPackage::kErrNoPackage,
                                      platform::format(u"not a subscription of %@", std::u16string(root.className)));
    }
    return structure->subscriptionParameter();
}

}  // namespace

void addSubscription(const ZYRGeneratedClass& root, const std::shared_ptr<platform::Object>& subscription) {
    const ZYRGeneratedClass& pullQuery = *root.pullQuery;
    const std::u16string user = pullQuery.package().database()->getSyncUsername();
    const auto value = parameterOf(root, subscription);
    if (findSub(pullQuery, user, value))
        return;
    auto row = newObjectOf<ZYRGeneratedPullQuery>(pullQuery);
    row->setAttributeNullableString(pullQuery.userNameId, user);
    row->setAttributeNullableString(pullQuery.parameterId, value);
    row->save();
}

void removeSubscription(const ZYRGeneratedClass& root, const std::shared_ptr<platform::Object>& subscription) {
    const ZYRGeneratedClass& pullQuery = *root.pullQuery;
    const std::u16string user = pullQuery.package().database()->getSyncUsername();
    if (const auto row = findSub(pullQuery, user, parameterOf(root, subscription)))
        row->delete_();
}

std::shared_ptr<ZYRAbstractLocalEntity> getSynchronizationParameters(const ZYRGeneratedClass& root) {
    const auto dbDelegate = root.package().database()->delegate();
    const auto found = std::dynamic_pointer_cast<ZYRSyncParamEntityDelegate>(
        dbDelegate->getDelegate(root.synchronizationParametersName));
    if (!found) {
        throw ZYRPersistenceException(
            ZYRGeneratedPackage::kErrNoPackage,
            platform::format(u"no delegate %@", std::u16string(root.synchronizationParametersName)));
    }
    return found->getSynchronizationParameters();
}

}  // namespace generated

}  // namespace objectlayer
