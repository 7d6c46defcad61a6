#include "packages/kolva/KolvaCatalogueMetaData.h"

#include <deque>
#include <string>
#include <vector>

#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "objectlayer/query/metadata/ZYRMetaDataBuilder.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "objectlayer/util/ZYRTypedLists.h"

namespace kolva {

using namespace objectlayer;

namespace {

constexpr std::u16string_view kClassPrefix = u"ZYR_KOLVA";
// The attribute ids that every class shares; the other template attributes have ids of their own in each
// entity, which come with the entity's model (0 until then).
constexpr int32_t kPending = 20001;
constexpr int32_t kPendingChange = 20002;
constexpr int32_t kDisableSubmit = 20003;
constexpr int32_t kReplayCounter = 20004;
constexpr int32_t kReplayPending = 20005;
constexpr int32_t kReplayFailure = 20006;
// The generated-key schemes of the model: 1 on surrogate keys, 2 on the local ids of the pull queries. (The system
// entities, whose keys differ, come with their families.)
constexpr int32_t kServerKeyScheme = 1;
constexpr int32_t kLocalKeyScheme = 2;
// A text key whose width the catalogue does not give: 100 characters (varchar(4n)).
constexpr int32_t kTextKeyLength = 100;
constexpr std::u16string_view kTextKeySqlType = u"varchar(400)";
constexpr std::u16string_view kNumberSqlType = u"decimal(20,0)";

// The columns of a replicated row, in the order of the generated entities.
constexpr ZYRAttributeDescriptor kReplicatedRow[] = {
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
constexpr ZYRAttributeDescriptor kPullQuery[] = {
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
constexpr ZYRAttributeDescriptor kSynchronizationParameters[] = {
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
constexpr NumberKey kNumberKeys[] = {
    {u"surrogateKey", u"long", kNumberSqlType, kServerKeyScheme},
    {u"id", u"long", kNumberSqlType, kLocalKeyScheme},
};

ZYRMetaDataKind kindOf(const CatalogueEntity& entity) {
    switch (entity.kind) {
        case CatalogueKind::Replicated:
            return ZYRMetaDataKind::ReplicatedEntity;
        case CatalogueKind::Local:
            return ZYRMetaDataKind::LocalEntity;
        case CatalogueKind::PullQuery:
            return ZYRMetaDataKind::PullQueryEntity;
        case CatalogueKind::SynchronizationParameters:
            return ZYRMetaDataKind::SynchronizationParameters;
        case CatalogueKind::System:
            break;
    }
    // A system entity on the replicated base that keeps no pending changes has none of the replicated-row columns
    // either.
    return entity.allowPending ? ZYRMetaDataKind::ReplicatedEntity : ZYRMetaDataKind::LocalEntity;
}

// The synchronisation parameter of a pull query or synchronisation parameters takes the root's width L: the
// catalogue states it per root (12, 20 or 75), its SQL type holds four bytes a character.
bool isParameter(const ZYRAttributeDescriptor& attribute) {
    return attribute.isSynchronizationParameters;
}

std::span<const ZYRAttributeDescriptor> templateAttributes(ZYRMetaDataKind kind) {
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
std::u16string_view keyColumn(const CatalogueEntity& entity, std::u16string_view key) {
    for (const CatalogueIndex& index : entity.indexes) {
        for (std::size_t i = 0; i < index.attributes.size() && i < index.columns.size(); ++i) {
            if (index.attributes[i] == key)
                return index.columns[i];
        }
    }
    return key;
}

ZYRAttributeDescriptor keyAttribute(const CatalogueEntity& entity, std::u16string_view key) {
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
ZYRAttributeMetaDataRBS::Ptr namedAttribute(std::u16string_view name, std::u16string_view column) {
    auto attribute = ZYRAttributeMetaDataRBS::getInstance();
    attribute->setName(std::u16string(name));
    if (!column.empty())
        attribute->setColumn(std::u16string(column));
    return attribute;
}

bool holds(const std::vector<ZYRAttributeDescriptor>& attributes, std::u16string_view name) {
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

const ClassReferences& classReferences() {
    static const ClassReferences table = [] {
        ClassReferences made;
        for (const std::u16string_view name : classNames())
            made.names.push_back(std::u16string(kClassPrefix) + std::u16string(name));
        // The references point into the finished list of names.
        for (const std::u16string& name : made.names)
            made.references.push_back({name, nullptr});
        return made;
    }();
    return table;
}

}  // namespace

const ZYRClassReference* catalogueClassReference(std::u16string_view name) {
    const auto names = classNames();
    const ClassReferences& table = classReferences();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name)
            return &table.references[i];
    }
    return nullptr;
}

std::shared_ptr<ZYREntityMetaDataRBS> catalogueEntityMetaData(const CatalogueEntity& entity) {
    const ZYRMetaDataKind kind = kindOf(entity);
    const auto templated = templateAttributes(kind);
    std::vector<ZYRAttributeDescriptor> attributes(templated.begin(), templated.end());
    // Kept alive until the record is built: the descriptors only view their texts.
    std::u16string parameterSqlType;
    if (entity.parameterLength > 0) {
        const std::string bytes = std::to_string(4 * entity.parameterLength);
        parameterSqlType = u"varchar(" + std::u16string(bytes.begin(), bytes.end()) + u")";
        for (ZYRAttributeDescriptor& attribute : attributes) {
            if (isParameter(attribute)) {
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
    for (const CatalogueRelationship& r : relationships()) {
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
                                        .klass = catalogueClassReference(entity.name),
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

    for (const CatalogueRelationship& r : relationships()) {
        if (r.child != entity.name || r.foreignKey.empty())
            continue;
        if (const auto relation = record->getRelation(r.childEnd)) {
            relation->setFkAttribute(std::u16string(r.foreignKey));
            relation->setForeignKey(namedAttribute(r.foreignKey, {}));
        }
    }
    for (const CatalogueIndex& index : entity.indexes) {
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

std::shared_ptr<ZYRClassMetaDataRBS> catalogueStructureMetaData(std::u16string_view name) {
    const ZYRClassDescriptor descriptor{
        .kind = ZYRMetaDataKind::Structure, .name = name, .klass = catalogueClassReference(name)};
    return ZYRMetaDataBuilder::build(descriptor);
}

}  // namespace kolva
