/*
 * Builds parameter records and converts them to and from JSON, leaving the type's own form to
 * ZYRDataTypeJson. The static JSON functions add null handling around the member ones, and the
 * shared empty list sits in a slot apart from any record.
 */
#include "objectlayer/query/metadata/ZYRParameterMetaData.h"

#include "objectlayer/json/ZYRDataTypeJson.h"
#include "objectlayer/query/metadata/ZYRSharedEmptyList.h"

namespace objectlayer {

namespace {
// A function-local static is constructed on the first call, once even when threads race, so it
// does not depend on the initialisation order of other source files.
metadata_detail::SharedEmptyList& emptyParameterListSlot() {
    static metadata_detail::SharedEmptyList slot;
    return slot;
}
}  // namespace

ZYRParameterMetaData::ZYRParameterMetaData() = default;
ZYRParameterMetaData::~ZYRParameterMetaData() = default;

ZYRParameterMetaData::Ptr ZYRParameterMetaData::getInstance() {
    return std::make_shared<ZYRParameterMetaData>();
}

ZYRParameterMetaData::Ptr ZYRParameterMetaData::createParameterMetaData(int32_t /*position*/, std::u16string name,
                                                                        ZYRDataType::Ptr dataType) {
    auto record = getInstance();
    record->name_ = std::move(name);
    record->dataType_ = std::move(dataType);
    return record;
}

ZYRParameterMetaData::Ptr ZYRParameterMetaData::finishInit() {
    return std::static_pointer_cast<ZYRParameterMetaData>(shared_from_this());
}

std::shared_ptr<ZYRObjectList> ZYRParameterMetaData::EMPTY_LIST() {
    return emptyParameterListSlot().get();
}

void ZYRParameterMetaData::setEMPTY_LIST(std::shared_ptr<ZYRObjectList> list) {
    emptyParameterListSlot().set(std::move(list));
}

// Both members are always written, so reading the result back replaces both fields of the target
// record.
std::shared_ptr<ZYRJsonObject> ZYRParameterMetaData::writeJson(int32_t /*flag*/) const {
    auto object = ZYRJsonObject::getInstance();
    object->setString(u"name", name_);
    object->setObject(u"dataType", ZYRDataTypeJson::toJsonObject(dataType_));
    return object;
}

void ZYRParameterMetaData::readJson(const ZYRJsonObject& object, int32_t /*flag*/) {
    // Read both members before storing either, so a malformed member changes nothing.
    const bool hasName = object.containsKey(u"name");
    const bool hasType = object.containsKey(u"dataType");
    // A missing member keeps the current value, while a null one clears it: {"name": null} read
    // into a record named "id" empties the name and keeps the type.
    std::u16string name = hasName ? object.getNullableString(u"name").value_or(std::u16string()) : name_;
    ZYRDataType::Ptr type = hasType ? ZYRDataTypeJson::fromJsonObject(object.getObject(u"dataType")) : dataType_;
    // Only moves remain from here, and these do not throw, so the two fields change together.
    name_ = std::move(name);
    dataType_ = std::move(type);
}

ZYRParameterMetaData::Ptr ZYRParameterMetaData::fromJsonObject(const std::shared_ptr<ZYRJsonObject>& object,
                                                               int32_t flag) {
    if (!object)
        return nullptr;
    // If reading throws, the new record is dropped and the caller gets only the exception.
    auto record = getInstance();
    record->readJson(*object, flag);
    return record;
}

std::shared_ptr<ZYRJsonObject> ZYRParameterMetaData::toJsonObject(const Ptr& record, int32_t flag) {
    return record ? record->writeJson(flag) : nullptr;
}

}  // namespace objectlayer
