#include "packages/kolva/ZYR_KOLVAKOLVADBMetaData.h"

#include <map>
#include <string_view>

#include "objectlayer/query/metadata/ZYRAttributeMap.h"
#include "objectlayer/query/metadata/ZYRClassMap.h"
#include "objectlayer/query/metadata/ZYRMetaDataBuilder.h"
#include "objectlayer/query/metadata/ZYROperationMap.h"
#include "objectlayer/query/metadata/ZYROperationMetaData.h"
#include "objectlayer/query/metadata/ZYRParameterMetaData.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "packages/kolva/KolvaCatalogueMetaData.h"
#include "packages/kolva/KolvaPackage.h"

namespace kolva {

using namespace objectlayer;

namespace {

// The lists' initial room, as the model's metadata creates them: three classes more than it lists, no attributes.
constexpr int32_t kClassListCapacity = 292;
constexpr int32_t kAttributeListCapacity = 7;

const ZYRGeneratedClass* generatedClass(std::u16string_view name) {
    for (const ZYRGeneratedClass* info : generatedClasses()) {
        if (info->entityName == name)
            return info;
    }
    return nullptr;
}

// The catalogue-level records of the classes without a generated family, made once for the process.
const std::map<std::u16string_view, std::shared_ptr<ZYRClassMetaDataRBS>>& catalogueRecords() {
    static const auto records = [] {
        std::map<std::u16string_view, std::shared_ptr<ZYRClassMetaDataRBS>> made;
        for (const std::u16string_view name : classNames()) {
            if (generatedClass(name))
                continue;
            if (const CatalogueEntity* entity = catalogueEntity(name))
                made.emplace(name, catalogueEntityMetaData(*entity));
            else
                made.emplace(name, catalogueStructureMetaData(name));
        }
        return made;
    }();
    return records;
}

// The class's metadata singleton: its generated class's, else its catalogue-level record.
std::shared_ptr<ZYRClassMetaDataRBS> classMetaData(std::u16string_view name) {
    if (const ZYRGeneratedClass* info = generatedClass(name))
        return generated::metaData(*info);
    const auto& records = catalogueRecords();
    const auto found = records.find(name);
    return found == records.end() ? nullptr : found->second;
}

// A new record of the entity, equal to its singleton.
std::shared_ptr<ZYRClassMetaDataRBS> freshMetaData(std::u16string_view name) {
    if (const ZYRGeneratedClass* info = generatedClass(name))
        return ZYRMetaDataBuilder::build(*info->descriptor);
    if (const CatalogueEntity* entity = catalogueEntity(name))
        return catalogueEntityMetaData(*entity);
    return nullptr;
}

std::shared_ptr<ZYRObjectList> databaseOperationList() {
    const auto descriptors = databaseOperations();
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

}  // namespace

ZYR_KOLVAKOLVADBMetaData::ZYR_KOLVAKOLVADBMetaData() {
    setId(0);
    setDatabaseName(std::u16string(kDatabaseClassName));
    setPackageName(std::u16string(u"ZYR_KOLVA"));

    auto classes = ZYRObjectList::listWithCapacity(kClassListCapacity);
    for (const std::u16string_view name : classNames()) {
        if (auto record = classMetaData(name))
            classes->add(record);
    }
    setClassList(classes);
    auto classMap = ZYRClassMap::getInstance();
    classMap->setClasses(classes);
    setClassMap(classMap);

    const auto catalogued = catalogue();
    auto entities = ZYRObjectList::listWithCapacity(static_cast<int32_t>(catalogued.size()));
    for (const CatalogueEntity& entity : catalogued) {
        if (auto record = classMetaData(entity.name))
            entities->add(record);
    }
    setEntityList(entities);
    auto entityMap = ZYREntityMap::getInstance();
    entityMap->setEntities(entities);
    setEntityMap(entityMap);

    auto attributes = ZYRObjectList::listWithCapacity(kAttributeListCapacity);
    setName(std::u16string(u"KOLVADB"));
    setAttributes(attributes);
    auto attributeMap = ZYRAttributeMap::getInstance();
    attributeMap->setAttributes(attributes);
    setAttributeMap(attributeMap);

    auto operations = databaseOperationList();
    setOperations(operations);
    auto operationMap = ZYROperationMap::getInstance();
    operationMap->setOperations(operations);
    setOperationMap(operationMap);

    auto names = ZYRStringList::getInstance();
    auto members = std::make_shared<platform::DictionaryBox>();
    for (const PublicationInfo& publication : kolva::publications()) {
        auto list = ZYRObjectList::getInstance();
        for (const std::u16string_view member : publication.members) {
            if (auto record = freshMetaData(member))
                list->add(record);
        }
        names->add(std::u16string(publication.name));
        members->set(std::u16string(publication.name), list);
    }
    setPublicationsMap(members);
    setPublications(names);
}

}  // namespace kolva
