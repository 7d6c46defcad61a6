/*
 * Makes address identity the default for text, equality and hash, and wraps the virtual calls in
 * functions that accept null.
 */
#include "platform/core/Object.h"

#include <cstdio>
#include <functional>

#include "platform/text/Utf.h"

namespace platform {

Object::~Object() = default;

std::u16string Object::description() const {
    char buf[48];
    std::snprintf(buf, sizeof buf, "<Object %p>", static_cast<const void*>(this));
    return u16(buf);
}

bool Object::isEqual(const Object& other) const {
    return this == &other;
}

// A class that overrides isEqual() must override this too, or equal objects would hash apart.
std::size_t Object::hash() const {
    return std::hash<const void*>()(this);
}

bool isEqual(const Object* a, const Object* b) {
    // Covers two nulls as well.
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    return a->isEqual(*b);
}

std::u16string describe(const Object* object) {
    return object ? object->description() : u"(null)";
}

}  // namespace platform
