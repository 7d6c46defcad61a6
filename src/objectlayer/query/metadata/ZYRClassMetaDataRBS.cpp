#include "objectlayer/query/metadata/ZYRClassMetaDataRBS.h"

#include "objectlayer/query/metadata/ZYRMetaDataExceptions.h"

namespace objectlayer {

ZYRClassMetaDataRBS::ZYRClassMetaDataRBS()
    : attributes_(ZYRObjectList::getInstance()),
      operations_(ZYRObjectList::getInstance()),
      attributeMap_(ZYRAttributeMap::getInstance()),
      operationMap_(ZYROperationMap::getInstance()) {}

ZYRClassMetaDataRBS::~ZYRClassMetaDataRBS() = default;

ZYRAttributeMetaDataRBS::Ptr ZYRClassMetaDataRBS::tryGetAttribute(std::u16string_view name) const {
    if (!attributeMap_)
        return nullptr;
    return std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(attributeMap_->item(name));
}

ZYRAttributeMetaDataRBS::Ptr ZYRClassMetaDataRBS::getAttribute(std::u16string_view name) const {
    auto attribute = tryGetAttribute(name);
    if (!attribute)
        throw ZYRNoSuchAttributeException::noSuchAttributeExceptionWithErrorCode(
            ZYRNoSuchAttributeException::kErrorCode);
    return attribute;
}

ZYROperationMetaData::Ptr ZYRClassMetaDataRBS::getOperation(std::u16string_view name) const {
    auto operation = operationMap_ ? operationMap_->item(name) : nullptr;
    if (!operation)
        throw ZYRNoSuchOperationException::noSuchOperationExceptionWithErrorCode(
            ZYRNoSuchOperationException::kErrorCode);
    return operation;
}

ZYRAttributeMetaDataRBS::Ptr ZYRClassMetaDataRBS::getAttributeByColumn(std::u16string_view column) const {
    if (attributes_) {
        for (int32_t i = 0; i < attributes_->size(); ++i) {
            auto attribute = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(attributes_->item(i));
            if (attribute && attribute->column() && *attribute->column() == column)
                return attribute;
        }
    }
    throw ZYRNoSuchAttributeException::noSuchAttributeExceptionWithErrorCode(ZYRNoSuchAttributeException::kErrorCode);
}

platform::ObjectPtr ZYRClassMetaDataRBS::getInstanceOfClass() const {
    return klass_ ? klass_->instantiate() : nullptr;
}

}  // namespace objectlayer
