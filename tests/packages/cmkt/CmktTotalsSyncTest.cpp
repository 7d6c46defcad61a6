// The whole CMKT package against the loopback synchronisation server: one synchronisation of its six business groups
// brings at least one row into every business table, and uploads every replay row that was pending before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CmktTestPackage.h"
#include "objectlayer/util/ZYRDateUtil.h"
#include "packages/cmkt/ActionLdCtrl.h"
#include "packages/cmkt/Actions.h"
#include "packages/cmkt/LeadLdCtrl.h"
#include "packages/cmkt/Leads.h"
#include "packages/cmkt/Surveys.h"
#include "packages/cmkt/SystemKeys.h"
#include "packages/support/PackageSyncSupport.h"
#include "platform/text/Utf.h"
#include "support/syncserver/SyncTestServer.h"

namespace cmkt::testing {
namespace totalssync {
namespace {

using testsupport::SyncDate;
using testsupport::SyncDecimal;
using testsupport::SyncRow;
using testsupport::SyncValue;

// Every business table of the six groups, and the tables the synchronisation itself exchanges.
const std::vector<std::string> kBusinessTables = {
    "cmkt_1_0_action",           "cmkt_1_0_action_choreca_data",
    "cmkt_1_0_action_comments_data", "cmkt_1_0_action_frente_data",
    "cmkt_1_0_action_prod_data", "cmkt_1_0_action_prov_data",
    "cmkt_1_0_action_quota_data", "cmkt_1_0_action_ldctrl",
    "cmkt_1_0_action_objective_cust", "cmkt_1_0_action_status_cust",
    "cmkt_1_0_action_tydet_cust", "cmkt_1_0_action_type_cust",
    "cmkt_1_0_lead_status_cust", "cmkt_1_0_lead_type_cust",
    "cmkt_1_0_lead",             "cmkt_1_0_lead_ldctrl",
    "cmkt_1_0_eval_head",        "cmkt_1_0_eval_cat",
    "cmkt_1_0_eval_qu",          "cmkt_1_0_eval_qv",
    "cmkt_1_0_eval_rule",        "cmkt_1_0_eval_zp",
    "cmkt_1_0_eval_headrespond_surveyoperation"};

// Runs two synchronisations against the test server and compares the device database with what was
// sent each way. The first brings the protocol version and a key range, after which the device
// records five requests. The second downloads rows for all six groups and uploads those requests.
// The table names collected here are passed to the fixture when it is constructed, and the
// business part of the list is used again at the end to count rows. The order matters: the plan is
// set before each synchronisation, and the requests are counted before the second one.
std::vector<std::string> allTables() {
    // Works on a copy, so the exchange tables added below stay out of kBusinessTables, where each
    // entry is later expected to hold a row.
    std::vector<std::string> tables = kBusinessTables;
    for (const char* table : {"cmkt_1_0_action_pull_pq", "cmkt_1_0_action_ldctrl_pull_pq", "cmkt_1_0_action_quota_data_pull_pq",
                              "cmkt_1_0_lead_pull_pq", "cmkt_1_0_lead_ldctrl_pull_pq", "cmkt_1_0_operationreplay",
                              "cmkt_1_0_keygenerator", "cmkt_1_0_logrecordimpl", "cmkt_1_0_packageproperties",
                              "zyr_sis_subscription"})
        tables.emplace_back(table);
    return tables;
}

class CmktTotalsSyncTest : public CmktSyncFixture {
  protected:
    CmktTotalsSyncTest() : CmktSyncFixture(allTables()) {}

    // The map is taken by value and moved on, so the brace lists in the download below can be
    // written in place.
    SyncRow r(const std::string& table, std::map<std::string, SyncValue> values) const {
        return row(table, std::move(values));
    }
    // A key range first, for the keys of rows made on the device.
    void initialSync() {
        // A plan is keyed by synchronisation group, then by table. The group name used here has to
        // be the one passed to synchronize below, or the rows would belong to a group that is not
        // asked for.
        testsupport::SyncPlan plan;
        // The version sent is the 4 that the database object reports as its own protocol version.
        plan.download["initialSync"]["cmkt_1_0_packageproperties"].push_back(
            {testsupport::SyncDownloadOp::upsert,
             row("cmkt_1_0_packageproperties", {{"a", std::string("protocol_version")}, {"b", std::string("4")}}), 0,
             {}});
        // The range holds 1000 keys, 7000 to 7999, and next_id equals first_id, so none is used
        // yet. The keys written by hand in the later download run from 5001 to 6701, all below the
        // range, so a row made on the device cannot collide with a downloaded one.
        plan.download["initialSync"]["cmkt_1_0_keygenerator"].push_back(
            {testsupport::SyncDownloadOp::upsert,
             row("cmkt_1_0_keygenerator", {{"first_id", SyncDecimal{"7000"}}, {"last_id", SyncDecimal{"7999"}},
                                           {"next_id", SyncDecimal{"7000"}}, {"remote_id", std::string("dev1")},
                                           {"batch_id", SyncDecimal{"3"}}}),
             0,
             {}});
        // The server has to hold the plan before the client connects, since synchronize runs the
        // exchange at once.
        server_->setPlan(plan);
        synchronize(u"initialSync");
    }
    int32_t count(const std::string& table) {
        // The second argument is the number of columns read. An aggregate without grouping gives
        // one row even for an empty table, so at(0) is present and an empty table counts as 0. The
        // name is spliced into the statement, so pass just table names fixed in the code.
        return std::stoi(platform::u8(rows(u"select count(*) from " + platform::u16(table.c_str()), 1).at(0)));
    }
};

TEST_F(CmktTotalsSyncTest, OneSynchronisationOfTheSixGroupsFillsEveryBusinessTableAndUploadsEveryReplayRow) {
    initialSync();
    // One pending change of each kind of request the device makes.
    step("requests", [&] {
        // Five objects of different classes each record one request and submit it. Every one of
        // them must be submitted, because the count of 5 and the upload list at the end rely on
        // it.
        const auto action = ZYR_CMKTACTION::getInstance();
        action->LOAD_ACTION_BY_PDV(u"0000012345");
        action->submitPending();
        const auto actionControl = ZYR_CMKTACTION_LDCTRL::getInstance();
        actionControl->setUSERID(u"ALICE");
        // The reset has no operation name of its own in the upload: it is expected there as
        // "CMKT.ACTION_LDCTRL_rs create", while the load requests keep their names.
        actionControl->RESET_ACTION_LDCTRL();
        actionControl->submitPending();
        const auto lead = ZYR_CMKTLEAD::getInstance();
        // The depth is boxed here because this request also accepts a null depth; the load
        // control's request below takes a plain 365.
        lead->LOAD_LEAD_BY_PDV(platform::box(int32_t{365}), u"0000012345");
        lead->submitPending();
        const auto leadControl = ZYR_CMKTLEAD_LDCTRL::getInstance();
        leadControl->setUSERID(u"ALICE");
        leadControl->LOAD_LEAD_LDCTRL_BY_PDV(u"ALICE", 365, u"0000012345");
        leadControl->submitPending();
        const auto response = ZYR_CMKTEVAL_HEADRESPOND_SURVEYOperation::getInstance();
        response->setIM_ID_SURVEY(u"S1");
        // The answer list is set to an empty list instead of being left unset, so the created
        // response has a list to store.
        response->setIM_ZNO_TT_SURVEY_RESP(ZYRObjectList::getInstance());
        response->create();
        response->submitPending();
    });
    // Counted before the second synchronisation, while the requests still wait. The assertion
    // stops the test if one was not recorded, so a short upload list later points at the
    // synchronisation and not at this setup.
    const auto pendingReplays = count("cmkt_1_0_operationreplay");
    ASSERT_EQ(pendingReplays, 5);

    // Each child row of action A1 carries this value in ACTIONFK, and the action row has the same
    // 5001 in column q, so the children refer to a parent in the same download. The survey rows do
    // the same with 6101, which is column e of the survey head and EVALHEADFK in its categories,
    // questions and values.
    const SyncValue fk = SyncDecimal{"5001"};
    // Nested as group, table, rows. Every business table needs an entry here, because the final
    // loop wants a row in each one; a table added to kBusinessTables needs a row here too. Each
    // row has its own key, even across tables, for example 5801 to 5806 for the six customizing
    // tables.
    download({
        {"SyncGrpAction",
         {{"cmkt_1_0_action",
           {r("cmkt_1_0_action", {{"a", std::string("A1")}, {"b", std::string("Accion")}, {"d", SyncDate{2026, 3, 1}},
                                  {"e", SyncDate{2026, 3, 31}}, {"m", std::string("D1")}, {"n", std::string("X")},
                                  {"o", std::string("")}, {"p", std::string("")}, {"q", SyncDecimal{"5001"}}})}},
          {"cmkt_1_0_action_choreca_data",
           {r("cmkt_1_0_action_choreca_data",
              {{"a", std::string("A1")}, {"b", std::string("01")}, {"ACTIONFK", fk}, {"c", SyncDecimal{"5101"}}})}},
          {"cmkt_1_0_action_comments_data",
           {r("cmkt_1_0_action_comments_data", {{"a", std::string("A1")}, {"b", std::string("DESC")},
                                                {"c", std::string("01")}, {"d", std::string("Texto")},
                                                {"ACTIONFK", fk}, {"e", SyncDecimal{"5201"}}})}},
          {"cmkt_1_0_action_frente_data",
           {r("cmkt_1_0_action_frente_data",
              {{"a", std::string("A1")}, {"b", std::string("F1")}, {"ACTIONFK", fk}, {"c", SyncDecimal{"5301"}}})}},
          {"cmkt_1_0_action_prod_data",
           {r("cmkt_1_0_action_prod_data", {{"a", std::string("A1")}, {"b", std::string("P1")},
                                            {"c", std::string("Cerveza")}, {"ACTIONFK", fk},
                                            {"d", SyncDecimal{"5401"}}})}},
          {"cmkt_1_0_action_prov_data",
           {r("cmkt_1_0_action_prov_data", {{"a", std::string("A1")}, {"b", std::string("28")},
                                            {"c", std::string("Madrid")}, {"ACTIONFK", fk},
                                            {"d", SyncDecimal{"5501"}}})}},
          {"cmkt_1_0_action_quota_data",
           {r("cmkt_1_0_action_quota_data", {{"a", std::string("A1")}, {"b", std::string("P1")}, {"c", int64_t{10}},
                                             {"d", int64_t{0}}, {"e", int64_t{0}}, {"ACTIONFK", fk},
                                             {"f", SyncDecimal{"5601"}}})}}}},
        {"SyncGrpActionLdCtrl",
         {{"cmkt_1_0_action_ldctrl",
           {r("cmkt_1_0_action_ldctrl",
              {{"a", std::string("A1")}, {"b", std::string("ALICE")}, {"c", SyncDecimal{"5701"}}})}}}},
        {"SyncGrpCustData",
         {{"cmkt_1_0_action_objective_cust",
           {r("cmkt_1_0_action_objective_cust",
              {{"a", std::string("OB1")}, {"b", std::string("Rotacion")}, {"c", SyncDecimal{"5801"}}})}},
          {"cmkt_1_0_action_status_cust",
           {r("cmkt_1_0_action_status_cust",
              {{"a", std::string("E0001")}, {"b", std::string("Abierta")}, {"c", SyncDecimal{"5802"}}})}},
          {"cmkt_1_0_action_tydet_cust",
           {r("cmkt_1_0_action_tydet_cust",
              {{"a", std::string("D1")}, {"b", std::string("Degustacion")}, {"c", SyncDecimal{"5803"}}})}},
          {"cmkt_1_0_action_type_cust",
           {r("cmkt_1_0_action_type_cust",
              {{"a", std::string("ZA01")}, {"b", std::string("Promocion")}, {"c", SyncDecimal{"5804"}}})}},
          {"cmkt_1_0_lead_status_cust",
           {r("cmkt_1_0_lead_status_cust",
              {{"a", std::string("E0002")}, {"b", std::string("En curso")}, {"c", SyncDecimal{"5805"}}})}},
          {"cmkt_1_0_lead_type_cust",
           {r("cmkt_1_0_lead_type_cust",
              {{"a", std::string("ZL01")}, {"b", std::string("Activacion")}, {"c", SyncDecimal{"5806"}}})}}}},
        {"SyncGrpLead",
         {{"cmkt_1_0_lead",
           {r("cmkt_1_0_lead", {{"a", std::string("L1")}, {"c", std::string("Verano")}, {"d", SyncDate{2026, 3, 1}},
                                {"e", SyncDate{2026, 4, 30}}, {"f", std::string("E0002")},
                                {"j", std::string("0000012345")}, {"m", std::string("A1")},
                                {"n", SyncDecimal{"5901"}}})}}}},
        {"SyncGrpLeadLoadCtrl",
         {{"cmkt_1_0_lead_ldctrl",
           {r("cmkt_1_0_lead_ldctrl",
              {{"a", std::string("L1")}, {"b", std::string("ALICE")}, {"c", SyncDecimal{"6001"}}})}}}},
        {"SyncEvalData",
         {{"cmkt_1_0_eval_head",
           {r("cmkt_1_0_eval_head", {{"a", std::string("S1")}, {"b", std::string("Visita")},
                                     {"c", SyncDate{2026, 3, 1}}, {"d", SyncDate{2026, 3, 31}},
                                     {"e", SyncDecimal{"6101"}}})}},
          {"cmkt_1_0_eval_cat",
           {r("cmkt_1_0_eval_cat", {{"a", std::string("S1")}, {"b", std::string("C1")}, {"c", std::string("Local")},
                                    {"d", std::string("1")}, {"EVALHEADFK", SyncDecimal{"6101"}},
                                    {"e", SyncDecimal{"6201"}}})}},
          {"cmkt_1_0_eval_qu",
           {r("cmkt_1_0_eval_qu", {{"a", std::string("S1")}, {"b", std::string("C1")}, {"c", std::string("Q1")},
                                   {"d", std::string("Limpio")}, {"e", std::string("1")}, {"f", std::string("2")},
                                   {"g", std::string("X")}, {"h", std::string("")},
                                   {"EVALHEADFK", SyncDecimal{"6101"}}, {"i", SyncDecimal{"6301"}}})}},
          {"cmkt_1_0_eval_qv",
           {r("cmkt_1_0_eval_qv", {{"a", std::string("S1")}, {"b", std::string("C1")}, {"c", std::string("Q1")},
                                   {"d", std::string("V1")}, {"e", std::string("Si")}, {"f", std::string("1")},
                                   {"EVALHEADFK", SyncDecimal{"6101"}}, {"g", SyncDecimal{"6401"}}})}},
          {"cmkt_1_0_eval_rule",
           {r("cmkt_1_0_eval_rule", {{"a", std::string("R1")}, {"b", std::string("*")}, {"c", std::string("*")},
                                     {"d", std::string("")}, {"e", std::string("*")}, {"f", std::string("*")},
                                     {"g", SyncDate{2026, 1, 1}}, {"h", SyncDate{2026, 12, 31}},
                                     {"i", std::string("S1")}, {"j", std::string("1")}, {"l", SyncDecimal{"6501"}}})}},
          {"cmkt_1_0_eval_zp",
           {r("cmkt_1_0_eval_zp", {{"a", std::string("Z1")}, {"b", std::string("28")}, {"c", SyncDecimal{"6601"}}})}},
          {"cmkt_1_0_eval_headrespond_surveyoperation",
           {r("cmkt_1_0_eval_headrespond_surveyoperation",
              {{"a", std::string("S0")}, {"b", SyncDate{2026, 2, 1}}, {"c", std::string("ZP10")},
               {"d", std::string("4000000001")}, {"e", std::string("[]")}, {"f", SyncDecimal{"6701"}}})}}}},
    });
    // All six groups go into one call as a comma-separated list, so this is a single
    // synchronisation. The names must match the groups of the download above.
    synchronize(u"SyncGrpAction,SyncGrpActionLdCtrl,SyncGrpCustData,SyncGrpLead,SyncGrpLeadLoadCtrl,SyncEvalData");

    // At least one row is asked for, not exactly one, because the device keeps its own requests in
    // some of these same tables, such as the lead table, beside the downloaded rows.
    for (const std::string& table : kBusinessTables)
        EXPECT_GE(count(table), 1) << table;
    // The downloaded response reads back as a row of the class, its empty answer list an empty list.
    const auto downloaded = ZYR_CMKTEVAL_HEADRESPOND_SURVEYOperation::find(6701);
    ASSERT_TRUE(downloaded);
    // Checked before the size because a missing list and an empty one differ: the column was sent
    // as "[]", which has to come back as a list with no items.
    ASSERT_TRUE(downloaded->IM_ZNO_TT_SURVEY_RESP());
    EXPECT_EQ(downloaded->IM_ZNO_TT_SURVEY_RESP()->size(), 0);

    std::vector<std::string> uploaded;
    // Reads what the server committed, not what the device believes it sent, and reduces each
    // record to its component and operation.
    for (const packagetest::ReplayRecord& replay : packagetest::replayRecords(*db_, server_->committedUploads()))
        uploaded.push_back(replay.component + " " + replay.operation);
    // Upload order is not part of the check, so the list is sorted to match the expected one. The
    // comparison is by character code: "ACTION_LDCTRL_rs" comes before "ACTION_rs" because a
    // capital L sorts before a small r.
    std::sort(uploaded.begin(), uploaded.end());
    // Comparing whole lists catches a lost request and a repeated one alike: a request uploaded
    // twice would give six entries instead of five.
    EXPECT_EQ(uploaded, (std::vector<std::string>{"CMKT.ACTION_LDCTRL_rs create", "CMKT.ACTION_rs LOAD_ACTION_BY_PDV",
                                                  "CMKT.EVAL_HEADRESPOND_SURVEYOperation_rs create",
                                                  "CMKT.LEAD_LDCTRL_rs LOAD_LEAD_LDCTRL_BY_PDV",
                                                  "CMKT.LEAD_rs LOAD_LEAD_BY_PDV"}))
        << "every replay row pending before the synchronisation, once";
}

}  // namespace
}  // namespace totalssync
}  // namespace cmkt::testing
