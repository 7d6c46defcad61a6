// The generated alert family of KOLVA as the data model shares it with the server: the stored SQL texts of every
// finder of the ten entities and their companions, the attribute rows, the operation lists in id order, the
// entities with their indexes, and both ends of the alert's three relationships.
#include <gtest/gtest.h>

#include "KolvaMetadataSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "objectlayer/query/metadata/ZYROperationMetaData.h"
#include "objectlayer/query/metadata/ZYRParameterMetaData.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "packages/kolva/Alerts.h"
#include "platform/text/Utf.h"

namespace kolva::testing::alertmetadata {
namespace {

using metadata::entityOf;
using metadata::expectAttributesById;
using metadata::expectFinderShapes;
using metadata::expectFinderTexts;
using metadata::expectOperations;
using metadata::FinderShape;
using metadata::FinderText;
using metadata::kQuery;
using metadata::OperationRow;

using Alert = ZYR_KOLVAALERT_ACTIVE;
using Comment = ZYR_KOLVAA_ALERT_COMMENTS;
using Responsible = ZYR_KOLVAA_ALERT_RESPONSIBLE;
using Result = ZYR_KOLVAA_ALERT_RESULTS;
using Load = ZYR_KOLVAALERT_ACTIVE_LDCTRL;
using Category = ZYR_KOLVAALERT_CAT_CUST;
using ResultCode = ZYR_KOLVAALERT_RESULT_CUST;
using Status = ZYR_KOLVAALERT_STATUS_CUST;

// Select lists and pending filters as the model states them for the four replicated tables.
#define ALERTS_SELECT                                                                                               \
    u" x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\",x.\"l\",x.\"m\",x.\"n\","    \
    u"x.\"o\",x.\"p\",x.\"q\",x.\"r\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"s\",x.\"_rc\",x.\"_ds\","     \
    u"x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\""
// A row passes when it is pending, or when the _os table holds no row with its surrogate key,
// which for the alert is column s. So a row with pending 0 whose key is in the _os table is left
// out, while the same row with pending 1 is kept. The outer brackets matter because the named
// finders append " and ( ... )": AND binds tighter than OR, so without them findByPriority would
// return pending alerts of every priority.
#define ALERTS_FILTER                                                                                          \
    u"(((x.\"pending\" = 1 or not exists (select x_os.\"s\" from \"kolva_1_0_alert_active_os\" x_os where " \
    u"x_os.\"s\" = x.\"s\"))))"
// The list follows the attribute order asserted further down, less the attributes that are not
// read as columns. For a comment, 18 attributes less ALERTACTIVE1, ALERTACTIVE1Valid, cvpOperation
// and cvpOperationLobs give these 14 columns. The two large texts are represented by their lengths
// alone, so a finder does not fetch them. The leading blank belongs to the stored text.
#define ALERTS_COMMENTS_SELECT                                                                                            \
    u" x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"ALERTACTIVE1FK\",x.\"e\","   \
    u"x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\""
// The same rule as for the alert, but the letter changes with the table, because the surrogate key
// follows the entity's own columns: s for the alert, e here, g for the responsible and h for the
// results. When a filter is adapted to another table, the letter on both sides of the comparison
// and the name of the _os table have to change together.
#define ALERTS_COMMENTS_FILTER                                                                                           \
    u"(((x.\"pending\" = 1 or not exists (select x_os.\"e\" from \"kolva_1_0_a_alert_comments_os\" x_os where " \
    u"x_os.\"e\" = x.\"e\"))))"
#define ALERTS_RESPONSIBLE_SELECT                                                                                  \
    u" x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\","          \
    u"x.\"ALERTACTIVE1FK\",x.\"g\",x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\""
#define ALERTS_RESPONSIBLE_FILTER                                                                                           \
    u"(((x.\"pending\" = 1 or not exists (select x_os.\"g\" from \"kolva_1_0_a_alert_responsible_os\" x_os where " \
    u"x_os.\"g\" = x.\"g\"))))"
// Seven own columns, a to g, come before the shared system columns, against six for the
// responsible and four for the comments. This is why the surrogate key moves on to h, and why the
// results have 21 attributes where the others have 20 and 18.
#define ALERTS_RESULTS_SELECT                                                                                             \
    u" x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\","        \
    u"x.\"ALERTACTIVE1FK\",x.\"h\",x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\""
#define ALERTS_RESULTS_FILTER                                                                                           \
    u"(((x.\"pending\" = 1 or not exists (select x_os.\"h\" from \"kolva_1_0_a_alert_results_os\" x_os where " \
    u"x_os.\"h\" = x.\"h\"))))"
// Unlike the select lists above, this one has no leading blank, since findSub places it behind
// "select " and findAll puts its own blank in front. The alias is s rather than x, so both
// statements have to name their table as s.
#define ALERTS_PULL_SELECT u"s.\"username\",s.\"remoteId\",s.\"SyncpUseridParam\",s.\"id\""
// The table must be a string literal, because the text is joined from adjacent literals at compile
// time. The statement has three markers although findSub takes two parameters: the user id is
// tested once for equality and once for null. With a null user id the comparison "=?" is not true
// for any row, so the second branch is what finds the row whose SyncpUseridParam is null. The CAST
// gives that last marker a type, which a bare marker in front of IS NULL would not have.
#define ALERTS_FIND_SUB(table)                                                                                       \
    u"select " ALERTS_PULL_SELECT u" from \"" table u"\" s where s.\"username\" =? and ( s.\"SyncpUseridParam\"=? or " \
    u"(s.\"SyncpUseridParam\" IS NULL AND CAST(? AS varchar(100)) IS NULL))"

// The texts are written out down to blanks and letter case, so the differences between them are
// deliberate: findAll uses "FROM ... where", the named finders "FROM ... WHERE" and the child
// finders "from ... where" with "=?" closed up. Tidying one of them here would make it differ from
// the stored text.
TEST(KolvaAlertMetadata, EveryFinderTextIsTheLiteralOfTheModel) {
    // The entity finders that return a list are stored without their verb and begin with a blank,
    // while those that return one row begin with SELECT; findSub carries a lower-case select of
    // its own. Example: findByPriority filters on column e, which is PRIORITY, and sorts by column
    // g, which is EXPIRY_DATE, descending, so the latest expiry comes first. The two blanks before
    // ORDER BY are part of the text.
    const FinderText cases[] = {
        {Alert::info(), u"findAll", ALERTS_SELECT u" FROM \"kolva_1_0_alert_active\" x where " ALERTS_FILTER},
        {Alert::info(), u"findByPriority",
         ALERTS_SELECT u" FROM \"kolva_1_0_alert_active\" x WHERE " ALERTS_FILTER
                      u" and ( x.\"e\" = ?)  ORDER BY x.\"g\" desc"},
        {Alert::info(), u"findByBP",
         ALERTS_SELECT u" FROM \"kolva_1_0_alert_active\" x WHERE " ALERTS_FILTER
                      u" and ( x.\"h\" = ?)  ORDER BY x.\"g\" desc"},
        {Alert::info(), u"findByBpAndPriority",
         ALERTS_SELECT u" FROM \"kolva_1_0_alert_active\" x WHERE " ALERTS_FILTER
                      u" and ( x.\"h\" = ? AND x.\"e\" = ?)  ORDER BY x.\"g\" desc"},
        {Alert::info(), u"findByAlertId",
         u"SELECT" ALERTS_SELECT u" FROM \"kolva_1_0_alert_active\" x WHERE " ALERTS_FILTER u" and ( x.\"a\" = ?)"},
        {Comment::info(), u"findAll", ALERTS_COMMENTS_SELECT u" FROM \"kolva_1_0_a_alert_comments\" x where " ALERTS_COMMENTS_FILTER},
        {Comment::info(), u"findByAlertId",
         ALERTS_COMMENTS_SELECT u" FROM \"kolva_1_0_a_alert_comments\" x WHERE " ALERTS_COMMENTS_FILTER
                         u" and ( x.\"c\" = ?)  ORDER BY x.\"b\""},
        {Comment::info(), u"getALERTCOMMENTSs_for_ALERT_ACTIVE",
         ALERTS_COMMENTS_SELECT u" from \"kolva_1_0_a_alert_comments\" x where " ALERTS_COMMENTS_FILTER
                         u" and ( x.\"ALERTACTIVE1FK\"=?)"},
        {Responsible::info(), u"findAll",
         ALERTS_RESPONSIBLE_SELECT u" FROM \"kolva_1_0_a_alert_responsible\" x where " ALERTS_RESPONSIBLE_FILTER},
        {Responsible::info(), u"getALERTRESPONSIBLEs_for_ALERT_ACTIVE",
         ALERTS_RESPONSIBLE_SELECT u" from \"kolva_1_0_a_alert_responsible\" x where " ALERTS_RESPONSIBLE_FILTER
                            u" and ( x.\"ALERTACTIVE1FK\"=?)"},
        {Result::info(), u"findAll", ALERTS_RESULTS_SELECT u" FROM \"kolva_1_0_a_alert_results\" x where " ALERTS_RESULTS_FILTER},
        {Result::info(), u"getALERTRESULTSs_for_ALERT_ACTIVE",
         ALERTS_RESULTS_SELECT u" from \"kolva_1_0_a_alert_results\" x where " ALERTS_RESULTS_FILTER
                        u" and ( x.\"ALERTACTIVE1FK\"=?)"},
        {ZYR_KOLVAALERT_ACTIVE_pull_pq::info(), u"findAll", u" " ALERTS_PULL_SELECT u" from \"kolva_1_0_alert_active_pull_pq\" s"},
        {ZYR_KOLVAALERT_ACTIVE_pull_pq::info(), u"findSub", ALERTS_FIND_SUB(u"kolva_1_0_alert_active_pull_pq")},
        // The load control's statement is "select" and this text: two blanks.
        {Load::info(), u"findAll", u" x.\"a\",x.\"b\",x.\"c\" FROM \"kolva_1_0_alert_active_ldctrl\" x"},
        {ZYR_KOLVAALERT_ACTIVE_LDCTRL_pull_pq::info(), u"findAll",
         u" " ALERTS_PULL_SELECT u" from \"kolva_1_0_alert_active_ldctrl_pull_pq\" s"},
        {ZYR_KOLVAALERT_ACTIVE_LDCTRL_pull_pq::info(), u"findSub", ALERTS_FIND_SUB(u"kolva_1_0_alert_active_ldctrl_pull_pq")},
        {Category::info(), u"findAll", u" x.\"a\",x.\"b\",x.\"c\",x.\"d\" FROM \"kolva_1_0_alert_cat_cust\" x"},
        {Category::info(), u"findByAlertType",
         u" x.\"a\",x.\"b\",x.\"c\",x.\"d\" FROM \"kolva_1_0_alert_cat_cust\" x WHERE x.\"a\" = ? ORDER BY x.\"b\""},
        {Category::info(), u"findByAlertTypeAndAlertCat",
         u"SELECT x.\"a\",x.\"b\",x.\"c\",x.\"d\" FROM \"kolva_1_0_alert_cat_cust\" x WHERE x.\"a\" = ? AND "
         u"x.\"b\" = ?"},
        {ResultCode::info(), u"findAll",
         u" x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\" FROM \"kolva_1_0_alert_result_cust\" x"},
        {ResultCode::info(), u"findByAlertType",
         u" x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\" FROM \"kolva_1_0_alert_result_cust\" x WHERE x.\"a\" = ? "
         u"ORDER BY x.\"b\""},
        {ResultCode::info(), u"findByAlertTypeAndResCode",
         u"SELECT x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\" FROM \"kolva_1_0_alert_result_cust\" x WHERE "
         u"x.\"a\" = ? AND x.\"b\" = ? AND x.\"c\" = ?"},
        {Status::info(), u"findAll", u" x.\"a\",x.\"b\",x.\"c\" FROM \"kolva_1_0_alert_status_cust\" x"},
        {Status::info(), u"findByPrimaryKey",
         u"SELECT x.\"a\",x.\"b\",x.\"c\" FROM \"kolva_1_0_alert_status_cust\" x WHERE x.\"a\" = ?"},
    };
    // A change to one of the shared macros shows up in every row that uses it. If all the alert
    // rows fail together, look at ALERTS_SELECT or ALERTS_FILTER first; if a single row fails,
    // look at that finder's own tail.
    expectFinderTexts(cases);

    // Which finders answer one row, and what they bind: every parameter a string but the child finders' key.
    const FinderShape finders[] = {
        {Alert::info(), u"findByPriority", false, {u"string"}},
        {Alert::info(), u"findByBpAndPriority", false, {u"string", u"string"}},
        {Alert::info(), u"findByAlertId", true, {u"string"}},
        {Comment::info(), u"getALERTCOMMENTSs_for_ALERT_ACTIVE", false, {u"long?"}},
        {Result::info(), u"getALERTRESULTSs_for_ALERT_ACTIVE", false, {u"long?"}},
        {Category::info(), u"findByAlertType", false, {u"string"}},
        {ResultCode::info(), u"findByAlertTypeAndResCode", true, {u"string", u"string", u"string"}},
        {Status::info(), u"findByPrimaryKey", true, {u"string"}},
    };
    // The flag agrees with the texts above: the finders marked true here are stored with SELECT.
    // The parameters stand in marker order, so findByBpAndPriority binds the partner to x."h"
    // first and the priority to x."e" second; as both are strings, a swap would not show in the
    // types. findByAlertTypeAndResCode takes three values, one more than its name suggests,
    // because its statement also compares column c.
    expectFinderShapes(finders);
}

// Two checks complement each other here. The rows look at selected attributes in full, found by
// id, and the name lists then fix which attributes an entity has and in what order. An attribute
// that is added, dropped or moved is therefore noticed even if it has no row of its own.
TEST(KolvaAlertMetadata, AttributeRowsFollowTheModel) {
    using P = ZYR_KOLVAALERT_ACTIVE_pull_pq;
    using S = ZYR_KOLVAALERT_ACTIVESynchronizationParameters;
    using LP = ZYR_KOLVAALERT_ACTIVE_LDCTRL_pull_pq;
    using LS = ZYR_KOLVAALERT_ACTIVE_LDCTRLSynchronizationParameters;
    // A row gives the id, name, type, database type, column, length and nullability, then optional
    // further values. The string attributes of the business data have a database width of four
    // times their length: ALERT_ID has 10 characters and varchar(40), TEXT has 132 and
    // varchar(528). user_sp is different, with 300 for both. Types without a length carry -1, and
    // the nullable flag agrees with the "?" of the type. Relationships have no column at all,
    // while ALERTACTIVE1Valid names the column "none". Column letters skip k: STATUS is j and
    // NRETRIES, the next attribute, is l.
    expectAttributesById({
        {&Alert::info, {474, u"ALERT_ID", u"string", u"varchar(40)", u"a", 10, false}},
        {&Alert::info, {478, u"PRIORITY", u"string?", u"varchar(4)", u"e", 1, true}},
        {&Alert::info, {480, u"EXPIRY_DATE", u"date?", u"date", u"g", -1, true}},
        {&Alert::info, {483, u"STATUS", u"string?", u"varchar(20)", u"j", 5, true}},
        {&Alert::info, {484, u"NRETRIES", u"string?", u"varchar(8)", u"l", 2, true}},
        {&Alert::info, {486, u"CLOUSURE_TIME", u"time?", u"time", u"n", -1, true}},
        {&Alert::info, {490, u"NUM_OPER_EXT", u"string", u"varchar(80)", u"r", 20, false}},
        {&Alert::info, {492, u"ALERTCOMMENTSs", u"A_ALERT_COMMENTS*", u"LONG VARCHAR", std::nullopt, -1, false}},
        {&Alert::info, {493, u"ALERTRESPONSIBLEs", u"A_ALERT_RESPONSIBLE*", u"LONG VARCHAR", std::nullopt, -1, false}},
        {&Alert::info, {494, u"ALERTRESULTSs", u"A_ALERT_RESULTS*", u"LONG VARCHAR", std::nullopt, -1, false}},
        {&Alert::info, {20002, u"pendingChange", u"char", u"char(1)", u"_pc", 1, false}},
        {&Alert::info, {8309, u"cvpOperation", u"bigString?", u"long varchar", u"cvp_operation_header", -1, true}},
        {&Alert::info, {8310, u"cvpOperationLobs", u"bigString?", u"long varchar", u"cvp_operation_lobs", -1, true}},
        {&Alert::info, {491, u"surrogateKey", u"long", u"decimal(20,0)", u"s", -1, false, u"", u"null", u"", 1}},
        {&Alert::info, {20004, u"replayCounter", u"long", u"decimal(20,0)", u"_rc", -1, false, u"_rc"}},
        {&Alert::info, {14812, u"cvpOperationLobsLength", u"long", u"decimal(20,0)", u"cvpOperationLobs_length", -1,
         false}},
        {&Comment::info, {4251, u"TEXT", u"string?", u"varchar(528)", u"d", 132, true}},
        {&Comment::info, {4253, u"ALERTACTIVE1", u"ALERT_ACTIVE", u"LONG VARCHAR", std::nullopt, -1, false}},
        {&Comment::info, {11202, u"ALERTACTIVE1FK", u"long?", u"decimal(20,0)", u"ALERTACTIVE1FK", -1, true}},
        {&Comment::info, {11206, u"ALERTACTIVE1Valid", u"boolean", u"tinyint", u"none", -1, false}},
        {&Comment::info, {4252, u"surrogateKey", u"long", u"decimal(20,0)", u"e", -1, false, u"", u"null", u"", 1}},
        {&Comment::info, {15776, u"cvpOperationLobsLength", u"long", u"decimal(20,0)", u"cvpOperationLobs_length", -1,
         false}},
        {&Responsible::info, {4309, u"RESP_USERID", u"string", u"varchar(48)", u"d", 12, false}},
        {&Responsible::info, {4311, u"BP_ROLE_TYPE", u"string?", u"varchar(24)", u"f", 6, true}},
        {&Responsible::info, {11248, u"ALERTACTIVE1FK", u"long?", u"decimal(20,0)", u"ALERTACTIVE1FK", -1, true}},
        {&Responsible::info, {4312, u"surrogateKey", u"long", u"decimal(20,0)", u"g", -1, false, u"", u"null", u"", 1}},
        {&Result::info, {4327, u"CODEGRUPPE", u"string", u"varchar(32)", u"b", 8, false}},
        {&Result::info, {4329, u"COUNTER", u"string", u"varchar(16)", u"d", 4, false}},
        {&Result::info, {4331, u"OBJ_ID", u"string?", u"varchar(80)", u"f", 20, true}},
        {&Result::info, {11298, u"ALERTACTIVE1Valid", u"boolean", u"tinyint", u"none", -1, false}},
        {&Result::info, {4333, u"surrogateKey", u"long", u"decimal(20,0)", u"h", -1, false, u"", u"null", u"", 1}},
        {&Load::info, {1205, u"ALERT_ID", u"string", u"varchar(40)", u"a", 10, false}},
        {&Load::info, {1206, u"USERID", u"string", u"varchar(48)", u"b", 12, false}},
        {&Load::info, {1207, u"surrogateKey", u"long", u"decimal(20,0)", u"c", -1, false, u"", u"null", u"", 1}},
        {&Category::info, {1233, u"ALERT_CAT_DESC", u"string", u"varchar(160)", u"c", 40, false}},
        {&ResultCode::info, {1261, u"CODEGRUPPE", u"string", u"varchar(32)", u"c", 8, false}},
        {&ResultCode::info, {1264, u"surrogateKey", u"long", u"decimal(20,0)", u"f", -1, false, u"", u"null", u"", 1}},
        {&Status::info, {1290, u"ALERT_STS_COD", u"string", u"varchar(20)", u"a", 5, false}},
        {&Status::info, {1291, u"ALERT_STS_DESC", u"string", u"varchar(120)", u"b", 30, false}},
        {&P::info, {6039, u"SyncpUseridParam", u"string?", u"varchar(48)", u"SyncpUseridParam", 12, true, u"", u"null",
         u"PK_USERID"}},
        {&P::info, {6034, u"id", u"long", u"decimal(20,0)", u"id", -1, false, u"", u"null", u"", 2}},
        {&S::info, {6022, u"SyncpUserid", u"string?", u"varchar(48)", u"SyncpUserid", 12, true, u"", u"(absent)",
         u"PK_USERID"}},
        {&S::info, {6023, u"SyncpUseridUserDefined", u"boolean", u"tinyint", u"SyncpUseridUserDefined", -1, false, u"",
         u"false"}},
        {&S::info, {6025, u"size_sp", u"int", u"integer", u"size_sp", -1, false, u"", u"1"}},
        {&S::info, {6024, u"user_sp", u"string", u"varchar(300)", u"user_sp", 300, false}},
        {&LP::info, {6298, u"SyncpUseridParam", u"string?", u"varchar(48)", u"SyncpUseridParam", 12, true, u"", u"null",
         u"PK_USERID"}},
        {&LP::info, {6293, u"id", u"long", u"decimal(20,0)", u"id", -1, false, u"", u"null", u"", 2}},
        {&LS::info, {6281, u"SyncpUserid", u"string?", u"varchar(48)", u"SyncpUserid", 12, true, u"", u"(absent)",
         u"PK_USERID"}},
        {&LS::info, {6283, u"user_sp", u"string", u"varchar(300)", u"user_sp", 300, false}},
    });
    // The attribute lists in metadata order: the alert's 31, the children's system tail behind their link.
    auto names = [](const ZYRGeneratedClass& info) {
        // The names are collected in list order without sorting, so the comparisons below test the
        // order as well as the content. Relationships such as ALERTCOMMENTSs appear among them,
        // since they are attributes too and pass the same cast. An attribute without a name would
        // enter as an empty string, which keeps the later positions in line and shows up as a
        // mismatch.
        std::vector<std::u16string> out;
        const auto entity = entityOf(info);
        for (int32_t i = 0; i < entity->attributes()->size(); ++i)
            out.push_back(
                std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(entity->attributes()->item(i))->name().value_or(u""));
        return out;
    };
    // The 31 names are 17 business attributes, 3 relationships, 4 pending and replay flags, the 2
    // large operation texts, the surrogate key, the replay counter, the submit switch and the 2
    // lengths. Without the relationships and the large texts 26 remain, which is the number of
    // columns in ALERTS_SELECT.
    EXPECT_EQ(names(Alert::info()),
              (std::vector<std::u16string>{
                  u"ALERT_ID", u"ALERT_TYPE", u"ALERT_CAT", u"ALERT_DESC", u"PRIORITY", u"INIT_DATE", u"EXPIRY_DATE",
                  u"BP_NUMBER", u"BP_ROL", u"STATUS", u"NRETRIES", u"CLOUSURE_DATE", u"CLOUSURE_TIME",
                  u"LASTNOTIF_DATE", u"COMPRO_DATE", u"COMPRO_TIME", u"NUM_OPER_EXT", u"ALERTCOMMENTSs",
                  u"ALERTRESPONSIBLEs", u"ALERTRESULTSs", u"pending", u"pendingChange", u"replayPending",
                  u"replayFailure", u"cvpOperation", u"cvpOperationLobs", u"surrogateKey", u"replayCounter",
                  u"disableSubmit", u"cvpOperationLength", u"cvpOperationLobsLength"}));
    // The link to the alert is spread over three attributes. ALERTACTIVE1 follows the four own
    // attributes directly, while ALERTACTIVE1FK and ALERTACTIVE1Valid come later, between the
    // large operation texts and the surrogate key.
    EXPECT_EQ(names(Comment::info()),
              (std::vector<std::u16string>{u"TEXTID", u"IND", u"ALERT_ID", u"TEXT", u"ALERTACTIVE1", u"pending",
                                           u"pendingChange", u"replayPending", u"replayFailure", u"cvpOperation",
                                           u"cvpOperationLobs", u"ALERTACTIVE1FK", u"ALERTACTIVE1Valid",
                                           u"surrogateKey", u"replayCounter", u"disableSubmit", u"cvpOperationLength",
                                           u"cvpOperationLobsLength"}));
    // The count follows from the comment's list: 14 of its 18 names are link and system
    // attributes, and the six own columns a to f make 20. With the seven own columns of the
    // results the same sum gives 21.
    EXPECT_EQ(names(Responsible::info()).size(), 20u);
    EXPECT_EQ(names(Result::info()).size(), 21u);
    EXPECT_EQ(names(Load::info()), (std::vector<std::u16string>{u"ALERT_ID", u"USERID", u"surrogateKey"}));
    EXPECT_EQ(names(Category::info()),
              (std::vector<std::u16string>{u"ALERT_TYPE", u"ALERT_CAT", u"ALERT_CAT_DESC", u"surrogateKey"}));
    EXPECT_EQ(names(ResultCode::info()),
              (std::vector<std::u16string>{u"ALERT_TYPE", u"RESULT_CODE", u"CODEGRUPPE", u"RESULT_DESC",
                                           u"GRUPPE_DESC", u"surrogateKey"}));
    EXPECT_EQ(names(Status::info()), (std::vector<std::u16string>{u"ALERT_STS_COD", u"ALERT_STS_DESC", u"surrogateKey"}));
    // A subscription is reached through its static metaData() and not through info(), so the names
    // helper does not fit it. The size is asserted first because a failed ASSERT leaves the test,
    // and item(0) is then not read from an empty list.
    const auto subscription = ZYR_KOLVAALERT_ACTIVESubscription::metaData();
    ASSERT_EQ(subscription->attributes()->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(subscription->attributes()->item(0))->ident(), 6020);
    const auto loadSubscription = ZYR_KOLVAALERT_ACTIVE_LDCTRLSubscription::metaData();
    ASSERT_EQ(loadSubscription->attributes()->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(loadSubscription->attributes()->item(0))->ident(),
              6279);
}

// The one parameter shared by the three child finders, which compare it with ALERTACTIVE1FK. It
// bears the name of the alert's key but has the nullable type "long?", like the foreign key
// column, although the alert's own surrogateKey attribute is a plain "long".
const std::pair<std::u16string_view, std::u16string_view> kParentKey{u"surrogateKey", u"long?"};

// The expected lists are put together from blocks, because the generated operations keep a fixed
// sequence: the entity's own finders and operations, then the common tail, then the two query
// operations, and for the alert the relationship accessors last. A new operation has to be entered
// at its place in this sequence and not simply at the end.
TEST(KolvaAlertMetadata, OperationListsInIdOrder) {
    // The seven operations that the four replicated entities have in common. The flag separates
    // submitPending, false, from submitPendingOperations, true, and it is true for the finders and
    // queries as well. The letter is 'o' for everything except the operations named ALERT_...,
    // which carry 'c', 'u' or 'd'.
    const std::vector<OperationRow> replicatedTail = {{u"refresh", u"void", false, 'o', {}},
                                                      {u"_pk", u"long?", false, 'o', {}},
                                                      {u"submitPending", u"void", false, 'o', {}},
                                                      {u"cancelPending", u"void", false, 'o', {}},
                                                      {u"submitPendingOperations", u"void", true, 'o', {}},
                                                      {u"cancelPendingOperations", u"void", true, 'o', {}},
                                                      {u"save", u"void", false, 'o', {}}};
    // The head is taken by value and the tail by reference, so a call extends its own copy and
    // replicatedTail and localTail stay unchanged for the next entity. Nested calls read from the
    // inside out: with(with(own, tail), queries) yields own, tail, queries. For the responsible
    // that is 1 + 7 + 2, ten rows.
    auto with = [](std::vector<OperationRow> head, const std::vector<OperationRow>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // The return type of findWithQuery is passed in because it differs for each entity, while
    // getSize returns an int for all of them. Both take the same query parameter.
    auto queries = [](std::u16string_view list) {
        return std::vector<OperationRow>{{u"findWithQuery", list, true, 'o', {kQuery}},
                                         {u"getSize", u"int", true, 'o', {kQuery}}};
    };
    // The alert has 22 rows: 7 of its own, 7 from the tail, 2 queries and 6 for its children. Each
    // of the three relationships adds a pair, FilterBy and Size, which is false in the flag where
    // findWithQuery and getSize are true. findAll has a stored text but no row here.
    expectOperations(
        Alert::info(),
        with(with(with({{u"findByPriority", u"ALERT_ACTIVE*", true, 'o', {{u"PRIORITY", u"string"}}},
                        {u"findByBP", u"ALERT_ACTIVE*", true, 'o', {{u"BP_NUMBER", u"string"}}},
                        {u"findByBpAndPriority", u"ALERT_ACTIVE*", true, 'o',
                         {{u"BP_NUMBER", u"string"}, {u"PRIORITY", u"string"}}},
                        {u"findByAlertId", u"ALERT_ACTIVE", true, 'o', {{u"ALERT_ID", u"string"}}},
                        {u"ALERT_CLOSE", u"void", false, 'u', {}},
                        {u"ALERT_READ_ENTITY", u"void", false, 'u', {}},
                        {u"ALERT_UPDATE_FCOMP", u"void", false, 'u', {}}},
                       replicatedTail),
                  queries(u"ALERT_ACTIVE*")),
             {{u"getALERTCOMMENTSsFilterBy", u"A_ALERT_COMMENTS*", false, 'o', {kQuery}},
              {u"getALERTCOMMENTSsSize", u"int", false, 'o', {kQuery}},
              {u"getALERTRESPONSIBLEsFilterBy", u"A_ALERT_RESPONSIBLE*", false, 'o', {kQuery}},
              {u"getALERTRESPONSIBLEsSize", u"int", false, 'o', {kQuery}},
              {u"getALERTRESULTSsFilterBy", u"A_ALERT_RESULTS*", false, 'o', {kQuery}},
              {u"getALERTRESULTSsSize", u"int", false, 'o', {kQuery}}}));
    // The letter does not always follow the name: ALERT_UPSERT_COMMENTS counts as a create, 'c'.
    // findByAlertId returns a list here, hence the "*", while the alert's finder of the same name
    // returns a single ALERT_ACTIVE.
    expectOperations(Comment::info(),
                     with(with({{u"findByAlertId", u"A_ALERT_COMMENTS*", true, 'o', {{u"ALERT_ID", u"string"}}},
                                {u"ALERT_UPSERT_COMMENTS", u"void", false, 'c', {{u"IM_TEXT", u"string"}}},
                                {u"ALERT_UPDATE_COMMENTS", u"void", false, 'u', {{u"IM_TEXT", u"string"}}},
                                {u"ALERT_DELETE_COMMENTS_FROM_CDB", u"void", false, 'd', {}},
                                {u"getALERTCOMMENTSs_for_ALERT_ACTIVE", u"A_ALERT_COMMENTS*", true, 'o', {kParentKey}}},
                               replicatedTail),
                          queries(u"A_ALERT_COMMENTS*")));
    expectOperations(Responsible::info(),
                     with(with({{u"getALERTRESPONSIBLEs_for_ALERT_ACTIVE", u"A_ALERT_RESPONSIBLE*", true, 'o',
                                 {kParentKey}}},
                               replicatedTail),
                          queries(u"A_ALERT_RESPONSIBLE*")));
    // The three operations of the results take no parameters, unlike the create and update
    // operations of the comments, which pass IM_TEXT.
    expectOperations(Result::info(),
                     with(with({{u"ALERT_ADD_RESULT", u"void", false, 'c', {}},
                                {u"ALERT_UPDATE_RESULT", u"void", false, 'u', {}},
                                {u"ALERT_DELETE_RESULT", u"void", false, 'd', {}},
                                {u"getALERTRESULTSs_for_ALERT_ACTIVE", u"A_ALERT_RESULTS*", true, 'o', {kParentKey}}},
                               replicatedTail),
                          queries(u"A_ALERT_RESULTS*")));
    // The load control and the three customizing entities have just these two operations in their
    // tail, with neither save nor any of the pending operations. This fits the entity table below,
    // where they are client-only and do not allow pending changes.
    const std::vector<OperationRow> localTail = {{u"refresh", u"void", false, 'o', {}},
                                                 {u"_pk", u"long?", false, 'o', {}}};
    expectOperations(Load::info(), with(localTail, queries(u"ALERT_ACTIVE_LDCTRL*")));
    expectOperations(Category::info(),
                     with(with({{u"findByAlertType", u"ALERT_CAT_CUST*", true, 'o', {{u"ALERT_TYPE", u"string"}}},
                                {u"findByAlertTypeAndAlertCat", u"ALERT_CAT_CUST", true, 'o',
                                 {{u"ALERT_TYPE", u"string"}, {u"ALERT_CAT", u"string"}}}},
                               localTail),
                          queries(u"ALERT_CAT_CUST*")));
    // The third parameter is spelled CODE_GRUPPE, while the attribute behind column c is
    // CODEGRUPPE. The parameter name is an expected value of its own, so the two spellings must
    // not be aligned here.
    expectOperations(ResultCode::info(),
                     with(with({{u"findByAlertType", u"ALERT_RESULT_CUST*", true, 'o', {{u"ALERT_TYPE", u"string"}}},
                                {u"findByAlertTypeAndResCode", u"ALERT_RESULT_CUST", true, 'o',
                                 {{u"ALERT_TYPE", u"string"}, {u"RESULT_CODE", u"string"},
                                  {u"CODE_GRUPPE", u"string"}}}},
                               localTail),
                          queries(u"ALERT_RESULT_CUST*")));
    expectOperations(Status::info(),
                     with(with({{u"findByPrimaryKey", u"ALERT_STATUS_CUST", true, 'o', {{u"ALERT_STS_COD", u"string"}}}},
                               localTail),
                          queries(u"ALERT_STATUS_CUST*")));
    // The pairs decay their literals to pointers, which gives both the same type although the
    // names differ in length; the braced list would not compile with two different element types.
    // The pointer is turned into a string again before the suffixes are added.
    for (const auto& [info, list] :
         {std::pair{&ZYR_KOLVAALERT_ACTIVE_pull_pq::info, u"ALERT_ACTIVE_pull_pq"},
          std::pair{&ZYR_KOLVAALERT_ACTIVE_LDCTRL_pull_pq::info, u"ALERT_ACTIVE_LDCTRL_pull_pq"}}) {
        const std::u16string name(list);
        // The suffix tells how many rows come back: "*" stands for a list and "?" for one row that
        // may be missing. The single-row finders of the entities above use the bare name instead.
        // The pull queues also differ in listing findAll as an operation and in having neither
        // findWithQuery nor getSize.
        const std::u16string all = name + u"*";
        const std::u16string one = name + u"?";
        expectOperations(info(), {{u"findAll", all, true, 'o', {}},
                                  {u"findSub", one, true, 'o', {{u"_username", u"string?"}, {u"SyncpUserid", u"string?"}}},
                                  {u"refresh", u"void", false, 'o', {}},
                                  {u"_pk", u"long?", false, 'o', {}},
                                  {u"save", u"void", false, 'o', {}}});
    }
    // The key of the synchronization parameters is a string, so _pk returns "string?" where the
    // other entities return "long?". They have no finders, and accordingly no rows among the
    // finder texts.
    for (const auto info : {&ZYR_KOLVAALERT_ACTIVESynchronizationParameters::info,
                            &ZYR_KOLVAALERT_ACTIVE_LDCTRLSynchronizationParameters::info})
        expectOperations(info(), {{u"refresh", u"void", false, 'o', {}},
                                  {u"_pk", u"string?", false, 'o', {}},
                                  {u"save", u"void", false, 'o', {}}});
}

// The first half compares each entity with a table of expected values, the second follows the
// relationships from the alert to its children and back. The ends are checked in both directions
// because each one names the other, and a rename on one side alone would leave them pointing past
// each other.
TEST(KolvaAlertMetadata, EntitiesIndexesAndBothEndsOfTheThreeRelationships) {
    // The class is held as the address of its info() function, which is called inside the loop, so
    // setting up the table does not touch the metadata. clientOnly also decides what is expected
    // of allowPending and therefore has no second column.
    struct Entity {
        const ZYRGeneratedClass& (*info)();
        int32_t id;
        std::u16string_view name;
        std::u16string_view table;
        std::u16string_view group;
        bool clientOnly;
        std::vector<std::u16string> indexes;
    };
    // The children carry an index on ALERTACTIVE1FK, the column their child finders filter by.
    // Both pull queues are in the group "unsubscribe", whatever the group of their entity, and the
    // synchronization parameters have an empty group name.
    const Entity entities[] = {
        {&Alert::info, 14, u"ALERT_ACTIVE", u"kolva_1_0_alert_active", u"SyncGrpAlertActive", false, {}},
        {&Comment::info, 25, u"A_ALERT_COMMENTS", u"kolva_1_0_a_alert_comments", u"SyncGrpAlertActive", false,
         {u"ALERTACTIVE1FK"}},
        {&Responsible::info, 26, u"A_ALERT_RESPONSIBLE", u"kolva_1_0_a_alert_responsible", u"SyncGrpAlertActive",
         false, {u"ALERTACTIVE1FK"}},
        {&Result::info, 27, u"A_ALERT_RESULTS", u"kolva_1_0_a_alert_results", u"SyncGrpAlertActive", false,
         {u"ALERTACTIVE1FK"}},
        {&ZYR_KOLVAALERT_ACTIVE_pull_pq::info, 17, u"ALERT_ACTIVE_pull_pq", u"kolva_1_0_alert_active_pull_pq",
         u"unsubscribe", true, {u"remoteId", u"param_pull_index"}},
        {&ZYR_KOLVAALERT_ACTIVESynchronizationParameters::info, 182, u"ALERT_ACTIVESynchronizationParameters",
         u"co_kolva_1_0_alert_activesp", u"", true, {}},
        {&Load::info, 15, u"ALERT_ACTIVE_LDCTRL", u"kolva_1_0_alert_active_ldctrl", u"SyncGrpActiveAlertsLoadCtrl",
         true, {}},
        {&ZYR_KOLVAALERT_ACTIVE_LDCTRL_pull_pq::info, 16, u"ALERT_ACTIVE_LDCTRL_pull_pq",
         u"kolva_1_0_alert_active_ldctrl_pull_pq", u"unsubscribe", true, {u"remoteId", u"param_pull_index"}},
        {&ZYR_KOLVAALERT_ACTIVE_LDCTRLSynchronizationParameters::info, 189,
         u"ALERT_ACTIVE_LDCTRLSynchronizationParameters", u"co_kolva_1_0_alert_active_ldctrlsp", u"", true, {}},
        {&Category::info, 18, u"ALERT_CAT_CUST", u"kolva_1_0_alert_cat_cust", u"SyncGrpCustData", true, {}},
        {&ResultCode::info, 19, u"ALERT_RESULT_CUST", u"kolva_1_0_alert_result_cust", u"SyncGrpCustData", true, {}},
        {&Status::info, 20, u"ALERT_STATUS_CUST", u"kolva_1_0_alert_status_cust", u"SyncGrpCustData", true,
         {u"findByPrimaryKeyIndex"}},
    };
    // A missing entity ends the whole test, as nothing could be read from it and the later rows
    // are then not checked. The other comparisons use EXPECT and go on, so one run reports every
    // deviation, most of them marked with the entity's id.
    for (const Entity& expected : entities) {
        const auto entity = entityOf(expected.info());
        ASSERT_TRUE(entity) << expected.id;
        EXPECT_EQ(entity->id(), expected.id);
        EXPECT_EQ(entity->name(), expected.name);
        EXPECT_EQ(entity->table(), expected.table);
        EXPECT_EQ(entity->synchronizationGroup(), expected.group) << expected.id;
        EXPECT_EQ(entity->isClientOnly(), expected.clientOnly) << expected.id;
        // In this family the two flags are opposites: the alert and its three children allow
        // pending changes and are not client-only, and for the other entities it is the reverse.
        // An entity with both flags equal would need a column of its own in the table.
        EXPECT_EQ(entity->allowPending(), !expected.clientOnly) << expected.id;
        std::vector<std::u16string> names;
        for (int32_t i = 0; i < entity->indexList()->size(); ++i)
            names.push_back(
                std::dynamic_pointer_cast<ZYRIndexMetaData>(entity->indexList()->item(i))->name().value_or(u""));
        // The order of the indexes counts as well: the pull queues list remoteId before
        // param_pull_index.
        EXPECT_EQ(names, expected.indexes) << expected.id;
    }
    EXPECT_TRUE(entityOf(Alert::info())->superClassDefined());
    const auto statusIndex =
        std::dynamic_pointer_cast<ZYRIndexMetaData>(entityOf(Status::info())->indexList()->item(0));
    // The index covers the column that findByPrimaryKey filters by, x."a", which is ALERT_STS_COD.
    // The size is asserted so that item(0) exists and no second attribute goes unnoticed.
    ASSERT_EQ(statusIndex->attributes()->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(statusIndex->attributes()->item(0))->name(),
              u"ALERT_STS_COD");

    const auto alert = entityOf(Alert::info());
    // The alert is the top of the cascade: it has three relationships but no cascade parent,
    // whereas each child has exactly one of both.
    ASSERT_EQ(alert->relationList()->size(), 3);
    EXPECT_FALSE(alert->cascadeParent()) << "an alert is no cascade child";
    const struct {
        std::u16string_view list;
        std::u16string_view child;
        const ZYRGeneratedClass& (*info)();
    } ends[] = {{u"ALERTCOMMENTSs", u"A_ALERT_COMMENTS", &Comment::info},
                {u"ALERTRESPONSIBLEs", u"A_ALERT_RESPONSIBLE", &Responsible::info},
                {u"ALERTRESULTSs", u"A_ALERT_RESULTS", &Result::info}};
    // One round per relationship, first from the alert's list attribute and then from the child's
    // ALERTACTIVE1. The list name is converted to narrow text for the failure messages, since
    // otherwise the three rounds could not be told apart.
    for (const auto& end : ends) {
        const std::string where = platform::u8(end.list);
        const auto parentEnd =
            std::dynamic_pointer_cast<ZYRRelationshipMetaData>(alert->getAttribute(std::u16string(end.list)));
        // A null result covers two cases, an attribute that is missing and one that exists but is
        // not a relationship, because the cast yields null for both.
        ASSERT_TRUE(parentEnd) << where;
        // Saving, creating, updating or deleting an alert is passed on to its children. The
        // child's end is "none", so the same operation on a comment does not reach back to the
        // alert.
        EXPECT_EQ(parentEnd->cascadeString(), u"save,create,update,delete") << where;
        EXPECT_EQ(parentEnd->inverseEntity(), end.child) << where;
        EXPECT_EQ(parentEnd->inverseAttribute(), u"ALERTACTIVE1") << where;
        EXPECT_TRUE(parentEnd->isAssociation()) << where;
        EXPECT_TRUE(parentEnd->isCascadeParent()) << where;

        const auto childEntity = entityOf(end.info());
        const auto childEnd =
            std::dynamic_pointer_cast<ZYRRelationshipMetaData>(childEntity->getAttribute(u"ALERTACTIVE1"));
        ASSERT_TRUE(childEnd) << where;
        EXPECT_EQ(childEnd->cascadeString(), u"none") << where;
        EXPECT_EQ(childEnd->inverseEntity(), u"ALERT_ACTIVE") << where;
        // This closes the circle: ALERTCOMMENTSs names ALERTACTIVE1 as its inverse, and
        // ALERTACTIVE1 of the comments has to name ALERTCOMMENTSs. All three children use the same
        // attribute name for their end, so only the entity together with the attribute identifies
        // a relationship.
        EXPECT_EQ(childEnd->inverseAttribute(), end.list) << where;
        EXPECT_EQ(childEnd->fkAttribute(), u"ALERTACTIVE1FK") << where;
        // The comparison is between pointers, so the relationship has to refer to the very
        // attribute object in the child's list; a copy with equal values would not do. The same
        // holds for cascadeParent() below, which has to return this relationship end itself.
        EXPECT_EQ(childEnd->foreignKey(), childEntity->getAttribute(u"ALERTACTIVE1FK")) << where;
        // The flag is true at both ends, so it does not tell which side is the parent. That shows
        // in the cascade string and in the entity's cascadeParent(), which is set for the child
        // and empty for the alert.
        EXPECT_TRUE(childEnd->isCascadeParent()) << where;
        EXPECT_EQ(childEntity->cascadeParent(), childEnd) << where;
        EXPECT_EQ(childEntity->relationList()->size(), 1) << where;
    }
}

}  // namespace
}  // namespace kolva::testing::alertmetadata

// The batch build puts other test files behind this one.
#undef ALERTS_SELECT
#undef ALERTS_FILTER
#undef ALERTS_COMMENTS_SELECT
#undef ALERTS_COMMENTS_FILTER
#undef ALERTS_RESPONSIBLE_SELECT
#undef ALERTS_RESPONSIBLE_FILTER
#undef ALERTS_RESULTS_SELECT
#undef ALERTS_RESULTS_FILTER
#undef ALERTS_PULL_SELECT
#undef ALERTS_FIND_SUB
