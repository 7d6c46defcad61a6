// ZYRGeneratedPackageProperties<Self>: the base template of a package's generated PackageProperties class, the
// replicated table of named properties (one row per text key, each with a text value) that the server brings
// with every synchronisation; the package database reads its "protocol_version" row after each exchange. A
// replicated entity in a reduced form: its key is the business attribute `key` (no surrogate key), its rows carry
// the pending-state columns but no operation record, and it has no named finders and no named operations, so its
// create, update and delete are the replicated base's own (save writes a new or changed row).
//
// Self provides kIdkey and kIdvalue. Setting the key marks the object new (not dirty); setting the value marks it
// dirty; setting either to the value it holds changes no flag.
// Errors: the class delegate's pass unchanged; find() logs its failure and raises again.
// Threads: an object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "objectlayer/persistence/ZYRGeneratedEntity.h"

namespace objectlayer {

class ZYRPackagePropertiesRow : public ZYRGeneratedRow<ZYRAbstractEntityRBS> {
  public:
    using Delegate = ZYREntityDelegate;
    virtual void initGenerated(const ZYRGeneratedClass& info) { bindInfo(info); }

    // The key text (the class has no surrogate key); none while the key is unset.
    std::optional<std::u16string> _pk() { return generated::primaryKeyText(*this); }
    // No record: "create", "update" or "delete" for the pending change 'C', 'U' or 'D', else the empty text.
    std::u16string getLastOperation() override { return lastOperationFromRecord(); }
    std::shared_ptr<ZYRAbstractLocalEntity> getDownloadState() { return i_getDownloadState(); }
    std::shared_ptr<ZYRAbstractEntityRBS> getOriginalState() { return i_getOriginalState(); }
};

template <typename Self>
class ZYRGeneratedPackageProperties : public ZYRPackagePropertiesRow, public ZYRGeneratedPendingStatics<Self> {
  public:
    std::u16string key() { return this->getAttributeString(Self::kIdkey); }
    void setKey(const std::u16string& key) { generated::setKeyMarkingNew(*this, Self::kIdkey, key); }
    std::u16string value() { return this->getAttributeString(Self::kIdvalue); }
    void setValue(const std::u16string& value) { this->setAttributeString(Self::kIdvalue, value); }

    // The row of the key, or nullptr.
    static std::shared_ptr<Self> find(const std::u16string& key) {
        return std::dynamic_pointer_cast<Self>(generated::find(Self::info(), platform::box(key)));
    }
    // The row of the key; ZYRObjectNotFoundException when there is none.
    static std::shared_ptr<Self> load(const std::u16string& key) {
        return std::dynamic_pointer_cast<Self>(generated::load(Self::info(), platform::box(key)));
    }
    static generated::ObjectListPtr findWithQuery(const std::shared_ptr<ZYRQuery>& query) {
        return generated::findWithQuery(Self::info(), query);
    }
    static int32_t getSize(const std::shared_ptr<ZYRQuery>& query) { return generated::getSize(Self::info(), query); }
};

}  // namespace objectlayer
