// The listener adapters the application object installs on the messaging client front end: each turns one kind
// of event into changes of the application object's state (through the installed ZYRApplication) and calls of
// its ZYRApplicationCallback; the configuration adapter also feeds the pushed application settings.
//
// Threads: the front end calls the connection-state and configuration adapters on the main queue, the challenge
// adapters on the main thread and the push adapter on the thread that reports the notification; they take no lock
// but the HTTP authentication adapter's own.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "objectlayer/mbs/frontend/MessagingClientListeners.h"

namespace objectlayer {

// Connection states become the application's connection status. A disconnection with an error (other than 6600,
// a cancelled exchange) before the first connection of a registered device counts as a failed connection (101,
// with the error kept); a later 105 does not overwrite a stored 101.
class MessageClientConnListener final : public ConnectionStateListenerDelegate {
  public:
    static constexpr int32_t kCancelledCommunication = 6600;

    void onConnectionStateChanged(int32_t state, int32_t connectionType, int32_t error,
                                  const std::u16string& errorMessage) override;
    bool started() const { return started_.load(); }
    void setStarted(bool value) { started_.store(value); }

  private:
    std::atomic<bool> started_{false};
};

// Pushed configuration changes: reported to the callback as "<name> - <value>", and the settings the application
// keeps (domain name, synchronisation server, custom values, trace level, transport) updated.
class MessageClientConfigListener final : public ConfigurationChangeListenerDelegate {
  public:
    void onConfigurationChange(int32_t propertyId, const platform::ObjectPtr& value) override;
};

class MessageClientHttpErrorListener final : public HTTPErrorDelegate {
  public:
    void onHTTPError(int32_t statusCode, const std::u16string& message,
                     const std::shared_ptr<platform::DictionaryBox>& headers) override;
};

// Refuses every server certificate in question.
class MessageClientCertificateChallengeListener final : public CertificateChallengeListenerDelegate {
  public:
    void onCertificateChallenge(const std::optional<std::u16string>& host) override;
};

// Answers a server's request for a client certificate with the identity of the login certificate the application
// configured, or with none.
class MCHTTPSClientCertificateChallengeListener final : public HTTPSClientCertificateChallengeListenerDelegate {
  public:
    void onClientCertificateChallenge() override;
};

// Hands a push notification to the application's callback; 0 (not handled) without one.
class MessageClientPushNotificationListener final : public PushNotificationListenerDelegate {
  public:
    int32_t onPushNotification(const std::shared_ptr<platform::DictionaryBox>& notification) override;
};

// Offers the configured HTTP credentials once; asked again for the same ones, refuses and marks the credentials
// invalid.
class MessageClientHTTPAuthChallengeListener final : public HTTPAuthChallengeListenerDelegate {
  public:
    void onHTTPAuthChallenge(const std::optional<std::u16string>& host, const std::optional<std::u16string>& user,
                             const std::optional<std::u16string>& realm) override;

  private:
    std::mutex mutex_;
    std::optional<std::u16string> lastUser_;  // guarded by mutex_
    std::optional<std::u16string> lastPwd_;   // guarded by mutex_
};

}  // namespace objectlayer
