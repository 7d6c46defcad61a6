// The action quotas, load control and customizing against the loopback synchronisation server: quota rows come down
// under their actions in "SyncGrpAction", load-control rows in "SyncGrpActionLdCtrl" and customizing rows in
// "SyncGrpCustData", and are found by their finders; READ_QUOTA goes up with its record inside the action's replay
// row (the action is the quota's cascade parent), UPDATE_QUOTA there as a plain update, LOAD_ACTION_LDCTRL_BY_PDV as
// a replay row of its own with its name and parameter, and the device's own quota copies never travel.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CmktTestPackage.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/util/ZYRNumberUtil.h"
#include "packages/cmkt/ActionCustomizing.h"
#include "packages/cmkt/ActionLdCtrl.h"
#include "packages/cmkt/ActionQuotas.h"
#include "packages/cmkt/Actions.h"
#include "packages/cmkt/SystemKeys.h"
#include "packages/support/PackageSyncSupport.h"
#include "platform/text/Utf.h"
#include "support/syncserver/SyncTestServer.h"

namespace cmkt::testing {
namespace actionquotasync {
namespace {

using testsupport::SyncDecimal;
using testsupport::SyncRow;

// The tables handed to the fixture's constructor: those the tests fill by download, plus the
// replay, key and other supporting tables. The table of the device's own quota copies is not in
// this list.
const std::vector<std::string> kTables = {"cmkt_1_0_action",
                                          "cmkt_1_0_action_quota_data",
                                          "cmkt_1_0_action_quota_data_pull_pq",
                                          "cmkt_1_0_action_ldctrl",
                                          "cmkt_1_0_action_ldctrl_pull_pq",
                                          "cmkt_1_0_action_objective_cust",
                                          "cmkt_1_0_action_status_cust",
                                          "cmkt_1_0_action_tydet_cust",
                                          "cmkt_1_0_action_type_cust",
                                          "cmkt_1_0_operationreplay",
                                          "cmkt_1_0_keygenerator",
                                          "cmkt_1_0_logrecordimpl",
                                          "cmkt_1_0_packageproperties",
                                          "zyr_sis_subscription"};

class CmktActionQuotaSyncTest : public CmktSyncFixture {
  protected:
    CmktActionQuotaSyncTest() : CmktSyncFixture(kTables) {}

    // Column "q" holds the surrogate key that a quota's ACTIONFK points to, while "a" holds the id
    // that findByPrimaryKey looks up. A1 is therefore found by its id, but its quotas hang on
    // 5001.
    SyncRow action(const std::string& id, const std::string& key) const {
        return row("cmkt_1_0_action", {{"a", id},
                                       {"m", std::string("D1")},
                                       {"n", std::string("X")},
                                       {"o", std::string("")},
                                       {"p", std::string("")},
                                       {"q", SyncDecimal{key}}});
    }
    // An action is named twice here and both values must agree: `action` is its id and `parent`
    // its surrogate key, as in "A1" with "5001". The link between the rows is carried by ACTIONFK.
    SyncRow quota(const std::string& key, const std::string& parent, const std::string& action,
                  const std::string& partner, int plan) const {
        return row("cmkt_1_0_action_quota_data", {{"a", action},
                                                  {"b", partner},
                                                  {"c", int64_t{plan}},
                                                  {"d", int64_t{0}},
                                                  {"e", int64_t{0}},
                                                  {"ACTIONFK", SyncDecimal{parent}},
                                                  {"f", SyncDecimal{key}}});
    }
    // One builder serves all four customizing tables, because they share the same layout of code,
    // text and surrogate key in columns "a", "b" and "c".
    SyncRow customizing(const std::string& table, const std::string& code, const std::string& text,
                        const std::string& key) const {
        return row(table, {{"a", code}, {"b", text}, {"c", SyncDecimal{key}}});
    }
    // Two quotas go to A1 and one to A2. The uneven split lets a test tell the quotas of one
    // action (2) from all quotas (3). Parents and children belong to the same group, so a single
    // synchronisation brings both.
    void downloadActionsWithQuotas() {
        download("SyncGrpAction", {{"cmkt_1_0_action", {action("A1", "5001"), action("A2", "5002")}},
                                   {"cmkt_1_0_action_quota_data",
                                    {quota("5601", "5001", "A1", "P1", 10), quota("5602", "5001", "A1", "P2", 20),
                                     quota("5603", "5002", "A2", "P1", 30)}}});
        synchronize(u"SyncGrpAction");
    }
    // A key range first, for the keys of rows made on the device.
    void initialSync() {
        testsupport::SyncPlan plan;
        plan.download["initialSync"]["cmkt_1_0_packageproperties"].push_back(
            {testsupport::SyncDownloadOp::upsert,
             row("cmkt_1_0_packageproperties", {{"a", std::string("protocol_version")}, {"b", std::string("4")}}), 0,
             {}});
        // The range 7000 to 7999 lies clear of the downloaded keys, which run from 5001 to 5804,
        // so a row made on the device cannot share a key with one that came down. next_id equals
        // first_id because no key has been used yet.
        plan.download["initialSync"]["cmkt_1_0_keygenerator"].push_back(
            {testsupport::SyncDownloadOp::upsert,
             row("cmkt_1_0_keygenerator", {{"first_id", SyncDecimal{"7000"}}, {"last_id", SyncDecimal{"7999"}},
                                           {"next_id", SyncDecimal{"7000"}}, {"remote_id", std::string("dev1")},
                                           {"batch_id", SyncDecimal{"3"}}}),
             0,
             {}});
        // The plan has to be on the server before the synchronisation that is meant to deliver it.
        server_->setPlan(plan);
        synchronize(u"initialSync");
    }
};

TEST_F(CmktActionQuotaSyncTest, QuotasLoadControlAndCustomizingRowsComeDownAndAreFound) {
    downloadActionsWithQuotas();
    const auto first = ZYR_CMKTACTION::findByPrimaryKey(u"A1");
    ASSERT_TRUE(first);
    // Quotas 5601 and 5602 carry parent 5001, and 5603 carries 5002. A result of 3 would mean that
    // the relation ignored the parent key.
    ASSERT_EQ(first->ACTIONQUOTADATAs()->size(), 2) << "the quotas under their action";
    EXPECT_EQ(ZYR_CMKTACTION_QUOTA_DATA::findAll()->size(), 3);
    // This finder takes the surrogate key, not the action id. 5603 is the one quota of A2, so the
    // way back to its parent is checked on a different action from the one above.
    const auto quota = ZYR_CMKTACTION_QUOTA_DATA::find(5603);
    ASSERT_TRUE(quota);
    EXPECT_EQ(objectlayer::ZYRNumberUtil::getInt_n(quota->QUOTA_PLAN()), 30);
    // ASSERT leaves the test when the parent is missing, which keeps the next line from
    // dereferencing null.
    ASSERT_TRUE(quota->ACTION());
    EXPECT_EQ(quota->ACTION()->ACTION_ID(), u"A2");
    // A downloaded quota has had no operation called on it, so its last operation must be empty.
    EXPECT_EQ(quota->getLastOperation(), u"");

    download("SyncGrpActionLdCtrl",
             {{"cmkt_1_0_action_ldctrl",
               {row("cmkt_1_0_action_ldctrl",
                    {{"a", std::string("A1")}, {"b", std::string("ALICE")}, {"c", SyncDecimal{"5701"}}})}}});
    synchronize(u"SyncGrpActionLdCtrl");
    const auto control = ZYR_CMKTACTION_LDCTRL::find(5701);
    ASSERT_TRUE(control);
    EXPECT_EQ(control->USERID(), u"ALICE");
    // A row that came from the server must not look like a request still waiting to be submitted.
    EXPECT_FALSE(control->pending());
    EXPECT_EQ(ZYR_CMKTACTION_LDCTRL::findAll()->size(), 1);

    // Each table gets its own code, text and key, so a row that landed in the wrong table would
    // make the lookup by code fail.
    download("SyncGrpCustData",
             {{"cmkt_1_0_action_objective_cust", {customizing("cmkt_1_0_action_objective_cust", "OB1", "Rotacion", "5801")}},
              {"cmkt_1_0_action_status_cust", {customizing("cmkt_1_0_action_status_cust", "E0001", "Abierta", "5802")}},
              {"cmkt_1_0_action_tydet_cust", {customizing("cmkt_1_0_action_tydet_cust", "D1", "Degustacion", "5803")}},
              {"cmkt_1_0_action_type_cust", {customizing("cmkt_1_0_action_type_cust", "ZA01", "Promocion", "5804")}}});
    synchronize(u"SyncGrpCustData");
    ASSERT_TRUE(ZYR_CMKTACTION_OBJECTIVE_CUST::findByPrimaryKey(u"OB1"));
    EXPECT_EQ(ZYR_CMKTACTION_OBJECTIVE_CUST::findByPrimaryKey(u"OB1")->OBJ_DESCR(), u"Rotacion");
    ASSERT_TRUE(ZYR_CMKTACTION_STATUS_CUST::findByPrimaryKey(u"E0001"));
    EXPECT_EQ(ZYR_CMKTACTION_STATUS_CUST::findByPrimaryKey(u"E0001")->ACTION_STS_DESC(), u"Abierta");
    ASSERT_TRUE(ZYR_CMKTACTION_TYDET_CUST::findByTypeDetail(u"D1"));
    EXPECT_EQ(ZYR_CMKTACTION_TYDET_CUST::findByTypeDetail(u"D1")->TYDET_DESCR(), u"Degustacion");
    ASSERT_TRUE(ZYR_CMKTACTION_TYPE_CUST::findByPrimaryKey(u"ZA01"));
    EXPECT_EQ(ZYR_CMKTACTION_TYPE_CUST::findByPrimaryKey(u"ZA01")->TYPE_DESCR(), u"Promocion");
    EXPECT_EQ(ZYR_CMKTACTION_TYPE_CUST::findAll()->size(), 1);
}

TEST_F(CmktActionQuotaSyncTest, RecordedOperationsTravelUnderTheirNamesAndTheLocalCopyStaysOnTheDevice) {
    // This must come first: the load request and the local copy below are new rows made on the
    // device and take their keys from the downloaded range.
    initialSync();
    downloadActionsWithQuotas();
    const auto read = ZYR_CMKTACTION_QUOTA_DATA::find(5601);
    ASSERT_TRUE(read);
    step("read", [&] { read->READ_QUOTA(); });
    step("submit read", [&] { read->submitPending(); });
    // A second quota of the same action, so that both changes are expected under A1 while each
    // keeps its own operation data.
    const auto updated = ZYR_CMKTACTION_QUOTA_DATA::find(5602);
    updated->setQUOTA_ASIG(platform::box(4));
    step("update", [&] { updated->UPDATE_QUOTA(); });
    step("submit update", [&] { updated->submitPending(); });
    // This request starts as a new object on the device, not as a downloaded row. It stays in
    // scope because its surrogate key is compared with the uploaded replay row further down.
    const auto load = ZYR_CMKTACTION_LDCTRL::getInstance();
    load->setUSERID(u"ALICE");
    step("load", [&] { load->LOAD_ACTION_LDCTRL_BY_PDV(u"0000012345"); });
    step("submit load", [&] { load->submitPending(); });
    // The copy repeats the action, partner and value of quota 5602, so only its table tells the
    // two apart in the upload. It is created before the synchronisation; otherwise its absence
    // there would prove nothing.
    const auto local = ZYR_CMKTACTION_QUOTA_DATA_LOCAL::getInstance();
    local->setACTION_ID(u"A1");
    local->setBU_PARTNER(u"P2");
    local->setQUOTA_ASIG(platform::box(4));
    step("local copy", [&] { local->create(); });

    // No rows are staged to come down, as this round is about what goes up.
    download({});
    // Both groups are named in one string because the quota changes belong to the first and the
    // load request to the second.
    synchronize(u"SyncGrpAction,SyncGrpActionLdCtrl");
    const auto uploaded = server_->committedUploads();
    // The quota rows travel inside their cascade parent's replay row (the action's, without an operation of its
    // own); the load request travels in a row of its own.
    std::map<int64_t, std::shared_ptr<ZYRJsonObject>> quotas;  // by surrogate key
    bool loadSeen = false;
    // Collects one line per replay row, printed when a later check fails to show what did arrive.
    std::string seen;
    for (const packagetest::ReplayRecord& replay : packagetest::replayRecords(*db_, uploaded)) {
        seen += replay.component + " " + replay.operation + " " + replay.entityKey + "\n";
        // The cast gives null when the parameters are not a JSON object; the assertion then prints
        // the raw text.
        const auto parameters = std::dynamic_pointer_cast<ZYRJsonObject>(replay.parameters);
        ASSERT_TRUE(parameters) << replay.parametersText;
        const auto entity = parameters->getObject(u"entity");
        ASSERT_TRUE(entity) << replay.parametersText;
        if (replay.component == "CMKT.ACTION_rs") {
            const auto children = entity->getArray(u"ACTIONQUOTADATAs");
            // An action row without a quota array gives a null `children`, and the loop is
            // skipped.
            for (int32_t i = 0; children && i < children->size(); ++i) {
                const auto child = children->getObject(i);
                // Keyed by surrogate key, so if a quota appears in more than one replay row, the
                // last one read is the one checked below.
                quotas[child->getLong(u"surrogateKey")] = child;
            }
        } else if (replay.operation == "LOAD_ACTION_LDCTRL_BY_PDV") {
            // The checks in this branch run only if such a row exists, so the flag is needed to
            // make a missing load request fail the test.
            loadSeen = true;
            EXPECT_EQ(replay.component, "CMKT.ACTION_LDCTRL_rs");
            EXPECT_EQ(replay.entityKey, platform::u8(platform::NumberBox::fromInt64(load->surrogateKey())->description()));
            EXPECT_EQ(entity->getNullableString(u"cvpOperation"),
                      u"{\"cvp_name\":\"LOAD_ACTION_LDCTRL_BY_PDV\",\"cvp_params\":{\"IM_BP_NUMBER\":\"0000012345\"}}");
        }
    }
    EXPECT_TRUE(loadSeen) << seen;
    // Exactly two: 5603 was downloaded but never changed, so it must not travel.
    ASSERT_EQ(quotas.size(), 2u) << seen;
    // Checked before the lookups below, since operator[] on a missing key would insert a null
    // pointer that is then dereferenced.
    ASSERT_TRUE(quotas.count(5601) && quotas.count(5602)) << seen;
    // Even the read request travels as "U" on its record; what marks it as READ_QUOTA is
    // cvpOperation, here with empty parameters.
    EXPECT_EQ(quotas[5601]->getNullableString(u"_op"), u"U");
    EXPECT_EQ(quotas[5601]->getNullableString(u"cvpOperation"), u"{\"cvp_name\":\"READ_QUOTA\",\"cvp_params\":{}}");
    EXPECT_EQ(quotas[5602]->getNullableString(u"_op"), u"U") << "a plain update";
    // No operation name may be present on 5602, which is what separates a plain update from a
    // named operation such as the one on 5601.
    EXPECT_EQ(quotas[5602]->getNullableString(u"cvpOperation"), std::nullopt);
    EXPECT_EQ(quotas[5602]->getInt(u"QUOTA_ASIG"), 4);
    // This goes through the raw uploaded rows, not only the replay records, so a direct upload of
    // the table would be noticed too.
    for (const testsupport::SyncUploadedRow& each : uploaded)
        EXPECT_NE(each.table, "co_cmkt_1_0_action_quota_data_local") << "the device's own copy never travels";
    // The copy is still on the device after the synchronisation, so it was really there to be left
    // out.
    EXPECT_EQ(ZYR_CMKTACTION_QUOTA_DATA_LOCAL::findByACTION_ID(u"A1")->size(), 1);
}

}  // namespace
}  // namespace actionquotasync
}  // namespace cmkt::testing
