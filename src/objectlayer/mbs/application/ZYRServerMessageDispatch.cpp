#include "objectlayer/mbs/application/ZYRServerMessageDispatch.h"

#include "messaging/common/CqdBinary.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonMessage.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "objectlayer/json/ZYRJsonValue.h"
#include "objectlayer/mbs/MessagingClientLib.h"
#include "objectlayer/mbs/application/ZYRApplicationImpl.h"
#include "objectlayer/mbs/application/ZYROCHandler.h"
#include "objectlayer/mbs/application/ZYRQdBinaryJsonInputStream.h"
#include "objectlayer/mbs/application/ZYRQueueConnectionImpl.h"
#include "objectlayer/util/MBOLogger.h"
#include "objectlayer/util/ZYRBaseException.h"
#include "platform/core/Exception.h"
#include "platform/text/TextOps.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

constexpr int32_t kLogLevelDebug = 5;

std::string_view bytesOf(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

platform::ObjectPtr readJson(const std::vector<uint8_t>& bytes) {
    return ZYRJsonReader::readUtf8(bytesOf(bytes));
}

bool dispatchToComponent(CqdBinary* body, uint32_t size) {
    std::optional<std::u16string> name;
    try {
        std::shared_ptr<ZYRJsonObject> envelope;
        if (body != nullptr && size > 0) {
            const std::vector<uint8_t> bytes = ZYROCHandler::content_from_qdbinary(*body);
            if (!bytes.empty() && bytes[0] == '{')
                envelope = ZYRJsonValue::getObject(readJson(bytes));
        }
        if (!envelope)
            envelope = ZYRJsonObject::getInstance();
        if (envelope->containsKey(u"body"))
            if (const auto inner = envelope->getNullableString(u"body"))
                if (const auto parsed = ZYRJsonValue::getObject(ZYRJsonReader::read(*inner)))
                    name = parsed->getNullableString(u"__componentName__");
        std::shared_ptr<ZYRCallableComponent> component;
        if (name)
            component = ZYRApplicationImpl::getCallableComponent(*name);
        if (component)
            return component->call(envelope);
        MBOLogger::withLevel(2, __FILE__, __LINE__, u"Callable component message received for unknown component %@",
                             name.value_or(u"(null)"));
        return false;
    } catch (const std::exception& e) {
        const auto* platformException = dynamic_cast<const platform::Exception*>(&e);
        MBOLogger::withLevel(2, __FILE__, __LINE__, u"Exception thrown in a message for callable component %@: %@",
                             name.value_or(u"(null)"),
                             platformException ? platformException->description() : platform::u16(e.what()));
        return false;
    }
}

platform::ObjectPtr contentOf(const std::vector<uint8_t>& bytes) {
    if (bytes.size() > 1 && bytes[0] == '[') {
        if (!platform::isValidUtf8(bytesOf(bytes)))
            return ZYRJsonArray::getInstance();
        return readJson(bytes);
    }
    if (bytes.size() > 1 && bytes[0] == '{') {
        if (!platform::isValidUtf8(bytesOf(bytes)))
            return nullptr;
        return readJson(bytes);
    }
    return ZYRJsonObject::getInstance();
}

}  // namespace

bool zyrDispatchServerMessage(const std::optional<std::u16string>& header, CqdBinary* body, uint32_t size) {
    if (!header || header->starts_with(u"{}"))
        return dispatchToComponent(body, size);
    try {
        auto headers = ZYRJsonValue::getObject(ZYRJsonReader::read(*header));
        if (!headers)
            throw ZYRBaseException(0, std::u16string(u"The message headers are not a JSON object."));
        auto message = ZYRJsonMessage::getInstance();
        message->setHeaders(headers);
        const auto method = headers->containsKey(u"method") ? headers->getNullableString(u"method") : std::nullopt;
        const bool notification = method && (*method == u"asyncReplayCompleted" || *method == u"tcn");
        if (!notification) {
            if (!headers->containsKey(u"cid"))
                throw ZYRBaseException(kErrNoCid, std::u16string(u"No cid in the message headers from server."));
            if (headers->getLong(u"cid") == 0)
                throw ZYRBaseException(kErrCidZero,
                                       std::u16string(u"cid should not be 0 in the message header from server."));
        }
        std::shared_ptr<ZYRQueueConnectionImpl> channel;
        if (headers->containsKey(u"pkg"))
            if (const auto pkg = headers->getNullableString(u"pkg"))
                channel = ZYRQueueConnectionImpl::findInstanceForPackage(*pkg);
        if (!channel)
            channel = ZYRQueueConnectionImpl::findInstanceForPackage(u"default");
        if (!channel)
            throw ZYRBaseException(kErrNoQueueConnection, std::u16string(u"No queue connection found."));
        bool streaming = false;
        if (const auto profile = channel->connectionProfile())
            if (const auto item = profile->item(u"streaming"))
                streaming = platform::equalsIgnoringCase(*item, u"true");
        const bool import = method && *method == u"import";
        std::shared_ptr<ZYRQdBinaryJsonInputStream> stream;
        if (body != nullptr && size > 1) {
            if (size > ZYROCHandler::maxBodyBytes())
                throw ZYRBaseException(ZYROCHandler::kErrBufferMemory, std::u16string(u"message body too large"));
            if (import && streaming) {
                stream = ZYRQdBinaryJsonInputStream::streamWithQdBinary(body);
                message->setContentStream(stream);
            } else {
                message->setContent(contentOf(ZYROCHandler::content_from_qdbinary(*body)));
            }
        } else {
            message->setContent(ZYRJsonObject::getInstance());
        }
        message->setSize(static_cast<int32_t>(size));
        channel->dispatchReceivedMessage(message, notification);
        return true;
    } catch (const std::exception&) {
        if (auto client = MessagingClientLib::getInstance())
            client->log(u"No queue connection found", kLogLevelDebug);
        return false;
    }
}

}  // namespace objectlayer
