/*
 * Builds the compound operations out of the primitive ones, so a filled rectangle is recorded as
 * an ordinary closed path with the default fill rule.
 */
#include "platform/ui/DisplayList.h"

namespace ui {

Path& Path::addRect(const Rect& r) {
    moveTo({r.minX(), r.minY()});
    lineTo({r.maxX(), r.minY()});
    lineTo({r.maxX(), r.maxY()});
    lineTo({r.minX(), r.maxY()});
    return close();
}

Path& Path::append(const Path& other) {
    elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
    return *this;
}

void DisplayList::fillRect(const Rect& r, Color color) {
    Path p;
    p.addRect(r);
    fill(std::move(p), color);
}

}  // namespace ui
