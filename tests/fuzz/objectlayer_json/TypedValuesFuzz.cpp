// Server messages as the object layer takes them apart: the text read as a message envelope, and as the JSON
// form of typed data values (an object) or of a value list (an array). Each reader must build its result or
// throw one of the layer's exceptions; a value it builds must write JSON that reads back to a value that
// writes the same JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "objectlayer/json/ZYRDataValueJson.h"
#include "objectlayer/json/ZYRJson.h"
#include "objectlayer/json/ZYRJsonMessage.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "objectlayer/util/ZYRBaseException.h"
#include "platform/text/Utf.h"

namespace {

using namespace objectlayer;

void check(bool condition) {
    if (!condition)
        std::abort();
}

void roundTripValue(const std::shared_ptr<ZYRJsonObject>& object) {
    std::shared_ptr<ZYRDataValue> value;
    try {
        value = ZYRDataValueJson::fromJsonObject(object);
    } catch (const ZYRBaseException&) {
        return;  // refused: not a typed value
    }
    if (!value)
        return;
    std::u16string written;
    try {
        written = ZYRDataValueJson::toJsonObject(value)->toString();
    } catch (const ZYRBaseException&) {
        return;  // an absent value has no JSON form
    }
    const auto again = ZYRDataValueJson::fromJsonObject(
        std::dynamic_pointer_cast<ZYRJsonObject>(ZYRJsonReader::read(written)));
    check(again && ZYRDataValueJson::toJsonObject(again)->toString() == written);
}

void roundTripList(const std::shared_ptr<ZYRJsonArray>& array) {
    std::shared_ptr<ZYRDataValueList> list;
    try {
        list = ZYRDataValueJson::fromJsonArray(array);
    } catch (const ZYRBaseException&) {
        return;
    }
    if (!list)
        return;
    std::u16string written;
    try {
        written = ZYRDataValueJson::toJsonArray(list)->toString();
    } catch (const ZYRBaseException&) {
        return;
    }
    const auto again = ZYRDataValueJson::fromJsonArray(
        std::dynamic_pointer_cast<ZYRJsonArray>(ZYRJsonReader::read(written)));
    check(again && ZYRDataValueJson::toJsonArray(again)->toString() == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view utf8(reinterpret_cast<const char*>(data), size);
    const std::u16string text = platform::u16(utf8);
    try {
        if (const auto message = ZYRJsonMessage::parse(std::u16string_view(text)))
            message->toString();
    } catch (const ZYRBaseException&) {
    }
    platform::ObjectPtr tree;
    try {
        tree = ZYRJsonReader::read(std::u16string_view(text));
    } catch (const ZYRBaseException&) {
        return 0;
    }
    if (auto object = std::dynamic_pointer_cast<ZYRJsonObject>(tree))
        roundTripValue(object);
    else if (auto array = std::dynamic_pointer_cast<ZYRJsonArray>(tree))
        roundTripList(array);
    return 0;
}
