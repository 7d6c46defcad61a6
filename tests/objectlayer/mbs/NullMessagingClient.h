// A messaging client that answers nothing, for tests to install or to derive a recorder from.
#pragma once

#include "objectlayer/mbs/MessagingClientLib.h"

namespace objectlayer::testing {

class NullMessagingClient : public MessagingClientLib {
  public:
    platform::ObjectPtr getConfigProperty(int32_t) override { return nullptr; }
    void addTraceFileForUpload(const std::optional<std::u16string>&, const std::optional<std::u16string>&) override {}
    void log(const std::u16string&, int32_t) override {}
    void addRequestListener(std::shared_ptr<RequestListenerDelegate>) override {}
    std::optional<std::u16string> getAppID() override { return u"app"; }
    std::u16string getDeviceID() override { return u"device"; }
};

}  // namespace objectlayer::testing
