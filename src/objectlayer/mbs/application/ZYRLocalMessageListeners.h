// The local messages every package channel receives from the messaging client's events: "connectionStateChanged"
// (connstatus, conntype, connerrcode, connerrstring), "configurationChanged" (propname, propvalue) and
// "reregister", each with "pv" "1" where it carries fields, and no content. They are delivered to every channel
// in the order the channels were made; a channel without a listener drops them.
//
// The application object installs these listeners beside the adapters that update its own state.
//
// Threads: the front end calls them on the main queue.
#pragma once

#include <memory>

#include "objectlayer/mbs/frontend/MessagingClientListeners.h"

namespace objectlayer {

class ZYRJsonMessage;

// Hands the message to dispatchLocalMessage of every channel.
void deliverLocalMessage(const std::shared_ptr<ZYRJsonMessage>& message);

class LocalConnectionStateMessages final : public ConnectionStateListenerDelegate {
  public:
    void onConnectionStateChanged(int32_t state, int32_t connectionType, int32_t error,
                                  const std::u16string& errorMessage) override;
};

class LocalConfigurationMessages final : public ConfigurationChangeListenerDelegate {
  public:
    void onConfigurationChange(int32_t propertyId, const platform::ObjectPtr& value) override;
};

class LocalReregisterMessages final : public ClientInitializeListenerDelegate {
  public:
    void onClientInitialize() override;
};

}  // namespace objectlayer
