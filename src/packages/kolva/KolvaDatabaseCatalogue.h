// The package database's lookups over the KOLVA entity catalogue: the class of a business entity by its id and the
// table-to-entity map that the synchronisation hands to the engine for its progress reports. Both read the package's
// generated id tables only, and may be called from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Object.h"

namespace kolva {

// "ZYR_KOLVA" and the entity's name when the id is that of a business entity (replicated or download-only, ids 0
// to 178); nullopt for every other id, negative ones included.
std::optional<std::u16string> getEntityName(int64_t id);

// A new map on every call, owned by the caller: each entity's table name to its entity name, one entry per entity.
std::shared_ptr<platform::DictionaryBox> getTableMBOMap();

}  // namespace kolva
