#include "objectlayer/json/ZYRJsonPrimitives.h"

#include "objectlayer/json/ZYRJsonWriter.h"

namespace objectlayer {

const std::shared_ptr<ZYRJsonString>& ZYRJsonString::emptyString() {
    static const std::shared_ptr<ZYRJsonString> empty = std::make_shared<ZYRJsonString>();
    return empty;
}

std::u16string ZYRJsonString::toString() const {
    std::u16string out;
    out.reserve(value_.size() + 2);
    ZYRJsonWriter::appendQuoted(out, value_);
    return out;
}

}  // namespace objectlayer
