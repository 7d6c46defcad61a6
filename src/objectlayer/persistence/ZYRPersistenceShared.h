// Internal to the persistence library: the attribute helpers and the package-database check that several of its
// files share.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRClassDelegate.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Format.h"

namespace objectlayer::persistence_shared {

// The attribute that makes a replicated row's pending copy part of its identity.
inline constexpr std::u16string_view kPending = u"pending";

// The attribute's data type code, or -1 without a data type.
inline int32_t codeOf(const ZYRAttributeMetaDataRBS& attribute) {
    return attribute.dataType() ? attribute.dataType()->code() : -1;
}

// Item i of a list of attributes (null for an item of another kind).
inline std::shared_ptr<ZYRAttributeMetaDataRBS> attributeAt(const ZYRObjectList& list, int32_t i) {
    return std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(list.item(i));
}

// The delegate's package database; throws ZYRPersistenceException 0 when it has none.
inline std::shared_ptr<ZYRAbstractDBRBS> requireDatabase(const ZYRClassDelegate& delegate) {
    auto database = delegate.database();
    if (!database)
        throw ZYRPersistenceException(0, platform::format(u"%@ has no package database", delegate.name()));
    return database;
}

}  // namespace objectlayer::persistence_shared
