#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"

#include "platform/text/TextOps.h"

namespace objectlayer {

ZYREntityMetaDataRBS::ZYREntityMetaDataRBS()
    : keyList_(ZYRObjectList::getInstance()),
      indexList_(ZYRObjectList::getInstance()),
      relationList_(ZYRObjectList::getInstance()),
      relationMap_(std::make_shared<platform::DictionaryBox>()),
      otherOperationEntities_(ZYRStringList::getInstance()) {}

ZYREntityMetaDataRBS::~ZYREntityMetaDataRBS() = default;

ZYRRelationshipMetaData::Ptr ZYREntityMetaDataRBS::getRelation(std::u16string_view name) const {
    return relationMap_ ? std::dynamic_pointer_cast<ZYRRelationshipMetaData>(relationMap_->get(name)) : nullptr;
}

ZYRIndexMetaData::Ptr ZYREntityMetaDataRBS::getIndex(std::u16string_view name) const {
    if (!indexList_)
        return nullptr;
    for (int32_t i = 0; i < indexList_->size(); ++i) {
        auto index = std::dynamic_pointer_cast<ZYRIndexMetaData>(indexList_->item(i));
        if (index && index->name() && platform::equalsIgnoringCase(*index->name(), name))
            return index;
    }
    return nullptr;
}

}  // namespace objectlayer
