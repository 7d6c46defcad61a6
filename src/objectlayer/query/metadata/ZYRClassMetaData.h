// ZYRClassMetaData: the class record of the plain metadata family (fewer fields than ZYRClassMetaDataRBS).
//
// A new record has id 0, the empty name, no attribute or operation list, no maps and no class; so getAttribute()
// and getOperation() raise for every name until maps are set.
//
// Threads: no lock; filled once and read afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "objectlayer/query/metadata/ZYRAttributeMap.h"
#include "objectlayer/query/metadata/ZYRClassMetaDataProtocol.h"
#include "objectlayer/query/metadata/ZYRClassReference.h"
#include "objectlayer/query/metadata/ZYRMetaDataExceptions.h"
#include "objectlayer/query/metadata/ZYROperationMap.h"

namespace objectlayer {

class ZYRClassMetaData : public ZYRClassMetaDataProtocol {
  public:
    using Ptr = std::shared_ptr<ZYRClassMetaData>;
    using Text = std::optional<std::u16string>;

    ZYRClassMetaData();
    ~ZYRClassMetaData() override;

    static Ptr getInstance() { return std::make_shared<ZYRClassMetaData>(); }
    // The record itself.
    Ptr finishInit() { return std::static_pointer_cast<ZYRClassMetaData>(shared_from_this()); }

    int32_t id() const override { return id_; }
    void setId(int32_t id) { id_ = id; }
    const Text& name() const override { return name_; }
    void setName(Text name) override { name_ = std::move(name); }
    const std::shared_ptr<ZYRObjectList>& attributes() const override { return attributes_; }
    void setAttributes(std::shared_ptr<ZYRObjectList> attributes) override { attributes_ = std::move(attributes); }
    const std::shared_ptr<ZYRObjectList>& operations() const override { return operations_; }
    void setOperations(std::shared_ptr<ZYRObjectList> operations) { operations_ = std::move(operations); }
    const std::shared_ptr<ZYRAttributeMap>& attributeMap() const override { return attributeMap_; }
    void setAttributeMap(std::shared_ptr<ZYRAttributeMap> attributeMap) override {
        attributeMap_ = std::move(attributeMap);
    }
    const std::shared_ptr<ZYROperationMap>& operationMap() const override { return operationMap_; }
    void setOperationMap(std::shared_ptr<ZYROperationMap> operationMap) { operationMap_ = std::move(operationMap); }
    // The described class; not owned (see ZYRClassReference).
    const ZYRClassReference* getClass() const { return class_; }
    void setClass(const ZYRClassReference* klass) { class_ = klass; }

    bool isEntity() const override { return false; }
    bool isService() const override { return false; }

    // The attribute map's entry; throws ZYRNoSuchAttributeException (22100, no message) when there is none or no
    // map.
    std::shared_ptr<ZYRAttributeMetaDataProtocol> getAttribute(std::u16string_view name) const;
    // The operation map's entry; throws ZYRNoSuchOperationException (22300, no message) when there is none or no
    // map.
    ZYROperationMetaData::Ptr getOperation(std::u16string_view name) const;

    // New exceptions (not thrown): 22100 / 22300 without a message; the name is not carried into them.
    static ZYRNoSuchAttributeException noSuchAttributeExceptionWithAttributeName(std::u16string_view name);
    static ZYRNoSuchOperationException noSuchAttributeExceptionWithOperationName(std::u16string_view name);

  private:
    int32_t id_ = 0;
    Text name_ = std::u16string();
    std::shared_ptr<ZYRObjectList> attributes_;
    std::shared_ptr<ZYRObjectList> operations_;
    std::shared_ptr<ZYRAttributeMap> attributeMap_;
    std::shared_ptr<ZYROperationMap> operationMap_;
    const ZYRClassReference* class_ = nullptr;
};

}  // namespace objectlayer
