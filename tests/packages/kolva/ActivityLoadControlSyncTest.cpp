// The activity load controls, the activity customizing tables and the four activity roots' pull queries against the
// loopback synchronisation server: rows of "SyncGrpCustData" and of the two load-control groups come down and are
// found by their finders; a load of an open activity goes up as an operation-replay row whose name and "IM_ACTIVE"
// the server sees; the pull-query rows of the four roots go up with the user and their value, the activities'
// 75-character value whole.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "KolvaFamilyTestSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "packages/kolva/Activities.h"
#include "packages/kolva/ActivityCustomizing.h"
#include "packages/kolva/ActivityLoadControl.h"
#include "platform/text/Utf.h"
#include "support/syncserver/SyncTestServer.h"

namespace kolva::testing::activityloadsync {
namespace {

using testsupport::SyncDecimal;

using OpenLoad = ZYR_KOLVAACTVT_ACTIVE_LDCTRL;
using ClosedLoad = ZYR_KOLVAACTVT_CLOSE_LDCTRL;

// The tables of the groups synchronised here and the system tables.
const std::vector<std::string> kTables = {"kolva_1_0_actvt_active_ldctrl",  "kolva_1_0_actvt_active_ldctrl_pull_pq",
                                          "kolva_1_0_actvt_close_ldctrl",   "kolva_1_0_actvt_close_ldctrl_pull_pq",
                                          "kolva_1_0_actvt_active",         "kolva_1_0_a_actvt_comments",
                                          "kolva_1_0_a_actvt_objectives",   "kolva_1_0_a_actvt_responsible",
                                          "kolva_1_0_a_actvt_results",      "kolva_1_0_actvt_active_pull_pq",
                                          "kolva_1_0_actvt_closed",         "kolva_1_0_c_actvt_comments",
                                          "kolva_1_0_c_actvt_objectives",   "kolva_1_0_c_actvt_responsible",
                                          "kolva_1_0_c_actvt_results",      "kolva_1_0_actvt_closed_pull_pq",
                                          "kolva_1_0_actvt_type_cust",      "kolva_1_0_actvt_status_cust",
                                          "kolva_1_0_actvt_priority_cust",  "kolva_1_0_actvt_procdur_cust",
                                          "kolva_1_0_actvt_objective_cust", "kolva_1_0_actvt_result_cust",
                                          "kolva_1_0_operationreplay",      "kolva_1_0_keygenerator",
                                          "kolva_1_0_logrecordimpl",        "kolva_1_0_changelogimpl",
                                          "kolva_1_0_packageproperties",    "zyr_sis_subscription"};

class KolvaActivityLoadControlSyncTest : public KolvaSyncFixture {
  protected:
    KolvaActivityLoadControlSyncTest() : KolvaSyncFixture(kTables) {}

    // A load-control row for the user ALICE, whose name the finder in the first test has to
    // repeat. The key is passed as text and wrapped as a decimal, since column "c" is the
    // surrogate key.
    testsupport::SyncRow load(const std::string& table, const std::string& activity, const char* key) const {
        return row(table, {{"a", activity}, {"b", std::string("ALICE")}, {"c", SyncDecimal{key}}});
    }
    // Fills the six columns that the objective and the result catalogue have in common, so the
    // table name alone decides which of them gets the row.
    testsupport::SyncRow catalogue(const std::string& table, const char* type, const char* code, const char* group,
                                   const char* groupDescription, const char* key) const {
        return row(table, {{"a", std::string(type)},
                           {"b", std::string(code)},
                           {"c", std::string(type) + "-" + code},
                           {"d", std::string(group)},
                           {"e", std::string(groupDescription)},
                           {"f", SyncDecimal{key}}});
    }
};

// First sets out what the server sends, then synchronises, then reads the rows back through the
// generated finders, so a column that ends up in the wrong attribute shows as a wrong value or a
// missing row.
TEST_F(KolvaActivityLoadControlSyncTest, DownloadedCustomizingAndLoadControlRowsAreFoundByTheirFinders) {
    const std::string objectives = "kolva_1_0_actvt_objective_cust";
    const std::string results = "kolva_1_0_actvt_result_cust";
    // Nested as group, table, rows. Each table has its own range of keys, 7001 for the types, 7101
    // for the statuses and so on, so a key read back tells which table it came from.
    download({{"SyncGrpCustData",
               {{"kolva_1_0_actvt_type_cust",
                 {row("kolva_1_0_actvt_type_cust",
                      {{"a", std::string("ZP10")}, {"b", std::string("Visita")}, {"c", SyncDecimal{"7001"}}}),
                  row("kolva_1_0_actvt_type_cust", {{"a", std::string("ZA10")},
                                                    {"b", std::string("Visita de activaci\u00f3n")},
                                                    {"c", SyncDecimal{"7002"}}})}},
                {"kolva_1_0_actvt_status_cust",
                 {row("kolva_1_0_actvt_status_cust",
                      {{"a", std::string("E0002")}, {"b", std::string("Planificada")}, {"c", SyncDecimal{"7101"}}})}},
                {"kolva_1_0_actvt_priority_cust",
                 {row("kolva_1_0_actvt_priority_cust",
                      {{"a", std::string("3")}, {"b", std::string("Media")}, {"c", SyncDecimal{"7201"}}})}},
                {"kolva_1_0_actvt_procdur_cust",
                 {row("kolva_1_0_actvt_procdur_cust",
                      {{"a", std::string("ZP10")}, {"b", SyncDecimal{"60.5"}}, {"c", SyncDecimal{"7301"}}})}},
                {objectives, {catalogue(objectives, "ZP10", "O1", "G1", "VENTA", "7401")}},
                {results,
                 {catalogue(results, "ZA10", "R1", "G2", "ACTIVACION", "7501"),
                  catalogue(results, "ZA10", "R2", "G3", "OTROS", "7502")}}}},
              {"SyncGrpActiveActvtLoadCtrl",
               {{"kolva_1_0_actvt_active_ldctrl", {load("kolva_1_0_actvt_active_ldctrl", "0004000001", "7601")}}}},
              {"SyncGrpClosedActvtLoadCtrl",
               {{"kolva_1_0_actvt_close_ldctrl", {load("kolva_1_0_actvt_close_ldctrl", "0005000001", "7701")}}}}});
    // Names the same three groups as the download above; the rows have to be set out before this
    // call.
    synchronize(u"SyncGrpCustData,SyncGrpActiveActvtLoadCtrl,SyncGrpClosedActvtLoadCtrl");

    const auto type = ZYR_KOLVAACTVT_TYPE_CUST::findByPrimaryKey(u"ZA10");
    ASSERT_TRUE(type);
    EXPECT_EQ(type->ACTVT_TY_DESC(), u"Visita de activaci\u00f3n");
    // Two types came down, ZP10 and ZA10, and only the first fits the fixed "ZP%" pattern.
    EXPECT_EQ(ZYR_KOLVAACTVT_TYPE_CUST::findActvtTypeForGC_ZOLT()->size(), 1);
    ASSERT_TRUE(ZYR_KOLVAACTVT_STATUS_CUST::findByPrimaryKey(u"E0002"));
    EXPECT_EQ(ZYR_KOLVAACTVT_STATUS_CUST::findByPrimaryKey(u"E0002")->ACTVT_STS_DESC(), u"Planificada");
    ASSERT_TRUE(ZYR_KOLVAACTVT_PRIORITY_CUST::findByPrimaryKey(u"3"));
    const auto duration = ZYR_KOLVAACTVT_PROCDUR_CUST::findByPrimaryKey(u"ZP10");
    ASSERT_TRUE(duration);
    EXPECT_EQ(duration->DURATION().compare(platform::Decimal::fromString("60.5")), std::partial_ordering::equivalent);
    ASSERT_TRUE(ZYR_KOLVAACTVT_OBJECTIVE_CUST::findByActvtTypeAndObjCode(u"ZP10", u"O1", u"G1"));
    const auto activation = ZYR_KOLVAACTVT_RESULT_CUST::getResultsRelatedToLeadsByActvt(u"ZA10");
    // Two results of type ZA10 were sent. R2 has the group description OTROS and is left out. The
    // assertion protects the item(0) that follows.
    ASSERT_EQ(activation->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<ZYR_KOLVAACTVT_RESULT_CUST>(activation->item(0))->RESULT_CODE(), u"R1");

    // The key of an open load has two parts, the activity and the user.
    const auto open = OpenLoad::findByPrimaryKey(u"0004000001", u"ALICE");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->surrogateKey(), 7601);
    // A row that came from the server has no local change waiting to go up, so it must not be
    // pending.
    EXPECT_FALSE(open->pending());
    // Asked by the activity alone, the finder gives a list and not a single object, so the size is
    // checked before the first item is read.
    const auto closed = ClosedLoad::findByACTVT_ID(u"0005000001");
    ASSERT_EQ(closed->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<ClosedLoad>(closed->item(0))->surrogateKey(), 7701);
}

// Everything here travels upwards: a local load is submitted, four sets of parameters are saved,
// one synchronisation sends them, and the uploads committed on the server are then examined.
TEST_F(KolvaActivityLoadControlSyncTest, ALoadTravelsByNameWithItsParameterAndThePullRowsGoUpWhole) {
    // The activity and the user are set before the operation is called, because the uploaded
    // entity must carry the activity's number. The operation, the update and the submit follow as
    // separate steps, each with its own label.
    const auto loadRow = OpenLoad::getInstance();
    loadRow->setACTVT_ID(u"0004000009");
    loadRow->setUSERID(u"ALICE");
    step("load", [&] { loadRow->LOAD_ACTIVE_ACTVT_LDCTRL(u"X"); });
    step("update", [&] { loadRow->updateCore(); });
    step("submit", [&] { loadRow->submitPending(); });
    const std::u16string wide(75, u'W');
    // A generic lambda, because each root has its own parameter class; what it needs from them is
    // setSyncpUserid and save.
    const auto save = [](const auto& parameters, const std::u16string& value) {
        parameters->setSyncpUserid(value);
        parameters->save();
    };
    // The parameters have to be saved before the synchronisation, as the pull-query rows it sends
    // are made from them.
    step("parameters", [&] {
        save(ZYR_KOLVAACTVT_ACTIVE::getSynchronizationParameters(), wide);
        save(ZYR_KOLVAACTVT_CLOSED::getSynchronizationParameters(), wide);
        save(OpenLoad::getSynchronizationParameters(), u"ALICE");
        save(ClosedLoad::getSynchronizationParameters(), u"ALICE");
    });

    // The server has no rows to send this time.
    download({});
    synchronize(u"SyncGrpActiveActvtLoadCtrl,SyncGrpClosedActvtLoadCtrl,SyncGrpActvtActive,SyncGrpActvtClosed");
    // Collects every replay record, including those skipped below, so the final check can show
    // what did arrive if the load is not among them.
    std::string seen;
    bool loaded = false;
    for (const packagetest::ReplayRecord& replay : packagetest::replayRecords(*db_, server_->committedUploads())) {
        seen += replay.operation + " " + replay.entityKey + " " + replay.parametersText + "; ";
        if (replay.operation != "LOAD_ACTIVE_ACTVT_LDCTRL")
            continue;
        loaded = true;
        // The record refers to the entity by its surrogate key, written as text.
        EXPECT_EQ(replay.entityKey, platform::u8(family::number(loadRow->surrogateKey())));
        const auto parameters = std::dynamic_pointer_cast<ZYRJsonObject>(replay.parameters);
        // Stays null if the parameters are not a JSON object, so the assertion after it fails with
        // the raw text instead of a null object being read.
        const auto entity = parameters ? parameters->getObject(u"entity") : nullptr;
        ASSERT_TRUE(entity) << replay.parametersText;
        EXPECT_EQ(entity->getNullableString(u"ACTVT_ID"), u"0004000009") << replay.parametersText;
        // The operation is itself JSON, carried as a string inside the entity. It is compared
        // character by character, so the order of its members and the absence of blanks count as
        // well.
        EXPECT_EQ(entity->getNullableString(u"cvpOperation"),
                  u"{\"cvp_name\":\"LOAD_ACTIVE_ACTVT_LDCTRL\",\"cvp_params\":{\"IM_ACTIVE\":\"X\"}}")
            << replay.parametersText;
    }
    // Without this the test would pass when no load record arrived, because the checks in the loop
    // would never run.
    EXPECT_TRUE(loaded) << seen;

    std::map<std::string, std::string> pulled;  // table -> "user,value;"
    for (const testsupport::SyncUploadedRow& each : server_->committedUploads()) {
        // The suffix has 8 characters. The length is tested first because size() is unsigned: for
        // a shorter name, size() - 8 would wrap to a huge position.
        if (each.table.size() > 8 && each.table.compare(each.table.size() - 8, 8, "_pull_pq") == 0)
            pulled[each.table] += valueOf(each, "username") + "," + valueOf(each, "SyncpUseridParam") + ";";
    }
    const std::string wideText = "'" + std::string(75, 'W') + "'";
    // Comparing whole maps also catches a missing table or one too many. The lower-case 'alice' is
    // the row's username and the upper-case 'ALICE' the saved parameter, two separate columns. A
    // value cut below 75 characters would differ from wideText.
    EXPECT_EQ(pulled,
              (std::map<std::string, std::string>{{"kolva_1_0_actvt_active_pull_pq", "'alice'," + wideText + ";"},
                                                  {"kolva_1_0_actvt_closed_pull_pq", "'alice'," + wideText + ";"},
                                                  {"kolva_1_0_actvt_active_ldctrl_pull_pq", "'alice','ALICE';"},
                                                  {"kolva_1_0_actvt_close_ldctrl_pull_pq", "'alice','ALICE';"}}));
}

}  // namespace
}  // namespace kolva::testing::activityloadsync
