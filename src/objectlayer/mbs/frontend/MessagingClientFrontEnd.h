// MessagingClientFrontEnd: the messaging client front end, the process's implementation of the object layer's
// MessagingClientLib port. initInstance() creates it with the application id and installs it as the port's
// client.
//
// Client state (bits, so that a check can accept several): 1 shut down (start), 2 initialised (device client set
// up, engine thread not running), 4 started (engine thread running).
//
//   1 --checkClientState(2) with complete settings (first registration, startClient, re-registration)--> 2
//   2 --startClient--> 4        4 --restartClient--> 1 --> 2 --> 4 (mclRestartEngine)
//   2, 4 --shutdownClient--> 1  2 --restartClient--> 2 (device client rebuilt)
//   4 --suspendConnection / resumeConnection--> 4 (only the QDCA client's queues stop or start)
//
// Listeners are added only before the client starts (mask 3), and a shutdown empties every list and forgets the
// saved server-callable objects and responses: they must be given again before the next start.
//
// Threads: start, shutdown, restart, suspend, resume, listener registration and the checkClientState set-up hold
// one re-entrant instance lock. Events of the messaging layer (connection state, configuration changes, client
// re-initialisation, HTTPS errors) reach their listeners on the main queue, in the order they were reported;
// challenges are put to their listeners on the main thread; answers and error forwards run on the caller's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "objectlayer/mbs/MessagingClientLib.h"
#include "objectlayer/mbs/frontend/MessagingClientListeners.h"

namespace qd {
class CqdcaObject;
class CqdcaAsyncResponse;
}  // namespace qd

namespace objectlayer {

class MessagingClientFrontEnd final : public MessagingClientLib,
                                      public std::enable_shared_from_this<MessagingClientFrontEnd> {
  public:
    enum ClientState : int32_t { kShutdown = 1, kInitialized = 2, kStarted = 4 };

    // Creates the front end on the first call with a non-empty id. An empty or absent id records last error
    // 14803 and creates nothing; an id that differs from the first one raises 14801.
    static void initInstance(const std::optional<std::u16string>& appId);
    // The front end; raises 14801 before the first successful initInstance().
    static std::shared_ptr<MessagingClientFrontEnd> getInstance();
    // The front end, or nullptr before initInstance(). Never throws.
    static std::shared_ptr<MessagingClientFrontEnd> instanceIfCreated();
    [[noreturn]] static void throwMessagingClientException(int32_t code, const std::u16string& message);
    static int32_t clientState();

    void startClient();
    void shutdownClient();
    void restartClient();
    void suspendConnection();
    void resumeConnection();
    bool isConfigured();
    static bool isMessagingDBExist();
    static void resetMessagingState();
    // Whether the store holds requests that the client has not sent yet; nullopt when the store cannot be read.
    // A store that this call had to open is closed again, so that a store deleted afterwards is not held open.
    // Call it only once the messaging vault is unlocked (the store's key is kept there). Any thread.
    static std::optional<bool> hasQueuedRequests();

    // Raises 14810 unless the state is one of `mask`; with state 1 and mask 2 first sets the device client up
    // (14802 when the connection settings are incomplete).
    void checkClientState(int32_t mask);

    // Listener registration (mask 3: raises 14810 once the client has started).
    void addConnectionStateListener(std::shared_ptr<ConnectionStateListenerDelegate> listener);
    void addConfigurationChangeListener(std::shared_ptr<ConfigurationChangeListenerDelegate> listener);
    void addClientInitializeListener(std::shared_ptr<ClientInitializeListenerDelegate> listener);
    void addPushNotificationListener(std::shared_ptr<PushNotificationListenerDelegate> listener);
    void addHTTPSErrorListener(std::shared_ptr<HTTPSErrorListenerDelegate> listener);

    // Snapshots of the lists.
    std::vector<std::shared_ptr<ConnectionStateListenerDelegate>> connStateListenerDelegateArray() const;
    std::vector<std::shared_ptr<ConfigurationChangeListenerDelegate>> configurationChangeListenerDelegateArray() const;
    std::vector<std::shared_ptr<ClientInitializeListenerDelegate>> clientInitializeListenerDelegateArray() const;
    std::vector<std::shared_ptr<PushNotificationListenerDelegate>> pushListenerDelegateArray() const;
    std::vector<std::shared_ptr<RequestListenerDelegate>> requestListenerDelegateArray() const;
    std::vector<std::shared_ptr<HTTPSErrorListenerDelegate>> httpsErrorListenerDelegateArray() const;

    // Challenges, from the HTTP layer's threads: each is put to its listener on the main thread without waiting;
    // without a listener the answer is no (certificate refused, no identity, authentication cancelled).
    void challengeCertificate(const std::optional<std::u16string>& host);
    void httpsClientCertificateChallenge();
    void challengeHTTPAuth(const std::optional<std::u16string>& host, const std::optional<std::u16string>& user,
                           const std::optional<std::u16string>& realm);
    // Answers, from any thread: forwarded to the result listener of their kind when one is set.
    void certificateChallengeResult(bool accepted);
    void httpsClientCertificateChallengeResult(const std::shared_ptr<platform::ClientIdentity>& identity);
    void httpAuthChallengeResult(bool supplied, const std::optional<std::u16string>& user,
                                 const std::optional<std::u16string>& password);
    // Error forwards to their delegates, when set.
    void httpError(int32_t statusCode, const std::u16string& message,
                   const std::shared_ptr<platform::DictionaryBox>& headers);
    void hybridAppTokenError(int32_t code, const std::u16string& message);
    void workflowTokenError(int32_t code, const std::u16string& message);

    // The single delegate slots.
#define KOLVAET_MCL_DELEGATE(Type, getter, setter)                  \
    std::shared_ptr<Type> getter() const { return slot(getter##_); } \
    void setter(std::shared_ptr<Type> value) { setSlot(getter##_, std::move(value)); }
    KOLVAET_MCL_DELEGATE(CertificateChallengeListenerDelegate, certChallengeListenerDelegate,
                         setCertChallengeListenerDelegate)
    KOLVAET_MCL_DELEGATE(CertificateChallengeResultListenerDelegate, certChallengeResultListenerDelegate,
                         setCertChallengeResultListenerDelegate)
    KOLVAET_MCL_DELEGATE(HTTPSClientCertificateChallengeListenerDelegate,
                         httpsClientCertificateChallengeListenerDelegate,
                         setHttpsClientCertificateChallengeListenerDelegate)
    KOLVAET_MCL_DELEGATE(HTTPSClientCertificateChallengeResultListenerDelegate,
                         httpsClientCertificateChallengeResultListenerDelegate,
                         setHttpsClientCertificateChallengeResultListenerDelegate)
    KOLVAET_MCL_DELEGATE(HTTPAuthChallengeListenerDelegate, httpAuthChallengeListenerDelegate,
                         setHttpAuthChallengeListenerDelegate)
    KOLVAET_MCL_DELEGATE(HTTPAuthChallengeResultListenerDelegate, httpAuthChallengeResultListenerDelegate,
                         setHttpAuthChallengeResultListenerDelegate)
    KOLVAET_MCL_DELEGATE(HTTPErrorDelegate, httpErrorDelegate, setHttpErrorDelegate)
    KOLVAET_MCL_DELEGATE(HybridAppTokenErrorDelegate, hybridAppTokenErrorDelegate, setHybridAppTokenErrorDelegate)
    KOLVAET_MCL_DELEGATE(WorkflowTokenErrorDelegate, workflowTokenErrorDelegate, setWorkflowTokenErrorDelegate)
#undef KOLVAET_MCL_DELEGATE

    // The events of the messaging layer, as the callbacks hand them on: each is queued on the main queue and
    // there walks its list; an exception that a listener raises ends that walk and is dropped.
    void postConnectionStateChanged(int32_t state, int32_t connectionType, int32_t error, std::u16string message);
    void postConfigurationChange(int32_t propertyId, platform::ObjectPtr value);
    void postClientInitialize();
    void postHttpsError(int32_t code, std::u16string message);

    // Writes a property from a number (boolean and integer properties) or a string (string properties): 14816 for
    // a display-only property, 14804 for a value of the wrong kind or none, the store's code for an unknown id or
    // a refused value. Secret values never reach a log line.
    void setConfigProperty(int32_t propertyId, const platform::ObjectPtr& value);
    bool propertyIsDisplayOnly(int32_t propertyId);
    // Changes the connection settings as a whole (the stored use-HTTPS and URL prefix kept). When anything
    // differs from what is stored (or the client was not configured), the server-bound state is reset: server
    // version, relay homing cookie, server keys, queued requests and stored responses; the store is marked for
    // refresh and the client restarts. 14802 for an empty user or server name.
    void setConnectionProperties(const std::u16string& server, int32_t port, const std::optional<std::u16string>& farm,
                                 const std::u16string& user, const std::u16string& activationCode);
    void setConnectionProperties(const std::u16string& server, int32_t port, const std::optional<std::u16string>& farm,
                                 const std::u16string& user, const std::u16string& activationCode, bool useHttps,
                                 const std::u16string& urlSuffix);

    // MessagingClientLib.
    platform::ObjectPtr getConfigProperty(int32_t propertyId) override;
    void addTraceFileForUpload(const std::optional<std::u16string>& folder,
                               const std::optional<std::u16string>& fileName) override;
    void log(const std::u16string& text, int32_t level) override;
    void addRequestListener(std::shared_ptr<RequestListenerDelegate> listener) override;
    std::optional<std::u16string> getAppID() override;
    std::u16string getDeviceID() override;
    // Hands the tables to the HTTP communication manager (process-wide: they reach every channel).
    void setHttpHeaders(const std::optional<HttpValueLists>& headers,
                        const std::optional<HttpValueLists>& cookies) override;

    // Queues the upload of the messaging logs and the queued trace files for the server (through the device
    // client's upload queue), on a connection of its own made from the stored settings, under the instance lock.
    // A shut-down client is first brought to the initialised state (14802 with incomplete settings). Raises the
    // connection's code with "sendLogsToServer: failed creating connection", or the uploader's refusal (14903
    // log retrieval not allowed, 14904 too many uploads pending) with its message.
    void sendLogsToServer();

    // The trace files queued for the next log upload, (folder, file) in order.
    std::vector<std::pair<std::u16string, std::u16string>> traceFilesForUpload() const;

    // The instance lock (re-entrant), for the free functions of the lifecycle.
    std::recursive_mutex& instanceMutex() { return instanceMutex_; }

    // Forgets the instance, the application id and the saved objects, uninstalls the port's client and the
    // callbacks (tests; a new process starts so). Shuts the client down first when it runs.
    static void forgetInstanceForTesting();

    // Public for std::make_shared only.
    struct Key {};
    explicit MessagingClientFrontEnd(Key) {}

  private:
    template <typename T>
    std::shared_ptr<T> slot(const std::shared_ptr<T>& field) const {
        std::lock_guard<std::mutex> lock(fieldsMutex_);
        return field;
    }
    template <typename T>
    void setSlot(std::shared_ptr<T>& field, std::shared_ptr<T> value) {
        std::lock_guard<std::mutex> lock(fieldsMutex_);
        field.swap(value);
    }
    template <typename T>
    void addListener(const char* logLine, std::vector<std::shared_ptr<T>>& list, std::shared_ptr<T> listener);
    void clearListenerLists();
    void challengeCertificatePrivate(const std::optional<std::u16string>& host);
    void challengeClientIdentityPrivate();
    void challengeHTTPAuthPrivate();

    std::recursive_mutex instanceMutex_;

    // The lists and slots are read by walks on other threads: one mutex guards them all and no callback runs
    // under it.
    mutable std::mutex fieldsMutex_;
    std::vector<std::shared_ptr<ConnectionStateListenerDelegate>> connStateListenerDelegateArray_;
    std::vector<std::shared_ptr<ConfigurationChangeListenerDelegate>> configurationChangeListenerDelegateArray_;
    std::vector<std::shared_ptr<ClientInitializeListenerDelegate>> clientInitializeListenerDelegateArray_;
    std::vector<std::shared_ptr<PushNotificationListenerDelegate>> pushListenerDelegateArray_;
    std::vector<std::shared_ptr<RequestListenerDelegate>> requestListenerDelegateArray_;
    std::vector<std::shared_ptr<HTTPSErrorListenerDelegate>> httpsErrorListenerDelegateArray_;
    std::shared_ptr<CertificateChallengeListenerDelegate> certChallengeListenerDelegate_;
    std::shared_ptr<CertificateChallengeResultListenerDelegate> certChallengeResultListenerDelegate_;
    std::shared_ptr<HTTPSClientCertificateChallengeListenerDelegate> httpsClientCertificateChallengeListenerDelegate_;
    std::shared_ptr<HTTPSClientCertificateChallengeResultListenerDelegate>
        httpsClientCertificateChallengeResultListenerDelegate_;
    std::shared_ptr<HTTPAuthChallengeListenerDelegate> httpAuthChallengeListenerDelegate_;
    std::shared_ptr<HTTPAuthChallengeResultListenerDelegate> httpAuthChallengeResultListenerDelegate_;
    std::shared_ptr<HTTPErrorDelegate> httpErrorDelegate_;
    std::shared_ptr<HybridAppTokenErrorDelegate> hybridAppTokenErrorDelegate_;
    std::shared_ptr<WorkflowTokenErrorDelegate> workflowTokenErrorDelegate_;
    std::optional<std::u16string> givenHost_;
    std::optional<std::u16string> givenUserName_;
    std::optional<std::u16string> givenRealm_;
};

// The lifecycle's free functions. A server-callable object is saved and registered with the device client's QDCA
// client, except that "GetDeviceLogs" is not handed on while hybrid-application support (property 3300) is 1:
// the device client then registers its own object of that name when it starts, and the server's log requests
// are that object's.
void mclRegisterQdcaObject(qd::CqdcaObject* object);
void mclRegisterQdcaAsyncResponse(qd::CqdcaAsyncResponse* response);
void mclReregisterHandlers();
void mclRestartEngine();

}  // namespace objectlayer
