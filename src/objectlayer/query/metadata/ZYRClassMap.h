// ZYRClassMap and ZYREntityMap: the classes and the entities of a package by name; see ZYRMetaDataMap for the
// rules. The class map indexes class records of either family (ZYRClassMetaDataProtocol); the entity map only those
// that are also entity records (ZYREntityMetaDataProtocol), skipping the others.
#pragma once

#include <memory>

#include "objectlayer/query/metadata/ZYRClassMetaDataProtocol.h"
#include "objectlayer/query/metadata/ZYRMetaDataMap.h"

namespace objectlayer {

class ZYRClassMap final : public ZYRMetaDataMap<ZYRClassMetaDataProtocol> {
  public:
    ZYRClassMap() = default;
    static std::shared_ptr<ZYRClassMap> getInstance() { return std::make_shared<ZYRClassMap>(); }

    // The indexed list; nullptr after setClasses(nullptr).
    const std::shared_ptr<ZYRObjectList>& classes() const { return heldList(); }
    void setClasses(std::shared_ptr<ZYRObjectList> classes) { indexList(std::move(classes)); }
    const std::shared_ptr<platform::DictionaryBox>& internalMap() const { return dictionary(); }
    void setInternalMap(std::shared_ptr<platform::DictionaryBox> map) { setDictionary(std::move(map)); }
};

class ZYREntityMap final : public ZYRMetaDataMap<ZYRClassMetaDataProtocol> {
  public:
    ZYREntityMap() = default;
    static std::shared_ptr<ZYREntityMap> getInstance() { return std::make_shared<ZYREntityMap>(); }

    // The indexed list; nullptr after setEntities(nullptr).
    const std::shared_ptr<ZYRObjectList>& entities() const { return heldList(); }
    void setEntities(std::shared_ptr<ZYRObjectList> entities) { indexList(std::move(entities)); }
    const std::shared_ptr<platform::DictionaryBox>& internalMap() const { return dictionary(); }
    void setInternalMap(std::shared_ptr<platform::DictionaryBox> map) { setDictionary(std::move(map)); }

  protected:
    bool indexes(const ZYRClassMetaDataProtocol& member) const override {
        return dynamic_cast<const ZYREntityMetaDataProtocol*>(&member) != nullptr;
    }
};

}  // namespace objectlayer
