// ZYRClassRegistry: the process's lookup of classes by name, for the few places that find a class from a name made
// at run time (a package's composite key class: the package name followed by the entity's key class name).
// Each package fills it with its classes: the generated ones when its package database makes its class delegates,
// its hand-written classes where they are set up; a test package with its own.
//
// A registered reference is kept, not copied: it must have static storage, as every ZYRClassReference has.
// Registering a name again replaces the earlier entry (the last registration wins).
// Threads: any thread; one mutex guards the map, and none is held while a class's factory runs.
#pragma once

#include <string_view>

#include "objectlayer/query/metadata/ZYRClassReference.h"
#include "platform/core/Object.h"

namespace objectlayer {

class ZYRClassRegistry {
  public:
    ZYRClassRegistry() = delete;

    // Registers the class under its reference's name; a reference without a name is ignored.
    static void registerClass(const ZYRClassReference& klass);
    // The class of that name, or nullptr when none is registered.
    static const ZYRClassReference* classNamed(std::u16string_view name);
    // A new object of the class of that name; nullptr when none is registered or the class is abstract. What the
    // factory raises passes to the caller.
    static platform::ObjectPtr newInstanceOf(std::u16string_view name);
};

}  // namespace objectlayer
