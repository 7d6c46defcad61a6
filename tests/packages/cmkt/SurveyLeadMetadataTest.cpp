// The generated survey and lead families of CMKT as the data model shares them with the server: the stored SQL text
// of every finder of the fifteen classes (each also prepared on a created file), the attribute lists of the survey
// header, its response operation and the answer structure, the operation lists (the response's stated "create", the
// lead's nine of its own, the header's child queries), the indexes and both ends of the header's three
// relationships.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CmktTestPackage.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "packages/cmkt/LeadCustomizing.h"
#include "packages/cmkt/LeadLdCtrl.h"
#include "packages/cmkt/Leads.h"
#include "packages/cmkt/Surveys.h"
#include "packages/kolva/KolvaMetadataSupport.h"
#include "platform/core/Exception.h"

namespace cmkt::testing {
namespace surveyleadmetadata {
namespace {

using kolva::testing::metadata::AttributeRow;
using kolva::testing::metadata::classOf;
using kolva::testing::metadata::counterRows;
using kolva::testing::metadata::entityOf;
using kolva::testing::metadata::expectAttributeList;
using kolva::testing::metadata::expectOperations;
using kolva::testing::metadata::joinRows;
using kolva::testing::metadata::kQuery;
using kolva::testing::metadata::operationLengthRows;
using kolva::testing::metadata::operationRows;
using kolva::testing::metadata::replicationRows;
using kolva::testing::metadata::storedText;
using kolva::testing::metadata::utf8;

using Head = ZYR_CMKTEVAL_HEAD;
using Cat = ZYR_CMKTEVAL_CAT;
using Qu = ZYR_CMKTEVAL_QU;
using Qv = ZYR_CMKTEVAL_QV;
using Rule = ZYR_CMKTEVAL_RULE;
using Zp = ZYR_CMKTEVAL_ZP;
using Respond = ZYR_CMKTEVAL_HEADRESPOND_SURVEYOperation;
using Answer = ZYR_CMKTZNO_RFC_SURVEY_CREATE_IM_ZNO_TT_SURVEY_RESP;
using Lead = ZYR_CMKTLEAD;
using LeadLdCtrl = ZYR_CMKTLEAD_LDCTRL;

// The column lists are macros, not constants, because only string literals join at compile time:
// HEAD_SELECT between two literals becomes one text. This list starts without a space or verb, so
// each use puts u" " or u"SELECT " in front. The letters are column names; the attribute rows
// further down pair a with ID_SURVEY, c with F_DESDE, d with F_HASTA and e with surrogateKey.
#define HEAD_SELECT u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\""
// EVALHEADFK is the one column here with a spoken name, and it stands just before the surrogate
// key's column e. The attribute tail checked below has the same order, except that the role and
// the resolved flag have no column in this list.
#define CAT_SELECT u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"EVALHEADFK\",x.\"e\""
#define QU_SELECT u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"EVALHEADFK\",x.\"i\""
#define QV_SELECT u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"EVALHEADFK\",x.\"g\""
// The letters go from j straight to l, here and in LEAD_SELECT. The gap belongs to the stored
// text, so closing it would make the exact comparison fail.
#define RULE_SELECT u"x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\",x.\"l\""
// Unlike the survey lists above, this one carries its own leading space. That suits the finders
// stored without a verb, but u"SELECT " in front would give two spaces, which is why the lead's
// findByPrimaryKey spells the columns out again.
#define LEAD_SELECT                                                                                             \
    u" x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\",x.\"l\",x.\"m\","        \
    u"x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"n\",x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\","      \
    u"x.\"cvpOperationLobs_length\""
// Decides which copy of a lead is visible. A row with pending = 1 passes at once; any other row
// passes only if lead_os has no row with the same surrogate key n. For n = 7 with an entry in
// lead_os, the row with pending = 0 is hidden and the one with pending = 1 is returned, so a
// finder does not deliver both.
#define LEAD_FILTER \
    u"(((x.\"pending\" = 1 or not exists (select x_os.\"n\" from \"cmkt_1_0_lead_os\" x_os where x_os.\"n\" = x.\"n\"))))"
// The argument has to be a u"" literal, since it is joined with its neighbours and not formatted
// in. LEAD_WHERE(u"x.\"f\" = ?") ends in: and ( x."f" = ?). The condition sits in its own
// parentheses, so the pending filter still applies to the whole of it, and more text such as an
// ORDER BY can follow the macro.
#define LEAD_WHERE(condition) LEAD_SELECT u" FROM \"cmkt_1_0_lead\" x WHERE " LEAD_FILTER u" and ( " condition u")"
// Same layout as LEAD_SELECT, leading space included, so the primary key finder of this class
// writes its columns out as well.
#define LDCTRL_SELECT                                                                                           \
    u" x.\"a\",x.\"b\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"c\",x.\"_rc\",x.\"_ds\","                  \
    u"x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\""
// The lead's visibility rule again, matched on column c instead of n. The literal is broken in the
// middle of the comparison, and the second part starts with "= ", so the joined text keeps exactly
// one space on each side of the sign.
#define LDCTRL_FILTER                                                                                              \
    u"(((x.\"pending\" = 1 or not exists (select x_os.\"c\" from \"cmkt_1_0_lead_ldctrl_os\" x_os where x_os.\"c\" " \
    u"= x.\"c\"))))"
#define LDCTRL_WHERE(condition) \
    LDCTRL_SELECT u" FROM \"cmkt_1_0_lead_ldctrl\" x WHERE " LDCTRL_FILTER u" and ( " condition u")"
// Column f, the key, stands between the system columns: after _rf and before _rc. Column e is the
// list of answers, which the response holds in a column of its own.
#define RESPOND_SELECT                                                                                          \
    u" x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"f\",x.\"_rc\","   \
    u"x.\"_ds\",x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\""
// The table name is passed as a literal and lands inside the quoted identifier: u"lead_pull_pq"
// gives "cmkt_1_0_lead_pull_pq". The text has no verb and starts with a space, like the other
// findAll texts.
#define PULL(table)                                                                                             \
    u" s.\"username\",s.\"remoteId\",s.\"SyncpUseridParam\",s.\"id\" from \"cmkt_1_0_" table u"\" s"
// Three placeholders for two values: the user name, then the parameter twice. An SQL comparison
// with null is never true, so the second branch is what lets a null parameter find the rows whose
// SyncpUseridParam is null. The cast gives the bare placeholder a type. This text brings its own
// verb, in lower case, which the prepare test has to recognise.
#define SUB(table)                                                                                                 \
    u"select s.\"username\",s.\"remoteId\",s.\"SyncpUseridParam\",s.\"id\" from \"cmkt_1_0_" table u"\" s where "   \
    u"s.\"username\" =? and ( s.\"SyncpUseridParam\"=? or (s.\"SyncpUseridParam\" IS NULL AND CAST(? AS "         \
    u"varchar(100)) IS NULL))"

// One expected finder text. The views point into string literals, which live as long as the
// program, so nothing is copied or owned here.
struct Literal {
    // The accessor is stored instead of the record, so building the table calls into no class; the
    // tests call it when they need the record or its name for a message.
    const ZYRGeneratedClass& (*info)();
    std::u16string_view name;
    std::u16string_view text;
};

// Every finder of the two families, as the model states its text.
const std::vector<Literal>& literals() {
    // Built on the first call and shared by the text test and the prepare test, so a finder added
    // here is covered by both. Letter case and spacing are part of the expectation: "ORDER by" and
    // "ORDER BY", "FROM" and "from" all occur and must not be made uniform. Texts that start with
    // "SELECT " are complete statements, as are the findSub ones in lower case; the rest start
    // with a space and the column list.
    static const std::vector<Literal> all = {
        {&Head::info, u"findAll", u" " HEAD_SELECT u" FROM \"cmkt_1_0_eval_head\" x"},
        {&Head::info, u"findByPrimaryKey", u"SELECT " HEAD_SELECT u" FROM \"cmkt_1_0_eval_head\" x WHERE x.\"a\" = ?"},
        {&Head::info, u"findByInterval",
         u"SELECT " HEAD_SELECT u" FROM \"cmkt_1_0_eval_head\" x WHERE x.\"c\" <= ? AND x.\"d\" >= ?"},
        {&Cat::info, u"findAll", u" " CAT_SELECT u" FROM \"cmkt_1_0_eval_cat\" x"},
        {&Cat::info, u"findByID_SURVEY", u" " CAT_SELECT u" FROM \"cmkt_1_0_eval_cat\" x WHERE x.\"a\" = ?"},
        {&Cat::info, u"findByID_CAT", u" " CAT_SELECT u" FROM \"cmkt_1_0_eval_cat\" x WHERE x.\"b\" = ?"},
        {&Cat::info, u"findByPrimaryKey",
         u"SELECT " CAT_SELECT u" FROM \"cmkt_1_0_eval_cat\" x WHERE x.\"a\" = ? AND x.\"b\" = ?"},
        {&Cat::info, u"findByID_SURVEYorder",
         u" " CAT_SELECT u" FROM \"cmkt_1_0_eval_cat\" x WHERE x.\"a\" = ? ORDER by x.\"d\""},
        {&Cat::info, u"getEVALCATs_for_EVAL_HEAD",
         u" " CAT_SELECT u" from \"cmkt_1_0_eval_cat\" x where ( x.\"EVALHEADFK\"=?)"},
        {&Qu::info, u"findAll", u" " QU_SELECT u" FROM \"cmkt_1_0_eval_qu\" x"},
        {&Qu::info, u"findByID_SURVEY", u" " QU_SELECT u" FROM \"cmkt_1_0_eval_qu\" x WHERE x.\"a\" = ?"},
        {&Qu::info, u"findByID_CAT", u" " QU_SELECT u" FROM \"cmkt_1_0_eval_qu\" x WHERE x.\"b\" = ?"},
        {&Qu::info, u"findByID_QU", u" " QU_SELECT u" FROM \"cmkt_1_0_eval_qu\" x WHERE x.\"c\" = ?"},
        {&Qu::info, u"findByPrimaryKey",
         u"SELECT " QU_SELECT u" FROM \"cmkt_1_0_eval_qu\" x WHERE x.\"a\" = ? AND x.\"b\" = ? AND x.\"c\" = ?"},
        {&Qu::info, u"findByID_SURVEYandID_CAT",
         u" " QU_SELECT u" FROM \"cmkt_1_0_eval_qu\" x WHERE (x.\"a\" = ? AND x.\"b\" = ?) ORDER by x.\"e\""},
        {&Qu::info, u"getEVALQUs_for_EVAL_HEAD",
         u" " QU_SELECT u" from \"cmkt_1_0_eval_qu\" x where ( x.\"EVALHEADFK\"=?)"},
        {&Qv::info, u"findAll", u" " QV_SELECT u" FROM \"cmkt_1_0_eval_qv\" x"},
        {&Qv::info, u"findByID_SURVEY", u" " QV_SELECT u" FROM \"cmkt_1_0_eval_qv\" x WHERE x.\"a\" = ?"},
        {&Qv::info, u"findByID_CAT", u" " QV_SELECT u" FROM \"cmkt_1_0_eval_qv\" x WHERE x.\"b\" = ?"},
        {&Qv::info, u"findByID_QU", u" " QV_SELECT u" FROM \"cmkt_1_0_eval_qv\" x WHERE x.\"c\" = ?"},
        {&Qv::info, u"findByID_QUVALOR", u" " QV_SELECT u" FROM \"cmkt_1_0_eval_qv\" x WHERE x.\"d\" = ?"},
        {&Qv::info, u"findByPrimaryKey",
         u"SELECT " QV_SELECT
         u" FROM \"cmkt_1_0_eval_qv\" x WHERE x.\"a\" = ? AND x.\"b\" = ? AND x.\"c\" = ? AND x.\"d\" = ?"},
        {&Qv::info, u"findByID_SURVEYandID_CATandID_QU",
         u" " QV_SELECT
         u" FROM \"cmkt_1_0_eval_qv\" x WHERE (x.\"a\" = ? AND x.\"b\" = ? AND x.\"c\" = ?) ORDER BY x.\"f\""},
        {&Qv::info, u"getEVALQVs_for_EVAL_HEAD",
         u" " QV_SELECT u" from \"cmkt_1_0_eval_qv\" x where ( x.\"EVALHEADFK\"=?)"},
        {&Rule::info, u"findAll", u" " RULE_SELECT u" FROM \"cmkt_1_0_eval_rule\" x"},
        {&Rule::info, u"findByPrimaryKey", u"SELECT " RULE_SELECT u" FROM \"cmkt_1_0_eval_rule\" x WHERE x.\"a\" = ?"},
        {&Zp::info, u"findAll", u" x.\"a\",x.\"b\",x.\"c\" FROM \"cmkt_1_0_eval_zp\" x"},
        {&Zp::info, u"findByZONA", u" x.\"a\",x.\"b\",x.\"c\" FROM \"cmkt_1_0_eval_zp\" x WHERE x.\"a\" = ?"},
        {&Zp::info, u"findByBLAND", u" x.\"a\",x.\"b\",x.\"c\" FROM \"cmkt_1_0_eval_zp\" x WHERE x.\"b\" = ?"},
        {&Zp::info, u"findByPrimaryKey",
         u"SELECT x.\"a\",x.\"b\",x.\"c\" FROM \"cmkt_1_0_eval_zp\" x WHERE x.\"a\" = ? AND x.\"b\" = ?"},
        {&Respond::info, u"findAll",
         RESPOND_SELECT u" FROM \"cmkt_1_0_eval_headrespond_surveyoperation\" x where (((x.\"pending\" = 1 or not "
                        u"exists (select x_os.\"f\" from \"cmkt_1_0_eval_headrespond_surveyoperation_os\" x_os where "
                        u"x_os.\"f\" = x.\"f\"))))"},
        {&Lead::info, u"findAll", LEAD_SELECT u" FROM \"cmkt_1_0_lead\" x where " LEAD_FILTER},
        {&Lead::info, u"findByPrimaryKey",
         u"SELECT x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\",x.\"l\",x.\"m\","
         u"x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"n\",x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\","
         u"x.\"cvpOperationLobs_length\" FROM \"cmkt_1_0_lead\" x WHERE " LEAD_FILTER u" and ( x.\"a\" = ?)"},
        {&Lead::info, u"findByPdv", LEAD_WHERE(u"x.\"j\" = ?") u"  ORDER BY x.\"e\" ASC , x.\"d\" ASC"},
        {&Lead::info, u"findByDescr", LEAD_WHERE(u"x.\"c\" LIKE ?")},
        {&Lead::info, u"findByStatus", LEAD_WHERE(u"x.\"f\" = ?")},
        {&Lead::info, u"findByActionId", LEAD_WHERE(u"x.\"m\" = ?")},
        {&Lead::info, u"findByBpAndByStatus", LEAD_WHERE(u"x.\"j\" = ? AND x.\"f\" = ?")},
        {&ZYR_CMKTLEAD_pull_pq::info, u"findAll", PULL(u"lead_pull_pq")},
        {&ZYR_CMKTLEAD_pull_pq::info, u"findSub", SUB(u"lead_pull_pq")},
        {&LeadLdCtrl::info, u"findAll", LDCTRL_SELECT u" FROM \"cmkt_1_0_lead_ldctrl\" x where " LDCTRL_FILTER},
        {&LeadLdCtrl::info, u"findByLEAD_ID", LDCTRL_WHERE(u"x.\"a\" = ?")},
        {&LeadLdCtrl::info, u"findByUSERID", LDCTRL_WHERE(u"x.\"b\" = ?")},
        {&LeadLdCtrl::info, u"findByPrimaryKey",
         u"SELECT x.\"a\",x.\"b\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"c\",x.\"_rc\",x.\"_ds\","
         u"x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\" FROM \"cmkt_1_0_lead_ldctrl\" x WHERE " LDCTRL_FILTER
         u" and ( x.\"a\" = ? AND x.\"b\" = ?)"},
        {&ZYR_CMKTLEAD_LDCTRL_pull_pq::info, u"findAll", PULL(u"lead_ldctrl_pull_pq")},
        {&ZYR_CMKTLEAD_LDCTRL_pull_pq::info, u"findSub", SUB(u"lead_ldctrl_pull_pq")},
        {&ZYR_CMKTLEAD_STATUS_CUST::info, u"findAll", u" x.\"a\",x.\"b\",x.\"c\" FROM \"cmkt_1_0_lead_status_cust\" x"},
        {&ZYR_CMKTLEAD_STATUS_CUST::info, u"findByPrimaryKey",
         u"SELECT x.\"a\",x.\"b\",x.\"c\" FROM \"cmkt_1_0_lead_status_cust\" x WHERE x.\"a\" = ?"},
        {&ZYR_CMKTLEAD_TYPE_CUST::info, u"findAll", u" x.\"a\",x.\"b\",x.\"c\" FROM \"cmkt_1_0_lead_type_cust\" x"},
        {&ZYR_CMKTLEAD_TYPE_CUST::info, u"findByPrimaryKey",
         u"SELECT x.\"a\",x.\"b\",x.\"c\" FROM \"cmkt_1_0_lead_type_cust\" x WHERE x.\"a\" = ?"},
    };
    return all;
}

// Compares the stored texts character by character, then checks for a sample of finders how many
// rows they promise and what they bind. The texts use EXPECT, so one run reports every finder that
// differs.
TEST(CmktSurveyLeadMetadata, EveryFinderTextIsTheLiteralOfTheModel) {
    for (const Literal& c : literals())
        EXPECT_EQ(storedText(c.info(), c.name), c.text) << utf8(c.info().className) << " " << utf8(c.name);

    // What the finders bind: the interval binds its date twice and leaves the channel out.
    struct Shape {
        // The expected call shape of one finder, looked up by class and name.
        const ZYRGeneratedClass& (*info)();
        std::u16string_view name;
        // True where the finder yields one object, as by primary key or interval, and false where
        // it yields a list.
        bool single;
        // One entry per placeholder, in the order of the question marks in the text. A trailing
        // "?" in a type marks it as nullable.
        std::vector<std::u16string_view> types;
    };
    // In findByInterval both placeholders take the same date, because the text asks for c <= ? and
    // d >= ?: a survey running from day 10 to day 20 is found for day 15, and also for days 10 and
    // 20 themselves. The header has no attribute for a channel, so there is no column to compare
    // one with. Column j is bound as "string" by findByPdv and as "string?" by
    // findByBpAndByStatus, so nullability follows the operation's parameter and not the column.
    const Shape shapes[] = {
        {&Head::info, u"findByInterval", true, {u"date", u"date"}},
        {&Head::info, u"findByPrimaryKey", true, {u"string"}},
        {&Cat::info, u"getEVALCATs_for_EVAL_HEAD", false, {u"long?"}},
        {&Qv::info, u"findByID_SURVEYandID_CATandID_QU", false, {u"string", u"string", u"string"}},
        {&Zp::info, u"findByPrimaryKey", true, {u"string", u"string"}},
        {&Lead::info, u"findByDescr", false, {u"string?"}},
        {&Lead::info, u"findByPdv", false, {u"string"}},
        {&Lead::info, u"findByBpAndByStatus", false, {u"string?", u"string?"}},
        {&LeadLdCtrl::info, u"findByPrimaryKey", true, {u"string", u"string"}},
    };
    for (const Shape& s : shapes) {
        const std::string where = utf8(s.info().className) + " " + utf8(s.name);
        // Points into the class record's own list. That is valid after the loop because info()
        // returns a reference, so neither the record nor its queries are temporaries.
        const ZYRGeneratedQuery* found = nullptr;
        for (const ZYRGeneratedQuery& query : s.info().queries) {
            if (query.name == s.name)
                found = &query;
        }
        // ASSERT and not EXPECT, since the next lines dereference the pointer. A missing finder
        // therefore ends the test, and the shapes after it are not looked at.
        ASSERT_TRUE(found) << where;
        EXPECT_EQ(found->single, s.single) << where;
        // Copied into a vector of views so that both sides have one type; the comparison then
        // covers the count and the order as well as the names.
        EXPECT_EQ(std::vector<std::u16string_view>(found->parameterTypes.begin(), found->parameterTypes.end()), s.types)
            << where;
    }
}

// Lets the database itself judge the literals: preparing makes it parse each text and resolve
// tables and columns against the file the fixture created. Nothing is executed and no value is
// bound. It works on the expected literals, so together with the text test it also vouches for the
// stored ones.
TEST_F(CmktDatabaseFixture, EverySurveyAndLeadFinderLiteralPreparesOnTheCreatedFile) {
    const auto connection = db_->getConnectionWrapper();
    for (const Literal& c : literals()) {
        // An owning copy, because a string view cannot be appended to a string with + below.
        const std::u16string text(c.text);
        // rfind with position 0 can only match at the start, so this is a starts-with test. Both
        // spellings are needed: "SELECT " for the primary key and interval finders, "select " for
        // findSub. A verb put in front of one of those would make the statement invalid.
        const bool whole = text.rfind(u"SELECT ", 0) == 0 || text.rfind(u"select ", 0) == 0;
        // The try block is inside the loop, so a text that fails to prepare is recorded with its
        // class and finder name and the loop goes on to the next one.
        try {
            // The texts without a verb start with a space, so the result reads "select  x." with
            // two spaces, which means nothing to SQL. The statement is closed at once, so that
            // open statements do not pile up on the one connection while the whole table is worked
            // through.
            connection->prepareStatement(whole ? text : u"select " + text)->close();
        } catch (const platform::Exception& error) {
            // The reason is optional; an absent one prints as empty text, and the class and finder
            // names still identify the literal.
            ADD_FAILURE() << utf8(c.info().className) << " " << utf8(c.name) << ": "
                          << utf8(error.reason().value_or(u""));
        }
    }
    // Handed back only after the loop, since every statement is prepared on this one connection.
    connection->releaseToPool();
}

// The replicated kind's system attributes around the key, as every replicated class lists them.
std::vector<AttributeRow> replicatedRows(std::vector<AttributeRow> business, int32_t record, int32_t lobs,
                                         AttributeRow key, int32_t length, int32_t lobsLength) {
    // The order of the parts is the order of the expected list. For the response: 198 to 206 as
    // business rows, the replication rows, 2544 and 2545, the key 208, the counters, then 3021 and
    // 3022. The numbers are passed in because they differ from class to class while the names
    // around them stay the same. The business rows come by value and are moved on, as they are not
    // needed again.
    return joinRows({std::move(business),
                     replicationRows(),
                     operationRows(record, lobs),
                     {key},
                     counterRows(),
                     operationLengthRows(length, lobsLength)});
}

// Spells the lists out row by row for the header, the response, the answer and the lead, and
// checks only the common ending of the three survey children.
TEST(CmktSurveyLeadMetadata, AttributeListsOfTheHeaderTheResponseTheAnswerAndTheLead) {
    // A row gives number, name, type, SQL type, column, length and nullability. Text columns are
    // four times as wide as their length: 10 becomes varchar(40) and 60 becomes varchar(240). A
    // length of -1 stands where the type has none, as for dates, keys and lists. The three child
    // lists have no column, because the link is stored in the children. The key 143 comes after
    // 144 to 146, so the rows must not be sorted by number.
    expectAttributeList(Head::info(),
                        {{139, u"ID_SURVEY", u"string", u"varchar(40)", u"a", 10, false},
                         {140, u"TITULO", u"string", u"varchar(240)", u"b", 60, false},
                         {141, u"F_DESDE", u"date?", u"date", u"c", -1, true},
                         {142, u"F_HASTA", u"date?", u"date", u"d", -1, true},
                         {144, u"EVALCATs", u"EVAL_CAT*", u"LONG VARCHAR", std::nullopt, -1, false},
                         {145, u"EVALQUs", u"EVAL_QU*", u"LONG VARCHAR", std::nullopt, -1, false},
                         {146, u"EVALQVs", u"EVAL_QV*", u"LONG VARCHAR", std::nullopt, -1, false},
                         {143, u"surrogateKey", u"long", u"decimal(20,0)", u"e", -1, false, u"", u"null", u"", 1, true}});
    // The text parameters are LONG VARCHAR with no length, unlike the sized texts of the header.
    // The list of answers does have a column, e, which sets it apart from the header's child
    // lists.
    expectAttributeList(
        Respond::info(),
        replicatedRows({{198, u"IM_ID_SURVEY", u"string?", u"LONG VARCHAR", u"a", -1, true},
                        {200, u"IM_FECHA", u"date?", u"date", u"b", -1, true},
                        {202, u"IM_TASK_TYPE", u"string?", u"LONG VARCHAR", u"c", -1, true},
                        {204, u"IM_TASK_ID", u"string?", u"LONG VARCHAR", u"d", -1, true},
                        {206, u"IM_ZNO_TT_SURVEY_RESP", u"ZNO_RFC_SURVEY_CREATE_IM_ZNO_TT_SURVEY_RESP*",
                         u"LONG VARCHAR", u"e", -1, false}},
                       2544, 2545, {208, u"id", u"long", u"decimal(20,0)", u"f", -1, false, u"", u"null", u"", 1, true},
                       3021, 3022));
    // The structure has no table: its SQL types carry the length itself, and no attribute has a column.
    const auto answer = classOf(Answer::info());
    // Has to come before the name check, which dereferences the pointer.
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->name(), u"ZNO_RFC_SURVEY_CREATE_IM_ZNO_TT_SURVEY_RESP");
    // Width and length agree in these rows, 250 and varchar(250), where a table column of that
    // length would follow the factor of four used for the header and the lead. The column is an
    // empty string here, not the absent value used for the child lists.
    expectAttributeList(answer, {{45, u"ID_SURVEY", u"string", u"varchar(10)", u"", 10, false},
                                 {46, u"ID_CAT", u"string", u"varchar(3)", u"", 3, false},
                                 {47, u"ID_QU", u"string", u"varchar(3)", u"", 3, false},
                                 {48, u"RESP_SINO", u"string", u"varchar(1)", u"", 1, false},
                                 {49, u"RESP_TEXTO", u"string", u"varchar(250)", u"", 250, false},
                                 {50, u"FLG_NOAP", u"string", u"varchar(1)", u"", 1, false}});
    // The factor of four holds throughout: 4 and 16, 5 and 20, 12 and 48, 24 and 96. CRUSR has
    // column l directly after j for BP_NUMBER, matching LEAD_SELECT. The key's column n is the one
    // LEAD_FILTER compares.
    expectAttributeList(
        Lead::info(),
        replicatedRows({{560, u"LEAD_ID", u"string", u"varchar(40)", u"a", 10, false},
                        {561, u"LEAD_TYPE", u"string?", u"varchar(16)", u"b", 4, true},
                        {562, u"LEAD_DESC", u"string?", u"varchar(160)", u"c", 40, true},
                        {563, u"DATE_INI", u"date?", u"date", u"d", -1, true},
                        {564, u"DATE_FIN", u"date?", u"date", u"e", -1, true},
                        {565, u"STATUS", u"string?", u"varchar(20)", u"f", 5, true},
                        {566, u"RESPONSIBLE", u"string?", u"varchar(48)", u"g", 12, true},
                        {567, u"RESPONSIBLE_FNAME", u"string?", u"varchar(160)", u"h", 40, true},
                        {568, u"RESPONSIBLE_LNAME", u"string?", u"varchar(160)", u"i", 40, true},
                        {569, u"BP_NUMBER", u"string?", u"varchar(40)", u"j", 10, true},
                        {570, u"CRUSR", u"string?", u"varchar(48)", u"l", 12, true},
                        {571, u"OBJ_REF", u"string?", u"varchar(96)", u"m", 24, true}},
                       1789, 1790,
                       {572, u"surrogateKey", u"long", u"decimal(20,0)", u"n", -1, false, u"", u"null", u"", 1, true},
                       2797, 2798));
    // The three survey children end alike: the role, its foreign key and the resolved flag before the key.
    struct Child {
        // What differs between the children in an otherwise equal ending: four attribute numbers
        // and the letter of the key column.
        const ZYRGeneratedClass& (*info)();
        int32_t role, fk, valid, key;
        std::u16string_view keyColumn;
    };
    // The numbers are in the order of the members, not in rising order: for the first child the
    // list ends in 390, 1650, 1654, 389, so the key has the smallest number and still comes last.
    for (const Child& c : {Child{&Cat::info, 390, 1650, 1654, 389, u"e"}, Child{&Qu::info, 425, 1682, 1686, 424, u"i"},
                           Child{&Qv::info, 463, 1714, 1718, 462, u"g"}}) {
        const auto metadata = classOf(c.info());
        const int32_t n = metadata->attributes()->size();
        // Keeps the index n - 4 from going negative on a short list, and ends the test there.
        ASSERT_GE(n, 4);
        // Built anew for each child from its numbers. EVALHEADFK names both the attribute and its
        // column, and is nullable because a child may have no header. The flag's column reads
        // "none", and no such column appears in the select lists above.
        const AttributeRow tail[] = {
            {c.role, u"EVALHEAD", u"EVAL_HEAD", u"LONG VARCHAR", std::nullopt, -1, false},
            {c.fk, u"EVALHEADFK", u"long?", u"decimal(20,0)", u"EVALHEADFK", -1, true},
            {c.valid, u"EVALHEADValid", u"boolean", u"tinyint", u"none", -1, false},
            {c.key, u"surrogateKey", u"long", u"decimal(20,0)", c.keyColumn, -1, false, u"", u"null", u"", 1, true}};
        // Counts from the end: with n = 10 the items 6, 7, 8 and 9 are compared with tail rows 0
        // to 3. Attributes before them are not checked here.
        for (int32_t i = 0; i < 4; ++i) {
            // The list hands out its items under a more general type, so the cast is needed to
            // reach the attribute's details.
            const auto a = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(metadata->attributes()->item(n - 4 + i));
            kolva::testing::metadata::expectAttribute(*a, tail[i], utf8(c.info().className) + " " + utf8(tail[i].name));
        }
    }
}

// A row holds the name, the result type, a flag, a one-letter kind and the parameters. The flag is
// true for finders, getSize and the two PendingOperations calls, and false for calls on a single
// object such as refresh or save.
TEST(CmktSurveyLeadMetadata, OperationListsAreTheModels) {
    // findByInterval is listed with both the date and the channel, although its query binds the
    // date twice; the operation's signature and the query's placeholders are separate facts and
    // are tested separately. Each child list adds two operations, FilterBy and Size, so three
    // lists give the last six rows.
    expectOperations(Head::info(), {{u"findAll", u"EVAL_HEAD*", true, 'o', {}},
                                    {u"findByPrimaryKey", u"EVAL_HEAD", true, 'o', {{u"ID_SURVEY", u"string"}}},
                                    {u"findByInterval",
                                     u"EVAL_HEAD",
                                     true,
                                     'o',
                                     {{u"paramFecha", u"date"}, {u"paramCanal", u"string"}}},
                                    {u"refresh", u"void", false, 'o', {}},
                                    {u"_pk", u"long?", false, 'o', {}},
                                    {u"findWithQuery", u"EVAL_HEAD*", true, 'o', {kQuery}},
                                    {u"getSize", u"int", true, 'o', {kQuery}},
                                    {u"getEVALCATsFilterBy", u"EVAL_CAT*", false, 'o', {kQuery}},
                                    {u"getEVALCATsSize", u"int", false, 'o', {kQuery}},
                                    {u"getEVALQUsFilterBy", u"EVAL_QU*", false, 'o', {kQuery}},
                                    {u"getEVALQUsSize", u"int", false, 'o', {kQuery}},
                                    {u"getEVALQVsFilterBy", u"EVAL_QV*", false, 'o', {kQuery}},
                                    {u"getEVALQVsSize", u"int", false, 'o', {kQuery}}});
    // The calls for pending changes and save are present because this class is replicated. It has
    // no findByPrimaryKey, findWithQuery or getSize, so findAll is its only finder.
    expectOperations(Respond::info(), {{u"findAll", u"EVAL_HEADRESPOND_SURVEYOperation*", true, 'o', {}},
                                       {u"create", u"void", false, 'c', {}},
                                       {u"refresh", u"void", false, 'o', {}},
                                       {u"_pk", u"long?", false, 'o', {}},
                                       {u"submitPending", u"void", false, 'o', {}},
                                       {u"cancelPending", u"void", false, 'o', {}},
                                       {u"submitPendingOperations", u"void", true, 'o', {}},
                                       {u"cancelPendingOperations", u"void", true, 'o', {}},
                                       {u"save", u"void", false, 'o', {}}});
    // No pending calls and no save, in contrast to the replicated classes. The finder named for
    // the header takes a surrogateKey of type "long?", the same type as the EVALHEADFK attribute
    // it is compared with.
    expectOperations(Cat::info(), {{u"findAll", u"EVAL_CAT*", true, 'o', {}},
                                   {u"findByID_SURVEY", u"EVAL_CAT*", true, 'o', {{u"ID_SURVEY", u"string"}}},
                                   {u"findByID_CAT", u"EVAL_CAT*", true, 'o', {{u"ID_CAT", u"string"}}},
                                   {u"findByPrimaryKey",
                                    u"EVAL_CAT",
                                    true,
                                    'o',
                                    {{u"ID_SURVEY", u"string"}, {u"ID_CAT", u"string"}}},
                                   {u"findByID_SURVEYorder", u"EVAL_CAT*", true, 'o', {{u"ID_SURVEY", u"string"}}},
                                   {u"getEVALCATs_for_EVAL_HEAD", u"EVAL_CAT*", true, 'o', {{u"surrogateKey", u"long?"}}},
                                   {u"refresh", u"void", false, 'o', {}},
                                   {u"_pk", u"long?", false, 'o', {}},
                                   {u"findWithQuery", u"EVAL_CAT*", true, 'o', {kQuery}},
                                   {u"getSize", u"int", true, 'o', {kQuery}}});
    // Parameter names differ from the attributes they are compared with: pdv_number and BP both go
    // to BP_NUMBER, DESCR to LEAD_DESC and ACTION_ID to OBJ_REF, as the columns in the finder
    // texts show. findByDescr uses LIKE and adds no wildcard itself, so the caller has to supply
    // any percent signs. The load operation has kind 'c' and the status change 'u'.
    expectOperations(Lead::info(),
                     {{u"findAll", u"LEAD*", true, 'o', {}},
                      {u"findByPrimaryKey", u"LEAD", true, 'o', {{u"LEAD_ID", u"string"}}},
                      {u"findByPdv", u"LEAD*", true, 'o', {{u"pdv_number", u"string"}}},
                      {u"findByDescr", u"LEAD*", true, 'o', {{u"DESCR", u"string?"}}},
                      {u"findByStatus", u"LEAD*", true, 'o', {{u"STATUS", u"string?"}}},
                      {u"findByActionId", u"LEAD*", true, 'o', {{u"ACTION_ID", u"string?"}}},
                      {u"findByBpAndByStatus", u"LEAD*", true, 'o', {{u"BP", u"string?"}, {u"STATUS", u"string?"}}},
                      {u"LOAD_LEAD_BY_PDV", u"void", false, 'c', {{u"IM_HIST_DEPTH", u"int?"}, {u"IM_BP_NUMBER", u"string"}}},
                      {u"CHANGE_LEAD_STATUS", u"void", false, 'u', {}},
                      {u"refresh", u"void", false, 'o', {}},
                      {u"_pk", u"long?", false, 'o', {}},
                      {u"submitPending", u"void", false, 'o', {}},
                      {u"cancelPending", u"void", false, 'o', {}},
                      {u"submitPendingOperations", u"void", true, 'o', {}},
                      {u"cancelPendingOperations", u"void", true, 'o', {}},
                      {u"save", u"void", false, 'o', {}},
                      {u"findWithQuery", u"LEAD*", true, 'o', {kQuery}},
                      {u"getSize", u"int", true, 'o', {kQuery}}});
    // IM_HIST_DEPTH is a plain "int" here but "int?" in the lead's load operation, so the two rows
    // are not interchangeable. Both operations of this class's own have kind 'c'.
    expectOperations(LeadLdCtrl::info(),
                     {{u"findAll", u"LEAD_LDCTRL*", true, 'o', {}},
                      {u"findByLEAD_ID", u"LEAD_LDCTRL*", true, 'o', {{u"LEAD_ID", u"string"}}},
                      {u"findByUSERID", u"LEAD_LDCTRL*", true, 'o', {{u"USERID", u"string"}}},
                      {u"findByPrimaryKey", u"LEAD_LDCTRL", true, 'o', {{u"LEAD_ID", u"string"}, {u"USERID", u"string"}}},
                      {u"LOAD_LEAD_LDCTRL_BY_PDV",
                       u"void",
                       false,
                       'c',
                       {{u"IM_USERID", u"string"}, {u"IM_HIST_DEPTH", u"int"}, {u"IM_BP_NUMBER", u"string"}}},
                      {u"RESET_LEAD_LDCTRL", u"void", false, 'c', {}},
                      {u"refresh", u"void", false, 'o', {}},
                      {u"_pk", u"long?", false, 'o', {}},
                      {u"submitPending", u"void", false, 'o', {}},
                      {u"cancelPending", u"void", false, 'o', {}},
                      {u"submitPendingOperations", u"void", true, 'o', {}},
                      {u"cancelPendingOperations", u"void", true, 'o', {}},
                      {u"save", u"void", false, 'o', {}},
                      {u"findWithQuery", u"LEAD_LDCTRL*", true, 'o', {kQuery}},
                      {u"getSize", u"int", true, 'o', {kQuery}}});
}

// Turns the indexes of a class into one line each, name first and then the attributes in index
// order, so that a whole set can be compared, and printed on failure, as plain strings.
std::vector<std::u16string> indexText(const ZYRGeneratedClass& info) {
    std::vector<std::u16string> out;
    const auto indexes = entityOf(info)->indexList();
    // The list may be null for an entity without indexes; the loop is then skipped and the result
    // is empty, which equals the {} in the records below.
    for (int32_t i = 0; indexes && i < indexes->size(); ++i) {
        const auto index = std::dynamic_pointer_cast<ZYRIndexMetaData>(indexes->item(i));
        // Each attribute brings its own leading space, so the line has none at the end:
        // "findByPrimaryKeyIndex: ID_SURVEY ID_CAT". An index without attributes would give just
        // the name and the colon.
        std::u16string line = index->name().value_or(u"") + u":";
        for (int32_t a = 0; a < index->attributes()->size(); ++a)
            line += u" " + std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(index->attributes()->item(a))
                               ->name()
                               .value_or(u"");
        out.push_back(line);
    }
    return out;
}

// Checks each entity's record first, then the subscription's parameter, then the link between
// header and children from both sides.
TEST(CmktSurveyLeadMetadata, EntityRecordsIndexesAndTheHeadersRelationships) {
    // The expected record of one entity. An empty group stands for an absent one too, because the
    // comparison replaces a missing group with empty text.
    struct Record {
        const ZYRGeneratedClass& (*info)();
        int64_t id;
        std::u16string_view name, table, group;
        bool pending, clientOnly;
        std::vector<std::u16string> indexes;
    };
    // The two flags are opposites in every row: the response, the lead and its load control allow
    // pending changes and are not client-only, and the others are the reverse. The three are also
    // the classes whose finder texts filter on pending. Each survey child has a second index on
    // EVALHEADFK, the column its finder for a header searches, and both pull tables have one on
    // SyncpUseridParam, which findSub compares.
    const Record records[] = {
        {&Cat::info, 16, u"EVAL_CAT", u"cmkt_1_0_eval_cat", u"SyncEvalData", false, true,
         {u"findByPrimaryKeyIndex: ID_SURVEY ID_CAT", u"EVALHEADFK: EVALHEADFK"}},
        {&Head::info, 17, u"EVAL_HEAD", u"cmkt_1_0_eval_head", u"SyncEvalData", false, true,
         {u"findByPrimaryKeyIndex: ID_SURVEY"}},
        {&Respond::info, 18, u"EVAL_HEADRESPOND_SURVEYOperation", u"cmkt_1_0_eval_headrespond_surveyoperation",
         u"SyncEvalData", true, false, {}},
        {&Qu::info, 19, u"EVAL_QU", u"cmkt_1_0_eval_qu", u"SyncEvalData", false, true,
         {u"findByPrimaryKeyIndex: ID_SURVEY ID_CAT ID_QU", u"EVALHEADFK: EVALHEADFK"}},
        {&Qv::info, 20, u"EVAL_QV", u"cmkt_1_0_eval_qv", u"SyncEvalData", false, true,
         {u"findByPrimaryKeyIndex: ID_SURVEY ID_CAT ID_QU ID_QUVALOR", u"EVALHEADFK: EVALHEADFK"}},
        {&Rule::info, 21, u"EVAL_RULE", u"cmkt_1_0_eval_rule", u"SyncEvalData", false, true,
         {u"findByPrimaryKeyIndex: ID"}},
        {&Zp::info, 22, u"EVAL_ZP", u"cmkt_1_0_eval_zp", u"SyncEvalData", false, true,
         {u"findByPrimaryKeyIndex: ZONA BLAND"}},
        {&Lead::info, 24, u"LEAD", u"cmkt_1_0_lead", u"SyncGrpLead", true, false, {u"findByPrimaryKeyIndex: LEAD_ID"}},
        {&LeadLdCtrl::info, 25, u"LEAD_LDCTRL", u"cmkt_1_0_lead_ldctrl", u"SyncGrpLeadLoadCtrl", true, false,
         {u"findByPrimaryKeyIndex: LEAD_ID USERID"}},
        {&ZYR_CMKTLEAD_LDCTRL_pull_pq::info, 26, u"LEAD_LDCTRL_pull_pq", u"cmkt_1_0_lead_ldctrl_pull_pq",
         u"unsubscribe", false, true, {u"remoteId: remoteId", u"param_pull_index: SyncpUseridParam"}},
        {&ZYR_CMKTLEAD_STATUS_CUST::info, 27, u"LEAD_STATUS_CUST", u"cmkt_1_0_lead_status_cust", u"SyncGrpCustData",
         false, true, {u"findByPrimaryKeyIndex: LEAD_STS_COD"}},
        {&ZYR_CMKTLEAD_TYPE_CUST::info, 28, u"LEAD_TYPE_CUST", u"cmkt_1_0_lead_type_cust", u"SyncGrpCustData", false,
         true, {u"findByPrimaryKeyIndex: LEAD_TYPE"}},
        {&ZYR_CMKTLEAD_pull_pq::info, 29, u"LEAD_pull_pq", u"cmkt_1_0_lead_pull_pq", u"unsubscribe", false, true,
         {u"remoteId: remoteId", u"param_pull_index: SyncpUseridParam"}},
        {&ZYR_CMKTLEADSynchronizationParameters::info, 38, u"LEADSynchronizationParameters", u"co_cmkt_1_0_leadsp",
         u"", false, true, {}},
        {&ZYR_CMKTLEAD_LDCTRLSynchronizationParameters::info, 39, u"LEAD_LDCTRLSynchronizationParameters",
         u"co_cmkt_1_0_lead_ldctrlsp", u"", false, true, {}},
    };
    for (const Record& r : records) {
        const auto entity = entityOf(r.info());
        const std::string where = utf8(r.name);
        // Guards the dereferences below and the call to indexText, which looks the entity up again
        // without a check of its own.
        ASSERT_TRUE(entity) << where;
        EXPECT_EQ(entity->id(), r.id) << where;
        EXPECT_EQ(entity->name(), r.name) << where;
        EXPECT_EQ(entity->table(), r.table) << where;
        EXPECT_EQ(entity->synchronizationGroup().value_or(u""), r.group) << where;
        EXPECT_EQ(entity->allowPending(), r.pending) << where;
        EXPECT_EQ(entity->isClientOnly(), r.clientOnly) << where;
        // Compares vectors, so the order of the indexes and of the attributes within them counts
        // as well as their names.
        EXPECT_EQ(indexText(r.info()), r.indexes) << where;
    }
    // The lead's parameter is 75 characters wide in all three companions.
    const auto subscription = classOf(ZYR_CMKTLEADSubscription::info());
    // The cast gives null both for a missing attribute and for one of another kind, so the single
    // assertion after it covers both cases.
    const auto parameter = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(subscription->getAttribute(u"SyncpUserid"));
    ASSERT_TRUE(parameter);
    EXPECT_EQ(parameter->ident(), 1168);
    // Width and length are equal here, as in the answer structure, and not in the ratio of four
    // that the lead's own text columns have.
    EXPECT_EQ(parameter->sqlType(), u"varchar(75)");
    EXPECT_EQ(parameter->maxLength(), 75);

    // The header's three lists and each child's role: cascade none, inverse "EVALHEAD", foreign key "EVALHEADFK".
    struct End {
        // One relationship as seen from the header: the name of its list, the child's class and
        // the child's entity name.
        std::u16string_view list;
        const ZYRGeneratedClass& (*child)();
        std::u16string_view childEntity;
    };
    for (const End& e : {End{u"EVALCATs", &Cat::info, u"EVAL_CAT"}, End{u"EVALQUs", &Qu::info, u"EVAL_QU"},
                         End{u"EVALQVs", &Qv::info, u"EVAL_QV"}}) {
        const std::string where = utf8(e.list);
        // The cast to the relationship type succeeds only if the attribute exists and really is a
        // relationship, so a list turned into a plain attribute fails at the assertion.
        const auto parent = std::dynamic_pointer_cast<ZYRRelationshipMetaData>(classOf(Head::info())->getAttribute(e.list));
        ASSERT_TRUE(parent) << where;
        EXPECT_TRUE(parent->isList()) << where;
        EXPECT_EQ(parent->inverseEntity().value_or(u""), e.childEntity) << where;
        EXPECT_EQ(parent->inverseAttribute().value_or(u""), u"EVALHEAD") << where;
        // Both the text and the flag are checked: the header is not a cascade parent, so the model
        // does not pass its operations on to the children.
        EXPECT_EQ(parent->cascadeString().value_or(u""), u"none") << where;
        EXPECT_FALSE(parent->isCascadeParent()) << where;
        // The other end has the same name, EVALHEAD, in all three children, so the child's class
        // is what tells the three lookups apart.
        const auto child = std::dynamic_pointer_cast<ZYRRelationshipMetaData>(classOf(e.child())->getAttribute(u"EVALHEAD"));
        ASSERT_TRUE(child) << where;
        EXPECT_FALSE(child->isList()) << where;
        EXPECT_EQ(child->inverseEntity().value_or(u""), u"EVAL_HEAD") << where;
        // Closes the circle: EVALCATs names EVAL_CAT and EVALHEAD, and that EVALHEAD names
        // EVAL_HEAD and EVALCATs again. A role that pointed back to a different list of the header
        // would pass the entity check and fail here.
        EXPECT_EQ(child->inverseAttribute().value_or(u""), e.list) << where;
        // Only the child's end is asked for a foreign key, since the column is in the child's
        // table; its name is the EVALHEADFK found in the select lists and indexes.
        EXPECT_EQ(child->fkAttribute().value_or(u""), u"EVALHEADFK") << where;
    }
}

}  // namespace
}  // namespace surveyleadmetadata
}  // namespace cmkt::testing
