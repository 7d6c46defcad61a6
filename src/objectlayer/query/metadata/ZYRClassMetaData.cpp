#include "objectlayer/query/metadata/ZYRClassMetaData.h"

namespace objectlayer {

ZYRClassMetaData::ZYRClassMetaData() = default;
ZYRClassMetaData::~ZYRClassMetaData() = default;

std::shared_ptr<ZYRAttributeMetaDataProtocol> ZYRClassMetaData::getAttribute(std::u16string_view name) const {
    auto attribute = attributeMap_ ? attributeMap_->item(name) : nullptr;
    if (!attribute)
        throw noSuchAttributeExceptionWithAttributeName(name);
    return attribute;
}

ZYROperationMetaData::Ptr ZYRClassMetaData::getOperation(std::u16string_view name) const {
    auto operation = operationMap_ ? operationMap_->item(name) : nullptr;
    if (!operation)
        throw noSuchAttributeExceptionWithOperationName(name);
    return operation;
}

ZYRNoSuchAttributeException ZYRClassMetaData::noSuchAttributeExceptionWithAttributeName(std::u16string_view) {
    return ZYRNoSuchAttributeException::noSuchAttributeExceptionWithErrorCode(ZYRNoSuchAttributeException::kErrorCode);
}

ZYRNoSuchOperationException ZYRClassMetaData::noSuchAttributeExceptionWithOperationName(std::u16string_view) {
    return ZYRNoSuchOperationException::noSuchOperationExceptionWithErrorCode(ZYRNoSuchOperationException::kErrorCode);
}

}  // namespace objectlayer
