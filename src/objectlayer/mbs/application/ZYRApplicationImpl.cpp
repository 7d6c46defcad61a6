/*
 * Takes the process's one application object through registering with the messaging server,
 * connecting, stopping and unregistering. A call checks its timeout, clears the old error state
 * and hands the work to the messaging client; with a positive timeout it then polls the atomic
 * status fields until they show an outcome or time runs out. With 0, registration and
 * unregistration move to a background thread and report through the callback. mutex_ guards the
 * plain fields, ZYROCHandler::lock() keeps starts and stops apart, and the counter stops_ lets a
 * stop cancel a start already under way. The application identifier comes first, because setting
 * it initialises the client.
 */
#include "objectlayer/mbs/application/ZYRApplicationImpl.h"

#include <algorithm>
#include <chrono>

#include "messaging/client/ClientConfigHelpers.h"
#include "objectlayer/mbs/MessagingClientLib.h"
#include "objectlayer/mbs/ZYRApplicationErrors.h"
#include "objectlayer/mbs/ZYRApplicationSettingsStore.h"
#include "objectlayer/mbs/ZYRConnectionProperties.h"
#include "objectlayer/mbs/application/ZYRLocalMessageListeners.h"
#include "objectlayer/mbs/application/ZYROCHandler.h"
#include "objectlayer/mbs/application/ZYRQueueConnectionImpl.h"
#include "objectlayer/mbs/frontend/MclServerRmiCalls.h"
#include "objectlayer/mbs/frontend/MessagingClientException.h"
#include "objectlayer/mbs/frontend/MessagingClientFrontEnd.h"
#include "objectlayer/mbs/frontend/MessagingClientListenerAdapters.h"
#include "objectlayer/mbs/frontend/ChallengeHttpDelegate.h"
#include "objectlayer/mbs/frontend/ServerTrustPolicy.h"
#include "objectlayer/mbs/frontend/ZYRDeviceLogRequests.h"
#include "objectlayer/mbs/frontend/ZYRE2ETraceUploadHandler.h"
#include "objectlayer/mbs/frontend/ZYRProvisioningData.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/trace/ZYRCFSCTraceRequest.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/util/MBOLogger.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/keychain/KeychainSecret.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

// Shared by unrelated checks: a negative timeout, use before the client is initialised, and a
// failure while the preferences are being checked. The code alone does not tell them apart; the
// exception type and text do.
constexpr int32_t kErrArgument = 21999;
constexpr int32_t kErrAppIdChange = 3102;
constexpr int32_t kErrRegistration = 3103;
constexpr int32_t kErrSetProperties = 603;
constexpr int32_t kErrNoAppId = 14830;
constexpr int32_t kErrClientInit = 14823;
constexpr int32_t kErrRegistrationTimeout = 14824;
constexpr int32_t kErrUnregistrationTimeout = 14828;
constexpr int32_t kErrNotRegistered = 14810;
constexpr int32_t kErrAuthentication = 14814;
constexpr int32_t kErrStartFailure = 14806;
constexpr int32_t kErrStopFailure = 14807;
constexpr int32_t kErrUnregisterFailure = 14811;
constexpr int32_t kErrBadUser = 14853;
constexpr int32_t kErrListeners = 14874;
constexpr int32_t kErrStartTimeout = 14876;
constexpr int32_t kErrStopTimeout = 14877;
// The dividing line for a retry in startRegistration: a failure with this code or a higher one is
// final, a lower one earns a second attempt. 14814 is passed on at once, while 603 leads to
// another try.
constexpr int32_t kFirstApplicationErrorCode = 14801;
constexpr int32_t kPropUrlPrefix = 1305;
constexpr int32_t kPropSecureTransport = 20;  // 1: the messaging server is reached over https
constexpr int32_t kPropDomainName = 7;
constexpr int32_t kLogError = 2;
constexpr const char16_t* kNegativeTimeout = u"the timeout value should be greater than or equal to zero";
constexpr const char16_t* kAuthenticationFailure = u"server authentication failure";

constexpr const char16_t* kPrefServer = u"servername_preference";
constexpr const char16_t* kPrefPort = u"serverport_preference";
constexpr const char16_t* kPrefCompany = u"companyid_preference";
constexpr const char16_t* kPrefUser = u"username_preference";
// Read and removed here but never written: the activation code itself is kept in the keychain, and
// this key matters just for the migration.
constexpr const char16_t* kPrefActivation = u"activationcode_preference";
constexpr const char16_t* kPrefUrlPrefix = u"urlprefix_preference";

// One mutex covers both fields because both can be used before an application object exists. The
// factory outlives the instance: forgetInstanceForTesting drops the instance and leaves the
// factory in place.
struct Singleton {
    std::mutex mutex;
    std::shared_ptr<ZYRApplicationImpl> instance;                                 // guarded by mutex
    std::function<std::shared_ptr<ZYRConnectionProperties>()> propertiesFactory;  // guarded by mutex
};

// A function-local static is built on first use, and the language makes that safe between threads,
// so the order in which other static objects are initialised does not matter.
Singleton& singleton() {
    static Singleton s;
    return s;
}

// Builds the text used in logs, traces and error messages. A platform exception gives its own name
// and reason, with a missing reason read as empty; any other one gives a fixed name and what().
// With the separator ":" a std::runtime_error("lost") becomes "std::exception:lost".
std::u16string nameAndReason(const std::exception& e, std::u16string_view separator) {
    if (const auto* p = dynamic_cast<const platform::Exception*>(&e))
        return p->name() + std::u16string(separator) + p->reason().value_or(u"");
    return u"std::exception" + std::u16string(separator) + platform::u16(e.what());
}

void logError(const std::u16string& text) {
    MBOLogger::withLevel(kLogError, __FILE__, __LINE__, u"%@", text);
}

// Absent, empty and whitespace-only texts all count as blank. Just the six ASCII whitespace
// characters are recognised, so a text holding a non-breaking space is not blank.
bool isBlank(const std::optional<std::u16string>& text) {
    if (!text)
        return true;
    for (char16_t c : *text)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\v' && c != u'\f')
            return false;
    return true;
}

std::u16string decimal(int64_t value) {
    return platform::u16(std::to_string(value));
}

platform::UserDefaults& preferences() {
    return platform::UserDefaults::standard();
}

// An absent value removes the key instead of storing an empty text, so a value left over from an
// earlier run cannot survive. An empty text that is present is stored as such.
void setPreference(const char16_t* key, const std::optional<std::u16string>& value) {
    if (value)
        preferences().setString(*value, key);
    else
        preferences().removeObjectForKey(key);
}

// An empty text from the keychain is turned into "no code", so callers can test for presence alone
// and never receive an empty code from here.
std::optional<std::u16string> storedActivationCode() {
    auto keychain = platform::Keychain::standard();
    std::u16string code = platform::readSecretText(keychain, ZYRApplicationImpl::kActivationCodeService,
                                                   ZYRApplicationImpl::kActivationCodeAccount);
    if (code.empty())
        return std::nullopt;
    return code;
}

// Returns true when the keychain holds the code afterwards. The comparison first avoids a write
// when nothing has changed; a failed write is logged and reported as false, which lets the
// migration keep its source.
bool keepActivationCode(const std::u16string& code) {
    if (storedActivationCode() == code)
        return true;
    auto keychain = platform::Keychain::standard();
    const auto status = platform::writeSecretText(keychain, ZYRApplicationImpl::kActivationCodeService,
                                                  ZYRApplicationImpl::kActivationCodeAccount, code);
    if (status == platform::KeychainStatus::Success)
        return true;
    logError(u"activation code: keychain: " + platform::u16(std::string(platform::keychainStatusText(status))));
    return false;
}

// An activation code that an earlier version kept in the preferences file moves to the keychain and leaves the
// file (it stays there when the keychain cannot take it, so that nothing is lost).
void migrateActivationCodePreference() {
    auto& prefs = preferences();
    const auto old = prefs.stringForKey(kPrefActivation);
    if (!old)
        return;
    // The old code is written just when it is not empty and the keychain has none yet. A code
    // already in the keychain wins, and the old one is then dropped without being copied.
    if (!old->empty() && !storedActivationCode() && !keepActivationCode(*old))
        return;
    prefs.removeObjectForKey(kPrefActivation);
    (void)prefs.synchronize();
}

// The cause is usually std::current_exception(), which means something only inside a catch block;
// there it keeps the original failure attached to the one that is raised.
ZYRApplicationRuntimeException runtimeError(int32_t code, const std::u16string& message,
                                            std::exception_ptr cause = nullptr) {
    return ZYRApplicationRuntimeException(code, message, std::nullopt, std::move(cause));
}

// The server-callable "GetDeviceLogs" object lives as long as the process: the messaging client keeps a plain
// pointer to what it was given.
CGetDeviceLogsQdcaObject& deviceLogsObject() {
    static CGetDeviceLogsQdcaObject object;
    return object;
}

// The call-trace record of one of the application object's long operations, logged when the operation ends.
class OperationTrace {
  public:
    OperationTrace(const std::u16string& operation, int32_t timeoutSeconds)
        : record_(ZYRApplicationAuxiliaryServices::allocInitialTraceRequest(operation, timeoutSeconds)) {}
    OperationTrace(const OperationTrace&) = delete;
    OperationTrace& operator=(const OperationTrace&) = delete;
    // Runs on a normal return and while an exception unwinds the operation, so both endings are
    // logged. An exception leaving a destructor would end the process, hence the catch of
    // everything.
    ~OperationTrace() {
        try {
            ZYRApplicationAuxiliaryServices::finishTraceRequest(record_, context_);
        } catch (...) {
            // A trace that cannot be written must not change the operation's outcome.
        }
    }
    void failed(const std::u16string& context) { context_ = context; }

  private:
    std::shared_ptr<ZYRCFSCTraceRequest> record_;
    // Stays "success" unless failed() replaces it, so an operation has to call failed() before it
    // rethrows.
    std::optional<std::u16string> context_{u"success"};
};

}  // namespace

// Lists the queue connections for device-log requests. The package name comes from the connection
// profile when it has one, else from the channel's own package if that is not empty. A channel
// with neither is still listed, with its name unset.
std::vector<DeviceLogChannel> deviceLogChannels() {
    std::vector<DeviceLogChannel> channels;
    for (const auto& channel : ZYRQueueConnectionImpl::findAll()) {
        DeviceLogChannel entry;
        if (const auto& profile = channel->connectionProfile()) {
            entry.packageName = profile->item(u"packageName");
            entry.traceFile = profile->item(u"traceFile");
        }
        if (!entry.packageName && !channel->package().empty())
            entry.packageName = channel->package();
        channels.push_back(std::move(entry));
    }
    return channels;
}

// ---- creation ------------------------------------------------------------------------------------------------

ZYRApplicationImpl::ZYRApplicationImpl(Key)
    : applicationSettings_(ZYRApplicationSettingsStore::getInstance()),
      auxiliary_([this] { return isRegistered(); }, [] { MessagingClientFrontEnd::getInstance()->sendLogsToServer(); }),
      serverTrust_(std::make_shared<ServerTrustPolicy>(ServerTrustSettings::fromDefaults(preferences()))) {}

ZYRApplicationImpl::~ZYRApplicationImpl() {
    joinBackgroundWork();
    // Only a background thread that let go of the last reference itself is left: it is ending.
    std::lock_guard<std::mutex> lock(backgroundMutex_);
    // A std::thread that is still joinable ends the process when it is destroyed, and a thread
    // cannot join itself. Background work holds a shared_ptr to this object, so the last reference
    // can be released on such a thread and this destructor can run there.
    for (std::thread& t : background_)
        t.detach();
}

// Creates the object on the first call. Construction runs with the singleton's mutex held, so the
// constructor must not come back here. The wiring below runs after the mutex is released, since
// instanceIfCreated, which the registration check uses, takes the same non-recursive mutex. Only
// the call that created the object goes on to the wiring.
std::shared_ptr<ZYRApplicationImpl> ZYRApplicationImpl::getInstance() {
    Singleton& s = singleton();
    std::shared_ptr<ZYRApplicationImpl> created;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.instance)
            return s.instance;
        s.instance = std::make_shared<ZYRApplicationImpl>(Key{});
        created = s.instance;
    }
    preferences().setBool(false, u"FileNameMigrationKey");
    // Runs before anything can read the connection settings through the new object, so that a code
    // still in the preferences is found in the keychain from then on.
    migrateActivationCodePreference();
    ZYRApplicationSettingsStore::setSecurityFileSources(&ZYROCHandler::getSyncE2EEEncryptionKey,
                                                        &ZYROCHandler::getSyncTrustedCertificates);
    // The check looks the instance up on each call instead of capturing it. It therefore does not
    // keep the object alive, and it answers false once the instance has been dropped.
    MessagingClientLib::setRegistrationCheck([] {
        const auto application = instanceIfCreated();
        return application && application->registrationStatus() == kRegistrationRegistered;
    });
    ZYRDeviceLogRequests::setChannelSource(&deviceLogChannels);
    (void)ZYRApplication::install(created);
    return created;
}

std::shared_ptr<ZYRApplicationImpl> ZYRApplicationImpl::instanceIfCreated() {
    Singleton& s = singleton();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.instance;
}

// Undoes getInstance in order: the instance is detached under the mutex, its background work is
// joined without the mutex, and then the hooks are cleared. Joining first matters because running
// work may still use the hooks. Does nothing when no instance exists.
void ZYRApplicationImpl::forgetInstanceForTesting() {
    std::shared_ptr<ZYRApplicationImpl> dropped;
    {
        Singleton& s = singleton();
        std::lock_guard<std::mutex> lock(s.mutex);
        dropped.swap(s.instance);
    }
    if (!dropped)
        return;
    dropped->joinBackgroundWork();
    // Another application object may have been installed in the meantime; it is left in place.
    if (ZYRApplication::getInstance() == dropped)
        (void)ZYRApplication::install(nullptr);
    MessagingClientLib::setRegistrationCheck({});
    ZYRApplicationSettingsStore::setSecurityFileSources({}, {});
    ZYRDeviceLogRequests::setChannelSource({});
    setHttpCommDelegate(nullptr);
}

void ZYRApplicationImpl::setConnectionPropertiesFactory(
    std::function<std::shared_ptr<ZYRConnectionProperties>()> factory) {
    Singleton& s = singleton();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.propertiesFactory = std::move(factory);
}

// ---- fields --------------------------------------------------------------------------------------------------

bool ZYRApplicationImpl::connectionInfoConfigured() const {
    if (messageClientStatus_.load() == kNotInitialized)
        return false;
    const auto frontEnd = MessagingClientFrontEnd::instanceIfCreated();
    return frontEnd && frontEnd->isConfigured();
}

std::optional<std::u16string> ZYRApplicationImpl::applicationDomainName() const {
    return applicationSettings_->domainName();
}

std::shared_ptr<ZYRApplicationSettings> ZYRApplicationImpl::applicationSettings() const {
    return applicationSettings_;
}

std::shared_ptr<ZYRConnectionProperties> ZYRApplicationImpl::connectionProperties() const {
    {
        // The lock covers just this first look. The factory is foreign code and runs below with
        // neither mutex held, so it may call back into this object without a deadlock.
        std::lock_guard<std::mutex> lock(mutex_);
        if (connectionProperties_)
            return connectionProperties_;
    }
    std::function<std::shared_ptr<ZYRConnectionProperties>()> factory;
    {
        Singleton& s = singleton();
        std::lock_guard<std::mutex> lock(s.mutex);
        factory = s.propertiesFactory;
    }
    // Without a factory of the application's own, a fresh set of properties.
    auto made = factory ? factory() : ZYRConnectionProperties::getInstance();
    std::lock_guard<std::mutex> lock(mutex_);
    // Two threads can both find no properties and both build a set. The first to arrive here
    // stores its own, the other set is dropped, and both callers return the same object. The
    // factory may therefore run more than once. If it returns nullptr, so does this method, and
    // the next call tries again.
    if (!connectionProperties_)
        connectionProperties_ = std::move(made);
    return connectionProperties_;
}

// Passing nullptr makes the next connectionProperties() build a new set. Until then provisioned()
// finds no object and reads the stored settings instead.
void ZYRApplicationImpl::setConnectionProperties(std::shared_ptr<ZYRConnectionProperties> properties) {
    std::lock_guard<std::mutex> lock(mutex_);
    connectionProperties_ = std::move(properties);
}

std::optional<std::u16string> ZYRApplicationImpl::applicationIdentifier() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return applicationIdentifier_;
}

std::shared_ptr<ZYRApplicationCallback> ZYRApplicationImpl::applicationCallback() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return applicationCallback_;
}

void ZYRApplicationImpl::setApplicationCallback(std::shared_ptr<ZYRApplicationCallback> callback) {
    std::lock_guard<std::mutex> lock(mutex_);
    applicationCallback_ = std::move(callback);
}

// Reading can change the state: "not registered" is checked against the stored settings through
// isRegistered, which may turn it into "registered". Other values, such as registering or failed,
// are returned as they stand. Code that must see the bare field loads registrationStatus_ itself.
int32_t ZYRApplicationImpl::registrationStatus() const {
    if (registrationStatus_.load() == kRegistrationNotRegistered)
        // The object itself is never const: the read may settle an earlier run's registration.
        (void)const_cast<ZYRApplicationImpl*>(this)->isRegistered();
    return registrationStatus_.load();
}

void ZYRApplicationImpl::setLastErrorMessage(const std::optional<std::u16string>& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    lastErrorMessage_ = message;
}

std::optional<std::u16string> ZYRApplicationImpl::lastErrorMessage() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastErrorMessage_;
}

std::optional<std::u16string> ZYRApplicationImpl::appUsername() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return appUsername_;
}

void ZYRApplicationImpl::notifyRegistration(int32_t status, int32_t code,
                                            const std::optional<std::u16string>& message) {
    // applicationCallback() hands out a copy taken under mutex_ and releases the mutex before the
    // call. The callback can thus use this object's getters, or replace itself, without a
    // deadlock. Without a callback nothing happens.
    if (const auto callback = applicationCallback())
        callback->onRegistrationStatusChanged(status, code, message);
}

void ZYRApplicationImpl::notifyConnection(int32_t status, int32_t code, const std::optional<std::u16string>& message) {
    if (const auto callback = applicationCallback())
        callback->onConnectionStatusChanged(status, code, message);
}

// ---- initialisation ------------------------------------------------------------------------------------------

void ZYRApplicationImpl::setApplicationIdentifier(const std::optional<std::u16string>& id) {
    const auto old = applicationIdentifier();
    // Once the client is initialised the identifier is fixed. The test looks at the state and not
    // at the values, so setting the same identifier again throws as well. Before that it may be
    // replaced freely.
    if (old && messageClientStatus_.load() != kNotInitialized) {
        const std::u16string text = u"Message Client has been initialized for application: [" + *old +
                                    u"], can not change to the new value : [" + id.value_or(u"(null)") + u"]";
        logError(text);
        // The old identifier is always the first argument; the new one follows when there is one,
        // so a list of one element means the caller passed none.
        ZYRBaseException::Arguments arguments{std::make_shared<platform::StringBox>(*old)};
        if (id)
            arguments.push_back(std::make_shared<platform::StringBox>(*id));
        throw ZYRApplicationRuntimeException(kErrAppIdChange, text, std::move(arguments));
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        applicationIdentifier_ = id;
    }
    doInitialize();
}

// Does its work once: after a success later calls return at once, and after a failure the status
// is still "not initialised", so the next setApplicationIdentifier tries again. The status is
// stored last, when both front-end calls have succeeded.
void ZYRApplicationImpl::doInitialize() {
    if (messageClientStatus_.load() != kNotInitialized)
        return;
    const auto id = applicationIdentifier();
    if (!id)
        throw ZYRConnectionPropertyException(
            kErrNoAppId,
            std::u16string(u"Application Identifier is not available. Failed to initialize messaging client."));
    try {
        MessagingClientFrontEnd::initInstance(*id);
        (void)MessagingClientFrontEnd::getInstance();
        messageClientStatus_.store(kInitialized);
    } catch (const MessagingClientException& e) {
        throw runtimeError(kErrClientInit, nameAndReason(e, u":"), std::current_exception());
    }
}

// Runs before a registration and before a connection, because a shutdown of the client takes its
// listeners away with it. Each run creates new listener objects. A messaging-client failure is
// raised as a runtime error with the listener code; other exceptions pass unchanged.
void ZYRApplicationImpl::setMCLListeners() {
    try {
        const auto frontEnd = MessagingClientFrontEnd::getInstance();
        frontEnd->setHttpErrorDelegate(std::make_shared<MessageClientHttpErrorListener>());
        frontEnd->addConfigurationChangeListener(std::make_shared<MessageClientConfigListener>());
        frontEnd->addConnectionStateListener(std::make_shared<MessageClientConnListener>());
        frontEnd->setCertChallengeListenerDelegate(std::make_shared<MessageClientCertificateChallengeListener>());
        frontEnd->setHttpAuthChallengeListenerDelegate(std::make_shared<MessageClientHTTPAuthChallengeListener>());
        // The package channels hear of the same events as local messages.
        frontEnd->addConnectionStateListener(std::make_shared<LocalConnectionStateMessages>());
        frontEnd->addConfigurationChangeListener(std::make_shared<LocalConfigurationMessages>());
        frontEnd->addClientInitializeListener(std::make_shared<LocalReregisterMessages>());
    } catch (const MessagingClientException& e) {
        throw runtimeError(kErrListeners, nameAndReason(e, u":"), std::current_exception());
    }
}

// Guards calls that need the client. Initialised, started and stopped all pass; only "not
// initialised" throws.
void ZYRApplicationImpl::checkInitialized() const {
    if (messageClientStatus_.load() != kNotInitialized)
        return;
    const std::u16string text =
        u"ZYRPersistenceException from checkInitialized: -- ZYRMessageClient is not initialized";
    logError(text);
    throw ZYRPersistenceException(kErrArgument, text);
}

// Clears what an earlier operation left behind. The exchange changes the connection status only
// from failed to disconnected; a connected or waiting status is kept. Without it an old failure
// would end the next registration's wait at once, and startConnectionAction would return without
// doing anything, as it starts from disconnected or disconnecting alone.
void ZYRApplicationImpl::resetState() {
    int32_t failed = kConnectionFailed;
    (void)connectionStatus_.compare_exchange_strong(failed, kConnectionDisconnected);
    lastErrorCode_.store(0);
    setLastErrorMessage(std::nullopt);
    hasInvalidCredential_.store(false);
    isInvokedFromRegisterApplication_.store(false);
}

void ZYRApplicationImpl::clearApplicationState() {
    MessagingClientFrontEnd::resetMessagingState();
}

void ZYRApplicationImpl::resetApplication() {
    (void)SetServerVerificationKeyProperty("", nullptr);
    setUnregister();
    MessagingClientFrontEnd::resetMessagingState();
}

void ZYRApplicationImpl::connectionFailed(const std::u16string& operation, int32_t code, const std::exception& e) {
    const std::u16string text = u"error @ " + operation + u" " + nameAndReason(e, u" ");
    ZYRCFSCTrace::logError(text);
    logError(text);
    const std::u16string message = nameAndReason(e, u":  ") + u" ";
    // The code and message are stored before the status. A waiting thread polls the status and
    // then reads both, so the reverse order could let it raise the failure with the previous
    // error's details.
    lastErrorCode_.store(code);
    setLastErrorMessage(message);
    connectionStatus_.store(kConnectionFailed);
    notifyConnection(kConnectionFailed, code, message);
}

// ---- waiting and background work -----------------------------------------------------------------------------

void ZYRApplicationImpl::waitSlice() {
    // The client's reports reach the main queue, so a wait on the main thread has to keep that
    // queue running. Sleeping there would hold back the very report the caller is waiting for.
    // Other threads can simply sleep.
    if (platform::MainQueue::isMainThread())
        (void)platform::MainQueue::runFor(platform::Interval(kPollSlice));
    else
        std::this_thread::sleep_for(std::chrono::duration<double>(kPollSlice));
}

// Waits for earlier background work to end before it starts the new one, so a registration and an
// unregistration begun with timeout 0 run one after the other. The caller is blocked during that
// wait. startBackground alone does not wait.
void ZYRApplicationImpl::runInBackground(std::function<void()> work) {
    joinBackgroundWork();
    startBackground(std::move(work));
}

void ZYRApplicationImpl::startBackground(std::function<void()> work) {
    std::lock_guard<std::mutex> lock(backgroundMutex_);
    // An exception that left the thread's function would end the process, so nothing may pass this
    // lambda. Finished threads stay in the list until a later join collects them.
    background_.emplace_back([work = std::move(work)] {
        try {
            work();
        } catch (...) {
            // The outcome reaches the application through the callback and the status fields.
        }
    });
}

// The handles are moved out under the mutex and joined after it is released, so work that is still
// running can itself start or join background work. The calling thread's own handle is skipped and
// stays in the list, since joining oneself fails. This is the case when a background
// unregistration calls stopConnection.
void ZYRApplicationImpl::joinBackgroundWork() {
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(backgroundMutex_);
        for (auto it = background_.begin(); it != background_.end();) {
            if (it->get_id() == std::this_thread::get_id()) {
                ++it;
                continue;
            }
            threads.push_back(std::move(*it));
            it = background_.erase(it);
        }
    }
    for (std::thread& t : threads)
        t.join();
}

// Raises what the failing step has recorded. It is meaningful only after a status was seen as
// failed, because resetState sets the code to 0 and removes the message.
void ZYRApplicationImpl::failWithLastError() {
    throw runtimeError(lastErrorCode_.load(), lastErrorMessage().value_or(u""));
}

// ---- registration --------------------------------------------------------------------------------------------

void ZYRApplicationImpl::applyConnectionProperties(bool setProtocol) {
    const auto properties = connectionProperties();
    if (!properties)
        throw ZYRConnectionPropertyException(kErrSetProperties, std::u16string(u"no connection properties"));
    try {
        const auto frontEnd = MessagingClientFrontEnd::getInstance();
        // A missing suffix leaves the client's present prefix alone; an empty one is written.
        // getConnectionPropertiesFromAPI turns a missing suffix into an empty one, so properties
        // that came that way do overwrite it.
        if (const auto suffix = properties->urlSuffix())
            frontEnd->setConfigProperty(kPropUrlPrefix, std::make_shared<platform::StringBox>(*suffix));
        // The first attempt sets the transport, and the retry in startRegistration leaves it out.
        // The comparison is exact: "https" gives 1, while "http" or "HTTPS" gives 0.
        if (setProtocol)
            frontEnd->setConfigProperty(kPropSecureTransport,
                                        platform::NumberBox::fromInt32(properties->networkProtocol() == u"https"));
        if (!properties->activationCode())
            properties->setActivationCode(u"");
        // The user name is taken from appUsername_, not from the properties, so the caller has to
        // store it before this method runs. Missing texts are passed as empty ones.
        frontEnd->setConnectionProperties(properties->serverName().value_or(u""), properties->portNumber(),
                                          properties->farmId(), appUsername().value_or(u""),
                                          properties->activationCode().value_or(u""));
    } catch (const MessagingClientException& e) {
        const std::u16string text = u"fail to set application connection properties, " +
                                    decimal(e.userInfoErrorCode()) + u"," + e.reason().value_or(u"");
        throw ZYRConnectionPropertyException(kErrSetProperties, text, std::nullopt, std::current_exception());
    }
}

void ZYRApplicationImpl::registerApplication(int32_t timeoutSeconds) {
    OperationTrace trace(u"registerApplication", timeoutSeconds);
    // Taken before any work, so that a stop during any later step is noticed. If the counter is 4
    // here and stopConnection raises it to 5, the wait below and startConnectionAction both see
    // the difference and give up.
    const uint64_t stops = stops_.load();
    try {
        if (timeoutSeconds < 0)
            throw runtimeError(kErrArgument, kNegativeTimeout);
        resetState();
        // Has to follow resetState, which clears the flag. isRegistered passes it to the settings
        // store while it looks for the settings.
        isInvokedFromRegisterApplication_.store(true);
        setMCLListeners();
        // More than a check: provisioned() also brings the properties object and the stored
        // preferences into line, so the properties read next hold the values that were checked.
        if (!provisioned()) {
            logError(u"Missing required connection profile property: ");
            throw ZYRConnectionPropertyException(kErrNoAppId,
                                                 std::u16string(u"Missing required connection profile property: "));
        }
        const auto properties = connectionProperties();
        const auto user = properties->getUserName();
        if (!user || user->empty())
            throw ZYRConnectionPropertyException(kErrBadUser, std::u16string(u"Registeration username is invalid"));
        {
            // startRegistration reads these fields later, possibly on a background thread, so they
            // are written under the mutex. They must be in place before applyConnectionProperties,
            // which sends the user name to the client.
            std::lock_guard<std::mutex> lock(mutex_);
            appUsername_ = user;
            appPassword_ = properties->getPassword();
        }
        applyConnectionProperties(true);
        registrationStatus_.store(kRegistrationRegistering);
        notifyRegistration(kRegistrationRegistering, 0, std::nullopt);
        if (timeoutSeconds == 0) {
            // The captured shared_ptr keeps the object alive until the thread ends. The call
            // returns as soon as the thread runs, so its trace covers just the start; errors
            // before this point are still thrown, and later ones reach the callback and the status
            // fields.
            runInBackground([self = shared_from_this(), stops] { self->startRegistrationAndConnection(0, stops); });
            return;
        }
        startRegistrationAndConnection(timeoutSeconds, stops);
        // The clock starts after the server call has returned. With a timeout of 30, the
        // registration call gets 30 seconds as its own limit, its possible retry another 30, and
        // this wait up to 30 more.
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            // Success is tested first, so a registration that completes in the same slice as a
            // stop or the time limit still counts as done.
            if (registrationStatus() == kRegistrationRegistered)
                break;
            if (stops_.load() != stops) {
                const std::u16string text = u"application registration stopped by stopConnection";
                logError(text);
                registrationStatus_.store(kRegistrationNotRegistered);
                throw runtimeError(kErrRegistration, text);
            }
            if (registrationStatus() == kRegistrationFailed || connectionStatus() == kConnectionFailed) {
                // A failed connection also fails the registration, since the two run as one
                // operation. The details raised are those of whichever step recorded its error
                // last.
                registrationStatus_.store(kRegistrationFailed);
                failWithLastError();
            }
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > timeoutSeconds) {
                const std::u16string text = u"application registration taking longer than " + decimal(timeoutSeconds);
                logError(text);
                throw ZYRApplicationRuntimeException(
                    kErrRegistrationTimeout, text,
                    ZYRBaseException::Arguments{platform::NumberBox::fromInt32(timeoutSeconds)});
            }
            waitSlice();
        }
    } catch (const std::exception& e) {
        ZYRCFSCTrace::logError(u"fail in ZYRApplication--registerApplication: " + nameAndReason(e, u":"));
        trace.failed(nameAndReason(e, u":"));
        throw;
    }
}

// A failed registration throws out of the first call, so no connection is attempted. The counter
// value is passed on unchanged, which makes a stop during the server call prevent the client from
// starting.
void ZYRApplicationImpl::startRegistrationAndConnection(int32_t timeoutSeconds, uint64_t stops) {
    startRegistration(timeoutSeconds);
    startConnectionAction(stops);
}

void ZYRApplicationImpl::startRegistration(int32_t timeoutSeconds) {
    // A background call comes with 0, which cannot serve as a limit for a server call, so the
    // default applies. A timeout of 45 is passed on as 45.
    const int32_t callTimeout = timeoutSeconds > 0 ? timeoutSeconds : kDefaultCallTimeout;
    // Read anew for each attempt, because the retry may have replaced the password. The mutex is
    // held for the copy alone and not during the server call.
    const auto password = [this] {
        std::lock_guard<std::mutex> lock(mutex_);
        return appPassword_.value_or(u"");
    };
    try {
        // True means registration with user name and password; false means that a non-empty
        // activation code was found and the server is pinged instead. The flag is set when
        // provisioned() loads the connection values.
        if (registrationAuto_.load()) {
            try {
                MclServerRmiCalls::addDeviceRegistration(password(), callTimeout);
            } catch (const MessagingClientException& e) {
                // exchange reads the flag and clears it in one step, so one rejected login is
                // reported once. This test comes before the retry: wrong credentials are not tried
                // a second time.
                if (hasInvalidCredential_.exchange(false))
                    throw runtimeError(kErrAuthentication, kAuthenticationFailure, std::current_exception());
                if (e.userInfoErrorCode() >= kFirstApplicationErrorCode)
                    throw;
                // A transport-level failure: once more with the connection properties applied again.
                registrationStatus_.store(kRegistrationRegistering);
                // connectionProperties() takes mutex_ itself, so it has to run before the guard is
                // created. The guard ends with this block for the same reason:
                // applyConnectionProperties reads the user name under mutex_.
                if (const auto properties = connectionProperties()) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    appUsername_ = properties->getUserName();
                    appPassword_ = properties->getPassword();
                }
                applyConnectionProperties(false);
                try {
                    MclServerRmiCalls::addDeviceRegistration(password(), callTimeout);
                } catch (const MessagingClientException&) {
                    if (hasInvalidCredential_.exchange(false))
                        throw runtimeError(kErrAuthentication, kAuthenticationFailure, std::current_exception());
                    throw;
                }
            }
        } else {
            // The ping shares this lock with the start and stop of the client, so neither can
            // happen in the middle of it.
            std::lock_guard<std::recursive_mutex> lock(ZYROCHandler::lock());
            ZYROCHandler::pingMessagingServer();
        }
    } catch (const MessagingClientException& e) {
        logError(u"error @ registerApplication " + e.name() + u" " + e.reason().value_or(u""));
        const int32_t code = e.userInfoErrorCode();
        std::u16string message = e.reason().value_or(u"");
        if (message.empty())
            message = registrationErrorName(code);
        // This handler serves messaging-client failures of both ways to register. The callback
        // gets the client's own code, while the exception and the last error carry 3103 with that
        // code in the text. An empty reason is replaced by the code's name, so the message says
        // something.
        registrationStatus_.store(kRegistrationFailed);
        notifyRegistration(kRegistrationFailed, code, message);
        const std::u16string text = u"error @ registerApplication " + decimal(code) + u" " + message;
        lastErrorCode_.store(kErrRegistration);
        setLastErrorMessage(text);
        throw runtimeError(kErrRegistration, text, std::current_exception());
    } catch (const ZYRApplicationRuntimeException& r) {
        // Reached for rejected credentials. The callback and the rethrown exception carry 14814,
        // but the last error code is set to 3103, like any other failed registration.
        lastErrorCode_.store(kErrRegistration);
        setLastErrorMessage(r.reason());
        registrationStatus_.store(kRegistrationFailed);
        notifyRegistration(kRegistrationFailed, r.errorCode(), r.reason());
        throw;
    }
}

// The stored settings decide: they exist once a registration has been completed, in this run or an
// earlier one. The answer overwrites whatever status was there, including registering and failed.
bool ZYRApplicationImpl::isRegistered() {
    const bool registered =
        applicationSettings_->isApplicationSettingsAvailable(isInvokedFromRegisterApplication_.load());
    registrationStatus_.store(registered ? kRegistrationRegistered : kRegistrationNotRegistered);
    return registered;
}

// ---- connection ----------------------------------------------------------------------------------------------

void ZYRApplicationImpl::startConnection(int32_t timeoutSeconds) {
    OperationTrace trace(u"startConnection", timeoutSeconds);
    try {
        startConnectionTraced(timeoutSeconds);
    } catch (const std::exception& e) {
        trace.failed(nameAndReason(e, u":"));
        throw;
    }
}

void ZYRApplicationImpl::startConnectionTraced(int32_t timeoutSeconds) {
    if (timeoutSeconds < 0)
        throw runtimeError(kErrArgument, kNegativeTimeout);
    // An existing connection counts as success and is left untouched: this test precedes
    // resetState and the listeners.
    if (connectionStatus() == kConnectionConnected)
        return;
    if (registrationStatus() != kRegistrationRegistered)
        throw runtimeError(kErrNotRegistered, u"Please register application first.");
    // Turns an earlier failure back into disconnected, without which startConnectionAction would
    // refuse to start.
    resetState();
    setMCLListeners();
    if (!connectionInfoConfigured())
        throw ZYRConnectionPropertyException(kErrListeners, std::u16string(u"messaging client is not configured yet"));
    const auto start = std::chrono::steady_clock::now();
    const uint64_t stops = stops_.load();
    startConnectionAction(stops);
    // With 0 the call ends here, even if the start has just failed: startConnectionAction does not
    // throw but records the failure in the status and tells the callback.
    if (timeoutSeconds < 1)
        return;
    for (;;) {
        if (connectionStatus() == kConnectionConnected)
            return;
        if (stops_.load() != stops)
            throw runtimeError(kErrStartFailure, u"application start connection stopped by stopConnection");
        std::optional<ZYRApplicationRuntimeException> failure;
        // Rejected credentials are tested before the general failure, so the caller gets the
        // specific code 14814 and not whatever the transport recorded. Reading the flag also
        // clears it for the next attempt.
        if (hasInvalidCredential_.exchange(false)) {
            connectionStatus_.store(kConnectionFailed);
            notifyConnection(kConnectionFailed, kErrAuthentication, std::u16string(kAuthenticationFailure));
            failure = runtimeError(kErrAuthentication, kAuthenticationFailure);
        } else if (connectionStatus() == kConnectionFailed) {
            failure = runtimeError(lastErrorCode_.load(), lastErrorMessage().value_or(u""));
        }
        // The exception is built before the shutdown, so errors recorded while the client stops
        // cannot change what is raised. A timeout, in contrast, merely ends the wait and does not
        // shut the client down here.
        if (failure) {
            try {
                MessagingClientFrontEnd::getInstance()->shutdownClient();
            } catch (const std::exception&) {
                // The failure raised below is the one that matters.
            }
            messageClientStatus_.store(kStopped);
            throw *failure;
        }
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > timeoutSeconds)
            throw ZYRApplicationTimeoutException(
                kErrStartTimeout, u"application start connection taking longer than " + decimal(timeoutSeconds));
        waitSlice();
    }
}

// Shared by registration and startConnection. It returns silently when a connection is already
// waiting or up, when the client is not configured, or when a stop has come since the caller read
// the counter. Failures are recorded by connectionFailed and not thrown, so callers have to look
// at the status.
void ZYRApplicationImpl::startConnectionAction(uint64_t stops) {
    const int32_t status = connectionStatus();
    if (status != kConnectionDisconnected && status != kConnectionDisconnecting)
        return;
    if (!connectionInfoConfigured())
        return;
    try {
        std::lock_guard<std::recursive_mutex> lock(ZYROCHandler::lock());
        // A stop counts itself before it takes this lock: one that came since the caller began (while a
        // registration waited for the server, say) has already stopped everything, and a client started now
        // would run on with nobody to stop it. One that comes later finds the client started and stops it.
        if (stops_.load() != stops)
            return;
        ZYROCHandler::initialize_handler();
        // Set before the client starts. Set afterwards, it could overwrite a "connected" that
        // arrived in between, and the caller would wait until its time ran out.
        connectionStatus_.store(kConnectionWaiting);
        notifyConnection(kConnectionWaiting, 0, std::nullopt);
        // What the client needs before it runs: the capability word (which decides who answers the server's
        // device-log requests), the device-log object, the end-to-end trace upload, and the server-trust rules on
        // every exchange of the transport.
        ZYRProvisioningData::saveCapabilities();
        mclRegisterQdcaObject(&deviceLogsObject());
        std::vector<qd::CqdcaObject*> objects;
        {
            // The list is copied so that mutex_ is free while the client is called.
            std::lock_guard<std::mutex> objectsLock(mutex_);
            objects = connectionObjects_;
        }
        for (qd::CqdcaObject* object : objects)
            mclRegisterQdcaObject(object);
        ZYRE2ETraceUploadHandler::installUploadHandler();
        // The settings are read again at each start, so changed trust preferences apply from the
        // next connection on. The delegate shares the same policy object.
        serverTrust_->setSettings(ServerTrustSettings::fromDefaults(preferences()));
        setHttpCommDelegate(std::make_shared<ChallengeHttpDelegate>(serverTrust_));
        MessagingClientFrontEnd::getInstance()->startClient();
        messageClientStatus_.store(kStarted);
    } catch (const std::exception& e) {
        connectionFailed(u"startConnection", kErrStartFailure, e);
    }
}

// Adds an object that is registered with the client at each later start; a connection already
// running is not affected. The list holds plain pointers and owns nothing, so the object must stay
// alive as long as a connection can start. Null and repeated pointers are ignored.
void ZYRApplicationImpl::addConnectionObject(qd::CqdcaObject* object) {
    if (object == nullptr)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::find(connectionObjects_.begin(), connectionObjects_.end(), object) == connectionObjects_.end())
        connectionObjects_.push_back(object);
}

void ZYRApplicationImpl::stopConnection(int32_t timeoutSeconds) {
    OperationTrace trace(u"stopConnection", timeoutSeconds);
    try {
        stopConnectionTraced(timeoutSeconds);
    } catch (const std::exception& e) {
        trace.failed(nameAndReason(e, u":"));
        throw;
    }
}

void ZYRApplicationImpl::stopConnectionTraced(int32_t timeoutSeconds) {
    if (timeoutSeconds < 0)
        throw runtimeError(kErrArgument, kNegativeTimeout);
    // Comes after the timeout check, so a rejected call cancels nothing, and before the lock, so a
    // registration or connection in progress learns of the stop without waiting for it.
    stops_.fetch_add(1);
    resetState();
    {
        // Held through the wait as well, so no other thread can start the client before this stop
        // is over. The lock is recursive: a callback that runs on this thread may enter it again.
        std::lock_guard<std::recursive_mutex> lock(ZYROCHandler::lock());
        const auto start = std::chrono::steady_clock::now();
        stopConnectionAction();
        // With 0 the loop is skipped. Otherwise its first look usually settles the matter, because
        // stopConnectionAction leaves the status at disconnected or failed unless something
        // changes it again.
        while (timeoutSeconds > 0) {
            if (connectionStatus() == kConnectionDisconnected)
                break;
            if (connectionStatus() == kConnectionFailed)
                failWithLastError();
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > timeoutSeconds)
                throw ZYRApplicationTimeoutException(
                    kErrStopTimeout, u"application stop connection taking longer than " + decimal(timeoutSeconds));
            waitSlice();
        }
    }
    // Must come after the lock is released: a background registration takes the same lock in
    // startConnectionAction, and joining it while holding the lock would never end.
    joinBackgroundWork();
}

// A messaging-client exception is taken to mean there was nothing to stop, and the status goes on
// to disconnected. Any other exception sets it to failed. The specific handler has to stand first
// for this difference to work.
void ZYRApplicationImpl::stopConnectionAction() {
    try {
        connectionStatus_.store(kConnectionDisconnecting);
        notifyConnection(kConnectionDisconnecting, 0, std::nullopt);
        MessagingClientFrontEnd::getInstance()->shutdownClient();
        messageClientStatus_.store(kStopped);
    } catch (const MessagingClientException&) {
        // Nothing was running.
    } catch (const std::exception& e) {
        connectionFailed(u"stopConnection", kErrStopFailure, e);  // leaves "failed", which the settling keeps
    }
    settleDisconnected();
}

// The client is shut down and its listeners gone: the report of its disconnection, posted to the main queue, may
// come after them (or, for a client already shut down, never), and the stop would wait for it in vain. A stop
// that got this far has disconnected; the status says so once.
void ZYRApplicationImpl::settleDisconnected() {
    int32_t disconnecting = kConnectionDisconnecting;
    // Acts only while the status is still disconnecting. If a listener has already reported the
    // disconnection, or the stop has failed, the exchange does nothing and no second notification
    // is sent.
    if (connectionStatus_.compare_exchange_strong(disconnecting, kConnectionDisconnected))
        notifyConnection(kConnectionDisconnected, 0, std::nullopt);
}

// ---- unregistration ------------------------------------------------------------------------------------------

void ZYRApplicationImpl::unregisterApplication(int32_t timeoutSeconds) {
    OperationTrace trace(u"unregisterApplication", timeoutSeconds);
    try {
        if (timeoutSeconds < 0)
            throw runtimeError(kErrArgument, kNegativeTimeout);
        // Reads the bare field, because registrationStatus() could turn "not registered" into
        // "registered" by consulting the settings. Nothing happens unless the object is registered
        // or a registration has failed. The wait below reads the field the same way, or it could
        // undo the state it is waiting for.
        const int32_t stored = registrationStatus_.load();
        if (stored != kRegistrationRegistered && stored != kRegistrationFailed)
            return;
        resetState();
        // Only the callback hears of "unregistering"; the field keeps its value until the action
        // below changes it.
        notifyRegistration(kRegistrationUnregistering, 0, std::nullopt);
        if (timeoutSeconds == 0) {
            runInBackground([self = shared_from_this()] { self->unregistrationAndDisconnect(0); });
            return;
        }
        unregistrationAndDisconnect(timeoutSeconds);
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            if (registrationStatus_.load() == kRegistrationNotRegistered)
                break;
            if (registrationStatus_.load() == kRegistrationFailed || connectionStatus() == kConnectionFailed)
                failWithLastError();
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > timeoutSeconds)
                throw ZYRApplicationTimeoutException(kErrUnregistrationTimeout,
                                                     std::u16string(u"unregistering the application timed out"));
            waitSlice();
        }
    } catch (const std::exception& e) {
        ZYRCFSCTrace::logError(u"fail in ZYRApplication--unregisterApplication: " + nameAndReason(e, u":"));
        trace.failed(nameAndReason(e, u":"));
        throw;
    }
}

void ZYRApplicationImpl::unregistrationAndDisconnect(int32_t timeoutSeconds) {
    // The connection is closed before the registration is deleted. If stopConnection throws, for
    // instance because its time ran out, the registration stays as it was. On a background thread
    // its final join skips that thread.
    if (connectionStatus() == kConnectionConnected)
        stopConnection(timeoutSeconds);
    unregisterAction(timeoutSeconds);
}

void ZYRApplicationImpl::unregisterAction(int32_t timeoutSeconds) {
    const int32_t callTimeout = timeoutSeconds > 0 ? timeoutSeconds : kDefaultCallTimeout;
    try {
        MclServerRmiCalls::deleteDeviceRegistration(callTimeout);
    } catch (const std::exception& e) {
        // A failed server call does not keep the local registration alive: the clean-up below runs
        // either way. With a configured client the callback first hears of the failure with 14811
        // and then of "not registered"; the last error keeps 14811. Without one the failure is
        // just logged.
        logError(u"error @ unregisterApplication " + nameAndReason(e, u" "));
        const auto frontEnd = MessagingClientFrontEnd::instanceIfCreated();
        if (frontEnd && frontEnd->isConfigured()) {
            const std::u16string message = nameAndReason(e, u":  ") + u" ";
            lastErrorCode_.store(kErrUnregisterFailure);
            setLastErrorMessage(message);
            registrationStatus_.store(kRegistrationFailed);
            notifyRegistration(kRegistrationFailed, kErrUnregisterFailure, message);
        }
    }
    (void)SetServerVerificationKeyProperty("", nullptr);
    setUnregister();
    // Back to initialised, not to "not initialised": the client can be used for a new
    // registration, but the application identifier still cannot be changed.
    messageClientStatus_.store(kInitialized);
}

// The local half of an unregistration, shared with resetApplication. It clears the domain name in
// the settings and in the client, announces the new status, then deletes the security file and
// resets the settings.
void ZYRApplicationImpl::setUnregister() {
    isInvokedFromRegisterApplication_.store(false);
    setDomainName(u"");
    try {
        setConfigProperty(kPropDomainName, std::make_shared<platform::StringBox>(u""));
    } catch (const std::exception& e) {
        // Logged and not passed on, so that a client that refuses the property cannot stop the
        // rest of the clean-up.
        logError(u"setUnregister: " + nameAndReason(e, u": "));
    }
    registrationStatus_.store(kRegistrationNotRegistered);
    notifyRegistration(kRegistrationNotRegistered, 0, std::nullopt);
    ZYROCHandler::deleteSecFile();
    applicationSettings_->internal_reset();
}

// ---- settings sources ----------------------------------------------------------------------------------------

bool ZYRApplicationImpl::getConnectionPropertiesFromAPI() {
    std::shared_ptr<ZYRConnectionProperties> properties;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Reads the field directly, because connectionProperties() would create an object. With
        // none set the method returns false, and provisioned() turns to the stored settings.
        properties = connectionProperties_;
    }
    if (!properties)
        return false;
    try {
        setPreference(kPrefServer, properties->serverName());
        // Stored as decimal text, for example "5001", because provisioned() reads the key both as
        // text and as a number.
        setPreference(kPrefPort, decimal(properties->portNumber()));
        if (!properties->urlSuffix())
            properties->setUrlSuffix(u"");
        setPreference(kPrefCompany, properties->farmId());
        setPreference(kPrefUrlPrefix, properties->urlSuffix());
        setPreference(kPrefUser, properties->getUserName());
        const auto code = properties->activationCode();
        // The code selects the way to register and goes to the keychain, not to the preferences.
        // If the keychain refuses it, the registration can still go on, since the properties
        // object holds the code too.
        if (code && !code->empty()) {
            registrationAuto_.store(false);
            (void)keepActivationCode(*code);
        } else {
            registrationAuto_.store(true);
        }
        return true;
    } catch (const std::exception& e) {
        logError(u"getConnectionPropertiesFromAPI: " + nameAndReason(e, u": "));
        return false;
    }
}

// The opposite direction to getConnectionPropertiesFromAPI: preferences and keychain fill the
// properties object, which is created if needed. Absent preferences overwrite earlier values as
// absent. Returns false on any standard exception, after logging it.
bool ZYRApplicationImpl::getConnectionPropertiesFromSettings() {
    try {
        const auto properties = connectionProperties();
        if (!properties)
            return false;
        checkDefaults();
        auto& prefs = preferences();
        properties->setServerName(prefs.stringForKey(kPrefServer));
        properties->setPortNumber(static_cast<int32_t>(prefs.integerForKey(kPrefPort)));
        properties->setFarmId(prefs.stringForKey(kPrefCompany));
        properties->setUsername(prefs.stringForKey(kPrefUser));
        // Has to run before the code is read, or a code still in the preferences would be missed
        // and registration would take the password route.
        migrateActivationCodePreference();
        const auto code = storedActivationCode();
        properties->setActivationCode(code);
        registrationAuto_.store(!(code && !code->empty()));
        properties->setUrlSuffix(prefs.stringForKey(kPrefUrlPrefix));
        return true;
    } catch (const std::exception& e) {
        logError(u"getConnectionPropertiesFromSettings: " + nameAndReason(e, u": "));
        return false;
    }
}

// Values the application has set win over stored ones. The first call without an object fills one
// from the settings; from then on the object exists, and later calls write its values back to the
// preferences. Either way the check below reads server, port, company and user from the
// preferences.
bool ZYRApplicationImpl::provisioned() {
    bool filled = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        filled = connectionProperties_ != nullptr;
    }
    if (filled)
        filled = getConnectionPropertiesFromAPI();
    if (!filled && !getConnectionPropertiesFromSettings())
        return false;
    try {
        checkDefaults();
        auto& prefs = preferences();
        const auto port = prefs.stringForKey(kPrefPort);
        const bool automatic = registrationAuto_.load();
        // What counts as the secret depends on the way to register: the password for automatic
        // registration, the activation code otherwise.
        const auto secret =
            automatic ? connectionProperties()->getPassword() : connectionProperties()->activationCode();
        // Server, company, user, port and secret must all be present. The port is tested twice: a
        // blank text fails the first test, "0" passes it and fails the second, and "5001" passes
        // both.
        return !isBlank(prefs.stringForKey(kPrefServer)) && !isBlank(prefs.stringForKey(kPrefCompany)) &&
               !isBlank(prefs.stringForKey(kPrefUser)) && !isBlank(port) && prefs.integerForKey(kPrefPort) > 0 &&
               !isBlank(secret);
    } catch (const std::exception& e) {
        throw ZYRConnectionPropertyException(kErrArgument, nameAndReason(e, u": "));
    }
}

void ZYRApplicationImpl::setDomainName(const std::u16string& value) {
    applicationSettings_->addValueForKey(std::make_shared<platform::StringBox>(value), u"DomainName");
}

// Accepts 1 to 4 and ignores other numbers without an error. Index 2 is stored under the key
// "Custom2".
void ZYRApplicationImpl::setCustom(int index, const std::u16string& value) {
    if (index < 1 || index > 4)
        return;
    applicationSettings_->addValueForKey(std::make_shared<platform::StringBox>(value), u"Custom" + decimal(index));
}

// Turns any standard exception into a persistence exception, keeping the original as its cause.
// setConfigProperty does this for messaging-client exceptions alone and lets others through
// unchanged.
platform::ObjectPtr ZYRApplicationImpl::getConfigProperty(int32_t propertyId) {
    try {
        return MessagingClientFrontEnd::getInstance()->getConfigProperty(propertyId);
    } catch (const std::exception& e) {
        const std::u16string text = u"ZYRPersistenceException from getConfigProperty: -- " + nameAndReason(e, u": ");
        logError(text);
        throw ZYRPersistenceException(kErrSetProperties, text, std::nullopt, std::current_exception());
    }
}

void ZYRApplicationImpl::setConfigProperty(int32_t propertyId, const platform::ObjectPtr& value) {
    try {
        MessagingClientFrontEnd::getInstance()->setConfigProperty(propertyId, value);
    } catch (const MessagingClientException& e) {
        const std::u16string text = u"ZYRPersistenceException from setConfigProperty: -- " + nameAndReason(e, u": ");
        logError(text);
        throw ZYRPersistenceException(kErrSetProperties, text, std::nullopt, std::current_exception());
    }
}

void ZYRApplicationImpl::onSecFileChange(int32_t type, const std::u16string& path) {
    const auto application = ZYRApplication::getInstance();
    if (!application)
        return;
    // The application hears of the new file before the settings store is told, so during this
    // callback the store does not yet hold the new path.
    if (const auto callback = application->applicationCallback())
        callback->onApplicationSettingsChanged({path});
    const auto settings = std::dynamic_pointer_cast<ZYRApplicationSettingsStore>(application->applicationSettings());
    if (!settings)
        return;
    settings->onConfigurationChange(type);
    // The store is notified of any type, but a path is recorded only for the certificate file and
    // the key file, each under its own key.
    if (type == kSecFileTrustedCertificates)
        settings->addValueForKey(std::make_shared<platform::StringBox>(path), u"SyncTrustedCertificates");
    else if (type == kSecFileE2eeKey)
        settings->addValueForKey(std::make_shared<platform::StringBox>(path), u"SyncE2EEEncryptionKey");
}

// ---- callable components -------------------------------------------------------------------------------------

void ZYRApplicationImpl::registerCallableComponent(std::shared_ptr<ZYRCallableComponent> component) {
    auxiliary_.registerCallableComponent(std::move(component));
}

std::shared_ptr<ZYRCallableComponent> ZYRApplicationImpl::getCallableComponent(const std::u16string& name) {
    // Works on the current instance without creating one; before the first getInstance() there are
    // no components and the answer is nullptr.
    const auto application = instanceIfCreated();
    return application ? application->auxiliary_.getCallableComponent(name) : nullptr;
}

// ---- customisation bundle ----------------------------------------------------------------------------------

void ZYRApplicationImpl::beginDownloadCustomizationBundle(const std::optional<std::u16string>& bundleId,
                                                          std::unique_ptr<std::ostream> stream) {
    if (!stream) {
        // A missing stream is reported at once on the caller's thread, and no thread is started.
        // Other outcomes arrive on the download's own thread.
        if (auto callback = applicationCallback())
            callback->onCustomizationBundleDownloadComplete(bundleId, kAppErrNullStream, u"null stream error");
        return;
    }
    // A thread of its own that nothing waits for before it starts; the object is kept until the thread ends.
    auto owned = std::make_shared<std::unique_ptr<std::ostream>>(std::move(stream));
    // std::function needs a callable that can be copied, and a unique_ptr cannot be. The shared
    // holder solves this; the stream is moved out of it once, when the thread runs.
    startBackground([self = shared_from_this(), bundleId, owned] {
        self->downloadCustomizationBundleThreadProc(bundleId, std::move(*owned));
    });
}

void ZYRApplicationImpl::downloadCustomizationBundleThreadProc(const std::optional<std::u16string>& bundleId,
                                                               std::unique_ptr<std::ostream> stream) {
    std::u16string errorText;
    bool succeeded = false;
    try {
        succeeded = ZYROCHandler::downloadMetadataContainer(bundleId, stream.get(), errorText);
    } catch (const std::exception& e) {
        // Reported like any other failure, so that the application always hears how the download ended.
        errorText = nameAndReason(e, u":");
        succeeded = false;
    }
    // Called after the download has ended and before the stream is flushed and closed, so the
    // application must not count on complete output at this moment. Success is reported as 0,
    // anything else with the download error code and the text collected above.
    if (auto callback = applicationCallback())
        callback->onCustomizationBundleDownloadComplete(bundleId, succeeded ? 0 : kAppErrCustomizationDownload,
                                                        errorText);
    try {
        stream->flush();
        stream.reset();
    } catch (...) {
        // The stream is the application's, so its failure may be of any type; closing is the last step and its
        // failure changes nothing that was reported.
    }
}

}  // namespace objectlayer
