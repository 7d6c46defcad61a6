// The six point-of-sale children of KOLVA (status, requestors, other data, resellers, addresses, origins) as the data
// model shares them with the server: every stored finder text, the attribute lists in order, the indexes in order,
// the keys, the operation lists (none of them lists findAll, though every class answers it), the child end of each
// relationship PDV1 and the point of sale's matching parent end. (Every stored text is also prepared on a real file
// by KolvaFixture.EveryStoredStatementOfThePackagePrepares.)
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "KolvaMetadataSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "packages/kolva/PdvChildrenB.h"
#include "packages/kolva/PointsOfSale.h"

namespace kolva::testing::pdv_children_metadata {
namespace {

using metadata::AttributeRow;
using metadata::entityOf;
using metadata::expectFinderShapes;
using metadata::expectFinderTexts;
using metadata::expectOperations;
using metadata::FinderShape;
using metadata::FinderText;
using metadata::kQuery;
using metadata::OperationRow;
using metadata::utf8;

// The select lists and pending filters, as the texts below spell them out.
#define SIX_SELECT(KEY)                                                                                   \
    u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"PDV1FK\",x.\"" KEY \
    u"\",x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\""
// Keeps a row that is pending, or one whose key has no row in the table's "_os" twin, so a row
// with a waiting twin shows up once. TABLE and KEY must be string literals, because the text is
// joined by literal concatenation: FILTER("kolva_1_0_status", "f") selects x_os."f" from
// "kolva_1_0_status_os" and compares it with x."f".
#define FILTER(TABLE, KEY)                                                                                        \
    u"(((x.\"pending\" = 1 or not exists (select x_os.\"" KEY u"\" from \"" TABLE u"_os\" x_os where x_os.\"" KEY \
    u"\" = x.\"" KEY u"\"))))"

// Status and requestor share this list: both tables have five business columns, "a" to "e", and
// the surrogate key in "f".
#define STATUS_SELECT SIX_SELECT("f")
// The filter's KEY has to be the same letter as the key column of the select list, here "f".
#define STATUS_FILTER FILTER("kolva_1_0_status", "f")
#define REQUESTOR_FILTER FILTER("kolva_1_0_requestor", "f")
// Eleven business columns, "a" to "l" with no "k", which puts the surrogate key in "m".
#define OTHER_SELECT                                                                                             \
    u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\",x.\"l\",x.\"pending\",x.\"_pc\"," \
    u"x.\"_rp\",x.\"_rf\",x.\"PDV1FK\",x.\"m\",x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\","                       \
    u"x.\"cvpOperationLobs_length\""
#define OTHER_FILTER FILTER("kolva_1_0_other_data", "m")
// Resellers and origins share this list: four business columns, "a" to "d", then the replication
// columns, and the surrogate key in "e".
#define FOUR_SELECT                                                                                              \
    u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"PDV1FK\",x.\"e\",x.\"_rc\"," \
    u"x.\"_ds\",x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\""
#define RESELLER_FILTER FILTER("kolva_1_0_pdv_reseller", "e")
// Seventeen business columns, "a" to "r" again without "k", and the surrogate key in "s".
#define ADDRESS_SELECT                                                                                           \
    u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\",x.\"l\",x.\"m\",x.\"n\",x.\"o\"," \
    u"x.\"p\",x.\"q\",x.\"r\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"PDV1FK\",x.\"s\",x.\"_rc\",x.\"_ds\","  \
    u"x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\""
#define ADDRESS_FILTER FILTER("kolva_1_0_pdv_address", "s")
#define ORIGINS_FILTER FILTER("kolva_1_0_origins", "e")

// Pins the finder texts letter by letter, since blanks and the case of the keywords are part of
// what is stored. A change to one of the macros above shifts several rows of the table at once.
TEST(KolvaPdvChildrenMetadata, FinderTextsAreTheLiteralsOfTheModel) {
    // Each text is a select list, a table and the pending filter, and a finder with arguments adds
    // its own condition after "and". The findByPrimaryKey texts start with the word SELECT, while
    // the others start with a blank and go straight to the columns. The "?" marks stand in the
    // order of the finder's arguments, so the origins' primary key binds "a", "b" and "d" in turn.
    const FinderText cases[] = {
        {ZYR_KOLVASTATUS::info(), u"findAll", u" " STATUS_SELECT u" FROM \"kolva_1_0_status\" x where " STATUS_FILTER},
        {ZYR_KOLVASTATUS::info(), u"findByPrimaryKey",
         u"SELECT " STATUS_SELECT u" FROM \"kolva_1_0_status\" x WHERE " STATUS_FILTER u" and ( x.\"a\" = ?)"},
        {ZYR_KOLVASTATUS::info(), u"getSTATUSs_for_PDV",
         u" " STATUS_SELECT u" from \"kolva_1_0_status\" x where " STATUS_FILTER u" and ( x.\"PDV1FK\"=?)"},
        {ZYR_KOLVAREQUESTOR::info(), u"findAll",
         u" " STATUS_SELECT u" FROM \"kolva_1_0_requestor\" x where " REQUESTOR_FILTER},
        {ZYR_KOLVAREQUESTOR::info(), u"findByPrimaryKey",
         u"SELECT " STATUS_SELECT u" FROM \"kolva_1_0_requestor\" x WHERE " REQUESTOR_FILTER u" and ( x.\"a\" = ?)"},
        {ZYR_KOLVAREQUESTOR::info(), u"getREQUESTORs_for_PDV",
         u" " STATUS_SELECT u" from \"kolva_1_0_requestor\" x where " REQUESTOR_FILTER u" and ( x.\"PDV1FK\"=?)"},
        {ZYR_KOLVAOTHER_DATA::info(), u"findAll",
         u" " OTHER_SELECT u" FROM \"kolva_1_0_other_data\" x where " OTHER_FILTER},
        {ZYR_KOLVAOTHER_DATA::info(), u"findByPrimaryKey",
         u"SELECT " OTHER_SELECT u" FROM \"kolva_1_0_other_data\" x WHERE " OTHER_FILTER u" and ( x.\"a\" = ?)"},
        {ZYR_KOLVAOTHER_DATA::info(), u"getOTHERDATA_for_PDV",
         u" " OTHER_SELECT u" from \"kolva_1_0_other_data\" x where " OTHER_FILTER u" and ( x.\"PDV1FK\"=?)"},
        {ZYR_KOLVAPDV_RESELLER::info(), u"findAll",
         u" " FOUR_SELECT u" FROM \"kolva_1_0_pdv_reseller\" x where " RESELLER_FILTER},
        {ZYR_KOLVAPDV_RESELLER::info(), u"getPDVRESELLERs_for_PDV",
         u" " FOUR_SELECT u" from \"kolva_1_0_pdv_reseller\" x where " RESELLER_FILTER u" and ( x.\"PDV1FK\"=?)"},
        // The three address texts differ in the case of FROM / WHERE / from and in the blanks around "=".
        {ZYR_KOLVAPDV_ADDRESS::info(), u"findAll",
         u" " ADDRESS_SELECT u" FROM \"kolva_1_0_pdv_address\" x where " ADDRESS_FILTER},
        {ZYR_KOLVAPDV_ADDRESS::info(), u"findByBP_NUMBER",
         u" " ADDRESS_SELECT u" FROM \"kolva_1_0_pdv_address\" x WHERE " ADDRESS_FILTER u" and ( x.\"a\" = ?)"},
        {ZYR_KOLVAPDV_ADDRESS::info(), u"getPDVADDRESSs_for_PDV",
         u" " ADDRESS_SELECT u" from \"kolva_1_0_pdv_address\" x where " ADDRESS_FILTER u" and ( x.\"PDV1FK\"=?)"},
        {ZYR_KOLVAORIGINS::info(), u"findAll", u" " FOUR_SELECT u" FROM \"kolva_1_0_origins\" x where " ORIGINS_FILTER},
        {ZYR_KOLVAORIGINS::info(), u"findByPDV_KEY",
         u" " FOUR_SELECT u" FROM \"kolva_1_0_origins\" x WHERE " ORIGINS_FILTER u" and ( x.\"a\" = ?)"},
        {ZYR_KOLVAORIGINS::info(), u"findByBP_ID",
         u" " FOUR_SELECT u" FROM \"kolva_1_0_origins\" x WHERE " ORIGINS_FILTER u" and ( x.\"d\" = ?)"},
        {ZYR_KOLVAORIGINS::info(), u"findByPDV_KEY_CLID",
         u" " FOUR_SELECT u" FROM \"kolva_1_0_origins\" x WHERE " ORIGINS_FILTER u" and ( x.\"a\" = ? AND x.\"b\" = ?)"},
        {ZYR_KOLVAORIGINS::info(), u"findByPrimaryKey",
         u"SELECT " FOUR_SELECT u" FROM \"kolva_1_0_origins\" x WHERE " ORIGINS_FILTER
         u" and ( x.\"a\" = ? AND x.\"b\" = ? AND x.\"d\" = ?)"},
        {ZYR_KOLVAORIGINS::info(), u"getORIGINSs_for_PDV",
         u" " FOUR_SELECT u" from \"kolva_1_0_origins\" x where " ORIGINS_FILTER u" and ( x.\"PDV1FK\"=?)"},
    };
    expectFinderTexts(cases);

    // Which finders give one object, and the types they bind.
    const FinderShape queries[] = {
        {ZYR_KOLVASTATUS::info(), u"findByPrimaryKey", true, {u"string"}},
        {ZYR_KOLVASTATUS::info(), u"getSTATUSs_for_PDV", false, {u"long?"}},
        {ZYR_KOLVAOTHER_DATA::info(), u"findByPrimaryKey", true, {u"string"}},
        {ZYR_KOLVAPDV_ADDRESS::info(), u"findByBP_NUMBER", false, {u"string"}},
        {ZYR_KOLVAORIGINS::info(), u"findByPrimaryKey", true, {u"string", u"string", u"string"}},
        {ZYR_KOLVAORIGINS::info(), u"findByPDV_KEY_CLID", false, {u"string", u"string"}},
        {ZYR_KOLVAORIGINS::info(), u"getORIGINSs_for_PDV", false, {u"long?"}},
    };
    // The shapes cover a selection of the finders. The list finders of the point of sale bind
    // "long?", the type of the PDV1FK attribute they compare with. findByPDV_KEY_CLID gives a list
    // although it binds two values, because the origins' primary key needs BP_ID as a third.
    expectFinderShapes(queries);
}

// What the tests expect of one child class. Its views point at string literals, which last as long
// as the program, so a Child can be copied and returned without owning its texts.
struct Child {
    // A pointer to the class's static info(), not a copy of its result, so that the test can
    // compare the address of the object it returns with the one the point of sale refers to.
    const ZYRGeneratedClass& (*info)();
    int32_t id;
    std::u16string_view name;
    std::u16string_view table;
    // Also the middle part of the finder that loads the list: "STATUSs" gives getSTATUSs_for_PDV.
    std::u16string_view role;  // the point of sale's list of these rows
    // The attributes of the class itself, in list order. Those that all six children have in
    // common are added by the test from the ids below.
    std::vector<AttributeRow> business;
    // PDV1, cvpOperation, cvpOperationLobs, PDV1FK, PDV1Valid, surrogateKey, cvpOperationLength, ...LobsLength
    int32_t ids[8];
    // The column of surrogateKey, the next letter in use after the last business column: "f" after
    // "e" for status, "m" after "l" for the other data.
    std::u16string_view keyColumn;
    // Index name and the names of its attributes, both in the expected order. These are attribute
    // names such as PDV_KEY, not column letters such as "a".
    std::vector<std::pair<std::u16string_view, std::vector<std::u16string_view>>> indexes;
};

// Builds the table of expectations anew on each call. The two tests that walk it take the children
// one by one, so a new child is one more entry here, plus its finder texts and operations.
std::vector<Child> children() {
    // Short names for the two text types. In the rows below the column is four times as wide as
    // the attribute's length: a length of 10 is varchar(40), and SMT_ADR with 241 is varchar(964).
    // The last flag is false for "string" and true for "string?". Dates and decimals carry -1 as
    // length and leave the flag out.
    const std::u16string_view s = u"string", n = u"string?";
    // The first entry of the eight ids belongs to PDV1 and the sixth to surrogateKey, and the
    // numbers do not rise in that order: for status PDV1 is 5337 and surrogateKey 5336. Resellers
    // and addresses have no findByPrimaryKeyIndex, in line with the finder texts above, which hold
    // no findByPrimaryKey for them.
    return {
        {&ZYR_KOLVASTATUS::info,
         168,
         u"STATUS",
         u"kolva_1_0_status",
         u"STATUSs",
         {{5331, u"PDV_KEY", s, u"varchar(40)", u"a", 10, false},
          {5332, u"CREATION_DATE", u"date?", u"date", u"b", -1},
          {5333, u"LEAVING_DATE", u"date?", u"date", u"c", -1},
          {5334, u"REASON", n, u"varchar(80)", u"d", 20, true},
          {5335, u"ACTIVATIONSTS", n, u"varchar(80)", u"e", 20, true}},
         {5337, 12005, 12006, 12030, 12034, 5336, 16063, 16064},
         u"f",
         {{u"findByPrimaryKeyIndex", {u"PDV_KEY"}}, {u"PDV1FK", {u"PDV1FK"}}}},
        {&ZYR_KOLVAREQUESTOR::info,
         149,
         u"REQUESTOR",
         u"kolva_1_0_requestor",
         u"REQUESTORs",
         {{5177, u"PDV_KEY", s, u"varchar(40)", u"a", 10, false},
          {5178, u"REQUESTOR_COD", n, u"varchar(40)", u"b", 10, true},
          {5179, u"REQUESTOR_NAME", n, u"varchar(160)", u"c", 40, true},
          {5180, u"REQUESTOR_TAXTYPE", n, u"varchar(16)", u"d", 4, true},
          {5181, u"REQUESTOR_TAXNUM", n, u"varchar(80)", u"e", 20, true}},
         {5183, 11867, 11868, 11892, 11896, 5182, 16015, 16016},
         u"f",
         {{u"findByPrimaryKeyIndex", {u"PDV_KEY"}}, {u"PDV1FK", {u"PDV1FK"}}}},
        {&ZYR_KOLVAOTHER_DATA::info,
         67,
         u"OTHER_DATA",
         u"kolva_1_0_other_data",
         u"OTHERDATA",
         {{4525, u"PDV_KEY", s, u"varchar(40)", u"a", 10, false},
          {4526, u"TEL_NUMBER", n, u"varchar(120)", u"b", 30, true},
          {4527, u"MOB_NUMBER", n, u"varchar(120)", u"c", 30, true},
          {4528, u"SMT_ADR", n, u"varchar(964)", u"d", 241, true},
          {4529, u"URL_WEB", n, u"varchar(528)", u"e", 132, true},
          {4530, u"REST_DAY", n, u"varchar(160)", u"f", 40, true},
          {4531, u"APERTURE_TIME", n, u"varchar(80)", u"g", 20, true},
          {4532, u"APERTURE_COMMENT", n, u"varchar(160)", u"h", 40, true},
          {4533, u"APERTURE_DATE_INI", u"date?", u"date", u"i", -1},
          {4534, u"APERTURE_DATE_FIN", u"date?", u"date", u"j", -1},
          {4535, u"TIPO_TEMPORALIDAD", n, u"varchar(4)", u"l", 1, true}},
         {4537, 11453, 11454, 11478, 11482, 4536, 15871, 15872},
         u"m",
         {{u"findByPrimaryKeyIndex", {u"PDV_KEY"}}, {u"PDV1FK", {u"PDV1FK"}}}},
        {&ZYR_KOLVAPDV_RESELLER::info,
         109,
         u"PDV_RESELLER",
         u"kolva_1_0_pdv_reseller",
         u"PDVRESELLERs",
         {{4947, u"PDV_KEY", s, u"varchar(40)", u"a", 10, false},
          {4948, u"RESELLER_NAME", n, u"varchar(160)", u"b", 40, true},
          {4949, u"RESELLER_COD", s, u"varchar(40)", u"c", 10, false},
          {4950, u"DISTRIB_PREFER", s, u"varchar(4)", u"d", 1, false}},
         {4952, 11683, 11684, 11708, 11712, 4951, 15951, 15952},
         u"e",
         {{u"PDV1FK", {u"PDV1FK"}}}},
        {&ZYR_KOLVAPDV_ADDRESS::info,
         79,
         u"PDV_ADDRESS",
         u"kolva_1_0_pdv_address",
         u"PDVADDRESSs",
         {{4588, u"BP_NUMBER", s, u"varchar(40)", u"a", 10, false},
          {4589, u"ADDRNUMBER", s, u"varchar(40)", u"b", 10, false},
          {4590, u"STANDARDADDRESS", n, u"varchar(4)", u"c", 1, true},
          {4591, u"TEL_NUMBER", n, u"varchar(120)", u"d", 30, true},
          {4592, u"CITY", n, u"varchar(160)", u"e", 40, true},
          {4593, u"REGION", n, u"varchar(12)", u"f", 3, true},
          {4594, u"POSTAL_CODE", n, u"varchar(40)", u"g", 10, true},
          {4595, u"STREET", n, u"varchar(240)", u"h", 60, true},
          {4596, u"STREET_TYPE", n, u"varchar(8)", u"i", 2, true},
          {4597, u"NUMBER", n, u"varchar(40)", u"j", 10, true},
          {4598, u"STAIR", n, u"varchar(40)", u"l", 10, true},
          {4599, u"FLOOR", n, u"varchar(40)", u"m", 10, true},
          {4600, u"PORTAL", n, u"varchar(40)", u"n", 10, true},
          {4601, u"COUNTRY", n, u"varchar(12)", u"o", 3, true},
          {4602, u"LATITUDE", u"decimal?", u"decimal(28,8)", u"p", -1},
          {4603, u"LONGITUDE", u"decimal?", u"decimal(28,8)", u"q", -1},
          {4604, u"REGION_NAME", n, u"varchar(80)", u"r", 20, true}},
         {4606, 11499, 11500, 11524, 11528, 4605, 15887, 15888},
         u"s",
         {{u"PDV1FK", {u"PDV1FK"}}}},
        {&ZYR_KOLVAORIGINS::info,
         66,
         u"ORIGINS",
         u"kolva_1_0_origins",
         u"ORIGINSs",
         {{4477, u"PDV_KEY", s, u"varchar(40)", u"a", 10, false},
          {4478, u"CLID", s, u"varchar(24)", u"b", 6, false},
          {4479, u"DESC", n, u"varchar(160)", u"c", 40, true},
          {4480, u"BP_ID", s, u"varchar(240)", u"d", 60, false}},
         {4482, 11407, 11408, 11432, 11436, 4481, 15855, 15856},
         u"e",
         {{u"findByPrimaryKeyIndex", {u"PDV_KEY", u"CLID", u"BP_ID"}},
          {u"findByPDV_KEY_CLIDIndex", {u"PDV_KEY", u"CLID"}},
          {u"PDV1FK", {u"PDV1FK"}}}},
    };
}

// Checks each child from its own side and then from the side of the point of sale, because the two
// ends name each other and must agree. The ASSERT lines leave the whole test, so after such a
// failure the remaining children are not looked at.
TEST(KolvaPdvChildrenMetadata, RecordsAttributesIndexesKeysAndTheRelationshipToThePointOfSale) {
    for (const Child& child : children()) {
        const auto entity = entityOf(child.info());
        // Added to the messages, since the same checks run for six classes and a bare line number
        // would not tell which one failed.
        const std::string what = utf8(child.name);
        ASSERT_TRUE(entity) << what;
        EXPECT_EQ(entity->id(), child.id) << what;
        EXPECT_EQ(entity->name(), child.name);
        EXPECT_EQ(entity->table(), child.table) << what;
        // All six belong to the one group that the synchronisation test downloads and uploads.
        EXPECT_EQ(entity->synchronizationGroup(), u"SyncGrpPdvData") << what;
        EXPECT_TRUE(entity->allowPending()) << what;
        EXPECT_FALSE(entity->isClientOnly()) << what;
        EXPECT_TRUE(entity->superClassDefined()) << what;

        // A copy, because the child is const and the common attributes are appended to this list.
        std::vector<AttributeRow> rows = child.business;
        // The attributes that follow the business ones in each child, in the model's order. PDV1
        // has no column and PDV1Valid has "none", and neither is in the select lists above. The
        // link to the parent is stored through PDV1FK, which is selected.
        const std::vector<AttributeRow> tail = metadata::joinRows({
            {{child.ids[0], u"PDV1", u"PDV", u"LONG VARCHAR", std::nullopt, -1}},
            metadata::replicationRows(),
            metadata::operationRows(child.ids[1], child.ids[2]),
            {{child.ids[3], u"PDV1FK", u"long?", u"decimal(20,0)", u"PDV1FK", -1},
             {child.ids[4], u"PDV1Valid", u"boolean", u"tinyint", u"none", -1},
             {child.ids[5], u"surrogateKey", u"long", u"decimal(20,0)", child.keyColumn, -1}},
            metadata::counterRows(),
            metadata::operationLengthRows(child.ids[6], child.ids[7]),
        });
        rows.insert(rows.end(), tail.begin(), tail.end());
        // The lengths are settled first, so that the comparison row by row works on lists that
        // match in size.
        ASSERT_EQ(entity->attributes()->size(), static_cast<int32_t>(rows.size())) << what;
        metadata::expectAttributeList(entity, rows);
        // The list and the lookup by name are two ways to the same attributes. The walk above
        // checks the order, and this one checks that each name leads to an attribute, and to the
        // one with the expected id.
        for (const AttributeRow& row : rows) {
            const std::string where = what + "." + utf8(row.name);
            const auto a = entity->getAttribute(row.name);
            ASSERT_TRUE(a) << "the map finds " << where;
            EXPECT_EQ(a->ident(), row.id) << where;
        }

        // The one key is the surrogate key. PDV_KEY is not part of the key list, even where
        // findByPrimaryKey searches by it.
        ASSERT_EQ(entity->keyList()->size(), 1) << what;
        EXPECT_EQ(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(entity->keyList()->item(0))->name(),
                  u"surrogateKey");
        // Asserted before the loop, which reads as many items from the index list as the table
        // expects.
        ASSERT_EQ(entity->indexList()->size(), static_cast<int32_t>(child.indexes.size())) << what;
        for (std::size_t i = 0; i < child.indexes.size(); ++i) {
            const auto index =
                std::dynamic_pointer_cast<ZYRIndexMetaData>(entity->indexList()->item(static_cast<int32_t>(i)));
            EXPECT_EQ(index->name(), child.indexes[i].first) << what << " index " << i;
            // This holds for findByPrimaryKeyIndex as well: the metadata does not promise that a
            // business key occurs once.
            EXPECT_FALSE(index->unique()) << what;
            // Collects the index's attributes by name, in index order. An attribute without a name
            // becomes an empty text, which equals none of the expected names and so fails the
            // comparison.
            std::vector<std::u16string> members;
            for (int32_t m = 0; m < index->attributes()->size(); ++m)
                members.push_back(
                    std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(index->attributes()->item(m))->name().value_or(
                        u""));
            // The expected names are views and the collected ones are strings. Vectors of
            // different element types cannot be compared, so the views are turned into strings
            // first.
            EXPECT_EQ(members, std::vector<std::u16string>(child.indexes[i].second.begin(),
                                                           child.indexes[i].second.end()))
                << what << " " << utf8(child.indexes[i].first);
        }

        // The child end: no cascade of its own, the parent's list as inverse, the foreign key, the cascade parent.
        ASSERT_EQ(entity->relationList()->size(), 1) << what;
        // Found by name here and by position two lines on, where both ways have to give the same
        // object.
        const auto end = std::dynamic_pointer_cast<ZYRRelationshipMetaData>(entity->getRelation(u"PDV1"));
        ASSERT_TRUE(end) << what;
        EXPECT_EQ(entity->relationList()->item(0), end) << what;
        EXPECT_EQ(end->cascadeString(), u"none") << what;
        EXPECT_FALSE(end->isMany()) << what;
        EXPECT_EQ(end->inverseEntity(), u"PDV") << what;
        EXPECT_EQ(end->inverseAttribute(), child.role) << what;
        EXPECT_EQ(end->fkAttribute(), u"PDV1FK") << what;
        // The foreign key has to be the very attribute the entity returns for PDV1FK, not another
        // one with the same name.
        EXPECT_EQ(end->foreignKey(), entity->getAttribute(u"PDV1FK")) << what;
        EXPECT_TRUE(end->isCascadeParent()) << what;
        // The entity's cascade parent is this same relationship object, so the way up from a child
        // leads through PDV1.
        EXPECT_EQ(entity->cascadeParent(), end) << what;

        // The point of sale's end of the same relationship, and the class glue that loads its list.
        const auto pdv = entityOf(ZYR_KOLVAPDV::info());
        // The child's role is the name of the relationship on the point of sale's side, for
        // instance "PDVADDRESSs" for PDV_ADDRESS.
        const auto parentEnd = std::dynamic_pointer_cast<ZYRRelationshipMetaData>(pdv->getRelation(child.role));
        ASSERT_TRUE(parentEnd) << what;
        EXPECT_TRUE(parentEnd->isMany()) << what;
        EXPECT_EQ(parentEnd->inverseEntity(), child.name) << what;
        EXPECT_EQ(parentEnd->inverseAttribute(), u"PDV1") << what;
        // The cascade runs downwards: the point of sale passes these four on to its children,
        // while the child's end above has "none".
        EXPECT_EQ(parentEnd->cascadeString(), u"save,create,update,delete") << what;
        // Counts the list entries of the point of sale that belong to this relationship. The total
        // must be exactly one: 0 would mean that no list is tied to it, 2 that it is tied twice.
        int linked = 0;
        for (const ZYRGeneratedChildren& list : ZYR_KOLVAPDV::info().children) {
            // The entries hold the lists of all relationships, so those with another attribute id
            // are passed over.
            if (list.attributeId != parentEnd->ident())
                continue;
            ++linked;
            // child is a function pointer that is called on the next line, so it must not be null.
            ASSERT_TRUE(list.child) << what;
            // Compares addresses: the list must lead to the same class description that the child
            // itself returns, not to an equal one.
            EXPECT_EQ(&list.child(), &child.info()) << what;
            // childFinder is a position in the child's own queries. It is checked against their
            // number before it is used as a subscript.
            ASSERT_LT(list.childFinder, child.info().queries.size()) << what;
            // Checks that the position still points at the finder for this list. If the queries
            // were put in another order without adjusting childFinder, a different finder would
            // stand there, and the name would show it.
            EXPECT_EQ(child.info().queries[list.childFinder].name,
                      u"get" + std::u16string(child.role) + u"_for_PDV")
                << what;
        }
        EXPECT_EQ(linked, 1) << what;
    }
}

// Appends the nine operations that the six classes share to a class's own and returns the whole
// list: three of status and these nine make twelve. The parameter own is taken by value, so the
// caller's list stays as it was. The parameter list is the result type of findWithQuery, such as
// "STATUS*".
std::vector<OperationRow> withTemplate(std::vector<OperationRow> own, std::u16string_view list) {
    // The flag after the result type is false for submitPending, which is called on an object, and
    // true for the finders, which are called on the class. The letter is 'c' for the LOAD_
    // operations, 'u' for the UPDATE_ ones and 'o' for the rest.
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

// The order counts: a class's own operations come first and the shared ones after them. A result
// type with "*" is a list, one without it a single object.
TEST(KolvaPdvChildrenMetadata, OperationsInIdOrderWithoutFindAll) {
    const std::pair<std::u16string_view, std::u16string_view> key{u"PDV_KEY", u"string"};
    // The argument of the list finders is called surrogateKey, after the point of sale's key that
    // is passed in, although the finder text compares it with the child's PDV1FK.
    const std::pair<std::u16string_view, std::u16string_view> parent{u"surrogateKey", u"long?"};
    expectOperations(ZYR_KOLVASTATUS::info(),
                     withTemplate({{u"findByPrimaryKey", u"STATUS", true, 'o', {key}},
                                   {u"LOAD_PDV_STATUS", u"void", false, 'c', {}},
                                   {u"getSTATUSs_for_PDV", u"STATUS*", true, 'o', {parent}}},
                                  u"STATUS*"));
    expectOperations(ZYR_KOLVAREQUESTOR::info(),
                     withTemplate({{u"findByPrimaryKey", u"REQUESTOR", true, 'o', {key}},
                                   {u"LOAD_PDV_REQUESTOR", u"void", false, 'c', {}},
                                   {u"getREQUESTORs_for_PDV", u"REQUESTOR*", true, 'o', {parent}}},
                                  u"REQUESTOR*"));
    // One of the two children with an UPDATE_ operation besides its LOAD_ one. The resellers are
    // the other.
    expectOperations(ZYR_KOLVAOTHER_DATA::info(),
                     withTemplate({{u"findByPrimaryKey", u"OTHER_DATA", true, 'o', {key}},
                                   {u"LOAD_PDV_OTHER_DATA", u"void", false, 'c', {}},
                                   {u"UPDATE_PDV_OTHER_DATA", u"void", false, 'u', {}},
                                   {u"getOTHERDATA_for_PDV", u"OTHER_DATA*", true, 'o', {parent}}},
                                  u"OTHER_DATA*"));
    // There is no findByPrimaryKey here, so the class's own finder in this list is the one that
    // goes through the point of sale.
    expectOperations(ZYR_KOLVAPDV_RESELLER::info(),
                     withTemplate({{u"LOAD_PDV_RESELLERS", u"void", false, 'c', {}},
                                   {u"UPDATE_RESELLER_PREF", u"void", false, 'u', {}},
                                   {u"getPDVRESELLERs_for_PDV", u"PDV_RESELLER*", true, 'o', {parent}}},
                                  u"PDV_RESELLER*"));
    // The key of the point of sale is called BP_NUMBER in this class, and the finder gives a list,
    // since several addresses may carry the same number.
    expectOperations(ZYR_KOLVAPDV_ADDRESS::info(),
                     withTemplate({{u"findByBP_NUMBER", u"PDV_ADDRESS*", true, 'o', {{u"BP_NUMBER", u"string"}}},
                                   {u"LOAD_PDV_ADDRESS", u"void", false, 'c', {}},
                                   {u"getPDVADDRESSs_for_PDV", u"PDV_ADDRESS*", true, 'o', {parent}}},
                                  u"PDV_ADDRESS*"));
    const std::pair<std::u16string_view, std::u16string_view> clid{u"CLID", u"string"};
    const std::pair<std::u16string_view, std::u16string_view> bp{u"BP_ID", u"string"};
    // The arguments stand in the order of the "?" marks in the finder texts: key for "a", clid for
    // "b", bp for "d". In this list findByPrimaryKey comes before findByPDV_KEY_CLID, the other
    // way round than in the table of texts.
    expectOperations(ZYR_KOLVAORIGINS::info(),
                     withTemplate({{u"findByPDV_KEY", u"ORIGINS*", true, 'o', {key}},
                                   {u"findByBP_ID", u"ORIGINS*", true, 'o', {bp}},
                                   {u"findByPrimaryKey", u"ORIGINS", true, 'o', {key, clid, bp}},
                                   {u"findByPDV_KEY_CLID", u"ORIGINS*", true, 'o', {key, clid}},
                                   {u"LOAD_PDV_ORIGINS", u"void", false, 'c', {}},
                                   {u"getORIGINSs_for_PDV", u"ORIGINS*", true, 'o', {parent}}},
                                  u"ORIGINS*"));
    // The classes answer findAll, but their metadata does not list it.
    for (const Child& child : children()) {
        // Looks for the name on its own, so that a findAll that slips into the metadata is
        // reported as such, whatever the comparisons above say.
        const auto operations = entityOf(child.info())->operations();
        for (int32_t i = 0; i < operations->size(); ++i)
            EXPECT_NE(std::dynamic_pointer_cast<ZYROperationMetaData>(operations->item(i))->name(), u"findAll")
                << utf8(child.name);
    }
}

}  // namespace
}  // namespace kolva::testing::pdv_children_metadata

// The test files compile in batches: the texts' macros end here.
#undef SIX_SELECT
#undef FILTER
#undef STATUS_SELECT
#undef STATUS_FILTER
#undef REQUESTOR_FILTER
#undef OTHER_SELECT
#undef OTHER_FILTER
#undef FOUR_SELECT
#undef RESELLER_FILTER
#undef ADDRESS_SELECT
#undef ADDRESS_FILTER
#undef ORIGINS_FILTER
