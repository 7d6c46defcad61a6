// The catalogue-level side of a generated package, shared by every package: templates over the package's model P,
// a struct of static members over what the generator writes into the package's namespace: kClassPrefix
// ("ZYR_CMKT"), kDatabaseClassName, catalogue(), catalogueEntity(id), catalogueEntity(name), classNames(),
// relationships(), publications(), databaseOperations() and generatedClasses() (KolvaModel, CmktModel).
//
// The metadata of the classes whose family is not generated yet, made from the package's catalogue tables. An
// entity known at catalogue level gets an entity record with what the catalogue holds (id, name, the pending and
// client-only switches, table, synchronisation group, keys, indexes, relationships, superClassDefined) and the
// attributes that the template of its kind gives every entity of that kind: the replicated-row columns of an entity
// that keeps pending changes ("pending", "_pc", "_rp", "_rf", "_rc", "_ds", the operation record and its lengths),
// the four columns of a pull query and of synchronisation parameters, the columns that the runtime base of the key
// generators and of the subscription table reads with SQL of its own, and its key. Its business attributes come with
// its family. A key the template does not place (the surrogate key's column follows the business columns) is stored
// under the column that a catalogue index gives it, else under its own name. Index and foreign-key attributes the
// record does not hold are named with their catalogue column but have no type. The operations are the generic ones of
// the kind. A structure known only by name gets a class record with no attributes. The records name their class
// with the package's class prefix + the name through a class reference that makes no objects.
//
// The database metadata (fillDatabaseMetaData): id 0, the package's names, no attributes, the package database
// class's operations in id order with their operation map, the classes and entities of the model in its order with
// their maps, the publications in order and the map from each to its members. A class or entity entry is the
// class's own metadata singleton when its family is generated, else its catalogue-level record (made once per
// process): so the class list and the entity list hold the same object for an entity. A publication's member is
// instead a new record of its entity on every build, equal to the entity list's entry but not the same object.
//
// The lookups: the class of a business entity by its id, and the table-to-entity map that the synchronisation hands
// to the engine for its progress reports. Both read the generated catalogue tables only, so they hold for every
// entity whether or not its class is generated yet.
//
// Threads: any thread; each call makes new records and maps (the singletons above are made once, thread-safely).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "objectlayer/persistence/ZYRGeneratedClass.h"
#include "objectlayer/query/metadata/ZYRAttributeMap.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRClassMap.h"
#include "objectlayer/query/metadata/ZYRClassMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "objectlayer/query/metadata/ZYRMetaDataBuilder.h"
#include "objectlayer/query/metadata/ZYROperationMap.h"
#include "objectlayer/query/metadata/ZYROperationMetaData.h"
#include "objectlayer/query/metadata/ZYRParameterMetaData.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Object.h"

namespace packages {

namespace catalogue_detail {

using namespace objectlayer;
// The attribute ids that every class shares; the other template attributes have ids of their own in each
// entity, which come with the entity's model (0 until then).
inline constexpr int32_t kPending = 20001;
inline constexpr int32_t kPendingChange = 20002;
inline constexpr int32_t kDisableSubmit = 20003;
inline constexpr int32_t kReplayCounter = 20004;
inline constexpr int32_t kReplayPending = 20005;
inline constexpr int32_t kReplayFailure = 20006;
// The generated-key schemes of the model: 1 on surrogate keys, 2 on the local ids of the pull queries. (The system
// entities, whose keys differ, come with their families.)
inline constexpr int32_t kServerKeyScheme = 1;
inline constexpr int32_t kLocalKeyScheme = 2;
// A text key whose width the catalogue does not give: 100 characters (varchar(4n)).
inline constexpr int32_t kTextKeyLength = 100;
inline constexpr std::u16string_view kTextKeySqlType = u"varchar(400)";
inline constexpr std::u16string_view kNumberSqlType = u"decimal(20,0)";

// The columns of a replicated row, in the order of the generated entities.
inline constexpr ZYRAttributeDescriptor kReplicatedRow[] = {
    {.ident = kPending, .dataType = u"boolean", .sqlType = u"tinyint", .name = u"pending", .column = u"pending"},
    {.ident = kPendingChange,
     .dataType = u"char",
     .sqlType = u"char(1)",
     .name = u"pendingChange",
     .column = u"_pc",
     .sqlDefault = u"default 'N'",
     .maxLength = 1},
    {.ident = kReplayPending,
     .dataType = u"long",
     .sqlType = kNumberSqlType,
     .name = u"replayPending",
     .column = u"_rp"},
    {.ident = kReplayFailure,
     .dataType = u"long",
     .sqlType = kNumberSqlType,
     .name = u"replayFailure",
     .column = u"_rf"},
    {.dataType = u"bigString?",
     .sqlType = u"long varchar",
     .name = u"cvpOperation",
     .column = u"cvp_operation_header",
     .isNullable = true},
    {.dataType = u"bigString?",
     .sqlType = u"long varchar",
     .name = u"cvpOperationLobs",
     .column = u"cvp_operation_lobs",
     .isNullable = true},
    {.ident = kReplayCounter,
     .dataType = u"long",
     .sqlType = kNumberSqlType,
     .name = u"replayCounter",
     .shortName = u"_rc",
     .column = u"_rc"},
    {.ident = kDisableSubmit,
     .dataType = u"boolean",
     .sqlType = u"tinyint",
     .name = u"disableSubmit",
     .column = u"_ds"},
    {.dataType = u"long", .sqlType = kNumberSqlType, .name = u"cvpOperationLength", .column = u"cvpOperation_length"},
    {.dataType = u"long",
     .sqlType = kNumberSqlType,
     .name = u"cvpOperationLobsLength",
     .column = u"cvpOperationLobs_length"},
};

// Every pull-query entity: the user, the server's id, the subscription value and the local key.
inline constexpr ZYRAttributeDescriptor kPullQuery[] = {
    {.dataType = u"string?",
     .sqlType = u"varchar(300)",
     .name = u"username",
     .column = u"username",
     .maxLength = 300,
     .isNullable = true},
    {.dataType = u"string?",
     .sqlType = u"varchar(300)",
     .name = u"remoteId",
     .column = u"remoteId",
     .maxLength = 300,
     .isNullable = true},
    {.dataType = u"string?",
     .sqlType = u"varchar(48)",
     .name = u"SyncpUseridParam",
     .column = u"SyncpUseridParam",
     .maxLength = 12,
     .defaultKey = u"PK_USERID",
     .isNullable = true,
     .isSynchronizationParameters = true},
    {.dataType = u"long",
     .sqlType = kNumberSqlType,
     .name = u"id",
     .column = u"id",
     .isKey = true,
     .generatedScheme = kLocalKeyScheme},
};

// Every synchronisation-parameters entity: the subscription value, whether the application chose it, the size and
// the user, its key.
inline constexpr ZYRAttributeDescriptor kSynchronizationParameters[] = {
    {.dataType = u"string?",
     .sqlType = u"varchar(48)",
     .name = u"SyncpUserid",
     .column = u"SyncpUserid",
     .maxLength = 12,
     .defaultIsNull = true,
     .defaultKey = u"PK_USERID",
     .isNullable = true,
     .isSynchronizationParameters = true},
    {.dataType = u"boolean",
     .sqlType = u"tinyint",
     .name = u"SyncpUseridUserDefined",
     .column = u"SyncpUseridUserDefined",
     .defaultValue = u"false"},
    {.dataType = u"int", .sqlType = u"integer", .name = u"size_sp", .column = u"size_sp", .defaultValue = u"1"},
    {.dataType = u"string",
     .sqlType = u"varchar(300)",
     .name = u"user_sp",
     .column = u"user_sp",
     .maxLength = 300,
     .isKey = true},
};

// The numeric keys of the package's entities, their types and key schemes; every other key is a text.
struct NumberKey {
    std::u16string_view name;
    std::u16string_view dataType;
    std::u16string_view sqlType;
    int32_t scheme;
};
inline constexpr NumberKey kNumberKeys[] = {
    {u"surrogateKey", u"long", kNumberSqlType, kServerKeyScheme},
    {u"id", u"long", kNumberSqlType, kLocalKeyScheme},
};


template <class Entity>
ZYRMetaDataKind kindOf(const Entity& entity) {
    using Kind = decltype(entity.kind);
    switch (entity.kind) {
        case Kind::Replicated:
            return ZYRMetaDataKind::ReplicatedEntity;
        case Kind::Local:
            return ZYRMetaDataKind::LocalEntity;
        case Kind::PullQuery:
            return ZYRMetaDataKind::PullQueryEntity;
        case Kind::SynchronizationParameters:
            return ZYRMetaDataKind::SynchronizationParameters;
        case Kind::System:
            break;
    }
    // A system entity on the replicated base that keeps no pending changes has none of the replicated-row columns
    // either.
    return entity.allowPending ? ZYRMetaDataKind::ReplicatedEntity : ZYRMetaDataKind::LocalEntity;
}

inline std::span<const ZYRAttributeDescriptor> templateAttributes(ZYRMetaDataKind kind) {
    switch (kind) {
        case ZYRMetaDataKind::ReplicatedEntity:
            return kReplicatedRow;
        case ZYRMetaDataKind::PullQueryEntity:
            return kPullQuery;
        case ZYRMetaDataKind::SynchronizationParameters:
            return kSynchronizationParameters;
        default:
            return {};
    }
}

// The column a catalogue index gives the attribute, or the attribute's name.
template <class Entity>
std::u16string_view keyColumn(const Entity& entity, std::u16string_view key) {
    for (const auto& index : entity.indexes) {
        for (std::size_t i = 0; i < index.attributes.size() && i < index.columns.size(); ++i) {
            if (index.attributes[i] == key)
                return index.columns[i];
        }
    }
    return key;
}

template <class Entity>
ZYRAttributeDescriptor keyAttribute(const Entity& entity, std::u16string_view key) {
    ZYRAttributeDescriptor attribute{.dataType = u"string",
                                     .sqlType = kTextKeySqlType,
                                     .name = key,
                                     .column = keyColumn(entity, key),
                                     .maxLength = kTextKeyLength,
                                     .isKey = true};
    for (const NumberKey& number : kNumberKeys) {
        if (number.name == key) {
            attribute.dataType = number.dataType;
            attribute.sqlType = number.sqlType;
            attribute.maxLength = -1;
            attribute.generatedScheme = number.scheme;
        }
    }
    return attribute;
}

// An attribute the record does not hold, known by its name and column only.
inline ZYRAttributeMetaDataRBS::Ptr namedAttribute(std::u16string_view name, std::u16string_view column) {
    auto attribute = ZYRAttributeMetaDataRBS::getInstance();
    attribute->setName(std::u16string(name));
    if (!column.empty())
        attribute->setColumn(std::u16string(column));
    return attribute;
}

inline bool holds(const std::vector<ZYRAttributeDescriptor>& attributes, std::u16string_view name) {
    for (const ZYRAttributeDescriptor& attribute : attributes) {
        if (attribute.name == name)
            return true;
    }
    return false;
}

struct ClassReferences {
    std::vector<std::u16string> names;
    std::vector<ZYRClassReference> references;
};

template <class P>
const ClassReferences& classReferences() {
    static const ClassReferences table = [] {
        ClassReferences made;
        for (const std::u16string_view name : P::classNames())
            made.names.push_back(std::u16string(P::kClassPrefix) + std::u16string(name));
        // The references point into the finished list of names.
        for (const std::u16string& name : made.names)
            made.references.push_back({name, nullptr});
        return made;
    }();
    return table;
}

template <class P>
const ZYRGeneratedClass* generatedClass(std::u16string_view name) {
    for (const ZYRGeneratedClass* info : P::generatedClasses()) {
        if (info->entityName == name)
            return info;
    }
    return nullptr;
}

}  // namespace catalogue_detail

// The class reference of a class of the package's class list (static storage, no factory), or nullptr for a name
// the list does not hold.
template <class P>
const objectlayer::ZYRClassReference* catalogueClassReference(std::u16string_view name) {
    const auto names = P::classNames();
    const catalogue_detail::ClassReferences& table = catalogue_detail::classReferences<P>();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name)
            return &table.references[i];
    }
    return nullptr;
}

// A new record of the catalogue entity, owned by the caller.
template <class P, class Entity>
std::shared_ptr<objectlayer::ZYREntityMetaDataRBS> catalogueEntityMetaData(const Entity& entity) {
    using namespace catalogue_detail;
    const ZYRMetaDataKind kind = kindOf(entity);
    const auto templated = templateAttributes(kind);
    std::vector<ZYRAttributeDescriptor> attributes(templated.begin(), templated.end());
    // Kept alive until the record is built: the descriptors only view their texts.
    std::u16string parameterSqlType;
    if (entity.parameterLength > 0) {
        const std::string bytes = std::to_string(4 * entity.parameterLength);
        parameterSqlType = u"varchar(" + std::u16string(bytes.begin(), bytes.end()) + u")";
        for (ZYRAttributeDescriptor& attribute : attributes) {
            if (attribute.isSynchronizationParameters) {
                attribute.sqlType = parameterSqlType;
                attribute.maxLength = entity.parameterLength;
            }
        }
    }
    for (const std::u16string_view key : entity.keys) {
        if (holds(attributes, key))
            continue;
        attributes.push_back(keyAttribute(entity, key));
        // Only an entity's own single key is generated; a part of a composite key names another row.
        if (entity.keys.size() > 1)
            attributes.back().generatedScheme = 0;
    }
    // The relationship ends are attributes of their own (without a column); their types name the other end.
    std::deque<std::u16string> types;
    std::vector<ZYRRelationshipDescriptor> ends;
    for (const auto& r : P::relationships()) {
        if (r.parent == entity.name) {
            types.push_back(std::u16string(r.child) + u"*");
            // A list is not nullable; only a relationship that cascades makes its ends cascade parents.
            attributes.push_back({.dataType = types.back(),
                                  .name = r.parentEnd,
                                  .isAssociation = true,
                                  .isCascadeParent = r.cascade != u"none"});
            ends.push_back({.attribute = r.parentEnd,
                            .side = ZYRRelationshipSide::Parent,
                            .inverseEntity = r.child,
                            .inverseAttribute = r.childEnd,
                            .cascadeString = r.cascade});
        }
        if (r.child == entity.name) {
            attributes.push_back({.dataType = r.parent, .name = r.childEnd, .isAssociation = true});
            ends.push_back({.attribute = r.childEnd,
                            .side = ZYRRelationshipSide::Child,
                            .inverseEntity = r.parent,
                            .inverseAttribute = r.parentEnd,
                            // Only a parent that cascades to its children is the cascade parent.
                            .cascadeParent = r.cascade != u"none"});
        }
    }
    const ZYRClassDescriptor descriptor{.kind = kind,
                                        .id = entity.id,
                                        .name = entity.name,
                                        .klass = catalogueClassReference<P>(entity.name),
                                        .table = entity.table,
                                        .synchronizationGroup = entity.group,
                                        .attributes = attributes,
                                        .keys = entity.keys,
                                        .relationships = ends,
                                        .superClassDefined = entity.superClassDefined};
    auto record = ZYRMetaDataBuilder::buildEntity(descriptor);
    record->setAllowPending(entity.allowPending);
    record->setIsClientOnly(entity.clientOnly);
    if (!entity.keyClass.empty())
        record->setKeyClass(std::u16string(entity.keyClass));

    for (const auto& r : P::relationships()) {
        if (r.child != entity.name || r.foreignKey.empty())
            continue;
        if (const auto relation = record->getRelation(r.childEnd)) {
            relation->setFkAttribute(std::u16string(r.foreignKey));
            relation->setForeignKey(namedAttribute(r.foreignKey, {}));
        }
    }
    for (const auto& index : entity.indexes) {
        auto made = ZYRIndexMetaData::getInstance();
        made->setName(std::u16string(index.name));
        made->setUnique(index.unique);
        for (std::size_t i = 0; i < index.attributes.size(); ++i) {
            auto attribute = record->tryGetAttribute(index.attributes[i]);
            if (!attribute)
                attribute = namedAttribute(index.attributes[i], i < index.columns.size() ? index.columns[i] : u"");
            made->attributes()->add(attribute);
        }
        record->indexList()->add(made);
    }
    return record;
}

// A new class record of a structure of the class list, owned by the caller.
template <class P>
std::shared_ptr<objectlayer::ZYRClassMetaDataRBS> catalogueStructureMetaData(std::u16string_view name) {
    const objectlayer::ZYRClassDescriptor descriptor{
        .kind = objectlayer::ZYRMetaDataKind::Structure, .name = name, .klass = catalogueClassReference<P>(name)};
    return objectlayer::ZYRMetaDataBuilder::build(descriptor);
}

namespace catalogue_detail {

// The catalogue-level records of the classes without a generated family, made once for the process.
template <class P>
const std::map<std::u16string_view, std::shared_ptr<ZYRClassMetaDataRBS>>& catalogueRecords() {
    static const auto records = [] {
        std::map<std::u16string_view, std::shared_ptr<ZYRClassMetaDataRBS>> made;
        for (const std::u16string_view name : P::classNames()) {
            if (generatedClass<P>(name))
                continue;
            if (const auto* entity = P::catalogueEntity(name))
                made.emplace(name, catalogueEntityMetaData<P>(*entity));
            else
                made.emplace(name, catalogueStructureMetaData<P>(name));
        }
        return made;
    }();
    return records;
}

// The class's metadata singleton: its generated class's, else its catalogue-level record.
template <class P>
std::shared_ptr<ZYRClassMetaDataRBS> classMetaData(std::u16string_view name) {
    if (const ZYRGeneratedClass* info = generatedClass<P>(name))
        return generated::metaData(*info);
    const auto& records = catalogueRecords<P>();
    const auto found = records.find(name);
    return found == records.end() ? nullptr : found->second;
}

// A new record of the entity, equal to its singleton.
template <class P>
std::shared_ptr<ZYRClassMetaDataRBS> freshMetaData(std::u16string_view name) {
    if (const ZYRGeneratedClass* info = generatedClass<P>(name))
        return ZYRMetaDataBuilder::build(*info->descriptor);
    if (const auto* entity = P::catalogueEntity(name))
        return catalogueEntityMetaData<P>(*entity);
    return nullptr;
}

template <class P>
std::shared_ptr<ZYRObjectList> databaseOperationList() {
    const auto descriptors = P::databaseOperations();
    auto list = ZYRObjectList::listWithCapacity(static_cast<int32_t>(descriptors.size()));
    int32_t id = 1;
    for (const ZYROperationDescriptor& descriptor : descriptors) {
        auto operation = ZYROperationMetaData::createOperationMetaData(
            id++, std::u16string(descriptor.name), ZYRDataType::forName(descriptor.returnType), true);
        if (!descriptor.parameters.empty()) {
            auto parameters = ZYRObjectList::listWithCapacity(static_cast<int32_t>(descriptor.parameters.size()));
            int32_t position = 1;
            for (const ZYRParameterDescriptor& parameter : descriptor.parameters)
                parameters->add(ZYRParameterMetaData::createParameterMetaData(
                    position++, std::u16string(parameter.name), ZYRDataType::forName(parameter.dataType)));
            operation->setParameters(std::move(parameters));
        }
        operation->setIsStatic(true);
        list->add(operation);
    }
    return list;
}

}  // namespace catalogue_detail

// Fills a package's database metadata (see above). classCapacity and attributeCapacity are the lists' initial
// room, as the package's model creates them.
template <class P>
void fillDatabaseMetaData(objectlayer::ZYRDatabaseMetaDataRBS& self, std::u16string_view name,
                          std::u16string_view packageName, int32_t classCapacity, int32_t attributeCapacity) {
    using namespace objectlayer;
    using catalogue_detail::classMetaData;
    self.setId(0);
    self.setDatabaseName(std::u16string(P::kDatabaseClassName));
    self.setPackageName(std::u16string(packageName));

    auto classes = ZYRObjectList::listWithCapacity(classCapacity);
    for (const std::u16string_view className : P::classNames()) {
        if (auto record = classMetaData<P>(className))
            classes->add(record);
    }
    self.setClassList(classes);
    auto classMap = ZYRClassMap::getInstance();
    classMap->setClasses(classes);
    self.setClassMap(classMap);

    const auto catalogued = P::catalogue();
    auto entities = ZYRObjectList::listWithCapacity(static_cast<int32_t>(catalogued.size()));
    for (const auto& entity : catalogued) {
        if (auto record = classMetaData<P>(entity.name))
            entities->add(record);
    }
    self.setEntityList(entities);
    auto entityMap = ZYREntityMap::getInstance();
    entityMap->setEntities(entities);
    self.setEntityMap(entityMap);

    auto attributes = ZYRObjectList::listWithCapacity(attributeCapacity);
    self.setName(std::u16string(name));
    self.setAttributes(attributes);
    auto attributeMap = ZYRAttributeMap::getInstance();
    attributeMap->setAttributes(attributes);
    self.setAttributeMap(attributeMap);

    auto operations = catalogue_detail::databaseOperationList<P>();
    self.setOperations(operations);
    auto operationMap = ZYROperationMap::getInstance();
    operationMap->setOperations(operations);
    self.setOperationMap(operationMap);

    auto names = ZYRStringList::getInstance();
    auto members = std::make_shared<platform::DictionaryBox>();
    for (const auto& publication : P::publications()) {
        auto list = ZYRObjectList::getInstance();
        for (const std::u16string_view member : publication.members) {
            if (auto record = catalogue_detail::freshMetaData<P>(member))
                list->add(record);
        }
        names->add(std::u16string(publication.name));
        members->set(std::u16string(publication.name), list);
    }
    self.setPublicationsMap(members);
    self.setPublications(names);
}

// The class prefix and the entity's name when the id is that of a business entity (replicated or download-only
// with a synchronisation group, ids 0 to lastBusinessId, and not one of `excluded`); nullopt for every other id,
// negative ones included.
template <class P>
std::optional<std::u16string> businessEntityClassName(int64_t id, int64_t lastBusinessId,
                                                      std::span<const std::u16string_view> excluded = {}) {
    if (id < 0 || id > lastBusinessId)
        return std::nullopt;
    const auto* entity = P::catalogueEntity(id);
    using Kind = std::remove_cvref_t<decltype(entity->kind)>;
    if (!entity || (entity->kind != Kind::Replicated && entity->kind != Kind::Local) || entity->group.empty())
        return std::nullopt;  // pull queries and system entities
    for (const std::u16string_view name : excluded) {
        if (entity->name == name)
            return std::nullopt;
    }
    return std::u16string(P::kClassPrefix) + std::u16string(entity->name);
}

// A new map on every call, owned by the caller: each entity's table name to its entity name, one entry per entity.
template <class P>
std::shared_ptr<platform::DictionaryBox> tableMBOMap() {
    auto map = std::make_shared<platform::DictionaryBox>();
    for (const auto& entity : P::catalogue())
        map->set(std::u16string(entity.table), platform::box(entity.name));
    return map;
}

// One message listener per entity of the package but the local key generator, in entity order, each bound to the
// entity's class.
template <class P, class Database>
void defineMessageListeners(Database& database) {
    for (const auto& entity : P::catalogue()) {
        if (entity.name == std::u16string_view(u"LocalKeyGenerator"))
            continue;
        if (const objectlayer::ZYRClassReference* klass = catalogueClassReference<P>(entity.name))
            database.defineMessageListenerForEntity(entity.name, *klass);
    }
}

}  // namespace packages
