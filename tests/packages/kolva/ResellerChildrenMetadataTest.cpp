// The generated reseller children of KOLVA (logistic data, addresses, store addresses, comments, managers, presales)
// as the data model shares them with the server: every finder's stored text, pasted from the model; each entity's
// record, attribute list, operation list and indexes; and the reseller role at both ends, the child's reference with
// its copied number and the reseller's list that loads it. (Every stored text is also prepared on a real file by
// KolvaFixture.EveryStoredStatementOfThePackagePrepares.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KolvaMetadataSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "packages/kolva/ResellerChildren.h"
#include "packages/kolva/Resellers.h"

namespace kolva::testing::reseller_children_metadata {
namespace {

using metadata::AttributeRow;
using metadata::counterRows;
using metadata::entityOf;
using metadata::expectAttributeList;
using metadata::expectFinderTexts;
using metadata::expectOperations;
using metadata::FinderText;
using metadata::joinRows;
using metadata::kQuery;
using metadata::operationLengthRows;
using metadata::OperationRow;
using metadata::operationRows;
using metadata::replicationRows;
using metadata::utf8;

// A row passes when it is pending, or when the _os table has no row with the same key; a row that
// is not pending and has such a counterpart is left out. The arguments must be u"" literals, since
// they are pasted into the text: with u"e" the inner condition becomes x_os."e" = x."e".
#define RC_FILTER(table, key)                                                                             \
    u"(((x.\"pending\" = 1 or not exists (select x_os.\"" key u"\" from \"" table u"_os\" x_os where x_os.\"" key \
    u"\" = x.\"" key u"\"))))"
// The select lists share one build: the business columns, this tail, the key column, then the
// lengths. The key is the one part in the middle that differs, so tail and lengths are two macros.
#define RC_TAIL u"x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"RESELLER1FK\","
#define RC_LENGTHS u",x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\""
// Four business columns a to d, so the key takes the next letter, e. The other five lists follow
// the same rule.
#define RC_LOGISTIC_SELECT u"x.\"a\",x.\"b\",x.\"c\",x.\"d\"," RC_TAIL u"x.\"e\"" RC_LENGTHS
// Seventeen business columns from a to r, with k left out, and the key in s.
#define RC_ADDRESS_SELECT                                                                                      \
    u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\",x.\"l\",x.\"m\",x.\"n\"," \
    u"x.\"o\",x.\"p\",x.\"q\",x.\"r\"," RC_TAIL u"x.\"s\"" RC_LENGTHS
// Fifteen business columns from a to p, again without k, and the key in q.
#define RC_STORE_SELECT                                                                                        \
    u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\",x.\"l\",x.\"m\",x.\"n\"," \
    u"x.\"o\",x.\"p\"," RC_TAIL u"x.\"q\"" RC_LENGTHS
#define RC_COMMENTS_SELECT u"x.\"a\",x.\"b\",x.\"c\"," RC_TAIL u"x.\"d\"" RC_LENGTHS
#define RC_MANAGER_SELECT u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\"," RC_TAIL u"x.\"f\"" RC_LENGTHS
#define RC_PRESALES_SELECT u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\"," RC_TAIL u"x.\"h\"" RC_LENGTHS
// The three shapes of a list finder's text: the whole table, a condition, the reseller's children (each takes the
// select list, the table and the key column, the middle one also the condition).
#define RC_ALL_(select, table, key) u" " select u" FROM \"" table u"\" x where " RC_FILTER(table, key)
// The texts are compared letter by letter, so the case of the keywords counts: here FROM and WHERE
// are upper case, the whole-table shape has FROM and where, and the children's shape has both in
// lower case.
#define RC_WHERE_(select, table, key, condition) \
    u" " select u" FROM \"" table u"\" x WHERE " RC_FILTER(table, key) u" and ( " condition u")"
// The single placeholder takes the key of the reseller, which the child holds in RESELLER1FK.
#define RC_CHILDREN_(select, table, key) \
    u" " select u" from \"" table u"\" x where " RC_FILTER(table, key) u" and ( x.\"RESELLER1FK\"=?)"
// These forwarders let one argument stand for three. RC_LOGISTIC reaches RC_ALL as a single
// argument, is expanded inside __VA_ARGS__ and is then split at its commas into select list, table
// and key for RC_ALL_. Calling RC_ALL_ directly would count one argument and not compile.
#define RC_ALL(...) RC_ALL_(__VA_ARGS__)
#define RC_WHERE(...) RC_WHERE_(__VA_ARGS__)
#define RC_CHILDREN(...) RC_CHILDREN_(__VA_ARGS__)

TEST(KolvaResellerChildrenMetadata, FinderTextsAreTheLiteralsOfTheModel) {
// Select list, table and key column of one entity, in the order the shape macros take them. The
// commas within the select list are inside literals and so do not split it.
#define RC_LOGISTIC RC_LOGISTIC_SELECT, u"kolva_1_0_reseller_logistic_data", u"e"
#define RC_ADDRESS RC_ADDRESS_SELECT, u"kolva_1_0_reseller_address", u"s"
#define RC_STORE RC_STORE_SELECT, u"kolva_1_0_reseller_store_address", u"q"
#define RC_COMMENTS RC_COMMENTS_SELECT, u"kolva_1_0_reseller_comments", u"d"
#define RC_MANAGER RC_MANAGER_SELECT, u"kolva_1_0_reseller_manager_data", u"f"
#define RC_PRESALES RC_PRESALES_SELECT, u"kolva_1_0_reseller_presales_data", u"h"
    // RC_WHERE(RC_LOGISTIC, u"x.\"a\" = ?") thus becomes a blank, select, the columns, the table,
    // the pending filter and finally and ( x."a" = ?). Two texts of the comments depart from the
    // shapes: findByPrimaryKey is written out because it starts with SELECT and no blank, and
    // findBy_BP_NUMBER has an ORDER BY after two blanks.
    const FinderText cases[] = {
        {ZYR_KOLVARESELLER_LOGISTIC_DATA::info(), u"findAll", RC_ALL(RC_LOGISTIC)},
        {ZYR_KOLVARESELLER_LOGISTIC_DATA::info(), u"findByRESLLER_NUM", RC_WHERE(RC_LOGISTIC, u"x.\"a\" = ?")},
        {ZYR_KOLVARESELLER_LOGISTIC_DATA::info(), u"findByResellerNumAndType",
         RC_WHERE(RC_LOGISTIC, u"x.\"a\" = ? AND x.\"d\" = ?")},
        {ZYR_KOLVARESELLER_LOGISTIC_DATA::info(), u"getRESELLERLOGISTICDATAs_for_RESELLER", RC_CHILDREN(RC_LOGISTIC)},
        {ZYR_KOLVARESELLER_ADDRESS::info(), u"findAll", RC_ALL(RC_ADDRESS)},
        {ZYR_KOLVARESELLER_ADDRESS::info(), u"findByBP_NUMBER", RC_WHERE(RC_ADDRESS, u"x.\"a\" = ?")},
        {ZYR_KOLVARESELLER_ADDRESS::info(), u"getRESELLERADDRESSs_for_RESELLER", RC_CHILDREN(RC_ADDRESS)},
        {ZYR_KOLVARESELLER_STORE_ADDRESS::info(), u"findAll", RC_ALL(RC_STORE)},
        {ZYR_KOLVARESELLER_STORE_ADDRESS::info(), u"findByRESLLER_NUM", RC_WHERE(RC_STORE, u"x.\"a\" = ?")},
        {ZYR_KOLVARESELLER_STORE_ADDRESS::info(), u"getRESELLERSTOREADDRESSs_for_RESELLER", RC_CHILDREN(RC_STORE)},
        {ZYR_KOLVARESELLER_COMMENTS::info(), u"findAll", RC_ALL(RC_COMMENTS)},
        {ZYR_KOLVARESELLER_COMMENTS::info(), u"findByPrimaryKey",
         u"SELECT " RC_COMMENTS_SELECT u" FROM \"kolva_1_0_reseller_comments\" x WHERE "
         RC_FILTER(u"kolva_1_0_reseller_comments", u"d") u" and ( x.\"a\" = ? AND x.\"b\" = ?)"},
        {ZYR_KOLVARESELLER_COMMENTS::info(), u"findBy_BP_NUMBER",
         RC_WHERE(RC_COMMENTS, u"x.\"a\" = ?") u"  ORDER BY x.\"b\""},
        {ZYR_KOLVARESELLER_COMMENTS::info(), u"getRESELLERCOMMENTSs_for_RESELLER", RC_CHILDREN(RC_COMMENTS)},
        {ZYR_KOLVARESELLER_MANAGER_DATA::info(), u"findAll", RC_ALL(RC_MANAGER)},
        {ZYR_KOLVARESELLER_MANAGER_DATA::info(), u"findByRESELLER_NUM", RC_WHERE(RC_MANAGER, u"x.\"a\" = ?")},
        {ZYR_KOLVARESELLER_MANAGER_DATA::info(), u"getRESELLERMANAGERDATAs_for_RESELLER", RC_CHILDREN(RC_MANAGER)},
        {ZYR_KOLVARESELLER_PRESALES_DATA::info(), u"findAll", RC_ALL(RC_PRESALES)},
        {ZYR_KOLVARESELLER_PRESALES_DATA::info(), u"findByRESLLER_NUM", RC_WHERE(RC_PRESALES, u"x.\"a\" = ?")},
        {ZYR_KOLVARESELLER_PRESALES_DATA::info(), u"getRESELLERPRESALESDATAs_for_RESELLER",
         RC_CHILDREN(RC_PRESALES)},
    };
#undef RC_LOGISTIC
#undef RC_ADDRESS
#undef RC_STORE
#undef RC_COMMENTS
#undef RC_MANAGER
#undef RC_PRESALES
    expectFinderTexts(cases);

    // Every stated finder of the six is in the table above (findAll aside, which each class has).
    std::size_t stated = 0;
    // Counts the queries of the six classes, so that a finder added to one of them fails the test
    // until its text is put in the table.
    for (const ZYRGeneratedClass* info :
         {&ZYR_KOLVARESELLER_LOGISTIC_DATA::info(), &ZYR_KOLVARESELLER_ADDRESS::info(),
          &ZYR_KOLVARESELLER_STORE_ADDRESS::info(), &ZYR_KOLVARESELLER_COMMENTS::info(),
          &ZYR_KOLVARESELLER_MANAGER_DATA::info(), &ZYR_KOLVARESELLER_PRESALES_DATA::info()})
        stated += info->queries.size();
    // The table has twenty rows, six of them for findAll, which is not among a class's queries.
    // That leaves fourteen: three each for logistic data and comments, two for each of the other
    // four.
    EXPECT_EQ(stated, std::size(cases) - 6);

    // The comments' one single finder takes the number, then the index.
    bool single = false;
    // Single is expected for findByPrimaryKey and refused for the other finders of the comments,
    // which return lists.
    for (const ZYRGeneratedQuery& query : ZYR_KOLVARESELLER_COMMENTS::info().queries) {
        EXPECT_EQ(query.single, query.name == u"findByPrimaryKey") << utf8(query.name);
        if (query.name != u"findByPrimaryKey")
            continue;
        // Without this flag the parameter check would pass unnoticed if the loop did not meet the
        // finder.
        single = true;
        EXPECT_EQ(std::vector<std::u16string_view>(query.parameterTypes.begin(), query.parameterTypes.end()),
                  (std::vector<std::u16string_view>{u"string", u"string"}));
    }
    EXPECT_TRUE(single);
}

// The attributes a replicated child of the reseller adds after its business attributes, with its own ids.
struct ChildIds {
    // The initialisers are positional and eight values share one type, so two swapped ids compile
    // and show up only as a failed comparison. For the logistic data, 5530 is the role, 12189 and
    // 12190 the operation columns, 12214 the foreign key, 12218 the valid flag, 5529 the key,
    // 16127 and 16128 the lengths.
    int32_t role, operation, operationLobs, fk, valid, key, length, lobsLength;
    // The letter after the last business column: the logistic data end at d, so the key is in e.
    std::u16string_view keyColumn;
};

// Takes the business rows by value, appends the shared tail and returns the full list that is
// handed to expectAttributeList.
std::vector<AttributeRow> withChildTail(std::vector<AttributeRow> rows, const ChildIds& ids) {
    // The pieces stand in the order of the attribute list, not in that of the ids: the role comes
    // first although its id is one above that of the key, which stands near the end. The role has
    // no column and so gets nullopt, while the foreign key beside it has one.
    const std::vector<AttributeRow> tail = joinRows({
        {{ids.role, u"RESELLER1", u"RESELLER", u"LONG VARCHAR", std::nullopt, -1, false}},
        replicationRows(),
        operationRows(ids.operation, ids.operationLobs),
        {{ids.fk, u"RESELLER1FK", u"long?", u"decimal(20,0)", u"RESELLER1FK", -1},
         {ids.valid, u"RESELLER1Valid", u"boolean", u"tinyint", u"none", -1},
         {ids.key, u"surrogateKey", u"long", u"decimal(20,0)", ids.keyColumn, -1}},
        counterRows(),
        operationLengthRows(ids.length, ids.lobsLength),
    });
    rows.insert(rows.end(), tail.begin(), tail.end());
    return rows;
}

// An entity's own operations come first and the nine shared ones after them. The list argument is
// the return type of findWithQuery, the one entry of the tail that differs between the entities.
std::vector<OperationRow> withTail(std::vector<OperationRow> own, std::u16string_view list) {
    // A row gives the name, return type, static flag, kind and parameters. The kind is 'o'
    // throughout the tail; 'c', 'u' and 'd' appear with the create, update and delete operations
    // of the comments. The pending operations come in pairs, one for an object and a static one
    // for the class.
    const std::vector<OperationRow> tail = {
        {u"refresh", u"void", false, 'o', {}},
        {u"_pk", u"long?", false, 'o', {}},
        {u"submitPending", u"void", false, 'o', {}},
        {u"cancelPending", u"void", false, 'o', {}},
        {u"submitPendingOperations", u"void", true, 'o', {}},
        {u"cancelPendingOperations", u"void", true, 'o', {}},
        {u"save", u"void", false, 'o', {}},
        {u"findWithQuery", list, true, 'o', {kQuery}},
        {u"getSize", u"int", true, 'o', {kQuery}},
    };
    own.insert(own.end(), tail.begin(), tail.end());
    return own;
}

// What is expected of one child entity, read by both tests below. The views point at string
// literals and so stay valid when the vector is returned by value.
struct Child {
    // A pointer to the accessor and not the class record itself, which keeps the struct copyable
    // into a vector.
    const ZYRGeneratedClass& (*info)();
    // The name in the model; the generated class has ZYR_KOLVA in front of it.
    std::u16string_view name;
    int32_t id;
    std::u16string_view table;
    std::u16string_view list;     // the reseller's list of them
    int32_t listId;               // its attribute id in the reseller
    // The attribute's name varies between the children: RESLLER_NUM, RESELLER_NUM or BP_NUMBER.
    std::u16string_view copy;     // the attribute the reseller's RESLLER_NUM is copied into
    // The complete list, with the tail that withChildTail adds.
    std::vector<AttributeRow> attributes;
    std::vector<OperationRow> operations;
    // Index name and the names of its attributes. The order counts for the indexes and for their
    // attributes.
    std::vector<std::pair<std::u16string_view, std::vector<std::u16string_view>>> indexes;
};

// The parameter of the get..._for_RESELLER finders: it is called surrogateKey but is compared with
// RESELLER1FK, so it is the key of the reseller and not that of the child. It is nullable, as the
// foreign key is.
const std::pair<std::u16string_view, std::u16string_view> kParentKey{u"surrogateKey", u"long?"};
// Shared by the two operations of the comments that send a text, the upsert and the update.
const std::pair<std::u16string_view, std::u16string_view> kText{u"IM_TEXT", u"string"};

// Builds the table afresh on each call. The loops below run over the returned temporary, which the
// range-based for keeps alive until the loop ends.
std::vector<Child> children() {
    // The one index five of the children have; the comments list theirs separately because they
    // have a second one before it.
    const std::vector<std::pair<std::u16string_view, std::vector<std::u16string_view>>> byParent = {
        {u"RESELLER1FK", {u"RESELLER1FK"}}};
    // In each entry the business ids run on without a gap, and the key and the role take the next
    // two: the addresses end at 5382, so their key is 5383 and their role 5384. Text columns are
    // four times as long as the maximum length, as in 241 and varchar(964) for EMAIL.
    return {
        {&ZYR_KOLVARESELLER_LOGISTIC_DATA::info, u"RESELLER_LOGISTIC_DATA", 156, u"kolva_1_0_reseller_logistic_data",
         u"RESELLERLOGISTICDATAs", 773, u"RESLLER_NUM",
         withChildTail({{5525, u"RESLLER_NUM", u"string", u"varchar(40)", u"a", 10},
                        {5526, u"RESLLER_REL", u"string", u"varchar(40)", u"b", 10},
                        {5527, u"NAME", u"string?", u"varchar(160)", u"c", 40},
                        {5528, u"TYPE", u"string?", u"varchar(24)", u"d", 6}},
                       {5530, 12189, 12190, 12214, 12218, 5529, 16127, 16128, u"e"}),
         withTail({{u"findByRESLLER_NUM", u"RESELLER_LOGISTIC_DATA*", true, 'o', {{u"RESLLER_NUM", u"string"}}},
                   {u"findByResellerNumAndType", u"RESELLER_LOGISTIC_DATA*", true, 'o',
                    {{u"RESELLER_NUM", u"string"}, {u"TYPE", u"string"}}},
                   {u"getRESELLERLOGISTICDATAs_for_RESELLER", u"RESELLER_LOGISTIC_DATA*", true, 'o', {kParentKey}}},
                  u"RESELLER_LOGISTIC_DATA*"),
         byParent},
        {&ZYR_KOLVARESELLER_ADDRESS::info, u"RESELLER_ADDRESS", 151, u"kolva_1_0_reseller_address",
         u"RESELLERADDRESSs", 770, u"BP_NUMBER",
         withChildTail({{5366, u"BP_NUMBER", u"string", u"varchar(40)", u"a", 10},
                        {5367, u"ADDRNUMBER", u"string", u"varchar(40)", u"b", 10},
                        {5368, u"STANDARDADDRESS", u"string?", u"varchar(4)", u"c", 1},
                        {5369, u"TEL_NUMBER", u"string?", u"varchar(120)", u"d", 30},
                        {5370, u"CITY", u"string?", u"varchar(160)", u"e", 40},
                        {5371, u"REGION", u"string?", u"varchar(12)", u"f", 3},
                        {5372, u"POSTAL_CODE", u"string?", u"varchar(40)", u"g", 10},
                        {5373, u"STREET", u"string?", u"varchar(240)", u"h", 60},
                        {5374, u"STREET_TYPE", u"string?", u"varchar(8)", u"i", 2},
                        {5375, u"NUMBER", u"string?", u"varchar(40)", u"j", 10},
                        {5376, u"STAIR", u"string?", u"varchar(40)", u"l", 10},
                        {5377, u"FLOOR", u"string?", u"varchar(40)", u"m", 10},
                        {5378, u"PORTAL", u"string?", u"varchar(40)", u"n", 10},
                        {5379, u"COUNTRY", u"string?", u"varchar(12)", u"o", 3},
                        {5380, u"LATITUDE", u"decimal?", u"decimal(28,8)", u"p", -1},
                        {5381, u"LONGITUDE", u"decimal?", u"decimal(28,8)", u"q", -1},
                        {5382, u"REGION_NAME", u"string?", u"varchar(80)", u"r", 20}},
                       {5384, 12051, 12052, 12076, 12080, 5383, 16079, 16080, u"s"}),
         withTail({{u"findByBP_NUMBER", u"RESELLER_ADDRESS*", true, 'o', {{u"BP_NUMBER", u"string"}}},
                   {u"getRESELLERADDRESSs_for_RESELLER", u"RESELLER_ADDRESS*", true, 'o', {kParentKey}}},
                  u"RESELLER_ADDRESS*"),
         byParent},
        {&ZYR_KOLVARESELLER_STORE_ADDRESS::info, u"RESELLER_STORE_ADDRESS", 159, u"kolva_1_0_reseller_store_address",
         u"RESELLERSTOREADDRESSs", 776, u"RESLLER_NUM",
         withChildTail({{5596, u"RESLLER_NUM", u"string", u"varchar(40)", u"a", 10},
                        {5597, u"ADDRNUMBER", u"string", u"varchar(40)", u"b", 10},
                        {5598, u"CITY", u"string?", u"varchar(160)", u"c", 40},
                        {5599, u"REGION", u"string?", u"varchar(12)", u"d", 3},
                        {5600, u"POSTAL_CODE", u"string?", u"varchar(40)", u"e", 10},
                        {5601, u"STREET", u"string?", u"varchar(240)", u"f", 60},
                        {5602, u"STREET_TYPE", u"string?", u"varchar(8)", u"g", 2},
                        {5603, u"NUMBER", u"string?", u"varchar(40)", u"h", 10},
                        {5604, u"STAIR", u"string?", u"varchar(40)", u"i", 10},
                        {5605, u"FLOOR", u"string?", u"varchar(40)", u"j", 10},
                        {5606, u"PORTAL", u"string?", u"varchar(40)", u"l", 10},
                        {5607, u"COUNTRY", u"string?", u"varchar(12)", u"m", 3},
                        {5608, u"LATITUDE", u"decimal?", u"decimal(28,8)", u"n", -1},
                        {5609, u"LONGITUDE", u"decimal?", u"decimal(28,8)", u"o", -1},
                        {5610, u"REGION_NAME", u"string?", u"varchar(80)", u"p", 20}},
                       {5612, 12327, 12328, 12352, 12356, 5611, 16175, 16176, u"q"}),
         withTail({{u"findByRESLLER_NUM", u"RESELLER_STORE_ADDRESS*", true, 'o', {{u"RESLLER_NUM", u"string"}}},
                   {u"getRESELLERSTOREADDRESSs_for_RESELLER", u"RESELLER_STORE_ADDRESS*", true, 'o', {kParentKey}}},
                  u"RESELLER_STORE_ADDRESS*"),
         byParent},
        // The comment deletion is the entity's default delete (the delete flag), not a create: see the entity test.
        {&ZYR_KOLVARESELLER_COMMENTS::info, u"RESELLER_COMMENTS", 152, u"kolva_1_0_reseller_comments",
         u"RESELLERCOMMENTSs", 771, u"BP_NUMBER",
         withChildTail({{5400, u"BP_NUMBER", u"string", u"varchar(40)", u"a", 10},
                        {5401, u"IND", u"string", u"varchar(8)", u"b", 2},
                        {5402, u"TEXT", u"string?", u"varchar(528)", u"c", 132}},
                       {5404, 12097, 12098, 12122, 12126, 5403, 16095, 16096, u"d"}),
         withTail({{u"findByPrimaryKey", u"RESELLER_COMMENTS", true, 'o',
                    {{u"BP_NUMBER", u"string"}, {u"IND", u"string"}}},
                   {u"findBy_BP_NUMBER", u"RESELLER_COMMENTS*", true, 'o', {{u"BP_NUMBER", u"string"}}},
                   {u"DELETE_RESELLER_COMMENT_FROM_CDB", u"void", false, 'd', {}},
                   {u"UPSERT_RESELLER_COMMENT", u"void", false, 'c', {kText}},
                   {u"UPDATE_RESELLER_COMMENT", u"void", false, 'u', {kText}},
                   {u"getRESELLERCOMMENTSs_for_RESELLER", u"RESELLER_COMMENTS*", true, 'o', {kParentKey}}},
                  u"RESELLER_COMMENTS*"),
         {{u"findByPrimaryKeyIndex", {u"BP_NUMBER", u"IND"}}, {u"RESELLER1FK", {u"RESELLER1FK"}}}},
        // Unlike its sisters the manager data declares findAll, as operation 1.
        {&ZYR_KOLVARESELLER_MANAGER_DATA::info, u"RESELLER_MANAGER_DATA", 157, u"kolva_1_0_reseller_manager_data",
         u"RESELLERMANAGERDATAs", 774, u"RESELLER_NUM",
         withChildTail({{5550, u"RESELLER_NUM", u"string", u"varchar(40)", u"a", 10},
                        {5551, u"GC_USERID", u"string", u"varchar(48)", u"b", 12},
                        {5552, u"GC_FNAME", u"string?", u"varchar(160)", u"c", 40},
                        {5553, u"GC_LNAME", u"string?", u"varchar(160)", u"d", 40},
                        {5554, u"IS_FROM_KZ1", u"string?", u"varchar(4)", u"e", 1}},
                       {5556, 12235, 12236, 12260, 12264, 5555, 16143, 16144, u"f"}),
         withTail({{u"findAll", u"RESELLER_MANAGER_DATA*", true, 'o', {}},
                   {u"findByRESELLER_NUM", u"RESELLER_MANAGER_DATA*", true, 'o', {{u"RESELLER_NUM", u"string"}}},
                   {u"getRESELLERMANAGERDATAs_for_RESELLER", u"RESELLER_MANAGER_DATA*", true, 'o', {kParentKey}}},
                  u"RESELLER_MANAGER_DATA*"),
         byParent},
        {&ZYR_KOLVARESELLER_PRESALES_DATA::info, u"RESELLER_PRESALES_DATA", 158, u"kolva_1_0_reseller_presales_data",
         u"RESELLERPRESALESDATAs", 775, u"RESLLER_NUM",
         withChildTail({{5572, u"RESLLER_NUM", u"string", u"varchar(40)", u"a", 10},
                        {5573, u"PRESALES_NUM", u"string", u"varchar(40)", u"b", 10},
                        {5574, u"NAME_FIRST", u"string?", u"varchar(160)", u"c", 40},
                        {5575, u"NAME_LAST", u"string?", u"varchar(160)", u"d", 40},
                        {5576, u"TEL_NUMBER", u"string?", u"varchar(120)", u"e", 30},
                        {5577, u"EMAIL", u"string?", u"varchar(964)", u"f", 241},
                        {5578, u"MOB_NUMBER", u"string?", u"varchar(120)", u"g", 30}},
                       {5580, 12281, 12282, 12306, 12310, 5579, 16159, 16160, u"h"}),
         withTail({{u"findByRESLLER_NUM", u"RESELLER_PRESALES_DATA*", true, 'o', {{u"RESLLER_NUM", u"string"}}},
                   {u"getRESELLERPRESALESDATAs_for_RESELLER", u"RESELLER_PRESALES_DATA*", true, 'o', {kParentKey}}},
                  u"RESELLER_PRESALES_DATA*"),
         byParent},
    };
}

TEST(KolvaResellerChildrenMetadata, RecordsAttributesOperationsAndIndexes) {
    // The name goes into the messages because the same checks run for six entities. A failed
    // ASSERT ends the whole test, so the children after that one are then not checked.
    for (const Child& child : children()) {
        const std::string what = utf8(child.name);
        const auto entity = entityOf(child.info());
        ASSERT_TRUE(entity) << what;
        EXPECT_EQ(entity->id(), child.id) << what;
        EXPECT_EQ(entity->name(), child.name) << what;
        // For example, RESELLER_ADDRESS must belong to the class ZYR_KOLVARESELLER_ADDRESS.
        EXPECT_EQ(entity->klass()->name, u"ZYR_KOLVA" + std::u16string(child.name)) << what;
        EXPECT_EQ(entity->table(), child.table) << what;
        EXPECT_EQ(entity->synchronizationGroup(), u"SyncGrpResellerData") << what;
        // The children may hold pending changes and are not confined to the client, which fits the
        // pending column in their filter and the submit and cancel operations in their list.
        EXPECT_TRUE(entity->allowPending()) << what;
        EXPECT_FALSE(entity->isClientOnly()) << what;
        EXPECT_TRUE(entity->superClassDefined()) << what;
        // The surrogate key alone is the key of the entity. Business attributes such as BP_NUMBER
        // and IND of the comments are not part of it, even though a finder named findByPrimaryKey
        // searches by them.
        ASSERT_EQ(entity->keyList()->size(), 1) << what;
        EXPECT_EQ(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(entity->keyList()->item(0))->name(),
                  u"surrogateKey")
            << what;
        expectAttributeList(entity, child.attributes);
        expectOperations(child.info(), child.operations);

        // Asserted before the loop, which uses i for both lists.
        ASSERT_EQ(entity->indexList()->size(), static_cast<int32_t>(child.indexes.size())) << what;
        for (std::size_t i = 0; i < child.indexes.size(); ++i) {
            const auto index =
                std::dynamic_pointer_cast<ZYRIndexMetaData>(entity->indexList()->item(static_cast<int32_t>(i)));
            EXPECT_EQ(index->name(), child.indexes[i].first) << what << " index " << i;
            // This holds for findByPrimaryKeyIndex too: the index on BP_NUMBER and IND does not
            // itself keep two comments from having the same pair.
            EXPECT_FALSE(index->unique()) << what;
            std::vector<std::u16string_view> members;
            // The names are gathered as strings of their own first, and views are taken once the
            // vector is full. Views taken while it still grew could be left pointing at moved
            // strings, and views of the temporaries from value_or would dangle at once.
            std::vector<std::u16string> names;
            for (int32_t m = 0; m < index->attributes()->size(); ++m)
                names.push_back(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(index->attributes()->item(m))
                                    ->name()
                                    .value_or(u""));
            members.assign(names.begin(), names.end());
            // The views are compared by content, so the order of the attributes within the index
            // is checked as well.
            EXPECT_EQ(members, child.indexes[i].second) << what << " " << utf8(child.indexes[i].first);
        }
        // Finds the flag by its name. That it is in the list at all is settled by
        // expectAttributeList above, since this loop would pass silently without it.
        for (int32_t i = 0; i < entity->attributes()->size(); ++i) {
            const auto a = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(entity->attributes()->item(i));
            if (a->name() == u"RESELLER1Valid") {
                EXPECT_FALSE(a->isPersistent()) << what << ": held in the object only";
            }
        }
    }
}

TEST(KolvaResellerChildrenMetadata, TheResellerRoleAtBothEnds) {
    // The parent is looked up once, and each child is then checked against this same metadata
    // object.
    const auto reseller = entityOf(ZYR_KOLVARESELLER::info());
    ASSERT_TRUE(reseller);
    // The source of the copied number; its id is compared with parentAttributeId in the glue of
    // each child.
    const auto resellerNumber = reseller->getAttribute(u"RESLLER_NUM");
    for (const Child& child : children()) {
        const std::string what = utf8(child.name);
        const auto entity = entityOf(child.info());

        // The child's end: no cascade of its own, the reseller's list as inverse, the foreign key, cascade parent.
        ASSERT_EQ(entity->relationList()->size(), 1) << what;
        // The role must be the sole relation of the child, and the list and the lookup by name
        // must yield the same object, not two equal ones.
        const auto end = std::dynamic_pointer_cast<ZYRRelationshipMetaData>(entity->getRelation(u"RESELLER1"));
        ASSERT_TRUE(end) << what;
        EXPECT_EQ(entity->relationList()->item(0), end) << what;
        EXPECT_FALSE(end->column()) << what << ": the role has no column";
        // Cascade "none" says that the child passes nothing on to the reseller, while
        // isCascadeParent below marks this role as the one through which the child hangs on its
        // parent.
        EXPECT_EQ(end->cascadeString(), u"none") << what;
        EXPECT_FALSE(end->isMany()) << what;
        EXPECT_EQ(end->inverseEntity(), u"RESELLER") << what;
        // The two ends name each other: here the child names the reseller's list, and further down
        // that list names RESELLER1.
        EXPECT_EQ(end->inverseAttribute(), child.list) << what;
        EXPECT_EQ(end->fkAttribute().value_or(u""), u"RESELLER1FK") << what;
        // Compared as pointers: the foreign key of the role must be the very attribute object of
        // the entity.
        EXPECT_EQ(end->foreignKey(), entity->getAttribute(u"RESELLER1FK")) << what;
        EXPECT_TRUE(end->isCascadeParent()) << what;
        EXPECT_EQ(entity->cascadeParent(), end) << what;

        // The class glue of that end: the reseller as parent, its number copied into the child's own attribute.
        ASSERT_EQ(child.info().parents.size(), 1u) << what;
        // The glue refers to attributes by id and not by name, so each id is compared with the
        // metadata. An id that did not match would tie the parent to another attribute of the
        // child.
        const ZYRGeneratedParent& parent = child.info().parents.front();
        EXPECT_EQ(parent.roleId, end->ident()) << what;
        EXPECT_EQ(parent.fkId, entity->getAttribute(u"RESELLER1FK")->ident()) << what;
        EXPECT_EQ(parent.validId, entity->getAttribute(u"RESELLER1Valid")->ident()) << what;
        ASSERT_TRUE(parent.parent) << what;
        // The address is compared because info() returns a reference to the record of the class;
        // the same record means the same class.
        EXPECT_EQ(&parent.parent(), &ZYR_KOLVARESELLER::info()) << what;
        ASSERT_EQ(parent.copies.size(), 1u) << what;
        // For the addresses this is BP_NUMBER with id 5366, which takes the value of the
        // reseller's RESLLER_NUM although the names differ.
        EXPECT_EQ(parent.copies[0].attributeId, entity->getAttribute(std::u16string(child.copy))->ident()) << what;
        EXPECT_EQ(parent.copies[0].parentAttributeId, resellerNumber->ident()) << what;

        // The reseller's end and the glue that loads its list through the child's finder.
        const auto parentEnd = std::dynamic_pointer_cast<ZYRRelationshipMetaData>(reseller->getRelation(std::u16string(child.list)));
        ASSERT_TRUE(parentEnd) << what;
        // The id is the link between the metadata and the glue: the loop below finds the list by
        // the same number, such as 770 for the addresses.
        EXPECT_EQ(parentEnd->ident(), child.listId) << what;
        EXPECT_TRUE(parentEnd->isMany()) << what;
        EXPECT_EQ(parentEnd->inverseEntity(), child.name) << what;
        EXPECT_EQ(parentEnd->inverseAttribute(), u"RESELLER1") << what;
        // Counts the glue entries for this list, since the checks inside the loop run only for an
        // entry that matches.
        int linked = 0;
        for (const ZYRGeneratedChildren& list : ZYR_KOLVARESELLER::info().children) {
            if (list.attributeId != child.listId)
                continue;
            ++linked;
            // The accessor must be set before the next line calls it.
            ASSERT_TRUE(list.child) << what;
            EXPECT_EQ(&list.child(), &child.info()) << what;
            EXPECT_EQ(list.fkAttribute, u"RESELLER1FK") << what;
            // The role at the child's end, the same id that parent.roleId holds above, so both
            // directions of the glue meet in one role.
            EXPECT_EQ(list.childRoleId, end->ident()) << what;
            // Loading the list also sets the reference from the child back to its reseller.
            EXPECT_TRUE(list.backReferenceOnLoad) << what;
            // childFinder is a position in the child's queries, so it is checked against their
            // number before it is used as an index.
            ASSERT_LT(list.childFinder, child.info().queries.size()) << what;
            // The position depends on the order of the queries, so the name is checked: the list
            // RESELLERADDRESSs must lead to getRESELLERADDRESSs_for_RESELLER. A finder inserted
            // before it would shift the position.
            EXPECT_EQ(child.info().queries[list.childFinder].name, u"get" + std::u16string(child.list) + u"_for_RESELLER")
                << what;
        }
        // Zero would mean that the list has no glue to load it, two that it is described twice.
        EXPECT_EQ(linked, 1) << what;
    }
    // One more than the six children of this test; the seventh list is counted here but not
    // examined.
    EXPECT_EQ(ZYR_KOLVARESELLER::info().children.size(), 7u) << "all seven lists of the reseller are generated";
}

#undef RC_FILTER
#undef RC_TAIL
#undef RC_LENGTHS
#undef RC_LOGISTIC_SELECT
#undef RC_ADDRESS_SELECT
#undef RC_STORE_SELECT
#undef RC_COMMENTS_SELECT
#undef RC_MANAGER_SELECT
#undef RC_PRESALES_SELECT
#undef RC_ALL_
#undef RC_WHERE_
#undef RC_CHILDREN_
#undef RC_ALL
#undef RC_WHERE
#undef RC_CHILDREN

}  // namespace
}  // namespace kolva::testing::reseller_children_metadata
