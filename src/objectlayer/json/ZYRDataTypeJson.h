// ZYRDataTypeJson: the JSON form of a type descriptor, {"code": 8, "name": "int", "nullable": false,
// "itemType": null}, with the item type of a list as its own nested object.
//
// Reading sets only the fields whose keys are present; a descriptor read from JSON is always a new object, never
// the shared basic descriptor of the same name. The flag arguments are accepted for the callers' sake and ignored.
// Errors: the JSON getters' ZYRJsonException for a member of the wrong kind or a null "code" or "nullable".
// Threads: stateless; any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/util/ZYRDataType.h"

namespace objectlayer {

class ZYRDataTypeJson {
  public:
    // A new descriptor filled by readJson; nullptr for nullptr.
    static ZYRDataType::Ptr fromJsonObject(const std::shared_ptr<ZYRJsonObject>& object, bool flag = false);
    // writeJson of the descriptor; nullptr for nullptr.
    static std::shared_ptr<ZYRJsonObject> toJsonObject(const ZYRDataType::Ptr& type, bool flag = false);

    // Sets the fields of the descriptor from the members present in the object.
    static void readJson(ZYRDataType& type, const ZYRJsonObject& object, bool flag = false);
    // A new object with the members "code", "name", "nullable" and "itemType", in that order.
    static std::shared_ptr<ZYRJsonObject> writeJson(const ZYRDataType& type, bool flag = false);
};

}  // namespace objectlayer
