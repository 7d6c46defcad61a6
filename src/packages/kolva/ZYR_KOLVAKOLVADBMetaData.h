// ZYR_KOLVAKOLVADBMetaData: the run-time description of the package KOLVA as a whole. Id 0, name "KOLVADB",
// package "ZYR_KOLVA", database "ZYR_KOLVAKOLVADB"; no attributes (an empty list and map); the package database
// class's 17 operations in id order with their operation map; the 289 classes and the 233 entities of the model in
// its order, each with its map; the 25 publications in order, and the map from each to its members.
//
// A class or entity entry is the class's own generated metadata singleton (every class of the package is generated):
// so the class list and the entity list hold the same object for an entity, whatever metadata object holds them. A
// publication's member is instead a new record of its entity on every build, equal to the entity list's entry but not
// the same object.
//
// Threads: built completely by the constructor, read-only afterwards from any thread. The package database class
// keeps one for the process (ZYR_KOLVAKOLVADB::metaData()); getInstance() builds another.
#pragma once

#include <memory>

#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"

namespace kolva {

class ZYR_KOLVAKOLVADBMetaData final : public objectlayer::ZYRDatabaseMetaDataRBS {
  public:
    ZYR_KOLVAKOLVADBMetaData();

    // A new, complete metadata object, owned by the caller.
    static std::shared_ptr<ZYR_KOLVAKOLVADBMetaData> getInstance() {
        return std::make_shared<ZYR_KOLVAKOLVADBMetaData>();
    }
};

}  // namespace kolva
