#include "objectlayer/mbs/application/ZYRLocalMessageListeners.h"

#include "objectlayer/json/ZYRJsonMessage.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/mbs/ZYRApplicationErrors.h"
#include "objectlayer/mbs/application/ZYRQueueConnectionImpl.h"

namespace objectlayer {

namespace {

std::shared_ptr<ZYRJsonMessage> localMessage(const std::u16string& method) {
    auto headers = ZYRJsonObject::getInstance();
    headers->setString(u"method", method);
    auto message = ZYRJsonMessage::getInstance();
    message->setHeaders(headers);
    return message;
}

}  // namespace

void deliverLocalMessage(const std::shared_ptr<ZYRJsonMessage>& message) {
    for (const auto& channel : ZYRQueueConnectionImpl::findAll())
        channel->dispatchLocalMessage(message);
}

void LocalConnectionStateMessages::onConnectionStateChanged(int32_t state, int32_t connectionType, int32_t error,
                                                            const std::u16string& errorMessage) {
    auto message = localMessage(u"connectionStateChanged");
    const auto& headers = message->headers();
    headers->setString(u"connstatus", connectionStateName(state));
    const std::u16string type = connectionTypeName(connectionType);
    headers->setNullableString(u"conntype", type.empty() ? std::nullopt : std::optional<std::u16string>(type));
    headers->setInt(u"connerrcode", error);
    headers->setNullableString(u"connerrstring",
                               errorMessage.empty() ? std::nullopt : std::optional<std::u16string>(errorMessage));
    headers->setString(u"pv", u"1");
    deliverLocalMessage(message);
}

void LocalConfigurationMessages::onConfigurationChange(int32_t propertyId, const platform::ObjectPtr& value) {
    auto message = localMessage(u"configurationChanged");
    const auto& headers = message->headers();
    headers->setString(u"propname", configurationPropertyName(propertyId));
    headers->setString(u"propvalue", value ? value->description() : u"null");
    headers->setString(u"pv", u"1");
    deliverLocalMessage(message);
}

void LocalReregisterMessages::onClientInitialize() {
    deliverLocalMessage(localMessage(u"reregister"));
}

}  // namespace objectlayer
