// ZYREntityMetaData: the entity record of the plain metadata family, with builders for the standard system
// attributes (a_...) and operations (o_...) of an entity.
//
// Each builder takes the id to give the record it builds and returns a new record; the receiver is not changed.
// Columns are quoted SQL identifiers and hold the double quotes ("\"_pf\""). The entity's list type is the type
// named by the entity's name followed by "*"; builders that need the entity's own type or list type throw
// platform's "RangeException" when the entity has no name (ZYRDataType::forName of the empty text).
//
// Threads: no lock; filled once and read afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "objectlayer/query/metadata/ZYRAttributeMetaData.h"
#include "objectlayer/query/metadata/ZYRClassMetaData.h"
#include "objectlayer/query/metadata/ZYROperationMetaData.h"

namespace objectlayer {

class ZYREntityMetaData : public ZYRClassMetaData, public ZYREntityMetaDataProtocol {
  public:
    using Ptr = std::shared_ptr<ZYREntityMetaData>;

    ZYREntityMetaData();
    ~ZYREntityMetaData() override;

    static Ptr getInstance() { return std::make_shared<ZYREntityMetaData>(); }
    Ptr finishInit() { return std::static_pointer_cast<ZYREntityMetaData>(shared_from_this()); }

    const Text& name() const override { return ZYRClassMetaData::name(); }
    void setName(Text name) override { ZYRClassMetaData::setName(std::move(name)); }
    const std::shared_ptr<ZYRObjectList>& attributes() const override { return ZYRClassMetaData::attributes(); }
    void setAttributes(std::shared_ptr<ZYRObjectList> attributes) override {
        ZYRClassMetaData::setAttributes(std::move(attributes));
    }
    const std::shared_ptr<ZYRAttributeMap>& attributeMap() const override { return ZYRClassMetaData::attributeMap(); }
    void setAttributeMap(std::shared_ptr<ZYRAttributeMap> attributeMap) override {
        ZYRClassMetaData::setAttributeMap(std::move(attributeMap));
    }

    // Default: the empty text.
    const Text& table() const override { return table_; }
    void setTable(Text table) override { table_ = std::move(table); }
    const ZYRDataType::Ptr& keyType() const { return keyType_; }
    void setKeyType(ZYRDataType::Ptr keyType) { keyType_ = std::move(keyType); }
    bool isClientOnly() const { return isClientOnly_; }
    void setIsClientOnly(bool value) { isClientOnly_ = value; }

    bool isEntity() const override { return true; }

    // System attributes: name, column, type.
    ZYRAttributeMetaData::Ptr a_pending(int32_t id) const;            // "pending", "\"_pf\"", boolean
    ZYRAttributeMetaData::Ptr a_pendingChange(int32_t id) const;      // "pendingChange", "\"_pc\"", char
    ZYRAttributeMetaData::Ptr a_replayCounter(int32_t id) const;      // "replayCounter", "\"_rc\"", long
    ZYRAttributeMetaData::Ptr a_replayPending(int32_t id) const;      // "replayPending", "\"_rp\"", long
    ZYRAttributeMetaData::Ptr a_replayFailure(int32_t id) const;      // "replayFailure", "\"_rf\"", string?
    ZYRAttributeMetaData::Ptr a_dynamicAttributes(int32_t id) const;  // "dynamicAttributes", "\"_da\"", the type
                                                                      // "com.tarvik.reflection.DynamicAttributes"
    ZYRAttributeMetaData::Ptr a_originalState(int32_t id) const;      // "originalState", no column, the entity's type

    // Instance operations without parameters returning boolean.
    ZYROperationMetaData::Ptr o_isNew(int32_t id) const;
    ZYROperationMetaData::Ptr o_isDirty(int32_t id) const;
    ZYROperationMetaData::Ptr o_isPending(int32_t id) const;
    ZYROperationMetaData::Ptr o_isCreated(int32_t id) const;
    ZYROperationMetaData::Ptr o_isUpdated(int32_t id) const;
    ZYROperationMetaData::Ptr o_isDeleted(int32_t id) const;
    // Instance operations without parameters returning "void".
    ZYROperationMetaData::Ptr o_save(int32_t id) const;
    ZYROperationMetaData::Ptr o_create(int32_t id) const;
    ZYROperationMetaData::Ptr o_update(int32_t id) const;
    ZYROperationMetaData::Ptr o_delete(int32_t id) const;
    ZYROperationMetaData::Ptr o_refresh(int32_t id) const;
    ZYROperationMetaData::Ptr o_cancelPending(int32_t id) const;
    ZYROperationMetaData::Ptr o_submitPending(int32_t id) const;
    // "copyAll": instance, the parameter "entity" of the entity's own type, "void".
    ZYROperationMetaData::Ptr o_copyAll(int32_t id) const;
    // Class-level operations without parameters returning "void".
    ZYROperationMetaData::Ptr o_cancelPendingOperations(int32_t id) const;
    ZYROperationMetaData::Ptr o_submitPendingOperations(int32_t id) const;
    ZYROperationMetaData::Ptr o_registerCallbackHandler(int32_t id) const;
    // Class-level, the parameter "key" of the key type, the entity's list type.
    ZYROperationMetaData::Ptr o_find(int32_t id) const;
    ZYROperationMetaData::Ptr o_load(int32_t id) const;
    // Class-level, no parameters, the entity's list type.
    ZYROperationMetaData::Ptr o_findAll(int32_t id) const;
    ZYROperationMetaData::Ptr o_getPendingObjects(int32_t id) const;
    // Class-level, the parameter "query" of the type "com.tarvik.persistence.Query", the entity's list type.
    ZYROperationMetaData::Ptr o_findWithQuery(int32_t id) const;

  private:
    ZYRDataType::Ptr ownType() const;
    ZYRDataType::Ptr listType() const;

    Text table_ = std::u16string();
    ZYRDataType::Ptr keyType_;
    bool isClientOnly_ = false;
};

}  // namespace objectlayer
