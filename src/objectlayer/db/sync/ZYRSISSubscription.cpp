#include "objectlayer/db/sync/ZYRSISSubscription.h"

#include <mutex>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRCallbackHandler.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRDatabaseShared.h"
#include "objectlayer/db/ZYRPackageGuards.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/db/sync/ZYRSynchronizationGroup.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/trace/ZYRSqlTrace.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Format.h"

namespace objectlayer {

namespace {

using package_guards::Closer;
using package_guards::PooledConnection;
using package_guards::WriteTransaction;

using db_shared::kDefaultAppname;
constexpr std::u16string_view kDefaultProtocol = u"TCN";
constexpr char16_t kOpCreate = u'C';
constexpr char16_t kOpUpdate = u'U';
constexpr char16_t kOpDelete = u'D';
constexpr char16_t kOpNone = u'N';

constexpr const char16_t* kFindSql =
    u"select \"device_id\",\"user_name\",\"h\",\"i\",\"admin_lock\",\"l\",\"m\",\"n\",\"domain\",\"pkg\","
    u"\"sync_group\",\"cid\" from zyr_sis_subscription where \"domain\"=? and \"pkg\"=? and \"sync_group\"=? and "
    u"\"cid\"=?";
constexpr const char16_t* kFindAllSql =
    u"SELECT ss.\"device_id\",ss.\"user_name\",ss.\"h\",ss.\"i\",ss.\"admin_lock\",ss.\"l\",ss.\"m\",ss.\"n\","
    u"ss.\"domain\",ss.\"pkg\",ss.\"sync_group\",ss.\"cid\" FROM \"zyr_sis_subscription\" ss";
constexpr const char16_t* kInsertSql =
    u"insert zyr_sis_subscription (\"device_id\",\"user_name\",\"h\",\"i\",\"admin_lock\",\"l\",\"m\",\"n\","
    u"\"domain\",\"pkg\",\"sync_group\",\"cid\") values (?,?,?,?,?,?,?,?,?,?,?,?)";
constexpr const char16_t* kUpdateSql =
    u"update zyr_sis_subscription set \"device_id\"=?,\"user_name\"=?,\"h\"=?,\"i\"=?,\"admin_lock\"=?,\"l\"=?,"
    u"\"m\"=?,\"n\"=? where \"domain\"=? and \"pkg\"=? and \"sync_group\"=? and \"cid\"=?";
constexpr const char16_t* kDeleteSql =
    u"delete zyr_sis_subscription where \"domain\"=? and \"pkg\"=? and \"sync_group\"=? and \"cid\"=?";

// find() runs one at a time (taken inside the package's read lock, so a writer that reads never waits on it
// while holding the lock a reader needs).
std::mutex& findMutex() {
    static std::mutex mutex;
    return mutex;
}

std::mutex& handlerMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<ZYRCallbackHandler>& sharedHandler() {
    static std::shared_ptr<ZYRCallbackHandler> handler;
    return handler;
}

// Traces a persistence failure of the operation and raises it again; other failures pass untouched.
[[noreturn]] void traceAndRethrow(const ZYRDatabaseDelegate& delegate, const char16_t* operation) {
    try {
        throw;
    } catch (const ZYRPersistenceException& error) {
        const auto text = platform::format(u"ZYRPersistenceException from %@: -- %@", std::u16string_view(operation),
                                           error.message().value_or(u""));
        ZYRCFSCTrace::logError(text);
        ZYRSqlTrace::throwableError(delegate.getConnectionProfile(), u"%@", text);
        throw;
    }
}

void bindKey(ZYRStatementWrapper& statement, int32_t first, const std::u16string& domain,
             const std::u16string& package, const std::u16string& syncGroup, const std::u16string& clientId) {
    statement.setString(first, u"domain", domain);
    statement.setString(first + 1, u"package", package);
    statement.setString(first + 2, u"syncGroup", syncGroup);
    statement.setString(first + 3, u"clientId", clientId);
}

}  // namespace

std::shared_ptr<ZYRJsonObject> ZYRSISSubscriptionKey::toJSON(const std::shared_ptr<ZYRSISSubscriptionKey>& key) {
    if (!key)
        return nullptr;
    auto json = ZYRJsonObject::getInstance();
    json->setString(u"domain", key->domain);
    json->setString(u"package", key->package);
    json->setString(u"syncGroup", key->syncGroup);
    json->setString(u"clientId", key->clientId);
    return json;
}

ZYRSISSubscription::ZYRSISSubscription()
    : appname_(kDefaultAppname), protocol_(kDefaultProtocol), isNew_(true), isDirty_(true) {}

ZYRSISSubscription::Ptr ZYRSISSubscription::getInstanceWithDBDelegate(std::shared_ptr<ZYRDatabaseDelegate> delegate) {
    auto subscription = getInstance();
    subscription->setDbDelegate(std::move(delegate));
    return subscription;
}

#define ZYR_SIS_SETTER(Name, field, Type)       \
    void ZYRSISSubscription::set##Name(Type value) { \
        if (field == value)                          \
            return;                                  \
        field = std::move(value);                    \
        isDirty_ = true;                             \
    }
ZYR_SIS_SETTER(DeviceId, deviceId_, std::u16string)
ZYR_SIS_SETTER(Username, username_, std::u16string)
ZYR_SIS_SETTER(Appname, appname_, std::u16string)
ZYR_SIS_SETTER(Enable, enable_, bool)
ZYR_SIS_SETTER(AdminLock, adminLock_, bool)
ZYR_SIS_SETTER(Interval, interval_, int32_t)
ZYR_SIS_SETTER(Protocol, protocol_, std::u16string)
ZYR_SIS_SETTER(Address, address_, Text)
ZYR_SIS_SETTER(Domain, domain_, std::u16string)
ZYR_SIS_SETTER(Package, package_, std::u16string)
ZYR_SIS_SETTER(SyncGroup, syncGroup_, std::u16string)
ZYR_SIS_SETTER(ClientId, clientId_, std::u16string)
#undef ZYR_SIS_SETTER

std::shared_ptr<ZYRDatabaseDelegate> ZYRSISSubscription::requireDelegate() const {
    if (!dbDelegate_)
        throw ZYRPersistenceException(0, std::u16string(u"subscription without a package database"));
    return dbDelegate_;
}

ZYRSISSubscription::Ptr ZYRSISSubscription::find(const ZYRSISSubscriptionKey& key) {
    const auto delegate = requireDelegate();
    try {
        const auto db = delegate->database();
        ZYRLockGuard lock(*db->dblock(), ZYRLockGuard::Mode::Read);
        std::lock_guard<std::mutex> one(findMutex());
        PooledConnection connection(db->getConnectionWrapper());
        Closer<ZYRStatementWrapper> statement(connection->prepareStatement(kFindSql));
        bindKey(*statement.operator->(), 1, key.domain, key.package, key.syncGroup, key.clientId);
        Closer<ZYRResultSetWrapper> rows(statement->executeQuery());
        Ptr found;
        while (rows->next()) {
            found = getInstanceWithDBDelegate(delegate);
            found->bind(*rows.operator->());
        }
        return found;
    } catch (...) {
        // Not swallowed: the failure is traced and raised again as this operation's.
        traceAndRethrow(*delegate, u"find_internal");
    }
}

ZYRSISSubscription::Ptr ZYRSISSubscription::load(const ZYRSISSubscriptionKey& key) {
    auto found = find(key);
    if (!found)
        throw ZYRObjectNotFoundException(kErrNotFound,
                                         std::u16string(u"-load: in ZYRSISSubscription: entity not found in database"));
    return found;
}

std::shared_ptr<ZYRObjectList> ZYRSISSubscription::findAll() {
    return findAll(0, 2147483647);
}

std::shared_ptr<ZYRObjectList> ZYRSISSubscription::findAll(int32_t skip, int32_t take) {
    const auto delegate = requireDelegate();
    try {
        const auto db = delegate->database();
        ZYRLockGuard lock(*db->dblock(), ZYRLockGuard::Mode::Read);
        PooledConnection connection(db->getConnectionWrapper());
        Closer<ZYRStatementWrapper> statement(connection->prepareQuery(kFindAllSql, skip, take, true));
        Closer<ZYRResultSetWrapper> rows(statement->executeQuery());
        auto list = ZYRObjectList::getInstance();
        while (rows->next()) {
            auto subscription = getInstanceWithDBDelegate(delegate);
            subscription->bind(*rows.operator->());
            list->add(subscription);
        }
        return list;
    } catch (...) {
        // Not swallowed: the failure is traced and raised again as this operation's.
        traceAndRethrow(*delegate, u"findAll");
    }
}

void ZYRSISSubscription::save() {
    if (isNew_)
        create();
    else if (isDirty_)
        update();
}

void ZYRSISSubscription::create() {
    write(Write::Insert, u"create");
    isNew_ = false;
    isDirty_ = false;
    isDeleted_ = false;
}

void ZYRSISSubscription::update() {
    write(Write::Update, u"update");
    isNew_ = false;
    isDirty_ = false;
    isDeleted_ = false;
}

void ZYRSISSubscription::delete_() {
    write(Write::Delete, u"delete");
    isNew_ = false;
    isDeleted_ = true;
}

void ZYRSISSubscription::write(Write kind, const char16_t* operation) {
    const auto delegate = requireDelegate();
    try {
        const auto db = delegate->database();
        WriteTransaction work(db->dblock(), db->getConnectionWrapper());
        {
            Closer<ZYRStatementWrapper> statement(work.connection().prepareStatement(
                kind == Write::Insert ? kInsertSql : kind == Write::Update ? kUpdateSql : kDeleteSql));
            ZYRStatementWrapper& s = *statement.operator->();
            if (kind == Write::Delete) {
                bindKey(s, 1, domain_, package_, syncGroup_, clientId_);
                s.executeDelete(false);
            } else {
                s.setString(1, u"deviceId", deviceId_);
                s.setString(2, u"username", username_);
                s.setString(3, u"appname", appname_);
                s.setBoolean(4, u"enable", enable_);
                s.setBoolean(5, u"adminLock", adminLock_);
                s.setInt(6, u"interval", interval_);
                s.setString(7, u"protocol", protocol_);
                s.setString(8, u"address", address_);
                bindKey(s, 9, domain_, package_, syncGroup_, clientId_);
                if (kind == Write::Insert)
                    s.executeInsert();
                else
                    s.executeUpdate(true);
            }
        }
        work.commit();
    } catch (...) {
        // Not swallowed: the failure is traced and raised again as this operation's.
        traceAndRethrow(*delegate, operation);
    }
}

void ZYRSISSubscription::refresh() {
    if (isNew_)
        return;
    const auto stored = load(*_pk());
    copyAll(*stored);
    isNew_ = false;
    isDirty_ = false;
}

ZYRSISSubscription::Ptr ZYRSISSubscription::merge(const ZYRSISSubscription& other) {
    auto target = find(*other._pk());
    if (!target)
        target = getInstanceWithDBDelegate(dbDelegate_);
    target->copyAll(other);
    target->save();
    return target;
}

void ZYRSISSubscription::copyAll(const ZYRSISSubscription& other) {
    isNew_ = other.isNew_;
    setDeviceId(other.deviceId_);
    setUsername(other.username_);
    setAppname(other.appname_);
    setEnable(other.enable_);
    setAdminLock(other.adminLock_);
    setInterval(other.interval_);
    setProtocol(other.protocol_);
    setAddress(other.address_);
    setDomain(other.domain_);
    setPackage(other.package_);
    setSyncGroup(other.syncGroup_);
    setClientId(other.clientId_);
}

std::shared_ptr<ZYRSISSubscriptionKey> ZYRSISSubscription::_pk() const {
    auto key = ZYRSISSubscriptionKey::getInstance();
    key->domain = domain_;
    key->package = package_;
    key->syncGroup = syncGroup_;
    key->clientId = clientId_;
    return key;
}

std::u16string ZYRSISSubscription::keyToString() const {
    return ZYRSISSubscriptionKey::toJSON(_pk())->toString();
}

void ZYRSISSubscription::bind(ZYRResultSetWrapper& rows) {
    setDeviceId(rows.getString(1, u"device_id").value_or(u""));
    setUsername(rows.getString(2, u"user_name").value_or(u""));
    setAppname(rows.getString(3, u"h").value_or(u""));
    setEnable(rows.getBoolean(4, u"i"));
    setAdminLock(rows.getBoolean(5, u"admin_lock"));
    setInterval(rows.getInt(6, u"l"));
    setProtocol(rows.getString(7, u"m").value_or(u""));
    setAddress(rows.getNullableString(8, u"n"));
    setDomain(rows.getString(9, u"domain").value_or(u""));
    setPackage(rows.getString(10, u"pkg").value_or(u""));
    setSyncGroup(rows.getString(11, u"sync_group").value_or(u""));
    setClientId(rows.getString(12, u"cid").value_or(u""));
    isNew_ = false;
    isDirty_ = false;
    isDeleted_ = false;
}

std::shared_ptr<ZYRSynchronizationGroup> ZYRSISSubscription::getSynchronizationGroup() const {
    return requireDelegate()->getSynchronizationGroup(ZYRDatabaseDelegate::kUnsubscribeGroup);
}

void ZYRSISSubscription::registerCallbackHandler(std::shared_ptr<ZYRCallbackHandler> handler) {
    std::lock_guard<std::mutex> hold(handlerMutex());
    sharedHandler() = std::move(handler);
}

std::shared_ptr<ZYRCallbackHandler> ZYRSISSubscription::callbackHandler() {
    std::lock_guard<std::mutex> hold(handlerMutex());
    if (!sharedHandler())
        sharedHandler() = ZYRDefaultCallbackHandler::getInstance();
    return sharedHandler();
}

std::shared_ptr<ZYRJsonObject> ZYRSISSubscription::toJSON() const {
    auto json = ZYRJsonObject::getInstance();
    json->setChar(u"_op", isNew_ ? kOpCreate : isDirty_ ? kOpUpdate : isDeleted_ ? kOpDelete : kOpNone);
    json->setString(u"domain", domain_);
    json->setString(u"package", package_);
    json->setString(u"syncGroup", syncGroup_);
    json->setString(u"clientId", clientId_);
    json->setString(u"deviceId", deviceId_);
    json->setString(u"username", username_);
    json->setString(u"appname", appname_);
    json->setBoolean(u"enable", enable_);
    json->setBoolean(u"adminLock", adminLock_);
    json->setInt(u"interval", interval_);
    json->setString(u"protocol", protocol_);
    json->setNullableString(u"address", address_);
    return json;
}

void ZYRSISSubscription::fromJSON(const ZYRJsonObject& json) {
    const auto text = [&](std::u16string_view name, void (ZYRSISSubscription::*set)(std::u16string)) {
        if (json.containsKey(name))
            (this->*set)(json.getString(name));
    };
    text(u"deviceId", &ZYRSISSubscription::setDeviceId);
    text(u"username", &ZYRSISSubscription::setUsername);
    text(u"appname", &ZYRSISSubscription::setAppname);
    if (json.containsKey(u"enable"))
        setEnable(json.getBoolean(u"enable"));
    if (json.containsKey(u"adminLock"))
        setAdminLock(json.getBoolean(u"adminLock"));
    if (json.containsKey(u"interval"))
        setInterval(json.getInt(u"interval"));
    text(u"protocol", &ZYRSISSubscription::setProtocol);
    if (json.containsKey(u"address"))
        setAddress(json.getNullableString(u"address"));
    text(u"domain", &ZYRSISSubscription::setDomain);
    text(u"package", &ZYRSISSubscription::setPackage);
    text(u"syncGroup", &ZYRSISSubscription::setSyncGroup);
    text(u"clientId", &ZYRSISSubscription::setClientId);
    if (json.containsKey(u"_op")) {
        const auto op = json.getNullableChar(u"_op");
        const char16_t code = op && !op->empty() ? (*op)[0] : kOpNone;
        isNew_ = code == kOpCreate;
        isDirty_ = code == kOpUpdate;
        isDeleted_ = code == kOpDelete;
    } else {
        isNew_ = true;
        isDirty_ = false;
        isDeleted_ = false;
    }
}

std::shared_ptr<ZYRJsonObject> ZYRSISSubscription::toJSON(const Ptr& subscription) {
    return subscription ? subscription->toJSON() : nullptr;
}

ZYRSISSubscription::Ptr ZYRSISSubscription::fromJSON(const std::shared_ptr<ZYRJsonObject>& json) {
    if (!json)
        return nullptr;
    auto subscription = getInstance();
    subscription->fromJSON(*json);
    return subscription;
}

std::shared_ptr<ZYRJsonArray> ZYRSISSubscription::toJSONList(const std::shared_ptr<ZYRObjectList>& list) {
    auto array = ZYRJsonArray::getInstance();
    for (int32_t i = 0; list && i < list->size(); ++i)
        array->add(toJSON(std::dynamic_pointer_cast<ZYRSISSubscription>(list->item(i))));
    return array;
}

std::shared_ptr<ZYRObjectList> ZYRSISSubscription::fromJSONList(const std::shared_ptr<ZYRJsonArray>& array) {
    if (!array)
        return nullptr;
    auto list = ZYRObjectList::listWithCapacity(array->size());
    for (int32_t i = 0; i < array->size(); ++i)
        list->add(fromJSON(std::dynamic_pointer_cast<ZYRJsonObject>(array->item(i))));
    return list;
}

}  // namespace objectlayer
