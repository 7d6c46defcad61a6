// ZYRPackageMetaDataRBS: the record of a whole data package: its classes, entities and services, each as a list and
// as a name-keyed map, and the package's name. A class record itself (its id, name, attributes and operations
// describe the package database class).
//
// A new record has new empty lists and maps and no package name. The class list holds the entities too, so
// getClass() of an entity's name gives the entity record.
//
// Threads: no lock; filled by the thread that creates the database metadata singleton, read afterwards.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "objectlayer/query/metadata/ZYRClassMap.h"
#include "objectlayer/query/metadata/ZYRClassMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRServiceMap.h"
#include "objectlayer/query/metadata/ZYRServiceMetaData.h"

namespace objectlayer {

class ZYRPackageMetaDataRBS : public ZYRClassMetaDataRBS {
  public:
    using Ptr = std::shared_ptr<ZYRPackageMetaDataRBS>;

    ZYRPackageMetaDataRBS();
    ~ZYRPackageMetaDataRBS() override;

    static Ptr getInstance() { return std::make_shared<ZYRPackageMetaDataRBS>(); }

    const std::shared_ptr<ZYRObjectList>& classList() const { return classList_; }
    void setClassList(std::shared_ptr<ZYRObjectList> list) { classList_ = std::move(list); }
    const std::shared_ptr<ZYRObjectList>& entityList() const { return entityList_; }
    void setEntityList(std::shared_ptr<ZYRObjectList> list) { entityList_ = std::move(list); }
    const std::shared_ptr<ZYRObjectList>& serviceList() const { return serviceList_; }
    void setServiceList(std::shared_ptr<ZYRObjectList> list) { serviceList_ = std::move(list); }
    const std::shared_ptr<ZYRClassMap>& classMap() const { return classMap_; }
    void setClassMap(std::shared_ptr<ZYRClassMap> map) { classMap_ = std::move(map); }
    const std::shared_ptr<ZYREntityMap>& entityMap() const { return entityMap_; }
    void setEntityMap(std::shared_ptr<ZYREntityMap> map) { entityMap_ = std::move(map); }
    const std::shared_ptr<ZYRServiceMap>& serviceMap() const { return serviceMap_; }
    void setServiceMap(std::shared_ptr<ZYRServiceMap> map) { serviceMap_ = std::move(map); }
    // "ZYR_KOLVA".
    const Text& packageName() const { return packageName_; }
    void setPackageName(Text name) { packageName_ = std::move(name); }

    // The class map's entry; throws ZYRNoSuchClassException (33000, no message) when there is none.
    std::shared_ptr<ZYRClassMetaDataProtocol> getClass(std::u16string_view name) const;
    // The entity map's entry when it is a ZYREntityMetaDataRBS (or a subclass); throws ZYRNoSuchClassException
    // (33000, no message) when the entry is missing or of another kind (a plain-family entity record).
    virtual ZYREntityMetaDataRBS::Ptr getEntity(std::u16string_view name) const;
    // The service map's entry when it is a ZYRServiceMetaData; throws ZYRNoSuchClassException (33000, no message)
    // otherwise.
    ZYRServiceMetaData::Ptr getService(std::u16string_view name) const;

  private:
    std::shared_ptr<ZYRObjectList> classList_;
    std::shared_ptr<ZYRObjectList> entityList_;
    std::shared_ptr<ZYRObjectList> serviceList_;
    std::shared_ptr<ZYRClassMap> classMap_;
    std::shared_ptr<ZYREntityMap> entityMap_;
    std::shared_ptr<ZYRServiceMap> serviceMap_;
    Text packageName_;
};

}  // namespace objectlayer
