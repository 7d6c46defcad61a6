// The generated point-of-sale family of KOLVA as the data model shares it with the server: the stored finder texts
// of the point of sale and of every pull query of the family, the point of sale's 33 attributes and 41 operations
// in order, its key, index and fourteen relationships (the role OTHERDATA without a trailing "s"), and the
// attributes, defaults, indexes, keys and operations of every companion. (Every stored text is also prepared on
// a real file by KolvaFixture.EveryStoredStatementOfThePackagePrepares.)
#include <gtest/gtest.h>

#include "KolvaMetadataSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "objectlayer/query/metadata/ZYROperationMetaData.h"
#include "objectlayer/query/metadata/ZYRParameterMetaData.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "packages/kolva/OtherDataVoq.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/PointsOfSale.h"

namespace kolva::testing::pos_metadata {
namespace {

using metadata::AttributeRow;
using metadata::counterRows;
using metadata::entityOf;
using metadata::expectAttributeList;
using metadata::expectFinderTexts;
using metadata::expectRootLists;
using metadata::FinderText;
using metadata::joinRows;
using metadata::operationLengthRows;
using metadata::operationRows;
using metadata::replicationRows;
using metadata::utf8;

// Macros rather than constants, because adjacent string literals are joined at compile time and a
// named constant could not be pasted between them. The letters a to h are the point of sale's own
// text attributes and i is its surrogateKey. The roles' letters j to x are missing here because
// the role attributes end up with no column.
#define PDV_SELECT                                                                                              \
    u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\"," \
    u"x.\"i\",x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\""
// A row passes if it is pending, or if kolva_1_0_pdv_os holds no row with the same "i". For
// example, with i = 5 present in that table, the point of sale is returned while pending = 1 and
// left out otherwise. The outer parentheses matter: findByPrimaryKey appends " and (...)", which
// without them would bind to the second alternative alone.
#define PDV_FILTER                                                                                                  \
    u"(((x.\"pending\" = 1 or not exists (select x_os.\"i\" from \"kolva_1_0_pdv_os\" x_os where x_os.\"i\" = " \
    u"x.\"i\"))))"
// Ends in "from " so that a quoted table name can follow directly. The leading verb is left out
// because the stored texts differ there: findSub puts "select " in front, findAll just a space.
#define PULL_SELECT u"s.\"username\",s.\"remoteId\",s.\"SyncpUseridParam\",s.\"id\" from "
// Three placeholders serve the two arguments of findSub, username and SyncpUserid, since the
// second is needed twice. In SQL a comparison with NULL is not true, so "=?" alone would miss a
// row whose SyncpUseridParam is NULL when the argument is NULL too; the IS NULL branch finds it.
// The tail starts with the alias s that PULL_SELECT already uses.
#define FIND_SUB_TAIL                                                                                 \
    u" s where s.\"username\" =? and ( s.\"SyncpUseridParam\"=? or (s.\"SyncpUseridParam\" IS NULL AND " \
    u"CAST(? AS varchar(100)) IS NULL))"

TEST(KolvaPointOfSaleMetadata, FinderTextsAreTheLiteralsOfTheModel) {
    // Pieced together, findSub of PDV_pull_pq reads: select s."username",...,s."id" from
    // "kolva_1_0_pdv_pull_pq" s where s."username" =? and so on. The findAll texts start with a
    // space and no verb, while findByPrimaryKey carries its own upper-case SELECT; these
    // differences belong to the expected texts and should not be evened out.
    const FinderText cases[] = {
        {ZYR_KOLVAPDV::info(), u"findAll", u" " PDV_SELECT u" FROM \"kolva_1_0_pdv\" x where " PDV_FILTER},
        {ZYR_KOLVAPDV::info(), u"findByPrimaryKey",
         u"SELECT " PDV_SELECT u" FROM \"kolva_1_0_pdv\" x WHERE " PDV_FILTER u" and ( x.\"a\" = ?)"},
        {ZYR_KOLVAPDV_pull_pq::info(), u"findAll", u" " PULL_SELECT u"\"kolva_1_0_pdv_pull_pq\" s"},
        {ZYR_KOLVAPDV_pull_pq::info(), u"findSub", u"select " PULL_SELECT u"\"kolva_1_0_pdv_pull_pq\"" FIND_SUB_TAIL},
        {ZYR_KOLVAPDV_HEAD_pull_pq::info(), u"findAll", u" " PULL_SELECT u"\"kolva_1_0_pdv_head_pull_pq\" s"},
        {ZYR_KOLVAPDV_HEAD_pull_pq::info(), u"findSub",
         u"select " PULL_SELECT u"\"kolva_1_0_pdv_head_pull_pq\"" FIND_SUB_TAIL},
        {ZYR_KOLVAPDV_HEAD_EXT_pull_pq::info(), u"findAll", u" " PULL_SELECT u"\"kolva_1_0_pdv_head_ext_pull_pq\" s"},
        {ZYR_KOLVAPDV_HEAD_EXT_pull_pq::info(), u"findSub",
         u"select " PULL_SELECT u"\"kolva_1_0_pdv_head_ext_pull_pq\"" FIND_SUB_TAIL},
        {ZYR_KOLVAOTHER_DATA_VOQ_pull_pq::info(), u"findAll",
         u" " PULL_SELECT u"\"kolva_1_0_other_data_voq_pull_pq\" s"},
        {ZYR_KOLVAOTHER_DATA_VOQ_pull_pq::info(), u"findSub",
         u"select " PULL_SELECT u"\"kolva_1_0_other_data_voq_pull_pq\"" FIND_SUB_TAIL},
    };
    expectFinderTexts(cases);

    // findByPrimaryKey is the one single finder; its one parameter is a text.
    const auto& queries = ZYR_KOLVAPDV::info().queries;
    // Fatal on a mismatch, because queries[0] is read next. findAll has a stored text above but
    // does not count as an entry of this list.
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_TRUE(queries[0].single);
    // Both sides become vectors of views so that they compare by content and length, whatever
    // container the record itself uses.
    EXPECT_EQ(std::vector<std::u16string_view>(queries[0].parameterTypes.begin(), queries[0].parameterTypes.end()),
              std::vector<std::u16string_view>{u"string"});
}

// One row per relationship of the point of sale, used three times: for the expected attributes,
// for the relationship list and for the two generated operations of each role. The name goes into
// attribute and operation names, the child into the types.
struct Role {
    int32_t id;
    std::u16string_view name;
    std::u16string_view child;
    std::u16string_view column;  // the letter the declaration gives (and then clears)
};
// The order is part of what is tested. Position i gives the attribute id 701 + i, the entry i of
// relationList and the operation ids 14 + 2i and 15 + 2i. OTHERDATA at position 1 thus has
// attribute 702 and operations 16 and 17. The letters run from j to x but skip k, so they cannot
// be computed from the position.
const Role kRoles[] = {
    {701, u"ORIGINSs", u"ORIGINS", u"j"},
    {702, u"OTHERDATA", u"OTHER_DATA", u"l"},
    {703, u"PDVADDRESSs", u"PDV_ADDRESS", u"m"},
    {704, u"PDVCOMMENTs", u"PDV_COMMENT", u"n"},
    {705, u"PDVCOMMCONDs", u"PDV_COMM_COND", u"o"},
    {706, u"CONTACTPERSONs", u"PDV_CONTACT_PERSON", u"p"},
    {707, u"PDVRESELLERs", u"PDV_RESELLER", u"q"},
    {708, u"PDVVOLCATACUMs", u"PDV_VOLCAT_ACUM", u"r"},
    {709, u"PDVVOLPOTCOMPs", u"PDV_VOL_POT_COMP", u"s"},
    {710, u"PDVVOLPOTOWNs", u"PDV_VOL_POT_OWN", u"t"},
    {711, u"REQUESTORs", u"REQUESTOR", u"u"},
    {712, u"SEGMENTATIONs", u"SEGMENTATION", u"v"},
    {713, u"SEGMENTATIONMULTILINEs", u"SEGMENTATION_MULTILINE", u"w"},
    {714, u"STATUSs", u"STATUS", u"x"},
};

TEST(KolvaPointOfSaleMetadata, PointOfSaleAttributesKeyIndexAndRelationships) {
    // In these eight rows the varchar width is four times the attribute's length: 10 gives
    // varchar(40), 12 gives varchar(48) and 40 gives varchar(160). The username and remoteId
    // columns of the pull queries do not follow this; they have 300 for both.
    std::vector<AttributeRow> rows = {
        {692, u"PDV_KEY", u"string", u"varchar(40)", u"a", 10},
        {693, u"USERID", u"string?", u"varchar(48)", u"b", 12},
        {694, u"GC_USERID", u"string?", u"varchar(40)", u"c", 10},
        {695, u"GC_FNAME", u"string?", u"varchar(160)", u"d", 40},
        {696, u"GC_LNAME", u"string?", u"varchar(160)", u"e", 40},
        {697, u"GA_USERID", u"string?", u"varchar(40)", u"f", 10},
        {698, u"GA_FNAME", u"string?", u"varchar(160)", u"g", 40},
        {699, u"GA_LNAME", u"string?", u"varchar(160)", u"h", 40},
    };
    // Has to stay alive and unmoved until expectAttributeList has run. If the vector grew, its
    // strings would move, and a short string keeps its characters inside the object itself, so
    // views taken from earlier elements would dangle.
    std::vector<std::u16string> types;
    types.reserve(std::size(kRoles));  // the rows view these texts
    for (const Role& role : kRoles) {
        types.push_back(std::u16string(role.child) + u"*");
        // A role is listed as an attribute whose type is a list of the child, such as OTHER_DATA*
        // for OTHERDATA. It expects no column, although the model declares a letter for it.
        rows.push_back({role.id, role.name, types.back(), u"LONG VARCHAR", std::nullopt, -1});
    }
    // The list is not in id order: surrogateKey has id 700, just below the first role, yet stands
    // after the roles, between the operation and the counter rows. PDV_SELECT likewise has "i"
    // between "_rf" and "_rc".
    const std::vector<AttributeRow> system = joinRows({replicationRows(),
                                                       operationRows(8432, 8433),
                                                       {{700, u"surrogateKey", u"long", u"decimal(20,0)", u"i", -1}},
                                                       counterRows(),
                                                       operationLengthRows(14914, 14915)});
    rows.insert(rows.end(), system.begin(), system.end());
    // Checks the expected table itself before it is used: 8 own attributes, 14 roles and 11 system
    // rows make 33.
    ASSERT_EQ(rows.size(), 33u);
    const auto pdv = entityOf(ZYR_KOLVAPDV::info());
    expectAttributeList(pdv, rows);

    EXPECT_EQ(pdv->id(), 72);
    EXPECT_EQ(pdv->name(), u"PDV");
    EXPECT_EQ(pdv->table(), u"kolva_1_0_pdv");
    EXPECT_EQ(pdv->synchronizationGroup(), u"SyncGrpPdvData");
    // Goes with the "pending" column in PDV_SELECT and with operations 7 to 10, which submit or
    // cancel pending changes. The companions tested further down expect false here and have no
    // such operations.
    EXPECT_TRUE(pdv->allowPending());
    EXPECT_FALSE(pdv->isClientOnly());
    EXPECT_TRUE(pdv->superClassDefined());
    ASSERT_EQ(pdv->keyList()->size(), 1);
    // The key is surrogateKey (700), not PDV_KEY, even though findByPrimaryKey searches column
    // "a", which is PDV_KEY. That finder is matched by the index checked next, which is not unique
    // and so does not itself keep two rows from having the same PDV_KEY.
    EXPECT_EQ(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(pdv->keyList()->item(0))->ident(), 700);
    ASSERT_EQ(pdv->indexList()->size(), 1);
    const auto index = std::dynamic_pointer_cast<ZYRIndexMetaData>(pdv->indexList()->item(0));
    EXPECT_EQ(index->name(), u"findByPrimaryKeyIndex");
    EXPECT_FALSE(index->unique());
    ASSERT_EQ(index->attributes()->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(index->attributes()->item(0))->name(), u"PDV_KEY");
    EXPECT_FALSE(pdv->cascadeParent()) << "a point of sale is no cascade child";

    ASSERT_EQ(pdv->relationList()->size(), 14);
    // A fatal assertion inside a helper leaves just the helper. The macro makes it end this test
    // as well, before the loop below reads the list.
    ASSERT_NO_FATAL_FAILURE(expectRootLists(pdv, std::span<const Role>(kRoles), u"PDV1"));
    for (std::size_t i = 0; i < std::size(kRoles); ++i) {
        const auto listed = std::dynamic_pointer_cast<ZYRRelationshipMetaData>(
            pdv->relationList()->item(static_cast<int32_t>(i)));
        EXPECT_TRUE(listed->isCascade()) << utf8(kRoles[i].name);
    }
    EXPECT_TRUE(pdv->getRelation(u"OTHERDATA"));
    EXPECT_EQ(pdv->getRelation(u"OTHERDATAs"), nullptr) << "the role has no trailing s";
    EXPECT_EQ(pdv->getRelation(u"otherdata"), nullptr) << "names are exact";
}

// The name and return type are owned strings because the role operations build them by
// concatenation. The parameters can remain views, since they refer to string literals.
struct OperationRow {
    int32_t id;
    std::u16string name;
    std::u16string returns;
    bool isStatic;
    char kind;  // 'c', 'u', 'd' or 'o'
    std::vector<std::pair<std::u16string_view, std::u16string_view>> parameters;
};

// Compares by position, so a pair of swapped operations fails even if both exist. Its fatal
// assertions return from this helper alone; a caller carries on with its next statement.
void expectOperations(const std::shared_ptr<ZYRClassMetaDataRBS>& metadata, const std::vector<OperationRow>& rows) {
    ASSERT_TRUE(metadata);
    const std::string what = utf8(metadata->name().value_or(u"?"));
    // Must be fatal: the loop indexes the metadata by the rows' positions, so a shorter list would
    // be read past its end.
    ASSERT_EQ(metadata->operations()->size(), static_cast<int32_t>(rows.size())) << what;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const OperationRow& row = rows[i];
        const auto op =
            std::dynamic_pointer_cast<ZYROperationMetaData>(metadata->operations()->item(static_cast<int32_t>(i)));
        const std::string where = what + "." + utf8(row.name);
        EXPECT_EQ(op->id(), row.id) << where;
        EXPECT_EQ(op->name(), row.name) << where;
        EXPECT_EQ(op->returnType()->toString(), row.returns) << where;
        EXPECT_EQ(op->isStatic(), row.isStatic) << where;
        // The three flags are each compared with the one kind, so a row can expect at most one to
        // be set. 'c' wants create true and the other two false; 'o' wants all three false.
        EXPECT_EQ(op->isCreate(), row.kind == 'c') << where;
        EXPECT_EQ(op->isUpdate(), row.kind == 'u') << where;
        EXPECT_EQ(op->isDelete(), row.kind == 'd') << where;
        const auto parameters = op->parameters();
        // A missing parameter list counts as empty. If it is null, the assertion passes only for a
        // row without parameters, and then the loop below does not run and never dereferences it.
        ASSERT_EQ(parameters ? parameters->size() : 0, static_cast<int32_t>(row.parameters.size())) << where;
        for (std::size_t p = 0; p < row.parameters.size(); ++p) {
            const auto parameter =
                std::dynamic_pointer_cast<ZYRParameterMetaData>(parameters->item(static_cast<int32_t>(p)));
            EXPECT_EQ(parameter->name(), row.parameters[p].first) << where;
            EXPECT_EQ(parameter->dataType()->toString(), row.parameters[p].second) << where;
        }
    }
}

const std::pair<std::u16string_view, std::u16string_view> kQuery{u"query", u"com.tarvik.persistence.Query"};

TEST(KolvaPointOfSaleMetadata, PointOfSaleOperationsInIdOrder) {
    // The return type is compared as text including its suffix, so PDV* and PDV are different
    // results. LOAD_PDV_GEN_DATA and UPDATE_PDV_GEN_DATA are the two rows with a kind other than
    // 'o'; no delete operation is expected.
    std::vector<OperationRow> rows = {
        {1, u"findAll", u"PDV*", true, 'o', {}},
        {2, u"findByPrimaryKey", u"PDV", true, 'o', {{u"PDV_KEY", u"string"}}},
        {3, u"LOAD_PDV_GEN_DATA", u"void", false, 'c', {}},
        {4, u"UPDATE_PDV_GEN_DATA", u"void", false, 'u', {}},
        {5, u"refresh", u"void", false, 'o', {}},
        {6, u"_pk", u"long?", false, 'o', {}},
        {7, u"submitPending", u"void", false, 'o', {}},
        {8, u"cancelPending", u"void", false, 'o', {}},
        {9, u"submitPendingOperations", u"void", true, 'o', {}},
        {10, u"cancelPendingOperations", u"void", true, 'o', {}},
        {11, u"save", u"void", false, 'o', {}},
        {12, u"findWithQuery", u"PDV*", true, 'o', {kQuery}},
        {13, u"getSize", u"int", true, 'o', {kQuery}},
    };
    // Continues after the 13 fixed operations, two ids per role, which gives 13 + 2 * 14 = 41
    // rows.
    int32_t id = 14;
    for (const Role& role : kRoles) {
        const std::u16string name(role.name);
        // The operation is named after the role but typed after the child: role OTHERDATA gives
        // getOTHERDATAFilterBy returning OTHER_DATA*.
        rows.push_back({id++, u"get" + name + u"FilterBy", std::u16string(role.child) + u"*", false, 'o', {kQuery}});
        rows.push_back({id++, u"get" + name + u"Size", u"int", false, 'o', {kQuery}});
    }
    ASSERT_EQ(rows.size(), 41u);
    // Spot checks on the generated names; the index is the id less one. Role 0 has ids 14 and 15,
    // so its size operation is rows[14]. The "s" before "Size" belongs to the role name, which is
    // why getOTHERDATASize has none.
    EXPECT_EQ(rows[14].name, u"getORIGINSsSize");
    EXPECT_EQ(rows[16].name, u"getOTHERDATASize");
    EXPECT_EQ(rows[40].name, u"getSTATUSsSize");
    expectOperations(entityOf(ZYR_KOLVAPDV::info()), rows);
}

TEST(KolvaPointOfSaleMetadata, CompanionRecordsAttributesAndOperations) {
    // The pull queries: attribute ids in the order id, username, remoteId, SyncpUseridParam.
    struct PullQuery {
        const ZYRGeneratedClass& (*info)();
        int32_t id;
        std::u16string_view name;
        std::u16string_view table;
        // Written out because the ids have gaps: PDV_pull_pq goes from 6110 to 6113.
        int32_t ids[4];
        // Kept per row because the four pull queries do not share one default. "null" is a text of
        // four letters here, not a null value.
        std::u16string_view parameterDefault;
    };
    const PullQuery pullQueries[] = {
        {&ZYR_KOLVAPDV_pull_pq::info, 147, u"PDV_pull_pq", u"kolva_1_0_pdv_pull_pq", {6108, 6109, 6110, 6113}, u"null"},
        {&ZYR_KOLVAPDV_HEAD_pull_pq::info, 99, u"PDV_HEAD_pull_pq", u"kolva_1_0_pdv_head_pull_pq",
         {6848, 6849, 6850, 6853}, u"null"},
        {&ZYR_KOLVAPDV_HEAD_EXT_pull_pq::info, 96, u"PDV_HEAD_EXT_pull_pq", u"kolva_1_0_pdv_head_ext_pull_pq",
         {6885, 6886, 6887, 6890}, u""},
        {&ZYR_KOLVAOTHER_DATA_VOQ_pull_pq::info, 69, u"OTHER_DATA_VOQ_pull_pq", u"kolva_1_0_other_data_voq_pull_pq",
         {6515, 6516, 6517, 6520}, u"null"},
    };
    for (const PullQuery& pq : pullQueries) {
        const auto entity = entityOf(pq.info());
        const std::string where = utf8(pq.name);
        ASSERT_TRUE(entity) << where;
        EXPECT_EQ(entity->id(), pq.id) << where;
        EXPECT_EQ(entity->name(), pq.name) << where;
        EXPECT_EQ(entity->table(), pq.table) << where;
        EXPECT_EQ(entity->synchronizationGroup(), u"unsubscribe") << where;
        EXPECT_FALSE(entity->allowPending()) << where;
        EXPECT_TRUE(entity->isClientOnly()) << where;
        EXPECT_TRUE(entity->superClassDefined()) << where;
        // The attributes are expected with id last, so the ids are picked in the order 1, 2, 3, 0:
        // for PDV_pull_pq 6109, 6110, 6113, 6108. PK_USERID names the personalisation parameter
        // from which a fresh companion takes its SyncpUseridParam.
        expectAttributeList(
            entity, {{pq.ids[1], u"username", u"string?", u"varchar(300)", u"username", 300},
                     {pq.ids[2], u"remoteId", u"string?", u"varchar(300)", u"remoteId", 300},
                     {pq.ids[3], u"SyncpUseridParam", u"string?", u"varchar(48)", u"SyncpUseridParam", 12, std::nullopt,
                      u"", pq.parameterDefault, u"PK_USERID"},
                     {pq.ids[0], u"id", u"long", u"decimal(20,0)", u"id", -1, std::nullopt, u"", u"null", u"", 2}});
        ASSERT_EQ(entity->keyList()->size(), 1) << where;
        EXPECT_EQ(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(entity->keyList()->item(0))->name(), u"id");
        // Two indexes of one attribute each, remoteId first. The second covers SyncpUseridParam,
        // one of the columns findSub filters on.
        ASSERT_EQ(entity->indexList()->size(), 2) << where;
        for (int32_t i = 0; i < 2; ++i) {
            const auto index = std::dynamic_pointer_cast<ZYRIndexMetaData>(entity->indexList()->item(i));
            EXPECT_EQ(index->name(), i == 0 ? u"remoteId" : u"param_pull_index") << where;
            EXPECT_FALSE(index->unique()) << where;
            ASSERT_EQ(index->attributes()->size(), 1) << where;
            EXPECT_EQ(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(index->attributes()->item(0))->name(),
                      i == 0 ? u"remoteId" : u"SyncpUseridParam")
                << where;
        }
        const std::u16string name(pq.name);
        expectOperations(entity, {{1, u"findAll", name + u"*", true, 'o', {}},
                                  {2, u"findSub", name + u"?", true, 'o',
                                   {{u"_username", u"string?"}, {u"SyncpUserid", u"string?"}}},
                                  {3, u"refresh", u"void", false, 'o', {}},
                                  {4, u"_pk", u"long?", false, 'o', {}},
                                  {5, u"save", u"void", false, 'o', {}}});
    }

    // The subscription structures: one attribute of no column, no id, no operations.
    struct Subscription {
        const ZYRGeneratedClass& (*info)();
        std::u16string_view name;
        int32_t id;
    };
    const Subscription subscriptions[] = {
        {&ZYR_KOLVAPDVSubscription::info, u"PDVSubscription", 6094},
        {&ZYR_KOLVAPDV_HEADSubscription::info, u"PDV_HEADSubscription", 6834},
        {&ZYR_KOLVAPDV_HEAD_EXTSubscription::info, u"PDV_HEAD_EXTSubscription", 6871},
        {&ZYR_KOLVAOTHER_DATA_VOQSubscription::info, u"OTHER_DATA_VOQSubscription", 6501},
    };
    for (const Subscription& s : subscriptions) {
        // Uses metaData rather than entityOf, because a subscription is a plain structure and
        // isEntity() is expected to be false.
        const auto metadata = objectlayer::generated::metaData(s.info());
        ASSERT_TRUE(metadata);
        EXPECT_FALSE(metadata->isEntity()) << utf8(s.name);
        EXPECT_EQ(metadata->name(), s.name);
        EXPECT_EQ(metadata->id(), 0) << utf8(s.name);
        EXPECT_FALSE(metadata->allowPending()) << utf8(s.name);
        EXPECT_FALSE(metadata->superClassDefined()) << utf8(s.name);
        EXPECT_EQ(metadata->operations() ? metadata->operations()->size() : 0, 0) << utf8(s.name);
        // The column type is varchar(12) here, while the pull query stores its SyncpUseridParam as
        // varchar(48); the length is 12 in both.
        expectAttributeList(metadata, {{s.id, u"SyncpUserid", u"string?", u"varchar(12)", u"", 12, std::nullopt, u"",
                                        u"null", u"PK_USERID"}});
    }

    // The synchronisation parameters: attribute ids in the order SyncpUserid, UserDefined, size_sp, user_sp.
    struct Parameters {
        const ZYRGeneratedClass& (*info)();
        int32_t id;
        std::u16string_view name;
        std::u16string_view table;
        // The last two ids descend on purpose: user_sp has the lower id but comes after size_sp in
        // the attribute list. Sorting them would swap the two attributes' ids.
        int32_t ids[4];
    };
    const Parameters parameters[] = {
        {&ZYR_KOLVAPDVSynchronizationParameters::info, 184, u"PDVSynchronizationParameters", u"co_kolva_1_0_pdvsp",
         {6096, 6097, 6099, 6098}},
        {&ZYR_KOLVAOTHER_DATA_VOQSynchronizationParameters::info, 195, u"OTHER_DATA_VOQSynchronizationParameters",
         u"co_kolva_1_0_other_data_voqsp", {6503, 6504, 6506, 6505}},
    };
    for (const Parameters& sp : parameters) {
        const auto entity = entityOf(sp.info());
        const std::string where = utf8(sp.name);
        ASSERT_TRUE(entity) << where;
        EXPECT_EQ(entity->id(), sp.id) << where;
        EXPECT_EQ(entity->name(), sp.name) << where;
        EXPECT_EQ(entity->table(), sp.table) << where;
        EXPECT_EQ(entity->synchronizationGroup(), u"") << where;
        EXPECT_FALSE(entity->allowPending()) << where;
        EXPECT_TRUE(entity->isClientOnly()) << where;
        EXPECT_TRUE(entity->superClassDefined()) << where;
        EXPECT_EQ(entity->indexList() ? entity->indexList()->size() : 0, 0) << where;
        EXPECT_EQ(entity->relationList() ? entity->relationList()->size() : 0, 0) << where;
        // The default of SyncpUserid is expected as "(absent)", which is distinct from the "null"
        // that the subscriptions expect for the attribute of the same name.
        expectAttributeList(
            entity, {{sp.ids[0], u"SyncpUserid", u"string?", u"varchar(48)", u"SyncpUserid", 12, std::nullopt, u"",
                      u"(absent)", u"PK_USERID"},
                     {sp.ids[1], u"SyncpUseridUserDefined", u"boolean", u"tinyint", u"SyncpUseridUserDefined", -1,
                      std::nullopt, u"", u"false"},
                     {sp.ids[2], u"size_sp", u"int", u"integer", u"size_sp", -1, std::nullopt, u"", u"1"},
                     {sp.ids[3], u"user_sp", u"string", u"varchar(300)", u"user_sp", 300}});
        ASSERT_EQ(entity->keyList()->size(), 1) << where;
        EXPECT_EQ(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(entity->keyList()->item(0))->name(), u"user_sp");
        // The key is the text user_sp, so _pk returns string? where the pull queries, keyed by id,
        // return long?. There are no finders among these operations.
        expectOperations(entity, {{1, u"refresh", u"void", false, 'o', {}},
                                  {2, u"_pk", u"string?", false, 'o', {}},
                                  {3, u"save", u"void", false, 'o', {}}});
    }

    // The glue of the one root of the family that is generated: its companions and the delegate's name.
    const ZYRGeneratedClass& pdv = ZYR_KOLVAPDV::info();
    // Compares addresses, not contents: info() has to return the same record on every call, and an
    // equal copy would fail. The synchronisation parameters are linked by name instead, the same
    // name as in the table above.
    EXPECT_EQ(pdv.pullQuery, &ZYR_KOLVAPDV_pull_pq::info());
    EXPECT_EQ(pdv.subscription, &ZYR_KOLVAPDVSubscription::info());
    EXPECT_EQ(pdv.synchronizationParametersName, u"PDVSynchronizationParameters");
}

}  // namespace
}  // namespace kolva::testing::pos_metadata
