/*
 * Holds the process's one messaging front end and drives the client through three states: shut
 * down, initialized and started. initInstance fixes the application id and creates the instance;
 * the first call that needs an initialized client initializes it, and startClient starts the
 * engine. Listeners and server-callable objects are to be added before the start, and
 * shutdownClient forgets them. Events from other threads are posted to the main queue, where the
 * listener lists are read. Lifecycle steps run under the recursive instance mutex, while listener
 * fields, saved objects and the class-wide values have locks of their own.
 */
#include "objectlayer/mbs/frontend/MessagingClientFrontEnd.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "messaging/client/ClientConfig.h"
#include "messaging/client/ClientConfigHelpers.h"
#include "messaging/client/Connection.h"
#include "messaging/client/CqdcaObject.h"
#include "messaging/client/ServerVersionInfo.h"
#include "messaging/client/provisioning/DeviceLogs.h"
#include "messaging/client/provisioning/LogUploader.h"
#include "messaging/client/queues/CqdcaAsyncResponse.h"
#include "messaging/client/transport/HttpCommMgr.h"
#include "messaging/common/DataVaultBridge.h"
#include "messaging/common/LastError.h"
#include "messaging/common/MessagingLog.h"
#include "messaging/device/ClientApp.h"
#include "messaging/device/FileTransfer.h"
#include "messaging/device/ProvisioningHostImpl.h"
#include "messaging/pim/store/ClientQueueTable.h"
#include "messaging/pim/store/MessageStore.h"
#include "messaging/pim/store/SettingsTable.h"
#include "objectlayer/mbs/frontend/MessagingCallbacks.h"
#include "objectlayer/mbs/frontend/MessagingClientException.h"
#include "objectlayer/mbs/frontend/ZYREngine.h"
#include "objectlayer/vault/DataVaultMessagingBridge.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

constexpr int32_t kErrTraceFileAbsent = 14812;
constexpr int32_t kErrWrongValueKind = 14804;
constexpr int32_t kErrDisplayOnly = 14816;
constexpr int kDisplayOnlyMode = 1;
constexpr int32_t kPropUseHttps = 20;

// Process-wide values of the front end.
struct ClassState {
    std::mutex mutex;  // the class lock: initInstance and the slow path of getInstance
    std::optional<std::u16string> appId;                  // guarded by mutex
    std::shared_ptr<MessagingClientFrontEnd> instance;    // guarded by mutex
    // Atomic so that clientState and the quick checks can read it without a lock; the lifecycle
    // steps store it while holding the instance mutex. The values are also used as bits in the
    // masks given to checkClientState.
    std::atomic<int32_t> clientState{MessagingClientFrontEnd::kShutdown};
    // The saved server-callable objects and responses (not owned; no duplicates), guarded by savedMutex.
    std::mutex savedMutex;
    // Raw pointers are kept until shutdownClient clears them, and each restart hands them to the
    // client again. Whoever registers an object must keep it alive that long.
    std::vector<qd::CqdcaObject*> savedObjects;
    std::vector<qd::CqdcaAsyncResponse*> savedResponses;
};

// A function-local static is built on first use and its initialization is thread-safe, so the
// state is ready even for a caller that runs during static initialization.
ClassState& classState() {
    static ClassState state;
    return state;
}

void qdLog(const std::string& text, UI32 level = CqdCALog::eLevel1) {
    (void)QdLog(text.c_str(), level);
}

// Registers a saved object with the QDCA client, unless the device client's own "GetDeviceLogs" is meant.
void registerWithClient(CVelkoQdcaClient* client, qd::CqdcaObject* object) {
    // Without a client the object stays in the saved list only, and mclReregisterHandlers hands it
    // over later.
    if (client == nullptr)
        return;
    // Both conditions must hold to skip an object. One with this name is registered normally when
    // the property is not 1.
    if (std::string(object->getName().c_str()) == kGetDeviceLogsName &&
        CClientConfig::GetInstance()->GetPropInt(PROP_APP_SUPPORT_HWA) == 1) {
        qdLog("MessagingClientLib: GetDeviceLogs is the device client's while hybrid apps are supported");
        return;
    }
    client->RegisterObject(object);
}

const char* stateMessage(int32_t state) {
    switch (state) {
        case MessagingClientFrontEnd::kShutdown: return "Client state error. Client is shutdown";
        case MessagingClientFrontEnd::kInitialized: return "Client state error. Client is initialized, but not started.";
        default: return "Client state error. Client is already started.";
    }
}

// Works on the copy that the list accessors return, so no lock is held while a listener runs and a
// listener may itself call methods that take fieldsMutex_. Null entries are skipped. Exceptions
// are logged and do not reach the main queue.
template <typename T, typename Call>
void walk(const std::vector<std::shared_ptr<T>>& listeners, const char* what, Call call) {
    try {
        for (const auto& listener : listeners)
            if (listener)
                call(*listener);
    } catch (const std::exception& e) {
        qdLog(std::string("MessagingClientLib: a ") + what + " listener failed: " + e.what());
    } catch (...) {
        // A listener's failure is logged and ends at this boundary: the messaging client and the other listeners go on.
        qdLog(std::string("MessagingClientLib: a ") + what + " listener failed");
    }
}

}  // namespace

// ---- creation ----------------------------------------------------------------------------------------------

void MessagingClientFrontEnd::initInstance(const std::optional<std::u16string>& appId) {
    // The class lock covers the check and the creation together, so two threads calling at once
    // still produce a single instance and a single application id.
    ClassState& s = classState();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!appId || appId->empty()) {
        qdLog("MessagingClientLib: ERROR initInstance called with empty App ID");
        // An empty id does not throw: the caller has to look at the last error, and the next
        // getInstance fails if no valid call came before.
        QD_SET_LAST_ERR(kMclErrAppIdEmpty, "App ID empty", 0, nullptr);
        return;
    }
    std::shared_ptr<MessagingClientFrontEnd> created;
    if (!s.appId || s.appId->empty()) {
        s.appId = *appId;
        // The suffix is set before the client library is initialized below, so the id is already
        // in place for whatever that step reads.
        DeviceIdSuffix() = qd::CqdString(platform::u8(*appId).c_str());
        // The message store takes its key from the messaging data vault: the vault is wired in before anything of
        // the messaging layer can open the store. A bridge installed earlier (by the application) is kept.
        if (!dataVaultBridgeInstalled())
            installDataVaultMessagingBridge();
        s.instance = std::make_shared<MessagingClientFrontEnd>(Key{});
        // Set only by the call that creates the instance; it tells the code after the unlock that
        // the callbacks still have to be installed.
        created = s.instance;
        InitQdClientLibrary();
    }
    qdLog("MessagingClientLib: initInstance called with appid:" + platform::u8(*appId));
    // On the creating call the two are equal. Later calls with the same id pass and change
    // nothing, while a different id throws 14801 and leaves the first one in force.
    if (*appId != *s.appId)
        throwMessagingClientException(kMclErrAppIdImmutable, u"MessagingClientLib: : Application ID is immutable");
    // Released before the callbacks are installed, because receivers such as applicationIdText
    // take this same non-recursive mutex and would deadlock if called from here on this thread.
    lock.unlock();
    if (created) {
        installMessagingCallbacks();
        (void)MessagingClientLib::install(created);
    }
}

std::shared_ptr<MessagingClientFrontEnd> MessagingClientFrontEnd::getInstance() {
    ClassState& s = classState();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The lock guard releases the mutex while the exception unwinds, so a call that came too early
    // does not block a later initInstance.
    if (!s.instance)
        throwMessagingClientException(
            kMclErrAppIdImmutable,
            u"MessagingClientLib: initInstance must be called prior to getInstanceRuntimeException: Application ID "
            u"is required");
    return s.instance;
}

// The variant for callbacks, which may arrive before initInstance: it returns null where
// getInstance throws.
std::shared_ptr<MessagingClientFrontEnd> MessagingClientFrontEnd::instanceIfCreated() {
    ClassState& s = classState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.instance;
}

void MessagingClientFrontEnd::throwMessagingClientException(int32_t code, const std::u16string& message) {
    throw MessagingClientException(code, message);
}

int32_t MessagingClientFrontEnd::clientState() {
    return classState().clientState.load();
}

void MessagingClientFrontEnd::forgetInstanceForTesting() {
    // Shuts down while the instance can still be found, since the shutdown may wait for restarts
    // that look it up.
    if (auto instance = instanceIfCreated())
        instance->shutdownClient();
    uninstallMessagingCallbacks();
    // Declared outside the block so that the last reference goes away after the class lock is
    // released; the destructor then does not run under it.
    std::shared_ptr<MessagingClientFrontEnd> dropped;
    {
        ClassState& s = classState();
        std::lock_guard<std::mutex> lock(s.mutex);
        dropped.swap(s.instance);
        s.appId.reset();
        s.clientState.store(kShutdown);
        std::lock_guard<std::mutex> saved(s.savedMutex);
        s.savedObjects.clear();
        s.savedResponses.clear();
    }
    DeviceIdSuffix().Empty();
    // The port is cleared only if it still points to the dropped instance; one installed by
    // someone else stays.
    if (MessagingClientLib::getInstance() == dropped)
        (void)MessagingClientLib::install(nullptr);
}

// ---- lifecycle ---------------------------------------------------------------------------------------------

void MessagingClientFrontEnd::checkClientState(int32_t mask) {
    // Passes when the current state is in the mask and throws 14810 otherwise. A mask of exactly
    // kInitialized also initializes a client that is shut down, so startClient works directly
    // after initInstance. The combined mask kShutdown | kInitialized, used for adding listeners,
    // accepts a shut-down client without initializing it.
    ClassState& s = classState();
    if (s.clientState.load() == kShutdown && mask == kInitialized) {
        std::lock_guard<std::recursive_mutex> lock(instanceMutex_);
        // Tested again under the lock, because another thread may have initialized the client
        // between the first test and this one; without it Initialize could run twice.
        if (s.clientState.load() == kShutdown) {
            // Incomplete settings throw 14802 and leave the state at shut down, so the caller can
            // complete them and try again.
            if (!isConfigured()) {
                qdLog("MessagingClientLib: checkClientState - connection settings incomplete");
                throwMessagingClientException(kMclErrSettingsIncomplete,
                                              u"MessagingClientLib: connection settings incomplete");
            }
            (void)GetClientApp()->Initialize();
            s.clientState.store(kInitialized);
        }
    }
    // Read anew, since the block above may have changed it. With mask kInitialized, a started
    // client ends up here and throws with the "already started" message.
    const int32_t state = s.clientState.load();
    if ((state & mask) != 0)
        return;
    const char* message = stateMessage(state);
    qdLog(message);
    throwMessagingClientException(kMclErrClientState, platform::u16(message));
}

void MessagingClientFrontEnd::startClient() {
    qdLog("MessagingClientLib: startClient.");
    // The mutex has to be recursive: checkClientState locks it again on this thread when it
    // initializes the client.
    std::lock_guard<std::recursive_mutex> lock(instanceMutex_);
    // A second startClient fails here, because a started client does not match the mask.
    checkClientState(kInitialized);
    const int32_t result = ZYREngine::getZYREngine().BRNFNstartEngine();
    // On failure the state stays at initialized, so startClient can be called again without a
    // shutdown. The engine's own result becomes the exception's code.
    if (result != 0) {
        qdLog("MessagingClientLib: startClient failed with error: " + std::to_string(result));
        throwMessagingClientException(result, u"RuntimeException: Failure in startClient");
    }
    classState().clientState.store(kStarted);
}

void MessagingClientFrontEnd::shutdownClient() {
    // A restart already asked for finishes first; one that comes after the shutdown finds the client shut down.
    MCLEngineRestarter::joinEngineRestarters();
    {
        // Taken only after the join above: mclRestartEngine needs this mutex, so waiting for a
        // restart while holding it would deadlock.
        std::lock_guard<std::recursive_mutex> lock(instanceMutex_);
        qdLog("MessagingClientLib: shutdownClient.");
        ClassState& s = classState();
        // A client that is already shut down keeps its listeners, including those added before the
        // first start.
        if (s.clientState.load() == kShutdown)
            return;
        (void)ZYREngine::getZYREngine().BRNFNstopEngine();
        (void)GetClientApp()->Uninitialize();
        s.clientState.store(kShutdown);
        // Listeners do not survive a shutdown; the application has to add them again before the
        // next start.
        clearListenerLists();
        std::lock_guard<std::mutex> saved(s.savedMutex);
        s.savedResponses.clear();
        s.savedObjects.clear();
    }
    // Waits for restarts that were requested while the shutdown was running, again without holding
    // the instance mutex.
    MCLEngineRestarter::joinEngineRestarters();
}

void MessagingClientFrontEnd::restartClient() {
    std::lock_guard<std::recursive_mutex> lock(instanceMutex_);
    qdLog("MessagingClientLib: restartClient.");
    // A started client gets an engine restart. An initialized one is torn down and set up again in
    // place, then receives the saved handlers once more; its state value does not change. A client
    // that is shut down is left alone.
    switch (classState().clientState.load()) {
        case kStarted:
            mclRequestEngineRestartNow();
            break;
        case kInitialized:
            (void)GetClientApp()->Uninitialize();
            (void)GetClientApp()->Initialize();
            mclReregisterHandlers();
            break;
        default:
            break;
    }
}

void MessagingClientFrontEnd::suspendConnection() {
    std::lock_guard<std::recursive_mutex> lock(instanceMutex_);
    qdLog("MessagingClientLib: suspendConnection.");
    // Only a started client passes: with this mask a shut-down client is not initialized on the
    // way but throws 14810.
    checkClientState(kStarted);
    // Waits for a start still in progress, so that the client looked up next is not one caught
    // halfway through starting.
    ZYREngine::getZYREngine().waitForStartToSettle();
    // The IsStopped test makes a second suspend do nothing. The state stays at started, which is
    // what lets resumeConnection pass its own check.
    if (CVelkoQdcaClient* client = GetClientApp()->GetQdcaClient(); client != nullptr && !client->IsStopped())
        client->Stop();
}

void MessagingClientFrontEnd::resumeConnection() {
    std::lock_guard<std::recursive_mutex> lock(instanceMutex_);
    qdLog("MessagingClientLib: resumeConnection.");
    checkClientState(kStarted);
    ZYREngine::getZYREngine().waitForStartToSettle();
    if (CVelkoQdcaClient* client = GetClientApp()->GetQdcaClient(); client != nullptr && client->IsStopped())
        client->Start();
}

bool MessagingClientFrontEnd::isConfigured() {
    return CClientConfig::GetInstance()->IsConfigured();
}

bool MessagingClientFrontEnd::isMessagingDBExist() {
    return ZYREngine::isMessagingDBExist();
}

void MessagingClientFrontEnd::resetMessagingState() {
    ZYREngine::resetMessagingState();
}

std::optional<bool> MessagingClientFrontEnd::hasQueuedRequests() {
    // Without a database there can be no queued request, and returning here avoids opening one
    // just to ask.
    if (!isMessagingDBExist())
        return false;
    // Held to the end, so that no other user of this lock opens or closes the database between the
    // test, the read and the close.
    csLock lock(&DbCriticalSection(), "hasQueuedRequests");
    // Remembers whether someone else has the database open. It is closed below only if it was
    // closed on entry; closing it otherwise would take it away from its user.
    const bool wasOpen = MsgDb() != nullptr;
    QDCARequestItem* oldest = nullptr;
    const ETINT32 rc = ReadNextQDCARequest(&oldest);
    // Only the existence of a record matters, so it is freed at once, before the database may be
    // closed.
    if (oldest != nullptr)
        FreeQDCARequestRecord(oldest, 1);
    if (!wasOpen)
        CloseDb();
    // Three outcomes: no row gives false, a row gives true, and a read error gives an empty
    // optional, so callers can tell "nothing queued" from "unknown".
    if (rc == kStoreNoSuchRow)
        return false;
    if (rc != kStoreSuccess)
        return std::nullopt;
    return true;
}

void mclRegisterQdcaObject(qd::CqdcaObject* object) {
    if (object == nullptr)
        return;
    qdLog(std::string("MessagingClientLib: register QdcaObject.  Name:") + object->getName().c_str());
    // Registration has to come before startClient: a started client throws 14810 here, while one
    // that is shut down is initialized first.
    MessagingClientFrontEnd::getInstance()->checkClientState(MessagingClientFrontEnd::kInitialized);
    {
        ClassState& s = classState();
        std::lock_guard<std::mutex> lock(s.savedMutex);
        // The same pointer is saved only once, so a restart does not register it twice. It is
        // still passed to the client on every call.
        if (std::find(s.savedObjects.begin(), s.savedObjects.end(), object) == s.savedObjects.end())
            s.savedObjects.push_back(object);
    }
    // Done after savedMutex is released, so the client's own code does not run under that lock.
    registerWithClient(GetClientApp()->GetQdcaClient(), object);
}

void mclRegisterQdcaAsyncResponse(qd::CqdcaAsyncResponse* response) {
    if (response == nullptr)
        return;
    qdLog(std::string("MessagingClientLib: register QdcaAsyncResponse.  Name:") + response->getName().c_str());
    MessagingClientFrontEnd::getInstance()->checkClientState(MessagingClientFrontEnd::kInitialized);
    {
        ClassState& s = classState();
        std::lock_guard<std::mutex> lock(s.savedMutex);
        // The same rule as for objects: one entry per pointer, kept without ownership until
        // shutdown.
        if (std::find(s.savedResponses.begin(), s.savedResponses.end(), response) == s.savedResponses.end())
            s.savedResponses.push_back(response);
    }
    if (CVelkoQdcaClient* client = GetClientApp()->GetQdcaClient())
        client->RegisterAsyncResponse(response);
}

void mclReregisterHandlers() {
    // Initializes the client if it is shut down, which mclRestartEngine relies on; a started
    // client is refused.
    MessagingClientFrontEnd::getInstance()->checkClientState(MessagingClientFrontEnd::kInitialized);
    std::vector<qd::CqdcaObject*> objects;
    std::vector<qd::CqdcaAsyncResponse*> responses;
    {
        ClassState& s = classState();
        std::lock_guard<std::mutex> lock(s.savedMutex);
        // Copied under the lock and walked without it, so a registration from another thread is
        // neither blocked for the whole loop nor able to invalidate the iteration.
        objects = s.savedObjects;
        responses = s.savedResponses;
    }
    CVelkoQdcaClient* client = GetClientApp()->GetQdcaClient();
    for (qd::CqdcaObject* object : objects) {
        qdLog(std::string("MessagingClientLib: register QdcaObject .  Name:") + object->getName().c_str());
        registerWithClient(client, object);
    }
    for (qd::CqdcaAsyncResponse* response : responses) {
        qdLog(std::string("MessagingClientLib: register QdcaAsyncResponse.  Name:") + response->getName().c_str());
        if (client != nullptr)
            client->RegisterAsyncResponse(response);
    }
}

void mclRestartEngine() {
    auto instance = MessagingClientFrontEnd::getInstance();
    // Held over the whole restart, so a shutdown or start from another thread sees the state
    // before or after it, not in between. The nested calls lock it again, which the recursive
    // mutex allows.
    std::lock_guard<std::recursive_mutex> lock(instance->instanceMutex());
    (void)ZYREngine::getZYREngine().BRNFNstopEngine();
    // Set to shut down so that the next check initializes the client again; left at started, the
    // re-registration would throw 14810. Unlike shutdownClient, this keeps the listeners and the
    // saved objects.
    classState().clientState.store(MessagingClientFrontEnd::kShutdown);
    mclReregisterHandlers();
    instance->startClient();
}

// ---- listeners ---------------------------------------------------------------------------------------------

template <typename T>
void MessagingClientFrontEnd::addListener(const char* logLine, std::vector<std::shared_ptr<T>>& list,
                                          std::shared_ptr<T> listener) {
    qdLog(logLine);
    // Lock order is the instance mutex first, then fieldsMutex_. Keeping the first over the check
    // and the insertion stops a start from slipping in between them.
    std::lock_guard<std::recursive_mutex> lock(instanceMutex_);
    // A started client is refused with 14810. Duplicates are not filtered, so a listener added
    // twice is called twice per event.
    checkClientState(kShutdown | kInitialized);
    std::lock_guard<std::mutex> fields(fieldsMutex_);
    list.push_back(std::move(listener));
}

void MessagingClientFrontEnd::addConnectionStateListener(std::shared_ptr<ConnectionStateListenerDelegate> listener) {
    addListener("MessagingClientLib: addConnectionStateListener", connStateListenerDelegateArray_,
                std::move(listener));
}
void MessagingClientFrontEnd::addConfigurationChangeListener(
    std::shared_ptr<ConfigurationChangeListenerDelegate> listener) {
    addListener("MessagingClientLib: addConfigurationChangeListener", configurationChangeListenerDelegateArray_,
                std::move(listener));
}
void MessagingClientFrontEnd::addClientInitializeListener(std::shared_ptr<ClientInitializeListenerDelegate> listener) {
    addListener("MessagingClientLib: addClientInitializeListener", clientInitializeListenerDelegateArray_,
                std::move(listener));
}
void MessagingClientFrontEnd::addPushNotificationListener(std::shared_ptr<PushNotificationListenerDelegate> listener) {
    addListener("MessagingClientLib: addPushNotificationListener", pushListenerDelegateArray_, std::move(listener));
}
void MessagingClientFrontEnd::addRequestListener(std::shared_ptr<RequestListenerDelegate> listener) {
    addListener("MessagingClientLib: addRequestListener", requestListenerDelegateArray_, std::move(listener));
}
void MessagingClientFrontEnd::addHTTPSErrorListener(std::shared_ptr<HTTPSErrorListenerDelegate> listener) {
    addListener("MessagingClientLib: addHTTPSErrorListener", httpsErrorListenerDelegateArray_, std::move(listener));
}

// The accessors return copies made under the lock. A caller can walk its copy while another thread
// adds or clears listeners, and the shared pointers keep those listeners alive meanwhile.
std::vector<std::shared_ptr<ConnectionStateListenerDelegate>>
MessagingClientFrontEnd::connStateListenerDelegateArray() const {
    std::lock_guard<std::mutex> lock(fieldsMutex_);
    return connStateListenerDelegateArray_;
}
std::vector<std::shared_ptr<ConfigurationChangeListenerDelegate>>
MessagingClientFrontEnd::configurationChangeListenerDelegateArray() const {
    std::lock_guard<std::mutex> lock(fieldsMutex_);
    return configurationChangeListenerDelegateArray_;
}
std::vector<std::shared_ptr<ClientInitializeListenerDelegate>>
MessagingClientFrontEnd::clientInitializeListenerDelegateArray() const {
    std::lock_guard<std::mutex> lock(fieldsMutex_);
    return clientInitializeListenerDelegateArray_;
}
std::vector<std::shared_ptr<PushNotificationListenerDelegate>> MessagingClientFrontEnd::pushListenerDelegateArray()
    const {
    std::lock_guard<std::mutex> lock(fieldsMutex_);
    return pushListenerDelegateArray_;
}
std::vector<std::shared_ptr<RequestListenerDelegate>> MessagingClientFrontEnd::requestListenerDelegateArray() const {
    std::lock_guard<std::mutex> lock(fieldsMutex_);
    return requestListenerDelegateArray_;
}
std::vector<std::shared_ptr<HTTPSErrorListenerDelegate>> MessagingClientFrontEnd::httpsErrorListenerDelegateArray()
    const {
    std::lock_guard<std::mutex> lock(fieldsMutex_);
    return httpsErrorListenerDelegateArray_;
}

// Empties the six lists only; the single delegates for challenges, results and token errors are
// not touched here.
void MessagingClientFrontEnd::clearListenerLists() {
    std::lock_guard<std::mutex> lock(fieldsMutex_);
    connStateListenerDelegateArray_.clear();
    configurationChangeListenerDelegateArray_.clear();
    clientInitializeListenerDelegateArray_.clear();
    pushListenerDelegateArray_.clear();
    requestListenerDelegateArray_.clear();
    httpsErrorListenerDelegateArray_.clear();
}

// ---- events on the main queue ------------------------------------------------------------------------------

void MessagingClientFrontEnd::postConnectionStateChanged(int32_t state, int32_t connectionType, int32_t error,
                                                         std::u16string message) {
    // The captured pointer keeps the front end alive until the block has run. The same pattern
    // serves the other events, and it needs an instance owned by a shared pointer, as initInstance
    // creates it.
    auto self = shared_from_this();
    platform::performOnMainThread(
        [self, state, connectionType, error, message = std::move(message)] {
            // The list is read when the block runs, not when the event is posted, so listeners
            // cleared by a shutdown in between no longer get the event.
            walk(self->connStateListenerDelegateArray(), "connection state",
                 [&](ConnectionStateListenerDelegate& l) {
                     l.onConnectionStateChanged(state, connectionType, error, message);
                 });
        },
        false);
}

void MessagingClientFrontEnd::postConfigurationChange(int32_t propertyId, platform::ObjectPtr value) {
    auto self = shared_from_this();
    platform::performOnMainThread(
        [self, propertyId, value = std::move(value)] {
            // The value may be null for a property of unknown type and is passed on as it is.
            walk(self->configurationChangeListenerDelegateArray(), "configuration change",
                 [&](ConfigurationChangeListenerDelegate& l) { l.onConfigurationChange(propertyId, value); });
        },
        false);
}

void MessagingClientFrontEnd::postClientInitialize() {
    auto self = shared_from_this();
    platform::performOnMainThread(
        [self] {
            walk(self->clientInitializeListenerDelegateArray(), "client initialize",
                 [](ClientInitializeListenerDelegate& l) { l.onClientInitialize(); });
        },
        false);
}

void MessagingClientFrontEnd::postHttpsError(int32_t code, std::u16string message) {
    auto self = shared_from_this();
    // The message is moved into the block and belongs to it, so the caller's text need not outlive
    // the call.
    platform::performOnMainThread(
        [self, code, message = std::move(message)] {
            walk(self->httpsErrorListenerDelegateArray(), "HTTPS error",
                 [&](HTTPSErrorListenerDelegate& l) { l.onHTTPSError(code, message); });
        },
        false);
}

// ---- challenges --------------------------------------------------------------------------------------------

void MessagingClientFrontEnd::challengeCertificate(const std::optional<std::u16string>& host) {
    auto self = shared_from_this();
    platform::performOnMainThread([self, host] { self->challengeCertificatePrivate(host); }, false);
}

void MessagingClientFrontEnd::challengeCertificatePrivate(const std::optional<std::u16string>& host) {
    // With a listener, the answer is left to it and comes back later through
    // certificateChallengeResult. Without one, the refusal is sent at once, so that whoever waits
    // for the result still gets an answer.
    if (auto listener = certChallengeListenerDelegate()) {
        listener->onCertificateChallenge(host);
        return;
    }
    qdLog("certChallengeListenerDelegate not implemented, deny HTTPS certificate");
    certificateChallengeResult(false);
}

void MessagingClientFrontEnd::httpsClientCertificateChallenge() {
    auto self = shared_from_this();
    platform::performOnMainThread([self] { self->challengeClientIdentityPrivate(); }, false);
}

void MessagingClientFrontEnd::challengeClientIdentityPrivate() {
    // Same rule as for the server certificate; here a null identity stands for the refusal.
    if (auto listener = httpsClientCertificateChallengeListenerDelegate()) {
        listener->onClientCertificateChallenge();
        return;
    }
    qdLog("httpsClientCertificateChallengeListenerDelegate not implemented, deny HTTPS identity");
    httpsClientCertificateChallengeResult(nullptr);
}

void MessagingClientFrontEnd::challengeHTTPAuth(const std::optional<std::u16string>& host,
                                                const std::optional<std::u16string>& user,
                                                const std::optional<std::u16string>& realm) {
    {
        // The three values are written under one lock, so the block on the main queue cannot pick
        // up a host from one challenge with a user name from another.
        std::lock_guard<std::mutex> lock(fieldsMutex_);
        givenHost_ = host;
        givenUserName_ = user;
        givenRealm_ = realm;
    }
    auto self = shared_from_this();
    platform::performOnMainThread([self] { self->challengeHTTPAuthPrivate(); }, false);
}

void MessagingClientFrontEnd::challengeHTTPAuthPrivate() {
    std::optional<std::u16string> host, user, realm;
    {
        // The kept strings serve this one challenge: taken and cleared together.
        std::lock_guard<std::mutex> lock(fieldsMutex_);
        host.swap(givenHost_);
        user.swap(givenUserName_);
        realm.swap(givenRealm_);
    }
    // Called after the lock is released, so the listener may call back into the front end. Without
    // a listener the challenge is answered as not supplied, with neither user nor password.
    if (auto listener = httpAuthChallengeListenerDelegate()) {
        listener->onHTTPAuthChallenge(host, user, realm);
        return;
    }
    qdLog("httpAuthChallengeListenerDelegate not implemented, cancel HTTP authentication");
    httpAuthChallengeResult(false, std::nullopt, std::nullopt);
}

void MessagingClientFrontEnd::certificateChallengeResult(bool accepted) {
    // A result without a result listener is dropped. The call runs on the thread that gives the
    // answer, not through the main queue.
    if (auto listener = certChallengeResultListenerDelegate())
        listener->onCertificateChallengeResult(accepted);
}

void MessagingClientFrontEnd::httpsClientCertificateChallengeResult(
    const std::shared_ptr<platform::ClientIdentity>& identity) {
    if (auto listener = httpsClientCertificateChallengeResultListenerDelegate())
        listener->onClientCertificateChallengeResult(identity);
}

void MessagingClientFrontEnd::httpAuthChallengeResult(bool supplied, const std::optional<std::u16string>& user,
                                                      const std::optional<std::u16string>& password) {
    if (auto listener = httpAuthChallengeResultListenerDelegate())
        listener->onHTTPAuthChallengeResult(supplied, user, password);
}

void MessagingClientFrontEnd::httpError(int32_t statusCode, const std::u16string& message,
                                        const std::shared_ptr<platform::DictionaryBox>& headers) {
    // Runs directly on the caller's thread, unlike the posted events, as do the two token-error
    // methods below; a delegate that touches the user interface has to switch threads itself.
    if (auto delegate = httpErrorDelegate())
        delegate->onHTTPError(statusCode, message, headers);
}

void MessagingClientFrontEnd::hybridAppTokenError(int32_t code, const std::u16string& message) {
    if (auto delegate = hybridAppTokenErrorDelegate())
        delegate->onHybridAppTokenError(code, message);
}

void MessagingClientFrontEnd::workflowTokenError(int32_t code, const std::u16string& message) {
    if (auto delegate = workflowTokenErrorDelegate())
        delegate->onWorkflowTokenError(code, message);
}

// ---- the object layer's port -------------------------------------------------------------------------------

platform::ObjectPtr MessagingClientFrontEnd::getConfigProperty(int32_t propertyId) {
    CClientConfig* config = CClientConfig::GetInstance();
    int type = -1;
    const ETUINT32 rc = config->GetPropType(propertyId, &type);
    // An unknown property throws with the store's own code, so a caller can rely on getting a
    // value whenever this returns.
    if (rc != CFGERR_VELKO_SUCCESS) {
        qdLog("MessagingClientLib: getConfigProperty failed with error: " + std::to_string(static_cast<long>(rc)));
        throwMessagingClientException(static_cast<int32_t>(rc), u"RuntimeException: Failure in getConfigProperty");
    }
    const qd::CqdString value = config->GetPropString(propertyId);
    std::string line = "MessagingClientLib: getConfigProperty called with propid:" + std::to_string(propertyId) + " = ";
    // Secret settings are logged by id only; the value after the equals sign stays empty.
    if (!IsSecretSettingId(propertyId))
        line += value.value();
    qdLog(line);
    switch (type) {
        case PROP_TYPE_BOOL: return platform::NumberBox::fromBool(value.ToBool());
        case PROP_TYPE_INT: return platform::NumberBox::fromInt32(value.ToInt());
        // Types other than boolean and integer come back as a string, whereas the
        // configuration-change callback passes null for a type it does not know.
        default: return std::make_shared<platform::StringBox>(platform::u16(value.value()));
    }
}

bool MessagingClientFrontEnd::propertyIsDisplayOnly(int32_t propertyId) {
    return CClientConfig::GetInstance()->GetDisplayMode(propertyId) == kDisplayOnlyMode;
}

void MessagingClientFrontEnd::setConfigProperty(int32_t propertyId, const platform::ObjectPtr& value) {
    // Tested before the type and the value, so a locked property gives 14816 even if the value
    // would not fit either.
    if (propertyIsDisplayOnly(propertyId)) {
        qdLog("MessagingClientLib: setProperty for propid=" + std::to_string(propertyId) +
                  " FAILED -- property is locked - display only.",
              CqdCALog::eLevel4);
        throwMessagingClientException(kErrDisplayOnly,
                                      u"MessagingClientLib: setProperty FAILED -- property is locked - display only.");
    }
    CClientConfig* config = CClientConfig::GetInstance();
    int type = -1;
    const ETUINT32 typeRc = config->GetPropType(propertyId, &type);
    if (typeRc != CFGERR_VELKO_SUCCESS) {
        qdLog("MessagingClientLib: setConfigProperty failed with ReadPropertyType error: " +
              std::to_string(static_cast<long>(typeRc)));
        throwMessagingClientException(static_cast<int32_t>(typeRc), u"RuntimeException: Failure in setConfigProperty");
    }
    int64_t rc = 0;
    std::string text;
    // A null value or a box of another class leaves both pointers null, which ends in the
    // wrong-kind error 14804.
    auto number = std::dynamic_pointer_cast<platform::NumberBox>(value);
    auto string = std::dynamic_pointer_cast<platform::StringBox>(value);
    // The store takes text, so the value is converted by the property's type: for a boolean
    // property 5 becomes "1" and 0 becomes "0", for an integer property 443 becomes "443". A
    // string "443" for an integer property is refused with 14804.
    if (type == PROP_TYPE_BOOL && number)
        text = number->int64Value() == 0 ? "0" : "1";
    else if (type == PROP_TYPE_INT && number)
        text = std::to_string(number->int64Value());
    else if (type == PROP_TYPE_STRING && string)
        text = platform::u8(string->value());
    else
        rc = kErrWrongValueKind;
    qdLog("MessagingClientLib: setConfigProperty called with propid:" + std::to_string(propertyId) + " = " +
              (IsSecretSettingId(propertyId) ? std::string() : text),
          CqdCALog::eLevel4);
    // The store is written only if the conversion worked; a wrong kind and a failed write then
    // share the error path below.
    if (rc == 0)
        rc = config->WriteUserProperty(propertyId, text.c_str(), nullptr);
    if (rc != 0) {
        qdLog("MessagingClientLib: setConfigProperty failed with error: " + std::to_string(static_cast<long>(rc)));
        throwMessagingClientException(static_cast<int32_t>(rc), u"RuntimeException: Failure in setConfigProperty");
    }
}

void MessagingClientFrontEnd::setConnectionProperties(const std::u16string& server, int32_t port,
                                                      const std::optional<std::u16string>& farm,
                                                      const std::u16string& user,
                                                      const std::u16string& activationCode) {
    // Fills in the two values this overload does not take from the store, so they compare as
    // unchanged in the full version. A value that is not a number counts as no HTTPS.
    auto useHttps = std::dynamic_pointer_cast<platform::NumberBox>(getConfigProperty(kPropUseHttps));
    const platform::ObjectPtr prefix = getConfigProperty(PROP_URL_PREFIX);
    setConnectionProperties(server, port, farm, user, activationCode, useHttps && useHttps->boolValue(),
                            prefix ? prefix->description() : std::u16string());
}

void MessagingClientFrontEnd::setConnectionProperties(const std::u16string& server, int32_t port,
                                                      const std::optional<std::u16string>& farm,
                                                      const std::u16string& user,
                                                      const std::u16string& activationCode, bool useHttps,
                                                      const std::u16string& urlSuffix) {
    qdLog("MessagingClientLib: setConnectionProperties", CqdCALog::eLevel4);
    // Both checks come before the first write, so a call with an empty user or server leaves the
    // stored settings as they were.
    if (user.empty())
        throwMessagingClientException(kMclErrSettingsIncomplete, u"Invalid user name");
    if (server.empty())
        throwMessagingClientException(kMclErrSettingsIncomplete, u"Invalid server name");
    // description gives text for a box of any kind, so the comparison below does not depend on the
    // property's type.
    auto text = [this](int32_t id) {
        const platform::ObjectPtr v = getConfigProperty(id);
        return v ? v->description() : std::u16string();
    };
    auto number = [this](int32_t id) {
        auto v = std::dynamic_pointer_cast<platform::NumberBox>(getConfigProperty(id));
        return v ? v->int64Value() : 0;
    };
    // The old values are collected before anything is written and serve as the basis for the
    // comparisons in the configured case.
    const std::u16string storedServer = text(PROP_SERVER_NAME);
    const int64_t storedPort = number(PROP_SERVER_PORT);
    const std::u16string storedFarm = text(PROP_COMPANY_ID);
    const std::u16string storedUser = text(PROP_USER_NAME);
    const std::u16string storedCode = text(PROP_ACTIVATION_CODE);
    const bool storedHttps = number(kPropUseHttps) != 0;
    const std::u16string storedPrefix = text(PROP_URL_PREFIX);
    const std::u16string farmText = farm.value_or(u"");
    auto str = [](const std::u16string& v) { return std::make_shared<platform::StringBox>(v); };

    bool changed = false;
    // An incomplete configuration gets all seven values without comparison and counts as changed,
    // even if some of them were stored already.
    if (!isConfigured()) {
        setConfigProperty(PROP_SERVER_NAME, str(server));
        setConfigProperty(PROP_SERVER_PORT, platform::NumberBox::fromInt32(port));
        setConfigProperty(PROP_USER_NAME, str(user));
        setConfigProperty(PROP_ACTIVATION_CODE, str(activationCode));
        setConfigProperty(PROP_COMPANY_ID, str(farmText));
        setConfigProperty(kPropUseHttps, platform::NumberBox::fromBool(useHttps));
        setConfigProperty(PROP_URL_PREFIX, str(urlSuffix));
        changed = true;
    } else {
        auto update = [&](bool differs, int32_t id, platform::ObjectPtr value) {
            // Equal values are not written. A display-only property that already holds the
            // requested value therefore causes no error, while a different value for it throws
            // 14816.
            if (!differs)
                return;
            setConfigProperty(id, value);
            changed = true;
        };
        update(storedServer != server, PROP_SERVER_NAME, str(server));
        update(storedPort != port, PROP_SERVER_PORT, platform::NumberBox::fromInt32(port));
        update(storedFarm != farmText, PROP_COMPANY_ID, str(farmText));
        update(storedUser != user, PROP_USER_NAME, str(user));
        update(storedCode != activationCode, PROP_ACTIVATION_CODE, str(activationCode));
        update(storedHttps != useHttps, kPropUseHttps, platform::NumberBox::fromBool(useHttps));
        update(storedPrefix != urlSuffix, PROP_URL_PREFIX, str(urlSuffix));
    }
    // Calling again with identical settings ends here, so queued messages, keys and the running
    // engine are left alone.
    if (!changed)
        return;
    qdLog("MessagingClientLib: setConnectionProperties - server configuration changes detected!");
    qdLog("MessagingClientLib: setConnectionProperties - resetting server version info");
    // From here on, what was kept for the previous connection is dropped: version information,
    // homing cookie, server keys, queued requests and stored responses. Changing a single value is
    // enough; clearing the activation code after an unregistration also empties the queues.
    qd::ServerVersionInfo::Reset();
    HttpCommMgr::ResetRSHomingCookie();
    qdLog("MessagingClientLib: setConnectionProperties - ResetRSHomingCookie done");
    (void)SetServerPublicKeyProperty("", nullptr);
    (void)SetServerAuthKeyProperty("", nullptr);
    (void)DeleteAllQDCARequests();
    (void)DeleteAllQDCAResponsesFromDB();
    (void)ThreadSafeMarkDatabaseForRefresh(true);
    // Comes last, so that the client returns with the new settings and emptied stores. A client
    // that is shut down is not started by this.
    restartClient();
}

void MessagingClientFrontEnd::addTraceFileForUpload(const std::optional<std::u16string>& folder,
                                                    const std::optional<std::u16string>& fileName) {
    std::lock_guard<std::recursive_mutex> lock(instanceMutex_);
    // Either value missing gives 14812. Empty strings pass, and the file itself is not looked for
    // here.
    if (!folder || !fileName)
        throwMessagingClientException(
            kErrTraceFileAbsent,
            u"FileNotFoundException: Directory or filename to add to traceFileUpload was given as null");
    // The leading colons in the call below select the global function of the same name; without
    // them the name would resolve to this member.
    qdLog("CMessagingClient: addTraceFileForUpload: " + platform::u8(*folder) + "  " + platform::u8(*fileName),
          CqdCALog::eLevel4);
    ::addTraceFileForUpload(platform::u8(*folder), platform::u8(*fileName));
}

void MessagingClientFrontEnd::sendLogsToServer() {
    std::lock_guard<std::recursive_mutex> lock(instanceMutex_);
    qdLog("MessagingClientLib: sendLogsToServer called");
    const int32_t state = classState().clientState.load();
    if (state != kShutdown && state != kInitialized && state != kStarted) {
        qdLog("Client state error. Current state: " + std::to_string(state));
        throwMessagingClientException(kMclErrClientState, u"Client state error");
    }
    // A started client skips this check because the mask would refuse it; in the other states the
    // check initializes the client if needed.
    if (state != kStarted)
        checkClientState(kInitialized);
    // Declared before the host and the uploader, so it is destroyed after them, and the uploader's
    // raw pointer stays valid for its whole life.
    std::unique_ptr<qd::CqdConnection> connection;
    const I32 created = mclCreateConnectionFromConfig(connection);
    if (created != 0)
        throwMessagingClientException(created, u"sendLogsToServer: failed creating connection");
    DeviceProvisioningHost host(GetClientApp());
    LogUploaderQd uploader(connection.get(), host);
    // Runs on the calling thread with the instance mutex held, so starting or shutting down from
    // another thread waits until the upload ends.
    const I32 result = uploader.SendLogsToServer();
    if (result != 0)
        throwMessagingClientException(result, platform::u16(GetLastErr()->Message()));
}

std::vector<std::pair<std::u16string, std::u16string>> MessagingClientFrontEnd::traceFilesForUpload() const {
    std::vector<std::pair<std::u16string, std::u16string>> files;
    // Each pair holds the directory first and the file name second, converted into new strings
    // that do not depend on the queue.
    for (const CQdcaFileTransferFileName& entry : QueuedTraceFiles())
        files.emplace_back(platform::u16(entry.directory.GetString()), platform::u16(entry.fileName.GetString()));
    return files;
}

void MessagingClientFrontEnd::log(const std::u16string& text, int32_t level) {
    (void)QdLog(platform::u8(text).c_str(), static_cast<UI32>(level));
}

std::optional<std::u16string> MessagingClientFrontEnd::getAppID() {
    // Empty until the first successful initInstance, after which the id stays the same.
    ClassState& s = classState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.appId;
}

std::u16string MessagingClientFrontEnd::getDeviceID() {
    qd::CqdString id("");
    GetDeviceId(id);
    return platform::u16(id.value());
}

void MessagingClientFrontEnd::setHttpHeaders(const std::optional<HttpValueLists>& headers,
                                             const std::optional<HttpValueLists>& cookies) {
    // Converts names and values to UTF-8. Clearing the entry first means that if two names give
    // the same key, the later list replaces the earlier one and is not appended to it.
    auto table = [](const HttpValueLists& lists) {
        HttpValueTable out;
        for (const auto& [name, values] : lists) {
            std::vector<std::string>& entry = out[platform::u8(name)];
            entry.clear();
            for (const std::u16string& value : values)
                entry.push_back(platform::u8(value));
        }
        return out;
    };
    // Absent and empty are kept apart: no headers become a null pointer, while an empty set
    // becomes a pointer to an empty table. The same holds for the cookies.
    const std::optional<HttpValueTable> headerTable = headers ? std::optional(table(*headers)) : std::nullopt;
    const std::optional<HttpValueTable> cookieTable = cookies ? std::optional(table(*cookies)) : std::nullopt;
    // The pointers refer to local tables and are valid only until this method returns.
    HttpCommMgr::setHttpHeaders(headerTable ? &*headerTable : nullptr, cookieTable ? &*cookieTable : nullptr);
}

}  // namespace objectlayer
