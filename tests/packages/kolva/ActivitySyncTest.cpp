// The open and closed activities synchronised against the loopback synchronisation server: rows of
// "SyncGrpActvtActive" and "SyncGrpActvtClosed" come down with their dates and times and are found by the plan
// interval and the business key; the closing and the creation of an activity go up as operation-replay rows whose
// names and empty parameters the server sees, the planning as a plain "update".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KolvaFamilyTestSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/util/ZYRDateUtil.h"
#include "objectlayer/util/ZYRTimeUtil.h"
#include "packages/kolva/Activities.h"
#include "platform/text/Utf.h"
#include "support/syncserver/SyncTestServer.h"

namespace kolva::testing {
namespace activitysync {
namespace {

using testsupport::SyncDate;
using testsupport::SyncDecimal;
using testsupport::SyncRow;
using testsupport::SyncTime;

using Open = ZYR_KOLVAACTVT_ACTIVE;
using Closed = ZYR_KOLVAACTVT_CLOSED;

// The tables of the two groups and the system tables.
const std::vector<std::string> kTables = {
    "kolva_1_0_actvt_active",        "kolva_1_0_a_actvt_comments",  "kolva_1_0_a_actvt_objectives",
    "kolva_1_0_a_actvt_responsible", "kolva_1_0_a_actvt_results",   "kolva_1_0_actvt_active_pull_pq",
    "kolva_1_0_actvt_closed",        "kolva_1_0_c_actvt_comments",  "kolva_1_0_c_actvt_objectives",
    "kolva_1_0_c_actvt_responsible", "kolva_1_0_c_actvt_results",   "kolva_1_0_actvt_closed_pull_pq",
    "kolva_1_0_operationreplay",     "kolva_1_0_keygenerator",      "kolva_1_0_logrecordimpl",
    "kolva_1_0_changelogimpl",       "kolva_1_0_packageproperties", "zyr_sis_subscription"};

// Supplies the table list to the shared fixture and a builder for open rows. kTables is a
// namespace-level object, initialised before the tests run, so the constructor can pass it on.
class KolvaActivitySyncTest : public KolvaSyncFixture {
  protected:
    KolvaActivitySyncTest() : KolvaSyncFixture(kTables) {}

    // Builds an open activity under the column letters of the open table; a closed row needs other
    // letters and is written out in its test. The day goes into both g and h, so the activity
    // starts and ends on the same day of March 2026. The columns that are not nullable in the
    // model, a, b, x and y, all receive a value. The key is passed as text and becomes a decimal.
    SyncRow open(const std::string& id, const std::string& key, int day) const {
        return row("kolva_1_0_actvt_active", {{"a", std::string("Bar Sol")},
                                              {"b", id},
                                              {"c", std::string("ZP10")},
                                              {"g", SyncDate{2026, 3, day}},
                                              {"h", SyncDate{2026, 3, day}},
                                              {"i", SyncTime{10, 30, 0, 0}},
                                              {"j", SyncTime{11, 15, 0, 0}},
                                              {"l", std::string("0000100001")},
                                              {"n", std::string("E0002")},
                                              {"x", std::string("Calle del Sol 12")},
                                              {"y", std::string("28013")},
                                              {"z", SyncDecimal{key}}});
    }
};

TEST_F(KolvaActivitySyncTest, DownloadedActivitiesOfBothGroupsAreFoundWithTheirDatesAndTimes) {
    // download sets what the server will hand out and synchronize fetches it, so this order is
    // required. The closed row uses the closed letters: f and g are the plan dates, p and q the
    // closure date and time, and w the company name.
    download({{"SyncGrpActvtActive", {{"kolva_1_0_actvt_active", {open("A1", "5001", 10), open("A2", "5002", 20)}}}},
              {"SyncGrpActvtClosed",
               {{"kolva_1_0_actvt_closed",
                 {row("kolva_1_0_actvt_closed", {{"a", std::string("K1")},
                                                 {"f", SyncDate{2026, 3, 2}},
                                                 {"g", SyncDate{2026, 3, 2}},
                                                 {"h", SyncTime{9, 0, 0, 0}},
                                                 {"j", std::string("0000100001")},
                                                 {"m", std::string("E0003")},
                                                 {"p", SyncDate{2026, 3, 2}},
                                                 {"q", SyncTime{18, 5, 0, 0}},
                                                 {"w", std::string("Bar Sol")},
                                                 {"z", SyncDecimal{"6001"}}})}}}}});
    synchronize(u"SyncGrpActvtActive,SyncGrpActvtClosed");

    // A1 is planned for 10 March and lies within 9 to 15 March; A2 on 20 March does not, so one
    // activity is expected. The month is counted from 1, as in SyncDate.
    const auto week = Open::findByPlanInterval(ZYRDateUtil::getDate3(2026, 3, 9), ZYRDateUtil::getDate3(2026, 3, 15));
    ASSERT_EQ(week->size(), 1);
    const auto found = std::dynamic_pointer_cast<Open>(week->item(0));
    EXPECT_EQ(found->ACTVT_ID(), u"A1");
    EXPECT_EQ(found->surrogateKey(), 5001);
    EXPECT_EQ(found->DATE_INI(), ZYRDateUtil::getDate3(2026, 3, 10));
    // The time is nullable. value_or lets a missing one show up as a differing text and not as an
    // exception from an empty optional.
    EXPECT_EQ(ZYRTimeUtil::toString(found->TIME_INI().value_or(platform::Date(0))), u"10:30:00.000");
    EXPECT_EQ(ZYRTimeUtil::toString(found->TIME_FIN().value_or(platform::Date(0))), u"11:15:00.000");
    EXPECT_EQ(found->COMPANY_NAME(), u"Bar Sol");
    // A2 is present in the database, which shows that the interval search left it out and that it
    // was not lost in the download.
    ASSERT_TRUE(Open::findByPrimaryKey(u"A2"));
    EXPECT_EQ(Open::findByPrimaryKey(u"A2")->DATE_FIN(), ZYRDateUtil::getDate3(2026, 3, 20));

    const auto closed = Closed::findByPrimaryKey(u"K1");
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->surrogateKey(), 6001);
    EXPECT_EQ(closed->CLOUSURE_DATE(), ZYRDateUtil::getDate3(2026, 3, 2));
    EXPECT_EQ(ZYRTimeUtil::toString(closed->CLOUSURE_TIME().value_or(platform::Date(0))), u"18:05:00.000");
    EXPECT_EQ(closed->COMPANY_NAME(), u"Bar Sol");
    EXPECT_EQ(Closed::findByPlanInterval(ZYRDateUtil::getDate3(2026, 3, 1), ZYRDateUtil::getDate3(2026, 3, 7))->size(),
              1);
    // The closed finder has no status condition, so the partner number in column j is enough to
    // find K1. The open rows carry the same number but are in the other table.
    ASSERT_TRUE(Closed::findLastFinishedForBusinessPartner(u"0000100001"));
}

// Three changes are made offline and then sent in one synchronisation: A1 is closed, A2 is
// replanned and a new activity is created. In each case the attributes are set first, then the
// operation is called, and submitPending follows.
TEST_F(KolvaActivitySyncTest, ClosingAndCreatingTravelByNameAndPlanningAsAPlainUpdate) {
    download({{"SyncGrpActvtActive", {{"kolva_1_0_actvt_active", {open("A1", "5001", 10), open("A2", "5002", 11)}}}}});
    synchronize(u"SyncGrpActvtActive");
    const auto closing = Open::findByPrimaryKey(u"A1");
    const auto planning = Open::findByPrimaryKey(u"A2");
    ASSERT_TRUE(closing && planning);

    closing->setSTATUS(u"E0003");
    closing->setCLOUSURE_DATE(ZYRDateUtil::getDate3(2026, 3, 10));
    step("close", [&] { closing->CLOSE_ACTVT(); });
    step("submit close", [&] { closing->submitPending(); });
    // Both dates move from 11 to 12 March, so the activity remains within one day.
    planning->setDATE_INI(ZYRDateUtil::getDate3(2026, 3, 12));
    planning->setDATE_FIN(ZYRDateUtil::getDate3(2026, 3, 12));
    step("plan", [&] { planning->PLAN_ACTVT(); });
    step("submit plan", [&] { planning->submitPending(); });
    // A new object has no downloaded values, so the test fills the four attributes that are not
    // nullable: ACTVT_ID, COMPANY_NAME, STREET and POST_CODE.
    const auto created = Open::getInstance();
    created->setACTVT_ID(u"L1912");
    created->setCOMPANY_NAME(u"Bar Sol");
    created->setSTREET(u"Calle del Sol 12");
    created->setPOST_CODE(u"28013");
    created->setSTATUS(u"E0002");
    created->setDATE_INI(ZYRDateUtil::getDate3(2026, 3, 13));
    step("create", [&] { created->CREATE_ACTVT(); });
    step("submit create", [&] { created->submitPending(); });

    // The empty answer replaces the two rows of the first download, so this synchronisation is
    // about the upload alone.
    download({});
    synchronize(u"SyncGrpActvtActive");
    std::string seen;
    bool close = false;
    bool create = false;
    bool plan = false;
    // The expectations in the loop run just for the rows that arrive. The three flags record that
    // each expected row was seen, and seen collects all rows so that a failure message can show
    // what was sent.
    for (const packagetest::ReplayRecord& replay : packagetest::replayRecords(*db_, server_->committedUploads())) {
        seen += replay.operation + " " + replay.entityKey + " " + replay.parametersText + "; ";
        // The replayed row carries the record of its operation: the name and no parameters.
        const auto parameters = std::dynamic_pointer_cast<ZYRJsonObject>(replay.parameters);
        // A missing object at either level gives an empty record and no null dereference; for a
        // named operation the comparison below then fails.
        const auto entity = parameters ? parameters->getObject(u"entity") : nullptr;
        const auto record = entity ? entity->getNullableString(u"cvpOperation") : std::nullopt;
        // For CLOSE_ACTVT this gives {"cvp_name":"CLOSE_ACTVT","cvp_params":{}}. It is compared as
        // text, so the order of the names and the absence of spaces count.
        auto recorded = [](const char16_t* name) {
            return u"{\"cvp_name\":\"" + std::u16string(name) + u"\",\"cvp_params\":{}}";
        };
        if (replay.operation == "CLOSE_ACTVT" && replay.entityKey == "5001") {
            close = true;
            EXPECT_EQ(record, recorded(u"CLOSE_ACTVT")) << replay.parametersText;
        }
        // The test does not choose the key of the new activity, so it is read from the object,
        // whereas A1 and A2 have the keys given in their rows.
        if (replay.operation == "CREATE_ACTVT" &&
            replay.entityKey == platform::u8(family::number(created->surrogateKey()))) {
            create = true;
            EXPECT_EQ(record, recorded(u"CREATE_ACTVT")) << replay.parametersText;
        }
        if (replay.operation == "update") {
            EXPECT_EQ(record, std::nullopt) << "a plain update has no record: " << replay.parametersText;
        }
        // The check above holds for any update row; the flag needs the one with A2's key, 5002.
        if (replay.operation == "update" && replay.entityKey == "5002")
            plan = true;
        EXPECT_NE(replay.operation, "create") << "the creation travels by its name: " << seen;
    }
    EXPECT_TRUE(close) << seen;
    EXPECT_TRUE(create) << seen;
    EXPECT_TRUE(plan) << "the planning is a plain update: " << seen;
}

}  // namespace
}  // namespace activitysync
}  // namespace kolva::testing
