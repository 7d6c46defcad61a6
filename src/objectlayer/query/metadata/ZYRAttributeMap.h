// ZYRAttributeMap: the attributes of a class by name. Indexes records of either attribute family (anything that
// implements ZYRAttributeMetaDataProtocol); see ZYRMetaDataMap for the rules. The dictionary is reached through
// delegate() / setDelegate().
#pragma once

#include <memory>

#include "objectlayer/query/metadata/ZYRAttributeMetaDataProtocol.h"
#include "objectlayer/query/metadata/ZYRMetaDataMap.h"

namespace objectlayer {

class ZYRAttributeMap final : public ZYRMetaDataMap<ZYRAttributeMetaDataProtocol> {
  public:
    ZYRAttributeMap() = default;
    static std::shared_ptr<ZYRAttributeMap> getInstance() { return std::make_shared<ZYRAttributeMap>(); }

    // The indexed list; nullptr after setAttributes(nullptr).
    const std::shared_ptr<ZYRObjectList>& attributes() const { return heldList(); }
    void setAttributes(std::shared_ptr<ZYRObjectList> attributes) { indexList(std::move(attributes)); }
    const std::shared_ptr<platform::DictionaryBox>& delegate() const { return dictionary(); }
    void setDelegate(std::shared_ptr<platform::DictionaryBox> delegate) { setDictionary(std::move(delegate)); }
};

}  // namespace objectlayer
