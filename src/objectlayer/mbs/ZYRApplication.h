// ZYRApplication: what the object layer below the application object reads of it, as an interface that the
// application object implements and installs once it has been set up.
//
// ZYRApplicationSettings are the settings the server pushes to the device (host, port, protocol, stream
// parameters, trusted certificates, end-to-end encryption key, URL suffix, domain). Until an application object is
// installed, getInstance() answers nullptr and isConnectionInfoConfigured() false, so callers carry on with their
// own values. Tests install a fake.
//
// Threads: getInstance() and install() may be called from any thread; implementations must accept calls from any
// thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class DictionaryBox;
}

namespace objectlayer {

class ZYRConnectionProperties;

class ZYRApplicationSettings {
  public:
    // Property ids read by the connection profiles.
    static constexpr int32_t kE2eeEnabledProperty = 2800;  // boolean: end-to-end encryption is on
    static constexpr int32_t kE2eeTypeProperty = 2801;     // text: the end-to-end encryption type

    virtual ~ZYRApplicationSettings() = default;
    // The named setting ("SyncServerHost", "SyncServerPort", ...), or nullopt.
    virtual std::optional<std::u16string> getStringFromSettings(std::u16string_view name) const = 0;
    virtual bool getBooleanProperty(int32_t propertyId) const = 0;
    virtual std::optional<std::u16string> getStringProperty(int32_t propertyId) const = 0;
    virtual std::optional<std::u16string> domainName() const = 0;
    // The messaging connection id of the application, or nullopt while it has none.
    virtual std::optional<std::u16string> connectionId() const { return std::nullopt; }
};

// What the application wants to be told of outside any one package.
class ZYRApplicationCallback {
  public:
    virtual ~ZYRApplicationCallback() = default;
    // A synchronisation could not talk to its server: the stream's error code, a notice text, the response
    // headers when there were any.
    virtual void onHttpCommunicationError(int32_t /*errorCode*/, const std::u16string& /*message*/,
                                          const std::shared_ptr<platform::DictionaryBox>& /*headers*/) {}
    // The registration status changed (ZYRRegistrationStatus), with the error code and message of a failure.
    virtual void onRegistrationStatusChanged(int32_t /*status*/, int32_t /*errorCode*/,
                                             const std::optional<std::u16string>& /*message*/) {}
    // The connection status changed (ZYRConnectionStatus), with the error code and message of a failure.
    virtual void onConnectionStatusChanged(int32_t /*status*/, int32_t /*errorCode*/,
                                           const std::optional<std::u16string>& /*message*/) {}
    // The server changed application settings: one "<name> - <value>" entry per change.
    virtual void onApplicationSettingsChanged(const std::vector<std::u16string>& /*changes*/) {}
    // A customisation bundle download ended: the bundle id (nullopt for the default bundle), 0 or the error code
    // (14882 no stream, 14883 the download failed) and the error text ("" on success).
    virtual void onCustomizationBundleDownloadComplete(const std::optional<std::u16string>& /*bundleId*/,
                                                       int32_t /*errorCode*/, const std::u16string& /*errorText*/) {}
    // A push notification's data; 1 when the application handled it.
    virtual int32_t onPushNotification(const std::shared_ptr<platform::DictionaryBox>& /*notification*/) { return 0; }
};

class ZYRApplication {
  public:
    virtual ~ZYRApplication() = default;

    // The installed application object, or nullptr. Never throws.
    static std::shared_ptr<ZYRApplication> getInstance();
    // Installs the process's application object (nullptr uninstalls it); returns the one installed before.
    static std::shared_ptr<ZYRApplication> install(std::shared_ptr<ZYRApplication> application);
    // False without an installed object.
    static bool isConnectionInfoConfigured();
    // The application's domain name, or nullopt (also without an installed object).
    static std::optional<std::u16string> domainName();

    virtual bool connectionInfoConfigured() const = 0;
    virtual std::optional<std::u16string> applicationDomainName() const = 0;
    // The server-pushed settings, or nullptr while there are none.
    virtual std::shared_ptr<ZYRApplicationSettings> applicationSettings() const = 0;
    // The login the application was configured with, or nullptr while there is none.
    virtual std::shared_ptr<ZYRConnectionProperties> connectionProperties() const { return nullptr; }
    // The application's identifier ("appId"), or nullopt.
    virtual std::optional<std::u16string> applicationIdentifier() const { return std::nullopt; }
    // The application's callback, or nullptr.
    virtual std::shared_ptr<ZYRApplicationCallback> applicationCallback() const { return nullptr; }
    // The stored registration status (205, not registered, by default) and its setter.
    virtual int32_t registrationStatus() const { return 205; }
    virtual void setRegistrationStatus(int32_t /*status*/) {}
    // The stored connection status (105, disconnected, by default) and the last failure's code and message.
    virtual int32_t connectionStatus() const { return 105; }
    virtual void setConnectionStatus(int32_t /*status*/) {}
    virtual void setLastErrorCode(int32_t /*code*/) {}
    virtual void setLastErrorMessage(const std::optional<std::u16string>& /*message*/) {}
    // Set when the server refused the configured HTTP credentials.
    virtual void setHasInvalidCredential(bool /*invalid*/) {}
};

}  // namespace objectlayer
