// ZYRClassReference: what a metadata record keeps as "the class it describes": the class's name and its instance
// factory. Generated classes define one as a constant with static storage, and records point at it:
//
//     inline constexpr ZYRClassReference kPdvClass{u"ZYR_KOLVAPDV", &ZYR_KOLVAPDV::newObject};
//     record->setKlass(&kPdvClass);
//
// The reference is never owned by a record; it must outlive every record that points at it (static storage does).
// Threads: immutable; any thread.
#pragma once

#include <string_view>

#include "platform/core/Object.h"

namespace objectlayer {

struct ZYRClassReference {
    std::u16string_view name;
    // A new object of the class; nullptr makes the class abstract (no instances).
    platform::ObjectPtr (*newInstance)() = nullptr;

    // A new object, or nullptr when the class has no factory.
    platform::ObjectPtr instantiate() const { return newInstance ? newInstance() : nullptr; }
};

}  // namespace objectlayer
