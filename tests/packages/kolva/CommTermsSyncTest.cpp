// The commercial terms, rappels and conditions synchronised against the loopback synchronisation server: rows of
// "SyncGrpPdvVOQDW" (dates and decimal(28,8) figures) and of "SyncGrpPdvData" come down and are found by their
// finders, the conditions also through their point of sale; an added and an invalidated condition go up as replay
// rows named after their operations, a default update as a plain "update", and the three pull-query rows with the
// user.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "KolvaTestPackage.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "packages/kolva/PdvCommCond.h"
#include "packages/kolva/PdvCommTerms.h"
#include "packages/kolva/PdvRappels.h"
#include "packages/kolva/PointsOfSale.h"
#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"
#include "support/syncserver/SyncTestServer.h"

namespace kolva::testing::commtermssync {
namespace {

using testsupport::SyncDate;
using testsupport::SyncDecimal;
using testsupport::SyncRow;

using Cond = ZYR_KOLVAPDV_COMM_COND;

// The list goes to the base fixture's constructor. It pairs the three downloaded roots and the
// point of sale with their pull-query tables; the conditions have no pull-query entry here,
// because they come down in the point of sale's group.
const std::vector<std::string> kTables = {
    "kolva_1_0_pdv_comm_terms",         "kolva_1_0_pdv_rappel",          "kolva_1_0_pdv_commt_rappel",
    "kolva_1_0_pdv_comm_terms_pull_pq", "kolva_1_0_pdv_rappel_pull_pq",  "kolva_1_0_pdv_commt_rappel_pull_pq",
    "kolva_1_0_pdv_comm_cond",          "kolva_1_0_pdv",                 "kolva_1_0_pdv_pull_pq",
    "kolva_1_0_operationreplay",        "kolva_1_0_keygenerator",        "kolva_1_0_logrecordimpl",
    "kolva_1_0_changelogimpl",          "kolva_1_0_packageproperties",   "zyr_sis_subscription"};

// The hour is counted on the GMT calendar, so the instant is the same whatever time zone the
// machine runs in. The result is unwrapped without a check, so pass a date that exists.
platform::Date at(int year, int month, int day, int hour) {
    return platform::Calendar::gmt().date(year, month, day, hour, 0, 0).value();
}

// Compares by value and not by text, so a stored 12.50000000 equals "12.5". An empty optional
// gives false, which lets one EXPECT_TRUE cover both presence and value.
bool same(const std::optional<platform::Decimal>& value, const char* expected) {
    return value && value->compare(platform::Decimal::fromString(expected)) == std::partial_ordering::equivalent;
}

// Fixture for both tests: it hands the table list to the base, installs a personalisation with a
// fixed user, and offers one shared download of a point of sale with its conditions.
class KolvaCommercialTermsSyncTest : public KolvaSyncFixture {
  protected:
    KolvaCommercialTermsSyncTest() : KolvaSyncFixture(kTables) {}

    // The base set-up has to come first, since db_ is used straight after it. The user is set
    // before the personalisation reaches the delegate, so the delegate never sees it without one.
    void SetUp() override {
        KolvaSyncFixture::SetUp();
        personalisation_->userId = u"ALICE";
        db_->delegate()->setPersonalizationParameters(personalisation_);
    }
    // A point of sale and two of its conditions, downloaded; the second ended on 14 March.
    void downloadPointOfSale() {
        // Both conditions carry 7001 in PDV1FK, the surrogate key of the point of sale in the same
        // download; without that match neither would belong to it. Their own keys, 7101 and 7102,
        // are what the upload test uses to load them again.
        download("SyncGrpPdvData",
                 {{"kolva_1_0_pdv", {row("kolva_1_0_pdv", {{"a", std::string("0000100001")},
                                                           {"b", std::string("ALICE")},
                                                           {"i", SyncDecimal{"7001"}}})}},
                  {"kolva_1_0_pdv_comm_cond",
                   {row("kolva_1_0_pdv_comm_cond", {{"a", std::string("0000100001")},
                                                    {"b", std::string("P-ACTIVE")},
                                                    {"d", std::string("01")},
                                                    {"e", SyncDate{2026, 1, 1}},
                                                    {"f", SyncDate{2026, 12, 31}},
                                                    {"g", SyncDecimal{"2.50000001"}},
                                                    {"m", std::string("A")},
                                                    {"PDV1FK", SyncDecimal{"7001"}},
                                                    {"n", SyncDecimal{"7101"}}}),
                    row("kolva_1_0_pdv_comm_cond", {{"a", std::string("0000100001")},
                                                    {"b", std::string("P-ENDED")},
                                                    {"d", std::string("01")},
                                                    {"e", SyncDate{2026, 1, 1}},
                                                    {"f", SyncDate{2026, 3, 14}},
                                                    {"m", std::string("A")},
                                                    {"PDV1FK", SyncDecimal{"7001"}},
                                                    {"n", SyncDecimal{"7102"}}})}}});
        // The rows must be given to the server before this call, because the synchronisation
        // fetches what is prepared at that moment.
        synchronize("SyncGrpPdvData");
    }

    // Held by shared pointer because the fixture and the delegate use the same object.
    std::shared_ptr<FixedPersonalisation> personalisation_ = std::make_shared<FixedPersonalisation>();
};

// Synchronises two groups one after the other into the same database, then reads the rows back
// through finders and relations instead of looking at the tables.
TEST_F(KolvaCommercialTermsSyncTest, DownloadedTermsRappelsAndConditionsAreFoundByTheirFinders) {
    // The figures sit at the edges of decimal(28,8): 1234567890.12345678 has 18 significant
    // digits, more than a double can be relied on to keep, and -0.00000001 is the smallest
    // negative step. A detour through floating point or a lost sign would show. The rappel row
    // leaves out its end date on purpose.
    download("SyncGrpPdvVOQDW",
             {{"kolva_1_0_pdv_comm_terms",
               {row("kolva_1_0_pdv_comm_terms", {{"a", std::string("0000100001")},
                                                 {"b", std::string("M1")},
                                                 {"d", SyncDecimal{"1234567890.12345678"}},
                                                 {"f", SyncDecimal{"-0.00000001"}},
                                                 {"h", SyncDate{2026, 1, 1}},
                                                 {"i", SyncDate{2026, 12, 31}},
                                                 {"j", SyncDecimal{"8001"}}})}},
              {"kolva_1_0_pdv_rappel", {row("kolva_1_0_pdv_rappel", {{"a", std::string("0000100001")},
                                                                     {"b", std::string("AG1")},
                                                                     {"d", SyncDate{2026, 2, 1}},
                                                                     {"g", SyncDecimal{"8101"}}})}},
              {"kolva_1_0_pdv_commt_rappel",
               {row("kolva_1_0_pdv_commt_rappel", {{"a", std::string("0000100001")},
                                                   {"b", std::string("AG1")},
                                                   {"c", std::string("M1")},
                                                   {"g", SyncDecimal{"12.5"}},
                                                   {"i", SyncDecimal{"8201"}}})}}});
    synchronize("SyncGrpPdvVOQDW");

    const auto terms = ZYR_KOLVAPDV_COMM_TERMS::findByID_PDV(u"0000100001");
    // An ASSERT and not an EXPECT, because item(0) is read next and needs a row to be there.
    ASSERT_EQ(terms->size(), 1);
    const auto term = std::dynamic_pointer_cast<ZYR_KOLVAPDV_COMM_TERMS>(terms->item(0));
    EXPECT_TRUE(same(term->AMOUNT(), "1234567890.12345678"));
    EXPECT_TRUE(same(term->BY_(), "-0.00000001"));
    // The date is taken apart on the GMT calendar. A shift by a time zone could turn 31 December
    // into the 30th or into 1 January, and comparing year, month and day together shows which way
    // it moved.
    const auto end = platform::Calendar::gmt().components(term->DATE_END()).value();
    EXPECT_EQ(std::vector<int>({end.year, end.month, end.day}), (std::vector<int>{2026, 12, 31}));
    const auto rappels = ZYR_KOLVAPDV_RAPPEL::findByID_PDV(u"0000100001");
    ASSERT_EQ(rappels->size(), 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<ZYR_KOLVAPDV_RAPPEL>(rappels->item(0))->DATE_VALID_INI().has_value());
    // Column "e" was not in the downloaded row, so the end date must arrive as empty and not as
    // some default day.
    EXPECT_FALSE(std::dynamic_pointer_cast<ZYR_KOLVAPDV_RAPPEL>(rappels->item(0))->DATE_VALID_END().has_value());
    const auto lines = ZYR_KOLVAPDV_COMMT_RAPPEL::findByID_PDV_AGR_COD(u"0000100001", u"AG1");
    ASSERT_EQ(lines->size(), 1);
    EXPECT_TRUE(same(std::dynamic_pointer_cast<ZYR_KOLVAPDV_COMMT_RAPPEL>(lines->item(0))->BY_(), "12.5"));

    downloadPointOfSale();
    // At 18:00 on 15 March, P-ACTIVE (1 January to 31 December) is running and P-ENDED (until 14
    // March) is over, so the two finders must split the two conditions one to one.
    const platform::Date now = at(2026, 3, 15, 18);
    const auto active = Cond::findActiveCondByPdv(u"0000100001", now);
    ASSERT_EQ(active->size(), 1);
    const auto condition = std::dynamic_pointer_cast<Cond>(active->item(0));
    EXPECT_EQ(condition->PRODUCT_ID(), u"P-ACTIVE");
    EXPECT_TRUE(same(condition->DISCOUNT(), "2.50000001"));
    const auto inactive = Cond::findInactiveCondByPdv(u"0000100001", now);
    ASSERT_EQ(inactive->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<Cond>(inactive->item(0))->PRODUCT_ID(), u"P-ENDED");
    const auto pdv = ZYR_KOLVAPDV::findByPrimaryKey(u"0000100001");
    ASSERT_TRUE(pdv);
    // The relation is followed from both ends: the point of sale lists both conditions whatever
    // their dates, and the active condition leads back to its point of sale.
    EXPECT_EQ(pdv->PDVCOMMCONDs()->size(), 2);
    ASSERT_TRUE(condition->PDV1());
    EXPECT_EQ(condition->PDV1()->PDV_KEY(), u"0000100001");
}

// Prepares local changes first, synchronises both groups, and then reads from the server's
// committed uploads what was sent.
TEST_F(KolvaCommercialTermsSyncTest, ConditionChangesTravelAsReplayRowsAndThePullRowsWithTheUser) {
    // The parameters of the three roots are saved before any synchronisation, so that their pull
    // rows are ready to go up; the last check expects one row for each of these saves.
    const auto terms = ZYR_KOLVAPDV_COMM_TERMS::getSynchronizationParameters();
    terms->setSyncpUserid(u"ALICE");
    terms->save();
    const auto rappels = ZYR_KOLVAPDV_RAPPEL::getSynchronizationParameters();
    rappels->setSyncpUserid(u"ALICE");
    rappels->save();
    const auto lines = ZYR_KOLVAPDV_COMMT_RAPPEL::getSynchronizationParameters();
    lines->setSyncpUserid(u"ALICE");
    lines->save();
    downloadPointOfSale();
    const auto pdv = ZYR_KOLVAPDV::findByPrimaryKey(u"0000100001");
    ASSERT_TRUE(pdv);

    // No key is set here; the expected map below asks the new object for its surrogate key. The
    // owner is set with setPDV1, which is what makes the condition part of the point of sale
    // submitted later.
    const auto added = Cond::getInstance();
    added->setPDV1(pdv);
    added->setPRODUCT_ID(u"P-NEW");
    added->setDISCOUNT_TYPE(u"02");
    added->setDATE_INI(at(2026, 3, 15, 10));
    added->setDISCOUNT(platform::Decimal::fromString("4.5"));
    added->ADD_PDV_COMM_COND();
    // 7101 is the downloaded P-ACTIVE and 7102 the ended P-ENDED. The first goes through the
    // default update and the second through a named operation, and the upload must tell them
    // apart.
    const auto updated = Cond::find(7101);
    updated->setDISCOUNT(platform::Decimal::fromString("3"));
    updated->UPDATE_PDV_COMM_COND();
    const auto invalidated = Cond::find(7102);
    invalidated->setDATE_FIN(at(2026, 3, 14, 10));
    // The operation's spelling is also the name expected in the uploaded record, so it cannot be
    // changed on one side alone.
    invalidated->INVALIDAETE_PDV_COMM_COND();
    // Pending conditions are sent by submitting the point of sale that owns them.
    pdv->submitPending();

    // Empty downloads: the server has nothing new to send, so these two runs serve to carry the
    // changes up. The uploads are read once, after both groups are through.
    download("SyncGrpPdvData", {});
    synchronize("SyncGrpPdvData");
    download("SyncGrpPdvVOQDW", {});
    synchronize("SyncGrpPdvVOQDW");
    const auto uploaded = server_->committedUploads();
    // The conditions travel in their point of sale's replay row, each with its change and its record's name.
    std::map<int64_t, std::u16string> changes;  // surrogate key -> change code and operation name
    // Gathers every replay row as text, so that a failed comparison prints what was really sent.
    std::string seen;
    for (const packagetest::ReplayRecord& replay : packagetest::replayRecords(*db_, uploaded)) {
        seen += replay.operation + " " + replay.entityKey + " " + replay.parametersText + "; ";
        // Rows of other entities are noted in the text above but not examined; 7001 is the
        // downloaded point of sale.
        if (replay.entityKey != "7001")
            continue;
        const auto parameters = std::dynamic_pointer_cast<ZYRJsonObject>(replay.parameters);
        ASSERT_TRUE(parameters) << replay.parametersText;
        const auto entity = parameters->getObject(u"entity");
        ASSERT_TRUE(entity) << replay.parametersText;
        EXPECT_EQ(entity->getNullableString(u"?"), u"PDV");
        const auto children = entity->getArray(u"PDVCOMMCONDs");
        ASSERT_TRUE(children) << replay.parametersText;
        for (int32_t i = 0; i < children->size(); ++i) {
            const auto child = children->getObject(i);
            // A missing change code becomes "?", so it shows up as a mismatch in the final map
            // instead of stopping the loop.
            std::u16string change = child->getNullableString(u"_op").value_or(u"?");
            // The operation record is JSON text inside the JSON row and has to be parsed a second
            // time. The default update carries no such record, so its entry stays a bare "U".
            if (const auto text = child->getNullableString(u"cvpOperation")) {
                const auto record = std::dynamic_pointer_cast<ZYRJsonObject>(ZYRJsonReader::read(*text));
                ASSERT_TRUE(record) << replay.parametersText;
                change += u" " + record->getNullableString(u"cvp_name").value_or(u"?");
                ASSERT_TRUE(record->getObject(u"cvp_params"));
                // The parameter object must be present yet empty, as these operations are called
                // without arguments.
                EXPECT_EQ(record->getObject(u"cvp_params")->size(), 0);
            }
            changes[child->getLong(u"surrogateKey")] = change;
        }
    }
    // Keyed by surrogate key, the comparison does not depend on the order of the children. "C"
    // goes with the created condition and "U" with the two that were already on the server.
    EXPECT_EQ(changes, (std::map<int64_t, std::u16string>{{added->surrogateKey(), u"C ADD_PDV_COMM_COND"},
                                                          {7101, u"U"},
                                                          {7102, u"U INVALIDAETE_PDV_COMM_COND"}}))
        << seen;

    std::map<std::string, int> pullRows;
    for (const testsupport::SyncUploadedRow& each : uploaded) {
        // The point of sale's own pull table is left out because no parameters were saved for it
        // in this test.
        if (each.table.ends_with("_pull_pq") && each.table != "kolva_1_0_pdv_pull_pq") {
            ++pullRows[each.table];
            // Uploaded values are compared as quoted literals. The user name is expected in lower
            // case, while the parameter keeps the capitals it was given.
            EXPECT_EQ(valueOf(each, "username"), "'alice'") << each.table;
            EXPECT_EQ(valueOf(each, "SyncpUseridParam"), "'ALICE'") << each.table;
        }
    }
    // Comparing the whole map catches a table that sent no row as well as one that sent two.
    EXPECT_EQ(pullRows, (std::map<std::string, int>{{"kolva_1_0_pdv_comm_terms_pull_pq", 1},
                                                    {"kolva_1_0_pdv_commt_rappel_pull_pq", 1},
                                                    {"kolva_1_0_pdv_rappel_pull_pq", 1}}));
}

}  // namespace
}  // namespace kolva::testing::commtermssync
