/*
 * Feeds constexpr descriptor tables to the metadata builder and checks the records that come out:
 * the order and ids of operations, columns and persistence of attributes, both ends of a
 * relationship, keys, indexes, and the exceptions raised when tables do not fit together. The
 * tables name attributes by string, and the builder resolves those names to shared attribute
 * records. The tests build their own records from the shared constants, so they do not depend on
 * one another. Operations are flattened into plain values first, which lets a whole list be
 * compared with its expected order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "objectlayer/query/metadata/ZYRMetaDataBuilder.h"
#include "objectlayer/query/metadata/ZYRMetaDataExceptions.h"
#include "objectlayer/query/metadata/ZYRPersonalizationMetaData.h"
#include "objectlayer/util/ZYRExceptions.h"

namespace objectlayer {
namespace {

// A small data model written the way the code generator emits it: a parent PDV with one child OTHER_DATA, the
// pull-query and synchronisation-parameter companions of PDV, and a subscription structure.

struct FakeEntity : platform::Object {
    // The class references below use this as their factory. The dynamic_cast in the first builder
    // test succeeds only if getInstanceOfClass really went through it.
    static platform::ObjectPtr newObject() { return std::make_shared<FakeEntity>(); }
};
constexpr ZYRClassReference kPdvClass{u"ZYR_TESTPDV", &FakeEntity::newObject};
constexpr ZYRClassReference kOtherDataClass{u"ZYR_TESTOTHER_DATA", &FakeEntity::newObject};

// Some values here are inputs the builder overrides or derives from. OTHERDATA has column b, yet
// its built record has no column at all. The key surrogateKey is a long, and the generated _pk
// operation returns the nullable form, long?. The star in OTHER_DATA* goes with a relationship
// that holds many.
constexpr ZYRAttributeDescriptor kPdvAttributes[] = {
    {.ident = 692,
     .dataType = u"string",
     .sqlType = u"varchar(40)",
     .name = u"PDV_KEY",
     .column = u"a",
     .maxLength = 10},
    {.ident = 702,
     .dataType = u"OTHER_DATA*",
     .sqlType = u"LONG VARCHAR",
     .name = u"OTHERDATA",
     .column = u"b",
     .isLazyLoad = true,
     .isAssociation = true,
     .isCascadeParent = true},
    {.ident = 20002,
     .dataType = u"char",
     .sqlType = u"char(1)",
     .name = u"pendingChange",
     .shortName = u"_pc",
     .column = u"_pc",
     .sqlDefault = u"default 'N'",
     .maxLength = 1},
    {.ident = 699,
     .dataType = u"long",
     .sqlType = u"decimal(20,0)",
     .name = u"surrogateKey",
     .column = u"c",
     .isKey = true,
     .generatedScheme = 1},
};
// Used by findByPrimaryKey of both PDV and OTHER_DATA, so a change here alters the expected
// parameters of either entity.
constexpr ZYRParameterDescriptor kByPdvKey[] = {{u"PDV_KEY", u"string"}};
// No ids are given: they follow from the position, so LOAD_PDV in second place gets id 2. The
// three entries without a returnType come out as void. Inserting an entry shifts the ids of all
// operations after it, the generic ones included.
constexpr ZYROperationDescriptor kPdvOperations[] = {
    {.name = u"findByPrimaryKey", .returnType = u"PDV", .isStatic = true, .parameters = kByPdvKey},
    {.name = u"LOAD_PDV", .kind = ZYROperationKind::Create},
    {.name = u"UPDATE_PDV", .kind = ZYROperationKind::Update},
    {.name = u"DELETE_PDV", .kind = ZYROperationKind::Delete},
};
constexpr std::u16string_view kPdvKeyIndex[] = {u"PDV_KEY"};
constexpr ZYRIndexDescriptor kPdvIndexes[] = {{u"findByPrimaryKeyIndex", kPdvKeyIndex}};
constexpr std::u16string_view kSurrogateKey[] = {u"surrogateKey"};
// Leaves the cascade string out, and the built end then reads "save,create,update,delete". Compare
// kAgreementRelationships, which sets it to "none" explicitly.
constexpr ZYRRelationshipDescriptor kPdvRelationships[] = {
    {.attribute = u"OTHERDATA",
     .side = ZYRRelationshipSide::Parent,
     .inverseEntity = u"OTHER_DATA",
     .inverseAttribute = u"PDV1"},
};
constexpr ZYRClassDescriptor kPdv{
    .kind = ZYRMetaDataKind::ReplicatedEntity,
    .id = 94,
    .name = u"PDV",
    .klass = &kPdvClass,
    .table = u"test_1_0_pdv",
    .synchronizationGroup = u"SyncGrpPdvData",
    .attributes = kPdvAttributes,
    .operations = kPdvOperations,
    .indexes = kPdvIndexes,
    .keys = kSurrogateKey,
    .relationships = kPdvRelationships,
};

// Three attributes belong to one relationship: PDV1 is the association, PDV1FK the stored key and
// PDV1Valid a flag. Of these three only PDV1FK ends up as a persistent column, although PDV1 and
// PDV1Valid have column letters too.
constexpr ZYRAttributeDescriptor kOtherDataAttributes[] = {
    {.ident = 4525,
     .dataType = u"string",
     .sqlType = u"varchar(40)",
     .name = u"PDV_KEY",
     .column = u"a",
     .maxLength = 10},
    {.ident = 4537,
     .dataType = u"PDV",
     .sqlType = u"LONG VARCHAR",
     .name = u"PDV1",
     .column = u"n",
     .isAssociation = true},
    {.ident = 11478,
     .dataType = u"long?",
     .sqlType = u"decimal(20,0)",
     .name = u"PDV1FK",
     .column = u"PDV1FK",
     .isNullable = true},
    // The model gives the flag a generated column letter; the builder must still keep it out of the table.
    {.ident = 11482, .dataType = u"boolean", .sqlType = u"tinyint", .name = u"PDV1Valid", .column = u"o"},
    {.ident = 4536,
     .dataType = u"long",
     .sqlType = u"decimal(20,0)",
     .name = u"surrogateKey",
     .column = u"m",
     .isKey = true,
     .generatedScheme = 1},
};
constexpr ZYRParameterDescriptor kByParent[] = {{u"surrogateKey", u"long?"}};
constexpr ZYROperationDescriptor kOtherDataOperations[] = {
    {.name = u"findByPrimaryKey", .returnType = u"OTHER_DATA", .isStatic = true, .parameters = kByPdvKey},
    {.name = u"LOAD_PDV_OTHER_DATA", .kind = ZYROperationKind::Create},
    {.name = u"UPDATE_PDV_OTHER_DATA", .kind = ZYROperationKind::Update},
    {.name = u"getOTHERDATA_for_PDV", .returnType = u"OTHER_DATA*", .isStatic = true, .parameters = kByParent},
};
constexpr std::u16string_view kFkIndex[] = {u"PDV1FK"};
constexpr ZYRIndexDescriptor kOtherDataIndexes[] = {{u"findByPrimaryKeyIndex", kPdvKeyIndex}, {u"PDV1FK", kFkIndex}};
// The child's end names its foreign key attribute. That name has to occur in the entity's own
// attribute table, otherwise the build throws, as the test of inconsistent tables shows.
constexpr ZYRRelationshipDescriptor kOtherDataRelationships[] = {
    {.attribute = u"PDV1",
     .side = ZYRRelationshipSide::Child,
     .inverseEntity = u"PDV",
     .inverseAttribute = u"OTHERDATA",
     .fkAttribute = u"PDV1FK"},
};
// The kind is left at its default, which still counts as an entity. The result has 13 operations,
// the four listed above plus nine generic ones, the same number of generic ones that the
// replicated PDV gets.
constexpr ZYRClassDescriptor kOtherData{
    .id = 95,
    .name = u"OTHER_DATA",
    .klass = &kOtherDataClass,
    .table = u"test_1_0_other_data",
    .synchronizationGroup = u"SyncGrpPdvData",
    .attributes = kOtherDataAttributes,
    .operations = kOtherDataOperations,
    .indexes = kOtherDataIndexes,
    .keys = kSurrogateKey,
    .relationships = kOtherDataRelationships,
};

// The parameters of the generated findSub can be traced to this table: username appears there as
// _username, and SyncpUseridParam appears as SyncpUserid, without its Param ending. The attributes
// remoteId and id do not become parameters.
constexpr ZYRAttributeDescriptor kPullAttributes[] = {
    {.ident = 6923,
     .dataType = u"string?",
     .sqlType = u"varchar(300)",
     .name = u"username",
     .column = u"username",
     .maxLength = 300,
     .isNullable = true},
    {.ident = 6924,
     .dataType = u"string?",
     .sqlType = u"varchar(300)",
     .name = u"remoteId",
     .column = u"remoteId",
     .maxLength = 300,
     .isNullable = true},
    {.ident = 6927,
     .dataType = u"string?",
     .sqlType = u"varchar(48)",
     .name = u"SyncpUseridParam",
     .column = u"SyncpUseridParam",
     .maxLength = 12,
     .defaultKey = u"PK_USERID",
     .isNullable = true,
     .isSynchronizationParameters = true},
    {.ident = 6922,
     .dataType = u"long",
     .sqlType = u"decimal(20,0)",
     .name = u"id",
     .column = u"id",
     .isKey = true,
     .generatedScheme = 2},
};
constexpr std::u16string_view kRemoteId[] = {u"remoteId"};
constexpr std::u16string_view kParam[] = {u"SyncpUseridParam"};
constexpr ZYRIndexDescriptor kPullIndexes[] = {{u"remoteId", kRemoteId}, {u"param_pull_index", kParam}};
constexpr std::u16string_view kId[] = {u"id"};
// Has neither operations nor a synchronization group. The builder supplies both for this kind:
// findAll and findSub come first in the operation list, and the group reads "unsubscribe".
constexpr ZYRClassDescriptor kPdvPull{
    .kind = ZYRMetaDataKind::PullQueryEntity,
    .id = 96,
    .name = u"PDV_pull_pq",
    .table = u"test_1_0_pdv_pull_pq",
    .attributes = kPullAttributes,
    .indexes = kPullIndexes,
    .keys = kId,
};

// With defaultIsNull set, SyncpUserid has no default value at all in the built record. PDV_KEY,
// which leaves the flag out, gets the text "null" instead, so the two cases must not be confused.
constexpr ZYRAttributeDescriptor kSyncAttributes[] = {
    {.ident = 6096,
     .dataType = u"string?",
     .sqlType = u"varchar(48)",
     .name = u"SyncpUserid",
     .column = u"SyncpUserid",
     .maxLength = 12,
     .defaultIsNull = true,
     .defaultKey = u"PK_USERID",
     .isNullable = true,
     .isSynchronizationParameters = true},
    {.ident = 6098,
     .dataType = u"string",
     .sqlType = u"varchar(300)",
     .name = u"user_sp",
     .column = u"user_sp",
     .maxLength = 300,
     .isKey = true},
};
constexpr std::u16string_view kUserSp[] = {u"user_sp"};
// Has no synchronization group either, but for this kind the record gives an empty string, not
// "unsubscribe" as for the pull query.
constexpr ZYRClassDescriptor kPdvSync{
    .kind = ZYRMetaDataKind::SynchronizationParameters,
    .id = 184,
    .name = u"PDVSynchronizationParameters",
    .table = u"co_test_1_0_pdvsp",
    .attributes = kSyncAttributes,
    .keys = kUserSp,
};

// The short name s and column a are there to show that a structure drops them: the built attribute
// has an empty column and uses its full name as short name.
constexpr ZYRAttributeDescriptor kSubscriptionAttributes[] = {
    {.ident = 6908,
     .dataType = u"string?",
     .sqlType = u"varchar(12)",
     .name = u"SyncpUserid",
     .shortName = u"s",
     .column = u"a",
     .maxLength = 12,
     .defaultKey = u"PK_USERID",
     .isNullable = true},
};
constexpr ZYRClassDescriptor kPdvSubscription{
    .kind = ZYRMetaDataKind::Structure,
    .id = 77,
    .name = u"PDVSubscription",
    .attributes = kSubscriptionAttributes,
};

constexpr ZYRAttributeDescriptor kPersonalizationAttributes[] = {
    {.ident = 1,
     .dataType = u"string?",
     .sqlType = u"varchar(400)",
     .name = u"password",
     .column = u"a",
     .isNullable = true,
     .personalizationType = 1,
     .isEncrypted = true},
};
constexpr ZYRClassDescriptor kPersonalization{
    .kind = ZYRMetaDataKind::LocalEntity,
    .id = 3,
    .name = u"PersonalizationParameters",
    .table = u"co_test_1_0_personalization",
    .attributes = kPersonalizationAttributes,
};

// Plain copy of the parts of an operation record that the tests compare. Parameters are kept as
// "name:type" strings, for example "PDV_KEY:string", so one vector comparison covers names, types
// and order.
struct OperationLine {
    int32_t id;
    std::u16string name;
    std::u16string returnType;
    bool isStatic;
    char kind;  // 'c', 'u', 'd' or '-'
    std::vector<std::u16string> parameters;
};

// The lists hold general objects, so operations and parameters are cast back to their record types
// before they are read. Lines come out in list order, which is what lets callers check positions.
std::vector<OperationLine> operationLines(const ZYRClassMetaDataRBS& record) {
    std::vector<OperationLine> lines;
    for (int32_t i = 0; i < record.operations()->size(); ++i) {
        auto op = std::dynamic_pointer_cast<ZYROperationMetaData>(record.operations()->item(i));
        const char kind = op->isCreate() ? 'c' : op->isUpdate() ? 'u' : op->isDelete() ? 'd' : '-';
        // The chain above stops at the first flag that is set, so an operation with two of them
        // would pass as an ordinary one. Adding the flags up exposes that case: 1 + 1 = 2 fails
        // the check.
        EXPECT_LE(int(op->isCreate()) + int(op->isUpdate()) + int(op->isDelete()), 1) << i;
        std::vector<std::u16string> parameters;
        for (int32_t p = 0; p < op->parameters()->size(); ++p) {
            auto parameter = std::dynamic_pointer_cast<ZYRParameterMetaData>(op->parameters()->item(p));
            parameters.push_back(parameter->name() + u":" + parameter->dataType()->toString());
        }
        lines.push_back({op->id(), op->name(), op->returnType()->toString(), op->isStatic(), kind, parameters});
    }
    return lines;
}

void expectOperations(const ZYRClassMetaDataRBS& record, const std::vector<OperationLine>& expected) {
    const auto actual = operationLines(record);
    // The sizes have to agree before the loop indexes both vectors with the same i. A failure here
    // returns from this helper only, and the calling test goes on with its next statement.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Narrows the name one character at a time for the failure message. That keeps the text
        // intact because the operation names used here are plain ASCII.
        SCOPED_TRACE(std::string(expected[i].name.begin(), expected[i].name.end()));
        EXPECT_EQ(actual[i].id, expected[i].id);
        EXPECT_EQ(actual[i].name, expected[i].name);
        EXPECT_EQ(actual[i].returnType, expected[i].returnType);
        EXPECT_EQ(actual[i].isStatic, expected[i].isStatic);
        EXPECT_EQ(actual[i].kind, expected[i].kind);
        EXPECT_EQ(actual[i].parameters, expected[i].parameters);
    }
}

// Written in the "name:type" form that operationLines produces, because it is compared with a
// whole parameter entry.
const std::u16string kQuery = u"query:com.tarvik.persistence.Query";

TEST(MetadataBuilder, ReplicatedParentGetsItsOperationsThenTheGenericOnes) {
    auto pdv = ZYRMetaDataBuilder::buildEntity(kPdv);
    EXPECT_EQ(pdv->id(), 94);
    EXPECT_EQ(pdv->name(), u"PDV");
    EXPECT_EQ(pdv->klass(), &kPdvClass);
    EXPECT_TRUE(pdv->allowPending());
    EXPECT_FALSE(pdv->isClientOnly());
    EXPECT_EQ(pdv->table(), u"test_1_0_pdv");
    EXPECT_EQ(pdv->synchronizationGroup(), u"SyncGrpPdvData");
    EXPECT_TRUE(pdv->superClassDefined());
    EXPECT_NE(dynamic_cast<FakeEntity*>(pdv->getInstanceOfClass().get()), nullptr);

    // Ids run from 1 without gaps through three groups: the model's four operations, nine generic
    // ones from refresh to getSize, then a filter and a size operation for the parent's end. The
    // names of the last two are built around the attribute name, so OTHERDATA gives
    // getOTHERDATAFilterBy and getOTHERDATASize.
    expectOperations(*pdv, {
                               {1, u"findByPrimaryKey", u"PDV", true, '-', {u"PDV_KEY:string"}},
                               {2, u"LOAD_PDV", u"void", false, 'c', {}},
                               {3, u"UPDATE_PDV", u"void", false, 'u', {}},
                               {4, u"DELETE_PDV", u"void", false, 'd', {}},
                               {5, u"refresh", u"void", false, '-', {}},
                               {6, u"_pk", u"long?", false, '-', {}},
                               {7, u"submitPending", u"void", false, '-', {}},
                               {8, u"cancelPending", u"void", false, '-', {}},
                               {9, u"submitPendingOperations", u"void", true, '-', {}},
                               {10, u"cancelPendingOperations", u"void", true, '-', {}},
                               {11, u"save", u"void", false, '-', {}},
                               {12, u"findWithQuery", u"PDV*", true, '-', {kQuery}},
                               {13, u"getSize", u"int", true, '-', {kQuery}},
                               {14, u"getOTHERDATAFilterBy", u"OTHER_DATA*", false, '-', {kQuery}},
                               {15, u"getOTHERDATASize", u"int", false, '-', {kQuery}},
                           });
    EXPECT_EQ(pdv->getOperation(u"LOAD_PDV")->id(), 2);
    // Pointer comparison: the map and the record share one list object, so an operation added to
    // that list is visible through either.
    EXPECT_EQ(pdv->operationMap()->operations(), pdv->operations());
}

TEST(MetadataBuilder, AttributesKeepTheirOrderAndColumns) {
    auto pdv = ZYRMetaDataBuilder::buildEntity(kPdv);
    ASSERT_EQ(pdv->attributes()->size(), 4);
    EXPECT_EQ(pdv->attributeMap()->attributes(), pdv->attributes());
    EXPECT_EQ(pdv->getAttribute(u"PDV_KEY")->column(), u"a");
    EXPECT_EQ(pdv->getAttribute(u"pendingChange")->shortName(), u"_pc");
    EXPECT_EQ(pdv->getAttribute(u"pendingChange")->sqlDefault(), u"default 'N'");
    // No short name is given for PDV_KEY, so the full name stands in for it; pendingChange above
    // keeps the _pc it was given.
    EXPECT_EQ(pdv->getAttribute(u"PDV_KEY")->shortName(), u"PDV_KEY");
    EXPECT_EQ(pdv->getAttribute(u"PDV_KEY")->defaultValue(), u"null");
    EXPECT_EQ(pdv->getAttribute(u"surrogateKey")->generatedScheme(), 1);
    EXPECT_EQ(pdv->getAttributeByColumn(u"c")->name(), u"surrogateKey");

    // The parent's end of the relationship.
    auto others = pdv->getRelation(u"OTHERDATA");
    ASSERT_NE(others, nullptr);
    // An absent column differs from the text "none", which PDV1Valid gets in the child test. Code
    // that reads columns has to handle both forms, and neither attribute is persistent.
    EXPECT_EQ(others->column(), std::nullopt);
    EXPECT_FALSE(others->isPersistent());
    EXPECT_TRUE(others->isMany());
    EXPECT_EQ(others->cascadeString(), u"save,create,update,delete");
    EXPECT_TRUE(others->isCascadeDelete());
    EXPECT_EQ(others->inverseEntity(), u"OTHER_DATA");
    EXPECT_EQ(others->inverseAttribute(), u"PDV1");
    EXPECT_EQ(others->foreignKey(), nullptr);
    EXPECT_EQ(pdv->relationList()->size(), 1);
    // The OTHERDATA attribute sets isCascadeParent in its table, yet PDV itself has no cascade
    // parent. That role is found on the child's side, at PDV1.
    EXPECT_EQ(pdv->cascadeParent(), nullptr);

    ASSERT_EQ(pdv->keyList()->size(), 1);
    // Keys and indexes refer to the very records in the attribute list, not to copies, so a change
    // to an attribute is seen through all three.
    EXPECT_EQ(pdv->keyList()->item(0), pdv->getAttribute(u"surrogateKey"));
    ASSERT_NE(pdv->getIndex(u"findByPrimaryKeyIndex"), nullptr);
    EXPECT_EQ(pdv->getIndex(u"findByPrimaryKeyIndex")->attributes()->item(0), pdv->getAttribute(u"PDV_KEY"));
}

TEST(MetadataBuilder, ChildRelationshipHasNoColumnAndIsTheCascadeParent) {
    auto child = ZYRMetaDataBuilder::buildEntity(kOtherData);
    auto pdv1 = child->getRelation(u"PDV1");
    ASSERT_NE(pdv1, nullptr);
    // A relationship is also an ordinary attribute: both lookups return the same object.
    EXPECT_EQ(child->getAttribute(u"PDV1"), pdv1);
    EXPECT_EQ(pdv1->column(), std::nullopt);
    EXPECT_FALSE(pdv1->isMany());
    // The child's end does not cascade although its relationship entry gives no cascade string.
    // The same omission on the parent's end yields the full list, so the side decides the default.
    EXPECT_EQ(pdv1->cascadeString(), u"none");
    EXPECT_FALSE(pdv1->isCascade());
    EXPECT_EQ(pdv1->inverseEntity(), u"PDV");
    EXPECT_EQ(pdv1->inverseAttribute(), u"OTHERDATA");
    EXPECT_EQ(pdv1->fkAttribute(), u"PDV1FK");
    EXPECT_EQ(pdv1->foreignKey(), child->getAttribute(u"PDV1FK"));
    // The attribute table does not set this flag for PDV1. It is true in the record because of the
    // relationship that the builder attached.
    EXPECT_TRUE(pdv1->isCascadeParent());
    EXPECT_EQ(child->cascadeParent(), pdv1);

    EXPECT_EQ(child->getAttribute(u"PDV1Valid")->column(), u"none");
    EXPECT_FALSE(child->getAttribute(u"PDV1Valid")->isPersistent());
    EXPECT_TRUE(child->getAttribute(u"PDV1FK")->isPersistent());

    ASSERT_EQ(child->indexList()->size(), 2);
    EXPECT_EQ(std::dynamic_pointer_cast<ZYRIndexMetaData>(child->indexList()->item(0))->name(),
              u"findByPrimaryKeyIndex");
    // The index is declared as PDV1FK and found as pdv1fk, so index names are matched without
    // regard to case. Attribute names in the attribute map are compared exactly.
    EXPECT_EQ(child->getIndex(u"pdv1fk")->attributes()->item(0), child->getAttribute(u"PDV1FK"));

    // The model's operations keep their place; no filter operations since the child has no parent-side end.
    const auto lines = operationLines(*child);
    // Four model operations plus nine generic ones make 13. The fatal check also guards the fixed
    // indexes below, the highest of which is 12.
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[3].name, u"getOTHERDATA_for_PDV");
    EXPECT_EQ(lines[3].parameters, std::vector<std::u16string>{u"surrogateKey:long?"});
    EXPECT_EQ(lines[4].name, u"refresh");
    EXPECT_EQ(lines[12].name, u"getSize");
    EXPECT_EQ(lines[12].id, 13);
    // An unknown operation name throws here, whereas item() of an operation map returns null for a
    // missing name.
    EXPECT_THROW(child->getOperation(u"findAll"), ZYRNoSuchOperationException);
}

TEST(MetadataBuilder, PullQueryAndSynchronizationParametersFollowTheirKind) {
    auto pull = ZYRMetaDataBuilder::buildEntity(kPdvPull);
    EXPECT_FALSE(pull->allowPending());
    EXPECT_TRUE(pull->isClientOnly());
    EXPECT_EQ(pull->synchronizationGroup(), u"unsubscribe");
    // Compared with the replicated entity, the pending operations, findWithQuery and getSize are
    // missing, while save stays. The two finders are generated ahead of refresh, since the table
    // lists no operations of its own.
    expectOperations(*pull,
                     {
                         {1, u"findAll", u"PDV_pull_pq*", true, '-', {}},
                         {2, u"findSub", u"PDV_pull_pq?", true, '-', {u"_username:string?", u"SyncpUserid:string?"}},
                         {3, u"refresh", u"void", false, '-', {}},
                         {4, u"_pk", u"long?", false, '-', {}},
                         {5, u"save", u"void", false, '-', {}},
                     });
    EXPECT_EQ(pull->getIndex(u"param_pull_index")->attributes()->item(0), pull->getAttribute(u"SyncpUseridParam"));
    EXPECT_TRUE(pull->getAttribute(u"SyncpUseridParam")->isSynchronizationParameters());
    EXPECT_EQ(pull->getAttribute(u"id")->generatedScheme(), 2);

    auto sync = ZYRMetaDataBuilder::buildEntity(kPdvSync);
    EXPECT_TRUE(sync->isClientOnly());
    EXPECT_EQ(sync->synchronizationGroup(), u"");
    // The return type of _pk follows the key attribute: user_sp is a string, so it is string? here
    // and not long? as for the entities keyed by a long.
    expectOperations(*sync, {
                                {1, u"refresh", u"void", false, '-', {}},
                                {2, u"_pk", u"string?", false, '-', {}},
                                {3, u"save", u"void", false, '-', {}},
                            });
    EXPECT_EQ(sync->getAttribute(u"SyncpUserid")->defaultValue(), std::nullopt);
    EXPECT_EQ(sync->getAttribute(u"SyncpUserid")->defaultKey(), u"PK_USERID");
    EXPECT_EQ(sync->keyList()->item(0), sync->getAttribute(u"user_sp"));
}

TEST(MetadataBuilder, LocalEntityKeepsPersonalizationRecords) {
    auto local = ZYRMetaDataBuilder::buildEntity(kPersonalization);
    EXPECT_TRUE(local->isClientOnly());
    EXPECT_FALSE(local->allowPending());
    // getAttribute returns the general attribute type. The cast succeeds only if the builder
    // created the personalization record, which holds the type and the encryption flag read below.
    auto password = std::dynamic_pointer_cast<ZYRPersonalizationMetaData>(local->getAttribute(u"password"));
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->personalizationType(), 1);
    EXPECT_TRUE(password->isEncrypted());
    const auto lines = operationLines(*local);
    // The four are the generic operations of a local entity; the agreement test below spells them
    // out. Neither save nor any pending operation is among them.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].name, u"refresh");
    EXPECT_EQ(lines[3].name, u"getSize");
}

// A local (download-only) parent: its own finders, the local kind's generic operations, then the filter and size of
// each list it holds, as a replicated parent has them.
constexpr ZYRAttributeDescriptor kAgreementAttributes[] = {
    {.ident = 2041, .dataType = u"string", .sqlType = u"varchar(40)", .name = u"ID_PDV", .column = u"a", .maxLength = 10},
    {.ident = 2063,
     .dataType = u"CONDITION*",
     .sqlType = u"LONG VARCHAR",
     .name = u"CONDITIONs",
     .column = u"none",
     .isAssociation = true},
    {.ident = 2062,
     .dataType = u"long",
     .sqlType = u"decimal(20,0)",
     .name = u"surrogateKey",
     .column = u"b",
     .isKey = true,
     .generatedScheme = 1},
};
constexpr ZYRParameterDescriptor kByIdPdv[] = {{u"ID_PDV", u"string"}};
constexpr ZYROperationDescriptor kAgreementOperations[] = {
    {.name = u"findByID_PDV", .returnType = u"AGREEMENT*", .isStatic = true, .parameters = kByIdPdv},
};
// Overrides the cascade defaults of a parent's end. The filter and size operations are still
// generated, so they depend on the relationship and not on its cascade settings.
constexpr ZYRRelationshipDescriptor kAgreementRelationships[] = {
    {.attribute = u"CONDITIONs",
     .side = ZYRRelationshipSide::Parent,
     .inverseEntity = u"CONDITION",
     .inverseAttribute = u"AGREEMENT",
     .cascadeString = u"none",
     .cascadeParent = false},
};
constexpr ZYRClassDescriptor kAgreement{
    .kind = ZYRMetaDataKind::LocalEntity,
    .id = 73,
    .name = u"AGREEMENT",
    .table = u"test_1_0_agreement",
    .attributes = kAgreementAttributes,
    .operations = kAgreementOperations,
    .keys = kSurrogateKey,
    .relationships = kAgreementRelationships,
};

TEST(MetadataBuilder, LocalParentGetsItsListsFilterAndSizeAfterTheGenericOnes) {
    auto agreement = ZYRMetaDataBuilder::buildEntity(kAgreement);
    // One finder of its own, four generic operations of the local kind and two for the list
    // CONDITIONs give ids 1 to 7. The finder's return type, AGREEMENT*, is taken over as written.
    expectOperations(*agreement, {
                                     {1, u"findByID_PDV", u"AGREEMENT*", true, '-', {u"ID_PDV:string"}},
                                     {2, u"refresh", u"void", false, '-', {}},
                                     {3, u"_pk", u"long?", false, '-', {}},
                                     {4, u"findWithQuery", u"AGREEMENT*", true, '-', {kQuery}},
                                     {5, u"getSize", u"int", true, '-', {kQuery}},
                                     {6, u"getCONDITIONsFilterBy", u"CONDITION*", false, '-', {kQuery}},
                                     {7, u"getCONDITIONsSize", u"int", false, '-', {kQuery}},
                                 });
}

TEST(MetadataBuilder, StructureIsAClassRecordWithoutColumns) {
    auto record = ZYRMetaDataBuilder::build(kPdvSubscription);
    EXPECT_FALSE(record->isEntity());
    EXPECT_EQ(dynamic_cast<ZYREntityMetaDataRBS*>(record.get()), nullptr);
    EXPECT_EQ(record->name(), u"PDVSubscription");
    // The descriptor says 77, but a structure's record keeps the id 0, so the id cannot be used to
    // tell structures apart.
    EXPECT_EQ(record->id(), 0);
    EXPECT_EQ(record->operations()->size(), 0);
    auto attribute = record->getAttribute(u"SyncpUserid");
    EXPECT_EQ(attribute->column(), u"");
    EXPECT_FALSE(attribute->isPersistent());
    EXPECT_EQ(attribute->shortName(), u"SyncpUserid");
    EXPECT_EQ(attribute->defaultKey(), u"PK_USERID");
    // build accepts a structure, buildEntity refuses it with an assertion exception and does not
    // return a null pointer.
    EXPECT_THROW(ZYRMetaDataBuilder::buildEntity(kPdvSubscription), ZYRAssertionFailedException);
}

TEST(MetadataBuilder, DescribedMetaDataClassesFillThemselves) {
    using PdvMetaData = ZYRDescribedEntityMetaData<kPdv>;
    auto first = PdvMetaData::getInstance();
    auto second = PdvMetaData::getInstance();
    // getInstance builds a new record on each of these calls, down to separate attribute objects,
    // so a change to one instance does not reach the other. Callers that need a single shared
    // record have to keep it themselves.
    EXPECT_NE(first, second);
    // 15 is the last id in the list expected for PDV above, so the described class runs through
    // the same generation of operations.
    EXPECT_EQ(first->getOperation(u"getOTHERDATASize")->id(), 15);
    EXPECT_NE(first->getAttribute(u"PDV_KEY"), second->getAttribute(u"PDV_KEY"));
    EXPECT_EQ(ZYRDescribedClassMetaData<kPdvSubscription>::getInstance()->attributes()->size(), 1);
}

constexpr ZYRRelationshipDescriptor kMissingForeignKey[] = {
    {.attribute = u"PDV1", .side = ZYRRelationshipSide::Child, .inverseEntity = u"PDV", .fkAttribute = u"NOPE"}};
// PDV1FK exists in the child's table but is not marked as an association, which sets this case
// apart from a name that cannot be found.
constexpr ZYRRelationshipDescriptor kNotAnAssociation[] = {{.attribute = u"PDV1FK"}};
constexpr std::u16string_view kMissingKey[] = {u"nothing"};

TEST(MetadataBuilder, InconsistentTablesFailClearly) {
    // Each case copies a valid descriptor and swaps a single table, so the exception can only come
    // from that table. The shared constants stay as they are for the other tests.
    ZYRClassDescriptor missingFk = kOtherData;
    missingFk.relationships = kMissingForeignKey;
    try {
        ZYRMetaDataBuilder::buildEntity(missingFk);
        // Reached only when the build succeeds by mistake. The try block is used instead of
        // EXPECT_THROW because the error code and the reason are checked as well.
        FAIL() << "no exception";
    } catch (const ZYRNoSuchAttributeException& e) {
        EXPECT_EQ(e.errorCode(), 22100);
        EXPECT_EQ(e.reason(), u"OTHER_DATA: no attribute NOPE");
    }

    ZYRClassDescriptor notAssociation = kOtherData;
    notAssociation.relationships = kNotAnAssociation;
    // The name resolves, so this is not a missing attribute: the builder rejects its use as a
    // relationship with an assertion exception.
    EXPECT_THROW(ZYRMetaDataBuilder::buildEntity(notAssociation), ZYRAssertionFailedException);

    ZYRClassDescriptor missingKey = kOtherData;
    missingKey.keys = kMissingKey;
    EXPECT_THROW(ZYRMetaDataBuilder::buildEntity(missingKey), ZYRNoSuchAttributeException);

    // The attribute has a name and an ident but no data type. A structure is enough to show the
    // failure, so the check is not limited to entities.
    constexpr ZYRAttributeDescriptor untyped[] = {{.ident = 1, .name = u"x"}};
    ZYRClassDescriptor noType = kPdvSubscription;
    noType.attributes = untyped;
    EXPECT_THROW(ZYRMetaDataBuilder::build(noType), ZYRAssertionFailedException);
}

}  // namespace
}  // namespace objectlayer
