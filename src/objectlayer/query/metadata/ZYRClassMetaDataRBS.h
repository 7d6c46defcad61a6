// ZYRClassMetaDataRBS: the class record of the generated metadata classes: id and name, the attributes and
// operations as lists and as name-keyed maps, the class it describes (klass), the persistence delegate, and the
// switches allowPending, useOldValue and superClassDefined.
//
// A new record has id 0, no name, new empty lists and maps, no delegate, no class and every switch false.
// Look-ups by name go through the maps (exact, case-sensitive); getAttributeByColumn() walks the attribute list.
//
// ZYRClassDelegate (the entity persistence's class delegate) is only declared here; the record shares it.
//
// Threads: no lock. A record is filled by the thread that creates its metadata singleton and only read afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "objectlayer/query/metadata/ZYRAttributeMap.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRClassMetaDataProtocol.h"
#include "objectlayer/query/metadata/ZYRClassReference.h"
#include "objectlayer/query/metadata/ZYROperationMap.h"
#include "objectlayer/query/metadata/ZYROperationMetaData.h"

namespace objectlayer {

class ZYRClassDelegate;

class ZYRClassMetaDataRBS : public ZYRClassMetaDataProtocol {
  public:
    using Ptr = std::shared_ptr<ZYRClassMetaDataRBS>;
    using Text = std::optional<std::u16string>;

    ZYRClassMetaDataRBS();
    ~ZYRClassMetaDataRBS() override;

    // A new record with the defaults above.
    static Ptr getInstance() { return std::make_shared<ZYRClassMetaDataRBS>(); }

    bool allowPending() const { return allowPending_; }
    void setAllowPending(bool allowPending) { allowPending_ = allowPending; }
    bool useOldValue() const { return useOldValue_; }
    void setUseOldValue(bool useOldValue) { useOldValue_ = useOldValue; }
    bool superClassDefined() const { return superClassDefined_; }
    void setSuperClassDefined(bool superClassDefined) { superClassDefined_ = superClassDefined; }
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
    // The class's delegate, held weakly (the delegate holds the record); nullptr when none is set or it is gone.
    std::shared_ptr<ZYRClassDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<ZYRClassDelegate>& delegate) { delegate_ = delegate; }
    // The described class; nullptr when none is set. Not owned (see ZYRClassReference).
    const ZYRClassReference* klass() const { return klass_; }
    void setKlass(const ZYRClassReference* klass) { klass_ = klass; }

    bool isEntity() const override { return false; }
    bool isService() const override { return false; }

    // The attribute map's record for the name; nullptr when there is none (or the entry is not a record of this
    // family).
    ZYRAttributeMetaDataRBS::Ptr tryGetAttribute(std::u16string_view name) const;
    // As tryGetAttribute(), but throws ZYRNoSuchAttributeException (22100, no message) when there is none.
    ZYRAttributeMetaDataRBS::Ptr getAttribute(std::u16string_view name) const;
    // The operation map's record for the name; throws ZYRNoSuchOperationException (22300, no message) when there
    // is none.
    ZYROperationMetaData::Ptr getOperation(std::u16string_view name) const;
    // The first attribute, in list order, whose column equals the text exactly (case-sensitive); attributes without
    // a column never match. Throws ZYRNoSuchAttributeException (22100, no message) when none does.
    ZYRAttributeMetaDataRBS::Ptr getAttributeByColumn(std::u16string_view column) const;

    // A new object of the described class (the record's getInstance); nullptr when no class is set or the class
    // has no factory. Renamed from getInstance so that it does not clash with the class-level getInstance() of the
    // record types.
    platform::ObjectPtr getInstanceOfClass() const;

  private:
    bool allowPending_ = false;
    bool useOldValue_ = false;
    bool superClassDefined_ = false;
    int32_t id_ = 0;
    Text name_;
    std::shared_ptr<ZYRObjectList> attributes_;
    std::shared_ptr<ZYRObjectList> operations_;
    std::shared_ptr<ZYRAttributeMap> attributeMap_;
    std::shared_ptr<ZYROperationMap> operationMap_;
    std::weak_ptr<ZYRClassDelegate> delegate_;
    const ZYRClassReference* klass_ = nullptr;
};

}  // namespace objectlayer
