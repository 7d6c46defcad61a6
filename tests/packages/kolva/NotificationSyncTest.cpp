// The notification family synchronised against the loopback synchronisation server: rows of the group
// "SyncGrpNotifData" come down into the three tables and are found by the finders and the relationship accessors;
// a named comment operation goes up as an operation-replay row with its name and text, the default status update
// as a plain "update", and the subscription's pull-query row with its user.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <memory>

#include "KolvaFamilyTestSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "packages/kolva/Notifications.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "platform/text/Utf.h"
#include "support/syncserver/SyncTestServer.h"

namespace kolva::testing {
namespace {

using testsupport::SyncDate;
using testsupport::SyncDecimal;
using testsupport::SyncRow;
using testsupport::SyncTableSchema;
using testsupport::SyncTime;
using testsupport::SyncValue;

// The name ties both halves of a test together: download() prepares rows under this group and
// synchronize() then runs the same group.
constexpr const char* kGroup = "SyncGrpNotifData";
// The tables the group uploads.
const std::vector<std::string> kUploaded = {
    "kolva_1_0_notification",   "kolva_1_0_notif_comments",      "kolva_1_0_notif_responsible",
    "kolva_1_0_notification_pull_pq", "kolva_1_0_operationreplay", "kolva_1_0_keygenerator",
    "kolva_1_0_logrecordimpl",  "kolva_1_0_changelogimpl",       "kolva_1_0_packageproperties",
    "zyr_sis_subscription"};

// Both tests work in the same order: download() hands rows to the server, synchronize() brings
// them into the package database, and the entity classes then read them. The second test goes on
// to change objects and synchronises again, so that the pending changes appear among the server's
// committed uploads.
class KolvaNotificationSyncTest : public KolvaSyncFixture {
  protected:
    KolvaNotificationSyncTest() : KolvaSyncFixture(kUploaded) {}

    // The operation-replay rows of an upload (inserts and after images).
    std::vector<packagetest::ReplayRecord> replayRows(const std::vector<testsupport::SyncUploadedRow>& upload) const {
        // The package database is passed along with the uploaded rows, so the fixture's db_ must
        // still be open when this is called, after the synchronisation.
        return packagetest::replayRecords(*db_, upload);
    }
};

TEST_F(KolvaNotificationSyncTest, DownloadedRowsAreFoundByFindersAndRelationships) {
    // The rows are tied together by number: column j of the notification is its surrogate key
    // 5001, and the two comments and the responsible repeat 5001 in NOTIFICATION1FK. Their own
    // keys are 5101, 5102 and 5201. The comments also carry the identifier "N1" in column c, which
    // the finder by identifier uses.
    download(kGroup, {{"kolva_1_0_notification",
                       {row("kolva_1_0_notification", {{"a", std::string("N1")},
                                                       {"b", std::string("ZN01")},
                                                       {"c", std::string("ZA3")},
                                                       {"d", std::string("Aviso")},
                                                       {"f", SyncDate{2026, 3, 2}},
                                                       {"g", SyncTime{10, 30, 0, 0}},
                                                       {"h", std::string("E0001")},
                                                       {"j", SyncDecimal{"5001"}}})}},
                      {"kolva_1_0_notif_comments",
                       {row("kolva_1_0_notif_comments", {{"a", std::string("A001")},
                                                         {"b", std::string("00")},
                                                         {"c", std::string("N1")},
                                                         {"d", std::string("primero")},
                                                         {"NOTIFICATION1FK", SyncDecimal{"5001"}},
                                                         {"e", SyncDecimal{"5101"}}}),
                        row("kolva_1_0_notif_comments", {{"a", std::string("A001")},
                                                         {"b", std::string("01")},
                                                         {"c", std::string("N1")},
                                                         {"d", std::string("segundo")},
                                                         {"NOTIFICATION1FK", SyncDecimal{"5001"}},
                                                         {"e", SyncDecimal{"5102"}}})}},
                      {"kolva_1_0_notif_responsible",
                       {row("kolva_1_0_notif_responsible", {{"a", std::string("N1")},
                                                            {"b", std::string("Ana")},
                                                            {"d", std::string("U100")},
                                                            {"e", std::string("")},
                                                            {"NOTIFICATION1FK", SyncDecimal{"5001"}},
                                                            {"g", SyncDecimal{"5201"}}})}}});
    // Nothing is in the local tables until this runs, so the finders have to come after it.
    synchronize(kGroup);

    // An assertion and not an expectation, because the lines below dereference the result.
    const auto notification = ZYR_KOLVANOTIFICATION::findByNotifId(u"N1");
    ASSERT_TRUE(notification);
    EXPECT_EQ(notification->surrogateKey(), 5001);
    // Column h of the downloaded row arrives as STATUS, as column j arrives as the surrogate key
    // above.
    EXPECT_EQ(notification->STATUS(), u"E0001");
    EXPECT_EQ(ZYR_KOLVANOTIFICATION::findAllOrderdByDate()->size(), 1);
    const auto comments = ZYR_KOLVANOTIF_COMMENTS::findByNotifAndTextId(u"N1", u"A001");
    ASSERT_EQ(comments->size(), 2);
    // The finder orders by IND, so the comment with "00" comes before the one with "01" and item 0
    // is "primero". The size is asserted first because item(0) needs a row.
    EXPECT_EQ(std::dynamic_pointer_cast<ZYR_KOLVANOTIF_COMMENTS>(comments->item(0))->TEXT(), u"primero");
    EXPECT_EQ(notification->NOTIFCOMMENTSs()->size(), 2);
    ASSERT_EQ(notification->NOTIFRESPONSIBLEs()->size(), 1);
    const auto person = std::dynamic_pointer_cast<ZYR_KOLVANOTIF_RESPONSIBLE>(notification->NOTIFRESPONSIBLEs()->item(0));
    EXPECT_EQ(person->NAME_FIRST(), u"Ana");
    // This compares two shared pointers, so the child must lead back to the very same parent
    // object, not to a second object loaded from the same row.
    EXPECT_EQ(person->NOTIFICATION1Entity(), notification);
    // The opposite direction: the responsible is found by its own key 5201 and leads up through
    // its foreign key 5001 to "N1".
    EXPECT_EQ(ZYR_KOLVANOTIF_RESPONSIBLE::find(5201)->NOTIFICATION1()->NOTIF_ID(), u"N1");
}

TEST_F(KolvaNotificationSyncTest, ChangesTravelAsReplayRowsAndThePullRowWithItsUser) {
    // One notification without children is enough here, since the comment is to be made locally.
    // Date and time are left out because this test does not use the finder that orders by them.
    download(kGroup, {{"kolva_1_0_notification",
                       {row("kolva_1_0_notification", {{"a", std::string("N1")},
                                                       {"b", std::string("ZN01")},
                                                       {"c", std::string("ZA1")},
                                                       {"d", std::string("Aviso")},
                                                       {"h", std::string("E0001")},
                                                       {"j", SyncDecimal{"5001"}}})}}});
    synchronize(kGroup);
    const auto notification = ZYR_KOLVANOTIFICATION::findByNotifId(u"N1");
    ASSERT_TRUE(notification);

    // The status operation takes no argument, so the new value has to be on the object before the
    // call. As a default operation it sends the changed row itself and keeps no named record.
    notification->setSTATUS(u"E0003");
    step("status update", [&] { notification->NOTIF_UPDATE_STATUS(); });
    // The quotes and the ñ have to survive being stored as JSON and uploaded. The check further
    // down looks for "comillas", a word inside the text that no escaping alters.
    const std::u16string text = u"texto \"con\" comillas y ñ";
    const auto added = ZYR_KOLVANOTIF_COMMENTS::getInstance();
    added->setTEXTID(u"A001");
    added->setIND(u"00");
    // The attribute holds "texto" while the operation gets the longer text. Finding "comillas" in
    // the upload therefore proves that the operation's parameter travelled, not just the TEXT
    // column.
    added->setTEXT(u"texto");
    // The parent is attached before the operation, because attaching fills the foreign key and
    // copies the notification's identifier into the comment, and the operation stores the row with
    // both.
    added->setNOTIFICATION1(notification);
    step("upsert", [&] { added->NOTIF_UPSERT_COMMENTS(text); });
    // The root submits its composite: the notification and its pending comment.
    step("submit", [&] { notification->submitPending(); });

    auto subscription = ZYR_KOLVANOTIFICATIONSubscription::getInstance();
    // The upper-case spelling matters: the parameter is expected back as 'ALICE' while the row's
    // username is 'alice', so the two columns cannot be mistaken for one another.
    subscription->setSyncpUserid(u"ALICE");
    step("subscribe", [&] { ZYR_KOLVANOTIFICATION::addSubscription(subscription); });

    // With an empty download this synchronisation brings no new rows down, and what is checked
    // afterwards is what the client sent up.
    download(kGroup, {});
    synchronize(kGroup);
    const auto uploaded = server_->committedUploads();
    const auto replays = replayRows(uploaded);
    // This text serves as the failure message of the update check, to show which operations did
    // arrive.
    const std::string operations = family::replayList(replays);
    // The comment's record travels in its own row or in its root's.
    family::expectTextRecordUploaded(replays, "NOTIF_UPSERT_COMMENTS", "comillas");
    EXPECT_TRUE(family::hasReplay(replays, "update", "5001")) << "the default update is a plain update: " << operations;

    // The expectations inside the loop run only for a matching row, so without this flag an upload
    // with no pull row at all would pass unnoticed.
    bool pullRow = false;
    for (const testsupport::SyncUploadedRow& each : uploaded) {
        if (each.table == "kolva_1_0_notification_pull_pq") {
            pullRow = true;
            // Uploaded values are compared in their quoted form, which is why the single quotes
            // are part of the expected text.
            EXPECT_EQ(valueOf(each, "username"), "'alice'");
            EXPECT_EQ(valueOf(each, "SyncpUseridParam"), "'ALICE'");
        }
    }
    EXPECT_TRUE(pullRow);
}

}  // namespace
}  // namespace kolva::testing
