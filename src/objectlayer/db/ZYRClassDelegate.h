// ZYRClassDelegate: the class delegate of one generated class of a package, as the package's database delegate
// keeps it: its metadata and whether the class is an entity (only entities get tables). The entity persistence
// derives its delegates from it.
//
// Threads: registered while the package's metadata is built, read afterwards.
#pragma once

#include <memory>

#include "platform/core/Object.h"

namespace objectlayer {

class ZYRClassMetaDataRBS;

class ZYRClassDelegate : public platform::Object {
  public:
    // The class's metadata; an entity's is a ZYREntityMetaDataRBS.
    virtual std::shared_ptr<ZYRClassMetaDataRBS> metaData() const = 0;
    // True for the delegates of entity classes (the local entity delegate and its kinds).
    virtual bool isEntityDelegate() const { return false; }
};

}  // namespace objectlayer
