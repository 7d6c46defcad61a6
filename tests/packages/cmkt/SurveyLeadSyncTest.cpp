// The survey and lead families against the loopback synchronisation server: rows of "SyncEvalData", "SyncGrpLead",
// "SyncGrpLeadLoadCtrl" and "SyncGrpCustData" come down and are found by their finders and through the survey
// header's three lists; a survey response goes up as a "create" replay row whose entity holds the answer array, the
// two load requests under their names with their parameters, and a status change as a plain "update".
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "CmktTestPackage.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/util/ZYRDateUtil.h"
#include "packages/cmkt/LeadCustomizing.h"
#include "packages/cmkt/LeadLdCtrl.h"
#include "packages/cmkt/Leads.h"
#include "packages/cmkt/Surveys.h"
#include "packages/cmkt/SystemKeys.h"
#include "packages/support/PackageSyncSupport.h"
#include "platform/text/Utf.h"
#include "support/syncserver/SyncTestServer.h"

namespace cmkt::testing {
namespace surveyleadsync {
namespace {

using testsupport::SyncDate;
using testsupport::SyncDecimal;
using testsupport::SyncRow;

// The constructor hands this list to the fixture base. Besides the survey and lead tables it names
// the package's own bookkeeping: initialSync() fills the key generator and the package properties,
// and the replay table belongs to the upload side of the second test.
const std::vector<std::string> kTables = {"cmkt_1_0_eval_head",
                                          "cmkt_1_0_eval_cat",
                                          "cmkt_1_0_eval_qu",
                                          "cmkt_1_0_eval_qv",
                                          "cmkt_1_0_eval_rule",
                                          "cmkt_1_0_eval_zp",
                                          "cmkt_1_0_eval_headrespond_surveyoperation",
                                          "cmkt_1_0_lead",
                                          "cmkt_1_0_lead_pull_pq",
                                          "cmkt_1_0_lead_ldctrl",
                                          "cmkt_1_0_lead_ldctrl_pull_pq",
                                          "cmkt_1_0_lead_status_cust",
                                          "cmkt_1_0_lead_type_cust",
                                          "cmkt_1_0_operationreplay",
                                          "cmkt_1_0_keygenerator",
                                          "cmkt_1_0_logrecordimpl",
                                          "cmkt_1_0_packageproperties",
                                          "zyr_sis_subscription"};

// Holds quotes, a backslash and a line break, which JSON must escape, and accented letters and a
// euro sign, which take several bytes in UTF-8. A text escaped twice, not at all or decoded
// wrongly on its way up no longer equals this constant.
const std::u16string kAwkward = u"Dijo \"s\u00ed\" \\ luego\nse fue: ca\u00f1a \u20ac";

class CmktSurveyLeadSyncTest : public CmktSyncFixture {
  protected:
    CmktSurveyLeadSyncTest() : CmktSyncFixture(kTables) {}

    // Builds one downloaded lead row under the table's short column names. Only id, key and status
    // vary; the type ZL01 matches the type customizing row, and the partner number 0000012345 is
    // the same for every lead built here, so a search by partner finds them all.
    SyncRow lead(const std::string& id, const std::string& key, const std::string& status) const {
        return row("cmkt_1_0_lead", {{"a", id},
                                     {"b", std::string("ZL01")},
                                     {"c", std::string("Activacion ") + id},
                                     {"d", SyncDate{2026, 3, 1}},
                                     {"e", SyncDate{2026, 4, 30}},
                                     {"f", status},
                                     {"j", std::string("0000012345")},
                                     {"m", std::string("A1")},
                                     {"n", SyncDecimal{key}}});
    }
    // A key range first, for the keys of rows made on the device.
    void initialSync() {
        // The plan is keyed by synchronisation name, then by table. The name used here has to be
        // the text given to synchronize() below, as that is how the rows and the run are matched.
        testsupport::SyncPlan plan;
        plan.download["initialSync"]["cmkt_1_0_packageproperties"].push_back(
            {testsupport::SyncDownloadOp::upsert,
             row("cmkt_1_0_packageproperties", {{"a", std::string("protocol_version")}, {"b", std::string("4")}}), 0,
             {}});
        // next_id equals first_id, so the range 7000 to 7999 arrives with no key used yet.
        plan.download["initialSync"]["cmkt_1_0_keygenerator"].push_back(
            {testsupport::SyncDownloadOp::upsert,
             row("cmkt_1_0_keygenerator", {{"first_id", SyncDecimal{"7000"}}, {"last_id", SyncDecimal{"7999"}},
                                           {"next_id", SyncDecimal{"7000"}}, {"remote_id", std::string("dev1")},
                                           {"batch_id", SyncDecimal{"3"}}}),
             0,
             {}});
        // The server gets its plan before the run starts, since the rows are served during
        // synchronize().
        server_->setPlan(plan);
        synchronize(u"initialSync");
    }
};

// Works group by group: download() prepares the rows and synchronize() with the same name fetches
// them. Only after all four groups are in do the finders run, so each one searches a database that
// holds every family.
TEST_F(CmktSurveyLeadSyncTest, DownloadedSurveysLeadsLoadControlAndCustomizingAreFound) {
    // The parent link is a number, not the survey id: the header's key in column "e" is 101, and
    // the category, question and value rows repeat 101 in EVALHEADFK. A child with another number
    // there would drop out of the header's lists, though its survey id is still S1.
    download("SyncEvalData",
             {{"cmkt_1_0_eval_head",
               {row("cmkt_1_0_eval_head", {{"a", std::string("S1")}, {"b", std::string("Visita")},
                                           {"c", SyncDate{2026, 3, 1}}, {"d", SyncDate{2026, 3, 31}},
                                           {"e", SyncDecimal{"101"}}})}},
              {"cmkt_1_0_eval_cat",
               {row("cmkt_1_0_eval_cat", {{"a", std::string("S1")}, {"b", std::string("C1")},
                                          {"c", std::string("Terraza")}, {"d", std::string("1")},
                                          {"EVALHEADFK", SyncDecimal{"101"}}, {"e", SyncDecimal{"111"}}})}},
              {"cmkt_1_0_eval_qu",
               {row("cmkt_1_0_eval_qu", {{"a", std::string("S1")}, {"b", std::string("C1")}, {"c", std::string("Q1")},
                                         {"d", std::string("\u00bfTiene terraza?")}, {"e", std::string("1")},
                                         {"f", std::string("2")}, {"g", std::string("X")}, {"h", std::string("")},
                                         {"EVALHEADFK", SyncDecimal{"101"}}, {"i", SyncDecimal{"121"}}}),
                row("cmkt_1_0_eval_qu", {{"a", std::string("S1")}, {"b", std::string("C1")}, {"c", std::string("Q2")},
                                         {"d", std::string("Comentarios")}, {"e", std::string("2")},
                                         {"f", std::string("1")}, {"g", std::string("")}, {"h", std::string("")},
                                         {"EVALHEADFK", SyncDecimal{"101"}}, {"i", SyncDecimal{"122"}}})}},
              {"cmkt_1_0_eval_qv",
               {row("cmkt_1_0_eval_qv", {{"a", std::string("S1")}, {"b", std::string("C1")}, {"c", std::string("Q1")},
                                         {"d", std::string("V1")}, {"e", std::string("Si")}, {"f", std::string("1")},
                                         {"EVALHEADFK", SyncDecimal{"101"}}, {"g", SyncDecimal{"131"}}})}},
              {"cmkt_1_0_eval_rule",
               {row("cmkt_1_0_eval_rule", {{"a", std::string("R1")}, {"b", std::string("*")}, {"c", std::string("*")},
                                           {"d", std::string("")}, {"e", std::string("28")},
                                           {"f", std::string("*")}, {"g", SyncDate{2026, 1, 1}},
                                           {"h", SyncDate{2026, 12, 31}}, {"i", std::string("S1")},
                                           {"j", std::string("10")}, {"l", SyncDecimal{"141"}}})}},
              {"cmkt_1_0_eval_zp",
               {row("cmkt_1_0_eval_zp",
                    {{"a", std::string("ZC")}, {"b", std::string("28")}, {"c", SyncDecimal{"151"}}})}}});
    synchronize(u"SyncEvalData");
    // Two leads with different statuses but the same partner, so that the partner finder has to
    // return both while the key finder has to tell them apart.
    download("SyncGrpLead", {{"cmkt_1_0_lead", {lead("L1", "201", "E0002"), lead("L2", "202", "E0003")}}});
    synchronize(u"SyncGrpLead");
    download("SyncGrpLeadLoadCtrl",
             {{"cmkt_1_0_lead_ldctrl",
               {row("cmkt_1_0_lead_ldctrl",
                    {{"a", std::string("L1")}, {"b", std::string("ALICE")}, {"c", SyncDecimal{"301"}}})}}});
    synchronize(u"SyncGrpLeadLoadCtrl");
    download("SyncGrpCustData",
             {{"cmkt_1_0_lead_status_cust",
               {row("cmkt_1_0_lead_status_cust",
                    {{"a", std::string("E0002")}, {"b", std::string("En curso")}, {"c", SyncDecimal{"401"}}})}},
              {"cmkt_1_0_lead_type_cust",
               {row("cmkt_1_0_lead_type_cust",
                    {{"a", std::string("ZL01")}, {"b", std::string("Activacion")}, {"c", SyncDecimal{"411"}}})}}});
    synchronize(u"SyncGrpCustData");

    // 31 March is the header's last valid day, so a hit shows that the end date counts as inside
    // the interval.
    const auto header = ZYR_CMKTEVAL_HEAD::findByInterval(ZYRDateUtil::getDate3(2026, 3, 31), u"*");
    // The lines below dereference the header, so the test has to stop here if none was found.
    ASSERT_TRUE(header);
    EXPECT_EQ(header->TITULO(), u"Visita");
    // The counts follow the rows that carry the foreign key 101: one category, two questions and
    // one value.
    EXPECT_EQ(header->EVALCATs()->size(), 1);
    EXPECT_EQ(header->EVALQUs()->size(), 2);
    ASSERT_EQ(header->EVALQVs()->size(), 1);
    // A list hands out its items under a common base type, so the cast is needed before the
    // value's own getter can be called.
    EXPECT_EQ(std::dynamic_pointer_cast<ZYR_CMKTEVAL_QV>(header->EVALQVs()->item(0))->QUVALOR(), u"Si");
    EXPECT_EQ(ZYR_CMKTEVAL_QU::findByPrimaryKey(u"S1", u"C1", u"Q1")->PREGUNTA(), u"\u00bfTiene terraza?");
    EXPECT_EQ(ZYR_CMKTEVAL_CAT::findByID_SURVEYorder(u"S1")->size(), 1);
    EXPECT_EQ(ZYR_CMKTEVAL_RULE::findByPrimaryKey(u"R1")->ID_SURVEY(), u"S1");
    EXPECT_EQ(ZYR_CMKTEVAL_ZP::findByZONA(u"ZC")->size(), 1);

    // Both L1 and L2 carry the partner number that lead() writes into column "j", hence 2.
    EXPECT_EQ(ZYR_CMKTLEAD::findByPdv(u"0000012345")->size(), 2);
    EXPECT_EQ(ZYR_CMKTLEAD::findByPrimaryKey(u"L2")->STATUS(), u"E0003");
    // A row that came down has no operation of the device on it, so its last operation is the
    // empty text rather than "create" or "update".
    EXPECT_EQ(ZYR_CMKTLEAD::findByPrimaryKey(u"L2")->getLastOperation(), u"");
    ASSERT_TRUE(ZYR_CMKTLEAD_LDCTRL::findByPrimaryKey(u"L1", u"ALICE"));
    EXPECT_EQ(ZYR_CMKTLEAD_STATUS_CUST::findByPrimaryKey(u"E0002")->LEAD_STS_DESC(), u"En curso");
    EXPECT_EQ(ZYR_CMKTLEAD_TYPE_CUST::findByPrimaryKey(u"ZL01")->LEAD_TY_DESC(), u"Activacion");
}

// Four local changes are made and submitted first, then three synchronisations carry them up, and
// last the committed uploads are read back as replay records and checked one by one.
TEST_F(CmktSurveyLeadSyncTest, AResponseLoadRequestsAndAStatusChangeTravelUpAsTheirReplayRows) {
    // Has to come before the response is created: that row is made on the device and draws its key
    // from the downloaded range.
    initialSync();
    // L1 has to exist locally with status E0002, because the status change further down loads it
    // by key and alters it.
    download("SyncGrpLead", {{"cmkt_1_0_lead", {lead("L1", "201", "E0002")}}});
    synchronize(u"SyncGrpLead");

    const auto response = ZYR_CMKTEVAL_HEADRESPOND_SURVEYOperation::getInstance();
    response->setIM_ID_SURVEY(u"S1");
    response->setIM_FECHA(ZYRDateUtil::getDate3(2026, 3, 10));
    response->setIM_TASK_TYPE(u"ZP10");
    response->setIM_TASK_ID(u"4000000123");
    const auto answers = ZYRObjectList::getInstance();
    // Q1 is answered by the yes/no field alone and Q2 by free text alone. c_str() keeps both
    // tuples of one type, three character pointers; with the string object itself the braced list
    // would mix two tuple types and not compile. The pointer stays valid because kAwkward outlives
    // the loop.
    for (const auto& [qu, yesNo, text] : {std::tuple{u"Q1", u"X", u""}, std::tuple{u"Q2", u"", kAwkward.c_str()}}) {
        const auto a = ZYR_CMKTZNO_RFC_SURVEY_CREATE_IM_ZNO_TT_SURVEY_RESP::getInstance();
        a->setID_SURVEY(u"S1");
        a->setID_CAT(u"C1");
        a->setID_QU(qu);
        a->setRESP_SINO(yesNo);
        a->setRESP_TEXTO(text);
        a->setFLG_NOAP(u"");
        answers->add(a);
    }
    response->setIM_ZNO_TT_SURVEY_RESP(answers);
    // create() has to come before submitPending(), which raises for a response that was not saved.
    step("respond", [&] {
        response->create();
        response->submitPending();
    });
    // A fresh object that serves only to carry the request; no lead id is set on it. The null
    // history depth must show up as a JSON null in the upload, not as 0 or as an absent parameter.
    const auto request = ZYR_CMKTLEAD::getInstance();
    step("load lead", [&] {
        request->LOAD_LEAD_BY_PDV(nullptr, u"0000012345");
        request->submitPending();
    });
    const auto control = ZYR_CMKTLEAD_LDCTRL::getInstance();
    // User and lead id are the two values this entity's key finder takes. The lead id stays empty,
    // since the request names a partner and not a single lead.
    control->setUSERID(u"ALICE");
    control->setLEAD_ID(u"");
    step("load control", [&] {
        // Here the history depth is a real number, the counterpart to the null in the lead request
        // above.
        control->LOAD_LEAD_LDCTRL_BY_PDV(u"ALICE", 365, u"0000012345");
        control->submitPending();
    });
    // Unlike the two load requests, this starts from a stored row, so the change from E0002 to
    // E0003 is an update of an existing lead.
    const auto changed = ZYR_CMKTLEAD::findByPrimaryKey(u"L1");
    changed->setSTATUS(u"E0003");
    step("status", [&] {
        changed->CHANGE_LEAD_STATUS();
        changed->submitPending();
    });

    // Nothing is to come down with the survey group in this round; it is run for what goes up.
    download("SyncEvalData", {});
    // The survey, load control and lead groups are all run before the uploads are read, so that
    // the changes of each family have had their turn.
    synchronize(u"SyncEvalData");
    synchronize(u"SyncGrpLeadLoadCtrl");
    synchronize(u"SyncGrpLead");
    // Component and operation together form the map key. The lead component sends two records,
    // LOAD_LEAD_BY_PDV and update, and with the component alone the later one would overwrite the
    // earlier. The text in "seen" collects every record, so a failed check can print what did go
    // up.
    std::map<std::string, std::shared_ptr<ZYRJsonObject>> entities;
    std::string seen;
    for (const packagetest::ReplayRecord& replay : packagetest::replayRecords(*db_, server_->committedUploads())) {
        seen += replay.component + " " + replay.operation + " " + replay.parametersText + "\n";
        const auto parameters = std::dynamic_pointer_cast<ZYRJsonObject>(replay.parameters);
        ASSERT_TRUE(parameters) << replay.parametersText;
        entities[replay.component + " " + replay.operation] = parameters->getObject(u"entity");
    }
    // Looking up an absent name in the map yields an empty pointer, so the check below reports a
    // replay that was not sent instead of crashing on it.
    const auto respond = entities["CMKT.EVAL_HEADRESPOND_SURVEYOperation_rs create"];
    ASSERT_TRUE(respond) << seen;
    EXPECT_EQ(respond->getNullableString(u"IM_TASK_ID"), u"4000000123");
    // In the device's table the answers are one JSON text in a column. In the upload they have to
    // be a real array inside the entity, not that text wrapped in quotes.
    const auto array = respond->getArray(u"IM_ZNO_TT_SURVEY_RESP");
    ASSERT_TRUE(array) << "the answers travel as the array itself\n" << seen;
    ASSERT_EQ(array->size(), 2);
    // The array keeps the order in which the answers were added: index 0 is Q1 with its "X", index
    // 1 is Q2 with the free text.
    EXPECT_EQ(array->getObject(1)->getNullableString(u"RESP_TEXTO"), kAwkward);
    EXPECT_EQ(array->getObject(0)->getNullableString(u"RESP_SINO"), u"X");

    const auto load = entities["CMKT.LEAD_rs LOAD_LEAD_BY_PDV"];
    ASSERT_TRUE(load) << seen;
    // Compared as one exact text, which also fixes the order of the parameters and their JSON
    // types: the depth is a bare null, and the partner number is quoted and so keeps its leading
    // zeros.
    EXPECT_EQ(load->getNullableString(u"cvpOperation"),
              u"{\"cvp_name\":\"LOAD_LEAD_BY_PDV\",\"cvp_params\":{\"IM_HIST_DEPTH\":null,\"IM_BP_NUMBER\":\"0000012345\"}}");
    const auto ldctrl = entities["CMKT.LEAD_LDCTRL_rs LOAD_LEAD_LDCTRL_BY_PDV"];
    ASSERT_TRUE(ldctrl) << seen;
    // The user comes first, and 365 stands without quotes because the depth travels as a number.
    EXPECT_EQ(ldctrl->getNullableString(u"cvpOperation"),
              u"{\"cvp_name\":\"LOAD_LEAD_LDCTRL_BY_PDV\",\"cvp_params\":{\"IM_USERID\":\"ALICE\",\"IM_HIST_DEPTH\":365,"
              u"\"IM_BP_NUMBER\":\"0000012345\"}}");
    const auto update = entities["CMKT.LEAD_rs update"];
    ASSERT_TRUE(update) << seen;
    EXPECT_EQ(update->getNullableString(u"STATUS"), u"E0003");
    // A plain update names no operation of its own. This sets it apart from the load requests,
    // whose cvpOperation holds the name and the parameters.
    EXPECT_EQ(update->getNullableString(u"cvpOperation"), std::nullopt);
}

}  // namespace
}  // namespace surveyleadsync
}  // namespace cmkt::testing
