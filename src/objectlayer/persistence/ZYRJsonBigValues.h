// ZYRJsonBigString and ZYRJsonBigBinary: JSON values that carry a large attribute's handle, not its content, inside
// an entity's JSON object. The JSON text of the value model shows null in their place (description() is "null");
// only the operation-record writer (ZYRJsonRecordWriter) streams the content from the database.
//
// The factories live here rather than on ZYRJsonValue and ZYRJsonObject because the handles belong to the database
// layer, which the JSON value model must not depend on.
//
// Errors: fromBigString() / fromBigBinary() of nullptr throw ZYRJsonException "missing required value".
// Threads: a value is used by the thread that owns its JSON object.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Object.h"

namespace objectlayer {

class ZYRBigBinary;
class ZYRBigString;
class ZYRJsonObject;

template <typename Handle>
class ZYRJsonBigValue final : public platform::Object {
  public:
    // A value with no handle.
    static std::shared_ptr<ZYRJsonBigValue> getInstance() { return std::make_shared<ZYRJsonBigValue>(); }
    static std::shared_ptr<ZYRJsonBigValue> withValue(std::shared_ptr<Handle> handle) {
        auto value = getInstance();
        value->setValue(std::move(handle));
        return value;
    }

    const std::shared_ptr<Handle>& value() const { return value_; }
    void setValue(std::shared_ptr<Handle> handle) { value_ = std::move(handle); }

    std::u16string toString() const { return u"null"; }
    std::u16string description() const override { return u"null"; }

  private:
    std::shared_ptr<Handle> value_;
};

using ZYRJsonBigString = ZYRJsonBigValue<ZYRBigString>;
using ZYRJsonBigBinary = ZYRJsonBigValue<ZYRBigBinary>;

namespace json_big {

// The value for the handle; "missing required value" for nullptr.
std::shared_ptr<ZYRJsonBigString> fromBigString(std::shared_ptr<ZYRBigString> handle);
std::shared_ptr<ZYRJsonBigBinary> fromBigBinary(std::shared_ptr<ZYRBigBinary> handle);
inline std::shared_ptr<ZYRJsonBigString> jsonBigStringWithValue(std::shared_ptr<ZYRBigString> handle) {
    return ZYRJsonBigString::withValue(std::move(handle));
}
inline std::shared_ptr<ZYRJsonBigBinary> jsonBigBinaryWithValue(std::shared_ptr<ZYRBigBinary> handle) {
    return ZYRJsonBigBinary::withValue(std::move(handle));
}

// Adds fromBigString() / fromBigBinary() of the handle under the key.
void setBigString(ZYRJsonObject& json, std::u16string key, std::shared_ptr<ZYRBigString> handle);
void setBigBinary(ZYRJsonObject& json, std::u16string key, std::shared_ptr<ZYRBigBinary> handle);

}  // namespace json_big

}  // namespace objectlayer
