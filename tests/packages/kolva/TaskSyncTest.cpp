// The task, load-control and customizing families synchronised against the loopback synchronisation server: rows
// of "SyncGrpTaskData", the two load-control groups, "SyncGrpPrldctrl" and "SyncGrpCustData" come down and are
// found by the finders and the relationship accessors; a named comment operation goes up as an operation-replay
// row with its name and text, cascaded with its task, the task's close as a plain "update" and the load
// control's default create as a plain "create".
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

#include "KolvaFamilyTestSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "packages/kolva/NotifLoadControl.h"
#include "packages/kolva/NotifTaskCustomizing.h"
#include "packages/kolva/TaskLoadControl.h"
#include "packages/kolva/Tasks.h"
#include "platform/text/Utf.h"
#include "support/syncserver/SyncTestServer.h"

namespace kolva::testing {
namespace tasksync {
namespace {

using testsupport::SyncDate;
using testsupport::SyncDecimal;
using testsupport::SyncRow;
using testsupport::SyncTableSchema;
using testsupport::SyncValue;

// The list goes to KolvaSyncFixture through the constructor below. It holds every table the two
// tests send rows for, and also bookkeeping tables such as the operation replay and the key
// generator, which carry the upload half. A test that stages rows for a further table needs that
// table named here too.
const std::vector<std::string> kTables = {"kolva_1_0_task",
                                          "kolva_1_0_task_comments",
                                          "kolva_1_0_task_responsible",
                                          "kolva_1_0_task_pull_pq",
                                          "kolva_1_0_notif_ldctrl",
                                          "kolva_1_0_notif_ldctrl_pull_pq",
                                          "kolva_1_0_task_ldctrl",
                                          "kolva_1_0_task_ldctrl_pull_pq",
                                          "kolva_1_0_pdv_prldctrl",
                                          "kolva_1_0_task_prldctrl",
                                          "kolva_1_0_notif_prldctrl",
                                          "kolva_1_0_notif_cat_cust",
                                          "kolva_1_0_notif_status_cust",
                                          "kolva_1_0_task_cat_cust",
                                          "kolva_1_0_operationreplay",
                                          "kolva_1_0_keygenerator",
                                          "kolva_1_0_logrecordimpl",
                                          "kolva_1_0_changelogimpl",
                                          "kolva_1_0_packageproperties",
                                          "zyr_sis_subscription"};

class KolvaTaskSyncTest : public KolvaSyncFixture {
  protected:
    KolvaTaskSyncTest() : KolvaSyncFixture(kTables) {}

    // Builds one task row by column letter. Read back through the entity, "a" is the task id, "i"
    // the partner that findByBP matches, "l" the status and "o" the surrogate key. The key is
    // passed as text because SyncDecimal is built from a string, so task("T1", "5001") comes back
    // with surrogateKey() 5001 and STATUS() E0001.
    SyncRow task(const std::string& id, const std::string& key) const {
        return row("kolva_1_0_task", {{"a", std::string(id)},
                                      {"b", std::string("ZT01")},
                                      {"e", std::string("1")},
                                      {"h", SyncDate{2026, 3, 2}},
                                      {"i", std::string("BP1")},
                                      {"l", std::string("E0001")},
                                      {"o", SyncDecimal{key}}});
    }
};

TEST_F(KolvaTaskSyncTest, DownloadedRowsOfTheFiveGroupsAreFoundByTheirFinders) {
    // The four load-control tables used here share the columns a, b and c, so one lambda builds a
    // row for whichever table it is given. The key 7001 is the same in all four, which is no clash
    // because each row lands in a table of its own.
    const auto ldctrl = [&](const std::string& name, const std::string& id) {
        return row(name, {{"a", std::string(id)}, {"b", std::string("ALICE")}, {"c", SyncDecimal{"7001"}}});
    };
    // The nesting is group, then table, then rows. The comment and the responsible point to the
    // task twice: by its id T1 in a plain column and by TASK1FK 5001, which must equal the task's
    // own key in "o". If the two disagreed, the finder by task id and the task's relationship
    // accessor could give different answers.
    download({{"SyncGrpTaskData",
               {{"kolva_1_0_task", {task("T1", "5001")}},
                {"kolva_1_0_task_comments",
                 {row("kolva_1_0_task_comments", {{"a", std::string("A001")},
                                                  {"b", std::string("00")},
                                                  {"c", std::string("T1")},
                                                  {"d", std::string("primero")},
                                                  {"TASK1FK", SyncDecimal{"5001"}},
                                                  {"e", SyncDecimal{"5101"}}})}},
                {"kolva_1_0_task_responsible",
                 {row("kolva_1_0_task_responsible", {{"a", std::string("T1")},
                                                     {"b", std::string("Ana")},
                                                     {"d", std::string("U100")},
                                                     {"e", std::string("X")},
                                                     {"TASK1FK", SyncDecimal{"5001"}},
                                                     {"g", SyncDecimal{"5201"}}})}}}},
              {"SyncGrpNotifLoadCtrl", {{"kolva_1_0_notif_ldctrl", {ldctrl("kolva_1_0_notif_ldctrl", "N1")}}}},
              {"SyncGrpTaskLoadCtrl", {{"kolva_1_0_task_ldctrl", {ldctrl("kolva_1_0_task_ldctrl", "T1")}}}},
              {"SyncGrpPrldctrl",
               {{"kolva_1_0_notif_prldctrl", {ldctrl("kolva_1_0_notif_prldctrl", "N2")}},
                {"kolva_1_0_task_prldctrl", {ldctrl("kolva_1_0_task_prldctrl", "T2")}}}},
              {"SyncGrpCustData",
               {{"kolva_1_0_task_cat_cust",
                 {row("kolva_1_0_task_cat_cust", {{"a", std::string("ZT01")},
                                                  {"b", std::string("A1")},
                                                  {"c", std::string("Visita")},
                                                  {"d", SyncDecimal{"1"}}})}},
                {"kolva_1_0_notif_cat_cust",
                 {row("kolva_1_0_notif_cat_cust", {{"a", std::string("ZN01")},
                                                   {"b", std::string("ZA1")},
                                                   {"c", std::string("Queja")},
                                                   {"d", SyncDecimal{"1"}}})}},
                {"kolva_1_0_notif_status_cust",
                 {row("kolva_1_0_notif_status_cust",
                      {{"a", std::string("E0001")}, {"b", std::string("Abierto")}, {"c", SyncDecimal{"1"}}})}}}}});
    // The groups are named in one comma-separated string and match the five staged above. The
    // finders below run on the local database, so they can see the rows only once this call has
    // returned.
    synchronize(u"SyncGrpTaskData,SyncGrpNotifLoadCtrl,SyncGrpTaskLoadCtrl,SyncGrpPrldctrl,SyncGrpCustData");

    const auto found = ZYR_KOLVATASK::findByTaskId(u"T1");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->surrogateKey(), 5001);
    EXPECT_EQ(found->STATUS(), u"E0001");
    EXPECT_EQ(ZYR_KOLVATASK::findByBP(u"BP1")->size(), 1);
    const auto comments = ZYR_KOLVATASK_COMMENTS::findByTaskId(u"T1");
    ASSERT_EQ(comments->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<ZYR_KOLVATASK_COMMENTS>(comments->item(0))->TEXT(), u"primero");
    // The same comment is reached a second way, from the task object instead of by the id text,
    // and must again be the only one.
    EXPECT_EQ(found->TASKCOMMENTSs()->size(), 1);
    ASSERT_EQ(found->TASKRESPONSIBLEs()->size(), 1);
    const auto person = std::dynamic_pointer_cast<ZYR_KOLVATASK_RESPONSIBLE>(found->TASKRESPONSIBLEs()->item(0));
    EXPECT_EQ(person->ISMAIN(), u"X");
    // This compares two shared pointers, so it asks for more than an equal key: the child reached
    // through the accessor must hand back the very task object it was reached from.
    EXPECT_EQ(person->TASK1Entity(), found);

    const auto notifLoads = ZYR_KOLVANOTIF_LDCTRL::findAll();
    ASSERT_EQ(notifLoads->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<ZYR_KOLVANOTIF_LDCTRL>(notifLoads->item(0))->NOTIF_ID(), u"N1");
    const auto taskLoads = ZYR_KOLVATASK_LDCTRL::findAll();
    ASSERT_EQ(taskLoads->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<ZYR_KOLVATASK_LDCTRL>(taskLoads->item(0))->TASK_ID(), u"T1");
    // The size is asserted before item(0) is read, so an empty result ends the test here and is
    // not indexed. The id N2 differs from the N1 of the ordinary load-control table, which shows
    // that the pre-load class reads its own table.
    ASSERT_EQ(ZYR_KOLVANOTIF_PRLDCTRL::findAll()->size(), 1);
    EXPECT_EQ(
        std::dynamic_pointer_cast<ZYR_KOLVANOTIF_PRLDCTRL>(ZYR_KOLVANOTIF_PRLDCTRL::findAll()->item(0))->NOTIF_ID(),
        u"N2");
    EXPECT_EQ(ZYR_KOLVATASK_PRLDCTRL::findAll()->size(), 1);
    // The finder returns one object or null, so the result is asserted before the next line
    // follows the pointer. The same pattern guards the status lookup below.
    ASSERT_TRUE(ZYR_KOLVATASK_CAT_CUST::findByTypeAndCat(u"ZT01", u"A1"));
    EXPECT_EQ(ZYR_KOLVATASK_CAT_CUST::findByTypeAndCat(u"ZT01", u"A1")->TASK_CAT_DESC(), u"Visita");
    EXPECT_EQ(ZYR_KOLVANOTIF_CAT_CUST::findByNotifType(u"ZN01")->size(), 1);
    ASSERT_TRUE(ZYR_KOLVANOTIF_STATUS_CUST::findByStatusCod(u"E0001"));
    EXPECT_EQ(ZYR_KOLVANOTIF_STATUS_CUST::findByStatusCod(u"E0001")->NOTIF_STS_DESC(), u"Abierto");
}

// One downloaded task is changed, given a comment and submitted; a load control is created and
// submitted separately; then a second synchronisation sends it all up. The assertions look at what
// the server committed and not at the local rows.
TEST_F(KolvaTaskSyncTest, ChangesTravelAsReplayRowsWithTheirNames) {
    download({{"SyncGrpTaskData", {{"kolva_1_0_task", {task("T1", "5001")}}}}});
    synchronize(u"SyncGrpTaskData");
    const auto found = ZYR_KOLVATASK::findByTaskId(u"T1");
    ASSERT_TRUE(found);

    // The status is set before TASK_CLOSE because the close takes no arguments: it stores whatever
    // the object holds at that moment.
    found->setSTATUS(u"E0003");
    step("close", [&] { found->TASK_CLOSE(); });
    // The comment's own text is "texto" while the operation's argument is a different string, so
    // finding "hecho" in the upload proves that the argument travelled and not the TEXT attribute.
    // The quotes in the argument also make the record, which is JSON, carry characters that need
    // escaping.
    const auto added = ZYR_KOLVATASK_COMMENTS::getInstance();
    added->setTEXTID(u"A001");
    added->setIND(u"00");
    added->setTEXT(u"texto");
    added->setTASK1(found);
    step("upsert", [&] { added->TASK_UPSERT_COMMENTS(u"hecho \"ya\""); });
    // The root submits its composite: the task and its pending comment.
    step("submit task", [&] { found->submitPending(); });
    // The load control is a root of its own and no child of the task, so submitting the task does
    // not cover it. It needs the separate submitPending call two steps further on.
    const auto load = ZYR_KOLVANOTIF_LDCTRL::getInstance();
    load->setNOTIF_ID(u"N1");
    load->setUSERID(u"ALICE");
    step("load", [&] { load->LOAD_NOTIF_LDCTRL(); });
    step("submit load", [&] { load->submitPending(); });

    // An empty download is staged, so the second synchronisation brings no new rows and its effect
    // is the upload. Both pending changes have to be submitted before this point to be part of it.
    download({});
    synchronize(u"SyncGrpTaskData,SyncGrpNotifLoadCtrl");
    const auto replays = packagetest::replayRecords(*db_, server_->committedUploads());
    // A readable list of all the replay rows, used only in the failure messages below, so that a
    // missing row can be compared with what did arrive.
    const std::string operations = family::replayList(replays);
    // The comment's record travels in its own row or in its task's.
    family::expectTextRecordUploaded(replays, "TASK_UPSERT_COMMENTS", "hecho");
    // Replay rows are looked up by operation name and key text. The task's key is the downloaded
    // 5001, known in advance; the load control's key was generated on the client, so the next
    // assertion has to read it from the object and convert it to UTF-8.
    EXPECT_TRUE(family::hasReplay(replays, "update", "5001")) << "the close is a plain update: " << operations;
    EXPECT_TRUE(family::hasReplay(replays, "create", platform::u8(family::number(load->surrogateKey()))))
        << "the load is a plain create: " << operations;
}

}  // namespace
}  // namespace tasksync
}  // namespace kolva::testing
