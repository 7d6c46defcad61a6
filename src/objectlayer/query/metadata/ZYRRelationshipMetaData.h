// ZYRRelationshipMetaData: the attribute record of an association (a relationship to other objects, with no
// column of its own), as the attribute factory makes it for isAssociation.
//
// cascadeString is "none", "all" or a comma-separated list of "save", "delete", "create", "update". The parts are
// compared exactly: "save, delete" has the parts "save" and " delete", so it cascades saves only. A relationship
// cascades (isCascade) whenever the string is present and not "none", whatever operations it names.
//
// Threads: no lock; filled by the thread that builds the metadata, read afterwards.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"

namespace objectlayer {

class ZYRRelationshipMetaData : public ZYRAttributeMetaDataRBS {
  public:
    using Ptr = std::shared_ptr<ZYRRelationshipMetaData>;

    ~ZYRRelationshipMetaData() override;

    static Ptr getInstance();

    // Kind of relationship; no generated class sets it.
    const Text& type() const { return type_; }
    void setType(Text type) { type_ = std::move(type); }
    const Text& cascadeString() const { return cascadeString_; }
    void setCascadeString(Text cascadeString) { cascadeString_ = std::move(cascadeString); }
    // The entity at the other end ("PDV").
    const Text& inverseEntity() const { return inverseEntity_; }
    void setInverseEntity(Text inverseEntity) { inverseEntity_ = std::move(inverseEntity); }
    // The other end's attribute that holds this side ("SEGMENTATIONs").
    const Text& inverseAttribute() const { return inverseAttribute_; }
    void setInverseAttribute(Text inverseAttribute) { inverseAttribute_ = std::move(inverseAttribute); }
    // The name of this class's foreign-key attribute ("PDV1FK"), on the child's side.
    const Text& fkAttribute() const { return fkAttribute_; }
    void setFkAttribute(Text fkAttribute) { fkAttribute_ = std::move(fkAttribute); }
    // The foreign-key attribute record itself; nullptr on the parent's side.
    const ZYRAttributeMetaDataRBS::Ptr& foreignKey() const { return foreignKey_; }
    void setForeignKey(ZYRAttributeMetaDataRBS::Ptr foreignKey) { foreignKey_ = std::move(foreignKey); }

    // cascadeString is present and not "none".
    bool isCascade() const;
    // The data type's code is the list code (a one-to-many end).
    bool isMany() const;
    // cascadeString is "all", or one of its comma-separated parts equals the word exactly.
    bool isCascadeSave() const { return cascades(u"save"); }
    bool isCascadeDelete() const { return cascades(u"delete"); }
    bool isCascadeCreate() const { return cascades(u"create"); }
    bool isCascadeUpdate() const { return cascades(u"update"); }

  private:
    bool cascades(std::u16string_view word) const;

    Text type_;
    Text cascadeString_;
    Text inverseEntity_;
    Text inverseAttribute_;
    Text fkAttribute_;
    ZYRAttributeMetaDataRBS::Ptr foreignKey_;
};

}  // namespace objectlayer
