// Descriptor tables of the generated metadata: plain literal structs (texts as std::u16string_view, lists as
// std::span over arrays) that the code generator emits as constexpr data and ZYRMetaDataBuilder turns into the
// metadata records. A table says what the data model says; the builder adds what follows from the kind of the
// class (pending and client-only switches, the generic operations, the relationship rules).
//
//     constexpr ZYRParameterDescriptor kByKey[] = {{u"PDV_KEY", u"string"}};
//     constexpr ZYROperationDescriptor kOps[] = {
//         {.name = u"findByPrimaryKey", .returnType = u"OTHER_DATA", .isStatic = true, .parameters = kByKey},
//         {.name = u"LOAD_PDV_OTHER_DATA", .kind = ZYROperationKind::Create}};
//
// Every text must have static storage (string literals do): the builder copies it into the records. Type names are
// those of ZYRDataType::forName ("string?", "PDV", "ORIGINS*", "com.tarvik.persistence.Query").
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "objectlayer/query/metadata/ZYRClassReference.h"

namespace objectlayer {

// The kinds of generated classes that have metadata.
enum class ZYRMetaDataKind : uint8_t {
    ReplicatedEntity,           // allowPending, uploaded
    LocalEntity,                // client-only
    PullQueryEntity,            // <E>_pull_pq, client-only
    SynchronizationParameters,  // <E>SynchronizationParameters, client-only
    Structure,                  // subscription, key or operation-parameter structure: a class record, no table
};

enum class ZYROperationKind : uint8_t { Other, Create, Update, Delete };

enum class ZYRRelationshipSide : uint8_t {
    Parent,  // the one-to-many end, typed as the child's list ("ORIGINS*")
    Child,   // the reference to the parent, typed as the parent ("PDV")
};

// One attribute: the 23 arguments of ZYRAttributeMetaDataRBS::attributeMetaDataWith, in that order.
struct ZYRAttributeDescriptor {
    int32_t ident = 0;
    std::u16string_view dataType{};
    std::u16string_view sqlType{};
    std::u16string_view name{};
    std::u16string_view shortName{};  // empty: the name
    std::u16string_view column{};     // not used for associations and structures
    std::u16string_view sqlDefault{};
    int32_t maxLength = -1;
    int32_t precision = 0;
    int32_t scale = 0;
    std::u16string_view defaultValue = u"null";
    bool defaultIsNull = false;
    std::u16string_view defaultKey{};
    bool isKey = false;
    bool isStatic = false;
    bool isNullable = false;
    bool isLazyLoad = false;
    bool isAssociation = false;
    bool isCascadeParent = false;
    int32_t generatedScheme = 0;
    bool isSynchronizationParameters = false;
    int32_t personalizationType = 3;  // 3: not a personalisation key
    bool isEncrypted = false;
};

struct ZYRParameterDescriptor {
    std::u16string_view name{};
    std::u16string_view dataType{};
};

// One of the model's own queries or operations. A query is static and of kind Other; a create, update or delete
// operation is an instance operation of that kind.
struct ZYROperationDescriptor {
    std::u16string_view name{};
    std::u16string_view returnType = u"void";
    bool isStatic = false;
    ZYROperationKind kind = ZYROperationKind::Other;
    std::span<const ZYRParameterDescriptor> parameters{};
};

struct ZYRIndexDescriptor {
    std::u16string_view name{};
    std::span<const std::u16string_view> attributes{};  // attribute names, in index order
    bool unique = false;
};

// One relationship; `attribute` names its association attribute of the same class.
struct ZYRRelationshipDescriptor {
    std::u16string_view attribute{};
    ZYRRelationshipSide side = ZYRRelationshipSide::Child;
    std::u16string_view inverseEntity{};     // the entity at the other end
    std::u16string_view inverseAttribute{};  // its attribute that holds this side
    std::u16string_view fkAttribute{};       // child side: the foreign-key attribute ("PDV1FK")
    std::u16string_view cascadeString{};     // empty: "save,create,update,delete" (parent), "none" (child)
    bool cascadeParent = true;               // child side: the relationship leads to the parent in cascades
};

// One generated metadata class.
struct ZYRClassDescriptor {
    ZYRMetaDataKind kind = ZYRMetaDataKind::ReplicatedEntity;
    int32_t id = 0;  // not used for structures
    std::u16string_view name{};
    const ZYRClassReference* klass = nullptr;
    std::u16string_view table{};
    std::u16string_view synchronizationGroup{};  // empty: "unsubscribe" for a pull-query entity, else empty
    std::span<const ZYRAttributeDescriptor> attributes{};
    std::span<const ZYROperationDescriptor> operations{};  // the model's own, before the kind's generic ones
    std::span<const ZYRIndexDescriptor> indexes{};
    std::span<const std::u16string_view> keys{};  // key attribute names, in key order
    std::span<const ZYRRelationshipDescriptor> relationships{};
    std::u16string_view pkType{};  // empty: "string?" for synchronisation parameters, else "long?"
    bool superClassDefined = true;
    std::u16string_view keyClass{};  // the key structure of a composite key (empty: none)
    // false: `operations` is the whole list (the system classes state theirs); the kind adds none of its own.
    bool genericOperations = true;
    // A local entity of the package's own (client-only, in no synchronisation group): its generic operations are
    // refresh, _pk and save instead of refresh, _pk, findWithQuery and getSize.
    bool systemLocalEntity = false;
};

}  // namespace objectlayer
