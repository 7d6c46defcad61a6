#include "objectlayer/json/ZYRDataTypeJson.h"

namespace objectlayer {

ZYRDataType::Ptr ZYRDataTypeJson::fromJsonObject(const std::shared_ptr<ZYRJsonObject>& object, bool flag) {
    if (!object)
        return nullptr;
    auto type = ZYRDataType::getInstance();
    readJson(*type, *object, flag);
    return type;
}

std::shared_ptr<ZYRJsonObject> ZYRDataTypeJson::toJsonObject(const ZYRDataType::Ptr& type, bool flag) {
    return type ? writeJson(*type, flag) : nullptr;
}

void ZYRDataTypeJson::readJson(ZYRDataType& type, const ZYRJsonObject& object, bool flag) {
    if (object.containsKey(u"code"))
        type.setCode(object.getInt(u"code"));
    if (object.containsKey(u"name"))
        type.setName(object.getNullableString(u"name"));
    if (object.containsKey(u"nullable"))
        type.setNullable(object.getBoolean(u"nullable"));
    if (object.containsKey(u"itemType"))
        type.setItemType(fromJsonObject(object.getObject(u"itemType"), flag));
}

std::shared_ptr<ZYRJsonObject> ZYRDataTypeJson::writeJson(const ZYRDataType& type, bool flag) {
    auto object = ZYRJsonObject::getInstance();
    object->reserve(4);
    object->setInt(u"code", type.code());
    object->setNullableString(u"name", type.name());
    object->setBoolean(u"nullable", type.nullable());
    object->setObject(u"itemType", toJsonObject(type.itemType(), flag));
    return object;
}

}  // namespace objectlayer
