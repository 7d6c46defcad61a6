/*
 * Converts a message to and from its JSON envelope. Both parse() overloads let ZYRJsonReader build
 * a value tree, and fromValue() picks the two parts out of it; toString() wraps the same two parts
 * in a temporary object and writes that.
 */
#include "objectlayer/json/ZYRJsonMessage.h"

#include "objectlayer/json/ZYRJsonInputStream.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "objectlayer/json/ZYRJsonValue.h"

namespace objectlayer {

ZYRJsonMessage::ZYRJsonMessage() : headers_(std::make_shared<ZYRJsonObject>()) {}

std::u16string ZYRJsonMessage::toString() const {
    ZYRJsonObject envelope;
    envelope.setObject(u"headers", headers_);
    envelope.add(u"content", content_);
    return envelope.toString();
}

std::shared_ptr<ZYRJsonMessage> ZYRJsonMessage::fromValue(const platform::ObjectPtr& value) {
    const std::shared_ptr<ZYRJsonObject> envelope = ZYRJsonValue::getObject(value);
    auto message = std::make_shared<ZYRJsonMessage>();
    // Replaces the empty object the constructor made, even with nullptr: headers() of a parsed
    // message can be null, while that of a newly constructed one is not.
    message->headers_ = envelope ? envelope->getObject(u"headers") : nullptr;
    message->content_ = envelope ? envelope->item(u"content") : nullptr;
    return message;
}

std::shared_ptr<ZYRJsonMessage> ZYRJsonMessage::parse(const std::optional<std::u16string>& text) {
    return fromValue(ZYRJsonReader::read(text));
}

std::shared_ptr<ZYRJsonMessage> ZYRJsonMessage::parse(std::u16string_view text) {
    return fromValue(ZYRJsonReader::read(text));
}

}  // namespace objectlayer
