#include "objectlayer/query/metadata/ZYRMetaDataBuilder.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "objectlayer/query/metadata/ZYRMetaDataExceptions.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "platform/core/Format.h"

namespace objectlayer {

namespace {

constexpr std::u16string_view kQueryType = u"com.tarvik.persistence.Query";
constexpr int32_t kStructureListCapacity = 7;

std::u16string text(std::u16string_view view) {
    return std::u16string(view);
}

[[noreturn]] void throwTableError(const ZYRClassDescriptor& descriptor, std::u16string_view what) {
    throw ZYRAssertionFailedException::assertionFailedExceptionWithErrorCode(
        0, platform::format(u"%@: %@", text(descriptor.name), text(what)));
}

ZYRDataType::Ptr typeNamed(const ZYRClassDescriptor& descriptor, std::u16string_view name, std::u16string_view user) {
    if (name.empty())
        throwTableError(descriptor, platform::format(u"no data type for %@", text(user)));
    return ZYRDataType::forName(name);
}

// One operation record as the generated classes make it: the factory with the static switch on, then the
// parameters, then the switches set explicitly.
struct OperationPlan {
    std::u16string name;
    std::u16string returnType;
    bool isStatic = false;
    ZYROperationKind kind = ZYROperationKind::Other;
    std::vector<ZYRParameterDescriptor> parameters;
};

ZYROperationMetaData::Ptr makeOperation(const ZYRClassDescriptor& descriptor, int32_t id, const OperationPlan& plan) {
    auto record = ZYROperationMetaData::createOperationMetaData(
        id, plan.name, typeNamed(descriptor, plan.returnType, plan.name), true);
    if (!plan.parameters.empty()) {
        auto list = ZYRObjectList::listWithCapacity(static_cast<int32_t>(plan.parameters.size()));
        int32_t position = 1;
        for (const auto& parameter : plan.parameters)
            list->add(ZYRParameterMetaData::createParameterMetaData(
                position++, text(parameter.name), typeNamed(descriptor, parameter.dataType, parameter.name)));
        record->setParameters(std::move(list));
    }
    record->setIsStatic(plan.isStatic);
    record->setIsCreate(plan.kind == ZYROperationKind::Create);
    record->setIsUpdate(plan.kind == ZYROperationKind::Update);
    record->setIsDelete(plan.kind == ZYROperationKind::Delete);
    return record;
}

std::vector<OperationPlan> operationPlans(const ZYRClassDescriptor& descriptor) {
    std::vector<OperationPlan> plans;
    for (const auto& op : descriptor.operations)
        plans.push_back({text(op.name), text(op.returnType), op.isStatic, op.kind,
                         std::vector<ZYRParameterDescriptor>(op.parameters.begin(), op.parameters.end())});

    const std::u16string listType = text(descriptor.name) + u"*";
    const std::u16string pkType =
        descriptor.pkType.empty()
            ? (descriptor.kind == ZYRMetaDataKind::SynchronizationParameters ? u"string?" : u"long?")
            : text(descriptor.pkType);
    const std::vector<ZYRParameterDescriptor> query{{u"query", kQueryType}};
    auto add = [&plans](std::u16string name, std::u16string returnType, bool isStatic,
                        std::vector<ZYRParameterDescriptor> parameters = {}) {
        plans.push_back(
            {std::move(name), std::move(returnType), isStatic, ZYROperationKind::Other, std::move(parameters)});
    };
    if (!descriptor.genericOperations)
        return plans;
    // A parent's filtered and counted children, one pair per list it holds (replicated and local parents alike).
    auto addChildQueries = [&] {
        for (const auto& relationship : descriptor.relationships) {
            if (relationship.side != ZYRRelationshipSide::Parent)
                continue;
            std::u16string childListType;
            for (const auto& attribute : descriptor.attributes)
                if (attribute.name == relationship.attribute)
                    childListType = text(attribute.dataType);
            if (childListType.empty())
                throw ZYRNoSuchAttributeException(
                    ZYRNoSuchAttributeException::kErrorCode,
                    platform::format(u"%@: no attribute %@", text(descriptor.name), text(relationship.attribute)));
            const std::u16string role = text(relationship.attribute);
            add(u"get" + role + u"FilterBy", childListType, false, query);
            add(u"get" + role + u"Size", u"int", false, query);
        }
    };

    switch (descriptor.kind) {
        case ZYRMetaDataKind::ReplicatedEntity:
            add(u"refresh", u"void", false);
            add(u"_pk", pkType, false);
            add(u"submitPending", u"void", false);
            add(u"cancelPending", u"void", false);
            add(u"submitPendingOperations", u"void", true);
            add(u"cancelPendingOperations", u"void", true);
            add(u"save", u"void", false);
            add(u"findWithQuery", listType, true, query);
            add(u"getSize", u"int", true, query);
            addChildQueries();
            break;
        case ZYRMetaDataKind::LocalEntity:
            add(u"refresh", u"void", false);
            add(u"_pk", pkType, false);
            if (descriptor.systemLocalEntity) {
                add(u"save", u"void", false);
                break;
            }
            add(u"findWithQuery", listType, true, query);
            add(u"getSize", u"int", true, query);
            addChildQueries();
            break;
        case ZYRMetaDataKind::PullQueryEntity:
            add(u"findAll", listType, true);
            add(u"findSub", text(descriptor.name) + u"?", true,
                {{u"_username", u"string?"}, {u"SyncpUserid", u"string?"}});
            add(u"refresh", u"void", false);
            add(u"_pk", pkType, false);
            add(u"save", u"void", false);
            break;
        case ZYRMetaDataKind::SynchronizationParameters:
            add(u"refresh", u"void", false);
            add(u"_pk", pkType, false);
            add(u"save", u"void", false);
            break;
        case ZYRMetaDataKind::Structure:
            break;
    }
    return plans;
}

ZYRAttributeMetaDataRBS::Ptr makeAttribute(const ZYRClassDescriptor& descriptor, const ZYRAttributeDescriptor& a,
                                           bool forStructure) {
    return ZYRAttributeMetaDataRBS::attributeMetaDataWith(
        a.ident, typeNamed(descriptor, a.dataType, a.name), text(a.sqlType), text(a.name),
        forStructure ? std::u16string() : text(a.shortName), forStructure ? std::u16string() : text(a.column),
        text(a.sqlDefault), a.maxLength, a.precision, a.scale, text(a.defaultValue), a.defaultIsNull,
        text(a.defaultKey), a.isKey, a.isStatic, a.isNullable, a.isLazyLoad, a.isAssociation, a.isCascadeParent,
        a.generatedScheme, a.isSynchronizationParameters, a.personalizationType, a.isEncrypted);
}

ZYRAttributeMetaDataRBS::Ptr attributeNamed(const ZYRClassDescriptor& descriptor, const ZYRAttributeMap& map,
                                            std::u16string_view name) {
    auto record = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(map.item(name));
    if (!record)
        throw ZYRNoSuchAttributeException(ZYRNoSuchAttributeException::kErrorCode,
                                          platform::format(u"%@: no attribute %@", text(descriptor.name), text(name)));
    return record;
}

void fillAttributes(ZYRClassMetaDataRBS& record, const ZYRClassDescriptor& descriptor) {
    const bool structure = descriptor.kind == ZYRMetaDataKind::Structure;
    std::unordered_set<std::u16string> validFlags;
    for (const auto& relationship : descriptor.relationships)
        if (relationship.side == ZYRRelationshipSide::Child)
            validFlags.insert(text(relationship.attribute) + u"Valid");

    auto list = structure ? ZYRObjectList::listWithCapacity(kStructureListCapacity)
                          : ZYRObjectList::listWithCapacity(static_cast<int32_t>(descriptor.attributes.size()));
    for (const auto& attribute : descriptor.attributes) {
        auto made = makeAttribute(descriptor, attribute, structure);
        if (!structure) {
            // An association ends with no column at all (the factory gave it "none"); the child's flag telling
            // whether the parent object is resolved is never stored.
            if (attribute.isAssociation)
                made->setColumn(std::nullopt);
            else if (validFlags.contains(text(attribute.name)))
                made->setColumn(u"none");
            else
                made->setColumn(text(attribute.column));
        }
        list->addThis(made);
    }
    record.setAttributes(list);
    auto map = ZYRAttributeMap::getInstance();
    map->setAttributes(list);
    record.setAttributeMap(std::move(map));
}

void fillOperations(ZYRClassMetaDataRBS& record, const ZYRClassDescriptor& descriptor) {
    const auto plans = operationPlans(descriptor);
    auto list = ZYRObjectList::listWithCapacity(static_cast<int32_t>(plans.size()));
    int32_t id = 1;
    for (const auto& plan : plans)
        list->add(makeOperation(descriptor, id++, plan));
    record.setOperations(list);
    auto map = ZYROperationMap::getInstance();
    map->setOperations(list);
    record.setOperationMap(std::move(map));
}

void fillRelationships(ZYREntityMetaDataRBS& record, const ZYRClassDescriptor& descriptor) {
    const ZYRAttributeMap& attributes = *record.attributeMap();
    for (const auto& relationship : descriptor.relationships) {
        auto found = attributeNamed(descriptor, attributes, relationship.attribute);
        auto rel = std::dynamic_pointer_cast<ZYRRelationshipMetaData>(found);
        if (!rel)
            throwTableError(descriptor,
                            platform::format(u"relationship %@ is not an association", text(relationship.attribute)));
        const bool parent = relationship.side == ZYRRelationshipSide::Parent;
        const std::u16string_view cascade = !relationship.cascadeString.empty() ? relationship.cascadeString
                                            : parent                            ? u"save,create,update,delete"
                                                                                : u"none";
        rel->setCascadeString(text(cascade));
        rel->setInverseEntity(text(relationship.inverseEntity));
        rel->setInverseAttribute(text(relationship.inverseAttribute));
        if (!parent && !relationship.fkAttribute.empty()) {
            rel->setFkAttribute(text(relationship.fkAttribute));
            rel->setForeignKey(attributeNamed(descriptor, attributes, relationship.fkAttribute));
        }
        record.relationList()->add(rel);
        record.relationMap()->set(text(relationship.attribute), rel);
        if (!parent && relationship.cascadeParent) {
            rel->setIsCascadeParent(true);
            record.setCascadeParent(rel);
        }
    }
}

}  // namespace

void ZYRMetaDataBuilder::fillEntity(ZYREntityMetaDataRBS& record, const ZYRClassDescriptor& d) {
    if (!isEntityKind(d.kind))
        throwTableError(d, u"a structure has no entity metadata");
    const bool replicated = d.kind == ZYRMetaDataKind::ReplicatedEntity;
    record.setId(d.id);
    record.setName(text(d.name));
    record.setKlass(d.klass);
    record.setAllowPending(replicated);
    record.setIsClientOnly(!replicated);

    fillAttributes(record, d);
    fillOperations(record, d);

    record.setTable(text(d.table));
    record.setSynchronizationGroup(d.synchronizationGroup.empty() && d.kind == ZYRMetaDataKind::PullQueryEntity
                                       ? std::u16string(u"unsubscribe")
                                       : text(d.synchronizationGroup));

    const ZYRAttributeMap& attributes = *record.attributeMap();
    for (const auto& index : d.indexes) {
        auto made = ZYRIndexMetaData::getInstance();
        made->setName(text(index.name));
        made->setUnique(index.unique);
        for (const auto& name : index.attributes)
            made->attributes()->add(attributeNamed(d, attributes, name));
        record.indexList()->add(made);
    }
    for (const auto& key : d.keys)
        record.keyList()->add(attributeNamed(d, attributes, key));

    fillRelationships(record, d);
    record.setSuperClassDefined(d.superClassDefined);
    if (!d.keyClass.empty())
        record.setKeyClass(text(d.keyClass));
}

void ZYRMetaDataBuilder::fillClass(ZYRClassMetaDataRBS& record, const ZYRClassDescriptor& d) {
    if (isEntityKind(d.kind)) {
        auto* entity = dynamic_cast<ZYREntityMetaDataRBS*>(&record);
        if (!entity)
            throwTableError(d, u"an entity needs an entity record");
        fillEntity(*entity, d);
        return;
    }
    record.setName(text(d.name));
    record.setKlass(d.klass);
    fillAttributes(record, d);
}

ZYRClassMetaDataRBS::Ptr ZYRMetaDataBuilder::build(const ZYRClassDescriptor& descriptor) {
    if (isEntityKind(descriptor.kind))
        return buildEntity(descriptor);
    auto record = ZYRClassMetaDataRBS::getInstance();
    fillClass(*record, descriptor);
    return record;
}

ZYREntityMetaDataRBS::Ptr ZYRMetaDataBuilder::buildEntity(const ZYRClassDescriptor& descriptor) {
    auto record = ZYREntityMetaDataRBS::getInstance();
    fillEntity(*record, descriptor);
    return record;
}

}  // namespace objectlayer
