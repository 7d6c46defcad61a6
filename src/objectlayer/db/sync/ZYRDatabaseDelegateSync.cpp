// The package's foreground synchronisation: the entry points and their reports to the callback handler, the
// delegate's monitor, and the exchange under the package's write lock (parameters, engine call, protocol check,
// replay completion).
#include <algorithm>
#include <atomic>
#include <typeinfo>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRCallbackHandler.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRConnectionSyncParams.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRDatabaseManager.h"
#include "objectlayer/db/ZYRDatabaseShared.h"
#include "objectlayer/db/ZYRPackageGuards.h"
#include "objectlayer/db/ZYRPersonalizationSource.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/db/ZYRSynchronizationContext.h"
#include "objectlayer/db/sync/ZYRSyncStreamParameters.h"
#include "objectlayer/db/sync/ZYRSynchronizationGroup.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/mbs/ZYRApplication.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/trace/ZYRCFSCTraceRequest.h"
#include "objectlayer/trace/ZYRCFSCTraceSync.h"
#include "objectlayer/trace/ZYRPerfAgentServiceImpl.h"
#include "objectlayer/trace/ZYRSqlTrace.h"
#include "objectlayer/trace/e2e/ZYRE2ETraceMessage.h"
#include "objectlayer/trace/e2e/ZYRE2ETraceServiceImpl.h"
#include "objectlayer/util/MBOLogger.h"
#include "objectlayer/util/ZYRBaseException.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/core/OperatingSystem.h"
#include "platform/text/TextOps.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

using db_shared::kCancelledMessage;
constexpr std::u16string_view kProtocolVersionKey = u"protocol_version";
constexpr std::u16string_view kMask = u"***";
// The return codes the end-to-end trace message records for the exchange.
constexpr int32_t kHttpOk = 200;
constexpr int32_t kHttpServerError = 500;
constexpr int32_t kDebugLevel = 5;  // the logger's debug level

bool equalsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

// The engine's publications of an exchange: the groups and, when the package has operation-replay rows, their own
// publication, so that submitted changes go up and their results come back with every synchronisation, whatever
// its groups. "*" already names it, and no groups means the engine's default publication alone.
std::u16string enginePublications(const ZYRDatabaseDelegate& delegate, const std::u16string& groups) {
    constexpr std::u16string_view kReplayEntity = u"OperationReplay";
    constexpr std::u16string_view kReplayPublication = u"operationReplay";
    if (groups.empty() || groups == u"*" || !delegate.entityNamed(kReplayEntity))
        return groups;
    const auto names = ZYRStringList::split(groups, u",");
    for (int32_t i = 0; i < names->size(); ++i) {
        if (equalsIgnoringAsciiCase(platform::trim(names->item(i).value_or(u"")), kReplayPublication))
            return groups;
    }
    return groups + u"," + std::u16string(kReplayPublication);
}

int32_t parseDecimal(const std::u16string& text) {
    try {
        return std::stoi(platform::u8(text));
    } catch (const std::exception&) {
        return 0;  // a value that is not a number counts as none
    }
}

using db_shared::describeCurrent;

std::u16string persistenceTrace(std::u16string_view operation, const std::u16string& text) {
    return platform::format(u"ZYRPersistenceException from %@: -- %@", std::u16string(operation), text);
}

// Holds the package's write lock for a scope.
class WriteLock {
  public:
    explicit WriteLock(std::shared_ptr<ZYRReadWriteLockManager> lock) : lock_(std::move(lock)) { lock_->writeLock(); }
    ~WriteLock() { lock_->unlock(); }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

  private:
    std::shared_ptr<ZYRReadWriteLockManager> lock_;
};

bool jsonFlag(const ZYRJsonObject& json, std::u16string_view name) {
    return json.containsKey(name) && json.getBoolean(name);
}

void handToTraceService(const std::shared_ptr<ZYRE2ETraceMessage>& message, int32_t code,
                        const std::u16string& statusLine) {
    message->setReturnCode(code);
    message->setResponseHeaders(statusLine);
    try {
        if (const auto service = ZYRE2ETraceServiceImpl::getInstance())
            service->addMessage(*message);
        MBOLogger::withLevel(kDebugLevel, __FILE__, __LINE__, u"Added a trace message for current request to BTX.");
    } catch (...) {
        // A trace that cannot be kept does not change the synchronisation's outcome.
    }
}

}  // namespace

// ---- entry points

void ZYRDatabaseDelegate::synchronize() {
    synchronize(std::optional<std::u16string>(getNonSystemSyncGroupsCommaSeparated()));
}

void ZYRDatabaseDelegate::synchronize(const std::optional<std::u16string>& groups) {
    synchronizeWithCallback(groups.value_or(getNonSystemSyncGroupsCommaSeparated()), nullptr, nullptr, nullptr);
}

void ZYRDatabaseDelegate::synchronizeWithListener(const std::shared_ptr<ZYRSyncStatusListener>& listener) {
    synchronize(std::optional<std::u16string>(getNonSystemSyncGroupsCommaSeparated()), listener);
}

void ZYRDatabaseDelegate::synchronize(const std::optional<std::u16string>& groups,
                                      const std::shared_ptr<ZYRSyncStatusListener>& listener) {
    synchronize(groups, listener, nullptr);
}

void ZYRDatabaseDelegate::synchronize(const std::optional<std::u16string>& groups,
                                      const std::shared_ptr<ZYRSyncStatusListener>& listener,
                                      const platform::ObjectPtr& userContext) {
    synchronizeWithCallback(groups.value_or(getNonSystemSyncGroupsCommaSeparated()), listener, userContext, nullptr);
}

bool ZYRDatabaseDelegate::synchronizeWithCallback(const std::u16string& groups,
                                                  const std::shared_ptr<ZYRSyncStatusListener>& listener,
                                                  const platform::ObjectPtr& userContext,
                                                  std::shared_ptr<ZYRJsonObject> json) {
    const auto context = ZYRSynchronizationContext::getInstance();
    context->setUserContext(userContext);
    const auto db = database();
    if (!db->databaseExists())
        db->createDatabase();

    auto groupList = ZYRObjectList::getInstance();
    const auto names = ZYRStringList::split(groups, u",");
    for (int32_t i = 0; i < names->size(); ++i) {
        if (auto group = getSynchronizationGroup(names->item(i).value_or(u"")))
            groupList->add(std::dynamic_pointer_cast<platform::Object>(group));
    }
    if (groupList->size() == 0)
        return false;
    checkQueueFrozen(context, groupList);

    context->setStatus(ZYRSynchronizationContext::SYNC_CONTEXT_STARTING);
    if (invokeOnSynchronizeUserCallback(groupList, context) == 0)
        return false;

    bool cancelled = false;
    try {
        synchronize(groups, listener, context, std::move(json));
    } catch (const ZYRPersistenceException& e) {
        if (e.reason().value_or(u"") != kCancelledMessage)
            throw;
        cancelled = true;
    } catch (...) {
        // Any failure becomes this operation's own exception, with the original kept as its cause.
        const auto cause = std::current_exception();
        const std::u16string reason = ZYRBaseException::reasonOf(cause).value_or(u"");
        if (reason == kCancelledMessage) {
            cancelled = true;
        } else {
            ZYRPersistenceException wrapped(kErrSyncWrapped, reason, std::nullopt, cause);
            context->setException(std::make_exception_ptr(wrapped));
            context->setStatus(ZYRSynchronizationContext::SYNC_CONTEXT_FAILED);
            invokeOnSynchronizeUserCallback(groupList, context);
            ZYRCFSCTrace::logError(persistenceTrace(u"synchronizeWithCallback",
                                                    platform::format(u"%d: %@", kErrSyncWrapped, reason)));
            throw wrapped;
        }
    }
    if (getSynchronizationProfile()->getAsyncReplay()) {
        context->setStatus(ZYRSynchronizationContext::SYNC_CONTEXT_UPLOAD_DONE);
        invokeOnSynchronizeUserCallback(groupList, context);
    }
    context->setStatus(cancelled ? ZYRSynchronizationContext::SYNC_CONTEXT_CANCELLED
                                 : ZYRSynchronizationContext::SYNC_CONTEXT_FINISHED);
    invokeOnSynchronizeUserCallback(groupList, context);
    return !cancelled;
}

void ZYRDatabaseDelegate::checkQueueFrozen(const std::shared_ptr<ZYRSynchronizationContext>& context,
                                           const std::shared_ptr<ZYRObjectList>& groups) {
    if (!isSubmissionQueueFrozen())
        return;
    const ZYRPersistenceException frozen(kErrQueueFrozen,
                                         u"Synchronization queue is frozen in resume synchronization pending state.");
    context->setException(std::make_exception_ptr(frozen));
    context->setStatus(ZYRSynchronizationContext::SYNC_CONTEXT_FAILED);
    invokeOnSynchronizeUserCallback(groups, context);
    throw frozen;
}

int32_t ZYRDatabaseDelegate::invokeOnSynchronizeUserCallback(
    const std::shared_ptr<ZYRObjectList>& groups, const std::shared_ptr<ZYRSynchronizationContext>& context) {
    if (isInsideCB_.load()) {
        throw ZYRPersistenceException(kErrNestedSync, u"nested synchronize call is detected because of synchronize "
                                                      u"method is invoked inside onSynchronize callback");
    }
    WriteLock lock(database()->dblock());
    struct InsideCallback {
        std::atomic<bool>& flag;
        explicit InsideCallback(std::atomic<bool>& f) : flag(f) { flag.store(true); }
        ~InsideCallback() { flag.store(false); }
    } inside(isInsideCB_);
    const auto handler = callbackHandler();
    return handler ? handler->onSynchronize(groups, context) : 1;
}

int32_t ZYRDatabaseDelegate::onSynchronizeUserCallback(const std::shared_ptr<ZYRObjectList>& groups,
                                                       const std::shared_ptr<ZYRSynchronizationContext>& context) {
    std::u16string names;
    for (int32_t i = 0; i < groups->size(); ++i) {
        const auto group = std::dynamic_pointer_cast<ZYRSynchronizationGroup>(groups->item(i));
        if (i > 0)
            names += u",";
        if (group)
            names += group->name();
    }
    const auto record = allocInitialTraceRequest(u"onSynchronize", names, std::nullopt,
                                                 platform::box(context->description()), nullptr, false, false);
    int32_t answer = 1;
    struct Finish {
        const std::shared_ptr<ZYRCFSCTraceRequest>& record;
        const int32_t& answer;
        ~Finish() {
            if (record)
                finishTraceRequest(record, platform::box(platform::format(u"result = %d", answer)), 0);
        }
    } finish{record, answer};
    WriteLock lock(database()->dblock());
    if (const auto handler = callbackHandler())
        answer = handler->onSynchronize(groups, context);
    return answer;
}

void ZYRDatabaseDelegate::synchronize(const std::u16string& groups,
                                      const std::shared_ptr<ZYRSyncStatusListener>& listener,
                                      const std::shared_ptr<ZYRSynchronizationContext>& context,
                                      std::shared_ptr<ZYRJsonObject> json) {
    std::lock_guard monitor(syncMonitor_);
    synchronizeLocked(groups, listener, context, std::move(json));
}

// ---- the exchange

void ZYRDatabaseDelegate::synchronizeLocked(const std::u16string& groups,
                                            const std::shared_ptr<ZYRSyncStatusListener>& givenListener,
                                            const std::shared_ptr<ZYRSynchronizationContext>& context,
                                            std::shared_ptr<ZYRJsonObject> json) {
    std::shared_ptr<ZYRSyncStatusListener> listener = givenListener;
    const auto db = database();
    const auto profile = getSynchronizationProfile();
    profile->applyPropertiesFromApplication();
    const std::u16string serverName = profile->getServerName();
    const int32_t port = profile->getPortNumber();
    const std::optional<std::u16string> user = profile->getUser();
    const std::optional<std::u16string> password = profile->getPassword();
    const auto params = ZYRConnectionSyncParams::getInstance();
    params->setVersion(db->syncParamsVersion());

    std::optional<std::u16string> listenerClass;
    if (listener) {
        const auto& object = *listener;
        listenerClass = platform::u16(typeid(object).name());
    }
    const auto record = allocInitialTraceRequest(
        u"synchronize", groups, listenerClass,
        context ? platform::box(context->description()) : nullptr, json, false, false);
    const auto syncResult = record ? ZYRCFSCTraceSync::getInstance() : nullptr;

    struct OuterClosing {
        const std::shared_ptr<ZYRCFSCTraceRequest>& record;
        const std::shared_ptr<ZYRCFSCTraceSync>& result;
        ~OuterClosing() {
            if (record)
                finishTraceRequest(record, result, 0);
        }
    } closing{record, syncResult};
    WriteLock lock(db->dblock());
    traceSynchronize(profile, groups,
                     context && context->userContext() ? std::optional<std::u16string>(context->userContext()->description())
                                                       : std::nullopt,
                     getRemoteId());

    try {
        const auto metadata = db->metaData();
        const bool initial = groups == kInitialSyncGroup || keyGeneratorNeedsInitialSync();
        sessionUser_ = user;
        sessionPassword_ = password;
        if (const auto parameters = personalizationParameters()) {
            parameters->setUsername(user);
            parameters->setPassword(password);
            parameters->saveUserNamePassword();
        }
        const bool asyncReplay = !initial && profile->getAsyncReplay();
        if (!json)
            json = ZYRJsonObject::getInstance();
        if (asyncReplay && !isReplayQueueEmpty() && context && context->userContext() &&
            !std::dynamic_pointer_cast<platform::StringBox>(context->userContext()))
            throw ZYRPersistenceException(kErrAsyncReplayContext, u"user context must be string for async operation replay");

        std::shared_ptr<ZYRE2ETraceMessage> trace;
        auto wrapper = getConnectionWrapper();
        package_guards::PooledConnection pooled(wrapper);
        try {
            // Parameters.
            params->setIsHttps(equalsIgnoringAsciiCase(profile->getNetworkProtocol(), u"https"));
            params->setIsKeepPartialDownload(profile->getResumeSynchornization());
            params->setIsResumePartialDownload(jsonFlag(*json, u"resumePartialDownload"));
            params->setUserName(platform::format(u"%@@%@", user.value_or(u"(null)"), profile->getDomainName()));
            const auto application = ZYRApplication::getInstance();
            const auto settings = application ? application->applicationSettings() : nullptr;
            const std::optional<std::u16string> connectionId = settings ? settings->connectionId() : std::nullopt;
            if (password) {
                // With a certificate the password part is missing and written as such.
                const std::u16string secret = profile->certificate() ? std::u16string(u"(null)") : *password;
                params->setPassword(platform::format(u"%@@qdca://%@", secret, connectionId.value_or(u"(null)")));
            }
            sync_stream::StreamParameterInputs inputs;
            inputs.serverName = serverName;
            inputs.port = port;
            inputs.https = params->isHttps();
            inputs.applicationIdentifier = application ? application->applicationIdentifier() : std::nullopt;
            inputs.versionedPrefix = db->packageVersionedPrefix();
            inputs.connectionId = connectionId;
            sync_stream::StreamParameters stream = sync_stream::buildStreamParameters(*profile, inputs);
            trace = stream.trace;
            params->setStreamParams(stream.text);
            params->setPublications(enginePublications(*this, groups));
            params->setAuthenticationParams(authParam(groups, initial));
            params->setUploadOnly(jsonFlag(*json, u"uploadOnly"));
            params->setTableOrder(platform::format(u"TableOrder=%@", getTableOrder(*getMBOMetaDatas(groups))));

            // Trace lines, secrets masked.
            const auto traceProfile = connectionProfile();
            if (ZYRSqlTrace::getEnabled(traceProfile)) {
                auto shown = ZYRJsonObject::getInstance();
                const auto& auth = *params->authenticationParams();
                std::vector<std::u16string> masked = encodedPersonalizationKeys();
                masked.emplace_back(u"password");
                const auto keys = auth.keys();
                for (int32_t i = 0; i < keys->size(); ++i) {
                    const std::u16string key = keys->item(i).value_or(u"");
                    const bool secret = std::find(masked.begin(), masked.end(), key) != masked.end();
                    if (secret)
                        shown->setString(key, std::u16string(kMask));
                    else
                        shown->add(key, auth.item(key));
                }
                ZYRSqlTrace::log(traceProfile, u"auth parameter = %@", shown->toString());
                ZYRSqlTrace::logWithDetail(traceProfile, u"stream parameters = %@",
                                           sync_stream::maskedStreamParameters(stream.text));
                ZYRSqlTrace::log(traceProfile, u"synchronize %@", groups);
            }

            // The engine call.
            if (!listener && (ZYRCFSCTrace::isEnabled() || (ZYRE2ETraceServiceImpl::getInstance() &&
                                                            ZYRE2ETraceServiceImpl::getInstance()->isTraceEnabled()) ||
                              ZYRPerfAgentServiceImpl::isEnabled()))
                listener = ZYRDefaultSyncStatusListener::getInstance();
            const auto manager = db->manager();
            if (listener) {
                manager->synchronize(wrapper, params, listener, getTableMBOMap(), trace,
                                     platform::format(u"[db synchronize:%@:%@:%d]", groups, serverName, port),
                                     syncResult);
                if (trace)
                    handToTraceService(trace, kHttpOk, platform::format(u"HTTP/1.1 %d OK", kHttpOk));
            } else {
                manager->synchronize(wrapper, params);
            }

            // The server's protocol version.
            int32_t serverProtocol = 0;
            if (const auto properties = entityNamed(u"PackageProperties")) {
                const auto keyColumn = properties->tryGetAttribute(u"key");
                const auto valueColumn = properties->tryGetAttribute(u"value");
                if (keyColumn && valueColumn) {
                    const auto statement = wrapper->prepareStatement(platform::format(
                        u"select %@ from %@ where %@ = ?", quotedStringFor(valueColumn->column().value_or(u"")),
                        quotedStringFor(properties->table().value_or(u"")),
                        quotedStringFor(keyColumn->column().value_or(u""))));
                    package_guards::Closer<ZYRStatementWrapper> closeStatement(statement);
                    statement->setString(1, u"key", std::u16string(kProtocolVersionKey));
                    const auto rows = statement->executeQuery();
                    package_guards::Closer<ZYRResultSetWrapper> closeRows(rows);
                    if (rows->next())
                        serverProtocol = parseDecimal(rows->getString(1, u"value").value_or(u"0"));
                }
            }
            if (!initial && serverProtocol < getProtocolVersion()) {
                const ZYRPersistenceException incompatible(
                    kErrProtocolVersion,
                    platform::format(u"device protocol version is incompatible with the server protocol version. "
                                     u"(%i) > %i",
                                     getProtocolVersion(), serverProtocol));
                if (const auto handler = callbackHandler())
                    handler->onMessageException(std::make_exception_ptr(incompatible));
                throw incompatible;
            }
            operationReplayFinish(groups);
            // The exchange may have brought new stored keys.
            if (const auto parameters = personalizationParameters())
                parameters->load();
        } catch (...) {
            // Any failure: the cleanup here runs, and the failure goes on as it came.
            const auto failure = std::current_exception();
            const std::u16string reason = ZYRBaseException::reasonOf(failure).value_or(u"");
            if (trace)
                handToTraceService(trace, kHttpServerError,
                                   platform::format(u"HTTP/1.1 %d %@", kHttpServerError, reason));
            try {
                setDeletedReplayRowCount(0);
            } catch (...) {
                // Not swallowed: the failure is traced and raised again as this operation's.
                const std::u16string text = describeCurrent();
                ZYRCFSCTrace::logError(persistenceTrace(u"setDeletedReplayRowCount", text));
                ZYRSqlTrace::traceErrorAndRethrow(connectionProfile(), std::current_exception(), u"%@",
                                                  persistenceTrace(u"setDeletedReplayRowCount", text));
            }
            if (reason.starts_with(u"loginFail")) {
                if (const auto handler = callbackHandler())
                    handler->onLoginFailure();
            }
            throw;
        }
    } catch (...) {
        // Any failure: the cleanup here runs, and the failure goes on as it came.
        const std::u16string text = describeCurrent();
        ZYRCFSCTrace::logError(persistenceTrace(u"synchronize", text));
        if (ZYRBaseException::reasonOf(std::current_exception()).value_or(u"") == kCancelledMessage)
            throw;
        ZYRSqlTrace::traceErrorAndRethrow(connectionProfile(), std::current_exception(), u"%@", text);
    }
}

// ---- authentication parameters

std::vector<std::pair<std::u16string, std::optional<std::u16string>>> ZYRDatabaseDelegate::personalizationValues() {
    if (const auto parameters = personalizationParameters())
        return parameters->getAllPersonalizationKeys();
    return {{u"username", sessionUser_}, {u"password", sessionPassword_}};
}

std::vector<std::u16string> ZYRDatabaseDelegate::encodedPersonalizationKeys() {
    if (const auto parameters = personalizationParameters())
        return parameters->encryptedKeyNames();
    return {};
}

std::shared_ptr<ZYRJsonObject> ZYRDatabaseDelegate::authParam(const std::u16string& groups, bool isInitialSync) {
    const auto db = database();
    const auto metadata = db->metaData();
    auto json = ZYRJsonObject::getInstance();
    for (const auto& [key, value] : personalizationValues())
        json->setNullableString(key, value);
    json->setString(u"publications", groups);
    json->setString(u"pv", platform::format(u"%d", getProtocolVersion()));
    const auto application = ZYRApplication::getInstance();
    const auto settings = application ? application->applicationSettings() : nullptr;
    const auto connectionId = settings ? settings->connectionId() : std::nullopt;
    json->setString(u"pid", platform::format(u"qdca://%@", connectionId.value_or(u"(null)")));
    json->setNullableString(u"app", db->appName());
    json->setNullableString(u"appId", application ? application->applicationIdentifier() : std::nullopt);
    if (isInitialSync) {
        auto entityMap = ZYRJsonObject::getInstance();
        auto pullQueryMap = ZYRJsonObject::getInstance();
        const auto& entities = metadata->entityList();
        for (int32_t i = 0; entities && i < entities->size(); ++i) {
            const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(entities->item(i));
            if (!entity)
                continue;
            const std::u16string name = entity->name().value_or(u"");
            entityMap->setInt(name, entity->id());
            if (name.ends_with(u"_pull_pq")) {
                auto positions = ZYRJsonObject::getInstance();
                const auto& attributes = entity->attributes();
                for (int32_t a = 0; attributes && a < attributes->size(); ++a) {
                    if (const auto attribute = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(attributes->item(a)))
                        positions->setInt(attribute->name().value_or(u""), a + 1);
                }
                pullQueryMap->setObject(name, positions);
            }
        }
        json->setObject(u"mboMap", entityMap);
        json->setObject(u"pqTableMap", pullQueryMap);
        json->setString(u"isInitialSync", u"true");
    }
    const auto profile = getSynchronizationProfile();
    json->setString(u"cle", profile->getStringWithDefault(u"changeLogEnabled", u"false"));
    json->setString(u"_as", ZYRStringUtil::toString_boolean(!isInitialSync && profile->getAsyncReplay()));
    json->setString(u"os", platform::format(u"%@ %@", platform::operatingSystemName(), platform::operatingSystemVersion()));
    return json;
}

}  // namespace objectlayer
