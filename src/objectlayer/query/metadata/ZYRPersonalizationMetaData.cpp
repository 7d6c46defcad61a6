/*
 * Creates personalisation key records, which start as server-side keys not marked as encrypted.
 */
#include "objectlayer/query/metadata/ZYRPersonalizationMetaData.h"

namespace objectlayer {

ZYRPersonalizationMetaData::~ZYRPersonalizationMetaData() = default;

ZYRPersonalizationMetaData::Ptr ZYRPersonalizationMetaData::getInstance() {
    return std::make_shared<ZYRPersonalizationMetaData>();
}

}  // namespace objectlayer
