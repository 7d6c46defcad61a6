// The listener and delegate interfaces of the messaging client front end. Every operation is optional: the
// defaults do nothing (a listener that does not answer an event is skipped). The front end calls the
// connection-state, configuration-change, client-initialise and HTTPS-error listeners on the main queue, and the
// challenge listeners on the main thread; result listeners and the error delegates run on the answering thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Object.h"

namespace platform {
class ClientIdentity;
}

namespace objectlayer {

class ConnectionStateListenerDelegate {
  public:
    virtual ~ConnectionStateListenerDelegate() = default;
    virtual void onConnectionStateChanged(int32_t /*state*/, int32_t /*connectionType*/, int32_t /*error*/,
                                          const std::u16string& /*errorMessage*/) {}
};

class ConfigurationChangeListenerDelegate {
  public:
    virtual ~ConfigurationChangeListenerDelegate() = default;
    // `value`: a boolean or integer number or a string by the property's type; nullptr for an unknown property.
    virtual void onConfigurationChange(int32_t /*propertyId*/, const platform::ObjectPtr& /*value*/) {}
};

class ClientInitializeListenerDelegate {
  public:
    virtual ~ClientInitializeListenerDelegate() = default;
    virtual void onClientInitialize() {}
};

class PushNotificationListenerDelegate {
  public:
    virtual ~PushNotificationListenerDelegate() = default;
    // 1: handled.
    virtual int32_t onPushNotification(const std::shared_ptr<platform::DictionaryBox>& /*notification*/) {
        return 0;
    }
};

class HTTPSErrorListenerDelegate {
  public:
    virtual ~HTTPSErrorListenerDelegate() = default;
    virtual void onHTTPSError(int32_t /*code*/, const std::u16string& /*message*/) {}
};

class CertificateChallengeListenerDelegate {
  public:
    virtual ~CertificateChallengeListenerDelegate() = default;
    virtual void onCertificateChallenge(const std::optional<std::u16string>& /*host*/) {}
};

class CertificateChallengeResultListenerDelegate {
  public:
    virtual ~CertificateChallengeResultListenerDelegate() = default;
    virtual void onCertificateChallengeResult(bool /*accepted*/) {}
};

class HTTPSClientCertificateChallengeListenerDelegate {
  public:
    virtual ~HTTPSClientCertificateChallengeListenerDelegate() = default;
    virtual void onClientCertificateChallenge() {}
};

class HTTPSClientCertificateChallengeResultListenerDelegate {
  public:
    virtual ~HTTPSClientCertificateChallengeResultListenerDelegate() = default;
    // `identity`: the client identity to present, or nullptr for none.
    virtual void onClientCertificateChallengeResult(const std::shared_ptr<platform::ClientIdentity>& /*identity*/) {}
};

class HTTPAuthChallengeListenerDelegate {
  public:
    virtual ~HTTPAuthChallengeListenerDelegate() = default;
    virtual void onHTTPAuthChallenge(const std::optional<std::u16string>& /*host*/,
                                     const std::optional<std::u16string>& /*user*/,
                                     const std::optional<std::u16string>& /*realm*/) {}
};

class HTTPAuthChallengeResultListenerDelegate {
  public:
    virtual ~HTTPAuthChallengeResultListenerDelegate() = default;
    virtual void onHTTPAuthChallengeResult(bool /*supplied*/, const std::optional<std::u16string>& /*user*/,
                                           const std::optional<std::u16string>& /*password*/) {}
};

class HTTPErrorDelegate {
  public:
    virtual ~HTTPErrorDelegate() = default;
    virtual void onHTTPError(int32_t /*statusCode*/, const std::u16string& /*message*/,
                             const std::shared_ptr<platform::DictionaryBox>& /*headers*/) {}
};

class HybridAppTokenErrorDelegate {
  public:
    virtual ~HybridAppTokenErrorDelegate() = default;
    virtual void onHybridAppTokenError(int32_t /*code*/, const std::u16string& /*message*/) {}
};

class WorkflowTokenErrorDelegate {
  public:
    virtual ~WorkflowTokenErrorDelegate() = default;
    virtual void onWorkflowTokenError(int32_t /*code*/, const std::u16string& /*message*/) {}
};

}  // namespace objectlayer
