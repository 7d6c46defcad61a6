#include "objectlayer/json/ZYRJsonWriter.h"

#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonPrimitives.h"
#include "objectlayer/json/ZYRJsonValue.h"
#include "objectlayer/util/ZYRStringUtil.h"

namespace objectlayer {

namespace {

// Code units a container's text has room for before it first grows.
constexpr std::size_t kFirstContainerCapacity = 256;

bool needsEscape(char16_t c) {
    // One unsigned comparison for the range U+0020..U+007E.
    return static_cast<char16_t>(c - 0x20) > 0x7e - 0x20 || c == u'"' || c == u'\\';
}

}  // namespace

std::u16string ZYRJsonWriter::write(const platform::Object* value) {
    std::u16string out;
    // A container's text starts with room for a message header, so that a small one is written without growing
    // the buffer several times over; a large one doubles from there.
    const ZYRJsonValue::Kind kind = ZYRJsonValue::kindOf(value);
    if (kind == ZYRJsonValue::Kind::Object || kind == ZYRJsonValue::Kind::Array)
        out.reserve(kFirstContainerCapacity);
    appendTo(out, value);
    return out;
}

void ZYRJsonWriter::appendQuoted(std::u16string& out, std::u16string_view text) {
    out += u'"';
    std::size_t i = 0;
    while (i < text.size() && !needsEscape(text[i]))
        ++i;
    out.append(text.data(), i);
    // Most texts need no escape; the rest goes through the one escaping routine of the string utilities.
    if (i < text.size())
        ZYRStringUtil::appendJsonEscaped(out, text.substr(i));
    out += u'"';
}

void ZYRJsonWriter::appendTo(std::u16string& out, const platform::Object* value) {
    switch (ZYRJsonValue::kindOf(value)) {
        case ZYRJsonValue::Kind::Null:
            out += u"null";
            return;
        case ZYRJsonValue::Kind::String:
            appendQuoted(out, static_cast<const ZYRJsonString*>(value)->value());
            return;
        case ZYRJsonValue::Kind::Number:
            out += static_cast<const ZYRJsonNumber*>(value)->value();
            return;
        case ZYRJsonValue::Kind::Boolean:
            out += static_cast<const ZYRJsonBoolean*>(value)->value() ? u"true" : u"false";
            return;
        case ZYRJsonValue::Kind::Object: {
            out += u'{';
            bool first = true;
            for (const auto& [name, member] : static_cast<const ZYRJsonObject*>(value)->members()) {
                if (!first)
                    out += u',';
                first = false;
                appendQuoted(out, name);
                out += u':';
                appendTo(out, member.get());
            }
            out += u'}';
            return;
        }
        case ZYRJsonValue::Kind::Array: {
            out += u'[';
            bool first = true;
            for (const platform::ObjectPtr& element : static_cast<const ZYRJsonArray*>(value)->array()->items()) {
                if (!first)
                    out += u',';
                first = false;
                appendTo(out, element.get());
            }
            out += u']';
            return;
        }
        case ZYRJsonValue::Kind::Other:
            out += value->description();
            return;
    }
}

}  // namespace objectlayer
