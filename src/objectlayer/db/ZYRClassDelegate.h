// ZYRClassDelegate: the one delegate of a generated class of a package. It carries what every object of the class
// shares (the class, its metadata, the package's database delegate and database object, the generated class name)
// and does the class-level work: registration with the package's database delegate, objects from JSON and back,
// and the attribute copy that refresh, original-state handling and cancel use. Keys, subscriptions and other
// structures use it as it is; the entity delegates derive from it.
//
// The package database keeps delegates in its registry (it only reads metaData() and isEntityDelegate()). The
// class-level part (set-up, registration, the destructor and with it the class's type information) is defined
// here; the operations that work on objects (newObject() and what follows) are defined with the structures, in
// objectlayer/persistence, which every user of those operations links.
//
// Ownership: the metadata and the database delegate's registry refer to the delegate; the delegate refers back to
// the database delegate and the database object weakly, so a package that goes away takes its delegates with it.
//
// Errors: copyAll() throws ZYRPersistenceException 21999 "copyAll error!" for an unknown type code and
// ZYRNoSuchAttributeException 22100 when an association has no "<name>Valid" companion; attributes copied before
// stay copied. Failures of readJson()/writeJson() pass through the conversions unchanged.
// Threads: made once per class (the generated class serialises the first use); the conversions and copies work on
// objects the calling thread owns and take no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Object.h"

namespace objectlayer {

class ZYRAbstractDBRBS;
class ZYRAbstractStructure;
class ZYRClassMetaDataRBS;
class ZYRDatabaseDelegate;
class ZYRJsonArray;
class ZYRJsonObject;
class ZYRObjectList;
struct ZYRClassReference;

class ZYRClassDelegate : public platform::Object {
  public:
    static constexpr int32_t kErrCopyAll = 21999;

    ZYRClassDelegate() = default;
    ~ZYRClassDelegate() override;
    ZYRClassDelegate(const ZYRClassDelegate&) = delete;
    ZYRClassDelegate& operator=(const ZYRClassDelegate&) = delete;

    // A new delegate set up by initWithName().
    static std::shared_ptr<ZYRClassDelegate> delegateWithName(std::u16string name, const ZYRClassReference* clazz,
                                                              std::shared_ptr<ZYRClassMetaDataRBS> metaData,
                                                              const std::shared_ptr<ZYRDatabaseDelegate>& dbDelegate,
                                                              const std::shared_ptr<ZYRAbstractDBRBS>& database);
    // In this order: stores the metadata and becomes its delegate, stores the database delegate and registers
    // with it under the metadata's name, stores the database object, the class and the name. The delegate must
    // already be owned by a shared_ptr.
    void initWithName(std::u16string name, const ZYRClassReference* clazz,
                      std::shared_ptr<ZYRClassMetaDataRBS> metaData,
                      const std::shared_ptr<ZYRDatabaseDelegate>& dbDelegate,
                      const std::shared_ptr<ZYRAbstractDBRBS>& database);

    const std::shared_ptr<ZYRClassMetaDataRBS>& metaData() const { return metaData_; }
    void setMetaData(std::shared_ptr<ZYRClassMetaDataRBS> metaData) { metaData_ = std::move(metaData); }
    // nullptr once the package is gone.
    std::shared_ptr<ZYRDatabaseDelegate> dbDelegate() const { return dbDelegate_.lock(); }
    // Only stores.
    void setDbDelegate(const std::shared_ptr<ZYRDatabaseDelegate>& dbDelegate) { dbDelegate_ = dbDelegate; }
    // Stores a different database delegate and registers with it under the metadata's name.
    void setdbDelegate(const std::shared_ptr<ZYRDatabaseDelegate>& dbDelegate);
    std::shared_ptr<ZYRAbstractDBRBS> database() const { return database_.lock(); }
    void setDatabase(const std::shared_ptr<ZYRAbstractDBRBS>& database) { database_ = database; }
    const ZYRClassReference* clazz() const { return clazz_; }
    void setClazz(const ZYRClassReference* clazz) { clazz_ = clazz; }
    const std::u16string& name() const { return name_; }
    void setName(std::u16string name) { name_ = std::move(name); }

    // True for entity classes (their metadata is an entity record): only entities get tables.
    virtual bool isEntityDelegate() const;
    // Drops what the delegate keeps of its class's rows (the synchronisation parameters' delegate its cached
    // object), so that the next use reads the table again: called when the package's data is wiped.
    virtual void reset() {}

    // A new object of the class (the class's factory), with the delegate's metadata when the factory left it
    // without; nullptr when the class has no factory or makes no structure.
    std::shared_ptr<ZYRAbstractStructure> newObject() const;

    // nullptr for nullptr; otherwise a new object filled by readJson().
    std::shared_ptr<ZYRAbstractStructure> fromJsonObject(const std::shared_ptr<ZYRJsonObject>& json) const;
    // nullptr for nullptr; otherwise fromJsonObject() of each element, in order.
    std::shared_ptr<ZYRObjectList> fromJsonArray(const std::shared_ptr<ZYRJsonArray>& array) const;
    // nullptr for nullptr; otherwise a new JSON object filled by writeJson().
    std::shared_ptr<ZYRJsonObject> toJsonObject(const std::shared_ptr<ZYRAbstractStructure>& object) const;
    // nullptr for nullptr; otherwise toJsonObject() of each element, in order.
    std::shared_ptr<ZYRJsonArray> toJsonArray(const std::shared_ptr<ZYRObjectList>& list) const;

    // copyAll(target, source, false).
    void copyAll(ZYRAbstractStructure& target, ZYRAbstractStructure& source) const;
    // Marks the target dirty and copies every attribute of the target's metadata but the five pending-state ones
    // ("pending", "pendingChange", "replayCounter", "replayPending", "replayFailure"). Large attributes are reset
    // on the target; a to-one association is left alone with `selfOnly`, else cleared with its "<name>Valid" flag
    // set false; a to-many association is always cleared. isNew and isDeleted are not touched.
    void copyAll(ZYRAbstractStructure& target, ZYRAbstractStructure& source, bool selfOnly) const;
    // isNew, isDirty and isDeleted of the source onto the target.
    static void copyFlags(ZYRAbstractStructure& target, const ZYRAbstractStructure& source);

  private:
    std::shared_ptr<ZYRClassMetaDataRBS> metaData_;
    std::weak_ptr<ZYRDatabaseDelegate> dbDelegate_;
    std::weak_ptr<ZYRAbstractDBRBS> database_;
    const ZYRClassReference* clazz_ = nullptr;
    std::u16string name_;
};

}  // namespace objectlayer
