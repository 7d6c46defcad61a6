// The metadata of the KOLVA classes whose family is not generated yet, made from the package's catalogue tables.
//
// An entity known at catalogue level gets an entity record with what the catalogue holds (id, name, the pending and
// client-only switches, table, synchronisation group, keys, indexes, relationships, superClassDefined) and the
// attributes that the template of its kind gives every entity of that kind: the replicated-row columns of an entity
// that keeps pending changes ("pending", "_pc", "_rp", "_rf", "_rc", "_ds", the operation record and its lengths),
// the four columns of a pull query and of synchronisation parameters, the columns that the runtime base of the key
// generators and of the subscription table reads with SQL of its own, and its key. Its business attributes come with
// its family. A key the template does not place (the surrogate key's column follows the business columns) is stored
// under the column that a catalogue index gives it, else under its own name. Index and foreign-key attributes the
// record does not hold are named with their catalogue column but have no type. The operations are the generic ones of
// the kind.
//
// A structure known only by name gets a class record with no attributes.
//
// The records name their class "ZYR_KOLVA" + the name through a class reference that makes no objects.
//
// Threads: any thread; each call makes new records.
#pragma once

#include <memory>
#include <string_view>

#include "objectlayer/query/metadata/ZYRClassMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "packages/kolva/KolvaPackage.h"

namespace kolva {

// A new record of the catalogue entity, owned by the caller.
std::shared_ptr<objectlayer::ZYREntityMetaDataRBS> catalogueEntityMetaData(const CatalogueEntity& entity);

// A new class record of a structure of the class list, owned by the caller.
std::shared_ptr<objectlayer::ZYRClassMetaDataRBS> catalogueStructureMetaData(std::u16string_view name);

// The class reference "ZYR_KOLVA" + name of a class of the package's class list (static storage, no factory),
// or nullptr for a name the list does not hold.
const objectlayer::ZYRClassReference* catalogueClassReference(std::u16string_view name);

}  // namespace kolva
