#include "objectlayer/query/metadata/ZYRAttributeMetaData.h"

#include "objectlayer/query/metadata/ZYRSharedEmptyList.h"

namespace objectlayer {

namespace {
metadata_detail::SharedEmptyList& emptyListSlot() {
    static metadata_detail::SharedEmptyList slot;
    return slot;
}
}  // namespace

ZYRAttributeMetaData::ZYRAttributeMetaData() = default;
ZYRAttributeMetaData::~ZYRAttributeMetaData() = default;

ZYRAttributeMetaData::Ptr ZYRAttributeMetaData::getInstance() {
    return std::make_shared<ZYRAttributeMetaData>();
}

ZYRAttributeMetaData::Ptr ZYRAttributeMetaData::finishInit() {
    return std::static_pointer_cast<ZYRAttributeMetaData>(shared_from_this());
}

std::shared_ptr<ZYRObjectList> ZYRAttributeMetaData::EMPTY_LIST() {
    return emptyListSlot().get();
}

void ZYRAttributeMetaData::setEMPTY_LIST(std::shared_ptr<ZYRObjectList> list) {
    emptyListSlot().set(std::move(list));
}

}  // namespace objectlayer
