// The point-of-sale head, head extension, contact persons, comments, employees and second-edition other data as
// the data model shares them with the server: the stored finder texts, the entity records with their keys and
// indexes, the attribute and operation lists in order, both ends of the PDV1 relationships, the synchronisation
// parameters of the two heads and the subscription glue of the three roots. (Every stored text is also prepared
// on a real file by KolvaFixture.EveryStoredStatementOfThePackagePrepares.)
#include <gtest/gtest.h>

#include "KolvaMetadataSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "packages/kolva/Employees.h"
#include "packages/kolva/OtherDataVoq.h"
#include "packages/kolva/PdvContactsComments.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/PointsOfSale.h"

namespace kolva::testing::pdvhead_metadata {
namespace {

using metadata::AttributeRow;
using metadata::entityOf;
using metadata::expectAttributeList;
using metadata::expectFinderShapes;
using metadata::expectFinderTexts;
using metadata::expectOperations;
using metadata::FinderShape;
using metadata::FinderText;
using metadata::kQuery;
using metadata::utf8;

// Starts at the first column and ends with the alias x and a blank, so each finder puts its own
// blank or "SELECT " in front and can continue straight with where or WHERE. The letters go from j
// to l without a k. The key column n stands after _rf and before _rc, not after m, which is also
// where systemRows places surrogateKey.
#define HEAD_SELECT                                                                                                \
    u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\",x.\"l\",x.\"m\",x.\"pending\"," \
    u"x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"n\",x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\" " \
    u"FROM \"kolva_1_0_pdv_head\" x "
// A row passes when its pending is 1, or when the _os table holds no row with the same n. With n =
// 7 and pending = 0, the row disappears as soon as kolva_1_0_pdv_head_os has a row with n = 7;
// with pending = 1 it stays. The outer parentheses close the or, so a finder can append " and (
// ... )" and have it apply to both alternatives.
#define HEAD_FILTER                                                                                       \
    u"(((x.\"pending\" = 1 or not exists (select x_os.\"n\" from \"kolva_1_0_pdv_head_os\" x_os where " \
    u"x_os.\"n\" = x.\"n\"))))"
// Unlike HEAD_SELECT this one brings its own leading blank, so the finders use it bare. The
// extension has one business column more than the head, USERID, which pushes the key from n to o;
// here n is an ordinary text column.
#define EXT_SELECT                                                                                                 \
    u" x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\",x.\"l\",x.\"m\",x.\"n\","     \
    u"x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"o\",x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\","            \
    u"x.\"cvpOperationLobs_length\" FROM \"kolva_1_0_pdv_head_ext\" x "
// The same pending test as the head's, but matched on o, the extension's key column. Matching on n
// would compare CLASIFIC_TXT instead of the key.
#define EXT_FILTER                                                                                            \
    u"(((x.\"pending\" = 1 or not exists (select x_os.\"o\" from \"kolva_1_0_pdv_head_ext_os\" x_os where " \
    u"x_os.\"o\" = x.\"o\"))))"
// Stops after the last column without a FROM, because the contact person texts differ there: the
// finders write FROM and getCONTACTPERSONs_for_PDV writes from. The foreign key PDV1FK is selected
// just before the key i. PDV1 and PDV1Valid are attributes of the entity too, but have no column
// in this list.
#define CP_SELECT                                                                                               \
    u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\"," \
    u"x.\"PDV1FK\",x.\"i\",x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\""
// Here the key compared with the _os table is i, the column of the contact person's surrogateKey,
// not the business pair a and h that findByPrimaryKey searches by.
#define CP_FILTER                                                                                                    \
    u"(((x.\"pending\" = 1 or not exists (select x_os.\"i\" from \"kolva_1_0_pdv_contact_person_os\" x_os where " \
    u"x_os.\"i\" = x.\"i\"))))"
// Carries a blank at both ends but no FROM, since getPDVCOMMENTs_for_PDV spells from in lower case
// and the other two comment finders in upper case.
#define COMMENT_SELECT                                                                                       \
    u" x.\"a\",x.\"b\",x.\"c\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"PDV1FK\",x.\"d\",x.\"_rc\",x.\"_ds\"," \
    u"x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\" "
// The comment's key column is d, so the _os lookup matches on d. The literal is split in the
// middle of the comparison; the halves join into one text, with the blank before the equals sign
// coming from the end of the first half.
#define COMMENT_FILTER                                                                                             \
    u"(((x.\"pending\" = 1 or not exists (select x_os.\"d\" from \"kolva_1_0_pdv_comment_os\" x_os where x_os.\"d\" " \
    u"= x.\"d\"))))"
// Shared by the employees and the other data, which both have exactly the columns a to g with g as
// surrogateKey. Neither is replicated, so there are no pending or operation columns to select and
// their finders carry no pending filter. A column added to one of the two tables means this macro
// has to be split.
#define SEVEN_SELECT u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\""

// Adjacent literals are joined at compile time, so each row holds one complete statement. Blanks
// and the case of keywords belong to the expected text, for example the two blanks before ORDER BY
// in the comment finder; a changed blank in a macro changes every statement built from it.
TEST(KolvaPdvHeadMetadata, FinderTextsAreTheLiteralsOfTheModel) {
    // The order of the question marks is the order in which arguments are bound.
    // findByFilterCriteria asks for b, c, d, f, e, so FRENTE_COD (f) is bound before HORECA_COD
    // (e), although the columns are declared the other way round; its operation lists frente
    // before horeca to match. findGAFrenteSubset is the one statement that reads a second table,
    // and it has no question mark at all.
    const FinderText cases[] = {
        {ZYR_KOLVAPDV_HEAD::info(), u"findAll", u" " HEAD_SELECT u"where " HEAD_FILTER},
        {ZYR_KOLVAPDV_HEAD::info(), u"findByPrimaryKey",
         u"SELECT " HEAD_SELECT u"WHERE " HEAD_FILTER u" and ( x.\"a\" = ?)"},
        {ZYR_KOLVAPDV_HEAD::info(), u"findByFilterCriteria",
         u" " HEAD_SELECT u"WHERE " HEAD_FILTER
         u" and ( x.\"b\" like ? AND x.\"c\" like ? AND x.\"d\" = ? AND x.\"f\" = ? AND x.\"e\" = ?)"},
        {ZYR_KOLVAPDV_HEAD::info(), u"findAllOrderedByName", u" " HEAD_SELECT u"where " HEAD_FILTER u" ORDER BY x.\"b\""},
        {ZYR_KOLVAPDV_HEAD::info(), u"findGAFrenteSubset",
         u" " HEAD_SELECT
         u"WHERE x.\"f\" = 'FA' OR ( x.\"f\" <> 'FA' AND x.\"a\" IN ( SELECT y.\"l\" FROM \"kolva_1_0_actvt_active\" y "
         u"WHERE (((y.\"pending\" = 1 or not exists (select y_os.\"z\" from \"kolva_1_0_actvt_active_os\" y_os where "
         u"y_os.\"z\" = y.\"z\"))) and ((x.\"pending\" = 1 or not exists (select x_os.\"n\" from "
         u"\"kolva_1_0_pdv_head_os\" x_os where x_os.\"n\" = x.\"n\")))) and ( y.\"l\" <> '' AND y.\"n\" <> 'E0003' )))"},
        {ZYR_KOLVAPDV_HEAD::info(), u"findByFrenteCod", u" " HEAD_SELECT u"WHERE " HEAD_FILTER u" and ( x.\"f\" = ?)"},
        {ZYR_KOLVAPDV_HEAD_EXT::info(), u"findAll", EXT_SELECT u"where " EXT_FILTER},
        {ZYR_KOLVAPDV_HEAD_EXT::info(), u"findByPDV_KEY", EXT_SELECT u"WHERE " EXT_FILTER u" and ( x.\"a\" = ?)"},
        {ZYR_KOLVAPDV_HEAD_EXT::info(), u"findAllOrderedByName", EXT_SELECT u"where " EXT_FILTER u" ORDER BY x.\"c\""},
        {ZYR_KOLVAPDV_CONTACT_PERSON::info(), u"findAll",
         u" " CP_SELECT u" FROM \"kolva_1_0_pdv_contact_person\" x where " CP_FILTER},
        {ZYR_KOLVAPDV_CONTACT_PERSON::info(), u"findByBP_NUMBER",
         u" " CP_SELECT u" FROM \"kolva_1_0_pdv_contact_person\" x WHERE " CP_FILTER u" and ( x.\"h\" = ?)"},
        {ZYR_KOLVAPDV_CONTACT_PERSON::info(), u"findByPrimaryKey",
         u"SELECT " CP_SELECT u" FROM \"kolva_1_0_pdv_contact_person\" x WHERE " CP_FILTER
         u" and ( x.\"a\" = ? AND x.\"h\" = ?)"},
        {ZYR_KOLVAPDV_CONTACT_PERSON::info(), u"getCONTACTPERSONs_for_PDV",
         u" " CP_SELECT u" from \"kolva_1_0_pdv_contact_person\" x where " CP_FILTER u" and ( x.\"PDV1FK\"=?)"},
        {ZYR_KOLVAPDV_COMMENT::info(), u"findAll", COMMENT_SELECT u"FROM \"kolva_1_0_pdv_comment\" x where " COMMENT_FILTER},
        {ZYR_KOLVAPDV_COMMENT::info(), u"findByBP_NUMBER",
         COMMENT_SELECT u"FROM \"kolva_1_0_pdv_comment\" x WHERE " COMMENT_FILTER u" and ( x.\"a\" = ?)  ORDER BY x.\"b\""},
        {ZYR_KOLVAPDV_COMMENT::info(), u"getPDVCOMMENTs_for_PDV",
         COMMENT_SELECT u"from \"kolva_1_0_pdv_comment\" x where " COMMENT_FILTER u" and ( x.\"PDV1FK\"=?)"},
        {ZYR_KOLVAEMPLOYEE::info(), u"findAll", u" " SEVEN_SELECT u" FROM \"kolva_1_0_employee\" x"},
        {ZYR_KOLVAEMPLOYEE::info(), u"findByPrimaryKey",
         u"SELECT " SEVEN_SELECT u" FROM \"kolva_1_0_employee\" x WHERE x.\"a\" = ?"},
        {ZYR_KOLVAOTHER_DATA_VOQ::info(), u"findAll", u" " SEVEN_SELECT u" FROM \"kolva_1_0_other_data_voq\" x"},
        {ZYR_KOLVAOTHER_DATA_VOQ::info(), u"findByPrimaryKey",
         u"SELECT " SEVEN_SELECT u" FROM \"kolva_1_0_other_data_voq\" x WHERE x.\"a\" = ?"},
    };
    expectFinderTexts(cases);

    // The parameter types bound, in order.
    const FinderShape types[] = {
        {ZYR_KOLVAPDV_HEAD::info(), u"findByPrimaryKey", true, {u"string"}},
        {ZYR_KOLVAPDV_HEAD::info(), u"findByFilterCriteria", false, {u"string?", u"string?", u"string?", u"string?", u"string?"}},
        {ZYR_KOLVAPDV_HEAD::info(), u"findGAFrenteSubset", false, {}},
        {ZYR_KOLVAPDV_HEAD::info(), u"findByFrenteCod", false, {u"string?"}},
        {ZYR_KOLVAPDV_HEAD_EXT::info(), u"findByPDV_KEY", false, {u"string"}},
        {ZYR_KOLVAPDV_CONTACT_PERSON::info(), u"findByPrimaryKey", true, {u"string", u"string"}},
        {ZYR_KOLVAPDV_CONTACT_PERSON::info(), u"getCONTACTPERSONs_for_PDV", false, {u"long?"}},
        {ZYR_KOLVAPDV_COMMENT::info(), u"getPDVCOMMENTs_for_PDV", false, {u"long?"}},
        {ZYR_KOLVAEMPLOYEE::info(), u"findByPrimaryKey", true, {u"string"}},
        {ZYR_KOLVAOTHER_DATA_VOQ::info(), u"findByPrimaryKey", true, {u"string"}},
    };
    // Each type list has one entry for each question mark of the statement above, so
    // findByFilterCriteria has five. The flag is true just for the findByPrimaryKey rows, whose
    // operations return one entity and not a starred list. The two _for_PDV finders take a
    // nullable long because they compare with PDV1FK, which is itself nullable.
    expectFinderShapes(types);
}

// Everything expected of an entity stands in one table row, and a single loop checks the rows
// alike. The where text added to each check names the entity, since a failure inside the loop
// would otherwise not tell which row it came from.
TEST(KolvaPdvHeadMetadata, EntityRecordsKeysAndIndexes) {
    // The attributes are compared as an ordered list: the contact person's index has to give
    // CP_NUMBER before BP_NUMBER, the order in which its findByPrimaryKey compares a and h.
    struct Index {
        std::u16string_view name;
        std::vector<std::u16string_view> attributes;
    };
    struct Entity {
        // Holds the address of the class's static info function, so building the table calls
        // nothing; the metadata is first asked for when the loop reaches the row.
        const ZYRGeneratedClass& (*info)();
        int32_t id;
        std::u16string_view name;
        std::u16string_view table;
        std::u16string_view group;
        // Stands for two opposite answers of the record: true expects allowPending and not
        // isClientOnly, false the reverse. It also has to agree with the other tests here, where a
        // replicated entity has the pending filter in its finders, systemRows in its attributes
        // and replicatedTail in its operations.
        bool replicated;
        // Name of the only key attribute. For the six data entities it is surrogateKey and not the
        // business key; PDV_KEY, PARTNER and the like are reached through findByPrimaryKeyIndex
        // instead.
        std::u16string_view key;
        std::vector<Index> indexes;
    };
    // The head extension and the comment have no findByPrimaryKey finder and hence no
    // findByPrimaryKeyIndex here. The two children of the point of sale have an index on PDV1FK,
    // the column their _for_PDV finders search. The two parameter records differ from the rest:
    // they have no synchronisation group, are not replicated, and have user_sp as key.
    const Entity entities[] = {
        {&ZYR_KOLVAPDV_HEAD::info, 94, u"PDV_HEAD", u"kolva_1_0_pdv_head", u"SyncGrpPdvData", true, u"surrogateKey",
         {{u"findByPrimaryKeyIndex", {u"PDV_KEY"}}}},
        {&ZYR_KOLVAPDV_HEAD_EXT::info, 95, u"PDV_HEAD_EXT", u"kolva_1_0_pdv_head_ext", u"SyncGrpPdvHdExtSearch", true,
         u"surrogateKey", {}},
        {&ZYR_KOLVAPDV_CONTACT_PERSON::info, 89, u"PDV_CONTACT_PERSON", u"kolva_1_0_pdv_contact_person",
         u"SyncGrpPdvData", true, u"surrogateKey",
         {{u"findByPrimaryKeyIndex", {u"CP_NUMBER", u"BP_NUMBER"}}, {u"PDV1FK", {u"PDV1FK"}}}},
        {&ZYR_KOLVAPDV_COMMENT::info, 82, u"PDV_COMMENT", u"kolva_1_0_pdv_comment", u"SyncGrpPdvData", true,
         u"surrogateKey", {{u"PDV1FK", {u"PDV1FK"}}}},
        {&ZYR_KOLVAEMPLOYEE::info, 49, u"EMPLOYEE", u"kolva_1_0_employee", u"SyncGrpEmployee", false, u"surrogateKey",
         {{u"findByPrimaryKeyIndex", {u"PARTNER"}}}},
        {&ZYR_KOLVAOTHER_DATA_VOQ::info, 68, u"OTHER_DATA_VOQ", u"kolva_1_0_other_data_voq", u"SyncGrpPdvVOQDW", false,
         u"surrogateKey", {{u"findByPrimaryKeyIndex", {u"ID_PDV"}}}},
        {&ZYR_KOLVAPDV_HEADSynchronizationParameters::info, 204, u"PDV_HEADSynchronizationParameters",
         u"co_kolva_1_0_pdv_headsp", u"", false, u"user_sp", {}},
        {&ZYR_KOLVAPDV_HEAD_EXTSynchronizationParameters::info, 205, u"PDV_HEAD_EXTSynchronizationParameters",
         u"co_kolva_1_0_pdv_head_extsp", u"", false, u"user_sp", {}},
    };
    for (const Entity& expected : entities) {
        const auto entity = entityOf(expected.info());
        const std::string where = utf8(expected.name);
        // A fatal check, because everything below dereferences entity. It ends the whole test, so
        // rows after a missing entity are not looked at in that run.
        ASSERT_TRUE(entity) << where;
        EXPECT_EQ(entity->id(), expected.id) << where;
        EXPECT_EQ(entity->name(), expected.name) << where;
        EXPECT_EQ(entity->table(), expected.table) << where;
        EXPECT_EQ(entity->synchronizationGroup(), expected.group) << where;
        EXPECT_EQ(entity->allowPending(), expected.replicated) << where;
        EXPECT_EQ(entity->isClientOnly(), !expected.replicated) << where;
        EXPECT_TRUE(entity->superClassDefined()) << where;
        // Must be fatal and come first: the next check takes item 0 of the list.
        ASSERT_EQ(entity->keyList()->size(), 1) << where;
        EXPECT_EQ(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(entity->keyList()->item(0))->name(), expected.key)
            << where;
        // A record without indexes may give no list at all or an empty one; both count as 0. The
        // head extension and the two parameter records expect that.
        const int32_t indexes = entity->indexList() ? entity->indexList()->size() : 0;
        // Fatal because the loop uses the same i for the record's list and the expected one; with
        // unequal sizes the lookup in expected.indexes could run past its end.
        ASSERT_EQ(indexes, static_cast<int32_t>(expected.indexes.size())) << where;
        for (int32_t i = 0; i < indexes; ++i) {
            const auto index = std::dynamic_pointer_cast<ZYRIndexMetaData>(entity->indexList()->item(i));
            const Index& want = expected.indexes[static_cast<std::size_t>(i)];
            EXPECT_EQ(index->name(), want.name) << where;
            // This holds for findByPrimaryKeyIndex as well: the metadata does not declare the
            // business key unique, in spite of the index's name.
            EXPECT_FALSE(index->unique()) << where;
            // The names are collected first and compared as a whole, so a wrong count, a wrong
            // name and a wrong order all show in one failure. An attribute without a name enters
            // as the empty text and so differs from each expected name.
            std::vector<std::u16string> names;
            for (int32_t a = 0; a < index->attributes()->size(); ++a)
                names.push_back(
                    std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(index->attributes()->item(a))->name().value_or(u""));
            EXPECT_EQ(names, std::vector<std::u16string>(want.attributes.begin(), want.attributes.end())) << where;
        }
    }
}

// The replicated-row system attributes between the business attributes and the lengths, with the entity's ids.
std::vector<AttributeRow> systemRows(int32_t record, int32_t lobs, const std::vector<AttributeRow>& beforeCounter,
                                     int32_t length, int32_t lobsLength) {
    // The entity's own rows go in the middle, not at the end. For the heads that is surrogateKey
    // alone; for contact persons and comments it is PDV1FK, PDV1Valid and then surrogateKey. The
    // ids are passed in because they differ for each entity: PDV_HEAD uses 9867 and 9868 for the
    // operation rows, 15355 and 15356 for the lengths.
    return metadata::joinRows({metadata::replicationRows(), metadata::operationRows(record, lobs), beforeCounter,
                               metadata::counterRows(), metadata::operationLengthRows(length, lobsLength)});
}

// Takes the first list by value, so the rows can be appended to that copy and returned without
// touching the caller's list. The rows of second follow in their given order, which matters
// because the attribute lists are compared in declaration order.
std::vector<AttributeRow> joined(std::vector<AttributeRow> first, const std::vector<AttributeRow>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// A row gives id, name, type, SQL type, column and maximum length. For the texts the varchar width
// is four times the maximum length: 10 gives varchar(40), 132 gives varchar(528), 241 gives
// varchar(964). Rows without a length have -1 and an empty SQL type. When a length changes, both
// numbers have to move together.
TEST(KolvaPdvHeadMetadata, AttributesInDeclarationOrder) {
    // Twelve business attributes take the columns a to j, l and m, leaving n for surrogateKey.
    // These letters are what the finder texts refer to, so b in ORDER BY is NAME and f in
    // findByFrenteCod is FRENTE_COD.
    expectAttributeList(
        ZYR_KOLVAPDV_HEAD::info(),
        joined({{2383, u"PDV_KEY", u"string", u"varchar(40)", u"a", 10},
                {2384, u"NAME", u"string?", u"varchar(160)", u"b", 40},
                {2385, u"CITY", u"string?", u"varchar(160)", u"c", 40},
                {2386, u"POSTAL_CODE", u"string?", u"varchar(40)", u"d", 10},
                {2387, u"HORECA_COD", u"string?", u"varchar(8)", u"e", 2},
                {2388, u"FRENTE_COD", u"string?", u"varchar(8)", u"f", 2},
                {2389, u"STREET", u"string", u"varchar(240)", u"g", 60},
                {2390, u"FLAG_WF", u"string", u"varchar(12)", u"h", 3},
                {2391, u"HORECA_TXT", u"string", u"varchar(80)", u"i", 20},
                {2392, u"FRENTE_TXT", u"string", u"varchar(80)", u"j", 20},
                {2393, u"CLASIFIC_COD", u"string?", u"varchar(8)", u"l", 2},
                {2394, u"CLASIFIC_TXT", u"string?", u"varchar(80)", u"m", 20}},
               systemRows(9867, 9868, {{2395, u"surrogateKey", u"long", u"", u"n", -1}}, 15355, 15356)));
    // A letter doesn't mean the same as in the head: USERID takes b and shifts what follows, and
    // each TXT attribute of HORECA and FRENTE precedes its COD. Column f is FRENTE_COD in the head
    // but HORECA_TXT here, and sorting by name uses c instead of b. STREET, FLAG_WF and the two
    // TXT attributes are also nullable here, while the head requires them.
    expectAttributeList(
        ZYR_KOLVAPDV_HEAD_EXT::info(),
        joined({{2499, u"PDV_KEY", u"string", u"varchar(40)", u"a", 10},
                {2500, u"USERID", u"string", u"varchar(48)", u"b", 12},
                {2501, u"NAME", u"string?", u"varchar(160)", u"c", 40},
                {2502, u"CITY", u"string?", u"varchar(160)", u"d", 40},
                {2503, u"POSTAL_CODE", u"string?", u"varchar(40)", u"e", 10},
                {2504, u"HORECA_TXT", u"string?", u"varchar(80)", u"f", 20},
                {2505, u"HORECA_COD", u"string?", u"varchar(8)", u"g", 2},
                {2506, u"FRENTE_TXT", u"string?", u"varchar(80)", u"h", 20},
                {2507, u"FRENTE_COD", u"string?", u"varchar(8)", u"i", 2},
                {2508, u"STREET", u"string?", u"varchar(240)", u"j", 60},
                {2509, u"FLAG_WF", u"string?", u"varchar(12)", u"l", 3},
                {2510, u"CLASIFIC_COD", u"string?", u"varchar(8)", u"m", 2},
                {2511, u"CLASIFIC_TXT", u"string?", u"varchar(80)", u"n", 20}},
               systemRows(9905, 9906, {{2512, u"surrogateKey", u"long", u"", u"o", -1}}, 15371, 15372)));
    // The link to the point of sale shows up three times. PDV1 is the relationship, with the
    // entity PDV as its type and no column; PDV1FK is the nullable long that is really stored, in
    // a column of its own name; PDV1Valid has the column text none. The order is not that of the
    // ids: PDV1 has 4868 and comes well before surrogateKey with 4867.
    expectAttributeList(ZYR_KOLVAPDV_CONTACT_PERSON::info(),
                        joined({{4859, u"CP_NUMBER", u"string", u"varchar(40)", u"a", 10},
                                {4860, u"NAME_FIRST", u"string?", u"varchar(160)", u"b", 40},
                                {4861, u"NAME_LAST", u"string?", u"varchar(160)", u"c", 40},
                                {4862, u"CP_POSITION", u"string?", u"varchar(80)", u"d", 20},
                                {4863, u"TEL_NUMBER", u"string?", u"varchar(120)", u"e", 30},
                                {4864, u"EMAIL", u"string?", u"varchar(964)", u"f", 241},
                                {4865, u"MOB_NUMBER", u"string?", u"varchar(120)", u"g", 30},
                                {4866, u"BP_NUMBER", u"string", u"varchar(40)", u"h", 10},
                                {4868, u"PDV1", u"PDV", u"", std::nullopt, -1}},
                               systemRows(11637, 11638,
                                          {{11662, u"PDV1FK", u"long?", u"", u"PDV1FK", -1},
                                           {11666, u"PDV1Valid", u"boolean", u"", u"none", -1},
                                           {4867, u"surrogateKey", u"long", u"", u"i", -1}},
                                          15935, 15936)));
    // Built like the contact person, with the same three link attributes but three business
    // columns, which makes d the key. IND in column b is what findByBP_NUMBER sorts by.
    expectAttributeList(ZYR_KOLVAPDV_COMMENT::info(),
                        joined({{4647, u"BP_NUMBER", u"string", u"varchar(40)", u"a", 10},
                                {4648, u"IND", u"string", u"varchar(8)", u"b", 2},
                                {4649, u"TEXT", u"string?", u"varchar(528)", u"c", 132},
                                {4651, u"PDV1", u"PDV", u"", std::nullopt, -1}},
                               systemRows(11545, 11546,
                                          {{11570, u"PDV1FK", u"long?", u"", u"PDV1FK", -1},
                                           {11574, u"PDV1Valid", u"boolean", u"", u"none", -1},
                                           {4650, u"surrogateKey", u"long", u"", u"d", -1}},
                                          15903, 15904)));
    // No systemRows here: an entity that is not replicated goes straight from its business
    // attributes to surrogateKey, which gives the seven columns of SEVEN_SELECT.
    expectAttributeList(ZYR_KOLVAEMPLOYEE::info(), {{1756, u"PARTNER", u"string", u"varchar(40)", u"a", 10},
                                                    {1757, u"FNAME", u"string?", u"varchar(160)", u"b", 40},
                                                    {1758, u"LNAME", u"string?", u"varchar(160)", u"c", 40},
                                                    {1759, u"TEL_NUMBER", u"string?", u"varchar(120)", u"d", 30},
                                                    {1760, u"MOB_NUMBER", u"string?", u"varchar(120)", u"e", 30},
                                                    {1761, u"EMAIL", u"string?", u"varchar(964)", u"f", 241},
                                                    {1762, u"surrogateKey", u"long", u"", u"g", -1}});
    expectAttributeList(ZYR_KOLVAOTHER_DATA_VOQ::info(),
                        {{1992, u"ID_PDV", u"string", u"varchar(40)", u"a", 10},
                         {1993, u"PAYMENT_FORM", u"string?", u"varchar(160)", u"b", 40},
                         {1994, u"PAYMENT_STATUS", u"string?", u"varchar(160)", u"c", 40},
                         {1995, u"SALE_PRE", u"string?", u"varchar(160)", u"d", 40},
                         {1996, u"SALE_TELE", u"string?", u"varchar(160)", u"e", 40},
                         {1997, u"BLOCKS", u"string?", u"varchar(160)", u"f", 40},
                         {1998, u"surrogateKey", u"long", u"", u"g", -1}});

    // The synchronisation parameters of the heads: PDV_HEAD's SyncpUserid has no default, PDV_HEAD_EXT's the
    // empty text.
    struct Parameters {
        const ZYRGeneratedClass& (*info)();
        // The ids stand in ascending order, which is not the order of the attribute list: there
        // size_sp comes third and user_sp fourth. The checks below therefore pair position 2 with
        // ids[3] and position 3 with ids[2].
        int32_t ids[4];  // SyncpUserid, SyncpUseridUserDefined, user_sp, size_sp
        // Optional so that no default at all (nullopt) and an empty text as default remain two
        // different expectations; the two heads differ in just this point.
        std::optional<std::u16string> parameterDefault;
    };
    const Parameters parameters[] = {
        {&ZYR_KOLVAPDV_HEADSynchronizationParameters::info, {6836, 6837, 6838, 6839}, std::nullopt},
        {&ZYR_KOLVAPDV_HEAD_EXTSynchronizationParameters::info, {6873, 6874, 6875, 6876}, u""},
    };
    for (const Parameters& sp : parameters) {
        const auto entity = entityOf(sp.info());
        const std::string where = utf8(sp.info().className);
        // Fatal, since the positions 0 to 3 are read below without a further check.
        ASSERT_EQ(entity->attributes()->size(), 4) << where;
        // Reads the attribute at a fixed position, so the checks below test the order of the list
        // as well as the attributes' contents.
        auto at = [&](int32_t i) {
            return std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(entity->attributes()->item(i));
        };
        EXPECT_EQ(at(0)->ident(), sp.ids[0]) << where;
        EXPECT_EQ(at(0)->name(), u"SyncpUserid") << where;
        EXPECT_EQ(at(0)->sqlType(), u"varchar(48)") << where;
        EXPECT_EQ(at(0)->maxLength(), 12) << where;
        // An absent default does not equal the empty text, so this fails if one head's setting
        // were copied to the other.
        EXPECT_EQ(at(0)->defaultValue(), sp.parameterDefault) << where;
        EXPECT_EQ(at(0)->defaultKey().value_or(u""), u"PK_USERID") << where;
        EXPECT_TRUE(at(0)->isSynchronizationParameters()) << where;
        EXPECT_EQ(at(1)->ident(), sp.ids[1]) << where;
        EXPECT_EQ(at(1)->defaultValue(), u"false") << where;
        // size_sp precedes user_sp although its id is higher by one, 6839 against 6838 for
        // PDV_HEAD. Defaults are kept as text whatever the attribute's type, hence 1 as a literal.
        EXPECT_EQ(at(2)->name(), u"size_sp") << where;
        EXPECT_EQ(at(2)->ident(), sp.ids[3]) << where;
        EXPECT_EQ(at(2)->defaultValue(), u"1") << where;
        EXPECT_EQ(at(3)->name(), u"user_sp") << where;
        EXPECT_EQ(at(3)->ident(), sp.ids[2]) << where;
        EXPECT_TRUE(at(3)->isKey()) << where;
        // A parameter record has neither finders nor pending operations. Its _pk returns a
        // nullable string because the key is user_sp, whereas the entities keyed by surrogateKey
        // return a nullable long.
        metadata::expectOperations(sp.info(), {{u"refresh", u"void", false, 'o', {}},
                                               {u"_pk", u"string?", false, 'o', {}},
                                               {u"save", u"void", false, 'o', {}}});
    }
}

// The operations after a replicated entity's own, in id order.
std::vector<metadata::OperationRow> replicatedTail(std::u16string_view list) {
    // The argument is the entity's list type with its star, such as PDV_HEAD*, and is needed for
    // the result of findWithQuery alone; the other eight rows are the same for each replicated
    // entity. Each pending operation occurs twice, with the flag false for a single row's
    // submitPending and true for submitPendingOperations.
    return {{u"refresh", u"void", false, 'o', {}},
            {u"_pk", u"long?", false, 'o', {}},
            {u"submitPending", u"void", false, 'o', {}},
            {u"cancelPending", u"void", false, 'o', {}},
            {u"submitPendingOperations", u"void", true, 'o', {}},
            {u"cancelPendingOperations", u"void", true, 'o', {}},
            {u"save", u"void", false, 'o', {}},
            {u"findWithQuery", list, true, 'o', {kQuery}},
            {u"getSize", u"int", true, 'o', {kQuery}}};
}
// The replicated tail without its five rows for save and for submitting or cancelling pending
// work: of nine operations four remain, in the same order.
std::vector<metadata::OperationRow> localTail(std::u16string_view list) {
    return {{u"refresh", u"void", false, 'o', {}},
            {u"_pk", u"long?", false, 'o', {}},
            {u"findWithQuery", list, true, 'o', {kQuery}},
            {u"getSize", u"int", true, 'o', {kQuery}}};
}
// Puts the tail behind the entity's own operations. The first list is a copy made for the call, so
// the literal lists in the test can be passed directly.
std::vector<metadata::OperationRow> with(std::vector<metadata::OperationRow> own,
                                         const std::vector<metadata::OperationRow>& tail) {
    own.insert(own.end(), tail.begin(), tail.end());
    return own;
}

// A row gives the name, the result type, a flag, a letter for the kind and the parameters. Finders
// and the common operations have o; the entity's own server operations have c, u or d. The result
// type separates finders for one entity (PDV_HEAD) from those for a list (PDV_HEAD*).
TEST(KolvaPdvHeadMetadata, OperationsInDeclarationOrder) {
    // Gives a pair of string views, the element type of the search list below, so that one helper
    // serves the inline parameters and the shared list. The views point into literals, which last
    // as long as the program.
    auto p = [](std::u16string_view name, std::u16string_view type) { return std::pair{name, type}; };
    // The parameters of findByFilterCriteria have their own lower-case names, while
    // findByPrimaryKey and findByFrenteCod use the attribute's name. Of the two change operations
    // just the one ending in _WF takes parameters.
    expectOperations(ZYR_KOLVAPDV_HEAD::info(),
                     with({{u"findAll", u"PDV_HEAD*", true, 'o', {}},
                           {u"findByPrimaryKey", u"PDV_HEAD", true, 'o', {p(u"PDV_KEY", u"string")}},
                           {u"findByFilterCriteria", u"PDV_HEAD*", true, 'o',
                            {p(u"name", u"string?"), p(u"city", u"string?"), p(u"postal_code", u"string?"),
                             p(u"frente", u"string?"), p(u"horeca", u"string?")}},
                           {u"findAllOrderedByName", u"PDV_HEAD*", true, 'o', {}},
                           {u"findGAFrenteSubset", u"PDV_HEAD*", true, 'o', {}},
                           {u"findByFrenteCod", u"PDV_HEAD*", true, 'o', {p(u"FRENTE_COD", u"string?")}},
                           {u"LOAD_PDV_HEAD", u"void", false, 'c', {}},
                           {u"PDV_HEAD_CHANGE_FRENTE", u"void", false, 'u', {}},
                           {u"PDV_HEAD_CHANGE_FRENTE_WF", u"void", false, 'u',
                            {p(u"IM_FRENTE_COD", u"string"), p(u"IM_COMMENT", u"string?")}}},
                          replicatedTail(u"PDV_HEAD*")));
    // Parameter order counts, and this one is not the column order: the postal code comes first
    // and the name second.
    const std::vector<std::pair<std::u16string_view, std::u16string_view>> search = {
        p(u"IM_POSTAL_CODE", u"string?"), p(u"IM_NAME", u"string?"), p(u"IM_CITY", u"string?"),
        p(u"IM_STREET", u"string?"), p(u"IM_FRENTE_COD", u"string?"), p(u"IM_HORECA_COD", u"string?")};
    auto search2 = search;
    // Inserts in front of index 4, so IM_CLASIFIC_COD lands between IM_STREET and IM_FRENTE_COD
    // and the list grows from six to seven. It works on a copy because PDV_HEAD_EXT_SEARCH still
    // expects the six.
    search2.insert(search2.begin() + 4, p(u"IM_CLASIFIC_COD", u"string?"));
    // The second search stands last among the extension's own operations, after the two change
    // operations, and not beside the first search.
    expectOperations(ZYR_KOLVAPDV_HEAD_EXT::info(),
                     with({{u"findAll", u"PDV_HEAD_EXT*", true, 'o', {}},
                           {u"findByPDV_KEY", u"PDV_HEAD_EXT*", true, 'o', {p(u"PDV_KEY", u"string")}},
                           {u"findAllOrderedByName", u"PDV_HEAD_EXT*", true, 'o', {}},
                           {u"PDV_HEAD_EXT_SEARCH", u"void", false, 'c', search},
                           {u"PDV_HEAD_EXT_SEARCH_RESET", u"void", false, 'c', {}},
                           {u"PDV_HEAD_EXT_CHANGE_FRENTE_WF", u"void", false, 'u',
                            {p(u"IM_FRENTE_COD", u"string"), p(u"IM_COMMENT", u"string?")}},
                           {u"PDV_HEAD_EXT_CHANGE_FRENTE", u"void", false, 'u', {}},
                           {u"PDV_HEAD_EXT_SEARCH_V2", u"void", false, 'c', search2}},
                          replicatedTail(u"PDV_HEAD_EXT*")));
    // There is no findAll here although the first test expects a stored findAll text for this
    // class; the same goes for the comments and the other data. A stored statement therefore does
    // not imply an operation. The parameter of getCONTACTPERSONs_for_PDV is called surrogateKey
    // because it is the parent's key, compared with the child's PDV1FK.
    expectOperations(ZYR_KOLVAPDV_CONTACT_PERSON::info(),
                     with({{u"findByBP_NUMBER", u"PDV_CONTACT_PERSON*", true, 'o', {p(u"BP_NUMBER", u"string")}},
                           {u"findByPrimaryKey", u"PDV_CONTACT_PERSON", true, 'o',
                            {p(u"CP_NUMBER", u"string"), p(u"BP_NUMBER", u"string")}},
                           {u"LOAD_PDV_CONTACT_PERSON", u"void", false, 'c', {}},
                           {u"CREATE_PDV_CONTACT_PERSON", u"void", false, 'c', {}},
                           {u"DELETE_PDV_CONTACT_PERSON", u"void", false, 'd', {}},
                           {u"UPDATE_PDV_CONTACT_PERSON", u"void", false, 'u', {}},
                           {u"getCONTACTPERSONs_for_PDV", u"PDV_CONTACT_PERSON*", true, 'o',
                            {p(u"surrogateKey", u"long?")}}},
                          replicatedTail(u"PDV_CONTACT_PERSON*")));
    // UPSERT_PDV_COMMENT is of kind c, like the load operation, and UPDATE_PDV_COMMENT of kind u;
    // both take the text as a required parameter, although the TEXT attribute itself is nullable.
    expectOperations(ZYR_KOLVAPDV_COMMENT::info(),
                     with({{u"findByBP_NUMBER", u"PDV_COMMENT*", true, 'o', {p(u"BP_NUMBER", u"string")}},
                           {u"LOAD_PDV_COMMENTS", u"void", false, 'c', {}},
                           {u"DELETE_PDV_COMMENT_FROM_CDB", u"void", false, 'd', {}},
                           {u"UPSERT_PDV_COMMENT", u"void", false, 'c', {p(u"IM_TEXT", u"string")}},
                           {u"UPDATE_PDV_COMMENT", u"void", false, 'u', {p(u"IM_TEXT", u"string")}},
                           {u"getPDVCOMMENTs_for_PDV", u"PDV_COMMENT*", true, 'o', {p(u"surrogateKey", u"long?")}}},
                          replicatedTail(u"PDV_COMMENT*")));
    // Employees have no server operations of their own: two finders, then the four rows of the
    // local tail.
    expectOperations(ZYR_KOLVAEMPLOYEE::info(),
                     with({{u"findAll", u"EMPLOYEE*", true, 'o', {}},
                           {u"findByPrimaryKey", u"EMPLOYEE", true, 'o', {p(u"PARTNER", u"string")}}},
                          localTail(u"EMPLOYEE*")));
    expectOperations(ZYR_KOLVAOTHER_DATA_VOQ::info(),
                     with({{u"findByPrimaryKey", u"OTHER_DATA_VOQ", true, 'o', {p(u"ID_PDV", u"string")}}},
                          localTail(u"OTHER_DATA_VOQ*")));
}

// Checks each link from both sides, because the parent's list and the child's PDV1 have to name
// each other: CONTACTPERSONs points to PDV1 of PDV_CONTACT_PERSON, and that PDV1 points back to
// CONTACTPERSONs.
TEST(KolvaPdvHeadMetadata, BothEndsOfThePointOfSaleRelationshipsAndTheSubscriptionGlue) {
    const auto pdv = entityOf(ZYR_KOLVAPDV::info());
    struct End {
        const ZYRGeneratedClass& (*info)();
        std::u16string_view list;
        std::u16string_view child;
    };
    for (const End& end : {End{&ZYR_KOLVAPDV_CONTACT_PERSON::info, u"CONTACTPERSONs", u"PDV_CONTACT_PERSON"},
                           End{&ZYR_KOLVAPDV_COMMENT::info, u"PDVCOMMENTs", u"PDV_COMMENT"}}) {
        const std::string where = utf8(end.child);
        // The cast gives null both when the attribute is missing and when it is not a
        // relationship, so the fatal check after it covers the two cases.
        const auto parentEnd = std::dynamic_pointer_cast<ZYRRelationshipMetaData>(pdv->getAttribute(end.list));
        ASSERT_TRUE(parentEnd) << where;
        EXPECT_EQ(parentEnd->inverseEntity(), end.child) << where;
        EXPECT_EQ(parentEnd->inverseAttribute(), u"PDV1") << where;
        // Cascading runs from the parent down: the point of sale passes save, create, update and
        // delete on to its contact persons and comments, while the child's end below says none.
        EXPECT_EQ(parentEnd->cascadeString(), u"save,create,update,delete") << where;

        const auto child = entityOf(end.info());
        const auto childEnd = std::dynamic_pointer_cast<ZYRRelationshipMetaData>(child->getAttribute(u"PDV1"));
        ASSERT_TRUE(childEnd) << where;
        EXPECT_EQ(childEnd->cascadeString(), u"none") << where;
        EXPECT_EQ(childEnd->inverseEntity(), u"PDV") << where;
        EXPECT_EQ(childEnd->inverseAttribute(), end.list) << where;
        EXPECT_EQ(childEnd->fkAttribute(), u"PDV1FK") << where;
        // Compares pointers, not contents: the relationship has to refer to the very attribute
        // object that the child lists as PDV1FK, not to an equal copy. The checks of cascadeParent
        // and getRelation below work the same way.
        EXPECT_EQ(childEnd->foreignKey(), child->getAttribute(u"PDV1FK")) << where;
        EXPECT_TRUE(childEnd->isAssociation()) << where;
        EXPECT_TRUE(childEnd->isCascadeParent()) << where;
        EXPECT_FALSE(childEnd->isPersistent()) << "the link is stored in PDV1FK only: " << where;
        EXPECT_EQ(child->cascadeParent(), childEnd) << where;
        // Fatal check that PDV1 is the child's only relationship.
        ASSERT_EQ(child->relationList()->size(), 1) << where;
        EXPECT_EQ(child->getRelation(u"PDV1"), childEnd) << where;
    }
    for (const auto& info : {&ZYR_KOLVAPDV_HEAD::info, &ZYR_KOLVAPDV_HEAD_EXT::info, &ZYR_KOLVAEMPLOYEE::info,
                             &ZYR_KOLVAOTHER_DATA_VOQ::info}) {
        const auto entity = entityOf(info());
        // These four entities stand outside the point of sale's cascade. As with the indexes, a
        // missing list and an empty one both count as no relationship.
        EXPECT_EQ(entity->relationList() ? entity->relationList()->size() : 0, 0) << utf8(info().className);
        EXPECT_FALSE(entity->cascadeParent()) << utf8(info().className);
    }

    // The three subscription roots reach their own companions; the employees have none.
    EXPECT_EQ(ZYR_KOLVAPDV_HEAD::info().pullQuery, &ZYR_KOLVAPDV_HEAD_pull_pq::info());
    // The companions are compared by address, so the root must lead to the same static object that
    // the companion's info returns. The parameters, in contrast, are linked by name only, as the
    // next check shows.
    EXPECT_EQ(ZYR_KOLVAPDV_HEAD::info().subscription, &ZYR_KOLVAPDV_HEADSubscription::info());
    EXPECT_EQ(ZYR_KOLVAPDV_HEAD::info().synchronizationParametersName, u"PDV_HEADSynchronizationParameters");
    EXPECT_EQ(ZYR_KOLVAPDV_HEAD_EXT::info().pullQuery, &ZYR_KOLVAPDV_HEAD_EXT_pull_pq::info());
    EXPECT_EQ(ZYR_KOLVAPDV_HEAD_EXT::info().subscription, &ZYR_KOLVAPDV_HEAD_EXTSubscription::info());
    EXPECT_EQ(ZYR_KOLVAPDV_HEAD_EXT::info().synchronizationParametersName, u"PDV_HEAD_EXTSynchronizationParameters");
    EXPECT_EQ(ZYR_KOLVAOTHER_DATA_VOQ::info().pullQuery, &ZYR_KOLVAOTHER_DATA_VOQ_pull_pq::info());
    EXPECT_EQ(ZYR_KOLVAOTHER_DATA_VOQ::info().subscription, &ZYR_KOLVAOTHER_DATA_VOQSubscription::info());
    EXPECT_EQ(ZYR_KOLVAOTHER_DATA_VOQ::info().synchronizationParametersName,
              u"OTHER_DATA_VOQSynchronizationParameters");
    // An employee has no pull query to be subscribed with, so the pointer has to be null and not
    // refer to some empty object.
    EXPECT_EQ(ZYR_KOLVAEMPLOYEE::info().pullQuery, nullptr);
    // The parameter classes lead to the same pull query object as their root, so starting from the
    // entity or from its parameters ends at one query.
    EXPECT_EQ(ZYR_KOLVAPDV_HEADSynchronizationParameters::info().pullQuery, &ZYR_KOLVAPDV_HEAD_pull_pq::info());
    EXPECT_EQ(ZYR_KOLVAPDV_HEAD_EXTSynchronizationParameters::info().pullQuery,
              &ZYR_KOLVAPDV_HEAD_EXT_pull_pq::info());
}

}  // namespace
}  // namespace kolva::testing::pdvhead_metadata
