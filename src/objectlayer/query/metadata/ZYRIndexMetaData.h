// ZYRIndexMetaData: one index of an entity table: its name, whether it is unique, and the attribute records it
// covers in order. The generated classes name the primary-key index "findByPrimaryKeyIndex" and a foreign-key
// index after its foreign-key attribute ("PDV1FK").
//
// Threads: no lock; filled once and read afterwards.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Object.h"

namespace objectlayer {

class ZYRIndexMetaData final : public platform::Object {
  public:
    using Ptr = std::shared_ptr<ZYRIndexMetaData>;

    // Not unique, no attributes, no name.
    ZYRIndexMetaData() : attributes_(ZYRObjectList::getInstance()) {}
    static Ptr getInstance() { return std::make_shared<ZYRIndexMetaData>(); }

    bool unique() const { return unique_; }
    void setUnique(bool unique) { unique_ = unique; }
    const std::shared_ptr<ZYRObjectList>& attributes() const { return attributes_; }
    void setAttributes(std::shared_ptr<ZYRObjectList> attributes) { attributes_ = std::move(attributes); }
    const std::optional<std::u16string>& name() const { return name_; }
    void setName(std::optional<std::u16string> name) { name_ = std::move(name); }

    std::u16string description() const override { return name_.value_or(u"(null)"); }

  private:
    bool unique_ = false;
    std::shared_ptr<ZYRObjectList> attributes_;
    std::optional<std::u16string> name_;
};

}  // namespace objectlayer
