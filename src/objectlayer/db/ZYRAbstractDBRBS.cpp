#include "objectlayer/db/ZYRAbstractDBRBS.h"

#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRDatabaseManager.h"
#include "objectlayer/db/ZYRDatabaseManagerFactory.h"
#include "objectlayer/db/ZYRDatabaseShared.h"
#include "objectlayer/db/ZYRLocalTransaction.h"
#include "objectlayer/db/ZYROnlineLoginStatus.h"
#include "objectlayer/db/ZYRPackageGuards.h"
#include "objectlayer/db/ZYRTransactionIgnored.h"
#include "objectlayer/db/sync/ZYRBackgroundSyncService.h"
#include "objectlayer/json/ZYRJsonMessage.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/trace/ZYRLogger.h"
#include "objectlayer/trace/ZYRSqlTrace.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

// "<name>: <reason>" of the exception being handled.
using db_shared::describeCurrent;

}  // namespace

ZYRAbstractDBRBS::ZYRAbstractDBRBS(std::u16string name)
    : name_(std::move(name)),
      messageListenerMap_(ZYRMessageListenerMap::getInstance()),
      onlineLoginStatus_(ZYROnlineLoginStatus::getInstance()) {
    onlineLoginStatus_->setStatus(ZYROnlineLoginStatus::ONLINE_LOGIN_PENDING);
    connectionProfile_ = defaultConnectionProfile();
}

ZYRAbstractDBRBS::~ZYRAbstractDBRBS() {
    // Nobody else can reach the list any more; the threads are waited for without the mutex, which a pass may
    // still want.
    for (const auto& service : backgroundSyncServices_)
        service->stop();
}

void ZYRAbstractDBRBS::attachBackgroundSyncService(std::shared_ptr<ZYRBackgroundSyncService> service) {
    // Kept to the end, stopped or not: dropping one here could mean waiting for its thread under the caller's locks.
    // A package has one delegate, so the list stays short.
    std::lock_guard<std::mutex> lock(mutex_);
    backgroundSyncServices_.push_back(std::move(service));
}

std::shared_ptr<ZYRQueueConnection> ZYRAbstractDBRBS::queueConnection() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queueConnection_;
}

void ZYRAbstractDBRBS::setQueueConnection(std::shared_ptr<ZYRQueueConnection> connection) {
    std::lock_guard<std::mutex> lock(mutex_);
    queueConnection_ = std::move(connection);
}

std::shared_ptr<ZYRLogger> ZYRAbstractDBRBS::logger() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return logger_;
}

void ZYRAbstractDBRBS::setLogger(std::shared_ptr<ZYRLogger> logger) {
    std::lock_guard<std::mutex> lock(mutex_);
    logger_ = std::move(logger);
}

std::shared_ptr<ZYRConnectionProfile> ZYRAbstractDBRBS::getSynchronizationProfile() const {
    return connectionProfile_ ? connectionProfile_->syncProfile() : nullptr;
}

std::shared_ptr<ZYRConnectionProfile> ZYRAbstractDBRBS::defaultConnectionProfile() const {
    auto profile = ZYRConnectionProfile::getInstance();
    profile->add(u"databaseName", name_);
    profile->add(u"packageName", name_);
    profile->initTrace();
    auto sync = ZYRConnectionProfile::getInstance();
    sync->add(u"packageName", platform::format(u"%@Message", name_));
    sync->initTrace();
    sync->applyPropertiesFromApplication();
    profile->setSyncProfile(sync);
    return profile;
}

std::shared_ptr<ZYRDatabaseManagerRBS> ZYRAbstractDBRBS::manager() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!manager_) {
        const bool concurrentWrite =
            connectionProfile_ && connectionProfile_->getBooleanWithDefault(u"allowConcurrentWrite", false);
        manager_ = ZYRDatabaseManagerFactory::dbManagerOfType(
            std::u16string(concurrentWrite ? ZYRDatabaseManagerFactory::kMultipleLockType
                                           : ZYRDatabaseManagerFactory::kConcurrentType));
    }
    return manager_;
}

void ZYRAbstractDBRBS::setManager(std::shared_ptr<ZYRDatabaseManagerRBS> manager) {
    std::lock_guard<std::mutex> lock(mutex_);
    manager_ = std::move(manager);
}

std::shared_ptr<ZYRReadWriteLockManager> ZYRAbstractDBRBS::dblock() {
    return manager()->rwlock();
}

void ZYRAbstractDBRBS::setDblock(std::shared_ptr<ZYRReadWriteLockManager> lock) {
    manager()->setRwlock(std::move(lock));
}

void ZYRAbstractDBRBS::registerCallbackHandler(std::shared_ptr<ZYRCallbackHandler> handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    callbackHandler_ = std::move(handler);
}

std::shared_ptr<ZYRCallbackHandler> ZYRAbstractDBRBS::callbackHandler() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return callbackHandler_;
}

std::shared_ptr<ZYRLocalTransaction> ZYRAbstractDBRBS::beginTransaction() {
    try {
        const auto lock = dblock();
        lock->writeLock();
        // Until the transaction takes them over, a failure gives the lock and the connection back.
        struct Unlock {
            ZYRReadWriteLockManager* lock = nullptr;
            ~Unlock() {
                if (lock)
                    lock->unlock();
            }
        } unlock{lock.get()};
        package_guards::PooledConnection connection(getConnectionWrapper());
        if (connection->inTransaction())
            return ZYRTransactionIgnored::getInstance();
        auto transaction = connection->beginTransaction();
        if (!transaction)
            throw ZYRPersistenceException(0, std::u16string(u"the connection refused to begin a transaction"));
        transaction->setLock(lock);
        connection.release();
        unlock.lock = nullptr;
        return transaction;
    } catch (const platform::Exception&) {
        const std::u16string text =
            platform::format(u"ZYRPersistenceException from %@: -- %@", u"beginTransaction", describeCurrent());
        ZYRCFSCTrace::logError(text);
        ZYRSqlTraceErrorAndThrow(connectionProfile_, std::current_exception(), u"%@", text);
    }
}

void ZYRAbstractDBRBS::closeConnection() {
    manager()->closeConnection(connectionProfile_);
}

void ZYRAbstractDBRBS::clearConnection() {
    manager()->clearConnection(connectionProfile_);
}

std::shared_ptr<ZYRConnectionWrapper> ZYRAbstractDBRBS::getConnectionWrapper() {
    const auto databaseManager = manager();
    {
        std::lock_guard<std::mutex> monitor(creationMonitor_);
        if (!databaseManager->databaseExists(connectionProfile_)) {
            const auto packageDelegate = delegate();
            databaseManager->createDatabase(
                connectionProfile_, packageDelegate ? packageDelegate->sqlCreateStatements() : sqlCreateStatements());
        }
    }
    return databaseManager->getConnection(connectionProfile_);
}

void ZYRAbstractDBRBS::createDatabase() {
    const auto lock = dblock();
    ZYRLockGuard hold(*lock, ZYRLockGuard::Mode::Write);
    if (!databaseExists())
        manager()->createDatabase(connectionProfile_, sqlCreateStatements());
}

bool ZYRAbstractDBRBS::databaseExists() {
    const auto lock = dblock();
    ZYRLockGuard hold(*lock, ZYRLockGuard::Mode::Read);
    return manager()->databaseExists(connectionProfile_);
}

void ZYRAbstractDBRBS::deleteDatabase() {
    const auto lock = dblock();
    ZYRLockGuard hold(*lock, ZYRLockGuard::Mode::Write);
    manager()->deleteDatabase(connectionProfile_);
}

void ZYRAbstractDBRBS::changeEncryptionKey(const std::optional<std::u16string>& key) {
    const auto lock = dblock();
    ZYRLockGuard hold(*lock, ZYRLockGuard::Mode::Write);
    manager()->changeEncryptionKey(key, connectionProfile_);
}

void ZYRAbstractDBRBS::enableSync() {
    manager()->enableSync();
}

void ZYRAbstractDBRBS::disableSync() {
    manager()->disableSync();
}

bool ZYRAbstractDBRBS::syncEnabled() {
    return manager()->syncEnabled();
}

void ZYRAbstractDBRBS::openConnection() {
    getConnectionWrapper()->releaseToPool();
}

void ZYRAbstractDBRBS::onMessage(const std::shared_ptr<ZYRJsonMessage>& message) {
    if (!message || !message->headers())
        return;
    const auto method = message->headers()->getNullableString(u"method");
    if (!method || (*method != u"asyncReplayCompleted" && *method != u"tcn"))
        return;
    if (const auto packageDelegate = delegate())
        packageDelegate->handleRbsPushMessage(message);
}

void ZYRAbstractDBRBS::startBackgroundSynchronization() {
    if (backgroundSyncStarted_)
        return;
    if (const auto connection = queueConnection())
        connection->setListener(std::dynamic_pointer_cast<ZYRAbstractDBRBS>(shared_from_this()));
    backgroundSyncStarted_ = true;
}

void ZYRAbstractDBRBS::stopBackgroundSynchronization() {
    if (!backgroundSyncStarted_)
        return;
    if (const auto connection = queueConnection())
        connection->setListener(nullptr);
    backgroundSyncStarted_ = false;
}

void ZYRAbstractDBRBS::notifyOnlineLoginSuccess(const std::optional<std::u16string>& requestId) {
    if (!requestId || requestId != onlineLoginReqID_)
        return;
    onlineLoginStatus_->setStatus(ZYROnlineLoginStatus::ONLINE_LOGIN_SUCCESS);
    onlineLoginStatus_->setMessage(std::nullopt);
    onlineLoginStatus_->setCode(0);
    const auto sync = getSynchronizationProfile();
    if (sync)
        storeCredential(sync->getUser(), sync->getPasswordHash());
}

void ZYRAbstractDBRBS::notifyOnlineLoginFailed(const std::optional<std::u16string>& requestId,
                                               const std::optional<std::u16string>& message, int32_t code) {
    if (!requestId || requestId != onlineLoginReqID_)
        return;
    onlineLoginStatus_->setStatus(ZYROnlineLoginStatus::ONLINE_LOGIN_FAILURE);
    onlineLoginStatus_->setMessage(message);
    onlineLoginStatus_->setCode(code);
}

std::u16string ZYRAbstractDBRBS::getFailureMessage(const ZYRJsonObject& object) const {
    const auto message = object.getNullableString(u"message");
    if (!message)
        return u"login failed";
    return platform::format(u"%@%@%i%@", *message, u"(", object.getInt(u"code"), u")");
}

int32_t ZYRAbstractDBRBS::getFailureCode(const ZYRJsonObject& object) const {
    return object.containsKey(u"code") ? object.getInt(u"code") : 0;
}

void ZYRAbstractDBRBS::unrecognized(std::u16string_view operation) const {
    platform::throwInvalidArgument(platform::format(u"-[%@ %@]: unrecognized selector", className(), operation));
}

std::shared_ptr<ZYRDatabaseMetaDataRBS> ZYRAbstractDBRBS::metaData() {
    unrecognized(u"metaData");
}
std::shared_ptr<ZYRDatabaseDelegate> ZYRAbstractDBRBS::delegate() {
    unrecognized(u"delegate");
}
int32_t ZYRAbstractDBRBS::getProtocolVersion() {
    unrecognized(u"getProtocolVersion");
}
std::u16string ZYRAbstractDBRBS::getSyncUsername() {
    unrecognized(u"getSyncUsername");
}
std::u16string ZYRAbstractDBRBS::getDomainName() {
    unrecognized(u"getDomainName");
}
std::u16string ZYRAbstractDBRBS::defaultDomainName() {
    unrecognized(u"defaultDomainName");
}
int32_t ZYRAbstractDBRBS::getSchemaVersion() {
    unrecognized(u"getSchemaVersion");
}
void ZYRAbstractDBRBS::synchronize(const std::optional<std::u16string>&) {
    unrecognized(u"synchronize:");
}
void ZYRAbstractDBRBS::subscribe() {
    unrecognized(u"subscribe");
}
void ZYRAbstractDBRBS::unsubscribe() {
    unrecognized(u"unsubscribe");
}
void ZYRAbstractDBRBS::cleanAllData(bool) {
    unrecognized(u"cleanAllData:");
}
bool ZYRAbstractDBRBS::hasPendingOperations() {
    unrecognized(u"hasPendingOperations");
}
std::optional<std::u16string> ZYRAbstractDBRBS::getEntityName(int32_t) {
    unrecognized(u"getEntityName:");
}
void ZYRAbstractDBRBS::onlineLogin() {
    unrecognized(u"onlineLogin");
}
void ZYRAbstractDBRBS::vacuum() {
    unrecognized(u"vacuum");
}
void ZYRAbstractDBRBS::uploadLogs() {
    unrecognized(u"uploadLogs");
}
std::u16string ZYRAbstractDBRBS::packageVersionedPrefix() {
    unrecognized(u"packageVersionedPrefix");
}
std::u16string ZYRAbstractDBRBS::syncParamsVersion() {
    unrecognized(u"syncParamsVersion");
}
std::vector<std::u16string> ZYRAbstractDBRBS::sqlCreateStatements() {
    unrecognized(u"sqlCreateStatements");
}
bool ZYRAbstractDBRBS::checkAllReplayPending() {
    unrecognized(u"checkAllReplayPending");
}
platform::ObjectPtr ZYRAbstractDBRBS::authParam(const platform::ObjectPtr&) {
    unrecognized(u"authParam:");
}
void ZYRAbstractDBRBS::storeCredential(const std::optional<std::u16string>&, uint32_t) {
    unrecognized(u"storeCredential:passwordHash:");
}

}  // namespace objectlayer
