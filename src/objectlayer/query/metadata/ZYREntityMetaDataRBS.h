// ZYREntityMetaDataRBS: the entity record of the generated metadata classes: a class record with a table, its
// synchronisation group, key, indexes, relationships and cascade parent.
//
// A new record has every switch false, no table, group, key type, cascade parent or key class, and new empty key,
// index, relation and other-operation-entity lists and an empty relation map. The record derives nothing itself:
// the generated metadata (ZYRMetaDataBuilder) sets every field. The original-state table is named by the package
// database from the table ("_os" appended).
//
// isLoadedFromDB tells that the package database has replaced indexList with the indexes read from the database
// schema; that read-back is the one later change of a record and takes no lock.
//
// Threads: no lock; filled once by the thread that creates the metadata singleton, read afterwards.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "objectlayer/query/metadata/ZYRClassMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"

namespace objectlayer {

class ZYREntityMetaDataRBS : public ZYRClassMetaDataRBS, public ZYREntityMetaDataProtocol {
  public:
    using Ptr = std::shared_ptr<ZYREntityMetaDataRBS>;

    ZYREntityMetaDataRBS();
    ~ZYREntityMetaDataRBS() override;

    static Ptr getInstance() { return std::make_shared<ZYREntityMetaDataRBS>(); }

    // The protocol members resolve to the class record's fields.
    const Text& name() const override { return ZYRClassMetaDataRBS::name(); }
    void setName(Text name) override { ZYRClassMetaDataRBS::setName(std::move(name)); }
    const std::shared_ptr<ZYRObjectList>& attributes() const override { return ZYRClassMetaDataRBS::attributes(); }
    void setAttributes(std::shared_ptr<ZYRObjectList> attributes) override {
        ZYRClassMetaDataRBS::setAttributes(std::move(attributes));
    }
    const std::shared_ptr<ZYRAttributeMap>& attributeMap() const override {
        return ZYRClassMetaDataRBS::attributeMap();
    }
    void setAttributeMap(std::shared_ptr<ZYRAttributeMap> attributeMap) override {
        ZYRClassMetaDataRBS::setAttributeMap(std::move(attributeMap));
    }

    bool isBoundEntity() const { return isBoundEntity_; }
    void setIsBoundEntity(bool value) { isBoundEntity_ = value; }
    // A local entity, whose rows are never uploaded.
    bool isClientOnly() const { return isClientOnly_; }
    void setIsClientOnly(bool value) { isClientOnly_ = value; }
    bool isDynamic() const { return isDynamic_; }
    void setIsDynamic(bool value) { isDynamic_ = value; }
    bool isReplay() const { return isReplay_; }
    void setIsReplay(bool value) { isReplay_ = value; }
    bool isLoadedFromDB() const { return isLoadedFromDB_; }
    void setIsLoadedFromDB(bool value) { isLoadedFromDB_ = value; }
    const Text& table() const override { return table_; }
    void setTable(Text table) override { table_ = std::move(table); }
    const Text& synchronizationGroup() const { return synchronizationGroup_; }
    void setSynchronizationGroup(Text group) { synchronizationGroup_ = std::move(group); }
    const ZYRDataType::Ptr& keyType() const { return keyType_; }
    void setKeyType(ZYRDataType::Ptr keyType) { keyType_ = std::move(keyType); }
    // The key attribute records in key order.
    const std::shared_ptr<ZYRObjectList>& keyList() const { return keyList_; }
    void setKeyList(std::shared_ptr<ZYRObjectList> list) { keyList_ = std::move(list); }
    // ZYRIndexMetaData records.
    const std::shared_ptr<ZYRObjectList>& indexList() const { return indexList_; }
    void setIndexList(std::shared_ptr<ZYRObjectList> list) { indexList_ = std::move(list); }
    // Relationship records in declaration order.
    const std::shared_ptr<ZYRObjectList>& relationList() const { return relationList_; }
    void setRelationList(std::shared_ptr<ZYRObjectList> list) { relationList_ = std::move(list); }
    // Relationship name to relationship record.
    const std::shared_ptr<platform::DictionaryBox>& relationMap() const { return relationMap_; }
    void setRelationMap(std::shared_ptr<platform::DictionaryBox> map) { relationMap_ = std::move(map); }
    // Names of the separate operation classes that carry operations of this entity.
    const std::shared_ptr<ZYRStringList>& otherOperationEntities() const { return otherOperationEntities_; }
    void setOtherOperationEntities(std::shared_ptr<ZYRStringList> list) { otherOperationEntities_ = std::move(list); }
    // The relationship record that leads to the parent in cascades; nullptr for a root.
    const ZYRAttributeMetaDataRBS::Ptr& cascadeParent() const { return cascadeParent_; }
    void setCascadeParent(ZYRAttributeMetaDataRBS::Ptr parent) { cascadeParent_ = std::move(parent); }
    // The name of the class that holds a compound key ("ZYRKeyGeneratorPK").
    const Text& keyClass() const { return keyClass_; }
    void setKeyClass(Text keyClass) { keyClass_ = std::move(keyClass); }

    bool isEntity() const override { return true; }

    // The relationship stored under the name in relationMap; nullptr when there is none.
    ZYRRelationshipMetaData::Ptr getRelation(std::u16string_view name) const;
    // The first index of indexList, in list order, whose name equals the given one ignoring case; nullptr when
    // none does.
    ZYRIndexMetaData::Ptr getIndex(std::u16string_view name) const;

  private:
    bool isBoundEntity_ = false;
    bool isClientOnly_ = false;
    bool isDynamic_ = false;
    bool isReplay_ = false;
    bool isLoadedFromDB_ = false;
    Text table_;
    Text synchronizationGroup_;
    ZYRDataType::Ptr keyType_;
    std::shared_ptr<ZYRObjectList> keyList_;
    std::shared_ptr<ZYRObjectList> indexList_;
    std::shared_ptr<ZYRObjectList> relationList_;
    std::shared_ptr<platform::DictionaryBox> relationMap_;
    std::shared_ptr<ZYRStringList> otherOperationEntities_;
    ZYRAttributeMetaDataRBS::Ptr cascadeParent_;
    Text keyClass_;
};

}  // namespace objectlayer
