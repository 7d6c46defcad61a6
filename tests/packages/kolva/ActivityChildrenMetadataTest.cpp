// The eight generated children of the open and closed activities (comments, objectives, responsibles, results) as
// the data model shares them with the server: every stored finder text with its keyword case and blanks, which
// finders give one row and what they bind, the attribute lists in metadata order (the comments' relationship fifth
// and their key after the foreign key, whatever their ids), the operation lists (no findAll, no findByPrimaryKey,
// the relationship finder after the model's operations), the entity records with their one index and key, and the
// child end of each relationship. (Every stored text is also prepared on a real file by
// KolvaFixture.EveryStoredStatementOfThePackagePrepares, and run by the behaviour tests.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KolvaMetadataSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "packages/kolva/ActivityChildren.h"

namespace kolva::testing::activitychildrenmetadata {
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
using metadata::storedText;
using metadata::utf8;

// The select lists and pending filters as the model spells them out, per table and foreign-key column.
#define CHILD_FILTER(TABLE, KEY)                   \
    u"(((x.\"pending\" = 1 or not exists (select " \
    u"x_os.\"" KEY u"\" from \"" TABLE u"_os\" x_os where x_os.\"" KEY u"\" = x.\"" KEY u"\"))))"
// FK has to be a string literal, since the pieces are joined by literal concatenation; a plain
// literal next to u"" pieces becomes UTF-16 too. The comments have four data columns, a to d, so
// their key is column e, and the foreign key stands just before it. The relationship and its Valid
// flag are not selected.
#define COMMENTS_SELECT(FK)                                                            \
    u" x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x." \
    u"\"" FK u"\",x.\"e\",x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\""
// Shared by the objectives and the results, which both have seven data columns, a to g, and so
// keep their key in column h. A caller must pass "h" as KEY to CHILD_FILTER along with this list.
#define SEVEN_SELECT(FK)                                                                                       \
    u" x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x." \
    u"\"" FK u"\",x.\"h\",x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\""
// Six data columns, a to f, put the key in column g. The two-key finder of the open responsibles
// doesn't use this macro, because its text has no leading blank; a column change has to be made
// there as well.
#define RESPONSIBLE_SELECT(FK)                                                                         \
    u" x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x." \
    u"\"" FK u"\",x.\"g\",x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\""

// The three texts every child has: findAll (FROM, lower-case where), findByACTVT_ID (FROM, WHERE) and the
// relationship finder (lower-case from and where, no blanks around "=").
#define CHILD_TEXTS(INFO, SELECT, TABLE, KEY, FK, FINDER)                                                         \
    {INFO, u"findAll", SELECT u" FROM \"" TABLE u"\" x where " CHILD_FILTER(TABLE, KEY)},                         \
        {INFO, u"findByACTVT_ID",                                                                                 \
         SELECT u" FROM \"" TABLE u"\" x WHERE " CHILD_FILTER(TABLE, KEY) u" and ( x.\"a\" = ?)"},                \
    {                                                                                                             \
        INFO, FINDER, SELECT u" from \"" TABLE u"\" x where " CHILD_FILTER(TABLE, KEY) u" and ( x.\"" FK u"\"=?)" \
    }

// The expected texts are put together from the macros above, so a wrong macro argument shows up as
// a wrong text in several finders at once. For the open comments, findByACTVT_ID ends in: and (
// x."a" = ?), while the relationship finder ends in: and ( x."ACTVTACTIVE1FK"=?).
TEST(KolvaActivityChildrenMetadata, EveryFinderTextIsTheLiteralOfTheModel) {
    // Each CHILD_TEXTS line expands to three entries, so eight of them and the five extra finders
    // make 29 texts. The filter in them shows a row that is pending or has no row of the same key
    // in the "_os" table: with key 7 present in "_os", the row is found while "pending" is 1 and
    // hidden while it is 0. The finders' own conditions are added with "and", so they never bring
    // a hidden row back.
    const FinderText cases[] = {
        CHILD_TEXTS(ZYR_KOLVAA_ACTVT_COMMENTS::info(), COMMENTS_SELECT("ACTVTACTIVE1FK"), "kolva_1_0_a_actvt_comments",
                    "e", "ACTVTACTIVE1FK", u"getAACTVTCOMMENTSs_for_ACTVT_ACTIVE"),
        {ZYR_KOLVAA_ACTVT_COMMENTS::info(), u"findByActvtIdAndTxtId",
         COMMENTS_SELECT("ACTVTACTIVE1FK") u" FROM \"kolva_1_0_a_actvt_comments\" x WHERE " CHILD_FILTER(
             "kolva_1_0_a_actvt_comments", "e") u" and ( x.\"a\" = ? AND x.\"d\" = ?)  ORDER BY x.\"b\""},
        CHILD_TEXTS(ZYR_KOLVAC_ACTVT_COMMENTS::info(), COMMENTS_SELECT("ACTVTCLOSED1FK"), "kolva_1_0_c_actvt_comments",
                    "e", "ACTVTCLOSED1FK", u"getCACTVTCOMMENTSs_for_ACTVT_CLOSED"),
        {ZYR_KOLVAC_ACTVT_COMMENTS::info(), u"findByActvtIdAndTxtId",
         COMMENTS_SELECT("ACTVTCLOSED1FK") u" FROM \"kolva_1_0_c_actvt_comments\" x WHERE " CHILD_FILTER(
             "kolva_1_0_c_actvt_comments", "e") u" and ( x.\"a\" = ? AND x.\"d\" = ?)  ORDER BY x.\"b\""},
        CHILD_TEXTS(ZYR_KOLVAA_ACTVT_OBJECTIVES::info(), SEVEN_SELECT("ACTVTACTIVE1FK"), "kolva_1_0_a_actvt_objectives",
                    "h", "ACTVTACTIVE1FK", u"getAACTVTOBJECTIVESs_for_ACTVT_ACTIVE"),
        CHILD_TEXTS(ZYR_KOLVAC_ACTVT_OBJECTIVES::info(), SEVEN_SELECT("ACTVTCLOSED1FK"), "kolva_1_0_c_actvt_objectives",
                    "h", "ACTVTCLOSED1FK", u"getCACTVTOBJECTIVESs_for_ACTVT_CLOSED"),
        CHILD_TEXTS(ZYR_KOLVAA_ACTVT_RESPONSIBLE::info(), RESPONSIBLE_SELECT("ACTVTACTIVE1FK"),
                    "kolva_1_0_a_actvt_responsible", "g", "ACTVTACTIVE1FK", u"getAACTVTRESPONSIBLEs_for_ACTVT_ACTIVE"),
        // The two-key finder is a whole statement: SELECT without the leading blank.
        {ZYR_KOLVAA_ACTVT_RESPONSIBLE::info(), u"findByActvtidAndResponsible",
         u"SELECT x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\","
         u"x.\"ACTVTACTIVE1FK\",x.\"g\",x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\" "
         u"FROM \"kolva_1_0_a_actvt_responsible\" x WHERE (((x.\"pending\" = 1 or not exists (select x_os.\"g\" from "
         u"\"kolva_1_0_a_actvt_responsible_os\" x_os where x_os.\"g\" = x.\"g\")))) and ( x.\"a\" = ? AND x.\"d\" = "
         u"?)"},
        CHILD_TEXTS(ZYR_KOLVAC_ACTVT_RESPONSIBLE::info(), RESPONSIBLE_SELECT("ACTVTCLOSED1FK"),
                    "kolva_1_0_c_actvt_responsible", "g", "ACTVTCLOSED1FK", u"getCACTVTRESPONSIBLEs_for_ACTVT_CLOSED"),
        CHILD_TEXTS(ZYR_KOLVAA_ACTVT_RESULTS::info(), SEVEN_SELECT("ACTVTACTIVE1FK"), "kolva_1_0_a_actvt_results", "h",
                    "ACTVTACTIVE1FK", u"getAACTVTRESULTSs_for_ACTVT_ACTIVE"),
        {ZYR_KOLVAA_ACTVT_RESULTS::info(), u"findByLeadId",
         SEVEN_SELECT("ACTVTACTIVE1FK") u" FROM \"kolva_1_0_a_actvt_results\" x WHERE " CHILD_FILTER(
             "kolva_1_0_a_actvt_results", "h") u" and ( x.\"f\" = ?)"},
        CHILD_TEXTS(ZYR_KOLVAC_ACTVT_RESULTS::info(), SEVEN_SELECT("ACTVTCLOSED1FK"), "kolva_1_0_c_actvt_results", "h",
                    "ACTVTCLOSED1FK", u"getCACTVTRESULTSs_for_ACTVT_CLOSED"),
        {ZYR_KOLVAC_ACTVT_RESULTS::info(), u"findByLeadId",
         SEVEN_SELECT("ACTVTCLOSED1FK") u" FROM \"kolva_1_0_c_actvt_results\" x WHERE " CHILD_FILTER(
             "kolva_1_0_c_actvt_results", "h") u" and ( x.\"f\" = ?)"},
    };
    expectFinderTexts(cases);

    // The twins name only their own tables and foreign keys.
    for (const ZYRGeneratedClass* closed : {&ZYR_KOLVAC_ACTVT_COMMENTS::info(), &ZYR_KOLVAC_ACTVT_OBJECTIVES::info(),
                                            &ZYR_KOLVAC_ACTVT_RESPONSIBLE::info(), &ZYR_KOLVAC_ACTVT_RESULTS::info()}) {
        // The findAll text is a field of its own and not one of the queries, so the list has to
        // start with it or the loop below would pass it over.
        std::vector<std::u16string_view> texts{closed->findAllText};
        for (const ZYRGeneratedQuery& query : closed->queries)
            texts.push_back(query.text);
        for (const std::u16string_view text : texts) {
            // The prefix also covers the "_os" tables named inside the pending filter, since those
            // names begin with the name of the main table.
            EXPECT_EQ(text.find(u"kolva_1_0_a_"), std::u16string_view::npos) << utf8(text);
            // Without the FK ending, this search catches the role name as well as the foreign-key
            // column built from it.
            EXPECT_EQ(text.find(u"ACTVTACTIVE1"), std::u16string_view::npos) << utf8(text);
        }
    }
    // The closed responsibles have no two-key finder.
    EXPECT_EQ(storedText(ZYR_KOLVAC_ACTVT_RESPONSIBLE::info(), u"findByActvtidAndResponsible"), u"(no such query)");

    // Which finders give one row, and the types they bind.
    const FinderShape finders[] = {
        {ZYR_KOLVAA_ACTVT_COMMENTS::info(), u"findByACTVT_ID", false, {u"string"}},
        {ZYR_KOLVAA_ACTVT_COMMENTS::info(), u"findByActvtIdAndTxtId", false, {u"string", u"string"}},
        {ZYR_KOLVAC_ACTVT_COMMENTS::info(), u"findByActvtIdAndTxtId", false, {u"string", u"string"}},
        {ZYR_KOLVAC_ACTVT_COMMENTS::info(), u"getCACTVTCOMMENTSs_for_ACTVT_CLOSED", false, {u"long?"}},
        {ZYR_KOLVAA_ACTVT_OBJECTIVES::info(), u"getAACTVTOBJECTIVESs_for_ACTVT_ACTIVE", false, {u"long?"}},
        {ZYR_KOLVAA_ACTVT_RESPONSIBLE::info(), u"findByActvtidAndResponsible", true, {u"string", u"string"}},
        {ZYR_KOLVAC_ACTVT_RESPONSIBLE::info(), u"findByACTVT_ID", false, {u"string"}},
        {ZYR_KOLVAA_ACTVT_RESULTS::info(), u"findByLeadId", false, {u"string?"}},
        {ZYR_KOLVAC_ACTVT_RESULTS::info(), u"findByLeadId", false, {u"string?"}},
        {ZYR_KOLVAC_ACTVT_RESULTS::info(), u"getCACTVTRESULTSs_for_ACTVT_CLOSED", false, {u"long?"}},
    };
    // This is a selection of finders, with one that answers a single row:
    // findByActvtidAndResponsible. A bound type follows the attribute it is compared with:
    // ACTVT_ID is "string", while findByLeadId compares column f, the nullable OBJ_ID, and binds
    // "string?". The relationship finders bind the nullable foreign key as "long?".
    expectFinderShapes(finders);
}

// One child's ids where the twins differ: the relationship, the two large strings, the foreign key and its flag,
// the key and the two lengths.
struct TailIds {
    // Chooses between the two sets of names in withTail: the role, the parent entity, the foreign
    // key and its flag. It has to agree with the class under test, because the numbers alone don't
    // tell the twins apart.
    bool open;
    // The callers fill these by position, so two swapped numbers still compile. In the open
    // comments' {true, 3866, 10809, 10810, 10834, 10838, 3865, 15647, 15648, u"e"}, the
    // relationship is 3866 and the key 3865: the relationship comes first here although its id is
    // the higher one.
    int32_t relationship, operation, operationLobs, foreignKey, valid, key, length, lobsLength;
    // The letter that follows the last data column: e after four columns, g after six, h after
    // seven.
    std::u16string_view keyColumn;
};

// The rows from the relationship on: the system attributes behind it, as every child declares them.
std::vector<AttributeRow> withTail(std::vector<AttributeRow> head, const TailIds& ids) {
    // The other two names are this role with an ending, FK or Valid, and the three must be changed
    // together. The entity test below builds its foreign-key name from the same role.
    const std::u16string_view role = ids.open ? u"ACTVTACTIVE1" : u"ACTVTCLOSED1";
    const std::u16string_view fk = ids.open ? u"ACTVTACTIVE1FK" : u"ACTVTCLOSED1FK";
    const std::u16string_view valid = ids.open ? u"ACTVTACTIVE1Valid" : u"ACTVTCLOSED1Valid";
    // The order of the groups is the expected metadata order, not the order of the ids. The
    // relationship has no column at all (nullopt), the Valid flag has the text "none" in that
    // place, and the foreign key's column carries the attribute's own name. The key is the one row
    // here written with named fields, because it alone sets scheme and key.
    const std::vector<AttributeRow> tail = joinRows({
        {{ids.relationship, role, ids.open ? u"ACTVT_ACTIVE" : u"ACTVT_CLOSED", u"LONG VARCHAR", std::nullopt, -1,
          false}},
        replicationRows(),
        operationRows(ids.operation, ids.operationLobs),
        {{ids.foreignKey, fk, u"long?", u"decimal(20,0)", fk, -1, true},
         {ids.valid, valid, u"boolean", u"tinyint", u"none", -1, false},
         {.id = ids.key,
          .name = u"surrogateKey",
          .type = u"long",
          .sqlType = u"decimal(20,0)",
          .column = ids.keyColumn,
          .length = -1,
          .nullable = false,
          .scheme = 1,
          .key = true}},
        counterRows(),
        operationLengthRows(ids.length, ids.lobsLength),
    });
    // head is the function's own copy, so the caller's rows are untouched. The tail has to go
    // behind it, which makes the relationship the fifth attribute of the comments, the seventh of
    // the responsibles and the eighth of the objectives and results.
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Each row gives id, name, type, SQL type, column, length and whether it may be null. Two rules
// help when a row is edited: the varchar width is four times the length (TEXT: 4 * 132 = 528), and
// a type ends in "?" exactly when the last value is true.
TEST(KolvaActivityChildrenMetadata, AttributeListsInMetadataOrder) {
    // The comments: the relationship fifth and the key after the foreign key, though their ids follow TEXTID's.
    expectAttributeList(ZYR_KOLVAA_ACTVT_COMMENTS::info(),
                        withTail({{3861, u"ACTVT_ID", u"string", u"varchar(40)", u"a", 10, false},
                                  {3862, u"IND", u"string", u"varchar(8)", u"b", 2, false},
                                  {3863, u"TEXT", u"string?", u"varchar(528)", u"c", 132, true},
                                  {3864, u"TEXTID", u"string", u"varchar(16)", u"d", 4, false}},
                                 {true, 3866, 10809, 10810, 10834, 10838, 3865, 15647, 15648, u"e"}));
    // The closed twin has the same data columns under other ids. Its data, key and relationship
    // ids lie 234 above the open ones (3861 and 4095), its large strings, foreign key and flag 184
    // above (10809 and 10993), and its lengths 64 above (15647 and 15711). The steps of 184 and 64
    // hold for the other three pairs too, which makes a mistyped id easy to spot.
    expectAttributeList(ZYR_KOLVAC_ACTVT_COMMENTS::info(),
                        withTail({{4095, u"ACTVT_ID", u"string", u"varchar(40)", u"a", 10, false},
                                  {4096, u"IND", u"string", u"varchar(8)", u"b", 2, false},
                                  {4097, u"TEXT", u"string?", u"varchar(528)", u"c", 132, true},
                                  {4098, u"TEXTID", u"string", u"varchar(16)", u"d", 4, false}},
                                 {false, 4100, 10993, 10994, 11018, 11022, 4099, 15711, 15712, u"e"}));
    // In each child the key's id follows the last data column and the relationship's id follows
    // the key: here AMOUNT is 3929, the key 3930 and the relationship 3931. The list still puts
    // the relationship before the key.
    expectAttributeList(ZYR_KOLVAA_ACTVT_OBJECTIVES::info(),
                        withTail({{3923, u"ACTVT_ID", u"string", u"varchar(40)", u"a", 10, false},
                                  {3924, u"OBJECTIVE_CODE", u"string", u"varchar(16)", u"b", 4, false},
                                  {3925, u"CODEGRUPPE", u"string", u"varchar(32)", u"c", 8, false},
                                  {3926, u"COUNTER", u"string", u"varchar(16)", u"d", 4, false},
                                  {3927, u"OBJ_TYPE", u"string?", u"varchar(4)", u"e", 1, true},
                                  {3928, u"OBJ_ID", u"string?", u"varchar(96)", u"f", 24, true},
                                  {3929, u"AMOUNT", u"string?", u"varchar(16)", u"g", 4, true}},
                                 {true, 3931, 10855, 10856, 10880, 10884, 3930, 15663, 15664, u"h"}));
    // The data, key and relationship ids are 210 above those of the open objectives.
    expectAttributeList(ZYR_KOLVAC_ACTVT_OBJECTIVES::info(),
                        withTail({{4133, u"ACTVT_ID", u"string", u"varchar(40)", u"a", 10, false},
                                  {4134, u"OBJECTIVE_CODE", u"string", u"varchar(16)", u"b", 4, false},
                                  {4135, u"CODEGRUPPE", u"string", u"varchar(32)", u"c", 8, false},
                                  {4136, u"COUNTER", u"string", u"varchar(16)", u"d", 4, false},
                                  {4137, u"OBJ_TYPE", u"string?", u"varchar(4)", u"e", 1, true},
                                  {4138, u"OBJ_ID", u"string?", u"varchar(96)", u"f", 24, true},
                                  {4139, u"AMOUNT", u"string?", u"varchar(16)", u"g", 4, true}},
                                 {false, 4141, 11039, 11040, 11064, 11068, 4140, 15727, 15728, u"h"}));
    // RESP_USERID is column d, the one findByActvtidAndResponsible compares with its second
    // parameter. It may not be null, unlike the two name columns.
    expectAttributeList(ZYR_KOLVAA_ACTVT_RESPONSIBLE::info(),
                        withTail({{3976, u"ACTVT_ID", u"string", u"varchar(40)", u"a", 10, false},
                                  {3977, u"NAME_FIRST", u"string?", u"varchar(160)", u"b", 40, true},
                                  {3978, u"NAME_LAST", u"string?", u"varchar(160)", u"c", 40, true},
                                  {3979, u"RESP_USERID", u"string", u"varchar(48)", u"d", 12, false},
                                  {3980, u"ISMAIN", u"string?", u"varchar(4)", u"e", 1, true},
                                  {3981, u"BP_ROLE_TYPE", u"string?", u"varchar(24)", u"f", 6, true}},
                                 {true, 3983, 10901, 10902, 10926, 10930, 3982, 15679, 15680, u"g"}));
    // The data, key and relationship ids are 195 above those of the open responsibles. Column d
    // exists here too, although no finder of this class takes it together with the activity.
    expectAttributeList(ZYR_KOLVAC_ACTVT_RESPONSIBLE::info(),
                        withTail({{4171, u"ACTVT_ID", u"string", u"varchar(40)", u"a", 10, false},
                                  {4172, u"NAME_FIRST", u"string?", u"varchar(160)", u"b", 40, true},
                                  {4173, u"NAME_LAST", u"string?", u"varchar(160)", u"c", 40, true},
                                  {4174, u"RESP_USERID", u"string", u"varchar(48)", u"d", 12, false},
                                  {4175, u"ISMAIN", u"string?", u"varchar(4)", u"e", 1, true},
                                  {4176, u"BP_ROLE_TYPE", u"string?", u"varchar(24)", u"f", 6, true}},
                                 {false, 4178, 11085, 11086, 11110, 11114, 4177, 15743, 15744, u"g"}));
    // These rows differ from the objectives' only in their ids and in the name of column b,
    // RESULT_CODE. OBJ_ID, column f, is what findByLeadId searches; it may be null, and so may
    // that finder's parameter.
    expectAttributeList(ZYR_KOLVAA_ACTVT_RESULTS::info(),
                        withTail({{4019, u"ACTVT_ID", u"string", u"varchar(40)", u"a", 10, false},
                                  {4020, u"RESULT_CODE", u"string", u"varchar(16)", u"b", 4, false},
                                  {4021, u"CODEGRUPPE", u"string", u"varchar(32)", u"c", 8, false},
                                  {4022, u"COUNTER", u"string", u"varchar(16)", u"d", 4, false},
                                  {4023, u"OBJ_TYPE", u"string?", u"varchar(4)", u"e", 1, true},
                                  {4024, u"OBJ_ID", u"string?", u"varchar(96)", u"f", 24, true},
                                  {4025, u"AMOUNT", u"string?", u"varchar(16)", u"g", 4, true}},
                                 {true, 4027, 10947, 10948, 10972, 10976, 4026, 15695, 15696, u"h"}));
    // The data, key and relationship ids are 188 above those of the open results.
    expectAttributeList(ZYR_KOLVAC_ACTVT_RESULTS::info(),
                        withTail({{4207, u"ACTVT_ID", u"string", u"varchar(40)", u"a", 10, false},
                                  {4208, u"RESULT_CODE", u"string", u"varchar(16)", u"b", 4, false},
                                  {4209, u"CODEGRUPPE", u"string", u"varchar(32)", u"c", 8, false},
                                  {4210, u"COUNTER", u"string", u"varchar(16)", u"d", 4, false},
                                  {4211, u"OBJ_TYPE", u"string?", u"varchar(4)", u"e", 1, true},
                                  {4212, u"OBJ_ID", u"string?", u"varchar(96)", u"f", 24, true},
                                  {4213, u"AMOUNT", u"string?", u"varchar(16)", u"g", 4, true}},
                                 {false, 4215, 11131, 11132, 11156, 11160, 4214, 15759, 15760, u"h"}));
}

// The lists are compared as a whole, so a new operation in the model has to be added here at its
// place. The letter doesn't simply follow the operation's name: ACTVT_UPSERT_COMMENT and the LOAD
// operations are 'c', like the ADD operations, while finders and the common operations are 'o'.
TEST(KolvaActivityChildrenMetadata, OperationListsInIdOrder) {
    // The parameter of the relationship finders carries the parent's key and may be null. Their
    // text compares with a plain "=", which in SQL matches no row for NULL, so a null key doesn't
    // find the children without a parent.
    const std::pair<std::u16string_view, std::u16string_view> parentKey{u"surrogateKey", u"long?"};
    // Used by findByACTVT_ID, which names its parameter like the attribute. The two-key finders
    // spell theirs differently ("actvtid"), so this pair can't stand in for them.
    const std::pair<std::u16string_view, std::u16string_view> activity{u"ACTVT_ID", u"string"};
    const std::pair<std::u16string_view, std::u16string_view> text{u"IM_TEXT", u"string"};
    // The model's own operations, then refresh ... getSize.
    auto list = [](std::vector<OperationRow> head, std::u16string_view type) {
        // Nine operations common to the eight children. Only findWithQuery depends on the class,
        // through its result type; the flag is true for the finders, getSize and the two
        // operations on pending operations, and false for those that act on one object.
        const std::vector<OperationRow> tail = {{u"refresh", u"void", false, 'o', {}},
                                                {u"_pk", u"long?", false, 'o', {}},
                                                {u"submitPending", u"void", false, 'o', {}},
                                                {u"cancelPending", u"void", false, 'o', {}},
                                                {u"submitPendingOperations", u"void", true, 'o', {}},
                                                {u"cancelPendingOperations", u"void", true, 'o', {}},
                                                {u"save", u"void", false, 'o', {}},
                                                {u"findWithQuery", type, true, 'o', {kQuery}},
                                                {u"getSize", u"int", true, 'o', {kQuery}}};
        // The common operations go behind the model's own, so the relationship finder, last in
        // each head, stands directly before refresh.
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // Six operations of its own and the nine common ones make 15. The "*" in a result type marks a
    // list, and the same starred type has to be passed as the last argument for findWithQuery.
    expectOperations(ZYR_KOLVAA_ACTVT_COMMENTS::info(),
                     list({{u"findByACTVT_ID", u"A_ACTVT_COMMENTS*", true, 'o', {activity}},
                           {u"findByActvtIdAndTxtId",
                            u"A_ACTVT_COMMENTS*",
                            true,
                            'o',
                            {{u"actvtid", u"string"}, {u"txtid", u"string"}}},
                           {u"ACTVT_DEL_COMMENT_FROM_CDB", u"void", false, 'd', {}},
                           {u"ACTVT_UPSERT_COMMENT", u"void", false, 'c', {text}},
                           {u"ACTVT_UPDATE_COMMENTS", u"void", false, 'u', {text}},
                           {u"getAACTVTCOMMENTSs_for_ACTVT_ACTIVE", u"A_ACTVT_COMMENTS*", true, 'o', {parentKey}}},
                          u"A_ACTVT_COMMENTS*"));
    // The closed comments keep both finders, but in place of the three changing operations they
    // have a single LOAD; with four of their own the list has 13 entries.
    expectOperations(ZYR_KOLVAC_ACTVT_COMMENTS::info(),
                     list({{u"findByACTVT_ID", u"C_ACTVT_COMMENTS*", true, 'o', {activity}},
                           {u"findByActvtIdAndTxtId",
                            u"C_ACTVT_COMMENTS*",
                            true,
                            'o',
                            {{u"actvtid", u"string"}, {u"txtid", u"string"}}},
                           {u"LOAD_ACTVT_COMMENTS", u"void", false, 'c', {}},
                           {u"getCACTVTCOMMENTSs_for_ACTVT_CLOSED", u"C_ACTVT_COMMENTS*", true, 'o', {parentKey}}},
                          u"C_ACTVT_COMMENTS*"));
    expectOperations(ZYR_KOLVAA_ACTVT_OBJECTIVES::info(),
                     list({{u"findByACTVT_ID", u"A_ACTVT_OBJECTIVES*", true, 'o', {activity}},
                           {u"ACTVT_ADD_OBJECTIVE", u"void", false, 'c', {}},
                           {u"ACTVT_DEL_OBJECTIVE", u"void", false, 'd', {}},
                           {u"getAACTVTOBJECTIVESs_for_ACTVT_ACTIVE", u"A_ACTVT_OBJECTIVES*", true, 'o', {parentKey}}},
                          u"A_ACTVT_OBJECTIVES*"));
    // The add and delete operations of the open objectives are replaced by one LOAD, which leaves
    // three operations of its own and 12 in the list.
    expectOperations(ZYR_KOLVAC_ACTVT_OBJECTIVES::info(),
                     list({{u"findByACTVT_ID", u"C_ACTVT_OBJECTIVES*", true, 'o', {activity}},
                           {u"LOAD_ACTVT_OBJECTIVES", u"void", false, 'c', {}},
                           {u"getCACTVTOBJECTIVESs_for_ACTVT_CLOSED", u"C_ACTVT_OBJECTIVES*", true, 'o', {parentKey}}},
                          u"C_ACTVT_OBJECTIVES*"));
    // findByActvtidAndResponsible has a result type without "*", in step with the one-row flag
    // expected in the finder shapes above. findWithQuery of the same class still answers a list,
    // so the type passed at the end keeps its "*".
    expectOperations(
        ZYR_KOLVAA_ACTVT_RESPONSIBLE::info(),
        list({{u"findByACTVT_ID", u"A_ACTVT_RESPONSIBLE*", true, 'o', {activity}},
              {u"findByActvtidAndResponsible",
               u"A_ACTVT_RESPONSIBLE",
               true,
               'o',
               {{u"actvtid", u"string"}, {u"resp_userid", u"string"}}},
              {u"ACTVT_ADD_RESPONSIBLE", u"void", false, 'c', {}},
              {u"getAACTVTRESPONSIBLEs_for_ACTVT_ACTIVE", u"A_ACTVT_RESPONSIBLE*", true, 'o', {parentKey}}},
             u"A_ACTVT_RESPONSIBLE*"));
    // No two-key finder stands here, which agrees with the "(no such query)" check in the text
    // test; adding one to the model would need a change in both places.
    expectOperations(
        ZYR_KOLVAC_ACTVT_RESPONSIBLE::info(),
        list({{u"findByACTVT_ID", u"C_ACTVT_RESPONSIBLE*", true, 'o', {activity}},
              {u"LOAD_ACTVT_RESPONSIBLE", u"void", false, 'c', {}},
              {u"getCACTVTRESPONSIBLEs_for_ACTVT_CLOSED", u"C_ACTVT_RESPONSIBLE*", true, 'o', {parentKey}}},
             u"C_ACTVT_RESPONSIBLE*"));
    // The type of lead_id is "string?", since it is compared with the nullable OBJ_ID; the finder
    // shapes above expect the same type. With six operations of its own this list has 15 entries.
    expectOperations(ZYR_KOLVAA_ACTVT_RESULTS::info(),
                     list({{u"findByACTVT_ID", u"A_ACTVT_RESULTS*", true, 'o', {activity}},
                           {u"findByLeadId", u"A_ACTVT_RESULTS*", true, 'o', {{u"lead_id", u"string?"}}},
                           {u"ACTVT_ADD_RESULT", u"void", false, 'c', {}},
                           {u"ACTVT_DEL_RESULT", u"void", false, 'd', {}},
                           {u"ACTVT_UPDATE_RESULT", u"void", false, 'u', {}},
                           {u"getAACTVTRESULTSs_for_ACTVT_ACTIVE", u"A_ACTVT_RESULTS*", true, 'o', {parentKey}}},
                          u"A_ACTVT_RESULTS*"));
    // Both finders are the same as in the open twin, while its add, delete and update operations
    // give way to one LOAD.
    expectOperations(ZYR_KOLVAC_ACTVT_RESULTS::info(),
                     list({{u"findByACTVT_ID", u"C_ACTVT_RESULTS*", true, 'o', {activity}},
                           {u"findByLeadId", u"C_ACTVT_RESULTS*", true, 'o', {{u"lead_id", u"string?"}}},
                           {u"LOAD_ACTVT_RESULTS", u"void", false, 'c', {}},
                           {u"getCACTVTRESULTSs_for_ACTVT_CLOSED", u"C_ACTVT_RESULTS*", true, 'o', {parentKey}}},
                          u"C_ACTVT_RESULTS*"));
}

// Checks the eight children in one loop. The names that depend on open or closed are worked out
// from the entity name, and the rest stands in the table, so a further child of the same two
// parents needs only a row there.
TEST(KolvaActivityChildrenMetadata, EntityRecordsTheirForeignKeyIndexAndTheChildEndOfTheRelationship) {
    struct Child {
        // A reference to the class's own record, not a copy; the finder text test takes the
        // address of the same records.
        const ZYRGeneratedClass& info;
        // The open children have 21 to 24 and the closed ones 35 to 38, so twins lie 14 apart.
        int32_t id;
        std::u16string_view name;
        std::u16string_view table;
        // The name of the list on the parent's side: the entity name without underscores and with
        // an "s" added, so A_ACTVT_COMMENTS gives AACTVTCOMMENTSs. The relationship finder uses
        // the same spelling between "get" and "_for_".
        std::u16string_view inverseList;
    };
    const Child children[] = {
        {ZYR_KOLVAA_ACTVT_COMMENTS::info(), 21, u"A_ACTVT_COMMENTS", u"kolva_1_0_a_actvt_comments", u"AACTVTCOMMENTSs"},
        {ZYR_KOLVAA_ACTVT_OBJECTIVES::info(), 22, u"A_ACTVT_OBJECTIVES", u"kolva_1_0_a_actvt_objectives",
         u"AACTVTOBJECTIVESs"},
        {ZYR_KOLVAA_ACTVT_RESPONSIBLE::info(), 23, u"A_ACTVT_RESPONSIBLE", u"kolva_1_0_a_actvt_responsible",
         u"AACTVTRESPONSIBLEs"},
        {ZYR_KOLVAA_ACTVT_RESULTS::info(), 24, u"A_ACTVT_RESULTS", u"kolva_1_0_a_actvt_results", u"AACTVTRESULTSs"},
        {ZYR_KOLVAC_ACTVT_COMMENTS::info(), 35, u"C_ACTVT_COMMENTS", u"kolva_1_0_c_actvt_comments", u"CACTVTCOMMENTSs"},
        {ZYR_KOLVAC_ACTVT_OBJECTIVES::info(), 36, u"C_ACTVT_OBJECTIVES", u"kolva_1_0_c_actvt_objectives",
         u"CACTVTOBJECTIVESs"},
        {ZYR_KOLVAC_ACTVT_RESPONSIBLE::info(), 37, u"C_ACTVT_RESPONSIBLE", u"kolva_1_0_c_actvt_responsible",
         u"CACTVTRESPONSIBLEs"},
        {ZYR_KOLVAC_ACTVT_RESULTS::info(), 38, u"C_ACTVT_RESULTS", u"kolva_1_0_c_actvt_results", u"CACTVTRESULTSs"},
    };
    for (const Child& child : children) {
        // The first letter decides: A_ACTVT_RESULTS is open, and a name with another first letter
        // counts as closed. A child of a third kind would be checked against the closed parent's
        // names.
        const bool open = child.name.front() == u'A';
        const std::u16string role = open ? u"ACTVTACTIVE1" : u"ACTVTCLOSED1";
        const std::u16string fk = role + u"FK";
        const std::string where = utf8(child.name);
        const auto entity = entityOf(child.info);
        // A missing record ends the whole test here, because the lines below dereference it; the
        // children after it in the table are then not checked.
        ASSERT_TRUE(entity) << where;
        EXPECT_EQ(entity->id(), child.id) << where;
        EXPECT_EQ(entity->name(), child.name) << where;
        // The class name is the entity name behind the package prefix: A_ACTVT_RESULTS belongs to
        // ZYR_KOLVAA_ACTVT_RESULTS, which is where the double A comes from.
        EXPECT_EQ(child.info.className, u"ZYR_KOLVA" + std::u16string(child.name)) << where;
        EXPECT_EQ(entity->table(), child.table) << where;
        EXPECT_EQ(entity->synchronizationGroup(), open ? u"SyncGrpActvtActive" : u"SyncGrpActvtClosed") << where;
        // This goes with the "pending" column that the stored finder texts select and filter on.
        EXPECT_TRUE(entity->allowPending()) << where;
        EXPECT_FALSE(entity->isClientOnly()) << where;
        EXPECT_TRUE(entity->superClassDefined()) << where;

        // The size is asserted before item(0) is taken; the key list and the relation list below
        // are guarded in the same way.
        ASSERT_EQ(entity->indexList()->size(), 1) << where;
        const auto index = std::dynamic_pointer_cast<ZYRIndexMetaData>(entity->indexList()->item(0));
        EXPECT_EQ(index->name(), fk) << where;
        // Several children can belong to one parent and so share a foreign-key value, which a
        // unique index would refuse.
        EXPECT_FALSE(index->unique()) << where;
        ASSERT_EQ(index->attributes()->size(), 1) << where;
        // The index and the attribute it covers have the same name, for example ACTVTACTIVE1FK, so
        // both are compared with fk.
        EXPECT_EQ(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(index->attributes()->item(0))->name(), fk)
            << where;
        // The key is the surrogate key alone; ACTVT_ID is an ordinary attribute, and its finder
        // answers a list.
        ASSERT_EQ(entity->keyList()->size(), 1) << where;
        EXPECT_EQ(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(entity->keyList()->item(0))->name(),
                  u"surrogateKey")
            << where;

        ASSERT_EQ(entity->relationList()->size(), 1) << where;
        const auto end = std::dynamic_pointer_cast<ZYRRelationshipMetaData>(entity->relationList()->item(0));
        // The cast gives null if the entry is of another type, so this has to hold before the
        // relationship's properties are read.
        ASSERT_TRUE(end) << where;
        EXPECT_EQ(end->name(), role) << where;
        // Shared pointers compare by address, so the attribute list and the relation list must
        // hold the very same object; an equal copy would fail.
        EXPECT_EQ(entity->getAttribute(role), end) << where << ": the role attribute is the relation";
        // The child's end has the cascade "none" and is nevertheless marked as leading to the
        // cascade parent below: the two properties are independent and both are expected.
        EXPECT_EQ(end->cascadeString(), u"none") << where;
        EXPECT_EQ(end->inverseEntity(), open ? u"ACTVT_ACTIVE" : u"ACTVT_CLOSED") << where;
        EXPECT_EQ(end->inverseAttribute(), child.inverseList) << where;
        EXPECT_EQ(end->fkAttribute(), fk) << where;
        // The line above compares the foreign key by name, this one by object: the relationship
        // must point to the attribute that the entity itself returns for that name.
        EXPECT_EQ(end->foreignKey(), entity->getAttribute(fk)) << where;
        EXPECT_TRUE(end->isAssociation()) << where;
        EXPECT_TRUE(end->isCascadeParent()) << where;
        // Again a comparison by address: the cascade parent is the relationship object from the
        // list above, not the parent's entity record.
        EXPECT_EQ(entity->cascadeParent(), end) << where << ": the child is in its parent's cascade";
    }
}

}  // namespace
}  // namespace kolva::testing::activitychildrenmetadata

// The batch build puts other test files behind this one.
#undef CHILD_FILTER
#undef COMMENTS_SELECT
#undef SEVEN_SELECT
#undef RESPONSIBLE_SELECT
#undef CHILD_TEXTS
