/*
 * Holds the shared empty string and the quoted text form of a JSON string.
 */
#include "objectlayer/json/ZYRJsonPrimitives.h"

#include "objectlayer/json/ZYRJsonWriter.h"

namespace objectlayer {

const std::shared_ptr<ZYRJsonString>& ZYRJsonString::emptyString() {
    static const std::shared_ptr<ZYRJsonString> empty = std::make_shared<ZYRJsonString>();
    return empty;
}

std::u16string ZYRJsonString::toString() const {
    std::u16string out;
    const std::u16string_view text = value_.view();
    // Room for the text and its two quotes; escapes can make it grow further.
    out.reserve(text.size() + 2);
    ZYRJsonWriter::appendQuoted(out, text);
    return out;
}

}  // namespace objectlayer
