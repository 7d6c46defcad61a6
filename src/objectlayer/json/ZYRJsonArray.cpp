/*
 * Appends, pops, slices and prints a JSON array on top of the storage inherited from ZYRArrayList.
 */
#include "objectlayer/json/ZYRJsonArray.h"

#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonWriter.h"

namespace objectlayer {

void ZYRJsonArray::addObject(platform::ObjectPtr value) {
    // Both forms of null become nullptr here, so the base class has one form to handle.
    if (value && ZYRJsonValue::kindOf(value) == ZYRJsonValue::Kind::Null)
        value = nullptr;
    ZYRArrayList::addObject(std::move(value));
}

platform::ObjectPtr ZYRJsonArray::pop() {
    // For an empty array this is -1, and the lookup throws before anything is removed.
    const int32_t last = size() - 1;
    platform::ObjectPtr value = item(last);
    removeObjectAt(last);
    return value;
}

std::shared_ptr<ZYRJsonArray> ZYRJsonArray::slice(int32_t start, int32_t end) const {
    auto result = listWithCapacity(sliceLength(size(), start, end));
    result->addSlice(*this, start, end);
    return result;
}

std::u16string ZYRJsonArray::toString() const {
    return ZYRJsonWriter::write(this);
}

}  // namespace objectlayer
