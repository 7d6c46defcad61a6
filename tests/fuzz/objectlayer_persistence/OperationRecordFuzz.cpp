// Operation records {"cvp_name", "cvp_params"} as the entities read them back from "cvpOperation" (the text may come
// from a synchronised row, so it is outside input): the last operation's name, whether another operation than a
// given one was called, and a parameter's member and text. Byte 0 picks the parameter name; the rest is the record
// text. Any text gives those answers or a coded exception of the object layer, never another exception or a crash;
// the parameter read that promises never to raise holds to it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "objectlayer/json/ZYRJsonValue.h"
#include "objectlayer/util/ZYRBaseException.h"
#include "platform/text/Utf.h"

namespace {

using namespace objectlayer;

std::shared_ptr<ZYRJsonObject> readRecord(const std::u16string& text) {
    return std::dynamic_pointer_cast<ZYRJsonObject>(ZYRJsonReader::read(text));
}

// The record's operation name, as the last-operation and called-operation checks read it.
std::optional<std::u16string> operationName(const std::u16string& text) {
    const auto record = readRecord(text);
    return record ? record->getNullableString(u"cvp_name") : std::nullopt;
}

// A parameter's member and its text, as the generated entities read them (never raising).
std::optional<std::u16string> parameterText(const std::u16string& text, std::u16string_view operation,
                                            std::u16string_view parameter) {
    platform::ObjectPtr member;
    try {
        const auto record = readRecord(text);
        if (!record || record->getNullableString(u"cvp_name") != operation)
            return std::nullopt;
        const auto parameters = record->getObject(u"cvp_params");
        member = parameters ? parameters->item(parameter) : nullptr;
    } catch (...) {
        return std::nullopt;
    }
    try {
        return ZYRJsonValue::getNullableString(member);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1 || size > (1u << 16))
        return 0;
    static const char16_t* const kParameters[] = {u"IM_CODE", u"IM_TEXT", u"", u"cvp_name"};
    const std::u16string text = platform::u16(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    std::optional<std::u16string> name;
    try {
        name = operationName(text);
    } catch (const ZYRBaseException&) {
        return 0;  // refused with a code: the callers pass it on
    }
    const std::u16string operation = name.value_or(u"");
    const std::optional<std::u16string> value = parameterText(text, operation, kParameters[data[0] % 4]);
    // A record of another operation gives no parameter.
    if (parameterText(text, operation + u"x", kParameters[data[0] % 4]))
        std::abort();
    (void)value;
    return 0;
}
