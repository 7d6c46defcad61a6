// The interfaces that both class record families answer, so that the class, entity and service maps can index
// either family:
//
//   ZYRClassMetaDataProtocol   every class record (ZYRClassMetaDataRBS, ZYRClassMetaData and their subclasses)
//   ZYREntityMetaDataProtocol  every entity record (ZYREntityMetaDataRBS, ZYREntityMetaData); a mix-in beside
//                              ZYRClassMetaDataProtocol, reached by dynamic_cast from a class record
//
// getAttribute() is not part of these interfaces because each family returns its own attribute record type; use
// the family's own class.
// Threads: see the implementing records.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Object.h"

namespace objectlayer {

class ZYRObjectList;
class ZYRAttributeMap;
class ZYROperationMap;

class ZYRClassMetaDataProtocol : public platform::Object {
  public:
    ~ZYRClassMetaDataProtocol() override;

    virtual int32_t id() const = 0;
    virtual const std::optional<std::u16string>& name() const = 0;
    virtual void setName(std::optional<std::u16string> name) = 0;
    // May be nullptr on a plain-family record.
    virtual const std::shared_ptr<ZYRObjectList>& attributes() const = 0;
    virtual void setAttributes(std::shared_ptr<ZYRObjectList> attributes) = 0;
    virtual const std::shared_ptr<ZYRObjectList>& operations() const = 0;
    virtual const std::shared_ptr<ZYRAttributeMap>& attributeMap() const = 0;
    virtual void setAttributeMap(std::shared_ptr<ZYRAttributeMap> attributeMap) = 0;
    virtual const std::shared_ptr<ZYROperationMap>& operationMap() const = 0;
    virtual bool isEntity() const = 0;
    virtual bool isService() const = 0;

    std::u16string description() const override;
};

class ZYREntityMetaDataProtocol {
  public:
    virtual ~ZYREntityMetaDataProtocol();

    virtual const std::optional<std::u16string>& name() const = 0;
    virtual void setName(std::optional<std::u16string> name) = 0;
    virtual const std::shared_ptr<ZYRObjectList>& attributes() const = 0;
    virtual void setAttributes(std::shared_ptr<ZYRObjectList> attributes) = 0;
    virtual const std::optional<std::u16string>& table() const = 0;
    virtual void setTable(std::optional<std::u16string> table) = 0;
    virtual const std::shared_ptr<ZYRAttributeMap>& attributeMap() const = 0;
    virtual void setAttributeMap(std::shared_ptr<ZYRAttributeMap> attributeMap) = 0;
};

}  // namespace objectlayer
