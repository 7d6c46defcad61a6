// ActivityRead: the fields the agenda takes from an activity of a finder's list. An object of the list can fail to
// give its attributes (an exception of the object layer) when its row changed under it; the activity is then read
// anew by its ACTVT_ID from its own table (the caller's `reread`, a findByPrimaryKey of the object's class) and its
// fields are taken from that fresh copy.
//
// Threads: the thread the package may be read on.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "objectlayer/util/ZYRBaseException.h"

namespace app {

// `read(entity)` of the listed object, else of `reread(id)`; nothing when the id cannot be read, the activity is
// no longer there or the fresh copy fails as well.
template <class Entity, class Read, class Reread>
auto readActivityFields(Entity& listed, Read read, Reread reread) -> std::optional<decltype(read(listed))> {
    try {
        return read(listed);
    } catch (const objectlayer::ZYRBaseException&) {
    }
    std::u16string id;
    try {
        id = listed.ACTVT_ID();
    } catch (const objectlayer::ZYRBaseException&) {
        return std::nullopt;
    }
    try {
        const std::shared_ptr<Entity> fresh = reread(id);
        if (!fresh)
            return std::nullopt;
        return read(*fresh);
    } catch (const objectlayer::ZYRBaseException&) {
        return std::nullopt;
    }
}

}  // namespace app
