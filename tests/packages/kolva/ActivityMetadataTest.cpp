// The generated open and closed activities of KOLVA as the data model shares them with the server: the stored SQL
// text of every finder (the last finished activity ordered latest first in both classes, the closed class's
// intersection over its own table), which finders give one row and what they bind in which order, the attribute
// lists with their ids, types and columns, the operation lists, and the entity records with their index, key and
// the four relationships of each root. The texts are run on a real file by the activity behaviour tests.
#include <gtest/gtest.h>

#include "KolvaMetadataSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "packages/kolva/Activities.h"

namespace kolva::testing {
namespace activitymetadata {
namespace {

using metadata::AttributeRow;
using metadata::classOf;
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

using Open = ZYR_KOLVAACTVT_ACTIVE;
using Closed = ZYR_KOLVAACTVT_CLOSED;

// The one select list of both classes (their column letters name other attributes), and the pending filters.
#define ACTVT_SELECT                                                                                             \
    u" x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\",x.\"l\",x.\"m\",x.\"n\"," \
    u"x.\"o\",x.\"p\",x.\"q\",x.\"r\",x.\"s\",x.\"t\",x.\"u\",x.\"v\",x.\"w\",x.\"x\",x.\"y\",x.\"pending\","    \
    u"x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"z\",x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\","                      \
    u"x.\"cvpOperationLobs_length\""
// A row passes when it is pending itself or when the _os table holds no row with the same z. Once
// a key has a row in the _os table, just the row with pending = 1 is left for that key. The alias
// and the table must be u"" literals because the macro joins them to its own text: u"x" gives
// x."pending" as well as x_os."z". Column z is fixed here because both activity tables keep
// surrogateKey under that letter.
#define OS_FILTER(alias, table) \
    u"((" alias u".\"pending\" = 1 or not exists (select " alias u"_os.\"z\" from \"" table u"_os\" " alias   \
    u"_os where " alias u"_os.\"z\" = " alias u".\"z\")))"
// The extra outer pair of parentheses encloses the whole group of alias conditions. Here the group
// has one member; in the self-joins it has three, for b, a and x, joined by "and", and those are
// written out by hand.
#define OPEN_FILTER u"(" OS_FILTER(u"x", u"kolva_1_0_actvt_active") u")"
#define CLOSED_FILTER u"(" OS_FILTER(u"x", u"kolva_1_0_actvt_closed") u")"
// ACTVT_SELECT begins with a space and lacks the keyword, so a text that starts with SELECT puts
// u"SELECT" in front of this macro. In the cases below those are exactly the one-row finders; the
// list finders start at the space. The condition brings its own parentheses, and an ORDER BY if it
// has one, because it is pasted last.
#define OPEN_WHERE(condition) ACTVT_SELECT u" FROM \"kolva_1_0_actvt_active\" x WHERE " OPEN_FILTER u" and " condition
// WHERE is in capitals here, while the findAll texts have "where" in small letters and no
// condition after the filter. The texts are literals, so those cases are spelt out rather than
// built with this macro.
#define CLOSED_WHERE(condition) \
    ACTVT_SELECT u" FROM \"kolva_1_0_actvt_closed\" x WHERE " CLOSED_FILTER u" and " condition

// The column letters have to be read per class: BP_NUMBER is l in the open table and j in the
// closed one, and the plan dates are g and h against f and g. The plan interval asks for a start
// on or after the first date and an end on or before the second, so an activity that merely
// overlaps the interval is not found. Spacing belongs to the text, as in the closed x."g"<= ?
// beside the open x."h" <= ?.
TEST(KolvaActivityMetadata, EveryFinderTextIsTheLiteralOfTheModel) {
    // In findIntersectingActivities a is the activity with the given id and b a candidate. Both
    // dates must be equal and the times must meet: a from 10:00 to 11:00 and b from 10:30 to 11:30
    // pass the first branch, since 10:00 <= 10:30 and 11:00 >= 10:30. The bounds are inclusive, so
    // b from 11:00 to 12:00 counts too. No condition keeps a and b apart, so an activity can match
    // itself. The open text drops candidates in status E0001 and also those with a null status,
    // for which SQL's <> is not true.
    const FinderText cases[] = {
        {Open::info(), u"findAll", ACTVT_SELECT u" FROM \"kolva_1_0_actvt_active\" x where " OPEN_FILTER},
        {Open::info(), u"findByPrimaryKey", u"SELECT" OPEN_WHERE(u"( x.\"b\" = ?)")},
        {Open::info(), u"findByPlanInterval", OPEN_WHERE(u"( x.\"g\" >= ? AND x.\"h\" <= ?)")},
        {Open::info(), u"findByBuinessPartner", OPEN_WHERE(u"( x.\"l\" = ?)")},
        {Open::info(), u"findNextPlannedForBusinessPartner",
         u"SELECT" OPEN_WHERE(u"( x.\"l\" = ? AND x.\"n\" = 'E0002')  ORDER BY x.\"g\" DESC , x.\"i\" DESC")},
        {Open::info(), u"findByStatus", OPEN_WHERE(u"( x.\"n\" = ?)")},
        // Latest closure first: the last finished activity, not the first.
        {Open::info(), u"findLastFinishedForBusinessPartner",
         u"SELECT" OPEN_WHERE(u"( x.\"l\" = ? AND x.\"n\" = 'E0003')  ORDER BY x.\"q\" DESC , x.\"r\" DESC")},
        {Open::info(), u"findByPdvName",
         ACTVT_SELECT u" FROM \"kolva_1_0_actvt_active\" x WHERE x.\"n\" = ? AND x.\"l\" IN ( SELECT y.\"a\" FROM "
                      u"\"kolva_1_0_pdv_head\" y where (((y.\"pending\" = 1 or not exists (select y_os.\"n\" from "
                      u"\"kolva_1_0_pdv_head_os\" y_os where y_os.\"n\" = y.\"n\"))) and ((x.\"pending\" = 1 or not "
                      u"exists (select x_os.\"z\" from \"kolva_1_0_actvt_active_os\" x_os where x_os.\"z\" = "
                      u"x.\"z\")))) and ( y.\"b\" like ? ))"},
        {Open::info(), u"findByResellerName",
         ACTVT_SELECT u" FROM \"kolva_1_0_actvt_active\" x where x.\"n\" = ? AND x.\"l\" in ( SELECT y.\"a\" FROM "
                      u"\"kolva_1_0_reseller\" y where (((y.\"pending\" = 1 or not exists (select y_os.\"j\" from "
                      u"\"kolva_1_0_reseller_os\" y_os where y_os.\"j\" = y.\"j\"))) and ((x.\"pending\" = 1 or not "
                      u"exists (select x_os.\"z\" from \"kolva_1_0_actvt_active_os\" x_os where x_os.\"z\" = "
                      u"x.\"z\")))) and ( y.\"b\" like ? ))"},
        {Open::info(), u"findOpenActvtByBusinessPartner",
         OPEN_WHERE(u"( x.\"l\" = ? AND ( x.\"n\" = 'E0001' OR x.\"n\" = 'E0002' ))")},
        {Open::info(), u"findIntersectingActivities",
         ACTVT_SELECT u" FROM \"kolva_1_0_actvt_active\" x WHERE x.\"b\" IN ( select b.\"b\" from "
                      u"\"kolva_1_0_actvt_active\" a , \"kolva_1_0_actvt_active\" b where (((b.\"pending\" = 1 or not "
                      u"exists (select b_os.\"z\" from \"kolva_1_0_actvt_active_os\" b_os where b_os.\"z\" = "
                      u"b.\"z\"))) "
                      u"and ((a.\"pending\" = 1 or not exists (select a_os.\"z\" from \"kolva_1_0_actvt_active_os\" "
                      u"a_os where a_os.\"z\" = a.\"z\"))) and ((x.\"pending\" = 1 or not exists (select x_os.\"z\" "
                      u"from \"kolva_1_0_actvt_active_os\" x_os where x_os.\"z\" = x.\"z\")))) and ( a.\"b\" =? AND "
                      u"b.\"n\" <> 'E0001' AND a.\"g\" = b.\"g\" AND a.\"h\" = b.\"h\" AND ( (a.\"i\" <= b.\"i\" AND "
                      u"a.\"j\" >= b.\"i\") OR (a.\"i\" <= b.\"j\" AND a.\"j\" >= b.\"j\") OR (a.\"i\" >= b.\"i\" AND "
                      u"a.\"j\" <= b.\"j\") OR (a.\"i\" <= b.\"i\" AND a.\"j\" >= b.\"j\") ) ))"},

        {Closed::info(), u"findAll", ACTVT_SELECT u" FROM \"kolva_1_0_actvt_closed\" x where " CLOSED_FILTER},
        {Closed::info(), u"findByPrimaryKey", u"SELECT" CLOSED_WHERE(u"( x.\"a\" = ?)")},
        {Closed::info(), u"findByPlanInterval", CLOSED_WHERE(u"( x.\"f\" >= ? AND x.\"g\"<= ?)")},
        {Closed::info(), u"findByBusinessPartner", CLOSED_WHERE(u"( x.\"j\" = ?)")},
        {Closed::info(), u"findLastFinishedForBusinessPartner",
         u"SELECT" CLOSED_WHERE(u"( x.\"j\" = ?)  ORDER BY x.\"p\" DESC , x.\"q\" DESC")},
        // The open query's self-join without its status condition, over the closed table and its own letters.
        {Closed::info(), u"findIntersectingActivities",
         ACTVT_SELECT u" FROM \"kolva_1_0_actvt_closed\" x WHERE x.\"a\" IN ( select b.\"a\" from "
                      u"\"kolva_1_0_actvt_closed\" a , \"kolva_1_0_actvt_closed\" b where (((b.\"pending\" = 1 or not "
                      u"exists (select b_os.\"z\" from \"kolva_1_0_actvt_closed_os\" b_os where b_os.\"z\" = "
                      u"b.\"z\"))) "
                      u"and ((a.\"pending\" = 1 or not exists (select a_os.\"z\" from \"kolva_1_0_actvt_closed_os\" "
                      u"a_os where a_os.\"z\" = a.\"z\"))) and ((x.\"pending\" = 1 or not exists (select x_os.\"z\" "
                      u"from \"kolva_1_0_actvt_closed_os\" x_os where x_os.\"z\" = x.\"z\")))) and ( a.\"a\" =? AND "
                      u"a.\"f\" = b.\"f\" AND a.\"g\" = b.\"g\" AND ( (a.\"h\" <= b.\"h\" AND a.\"i\" >= b.\"h\") OR "
                      u"(a.\"h\" <= b.\"i\" AND a.\"i\" >= b.\"i\") OR (a.\"h\" >= b.\"h\" AND a.\"i\" <= b.\"i\") OR "
                      u"(a.\"h\" <= b.\"h\" AND a.\"i\" >= b.\"i\") ) ))"},
    };
    // The two name searches cannot take OS_FILTER for their second table, because the column
    // matched with the _os table is n in kolva_1_0_pdv_head and j in kolva_1_0_reseller, not z.
    // Their subquery also refers to the outer alias x, so the filter on the activity itself sits
    // inside the subquery.
    expectFinderTexts(cases);
    // The cases above hold eleven open texts and six closed ones. Less findAll, which is not
    // counted among the queries, that leaves 10 and 5. A finder added to a class changes the count
    // and fails here until its text and shape are listed too.
    EXPECT_EQ(Open::info().queries.size(), 10u) << "eleven queries, findAll the class's own";
    EXPECT_EQ(Closed::info().queries.size(), 5u);

    // Which finders give one row, and the data types in placeholder order: the name searches bind the status
    // first, the reverse of their arguments.
    const FinderShape shapes[] = {
        {Open::info(), u"findByPrimaryKey", true, {u"string"}},
        {Open::info(), u"findByPlanInterval", false, {u"date?", u"date?"}},
        {Open::info(), u"findByBuinessPartner", false, {u"string"}},
        {Open::info(), u"findNextPlannedForBusinessPartner", true, {u"string"}},
        {Open::info(), u"findByStatus", false, {u"string"}},
        {Open::info(), u"findLastFinishedForBusinessPartner", true, {u"string"}},
        {Open::info(), u"findByPdvName", false, {u"string", u"string"}},
        {Open::info(), u"findByResellerName", false, {u"string", u"string"}},
        {Open::info(), u"findOpenActvtByBusinessPartner", false, {u"string"}},
        {Open::info(), u"findIntersectingActivities", false, {u"string"}},
        {Closed::info(), u"findByPrimaryKey", true, {u"string"}},
        {Closed::info(), u"findByPlanInterval", false, {u"date?", u"date?"}},
        {Closed::info(), u"findByBusinessPartner", false, {u"string"}},
        {Closed::info(), u"findLastFinishedForBusinessPartner", true, {u"string"}},
        {Closed::info(), u"findIntersectingActivities", false, {u"string"}},
    };
    // findAll has no shape because it is not among the queries. Both placeholders of the name
    // searches are strings, so their type list reads the same in either order; it is the text,
    // with x."n" = ? ahead of y."b" like ?, that fixes the status as the first value bound.
    expectFinderShapes(shapes);
}

// Completes a class's own attributes with the ones the replication adds. The ids passed in are
// those that differ between the classes; replicationRows and counterRows take none. One number
// stands for a pair in two places: record 8201 also yields 8202, and length 14751 also yields
// 14752.
std::vector<AttributeRow> withSystemAttributes(std::vector<AttributeRow> head, int32_t record, int32_t key,
                                               int32_t length) {
    // The order of the parts is the order of the expected list. The key stands between the
    // replication rows and the counter rows, just as ACTVT_SELECT has z after _rf and before _rc,
    // so a new block has to go where the model lists it and not simply at the end.
    return joinRows({std::move(head),
                     replicationRows(),
                     operationRows(record, record + 1),
                     {{key, u"surrogateKey", u"long", u"decimal(20,0)", u"z", -1}},
                     counterRows(),
                     operationLengthRows(length, length + 1)});
}

// In these rows the varchar size is four times the attribute length: COMPANY_NAME has length 40
// and varchar(160), PRIORITY has 1 and varchar(4). The value -1 stands where no length applies, as
// for dates, times and child lists. A type ending in ? is nullable, and one ending in * is a list
// of that entity.
TEST(KolvaActivityMetadata, AttributeListsWithTheirColumnLetters) {
    // The ids run from 70 to 98 with a gap at 94 between POST_CODE and the first child list. That
    // gap is the id of surrogateKey, passed separately below. The four child lists have no column,
    // so they do not appear in ACTVT_SELECT.
    expectAttributeList(Open::info(),
                        withSystemAttributes(
                            {
                                {70, u"COMPANY_NAME", u"string", u"varchar(160)", u"a", 40},
                                {71, u"ACTVT_ID", u"string", u"varchar(40)", u"b", 10},
                                {72, u"ACTVT_TYPE", u"string?", u"varchar(16)", u"c", 4},
                                {73, u"ACTVT_CAT", u"string?", u"varchar(12)", u"d", 3},
                                {74, u"ACTVT_DESC", u"string?", u"varchar(160)", u"e", 40},
                                {75, u"PRIORITY", u"string?", u"varchar(4)", u"f", 1},
                                {76, u"DATE_INI", u"date?", u"date", u"g", -1},
                                {77, u"DATE_FIN", u"date?", u"date", u"h", -1},
                                {78, u"TIME_INI", u"time?", u"time", u"i", -1},
                                {79, u"TIME_FIN", u"time?", u"time", u"j", -1},
                                {80, u"BP_NUMBER", u"string?", u"varchar(40)", u"l", 10},
                                {81, u"BP_ROL", u"string?", u"varchar(24)", u"m", 6},
                                {82, u"STATUS", u"string?", u"varchar(20)", u"n", 5},
                                {83, u"DATE_MAX_INI", u"date?", u"date", u"o", -1},
                                {84, u"DATE_MAX_FIN", u"date?", u"date", u"p", -1},
                                {85, u"CLOUSURE_DATE", u"date?", u"date", u"q", -1},
                                {86, u"CLOUSURE_TIME", u"time?", u"time", u"r", -1},
                                {87, u"NEXT_VISIT_TIME_INI", u"time?", u"time", u"s", -1},
                                {88, u"NEXT_VISIT_TIME_FIN", u"time?", u"time", u"t", -1},
                                {89, u"NEXT_VISIT_DATE_FIN", u"date?", u"date", u"u", -1},
                                {90, u"NEXT_VISIT_DATE_INI", u"date?", u"date", u"v", -1},
                                {91, u"CRUSR", u"string?", u"varchar(48)", u"w", 12},
                                {92, u"STREET", u"string", u"varchar(240)", u"x", 60},
                                {93, u"POST_CODE", u"string", u"varchar(40)", u"y", 10},
                                {95, u"AACTVTCOMMENTSs", u"A_ACTVT_COMMENTS*", u"LONG VARCHAR", std::nullopt, -1},
                                {96, u"AACTVTOBJECTIVESs", u"A_ACTVT_OBJECTIVES*", u"LONG VARCHAR", std::nullopt, -1},
                                {97, u"AACTVTRESPONSIBLEs", u"A_ACTVT_RESPONSIBLE*", u"LONG VARCHAR", std::nullopt, -1},
                                {98, u"AACTVTRESULTSs", u"A_ACTVT_RESULTS*", u"LONG VARCHAR", std::nullopt, -1},
                            },
                            8201, 94, 14751));
    // COMPANY_NAME is the first attribute of the open class but stands after CRUSR here. So the
    // letters from ACTVT_ID to CRUSR are one place earlier, b becoming a and w becoming v, and the
    // classes agree again at x and y. Neither list uses the letter k, which is why BP_NUMBER goes
    // from l to j. The surrogate key fills the gap at 401 in the same way.
    expectAttributeList(
        Closed::info(),
        withSystemAttributes(
            {
                {377, u"ACTVT_ID", u"string", u"varchar(40)", u"a", 10},
                {378, u"ACTVT_TYPE", u"string?", u"varchar(16)", u"b", 4},
                {379, u"ACTVT_CAT", u"string?", u"varchar(12)", u"c", 3},
                {380, u"ACTVT_DESC", u"string?", u"varchar(160)", u"d", 40},
                {381, u"PRIORITY", u"string?", u"varchar(4)", u"e", 1},
                {382, u"DATE_INI", u"date?", u"date", u"f", -1},
                {383, u"DATE_FIN", u"date?", u"date", u"g", -1},
                {384, u"TIME_INI", u"time?", u"time", u"h", -1},
                {385, u"TIME_FIN", u"time?", u"time", u"i", -1},
                {386, u"BP_NUMBER", u"string?", u"varchar(40)", u"j", 10},
                {387, u"BP_ROL", u"string?", u"varchar(24)", u"l", 6},
                {388, u"STATUS", u"string?", u"varchar(20)", u"m", 5},
                {389, u"DATE_MAX_INI", u"date?", u"date", u"n", -1},
                {390, u"DATE_MAX_FIN", u"date?", u"date", u"o", -1},
                {391, u"CLOUSURE_DATE", u"date?", u"date", u"p", -1},
                {392, u"CLOUSURE_TIME", u"time?", u"time", u"q", -1},
                {393, u"NEXT_VISIT_TIME_INI", u"time?", u"time", u"r", -1},
                {394, u"NEXT_VISIT_TIME_FIN", u"time?", u"time", u"s", -1},
                {395, u"NEXT_VISIT_DATE_FIN", u"date?", u"date", u"t", -1},
                {396, u"NEXT_VISIT_DATE_INI", u"date?", u"date", u"u", -1},
                {397, u"CRUSR", u"string?", u"varchar(48)", u"v", 12},
                {398, u"COMPANY_NAME", u"string", u"varchar(160)", u"w", 40},
                {399, u"STREET", u"string", u"varchar(240)", u"x", 60},
                {400, u"POST_CODE", u"string", u"varchar(40)", u"y", 10},
                {402, u"CACTVTCOMMENTSs", u"C_ACTVT_COMMENTS*", u"LONG VARCHAR", std::nullopt, -1},
                {403, u"CACTVTOBJECTIVESs", u"C_ACTVT_OBJECTIVES*", u"LONG VARCHAR", std::nullopt, -1},
                {404, u"CACTVTRESPONSIBLEs", u"C_ACTVT_RESPONSIBLE*", u"LONG VARCHAR", std::nullopt, -1},
                {405, u"CACTVTRESULTSs", u"C_ACTVT_RESULTS*", u"LONG VARCHAR", std::nullopt, -1},
            },
            8255, 401, 14783));
    // The rows above name no SQL default, so that property is asked for separately, once, on the
    // closed class. The short name checked on the open class is the same _rc that the select list
    // reads.
    EXPECT_EQ(entityOf(Open::info())->getAttribute(u"replayCounter")->shortName(), u"_rc");
    EXPECT_EQ(entityOf(Closed::info())->getAttribute(u"pendingChange")->sqlDefault(), u"default 'N'");
}

// The operations every replicated entity lists after its own.
std::vector<OperationRow> replicatedTail(std::u16string_view list) {
    // The one part that depends on the class is the result type of findWithQuery, passed in as
    // list. The boolean is true for operations called on the class, such as findWithQuery, and
    // false for those called on an object, such as submitPending.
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

// Taking head by value gives the function its own vector to extend, so the caller's rows stay
// unchanged. Nested calls keep the reading order: join(own, join(tail, children)) gives own, tail,
// children.
std::vector<OperationRow> join(std::vector<OperationRow> head, const std::vector<OperationRow>& more) {
    head.insert(head.end(), more.begin(), more.end());
    return head;
}

// The parameters are listed in the order of the call, not in the order of binding: findByPdvName
// takes name and then status, while its SQL text binds the status first.
TEST(KolvaActivityMetadata, OperationListsFollowTheModel) {
    // The spelling of a parameter name is part of the expected row. findOpenActvtByBusinessPartner
    // has BP_NUMBER in capitals, so its row is written out and does not use this pair.
    const std::pair<std::u16string_view, std::u16string_view> bp{u"bp_number", u"string"};
    const std::pair<std::u16string_view, std::u16string_view> id{u"ACTVT_ID", u"string"};
    const auto open = join(
        {
            {u"findAll", u"ACTVT_ACTIVE*", true, 'o', {}},
            {u"findByPrimaryKey", u"ACTVT_ACTIVE", true, 'o', {id}},
            {u"findByPlanInterval", u"ACTVT_ACTIVE*", true, 'o', {{u"date_ini", u"date?"}, {u"date_fin", u"date?"}}},
            {u"findByBuinessPartner", u"ACTVT_ACTIVE*", true, 'o', {bp}},
            {u"findNextPlannedForBusinessPartner", u"ACTVT_ACTIVE", true, 'o', {bp}},
            {u"findByStatus", u"ACTVT_ACTIVE*", true, 'o', {{u"status", u"string"}}},
            {u"findLastFinishedForBusinessPartner", u"ACTVT_ACTIVE", true, 'o', {bp}},
            {u"findByPdvName", u"ACTVT_ACTIVE*", true, 'o', {{u"name", u"string"}, {u"status", u"string"}}},
            {u"findByResellerName", u"ACTVT_ACTIVE*", true, 'o', {{u"name", u"string"}, {u"status", u"string"}}},
            {u"findOpenActvtByBusinessPartner", u"ACTVT_ACTIVE*", true, 'o', {{u"BP_NUMBER", u"string"}}},
            {u"findIntersectingActivities", u"ACTVT_ACTIVE*", true, 'o', {id}},
            {u"PLAN_ACTVT", u"void", false, 'u', {}},
            {u"CLOSE_ACTVT", u"void", false, 'u', {}},
            {u"ACTVT_LOAD_GEN_DATA", u"void", false, 'c', {}},
            {u"UPDATE_ACTVT", u"void", false, 'u', {}},
            {u"CREATE_ACTVT", u"void", false, 'c', {}},
            {u"RESET_PLAN_ACTVT", u"void", false, 'u', {}},
        },
        join(replicatedTail(u"ACTVT_ACTIVE*"),
             {{u"getAACTVTCOMMENTSsFilterBy", u"A_ACTVT_COMMENTS*", false, 'o', {kQuery}},
              {u"getAACTVTCOMMENTSsSize", u"int", false, 'o', {kQuery}},
              {u"getAACTVTOBJECTIVESsFilterBy", u"A_ACTVT_OBJECTIVES*", false, 'o', {kQuery}},
              {u"getAACTVTOBJECTIVESsSize", u"int", false, 'o', {kQuery}},
              {u"getAACTVTRESPONSIBLEsFilterBy", u"A_ACTVT_RESPONSIBLE*", false, 'o', {kQuery}},
              {u"getAACTVTRESPONSIBLEsSize", u"int", false, 'o', {kQuery}},
              {u"getAACTVTRESULTSsFilterBy", u"A_ACTVT_RESULTS*", false, 'o', {kQuery}},
              {u"getAACTVTRESULTSsSize", u"int", false, 'o', {kQuery}}}));
    // Counts the hand-written expectation before it is used: 17 own operations, 9 from
    // replicatedTail and 8 for the children, two for each of the four lists, make 34. A row lost
    // while editing the list stops the test here with a plain number.
    ASSERT_EQ(open.size(), 34u);
    expectOperations(Open::info(), open);
    // The partner finder is spelt findByBusinessPartner here and findByBuinessPartner in the open
    // class, and the load operation has its words in another order. The names are compared as they
    // stand, so rows cannot be copied from one list to the other unread.
    const auto closed = join(
        {
            {u"findAll", u"ACTVT_CLOSED*", true, 'o', {}},
            {u"findByPrimaryKey", u"ACTVT_CLOSED", true, 'o', {id}},
            {u"findByPlanInterval", u"ACTVT_CLOSED*", true, 'o', {{u"date_ini", u"date?"}, {u"date_fin", u"date?"}}},
            {u"findByBusinessPartner", u"ACTVT_CLOSED*", true, 'o', {bp}},
            {u"findLastFinishedForBusinessPartner", u"ACTVT_CLOSED", true, 'o', {bp}},
            {u"findIntersectingActivities", u"ACTVT_CLOSED*", true, 'o', {id}},
            {u"LOAD_ACTVT_GEN_DATA", u"void", false, 'c', {}},
        },
        join(replicatedTail(u"ACTVT_CLOSED*"),
             {{u"getCACTVTCOMMENTSsFilterBy", u"C_ACTVT_COMMENTS*", false, 'o', {kQuery}},
              {u"getCACTVTCOMMENTSsSize", u"int", false, 'o', {kQuery}},
              {u"getCACTVTOBJECTIVESsFilterBy", u"C_ACTVT_OBJECTIVES*", false, 'o', {kQuery}},
              {u"getCACTVTOBJECTIVESsSize", u"int", false, 'o', {kQuery}},
              {u"getCACTVTRESPONSIBLEsFilterBy", u"C_ACTVT_RESPONSIBLE*", false, 'o', {kQuery}},
              {u"getCACTVTRESPONSIBLEsSize", u"int", false, 'o', {kQuery}},
              {u"getCACTVTRESULTSsFilterBy", u"C_ACTVT_RESULTS*", false, 'o', {kQuery}},
              {u"getCACTVTRESULTSsSize", u"int", false, 'o', {kQuery}}}));
    // Here the sum is 7 own operations, 9 shared and 8 for the children.
    ASSERT_EQ(closed.size(), 24u);
    expectOperations(Closed::info(), closed);
}

// Both roots go through the same checks, and what differs between them is held in the table of
// Root values. A property that is not in the table, such as the cascade text or the index name, is
// thereby required to be equal for both classes.
TEST(KolvaActivityMetadata, EntityRecordsIndexKeyAndTheFourRelationshipsOfEachRoot) {
    struct Root {
        const ZYRGeneratedClass& info;
        int32_t id;
        std::u16string_view name;
        std::u16string_view table;
        std::u16string_view group;
        std::u16string_view childPrefix;  // "A_" or "C_"
        std::u16string_view listPrefix;   // "AACTVT" or "CACTVT"
        // The attribute on the child's side that leads back to the root. It is given in full
        // because it is not simply the entity name: ACTVT_ACTIVE has the role ACTVTACTIVE1.
        std::u16string_view role;
    };
    const Root roots[] = {
        {Open::info(), 0, u"ACTVT_ACTIVE", u"kolva_1_0_actvt_active", u"SyncGrpActvtActive", u"A_", u"AACTVT",
         u"ACTVTACTIVE1"},
        {Closed::info(), 4, u"ACTVT_CLOSED", u"kolva_1_0_actvt_closed", u"SyncGrpActvtClosed", u"C_", u"CACTVT",
         u"ACTVTCLOSED1"},
    };
    for (const Root& root : roots) {
        // The same expectations run for two roots, so the entity name is added to the messages to
        // tell which one failed.
        const std::string where = utf8(root.name);
        const auto entity = entityOf(root.info);
        // The checks below dereference the entity, so a missing one has to end the test here.
        // ASSERT leaves the whole test body, which means that a failure for the open root also
        // skips the closed one.
        ASSERT_TRUE(entity) << where;
        EXPECT_EQ(entity->id(), root.id) << where;
        EXPECT_EQ(entity->name(), root.name) << where;
        EXPECT_EQ(entity->table(), root.table) << where;
        EXPECT_EQ(entity->synchronizationGroup(), root.group) << where;
        EXPECT_TRUE(entity->allowPending()) << where;
        EXPECT_FALSE(entity->isClientOnly()) << where;
        EXPECT_TRUE(entity->superClassDefined()) << where;

        // The size is asserted before item(0) is read, so an empty list ends the test and is not
        // dereferenced. The same guard stands before the index attributes and the key list.
        ASSERT_EQ(entity->indexList()->size(), 1) << where;
        const auto index = std::dynamic_pointer_cast<ZYRIndexMetaData>(entity->indexList()->item(0));
        EXPECT_EQ(index->name(), u"findByPrimaryKeyIndex") << where;
        ASSERT_EQ(index->attributes()->size(), 1) << where;
        EXPECT_EQ(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(index->attributes()->item(0))->name(), u"ACTVT_ID")
            << where;
        // findByPrimaryKey searches by ACTVT_ID, but the entity's key is surrogateKey. The index
        // therefore serves the search and does not itself enforce that an ACTVT_ID occurs once.
        EXPECT_FALSE(index->unique()) << where;
        ASSERT_EQ(entity->keyList()->size(), 1) << where;
        EXPECT_EQ(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(entity->keyList()->item(0))->name(),
                  u"surrogateKey")
            << where;

        ASSERT_EQ(entity->relationList()->size(), 4) << where;
        // The order matters: position i in this array is compared with item i of the relation
        // list.
        const char16_t* kinds[] = {u"COMMENTS", u"OBJECTIVES", u"RESPONSIBLE", u"RESULTS"};
        for (int32_t i = 0; i < 4; ++i) {
            // For the open root and COMMENTS this gives AACTVT + COMMENTS + s = AACTVTCOMMENTSs,
            // and the child entity checked below is A_ + ACTVT_ + COMMENTS = A_ACTVT_COMMENTS. The
            // closed root gives CACTVTCOMMENTSs and C_ACTVT_COMMENTS.
            const std::u16string list = std::u16string(root.listPrefix) + kinds[i] + u"s";
            const auto end = std::dynamic_pointer_cast<ZYRRelationshipMetaData>(entity->relationList()->item(i));
            ASSERT_TRUE(end) << where << " #" << i;
            EXPECT_EQ(end->name(), list) << where;
            // Comparing the two shared pointers tests identity, not equal content: looking the
            // list up by name must return the very object that the relation list holds.
            EXPECT_EQ(entity->getAttribute(list), end) << where << ": the list attribute is the relation";
            EXPECT_EQ(end->inverseEntity(), std::u16string(root.childPrefix) + u"ACTVT_" + kinds[i]) << where;
            EXPECT_EQ(end->inverseAttribute(), root.role) << where;
            EXPECT_EQ(end->cascadeString(), u"save,create,update,delete") << where;
            EXPECT_TRUE(end->isCascadeParent()) << where;
        }
        // The root is the parent in its four relations and has no parent of its own, so this
        // pointer must be empty.
        EXPECT_FALSE(entity->cascadeParent()) << where << " is no cascade child";
    }
}

}  // namespace
}  // namespace activitymetadata
}  // namespace kolva::testing
