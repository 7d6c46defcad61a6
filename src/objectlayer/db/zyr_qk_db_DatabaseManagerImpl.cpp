#include "objectlayer/db/zyr_qk_db_DatabaseManagerImpl.h"

#include <array>
#include <filesystem>

#include "engine/api/CVApi.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRDbThread.h"
#include "objectlayer/db/zyr_qk_db_ConnectionWrapperImpl.h"
#include "objectlayer/trace/ZYRSqlTrace.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "platform/files/ApplicationHome.h"
#include "platform/core/Format.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

// Process-wide engine state, read and written under its mutex.
struct EngineState {
    std::mutex mutex;
    bool started = false;
    int32_t managers = 0;
};

EngineState& engineState() {
    static EngineState state;
    return state;
}

// A value the parameter reader takes whole without quotes: no separator, no group brackets, no control
// characters, no quote or blank at its start and no blank at its end.
bool readsUnquoted(const std::string& value) {
    if (value.empty() || value.front() == '"' || value.front() == '\'' || value.front() == ' ' || value.back() == ' ')
        return false;
    for (unsigned char c : value) {
        if (c < 32 || c == ';' || c == '(' || c == ')' || c == '{' || c == '}')
            return false;
    }
    return true;
}

// Writes a parameter value so that the engine's parameter reader takes it whole and nothing in it can end the
// parameter: between double quotes, or single quotes when it holds a double quote, or as it stands when it holds
// both and needs no quotes. Any other value is refused.
std::string quoted(const std::u16string& value, std::u16string_view what) {
    const std::string utf8 = platform::u8(value);
    if (utf8.find('\0') == std::string::npos) {
        if (utf8.find('"') == std::string::npos)
            return "\"" + utf8 + "\"";
        if (utf8.find('\'') == std::string::npos)
            return "'" + utf8 + "'";
        if (readsUnquoted(utf8))
            return utf8;
    }
    throw ZYRPersistenceException(zyr_qk_db_DatabaseManagerImpl::kErrOpen,
                                  platform::format(u"the %@ cannot be written as a connection parameter", what));
}

std::u16string errorText(const CVError& error) {
    std::array<char, zyr_qk_db_DatabaseManagerImpl::kErrorTextSize> buffer{};
    cvApiErrorText(&error, buffer.data(), buffer.size());
    return platform::u16(buffer.data());
}

// The exception of code for the engine's error: its text and its engine code.
ZYRPersistenceException engineFailure(int32_t code, const std::u16string& message, const CVError& error,
                                      std::optional<ZYRBaseException::Arguments> arguments = std::nullopt) {
    ZYRPersistenceException failure(code, message, std::move(arguments));
    failure.setEngineCode(error.sqlcode);
    return failure;
}

struct TraceSwitches {
    bool trace = false;
    bool detail = false;
};

TraceSwitches traceSwitches(const ZYRDatabaseManager::ProfilePtr& profile) {
    if (!profile)
        return {};
    return {profile->getBooleanWithDefault(u"enableTrace", false),
            profile->getBooleanWithDefault(u"withPayload", false)};
}

// Wipes a text that held a key before its memory goes back.
struct WipedText {
    std::string text;
    ~WipedText() {
        volatile char* p = text.data();
        for (size_t i = 0; i < text.size(); ++i)
            p[i] = 0;
    }
};

int32_t maxConnections(const ZYRDatabaseManager::ProfilePtr& profile) {
    return profile ? profile->maxDbConnections() : ZYRConnectionProfile().maxDbConnections();
}

}  // namespace

std::u16string zyr_qk_db_ConnectionAndCount::description() const {
    return platform::format(u"zyr_qk_db_ConnectionAndCount %p: cw = %p, refcount = %d", static_cast<const void*>(this),
                            static_cast<const void*>(cw.get()), refcount);
}

// ---- engine start and stop

void zyr_qk_db_DatabaseManagerImpl::initializeCVDatabaseManager() {
    auto& state = engineState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.started) {
        (void)CVDatabaseManager::Init();
        CVDatabaseManager::EnableAesFeature();
        CVDatabaseManager::EnableZlibStreamFeature();
        CVDatabaseManager::EnableHttpStreamFeature();
        CVDatabaseManager::EnableRsaE2eeStreamFeature();
        state.started = true;
    }
    ++state.managers;
}

void zyr_qk_db_DatabaseManagerImpl::uninitializeCVDatabaseManager() {
    auto& state = engineState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (--state.managers == 0) {
        CVDatabaseManager::Fini();
        state.started = false;
    }
}

bool zyr_qk_db_DatabaseManagerImpl::isEngineStarted() {
    auto& state = engineState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.started;
}

std::shared_ptr<zyr_qk_db_DatabaseManagerImpl> zyr_qk_db_DatabaseManagerImpl::getInstance() {
    auto manager = std::make_shared<zyr_qk_db_DatabaseManagerImpl>(LockKind::Concurrent);
    initializeCVDatabaseManager();
    manager->countsEngineStart_ = true;
    return manager;
}

std::shared_ptr<zyr_qk_db_DatabaseManagerImpl> zyr_qk_db_DatabaseManagerImpl::getInstanceWithMultipleReadWriteLock() {
    auto manager = std::make_shared<zyr_qk_db_DatabaseManagerImpl>(LockKind::Multiple);
    initializeCVDatabaseManager();
    manager->countsEngineStart_ = true;
    return manager;
}

// ---- life of a manager

zyr_qk_db_DatabaseManagerImpl::zyr_qk_db_DatabaseManagerImpl(LockKind kind) {
    if (kind == LockKind::Multiple)
        rwlock_ = ZYRMultipleReadWriteLock::getInstance();
    else
        rwlock_ = ZYRConcurrentReadWriteLock::getInstance();
}

zyr_qk_db_DatabaseManagerImpl::~zyr_qk_db_DatabaseManagerImpl() {
    // Wrappers still held by callers are closed too: their engine connections must not outlive the engine.
    closeEverything();
    if (countsEngineStart_)
        uninitializeCVDatabaseManager();
}

void zyr_qk_db_DatabaseManagerImpl::closeEverything() {
    PoolLock lock(*this);
    for (auto& [key, entry] : usedConnections_) {
        if (entry->cw)
            entry->cw->close();
    }
    usedConnections_.clear();
    for (auto& entry : connectionPool_) {
        if (entry->cw)
            entry->cw->close();
    }
    connectionPool_.clear();
    if (keyGenConnection_) {
        keyGenConnection_->close();
        keyGenConnection_.reset();
    }
}

zyr_qk_db_DatabaseManagerImpl::PoolLock::PoolLock(const zyr_qk_db_DatabaseManagerImpl& manager)
    : condition_(manager.rwlock_->condition()) {
    condition_->lock();
}

zyr_qk_db_DatabaseManagerImpl::PoolLock::~PoolLock() {
    condition_->signal();
    condition_->unlock();
}

std::shared_ptr<ZYRReadWriteLockManager> zyr_qk_db_DatabaseManagerImpl::rwlock() const {
    return rwlock_;
}

void zyr_qk_db_DatabaseManagerImpl::setRwlock(std::shared_ptr<ZYRReadWriteLockManager> lock) {
    if (lock)
        rwlock_ = std::move(lock);
}

// ---- connection strings

std::string zyr_qk_db_DatabaseManagerImpl::connectionString(const ZYRConnectionProfile& profile) {
    std::string text = "DBF=" + quoted(profile.getString(u"databaseFile"), u"database file path");
    text += ";temp_dir=" + quoted(platform::u16(platform::ApplicationHome::temporary().string()), u"temporary folder");
    text += ";CACHE_MAX_SIZE=" + std::to_string(profile.getCacheSize());
    if (!profile.getFlushForTesting())
        text += ";db_flags=c";
    if (const auto key = profile.encryptionKey()) {
        WipedText value{quoted(*key, u"database key")};
        text += ";DBKEY=" + value.text;
    }
    return text;
}

std::string zyr_qk_db_DatabaseManagerImpl::creationParameters(const ZYRConnectionProfile& profile) {
    std::string text = "page_size=" + std::to_string(profile.getPageSize());
    text += ";collation=" + quoted(profile.getCollation().value_or(u"UTF8BIN"), u"collation");
    return text;
}

// ---- the pool

std::shared_ptr<zyr_qk_db_ConnectionWrapperImpl> zyr_qk_db_DatabaseManagerImpl::newWrapper(const ProfilePtr& profile,
                                                                                           bool trace, bool detail) {
    auto wrapper = std::make_shared<zyr_qk_db_ConnectionWrapperImpl>(
        std::static_pointer_cast<zyr_qk_db_DatabaseManagerImpl>(shared_from_this()), profile);
    wrapper->setOpenCounter(openCounter_);
    wrapper->setSqlTrace(trace);
    wrapper->setSqlTraceDetail(detail);
    return wrapper;
}

std::shared_ptr<ZYRConnectionWrapper> zyr_qk_db_DatabaseManagerImpl::getConnection(const ProfilePtr& profile) {
    if (!profile)
        throw ZYRPersistenceException(kErrOpen, u"connection profile");
    rwlock_->setMaxReaders(maxConnections(profile));
    const std::u16string key = db_thread::currentThreadKey();
    const TraceSwitches switches = traceSwitches(profile);

    PoolLock lock(*this);
    if (auto it = usedConnections_.find(key); it != usedConnections_.end()) {
        ++it->second->refcount;
        it->second->cw->setSqlTrace(switches.trace);
        it->second->cw->setSqlTraceDetail(switches.detail);
        return it->second->cw;
    }
    if (!connectionPool_.empty()) {
        std::unique_ptr<Entry> entry = std::move(connectionPool_.front());
        connectionPool_.pop_front();
        entry->refcount = 1;
        auto wrapper = entry->cw;
        usedConnections_.emplace(key, std::move(entry));
        wrapper->setSqlTrace(switches.trace);
        wrapper->setSqlTraceDetail(switches.detail);
        return wrapper;
    }

    setDefaults(profile);
    auto wrapper = newWrapper(profile, switches.trace, switches.detail);
    const std::u16string path = profile->getString(u"databaseFile");
    if (!isEngineStarted()) {
        ZYRSqlTrace::throwableError(profile, u"CV Database Manager initialization failed.");
        throw ZYRPersistenceException(kErrNotInitialised, u"CV Database Manager initialization failed.");
    }
    WipedText text{connectionString(*profile)};
    CVError error;
    CVConnection* connection = CVDatabaseManager::OpenConnection(text.text.c_str(), &error);
    if (connection == nullptr && error.sqlcode == kCVErrDatabaseNotFound) {
        error = CVError();
        connection = CVDatabaseManager::CreateDatabase(text.text.c_str(), creationParameters(*profile).c_str(), &error);
        if (connection == nullptr) {
            const std::u16string message = errorText(error);
            ZYRSqlTrace::throwableError(profile, u"{thread:%p}: fail to create database: %ld, %@",
                                        db_thread::currentThreadObject(), error.sqlcode, message);
            throw engineFailure(kErrOpen, message, error);
        }
    } else if (connection == nullptr) {
        const std::u16string message = errorText(error);
        ZYRSqlTrace::throwableError(profile, u"{thread:%p}: fail to get connection: %ld, %@",
                                    db_thread::currentThreadObject(), error.sqlcode, message);
        throw engineFailure(kErrOpen, message, error);
    }
    wrapper->setConnection(connection);
    preallocConnections(text.text, profile);
    ZYRSqlTrace::log(profile, u"{thread:%p}: connecting to database: %@, returned dbhandle:%p",
                     db_thread::currentThreadObject(), path, static_cast<const void*>(connection));
    auto entry = std::make_unique<Entry>();
    entry->cw = wrapper;
    entry->refcount = 1;
    usedConnections_.emplace(key, std::move(entry));
    return wrapper;
}

void zyr_qk_db_DatabaseManagerImpl::preallocConnections(const std::string& connectionString,
                                                        const ProfilePtr& profile) {
    const TraceSwitches switches = traceSwitches(profile);
    const int64_t missing = static_cast<int64_t>(maxConnections(profile)) -
                            static_cast<int64_t>(connectionPool_.size()) -
                            static_cast<int64_t>(usedConnections_.size());
    bool failed = false;
    for (int64_t i = 0; i < missing; ++i) {
        CVError error;
        CVConnection* connection = CVDatabaseManager::OpenConnection(connectionString.c_str(), &error);
        if (connection == nullptr) {
            failed = true;  // the pool then holds fewer idle connections; nothing to report
            break;
        }
        auto entry = std::make_unique<Entry>();
        entry->cw = newWrapper(profile, switches.trace, switches.detail);
        entry->cw->setConnection(connection);
        connectionPool_.push_back(std::move(entry));
    }
    if (!failed && !keyGenConnection_) {
        CVError error;
        if (CVConnection* connection = CVDatabaseManager::OpenConnection(connectionString.c_str(), &error)) {
            keyGenConnection_ = newWrapper(profile, switches.trace, switches.detail);
            keyGenConnection_->setConnection(connection);
        }
    }
}

void zyr_qk_db_DatabaseManagerImpl::releaseToPool(const ProfilePtr& profile, const ZYRConnectionWrapper* /*wrapper*/) {
    const std::u16string key = db_thread::currentThreadKey();
    PoolLock lock(*this);
    auto it = usedConnections_.find(key);
    if (it == usedConnections_.end())
        return;
    if (--it->second->refcount > 0)
        return;
    const int64_t entries =
        static_cast<int64_t>(connectionPool_.size()) + static_cast<int64_t>(usedConnections_.size());
    std::unique_ptr<Entry> entry = std::move(it->second);
    usedConnections_.erase(it);
    // A wrapper whose connection was closed is dropped: the pool hands out only working connections.
    const bool usable = entry && entry->cw && entry->cw->getConnection() != nullptr;
    if (entries > static_cast<int64_t>(maxConnections(profile)) + 1) {
        if (usable)
            entry->cw->close();
    } else if (usable) {
        connectionPool_.push_back(std::move(entry));
    }
}

void zyr_qk_db_DatabaseManagerImpl::clearConnection(const ProfilePtr& profile) {
    const std::u16string key = db_thread::currentThreadKey();
    PoolLock lock(*this);
    auto it = usedConnections_.find(key);
    if (it == usedConnections_.end())
        return;
    const int64_t entries =
        static_cast<int64_t>(connectionPool_.size()) + static_cast<int64_t>(usedConnections_.size());
    std::unique_ptr<Entry> entry = std::move(it->second);
    usedConnections_.erase(it);
    const bool usable = entry && entry->cw && entry->cw->getConnection() != nullptr;
    if (entries >= static_cast<int64_t>(maxConnections(profile))) {
        if (usable)
            entry->cw->close();
    } else if (usable) {
        entry->refcount = 0;
        connectionPool_.push_back(std::move(entry));
    }
}

void zyr_qk_db_DatabaseManagerImpl::closeConnection(const ProfilePtr& /*profile*/) {
    const std::u16string key = db_thread::currentThreadKey();
    PoolLock lock(*this);
    if (auto it = usedConnections_.find(key); it != usedConnections_.end()) {
        if (it->second && it->second->cw)
            it->second->cw->close();
        usedConnections_.erase(it);
    }
    while (!connectionPool_.empty()) {
        if (connectionPool_.front()->cw)
            connectionPool_.front()->cw->close();
        connectionPool_.pop_front();
    }
    if (keyGenConnection_) {
        keyGenConnection_->close();
        keyGenConnection_.reset();
    }
}

void zyr_qk_db_DatabaseManagerImpl::startBackgroundSynchronization(const ProfilePtr& /*profile*/) {
    throw ZYRAbstractOperationException(0, u"startBackgroundSynchronization is not supported");
}

void zyr_qk_db_DatabaseManagerImpl::stopBackgroundSynchronization(const ProfilePtr& /*profile*/) {
    throw ZYRAbstractOperationException(0, u"stopBackgroundSynchronization is not supported");
}

// ---- the key generators' connection

std::shared_ptr<ZYRConnectionWrapper> zyr_qk_db_DatabaseManagerImpl::getKeyGeneratorConnection(
    const ProfilePtr& profile) {
    const TraceSwitches switches = traceSwitches(profile);
    if (!profile)
        throw ZYRPersistenceException(kErrKeyGenOpen, u"connection profile");
    if (!isEngineStarted()) {
        throw ZYRPersistenceException(kErrKeyGenNotInitialised,
                                      u"Use KeyGenerator when Database Manager not initialized.");
    }
    PoolLock lock(*this);
    if (!keyGenConnection_) {
        auto wrapper = newWrapper(profile, switches.trace, switches.detail);
        const std::u16string path = profile->getString(u"databaseFile");
        WipedText text{connectionString(*profile)};
        CVError error;
        CVConnection* connection = CVDatabaseManager::OpenConnection(text.text.c_str(), &error);
        if (connection == nullptr) {
            const std::u16string message = errorText(error);
            ZYRSqlTrace::throwableError(profile, u"fail to get KeyGenerator connection: %ld, %@", error.sqlcode,
                                        message);
            throw engineFailure(kErrKeyGenOpen, message, error,
                                ZYRBaseException::Arguments{platform::NumberBox::fromInt32(error.sqlcode),
                                                            std::make_shared<platform::StringBox>(message)});
        }
        wrapper->setConnection(connection);
        keyGenConnection_ = wrapper;
        ZYRSqlTrace::log(profile, u"KeyGenerator connection: connecting to database: %@, returned dbhandle:%p", path,
                         static_cast<const void*>(connection));
    }
    keyGenConnection_->setSqlTrace(switches.trace);
    keyGenConnection_->setSqlTraceDetail(switches.detail);
    return keyGenConnection_;
}

void zyr_qk_db_DatabaseManagerImpl::commitKeyGenChange() {
    std::shared_ptr<zyr_qk_db_ConnectionWrapperImpl> wrapper;
    {
        PoolLock lock(*this);
        wrapper = keyGenConnection_;
    }
    if (wrapper && !wrapper->commit())
        throw ZYRPersistenceException(kErrKeyGenCommit, u"Failed to commit KeyGenerator changes.");
}

std::shared_ptr<ZYRConnectionWrapper> zyr_qk_db_DatabaseManagerImpl::keyGenConnection() const {
    PoolLock lock(*this);
    return keyGenConnection_;
}

int32_t zyr_qk_db_DatabaseManagerImpl::idleConnectionCount() const {
    PoolLock lock(*this);
    return static_cast<int32_t>(connectionPool_.size());
}

int32_t zyr_qk_db_DatabaseManagerImpl::registeredConnectionCount() const {
    PoolLock lock(*this);
    return static_cast<int32_t>(usedConnections_.size());
}

}  // namespace objectlayer
