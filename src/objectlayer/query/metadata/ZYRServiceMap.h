// ZYRServiceMap: the services of a package by name. Unlike the other maps (see ZYRMetaDataMap), setClasses() only
// stores the list and finishInit() indexes every class record of it; the dictionary is read-only from outside.
// A new service map holds an empty dictionary and no list.
#pragma once

#include <memory>

#include "objectlayer/query/metadata/ZYRClassMetaDataProtocol.h"
#include "objectlayer/query/metadata/ZYRMetaDataMap.h"

namespace objectlayer {

class ZYRServiceMap final : public ZYRMetaDataMap<ZYRClassMetaDataProtocol> {
  public:
    ZYRServiceMap() { holdList(nullptr); }
    static std::shared_ptr<ZYRServiceMap> getInstance() { return std::make_shared<ZYRServiceMap>(); }

    // nullptr until setClasses().
    const std::shared_ptr<ZYRObjectList>& classes() const { return heldList(); }
    void setClasses(std::shared_ptr<ZYRObjectList> classes) { holdList(std::move(classes)); }
    // Indexes every class record of classes() under its name and returns the map itself.
    std::shared_ptr<ZYRServiceMap> finishInit() {
        indexHeldList();
        return std::static_pointer_cast<ZYRServiceMap>(shared_from_this());
    }
    const std::shared_ptr<platform::DictionaryBox>& internalMap() const { return dictionary(); }
};

}  // namespace objectlayer
