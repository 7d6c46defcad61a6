// ZYRApplicationImpl: the process's application object. Through it the application registers the device with
// the middleware server, starts and stops the messaging connection, unregisters, and reads the connection and
// registration status (ZYRConnectionStatus, ZYRRegistrationStatus); every change goes to the one
// ZYRApplicationCallback.
//
// Registration: with an activation code the device only reaches the server (the ping of ZYROCHandler); without
// one it registers itself with "AddDeviceRegistration" and the password. Either way the status stays 202 until
// the application settings have seen the domain name, the end of the settings exchange and both security files
// (then 203).
//
// Waiting operations (a time-out above 0) poll the status every 0.1 seconds; on the main thread they pump the main
// queue meanwhile, which is where the listener adapters report. A stopConnection from another thread ends a
// registration's or a connection's wait at its next slice with an error. With a time-out of 0 registration and
// unregistration run on a background thread of this object; those threads are joined before the next one starts,
// at stopConnection and when the object goes.
//
// Connection settings come from the connection properties the application set (copied into the preferences) or
// from the preferences ("servername_preference" ...), whose settings-bundle values stand behind the user's.
//
// Threads: any. The status fields are atomics written by the messaging threads; start, stop and ping hold
// ZYROCHandler::lock().
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "objectlayer/mbs/ZYRApplication.h"
#include "objectlayer/mbs/frontend/ZYRApplicationAuxiliaryServices.h"
#include "platform/core/Object.h"

namespace objectlayer {

class ServerTrustPolicy;
class ZYRApplicationSettingsStore;
struct DeviceLogChannel;
}  // namespace objectlayer
namespace qd {
class CqdcaObject;
}  // namespace qd
namespace objectlayer {

// The package channels as the device-log upload sees them (the source the application object installs); a
// profile without a "packageName" stands for the channel's own package.
std::vector<DeviceLogChannel> deviceLogChannels();

class ZYRApplicationImpl final : public ZYRApplication, public std::enable_shared_from_this<ZYRApplicationImpl> {
  public:
    // messageClientStatus
    enum ClientStatus : int32_t { kNotInitialized = -1, kInitialized = 0, kStarted = 1, kStopped = 2 };
    static constexpr int32_t kSecFileTrustedCertificates = -9001;
    static constexpr int32_t kSecFileE2eeKey = -9002;
    static constexpr int32_t kDefaultCallTimeout = 3600;  // seconds, for a registration call without a time-out
    static constexpr double kPollSlice = 0.1;             // seconds

    // The singleton, created (and installed as the process's ZYRApplication) on first use.
    static std::shared_ptr<ZYRApplicationImpl> getInstance();
    // The singleton when it exists (nullptr otherwise).
    static std::shared_ptr<ZYRApplicationImpl> instanceIfCreated();
    // Joins the background work, uninstalls and forgets the singleton (tests; a new process starts so).
    static void forgetInstanceForTesting();
    // How the connection properties are made on first use (the default makes none).
    static void setConnectionPropertiesFactory(std::function<std::shared_ptr<ZYRConnectionProperties>()> factory);

    // ZYRApplication.
    bool connectionInfoConfigured() const override;
    std::optional<std::u16string> applicationDomainName() const override;
    std::shared_ptr<ZYRApplicationSettings> applicationSettings() const override;
    std::shared_ptr<ZYRConnectionProperties> connectionProperties() const override;
    std::optional<std::u16string> applicationIdentifier() const override;
    std::shared_ptr<ZYRApplicationCallback> applicationCallback() const override;
    int32_t registrationStatus() const override;
    void setRegistrationStatus(int32_t status) override { registrationStatus_.store(status); }
    int32_t connectionStatus() const override { return connectionStatus_.load(); }
    void setConnectionStatus(int32_t status) override { connectionStatus_.store(status); }
    void setLastErrorCode(int32_t code) override { lastErrorCode_.store(code); }
    void setLastErrorMessage(const std::optional<std::u16string>& message) override;
    void setHasInvalidCredential(bool invalid) override { hasInvalidCredential_.store(invalid); }

    // Stores the id and initialises the messaging client: 3102 once the client is initialised, 14830 without an
    // id, 14823 when the client cannot be initialised.
    void setApplicationIdentifier(const std::optional<std::u16string>& id);
    void setApplicationCallback(std::shared_ptr<ZYRApplicationCallback> callback);
    void setConnectionProperties(std::shared_ptr<ZYRConnectionProperties> properties);

    // Registers and connects; timeoutSeconds 0 returns at once (the callback tells the outcome).
    void registerApplication(int32_t timeoutSeconds = 0);
    // `stops`: the count of stops when the caller began; a stop since then keeps the client from starting.
    void startRegistrationAndConnection(int32_t timeoutSeconds, uint64_t stops);
    void startRegistration(int32_t timeoutSeconds);
    bool isRegistered();
    void checkInitialized() const;
    // Both leave a call-trace record ("startConnection", "stopConnection") with "success" or the failure.
    void startConnection(int32_t timeoutSeconds = 0);
    void startConnectionAction(uint64_t stops);
    void startConnectionAction() { startConnectionAction(stops_.load()); }
    // A server-callable object of the caller's, registered with the messaging client at every start of the
    // connection (a stop shuts the client down, and it forgets the objects registered with it), from the next
    // start on. Not owned: it must live for the process. Adding it again changes nothing.
    void addConnectionObject(qd::CqdcaObject* object);
    void stopConnection(int32_t timeoutSeconds = 0);
    void stopConnectionAction();
    void settleDisconnected();
    void unregisterApplication(int32_t timeoutSeconds = 0);
    void unregistrationAndDisconnect(int32_t timeoutSeconds);
    void unregisterAction(int32_t timeoutSeconds);
    void resetState();
    void doInitialize();
    void setMCLListeners();
    static void clearApplicationState();
    void resetApplication();
    void setUnregister();

    int32_t messageClientStatus() const { return messageClientStatus_.load(); }
    // The keychain item of the activation code of a manual registration (a registration credential, kept there as
    // the password is and never in the preferences file).
    static constexpr const char* kActivationCodeService = "kolvaet.messaging";
    static constexpr const char* kActivationCodeAccount = "activationcode";
    bool registrationAuto() const { return registrationAuto_.load(); }
    int32_t lastErrorCode() const { return lastErrorCode_.load(); }
    std::optional<std::u16string> lastErrorMessage() const;
    bool hasInvalidCredential() const { return hasInvalidCredential_.load(); }
    std::optional<std::u16string> appUsername() const;

    // Settings sources and provisioning.
    bool provisioned();
    static void checkDefaults() {}
    bool getConnectionPropertiesFromAPI();
    bool getConnectionPropertiesFromSettings();
    void setDomainName(const std::u16string& value);
    void setCustom(int index, const std::u16string& value);
    static platform::ObjectPtr getConfigProperty(int32_t propertyId);
    static void setConfigProperty(int32_t propertyId, const platform::ObjectPtr& value);
    // A security file of the type arrived whole and is stored under `path`.
    static void onSecFileChange(int32_t type, const std::u16string& path);

    // Callable components by their name (the registry of the auxiliary services; the last one of a name wins).
    void registerCallableComponent(std::shared_ptr<ZYRCallableComponent> component);
    // The singleton's component of that name; nullptr without one or without the singleton.
    static std::shared_ptr<ZYRCallableComponent> getCallableComponent(const std::u16string& name);

    // Queues the upload of the device's logs: 14875 when not registered, the client's refusals mapped to
    // 14802, 3106, 3107 and 3108 (ZYRApplicationRuntimeException).
    void sendLogsToServer() { auxiliary_.sendLogsToServer(); }
    static std::u16string productVersion() { return ZYRApplicationAuxiliaryServices::productVersion(); }
    static std::shared_ptr<ZYRE2ETraceService> getE2ETraceService() {
        return ZYRApplicationAuxiliaryServices::getE2ETraceService();
    }
    static void printBuildInfo() { ZYRApplicationAuxiliaryServices::printBuildInfo(); }
    // The rules the messaging transport applies to a server certificate the system store refused.
    const std::shared_ptr<ServerTrustPolicy>& serverTrust() const { return serverTrust_; }

    // Joins the background registration and unregistration threads (but the calling one).
    void joinBackgroundWork();

    ~ZYRApplicationImpl() override;
    // Public for std::make_shared only.
    struct Key {};
    explicit ZYRApplicationImpl(Key);

    // Downloads the customisation bundle `bundleId` (nullopt: the default bundle) into `stream` on a thread of its
    // own and reports onCustomizationBundleDownloadComplete(): 0 and "" on success, 14883 with the failure's text
    // otherwise. Without a stream: 14882 "null stream error" at once, on the caller's thread, and no thread. The
    // download owns the stream and closes (destroys) it at the end.
    void beginDownloadCustomizationBundle(const std::optional<std::u16string>& bundleId,
                                          std::unique_ptr<std::ostream> stream);
    void beginDownloadCustomizationBundle(std::unique_ptr<std::ostream> stream) {
        beginDownloadCustomizationBundle(std::nullopt, std::move(stream));
    }

  private:
    void startConnectionTraced(int32_t timeoutSeconds);
    void stopConnectionTraced(int32_t timeoutSeconds);
    void downloadCustomizationBundleThreadProc(const std::optional<std::u16string>& bundleId,
                                               std::unique_ptr<std::ostream> stream);
    void notifyRegistration(int32_t status, int32_t code, const std::optional<std::u16string>& message);
    void notifyConnection(int32_t status, int32_t code, const std::optional<std::u16string>& message);
    void applyConnectionProperties(bool setProtocol);
    // A start or stop that failed: logged, kept as the last error, reported as 101.
    void connectionFailed(const std::u16string& operation, int32_t code, const std::exception& e);
    void runInBackground(std::function<void()> work);
    // The same without waiting for earlier background work first.
    void startBackground(std::function<void()> work);
    [[noreturn]] void failWithLastError();
    // One slice of waiting: the main queue on the main thread, a sleep elsewhere.
    static void waitSlice();

    std::atomic<int32_t> messageClientStatus_{kNotInitialized};
    std::atomic<int32_t> connectionStatus_{105};
    std::atomic<int32_t> registrationStatus_{205};
    std::atomic<bool> registrationAuto_{false};
    std::atomic<bool> hasInvalidCredential_{false};
    std::atomic<bool> isInvokedFromRegisterApplication_{false};
    std::atomic<int32_t> lastErrorCode_{0};
    // Counts the stops: a registration or connection wait that sees it change ends at once (the application is
    // going away, and the connection it waits for will not come).
    std::atomic<uint64_t> stops_{0};

    mutable std::mutex mutex_;
    std::optional<std::u16string> applicationIdentifier_;                                 // guarded by mutex_
    std::shared_ptr<ZYRApplicationCallback> applicationCallback_;                         // guarded by mutex_
    std::shared_ptr<ZYRApplicationSettingsStore> applicationSettings_;                    // set once
    mutable std::shared_ptr<ZYRConnectionProperties> connectionProperties_;               // guarded by mutex_
    std::optional<std::u16string> appUsername_;                                           // guarded by mutex_
    std::optional<std::u16string> appPassword_;                                           // guarded by mutex_
    std::optional<std::u16string> lastErrorMessage_;                                      // guarded by mutex_
    std::vector<qd::CqdcaObject*> connectionObjects_;                                     // guarded by mutex_
    ZYRApplicationAuxiliaryServices auxiliary_;
    const std::shared_ptr<ServerTrustPolicy> serverTrust_;

    std::mutex backgroundMutex_;
    std::vector<std::thread> background_;  // guarded by backgroundMutex_
};

}  // namespace objectlayer
