#include "objectlayer/query/metadata/ZYRAttributeMetaDataProtocol.h"

namespace objectlayer {

ZYRAttributeMetaDataProtocol::~ZYRAttributeMetaDataProtocol() = default;

bool ZYRAttributeMetaDataProtocol::typeNameContains(const ZYRDataType::Ptr& type, std::u16string_view part) {
    return type && type->name() && type->name()->find(part) != std::u16string::npos;
}

}  // namespace objectlayer
