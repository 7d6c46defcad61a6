// The point of sale's segmentation and multi-line segmentation as the data model shares them with the server: every
// stored finder text (the attribute finders say "FROM"/"WHERE", the parent-key finders "from"/"where"), the
// attribute lists in order, the two indexes in order, the operation lists in id order with the kind each operation
// states (the segmentation lists no "findAll", the multi-line one does), and both ends of each relationship PDV1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KolvaMetadataSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "packages/kolva/PointsOfSale.h"
#include "packages/kolva/Segmentation.h"

namespace kolva::testing::segmentation_metadata {
namespace {

using metadata::AttributeRow;
using metadata::counterRows;
using metadata::entityOf;
using metadata::expectAttributeList;
using metadata::expectFinderShapes;
using metadata::expectFinderTexts;
using metadata::expectOperations;
using metadata::FinderShape;
using metadata::FinderText;
using metadata::joinRows;
using metadata::kQuery;
using metadata::operationLengthRows;
using metadata::OperationRow;
using metadata::operationRows;
using metadata::replicationRows;
using metadata::utf8;

using Segmentation = ZYR_KOLVASEGMENTATION;
using Multiline = ZYR_KOLVASEGMENTATION_MULTILINE;

// Column list shared by the finder texts of the single-line segmentation. It has no space at
// either end, so the literals around it must supply them. The surrogate key's column "j" comes
// after "PDV1FK", not first, and the order matters because the whole text is given as one expected
// string.
#define SEG_SELECT                                                                                                 \
    u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"pending\",x.\"_pc\",x.\"_rp\"," \
    u"x.\"_rf\",x.\"PDV1FK\",x.\"j\",x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\""
// Lets a row through when it is pending or when the "_os" table holds no row with the same "j". A
// row with pending 0 and j 7 is dropped if "_os" has a 7, while a row with pending 1 and j 7
// stays. The outer parentheses matter: finders append "and ( ... )", and since AND binds tighter
// than OR, pending rows of every key would match without them.
#define SEG_FILTER                                                                                              \
    u"(((x.\"pending\" = 1 or not exists (select x_os.\"j\" from \"kolva_1_0_segmentation_os\" x_os where " \
    u"x_os.\"j\" = x.\"j\"))))"
// The multi-line table has three business columns, so its surrogate key is "d" here, where the
// other table has "j". The letters belong to one table each: "d" in SEG_SELECT is a business
// column, so the two lists can't be swapped or merged.
#define ML_SELECT                                                                                               \
    u"x.\"a\",x.\"b\",x.\"c\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"PDV1FK\",x.\"d\",x.\"_rc\",x.\"_ds\"," \
    u"x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\""
// Same rule as SEG_FILTER, but the correlation runs over "d" and the multi-line "_os" table.
// Column and table name must change together.
#define ML_FILTER                                                                                                         \
    u"(((x.\"pending\" = 1 or not exists (select x_os.\"d\" from \"kolva_1_0_segmentation_multiline_os\" x_os where " \
    u"x_os.\"d\" = x.\"d\"))))"

TEST(KolvaSegmentationMetadata, FinderTextsAreTheLiteralsOfTheModel) {
    // Adjacent u"" literals join at compile time into one text per finder. Only the two
    // findByPrimaryKey texts begin with "SELECT "; the others begin with a space and go straight
    // to the columns. Keyword case and spacing are part of the expectation too: the attribute
    // finders end in "= ?", the parent-key finders in "=?", and findAll mixes "FROM" with "where".
    const FinderText cases[] = {
        {Segmentation::info(), u"findAll", u" " SEG_SELECT u" FROM \"kolva_1_0_segmentation\" x where " SEG_FILTER},
        {Segmentation::info(), u"findByPrimaryKey",
         u"SELECT " SEG_SELECT u" FROM \"kolva_1_0_segmentation\" x WHERE " SEG_FILTER u" and ( x.\"a\" = ?)"},
        {Segmentation::info(), u"getSEGMENTATIONs_for_PDV",
         u" " SEG_SELECT u" from \"kolva_1_0_segmentation\" x where " SEG_FILTER u" and ( x.\"PDV1FK\"=?)"},
        {Multiline::info(), u"findAll",
         u" " ML_SELECT u" FROM \"kolva_1_0_segmentation_multiline\" x where " ML_FILTER},
        {Multiline::info(), u"findByPDV_KEY",
         u" " ML_SELECT u" FROM \"kolva_1_0_segmentation_multiline\" x WHERE " ML_FILTER u" and ( x.\"a\" = ?)"},
        {Multiline::info(), u"findByATTRIB_NAME",
         u" " ML_SELECT u" FROM \"kolva_1_0_segmentation_multiline\" x WHERE " ML_FILTER u" and ( x.\"b\" = ?)"},
        {Multiline::info(), u"findByATTRIB_VALUE",
         u" " ML_SELECT u" FROM \"kolva_1_0_segmentation_multiline\" x WHERE " ML_FILTER u" and ( x.\"c\" = ?)"},
        {Multiline::info(), u"findByPrimaryKey",
         u"SELECT " ML_SELECT u" FROM \"kolva_1_0_segmentation_multiline\" x WHERE " ML_FILTER
         u" and ( x.\"a\" = ? AND x.\"b\" = ? AND x.\"c\" = ?)"},
        {Multiline::info(), u"getSEGMENTATIONMULTILINEs_for_PDV",
         u" " ML_SELECT u" from \"kolva_1_0_segmentation_multiline\" x where " ML_FILTER u" and ( x.\"PDV1FK\"=?)"},
    };
    expectFinderTexts(cases);

    // The flag is true just for findByPrimaryKey, the finder whose operation record further down
    // returns one entity and not a list. The types follow the placeholders in order: the
    // multi-line primary key has three "?" and so three strings. The parent finders take "long?",
    // the type of the nullable PDV1FK attribute.
    const FinderShape queries[] = {
        {Segmentation::info(), u"findByPrimaryKey", true, {u"string"}},
        {Segmentation::info(), u"getSEGMENTATIONs_for_PDV", false, {u"long?"}},
        {Multiline::info(), u"findByPDV_KEY", false, {u"string"}},
        {Multiline::info(), u"findByATTRIB_VALUE", false, {u"string"}},
        {Multiline::info(), u"findByPrimaryKey", true, {u"string", u"string", u"string"}},
        {Multiline::info(), u"getSEGMENTATIONMULTILINEs_for_PDV", false, {u"long?"}},
    };
    expectFinderShapes(queries);
}

// The system and link attributes behind the business ones, with the ids of the entity.
std::vector<AttributeRow> withTail(std::vector<AttributeRow> rows, int32_t role, int32_t operation, int32_t lobs,
                                   int32_t fk, int32_t valid, int32_t key, std::u16string_view keyColumn,
                                   int32_t operationLength, int32_t lobsLength) {
    // The rows stand in the order expected of the attribute list, which isn't id order: for
    // Segmentation the key, 5221, comes well after the link PDV1, 5222. The id parameters are all
    // int32_t, so two swapped arguments at a call still compile and show up only as a failed
    // comparison.
    const std::vector<AttributeRow> tail = joinRows({
        {{role, u"PDV1", u"PDV", u"LONG VARCHAR", std::nullopt, -1, false}},
        replicationRows(),
        operationRows(operation, lobs),
        {{fk, u"PDV1FK", u"long?", u"decimal(20,0)", u"PDV1FK", -1, true},
         {valid, u"PDV1Valid", u"boolean", u"tinyint", u"none", -1, false},
         {key, u"surrogateKey", u"long", u"decimal(20,0)", keyColumn, -1, false, u"", u"null", u"", 1, true}},
        counterRows(),
        operationLengthRows(operationLength, lobsLength),
    });
    // The business rows come first and the tail follows. The parameter is taken by value, so the
    // caller's list stays untouched.
    rows.insert(rows.end(), tail.begin(), tail.end());
    return rows;
}

// First compares the full attribute lists, then runs one set of checks over both child entities
// for key, indexes and the two ends of the link to PDV.
TEST(KolvaSegmentationMetadata, AttributesIndexesKeysAndBothEndsOfThePointOfSaleLink) {
    const std::u16string_view s = u"string";
    // In the business rows the varchar width is four times the number behind the column letter: 10
    // goes with varchar(40), 30 with varchar(120). STSSERTAN is the one optional business
    // attribute, so its type is "string?" and its last flag is true.
    expectAttributeList(Segmentation::info(),
                        withTail({{5212, u"PDV_KEY", s, u"varchar(40)", u"a", 10, false},
                                  {5213, u"STSSERTAN", u"string?", u"varchar(120)", u"b", 30, true},
                                  {5214, u"ZGC_SGNIVELIMG", s, u"varchar(120)", u"c", 30, false},
                                  {5215, u"ZGC_TIPOESTAB", s, u"varchar(120)", u"d", 30, false},
                                  {5216, u"ZGC_OPB", s, u"varchar(120)", u"e", 30, false},
                                  {5217, u"ZGC_ZONA", s, u"varchar(120)", u"f", 30, false},
                                  {5218, u"ZGC_PUBLICO", s, u"varchar(120)", u"g", 30, false},
                                  {5219, u"ZGC_SUBCANAL", s, u"varchar(120)", u"h", 30, false},
                                  {5220, u"ZGC_TIPO_TEMATICO", s, u"varchar(120)", u"i", 30, false}},
                                 5222, 11913, 11914, 11938, 11942, 5221, u"j", 16031, 16032));
    // Three business attributes take columns "a" to "c", which makes "d" the key column passed to
    // withTail.
    expectAttributeList(Multiline::info(),
                        withTail({{5269, u"PDV_KEY", s, u"varchar(40)", u"a", 10, false},
                                  {5270, u"ATTRIB_NAME", s, u"varchar(120)", u"b", 30, false},
                                  {5271, u"ATTRIB_VALUE", s, u"varchar(120)", u"c", 30, false}},
                                 5273, 11959, 11960, 11984, 11988, 5272, u"d", 16047, 16048));

    // What differs between the two children. The info function is kept as a pointer, so the loop
    // can both call it and compare the address of the class it returns.
    struct Child {
        const ZYRGeneratedClass& (*info)();
        int32_t id;
        std::u16string_view name;
        std::u16string_view table;
        std::u16string_view role;
        std::vector<std::u16string_view> business;
    };
    // The role text serves three checks: the inverse attribute at the child's end, the relation
    // looked up on PDV, and the middle of the child finder's name.
    const Child children[] = {
        {&Segmentation::info, 164, u"SEGMENTATION", u"kolva_1_0_segmentation", u"SEGMENTATIONs", {u"PDV_KEY"}},
        {&Multiline::info, 165, u"SEGMENTATION_MULTILINE", u"kolva_1_0_segmentation_multiline",
         u"SEGMENTATIONMULTILINEs", {u"PDV_KEY", u"ATTRIB_NAME", u"ATTRIB_VALUE"}},
    };
    for (const Child& child : children) {
        const std::string what = utf8(child.name);
        const auto entity = entityOf(child.info());
        // ASSERT leaves the whole test, so a failure for the first child also skips the second. It
        // is used where later lines would dereference or index the result; EXPECT lets the
        // remaining checks go on.
        ASSERT_TRUE(entity) << what;
        EXPECT_EQ(entity->id(), child.id) << what;
        EXPECT_EQ(entity->name(), child.name);
        EXPECT_EQ(entity->table(), child.table) << what;
        EXPECT_EQ(entity->synchronizationGroup(), u"SyncGrpPdvData") << what;
        EXPECT_TRUE(entity->allowPending()) << what;
        EXPECT_FALSE(entity->isClientOnly()) << what;
        EXPECT_TRUE(entity->superClassDefined()) << what;
        // The entity's key is the surrogate key alone, although findByPrimaryKey filters on the
        // business columns. Those appear in the first index below instead.
        ASSERT_EQ(entity->keyList()->size(), 1) << what;
        EXPECT_EQ(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(entity->keyList()->item(0))->name(),
                  u"surrogateKey");

        // "findByPrimaryKeyIndex" over the business key, then "PDV1FK"; neither unique.
        const std::vector<std::pair<std::u16string_view, std::vector<std::u16string_view>>> indexes = {
            {u"findByPrimaryKeyIndex", child.business}, {u"PDV1FK", {u"PDV1FK"}}};
        ASSERT_EQ(entity->indexList()->size(), 2) << what;
        for (std::size_t i = 0; i < indexes.size(); ++i) {
            const auto index =
                std::dynamic_pointer_cast<ZYRIndexMetaData>(entity->indexList()->item(static_cast<int32_t>(i)));
            EXPECT_EQ(index->name(), indexes[i].first) << what;
            EXPECT_FALSE(index->unique()) << what;
            // Names are collected in index order and compared as a sequence. For the multi-line
            // entity, PDV_KEY, ATTRIB_VALUE, ATTRIB_NAME would fail even though the set of names
            // is the same.
            std::vector<std::u16string> members;
            for (int32_t m = 0; m < index->attributes()->size(); ++m)
                members.push_back(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(index->attributes()->item(m))
                                      ->name()
                                      .value_or(u""));
            EXPECT_EQ(members, std::vector<std::u16string>(indexes[i].second.begin(), indexes[i].second.end()))
                << what << " " << utf8(indexes[i].first);
        }

        // The child end: cascade "none", the parent's list as inverse, the foreign key, the cascade parent.
        ASSERT_EQ(entity->relationList()->size(), 1) << what;
        // The cast yields null if the relation is missing or of another type, and the next line
        // stops the test before it is used.
        const auto end = std::dynamic_pointer_cast<ZYRRelationshipMetaData>(entity->getRelation(u"PDV1"));
        ASSERT_TRUE(end) << what;
        // Compares pointers, not contents: the list and the lookup by name must give the same
        // relationship object.
        EXPECT_EQ(entity->relationList()->item(0), end) << what;
        EXPECT_EQ(end->cascadeString(), u"none") << what;
        EXPECT_FALSE(end->isMany()) << what;
        EXPECT_EQ(end->inverseEntity(), u"PDV") << what;
        EXPECT_EQ(end->inverseAttribute(), child.role) << what;
        EXPECT_EQ(end->fkAttribute(), u"PDV1FK") << what;
        // The name checked above must also resolve to the very attribute the entity returns for
        // it.
        EXPECT_EQ(end->foreignKey(), entity->getAttribute(u"PDV1FK")) << what;
        EXPECT_TRUE(end->isCascadeParent()) << what;
        EXPECT_EQ(entity->cascadeParent(), end) << what;

        // The point of sale's end, and the glue that loads its list with the child finder.
        const auto pdv = entityOf(ZYR_KOLVAPDV::info());
        const auto parentEnd = std::dynamic_pointer_cast<ZYRRelationshipMetaData>(pdv->getRelation(child.role));
        ASSERT_TRUE(parentEnd) << what;
        EXPECT_TRUE(parentEnd->isMany()) << what;
        EXPECT_EQ(parentEnd->inverseEntity(), child.name) << what;
        EXPECT_EQ(parentEnd->inverseAttribute(), u"PDV1") << what;
        EXPECT_EQ(parentEnd->cascadeString(), u"save,create,update,delete") << what;
        // Counts the PDV child entries that carry this relation's id. The checks inside the loop
        // run only on a match, so without the count a missing entry would pass unnoticed.
        int linked = 0;
        for (const ZYRGeneratedChildren& list : ZYR_KOLVAPDV::info().children) {
            if (list.attributeId != parentEnd->ident())
                continue;
            ++linked;
            ASSERT_TRUE(list.child) << what;
            // Address comparison: the entry must lead to the same generated class object, not to
            // an equal copy.
            EXPECT_EQ(&list.child(), &child.info()) << what;
            // childFinder is a position in the child's query list, so the range is checked before
            // it is used as an index. Reordering the queries without updating it would make the
            // name check below fail.
            ASSERT_LT(list.childFinder, child.info().queries.size()) << what;
            // For the role "SEGMENTATIONs" the expected name is "getSEGMENTATIONs_for_PDV".
            EXPECT_EQ(child.info().queries[list.childFinder].name, u"get" + std::u16string(child.role) + u"_for_PDV")
                << what;
        }
        // Exactly one: 0 means no entry is tied to the list, 2 means it is tied twice.
        EXPECT_EQ(linked, 1) << what;
    }
}

// Appends the nine operations both entities share to the entity's own. Only the return type of
// findWithQuery varies, which is why the list type is a parameter.
std::vector<OperationRow> withTemplate(std::vector<OperationRow> own, std::u16string_view list) {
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

// Own operations precede the shared ones, giving 4 + 9 = 13 for Segmentation and 9 + 9 = 18 for
// the multi-line entity. Finders and shared operations state 'o'. The LOAD operations state 'c',
// just like CREATE, while UPDATE states 'u' and DELETE 'd'.
TEST(KolvaSegmentationMetadata, OperationsInIdOrderWithTheirKinds) {
    const std::pair<std::u16string_view, std::u16string_view> key{u"PDV_KEY", u"string"};
    const std::pair<std::u16string_view, std::u16string_view> name{u"ATTRIB_NAME", u"string"};
    const std::pair<std::u16string_view, std::u16string_view> value{u"ATTRIB_VALUE", u"string"};
    // Named after the parent's key but typed "long?", like the PDV1FK attribute it is matched
    // against, and not "long" like surrogateKey itself.
    const std::pair<std::u16string_view, std::u16string_view> parent{u"surrogateKey", u"long?"};
    // No "findAll" record here, though the class answers findAll.
    expectOperations(Segmentation::info(),
                     withTemplate({{u"findByPrimaryKey", u"SEGMENTATION", true, 'o', {key}},
                                   {u"UPDATE_PDV_SEGMENTATION", u"void", false, 'u', {}},
                                   {u"LOAD_PDV_SEGMENTATION", u"void", false, 'c', {}},
                                   {u"getSEGMENTATIONs_for_PDV", u"SEGMENTATION*", true, 'o', {parent}}},
                                  u"SEGMENTATION*"));
    // The primary-key finder takes key, name and value in the order of the three placeholders in
    // its text. CREATE, DELETE and LOAD list no parameters.
    expectOperations(Multiline::info(),
                     withTemplate({{u"findAll", u"SEGMENTATION_MULTILINE*", true, 'o', {}},
                                   {u"findByPDV_KEY", u"SEGMENTATION_MULTILINE*", true, 'o', {key}},
                                   {u"findByATTRIB_NAME", u"SEGMENTATION_MULTILINE*", true, 'o', {name}},
                                   {u"findByATTRIB_VALUE", u"SEGMENTATION_MULTILINE*", true, 'o', {value}},
                                   {u"findByPrimaryKey", u"SEGMENTATION_MULTILINE", true, 'o', {key, name, value}},
                                   {u"DELETE_PDV_SEGM_MULTILINE", u"void", false, 'd', {}},
                                   {u"CREATE_PDV_SEGM_MULTILINE", u"void", false, 'c', {}},
                                   {u"LOAD_PDV_SEGM_MULTILINE", u"void", false, 'c', {}},
                                   {u"getSEGMENTATIONMULTILINEs_for_PDV", u"SEGMENTATION_MULTILINE*", true, 'o',
                                    {parent}}},
                                  u"SEGMENTATION_MULTILINE*"));
}

}  // namespace
}  // namespace kolva::testing::segmentation_metadata

// The test files compile in batches: the texts' macros end here.
#undef SEG_SELECT
#undef SEG_FILTER
#undef ML_SELECT
#undef ML_FILTER
