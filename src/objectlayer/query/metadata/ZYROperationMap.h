// ZYROperationMap: the operations of a class by name; see ZYRMetaDataMap for the rules. Operations that share a
// name all stay in the list; the map gives the last of them.
#pragma once

#include <memory>

#include "objectlayer/query/metadata/ZYRMetaDataMap.h"
#include "objectlayer/query/metadata/ZYROperationMetaData.h"

namespace objectlayer {

class ZYROperationMap final : public ZYRMetaDataMap<ZYROperationMetaData> {
  public:
    ZYROperationMap() = default;
    static std::shared_ptr<ZYROperationMap> getInstance() { return std::make_shared<ZYROperationMap>(); }

    // The indexed list; nullptr after setOperations(nullptr).
    const std::shared_ptr<ZYRObjectList>& operations() const { return heldList(); }
    void setOperations(std::shared_ptr<ZYRObjectList> operations) { indexList(std::move(operations)); }
    const std::shared_ptr<platform::DictionaryBox>& internalMap() const { return dictionary(); }
    void setInternalMap(std::shared_ptr<platform::DictionaryBox> map) { setDictionary(std::move(map)); }
};

}  // namespace objectlayer
