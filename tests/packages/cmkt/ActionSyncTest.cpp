// The commercial-action family against the loopback synchronisation server: rows of "SyncGrpAction" come down into
// the action's and its five child kinds' tables and are found by the finders and through the action's lists; a
// load request goes up as an operation-replay row with its name and "IM_BP_NUMBER", and the pull-query row with the
// user and the whole 20-character parameter.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CmktTestPackage.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "packages/cmkt/Actions.h"
#include "packages/cmkt/SystemKeys.h"
#include "packages/support/PackageSyncSupport.h"
#include "platform/text/Utf.h"
#include "support/syncserver/SyncTestServer.h"

namespace cmkt::testing {
namespace actionsync {
namespace {

using testsupport::SyncDate;
using testsupport::SyncDecimal;
using testsupport::SyncRow;

// Prepares rows on the test server, synchronises, and checks the data where it arrives: downloads
// through the generated classes, uploads in the server's list of committed rows. The fixture's
// builders name columns by the tables' letters and tie a child to its action through ACTIONFK,
// which the action's lists and the child's own link later follow. Data made on the device needs a
// fixed order: a first synchronisation for the key range, then saving and submitting, then a
// second synchronisation that carries the rows up.
const std::vector<std::string> kTables = {"cmkt_1_0_action",
                                          "cmkt_1_0_action_choreca_data",
                                          "cmkt_1_0_action_comments_data",
                                          "cmkt_1_0_action_frente_data",
                                          "cmkt_1_0_action_prod_data",
                                          "cmkt_1_0_action_prov_data",
                                          "cmkt_1_0_action_pull_pq",
                                          "cmkt_1_0_operationreplay",
                                          "cmkt_1_0_keygenerator",
                                          "cmkt_1_0_logrecordimpl",
                                          "cmkt_1_0_packageproperties",
                                          "zyr_sis_subscription"};

class CmktActionSyncTest : public CmktSyncFixture {
  protected:
    CmktActionSyncTest() : CmktSyncFixture(kTables) {}

    // Two actions built here differ only in id, description, key and start. The end date is
    // shared, so an order by dates is decided by the start alone, and the common status E0001
    // makes a search by it return both.
    SyncRow action(const std::string& id, const std::string& key, SyncDate start) const {
        return row("cmkt_1_0_action", {{"a", id},
                                       {"b", std::string("Accion ") + id},
                                       {"c", std::string("ZA01")},
                                       {"d", start},
                                       {"e", SyncDate{2026, 12, 31}},
                                       {"f", std::string("E0001")},
                                       {"j", SyncDecimal{"12.50000000"}},
                                       {"l", std::string("EUR")},
                                       {"m", std::string("D1")},
                                       {"n", std::string("X")},
                                       {"o", std::string("")},
                                       {"p", std::string("")},
                                       {"q", SyncDecimal{key}}});
    }
    // The copied ACTION_ID follows from the parent key: "5001" gives A1 and anything else A2, so a
    // third action would need its own case. The key column is an argument because its letter
    // differs between the child tables. The map is a copy, and the three entries set here replace
    // any given under the same names.
    SyncRow child(const std::string& table, const std::string& keyColumn, const std::string& key,
                  const std::string& parent, std::map<std::string, testsupport::SyncValue> values) const {
        values["a"] = std::string(parent == "5001" ? "A1" : "A2");
        values["ACTIONFK"] = SyncDecimal{parent};
        values[keyColumn] = SyncDecimal{key};
        return row(table, values);
    }
    // A key range first, for the keys of rows made on the device.
    void initialSync() {
        testsupport::SyncPlan plan;
        plan.download["initialSync"]["cmkt_1_0_packageproperties"].push_back(
            {testsupport::SyncDownloadOp::upsert,
             row("cmkt_1_0_packageproperties", {{"a", std::string("protocol_version")}, {"b", std::string("4")}}), 0,
             {}});
        // None of the range is used yet: next_id equals first_id. Its numbers lie clear of the
        // 5001 to 5502 that the other test gives its downloaded rows.
        plan.download["initialSync"]["cmkt_1_0_keygenerator"].push_back(
            {testsupport::SyncDownloadOp::upsert,
             row("cmkt_1_0_keygenerator", {{"first_id", SyncDecimal{"7000"}}, {"last_id", SyncDecimal{"7999"}},
                                           {"next_id", SyncDecimal{"7000"}}, {"remote_id", std::string("dev1")},
                                           {"batch_id", SyncDecimal{"3"}}}),
             0,
             {}});
        // The plan must be in place before synchronize. Its entries are filed under the name that
        // is then synchronised, so the two strings have to agree.
        server_->setPlan(plan);
        synchronize(u"initialSync");
    }
};

TEST_F(CmktActionSyncTest, DownloadedActionsAndTheirFiveChildKindsAreFoundByFindersAndLists) {
    // A1 gets at least one row of every child kind and A2 a single frente row, so a frente list
    // that ignored the parent key would count 2 instead of 1.
    download("SyncGrpAction",
             {{"cmkt_1_0_action", {action("A1", "5001", SyncDate{2026, 3, 1}), action("A2", "5002", SyncDate{2026, 5, 1})}},
              {"cmkt_1_0_action_choreca_data",
               {child("cmkt_1_0_action_choreca_data", "c", "5101", "5001", {{"b", std::string("01")}})}},
              {"cmkt_1_0_action_frente_data",
               {child("cmkt_1_0_action_frente_data", "c", "5201", "5001", {{"b", std::string("F1")}}),
                child("cmkt_1_0_action_frente_data", "c", "5202", "5002", {{"b", std::string("F2")}})}},
              {"cmkt_1_0_action_prod_data",
               {child("cmkt_1_0_action_prod_data", "d", "5301", "5001",
                      {{"b", std::string("P1")}, {"c", std::string("Cerveza Rubia")}})}},
              {"cmkt_1_0_action_prov_data",
               {child("cmkt_1_0_action_prov_data", "d", "5401", "5001",
                      {{"b", std::string("28")}, {"c", std::string("Madrid")}})}},
              {"cmkt_1_0_action_comments_data",
               {child("cmkt_1_0_action_comments_data", "e", "5501", "5001",
                      {{"b", std::string("DESC")}, {"c", std::string("10")}, {"d", std::string("segunda")}}),
                child("cmkt_1_0_action_comments_data", "e", "5502", "5001",
                      {{"b", std::string("DESC")}, {"c", std::string("09")}, {"d", std::string("primera")}})}}});
    synchronize(u"SyncGrpAction");

    // A2 starts on 1 May and A1 on 1 March, and both end on 31 December, so the latest start puts
    // A2 at index 0.
    const auto orderd = ZYR_CMKTACTION::findAllOrderdByDates();
    ASSERT_EQ(orderd->size(), 2);
    EXPECT_EQ(std::dynamic_pointer_cast<ZYR_CMKTACTION>(orderd->item(0))->ACTION_ID(), u"A2");
    const auto found = ZYR_CMKTACTION::findByPrimaryKey(u"A1");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->surrogateKey(), 5001);
    EXPECT_EQ(found->UNIT_COST(), platform::Decimal::parse(std::u16string_view(u"12.5")));
    EXPECT_EQ(found->getLastOperation(), u"");
    EXPECT_EQ(ZYR_CMKTACTION::findByStatus(u"E0001")->size(), 2);

    ASSERT_EQ(found->ACTIONCHORECADATAs()->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<ZYR_CMKTACTION_CHORECA_DATA>(found->ACTIONCHORECADATAs()->item(0))->HORECA_COD(),
              u"01");
    // The list holds only key 5201, whose ACTIONFK is 5001; findAll returns 5202 of the other
    // action as well.
    ASSERT_EQ(found->ACTIONFRENTEDATAs()->size(), 1);
    EXPECT_EQ(ZYR_CMKTACTION_FRENTE_DATA::findAll()->size(), 2);
    ASSERT_EQ(found->ACTIONPRODDATAs()->size(), 1);
    EXPECT_EQ(ZYR_CMKTACTION_PROD_DATA::findByProductDescr(u"%Rubia%")->size(), 1);
    ASSERT_EQ(found->ACTIONPROVDATAs()->size(), 1);
    const auto province = std::dynamic_pointer_cast<ZYR_CMKTACTION_PROV_DATA>(found->ACTIONPROVDATAs()->item(0));
    EXPECT_EQ(province->PROVINCIA_DESC(), u"Madrid");
    ASSERT_TRUE(province->ACTION());
    EXPECT_EQ(province->ACTION()->ACTION_ID(), u"A1") << "the child finds its action by its key";
    EXPECT_EQ(found->ACTIONCOMMENTSDATAs()->size(), 2);
    // The line with IND 10 was sent before the one with 09, so "primera" at index 0 shows the
    // finder sorting by IND rather than keeping the order of arrival.
    const auto lines = ZYR_CMKTACTION_COMMENTS_DATA::findByTextId(u"A1", u"DESC");
    ASSERT_EQ(lines->size(), 2);
    EXPECT_EQ(std::dynamic_pointer_cast<ZYR_CMKTACTION_COMMENTS_DATA>(lines->item(0))->TEXT(), u"primera");
}

TEST_F(CmktActionSyncTest, ALoadRequestAndThePullRowTravelUpWithTheirValues) {
    // Has to run before the test makes rows, which take their keys from the range it brings.
    initialSync();
    const std::u16string twenty = u"ABCDEFGHIJ0123456789";
    const auto parameters = ZYR_CMKTACTION::getSynchronizationParameters();
    ASSERT_TRUE(parameters);
    parameters->setSyncpUserid(twenty);
    step("parameters", [&] { parameters->save(); });
    const auto request = ZYR_CMKTACTION::getInstance();
    step("load", [&] { request->LOAD_ACTION_BY_PDV(u"0000012345"); });
    // Comes after the load is recorded and before the synchronisation, so that the pending row is
    // ready to go up as a replay.
    step("submit", [&] { request->submitPending(); });

    download("SyncGrpAction", {});
    synchronize(u"SyncGrpAction");
    const auto uploaded = server_->committedUploads();
    // The checks in the loop run only for a matching replay, so without this flag a missing upload
    // would pass unnoticed. The text in seen lists the replays that did arrive, for the failure
    // message.
    bool load = false;
    std::string seen;
    for (const packagetest::ReplayRecord& replay : packagetest::replayRecords(*db_, uploaded)) {
        seen += replay.component + " " + replay.operation + " " + replay.entityKey + " " + replay.parametersText + "\n";
        if (replay.operation == "LOAD_ACTION_BY_PDV") {
            load = true;
            EXPECT_EQ(replay.component, "CMKT.ACTION_rs");
            EXPECT_EQ(replay.entityKey, platform::u8(platform::NumberBox::fromInt64(request->surrogateKey())->description()));
            // The row's record as the server reads it from the uploaded entity.
            const auto parametersObject = std::dynamic_pointer_cast<ZYRJsonObject>(replay.parameters);
            ASSERT_TRUE(parametersObject) << replay.parametersText;
            const auto entity = parametersObject->getObject(u"entity");
            ASSERT_TRUE(entity) << replay.parametersText;
            // The record is JSON text held as a string inside the entity's JSON. It is compared as
            // one string, so the order of its keys and the absence of spaces count.
            EXPECT_EQ(entity->getNullableString(u"cvpOperation"),
                      u"{\"cvp_name\":\"LOAD_ACTION_BY_PDV\",\"cvp_params\":{\"IM_BP_NUMBER\":\"0000012345\"}}");
        }
    }
    EXPECT_TRUE(load) << "the load went up under its own name\n" << seen;

    bool pullRow = false;
    for (const testsupport::SyncUploadedRow& each : uploaded) {
        if (each.table == "cmkt_1_0_action_pull_pq") {
            pullRow = true;
            // The uploaded values come as text inside single quotes, so the expected ones carry
            // the quotes too.
            EXPECT_EQ(valueOf(each, "username"), "'alice'");
            EXPECT_EQ(valueOf(each, "SyncpUseridParam"), "'ABCDEFGHIJ0123456789'") << "the parameter whole";
        }
    }
    EXPECT_TRUE(pullRow);
}

}  // namespace
}  // namespace actionsync
}  // namespace cmkt::testing
