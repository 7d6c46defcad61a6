#include "objectlayer/persistence/ZYRJsonBigValues.h"

#include "objectlayer/db/ZYRBigData.h"
#include "objectlayer/json/ZYRJsonException.h"
#include "objectlayer/json/ZYRJsonObject.h"

namespace objectlayer::json_big {

namespace {

template <typename Handle>
std::shared_ptr<ZYRJsonBigValue<Handle>> required(std::shared_ptr<Handle> handle) {
    if (!handle)
        throw ZYRJsonException::withMessage(u"missing required value");
    return ZYRJsonBigValue<Handle>::withValue(std::move(handle));
}

}  // namespace

std::shared_ptr<ZYRJsonBigString> fromBigString(std::shared_ptr<ZYRBigString> handle) {
    return required(std::move(handle));
}

std::shared_ptr<ZYRJsonBigBinary> fromBigBinary(std::shared_ptr<ZYRBigBinary> handle) {
    return required(std::move(handle));
}

void setBigString(ZYRJsonObject& json, std::u16string key, std::shared_ptr<ZYRBigString> handle) {
    json.add(std::move(key), fromBigString(std::move(handle)));
}

void setBigBinary(ZYRJsonObject& json, std::u16string key, std::shared_ptr<ZYRBigBinary> handle) {
    json.add(std::move(key), fromBigBinary(std::move(handle)));
}

}  // namespace objectlayer::json_big
