/*
 * Sets up a delegate, keeps its registry of class delegates and the key, replay-id and sync-check
 * functions installed in it, and passes most other calls on to the package database. Installed
 * functions are copied under mutex_ and called after it is released, so they may call back into
 * the delegate without deadlock. The forwarders go through database(), so they throw once the
 * database object is gone. The registry functions take no lock and rely on registration being
 * finished before other threads look names up.
 */
#include "objectlayer/db/ZYRDatabaseDelegate.h"

#include <algorithm>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRClassDelegate.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRLocalStorage.h"
#include "objectlayer/db/ZYRLocalTransaction.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "platform/text/TextOps.h"

namespace objectlayer {

// Two-step construction: the local storage needs a shared_ptr to the delegate, which does not
// exist while the constructor runs. The service starts last, so its thread finds the storage
// already in place.
std::shared_ptr<ZYRDatabaseDelegate> ZYRDatabaseDelegate::initWithDatabase(
    const std::shared_ptr<ZYRAbstractDBRBS>& database) {
    auto delegate = std::make_shared<ZYRDatabaseDelegate>(database);
    delegate->setLocalStorage(ZYRLocalStorage::getInstance(delegate));
    delegate->startDatabaseService();
    return delegate;
}

ZYRDatabaseDelegate::ZYRDatabaseDelegate(const std::shared_ptr<ZYRAbstractDBRBS>& database) : database_(database) {}

ZYRDatabaseDelegate::~ZYRDatabaseDelegate() {
    // Done in the destructor body because the members, mutex_ and background_ among them, are
    // still alive here.
    stopDatabaseService();
}

// Turns the weak reference into a shared one; the temporary a forwarder holds keeps the database
// object alive until the forwarded call returns.
std::shared_ptr<ZYRAbstractDBRBS> ZYRDatabaseDelegate::database() const {
    auto database = database_.lock();
    if (!database)
        throw ZYRPersistenceException(0, std::u16string(u"the package database of the delegate is gone"));
    return database;
}

// Duplicates are detected by pointer, not by name: a second delegate under a used name joins the
// list and takes over the map entries. Registering "Customer" stores the keys "customer" and
// "customer*", so getDelegate(u"CUSTOMER*") finds it.
void ZYRDatabaseDelegate::addDelegate(const std::shared_ptr<ZYRClassDelegate>& delegate, std::u16string_view name) {
    if (!delegate || std::find(classDelegates_.begin(), classDelegates_.end(), delegate) != classDelegates_.end())
        return;
    classDelegates_.push_back(delegate);
    const std::u16string key = platform::toLower(name);
    delegateMap_.insert_or_assign(key, delegate);
    delegateMap_.insert_or_assign(key + u"*", delegate);
}

std::shared_ptr<ZYRClassDelegate> ZYRDatabaseDelegate::getDelegate(std::u16string_view name) const {
    const auto it = delegateMap_.find(platform::toLower(name));
    return it == delegateMap_.end() ? nullptr : it->second;
}

std::shared_ptr<ZYRLocalStorage> ZYRDatabaseDelegate::localStorage() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return localStorage_;
}

void ZYRDatabaseDelegate::setLocalStorage(std::shared_ptr<ZYRLocalStorage> storage) {
    std::lock_guard<std::mutex> lock(mutex_);
    localStorage_ = std::move(storage);
}

// Replaces both sources under one lock; passing an empty function brings back the result 0 for
// that kind of key.
void ZYRDatabaseDelegate::setKeySources(KeySource generateId, KeySource generateLocalId) {
    std::lock_guard<std::mutex> lock(mutex_);
    generateId_ = std::move(generateId);
    generateLocalId_ = std::move(generateLocalId);
}

int64_t ZYRDatabaseDelegate::generateId() const {
    KeySource source;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        source = generateId_;
    }
    return source ? source() : 0;
}

int64_t ZYRDatabaseDelegate::generateLocalId() const {
    KeySource source;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        source = generateLocalId_;
    }
    return source ? source() : 0;
}

void ZYRDatabaseDelegate::setReplayIdSource(ReplayIdSource source) {
    std::lock_guard<std::mutex> lock(mutex_);
    replayIds_ = std::move(source);
}

// The inner block must end before generateLocalId() is called, because that locks the same
// non-recursive mutex_. Without a fold, a local id of 7 is returned as 7.
int64_t ZYRDatabaseDelegate::generateReplayId() const {
    std::function<int64_t(int64_t)> fold;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        fold = replayIds_.fold;
    }
    const int64_t local = generateLocalId();
    return fold ? fold(local) : local;
}

bool ZYRDatabaseDelegate::isAnotherHomesReplayId(int64_t replayId) const {
    std::function<bool(int64_t)> test;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        test = replayIds_.fromAnotherHome;
    }
    return test && test(replayId);
}

void ZYRDatabaseDelegate::setInitialSyncCheck(std::function<bool()> check) {
    std::lock_guard<std::mutex> lock(mutex_);
    initialSyncCheck_ = std::move(check);
}

bool ZYRDatabaseDelegate::keyGeneratorNeedsInitialSync() {
    std::function<bool()> check;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        check = initialSyncCheck_;
    }
    return check ? check() : false;
}

std::shared_ptr<ZYRLocalTransaction> ZYRDatabaseDelegate::beginTransaction() {
    return database()->beginTransaction();
}

std::shared_ptr<ZYRCallbackHandler> ZYRDatabaseDelegate::callbackHandler() const {
    return database()->callbackHandler();
}

std::shared_ptr<ZYRConnectionProfile> ZYRDatabaseDelegate::connectionProfile() const {
    return database()->connectionProfile();
}

std::shared_ptr<ZYRConnectionProfile> ZYRDatabaseDelegate::getSynchronizationProfile() const {
    return database()->getSynchronizationProfile();
}

// nullopt can mean either that there is no synchronisation profile or that the profile has no
// login.
std::optional<std::u16string> ZYRDatabaseDelegate::getSyncUsername() const {
    const auto sync = getSynchronizationProfile();
    return sync ? sync->getUser() : std::nullopt;
}

// The fallback here covers only a missing profile; an existing one applies its own defaults.
std::u16string ZYRDatabaseDelegate::getDomainName() const {
    const auto sync = getSynchronizationProfile();
    return sync ? sync->getDomainName() : defaultDomainName();
}

int32_t ZYRDatabaseDelegate::getProtocolVersion() const {
    return database()->getProtocolVersion();
}

void ZYRDatabaseDelegate::onMessage(const std::shared_ptr<ZYRJsonMessage>& message) const {
    database()->onMessage(message);
}

std::shared_ptr<ZYROnlineLoginStatus> ZYRDatabaseDelegate::getOnlineLoginStatus() const {
    return database()->onlineLoginStatus();
}

std::shared_ptr<ZYRConnectionWrapper> ZYRDatabaseDelegate::getConnectionWrapper() const {
    return database()->getConnectionWrapper();
}

void ZYRDatabaseDelegate::openConnection() const {
    database()->openConnection();
}

void ZYRDatabaseDelegate::closeConnection() const {
    database()->closeConnection();
}

void ZYRDatabaseDelegate::clearConnection() const {
    database()->clearConnection();
}

// The handler is handed over and not kept here, which is why callbackHandler() asks the database
// object each time.
void ZYRDatabaseDelegate::registerCallbackHandler(std::shared_ptr<ZYRCallbackHandler> handler) const {
    database()->registerCallbackHandler(std::move(handler));
}

// An absent key is passed on unchanged, without a check here.
void ZYRDatabaseDelegate::changeEncryptionKey(const std::optional<std::u16string>& key) const {
    database()->changeEncryptionKey(key);
}

}  // namespace objectlayer
