// The model side of a generated package, shared by every package: templates over the package's model P, a struct of
// static members over what the generator writes into the package's namespace: kClassPrefix ("ZYR_CMKT"),
// kDatabaseClassName, catalogue(), catalogueEntity(id), catalogueEntity(name), classNames(), relationships(),
// publications(), databaseOperations() and generatedClasses() (KolvaModel, CmktModel). The catalogue is the package's
// id table: what every entity declares about itself (id, name, kind, table, group, keys, indexes), generated from the
// model with the classes; every class of it is generated, so every record below is a generated one.
//
// The database metadata (fillDatabaseMetaData): id 0, the package's names, no attributes, the package database
// class's operations in id order with their operation map, the classes and entities of the model in its order with
// their maps, the publications in order and the map from each to its members. A class or entity entry is the
// class's own generated metadata singleton: so the class list and the entity list hold the same object for an entity.
// A publication's member is instead a new record of its entity, built from its generated class's descriptor on every
// build, equal to the entity list's entry but not the same object.
//
// The lookups: the class of a business entity by its id, and the table-to-entity map that the synchronisation hands
// to the engine for its progress reports, both read from the id table.
//
// Threads: any thread; each call makes new records and maps.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "objectlayer/persistence/ZYRGeneratedClass.h"
#include "objectlayer/query/metadata/ZYRAttributeMap.h"
#include "objectlayer/query/metadata/ZYRClassMap.h"
#include "objectlayer/query/metadata/ZYRClassMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRMetaDataBuilder.h"
#include "objectlayer/query/metadata/ZYROperationMap.h"
#include "objectlayer/query/metadata/ZYROperationMetaData.h"
#include "objectlayer/query/metadata/ZYRParameterMetaData.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Object.h"

namespace packages {

namespace catalogue_detail {

using namespace objectlayer;

template <class P>
const ZYRGeneratedClass* generatedClass(std::u16string_view name) {
    for (const ZYRGeneratedClass* info : P::generatedClasses()) {
        if (info->entityName == name)
            return info;
    }
    return nullptr;
}

// The class's metadata singleton, made by its generated class; nullptr for a name the package does not generate.
template <class P>
std::shared_ptr<ZYRClassMetaDataRBS> classMetaData(std::u16string_view name) {
    const ZYRGeneratedClass* info = generatedClass<P>(name);
    return info ? generated::metaData(*info) : nullptr;
}

// A new record of the entity, equal to its singleton.
template <class P>
std::shared_ptr<ZYRClassMetaDataRBS> freshMetaData(std::u16string_view name) {
    const ZYRGeneratedClass* info = generatedClass<P>(name);
    return info ? ZYRMetaDataBuilder::build(*info->descriptor) : nullptr;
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
// entity's generated class.
template <class P, class Database>
void defineMessageListeners(Database& database) {
    for (const auto& entity : P::catalogue()) {
        if (entity.name == std::u16string_view(u"LocalKeyGenerator"))
            continue;
        if (const objectlayer::ZYRGeneratedClass* info = catalogue_detail::generatedClass<P>(entity.name))
            database.defineMessageListenerForEntity(entity.name, *info->descriptor->klass);
    }
}

}  // namespace packages
