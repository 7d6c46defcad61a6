// ZYRMetaDataBuilder: fills the metadata record of a generated class from its descriptor table, in the order the
// generated metadata classes use.
//
// Entity kinds (replicated, local, pull-query, synchronisation parameters), into a ZYREntityMetaDataRBS:
//   1. id, name, klass, allowPending (replicated only), isClientOnly (all but replicated);
//   2. every attribute through attributeMetaDataWith, then its column set again: none at all for an association,
//      "none" for the flag <R>Valid of each child-side relationship R, the table's column otherwise;
//   3. the attribute list and a new attribute map over it;
//   4. the model's operations, ids 1, 2, 3 ... in list order, followed by the kind's generic operations:
//        replicated:  refresh, _pk, submitPending, cancelPending, submitPendingOperations (static),
//                     cancelPendingOperations (static), save, findWithQuery (static), getSize (static), and per
//                     parent-side relationship R: get<R>FilterBy, get<R>Size;
//        local:       refresh, _pk, findWithQuery, getSize;
//        pull query:  findAll (static), findSub (static; _username, SyncpUserid), refresh, _pk, save;
//        sync params: refresh, _pk, save;
//      each with its parameters, isStatic and exactly the create/update/delete flag of its kind;
//   5. the operation list and a new operation map over it;
//   6. table and synchronisation group;
//   7. the indexes, 8. the key list;
//   9. the relationships: cascade string, inverse entity and attribute (and on the child side the foreign key by
//      name and record), each added to relationList and relationMap; a child side that leads to the parent in
//      cascades gets isCascadeParent and becomes the record's cascadeParent;
//  10. superClassDefined, and the key class when the table names one.
// A table with genericOperations false states every operation itself: step 4 adds none of the kind's.
// Structure kind, into a ZYRClassMetaDataRBS: name, klass, the attributes (made with empty short name and column)
// in a list created with capacity 7, and a new attribute map over it.
//
// Failure: a table that names an attribute it does not declare (key, index, relationship or foreign key) throws
// ZYRNoSuchAttributeException (22100) with a message naming the class and the attribute; a relationship on a
// non-association attribute, an empty type name, or buildEntity() of a structure throws ZYRAssertionFailedException.
// A record filled by a failed call is incomplete and must be dropped.
//
// Threads: stateless; each call fills only the record it is given.
#pragma once

#include <memory>

#include "objectlayer/query/metadata/ZYRClassMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRMetaDataDescriptors.h"

namespace objectlayer {

class ZYRMetaDataBuilder {
  public:
    // Fills a new (default) record of an entity kind; a generated metadata class passes itself.
    static void fillEntity(ZYREntityMetaDataRBS& record, const ZYRClassDescriptor& descriptor);
    // Fills a new (default) class record from a Structure descriptor; any other kind fills as fillEntity would
    // only when the record is an entity record (otherwise ZYRAssertionFailedException).
    static void fillClass(ZYRClassMetaDataRBS& record, const ZYRClassDescriptor& descriptor);

    // A new record of the descriptor's kind: a ZYREntityMetaDataRBS for the entity kinds, a ZYRClassMetaDataRBS
    // for a structure. The caller owns it.
    static ZYRClassMetaDataRBS::Ptr build(const ZYRClassDescriptor& descriptor);
    static ZYREntityMetaDataRBS::Ptr buildEntity(const ZYRClassDescriptor& descriptor);

    static bool isEntityKind(ZYRMetaDataKind kind) { return kind != ZYRMetaDataKind::Structure; }
};

// A metadata class whose initialiser is the builder over one constant table, for generated code:
//     inline constexpr ZYRClassDescriptor kPdvHeadDescriptor{...};
//     class ZYR_KOLVAPDV_HEADMetaData : public ZYRDescribedEntityMetaData<kPdvHeadDescriptor> {};
template <const ZYRClassDescriptor& Descriptor>
class ZYRDescribedEntityMetaData : public ZYREntityMetaDataRBS {
  public:
    ZYRDescribedEntityMetaData() { ZYRMetaDataBuilder::fillEntity(*this, Descriptor); }
    static std::shared_ptr<ZYRDescribedEntityMetaData> getInstance() {
        return std::make_shared<ZYRDescribedEntityMetaData>();
    }
};

template <const ZYRClassDescriptor& Descriptor>
class ZYRDescribedClassMetaData : public ZYRClassMetaDataRBS {
  public:
    ZYRDescribedClassMetaData() { ZYRMetaDataBuilder::fillClass(*this, Descriptor); }
    static std::shared_ptr<ZYRDescribedClassMetaData> getInstance() {
        return std::make_shared<ZYRDescribedClassMetaData>();
    }
};

}  // namespace objectlayer
