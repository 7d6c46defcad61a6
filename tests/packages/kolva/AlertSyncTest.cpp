// The alert family synchronised against the loopback synchronisation server: rows of the groups
// "SyncGrpAlertActive" (alerts with their three child tables), "SyncGrpActiveAlertsLoadCtrl" and "SyncGrpCustData"
// come down and are found by the finders and through the alert's lists; a named alert update goes up as an
// operation-replay row with its name, the default close as a plain "update", and a comment's named upsert with its
// text, cascaded with its alert.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

#include "KolvaFamilyTestSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "packages/kolva/Alerts.h"
#include "platform/text/Utf.h"
#include "support/syncserver/SyncTestServer.h"

namespace kolva::testing::alertsync {
namespace {

using testsupport::SyncDate;
using testsupport::SyncDecimal;
using testsupport::SyncRow;
using testsupport::SyncTableSchema;
using testsupport::SyncValue;

using Alert = ZYR_KOLVAALERT_ACTIVE;
using Comment = ZYR_KOLVAA_ALERT_COMMENTS;
using Responsible = ZYR_KOLVAA_ALERT_RESPONSIBLE;
using Result = ZYR_KOLVAA_ALERT_RESULTS;

// The tables the three groups carry: the family's and the package's system tables.
const std::vector<std::string> kTables = {
    "kolva_1_0_alert_active",        "kolva_1_0_a_alert_comments",     "kolva_1_0_a_alert_responsible",
    "kolva_1_0_a_alert_results",     "kolva_1_0_alert_active_pull_pq", "kolva_1_0_alert_active_ldctrl",
    "kolva_1_0_alert_active_ldctrl_pull_pq", "kolva_1_0_alert_cat_cust", "kolva_1_0_alert_result_cust",
    "kolva_1_0_alert_status_cust",   "kolva_1_0_operationreplay",      "kolva_1_0_keygenerator",
    "kolva_1_0_logrecordimpl",       "kolva_1_0_changelogimpl",        "kolva_1_0_packageproperties",
    "zyr_sis_subscription"};

// Runs the family against the loopback server. Both tests follow the same pattern: rows are
// prepared with `download` for one group, then `synchronize` runs for that group, and only
// afterwards are the finders asked. The base fixture is built with the list of tables the groups
// carry.
class KolvaAlertSyncTest : public KolvaSyncFixture {
  protected:
    KolvaAlertSyncTest() : KolvaSyncFixture(kTables) {}

    // Builds one active alert as the server would send it. Only id, key and priority vary:
    // alertRow("A1", "5001", "1") gives "a" = A1, "d" = "Alerta A1", "e" = 1 and "s" = 5001. "s"
    // is the surrogate key that the children's foreign keys must repeat, and "h" is the partner
    // that findByBP looks for.
    SyncRow alertRow(const std::string& id, const std::string& key, const std::string& priority) const {
        return row("kolva_1_0_alert_active", {{"a", id},
                                              {"b", std::string("ZT22")},
                                              {"c", std::string("Z81")},
                                              {"d", std::string("Alerta ") + id},
                                              {"e", priority},
                                              {"g", SyncDate{2026, 3, 10}},
                                              {"h", std::string("P1")},
                                              {"j", std::string("E0001")},
                                              {"r", std::string("AE01")},
                                              {"s", SyncDecimal{key}}});
    }
};

TEST_F(KolvaAlertSyncTest, DownloadedRowsOfTheThreeGroupsAreFoundByFindersAndThroughTheAlert) {
    // The three child rows tie themselves to the alert twice: by the text id A1 and by
    // ALERTACTIVE1FK = 5001, which equals the alert's "s". A new child row needs both, since the
    // lists follow the key and findByAlertId on the comments follows the text.
    download("SyncGrpAlertActive",
             {{"kolva_1_0_alert_active", {alertRow("A1", "5001", "1")}},
              {"kolva_1_0_a_alert_comments",
               {row("kolva_1_0_a_alert_comments", {{"a", std::string("A001")},
                                                   {"b", std::string("00")},
                                                   {"c", std::string("A1")},
                                                   {"d", std::string("del servidor")},
                                                   {"ALERTACTIVE1FK", SyncDecimal{"5001"}},
                                                   {"e", SyncDecimal{"5101"}}})}},
              {"kolva_1_0_a_alert_responsible",
               {row("kolva_1_0_a_alert_responsible", {{"a", std::string("A1")},
                                                      {"b", std::string("Ana")},
                                                      {"c", std::string("Ruiz")},
                                                      {"d", std::string("U100")},
                                                      {"e", std::string("X")},
                                                      {"ALERTACTIVE1FK", SyncDecimal{"5001"}},
                                                      {"g", SyncDecimal{"5201"}}})}},
              {"kolva_1_0_a_alert_results",
               {row("kolva_1_0_a_alert_results", {{"a", std::string("R01")},
                                                  {"b", std::string("ZG01")},
                                                  {"c", std::string("A1")},
                                                  {"d", std::string("0001")},
                                                  {"ALERTACTIVE1FK", SyncDecimal{"5001"}},
                                                  {"h", SyncDecimal{"5301"}}})}}});
    synchronize("SyncGrpAlertActive");
    // The load control row names its alert by text id only and has no foreign key, so it is read
    // through its own class and not through a list of the alert.
    download("SyncGrpActiveAlertsLoadCtrl",
             {{"kolva_1_0_alert_active_ldctrl",
               {row("kolva_1_0_alert_active_ldctrl",
                    {{"a", std::string("A1")}, {"b", std::string("ALICE")}, {"c", SyncDecimal{"7001"}}})}}});
    synchronize("SyncGrpActiveAlertsLoadCtrl");
    // The key parts here are what the finders are asked for below: type and category, then type,
    // code and group, then the status. E0001 is also the status that alertRow gives its alerts.
    download("SyncGrpCustData",
             {{"kolva_1_0_alert_cat_cust",
               {row("kolva_1_0_alert_cat_cust", {{"a", std::string("ZT22")},
                                                 {"b", std::string("Z81")},
                                                 {"c", std::string("Caducidad")},
                                                 {"d", SyncDecimal{"8001"}}})}},
              {"kolva_1_0_alert_result_cust",
               {row("kolva_1_0_alert_result_cust", {{"a", std::string("ZT22")},
                                                    {"b", std::string("R01")},
                                                    {"c", std::string("ZG01")},
                                                    {"d", std::string("Llamado")},
                                                    {"e", std::string("Grupo")},
                                                    {"f", SyncDecimal{"8101"}}})}},
              {"kolva_1_0_alert_status_cust",
               {row("kolva_1_0_alert_status_cust", {{"a", std::string("E0001")},
                                                    {"b", std::string("Abierta")},
                                                    {"c", SyncDecimal{"8201"}}})}}});
    synchronize("SyncGrpCustData");

    // The assertion has to be a fatal one, because the lines after it dereference the alert. The
    // same holds for the list sizes checked before item(0).
    const auto alert = Alert::findByAlertId(u"A1");
    ASSERT_TRUE(alert);
    // The surrogate key is the one the server sent in "s", not one generated on the device.
    EXPECT_EQ(alert->surrogateKey(), 5001);
    EXPECT_EQ(Alert::findByPriority(u"1")->size(), 1);
    EXPECT_EQ(Alert::findByBP(u"P1")->size(), 1);
    ASSERT_EQ(alert->ALERTCOMMENTSs()->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<Comment>(alert->ALERTCOMMENTSs()->item(0))->TEXT(), u"del servidor");
    // This finder compares the comment's own ALERT_ID column, so it checks a different path than
    // the list above, which goes by foreign key.
    EXPECT_EQ(Comment::findByAlertId(u"A1")->size(), 1);
    ASSERT_EQ(alert->ALERTRESPONSIBLEs()->size(), 1);
    const auto person = std::dynamic_pointer_cast<Responsible>(alert->ALERTRESPONSIBLEs()->item(0));
    EXPECT_EQ(person->NAME_FIRST(), u"Ana");
    // Compares pointers, not contents: the child must lead back to the very alert object whose
    // list it came from, not to a second copy of the same row.
    EXPECT_EQ(person->ALERTACTIVE1Entity(), alert);
    // A downloaded row has no pending change, and the last operation is then an empty string.
    EXPECT_EQ(person->getLastOperation(), u"");
    ASSERT_EQ(alert->ALERTRESULTSs()->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<Result>(alert->ALERTRESULTSs()->item(0))->RESULT_CODE(), u"R01");
    // Goes the other way round: the result is loaded alone by its key 5301 and has to find its
    // alert through the foreign key 5001.
    EXPECT_EQ(Result::find(5301)->ALERTACTIVE1()->ALERT_ID(), u"A1");

    const auto loads = ZYR_KOLVAALERT_ACTIVE_LDCTRL::findAll();
    ASSERT_EQ(loads->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<ZYR_KOLVAALERT_ACTIVE_LDCTRL>(loads->item(0))->ALERT_ID(), u"A1");
    const auto category = ZYR_KOLVAALERT_CAT_CUST::findByAlertTypeAndAlertCat(u"ZT22", u"Z81");
    ASSERT_TRUE(category);
    EXPECT_EQ(category->ALERT_CAT_DESC(), u"Caducidad");
    const auto code = ZYR_KOLVAALERT_RESULT_CUST::findByAlertTypeAndResCode(u"ZT22", u"R01", u"ZG01");
    ASSERT_TRUE(code);
    EXPECT_EQ(code->RESULT_DESC(), u"Llamado");
    const auto status = ZYR_KOLVAALERT_STATUS_CUST::findByPrimaryKey(u"E0001");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->ALERT_STS_DESC(), u"Abierta");
}

TEST_F(KolvaAlertSyncTest, NamedUpdatesTravelByNameTheCloseAsAPlainUpdateAndTheCommentWithItsAlert) {
    // Two alerts are needed because the commitment update leaves a named record in its row, and a
    // close over such a record is refused. So A1 takes the named update, while A2 takes the close
    // and the comment.
    download("SyncGrpAlertActive",
             {{"kolva_1_0_alert_active", {alertRow("A1", "5001", "1"), alertRow("A2", "5002", "3")}}});
    synchronize("SyncGrpAlertActive");
    const auto committed = Alert::findByAlertId(u"A1");
    const auto closed = Alert::findByAlertId(u"A2");
    ASSERT_TRUE(committed);
    ASSERT_TRUE(closed);

    // Midnight UTC of that day. The date must be set before the operation runs, as the operation
    // saves the values the object holds at that moment.
    committed->setCOMPRO_DATE(platform::Date::fromTimeIntervalSince1970(1773100800.0));  // 2026-03-10
    step("commitment date", [&] { committed->ALERT_UPDATE_FCOMP(); });
    // The quotation marks have to be escaped inside the JSON record and the ñ is outside ASCII, so
    // the text exercises both escaping and encoding. The check at the end looks for the plain word
    // "resultado" in it.
    const std::u16string text = u"cerrada \"con\" resultado y ñ";
    const auto note = Comment::getInstance();
    note->setTEXTID(u"A001");
    note->setIND(u"00");
    note->setTEXT(text);
    // Linking the alert gives the comment its foreign key and alert id. It must happen before the
    // submit, because a child without an alert cannot be submitted.
    note->setALERTACTIVE1(closed);
    step("comment", [&] { note->ALERT_UPSERT_COMMENTS(text); });
    // The close is an ordinary update of the row, so the new status has to be set on the alert
    // first.
    closed->setSTATUS(u"E0003");
    step("close", [&] { closed->ALERT_CLOSE(); });
    // Only the two alerts are submitted. The comment has no submit of its own and relies on the
    // cascade from A2.
    step("submit the commitment", [&] { committed->submitPending(); });
    step("submit the close", [&] { closed->submitPending(); });

    // Nothing is prepared to come down this time; the second synchronisation is there to carry the
    // submitted changes up.
    download("SyncGrpAlertActive", {});
    synchronize("SyncGrpAlertActive");
    // The records are taken from what the server committed, so the checks below speak about what
    // arrived and not about what the device meant to send.
    const auto replays = packagetest::replayRecords(*db_, server_->committedUploads());
    const std::string operations = family::replayList(replays);
    EXPECT_TRUE(family::hasReplay(replays, "ALERT_UPDATE_FCOMP", "5001"))
        << "the named update travels by its name: " << operations;
    EXPECT_TRUE(family::hasReplay(replays, "update", "5002")) << "the close is a plain update: " << operations;
    // The comment's record travels in its own row or in its alert's.
    family::expectTextRecordUploaded(replays, "ALERT_UPSERT_COMMENTS", "resultado");
}

}  // namespace
}  // namespace kolva::testing::alertsync
