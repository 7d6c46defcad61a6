// The financial search and profit-and-loss families synchronised against the loopback synchronisation server: rows
// of "SyncGrpPdvVOQDW" (figures of decimal(28,8) included) and of "SyncGrpFIStatusVOQ" come down and are found by
// the finders and the result-set queries; a search request goes up as an operation-replay row whose operation and
// partner array the server sees, a reset as a plain "create".
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

#include "KolvaFamilyTestSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "objectlayer/query/ZYRQueryResultSet.h"
#include "packages/kolva/FinanceSearch.h"
#include "packages/kolva/PdvProfitLoss.h"
#include "packages/kolva/PdvProfitLossAccum.h"
#include "platform/text/Utf.h"
#include "support/syncserver/SyncTestServer.h"

namespace kolva::testing::financesync {
namespace {

using testsupport::SyncDate;
using testsupport::SyncDecimal;
using testsupport::SyncRow;
using testsupport::SyncTableSchema;
using testsupport::SyncValue;

// The tables the test server knows: the families' own and the system tables that every group uploads.
const std::vector<std::string> kTables = {
    "kolva_1_0_debt_voq",           "kolva_1_0_credit_limit_voq",  "kolva_1_0_pdv_cr_voq",
    "kolva_1_0_pdv_accum_agno_cr_voq", "kolva_1_0_pdv_cr_voq_pull_pq", "kolva_1_0_pdv_accum_agno_cr_voq_pull_pq",
    "kolva_1_0_operationreplay",    "kolva_1_0_keygenerator",      "kolva_1_0_logrecordimpl",
    "kolva_1_0_changelogimpl",      "kolva_1_0_packageproperties", "zyr_sis_subscription"};

// Both tests drive the same path: data is prepared on one side of the connection, synchronize()
// runs for a named group, and the result is read on the other side. For downloads, rows keyed by
// single-letter column names are handed to the server and then read back through finders,
// aggregate queries and typed getters. For uploads, operations are submitted before the
// synchronisation, and the server's committed uploads are then decoded into replay records. The
// table list goes to the base fixture, whose server and database both tests share with their
// helpers.
class KolvaFinanceSyncTest : public KolvaSyncFixture {
  protected:
    KolvaFinanceSyncTest() : KolvaSyncFixture(kTables) {}
};

// Moves the cursor to the first row, so a result set can be passed here once for its first value.
// The two texts keep the failure cases apart: "(none)" means no result set or no row, "(null)" a
// row whose first column is null. Columns count from 1.
std::u16string firstText(const std::shared_ptr<ZYRQueryResultSet>& rows) {
    if (!rows || !rows->next())
        return u"(none)";
    return rows->getNullableString(1).value_or(u"(null)");
}

TEST_F(KolvaFinanceSyncTest, DownloadedRowsOfBothGroupsAreFoundByFindersAndResultSets) {
    // Column "o" is PORC_VA_EH in the monthly table and AGREGADO in the accumulated one.
    auto figures = [&](const std::string& name, const char* key, const char* month, const char* euros) {
        // Both tables get the same content, with only the letters of two columns exchanged. The
        // figure -0.00000001 goes to "o" for the monthly table and to "n" for the accumulated one,
        // and the text "X" takes the other letter. A getter bound to the wrong letter therefore
        // cannot find its expected value.
        const bool accumulated = name == "kolva_1_0_pdv_accum_agno_cr_voq";
        return row(name, {{"a", std::string("0000100001")},
                          {"b", std::string("10")},
                          {"c", std::string(month)},
                          {"d", std::string("Ventas")},
                          {"e", SyncDecimal{euros}},
                          {accumulated ? "n" : "o", SyncDecimal{"-0.00000001"}},
                          {accumulated ? "o" : "n", std::string("X")},
                          {"p", SyncDecimal{key}}});
    };
    // The two monthly rows share a partner and differ in month, while the accumulated row repeats
    // partner and month of the second one. This lets the checks below tell apart the criteria of a
    // finder and the tables it reads.
    download("SyncGrpPdvVOQDW",
             {{"kolva_1_0_pdv_cr_voq",
               {figures("kolva_1_0_pdv_cr_voq", "7001", "202601", "1234567890.12345678"),
                figures("kolva_1_0_pdv_cr_voq", "7002", "202602", "-5.5")}},
              {"kolva_1_0_pdv_accum_agno_cr_voq", {figures("kolva_1_0_pdv_accum_agno_cr_voq", "7101", "202602", "9")}}});
    synchronize("SyncGrpPdvVOQDW");

    const auto january = ZYR_KOLVAPDV_CR_VOQ::findByID_PDV_CODIGMES(u"0000100001", u"202601");
    // One hit out of two rows of this partner shows that the month takes part in the search. The
    // assertion also guards item(0) on the next line.
    ASSERT_EQ(january->size(), 1);
    const auto monthly = std::dynamic_pointer_cast<ZYR_KOLVAPDV_CR_VOQ>(january->item(0));
    ASSERT_TRUE(monthly->EUROS());
    // The figure has 18 significant digits, more than a double can hold reliably, so the expected
    // value is built from text and compared as a decimal.
    EXPECT_EQ(monthly->EUROS()->compare(platform::Decimal::fromString("1234567890.12345678")),
              std::partial_ordering::equivalent);
    ASSERT_TRUE(monthly->PORC_VA_EH()) << "column o is the monthly entity's PORC_VA_EH";
    // This is the smallest step at eight decimals, and negative: losing one decimal place on the
    // way would turn it into zero.
    EXPECT_EQ(monthly->PORC_VA_EH()->compare(platform::Decimal::fromString("-0.00000001")),
              std::partial_ordering::equivalent);
    // The maximum of 202601 and 202602, answered as text in the first column of a single row.
    EXPECT_EQ(firstText(ZYR_KOLVAPDV_CR_VOQ::maxByID_PDV(u"0000100001")), u"202602");
    const auto count = ZYR_KOLVAPDV_CR_VOQ::countByID_PDV(u"0000100001");
    // The cursor stands before the first row until next() is called. The count is 2 because the
    // accumulated row of the same partner lies in another table.
    ASSERT_TRUE(count->next());
    EXPECT_EQ(count->getInt(1), 2);
    const auto accumulated =
        ZYR_KOLVAPDV_ACCUM_AGNO_CR_VOQ::findByID_PDV_CODIGMES(u"0000100001", u"202602");
    ASSERT_EQ(accumulated->size(), 1);
    const auto accumulatedRow = std::dynamic_pointer_cast<ZYR_KOLVAPDV_ACCUM_AGNO_CR_VOQ>(accumulated->item(0));
    ASSERT_TRUE(accumulatedRow->PORC_VA_EH()) << "column n is the accumulated entity's PORC_VA_EH";
    EXPECT_EQ(accumulatedRow->PORC_VA_EH()->compare(platform::Decimal::fromString("-0.00000001")),
              std::partial_ordering::equivalent);
    EXPECT_EQ(accumulatedRow->AGREGADO(), u"X");
    EXPECT_EQ(monthly->AGREGADO(), u"X");
    // The key was sent as a decimal in column "p" and comes back as an integer.
    EXPECT_EQ(accumulatedRow->surrogateKey(), 7101);

    // The debt row supplies a date in "b" and leaves out column "f". The checks below accordingly
    // expect PSTNG_DATE to hold a value and BLINE_DATE to be empty.
    download("SyncGrpFIStatusVOQ",
             {{"kolva_1_0_debt_voq",
               {row("kolva_1_0_debt_voq", {{"a", std::string("1800000001")},
                                           {"b", SyncDate{2026, 2, 27}},
                                           {"c", std::string("EUR")},
                                           {"d", std::string("RV")},
                                           {"e", SyncDecimal{"310.25"}},
                                           {"g", std::string("F-2026-001")},
                                           {"h", SyncDecimal{"8001"}}})}},
              {"kolva_1_0_credit_limit_voq",
               {row("kolva_1_0_credit_limit_voq", {{"a", SyncDecimal{"5000"}},
                                                   {"b", SyncDecimal{"310.25"}},
                                                   {"c", std::string("EUR")},
                                                   {"d", SyncDecimal{"6.205"}},
                                                   {"e", SyncDecimal{"8101"}}})}}});
    synchronize("SyncGrpFIStatusVOQ");
    const auto debts = ZYR_KOLVADEBT_VOQ::findAll();
    ASSERT_EQ(debts->size(), 1);
    const auto debt = std::dynamic_pointer_cast<ZYR_KOLVADEBT_VOQ>(debts->item(0));
    EXPECT_EQ(debt->DOC_NO(), u"1800000001");
    // LC_AMOUNT() answers the decimal itself, unlike EUROS() above, so no presence check is needed
    // before comparing.
    EXPECT_EQ(debt->LC_AMOUNT().compare(platform::Decimal::fromString("310.25")), std::partial_ordering::equivalent);
    EXPECT_TRUE(debt->PSTNG_DATE().has_value());
    EXPECT_FALSE(debt->BLINE_DATE().has_value());
    // find() takes the surrogate key, here the 8101 sent in column "e".
    const auto limit = ZYR_KOLVACREDIT_LIMIT_VOQ::find(8101);
    ASSERT_TRUE(limit);
    EXPECT_EQ(limit->DBWAE(), u"EUR");
    EXPECT_EQ(limit->AGOTA().compare(platform::Decimal::fromString("6.205")), std::partial_ordering::equivalent);
}

TEST_F(KolvaFinanceSyncTest, ASearchTravelsAsAReplayRowWithItsPartnerArrayAndAResetAsACreate) {
    // The object is kept until the end of the test because its surrogate key identifies the
    // uploaded row.
    const auto reset = ZYR_KOLVACREDIT_LIMIT_VOQ::getInstance();
    reset->CREDIT_LIMIT_VOQ_SEARCH_RESET();
    reset->submitPending();
    auto list = ZYRObjectList::getInstance();
    // The numbers are texts with leading zeros, and the larger one comes first. The final checks
    // would notice both a conversion to integers and a reordering of the list.
    for (const char16_t* number : {u"0000012345", u"0000000007"}) {
        auto partner = ZYR_KOLVAZ_CRM_SFINAN_CLIENTE_I_PARTNER::getInstance();
        partner->setKUNNR(number);
        list->add(partner);
    }
    const auto search = ZYR_KOLVADEBT_VOQ::getInstance();
    search->DEBT_VOQ_SEARCH(list);
    search->submitPending();

    // No rows are offered for download, so this synchronisation matters only for what it carries
    // up. Both submitPending() calls have to come before it.
    download("SyncGrpFIStatusVOQ", {});
    synchronize("SyncGrpFIStatusVOQ");
    const auto replays = packagetest::replayRecords(*db_, server_->committedUploads());
    const std::string operations = family::replayList(replays);
    // Without this flag the test would pass if no search row had arrived, since the checks inside
    // the loop would then never run.
    bool searched = false;
    for (const packagetest::ReplayRecord& replay : replays) {
        if (replay.operation == "DEBT_VOQ_SEARCH") {
            searched = true;
            // The row's JSON carries its operation record, whose parameters hold the partners.
            const auto parameters = std::dynamic_pointer_cast<ZYRJsonObject>(replay.parameters);
            // Each ASSERT leaves the test at once on failure, which protects the dereference that
            // follows it. The raw parameter text is printed to show what arrived instead.
            ASSERT_TRUE(parameters) << replay.parametersText;
            const auto entity = parameters->getObject(u"entity");
            ASSERT_TRUE(entity) << replay.parametersText;
            // The operation record is a JSON text stored as a string inside the JSON entity, so it
            // has to be parsed a second time. A missing string is read as an empty text.
            const auto record = std::dynamic_pointer_cast<ZYRJsonObject>(
                ZYRJsonReader::read(entity->getNullableString(u"cvpOperation").value_or(u"")));
            ASSERT_TRUE(record) << replay.parametersText;
            EXPECT_EQ(record->getNullableString(u"cvp_name"), u"DEBT_VOQ_SEARCH");
            const auto searchParameters = record->getObject(u"cvp_params");
            ASSERT_TRUE(searchParameters) << replay.parametersText;
            const auto partners = searchParameters->getArray(u"I_PARTNER");
            ASSERT_TRUE(partners) << replay.parametersText;
            ASSERT_EQ(partners->size(), 2) << replay.parametersText;
            EXPECT_EQ(partners->getObject(0)->getNullableString(u"KUNNR"), u"0000012345");
            EXPECT_EQ(partners->getObject(1)->getNullableString(u"KUNNR"), u"0000000007");
        }
    }
    EXPECT_TRUE(searched) << operations;
    // Replay records hold their entity key as UTF-8 text, so the integer key is first written the
    // way the object layer writes it and then converted.
    EXPECT_TRUE(family::hasReplay(replays, "create", platform::u8(family::number(reset->surrogateKey()))))
        << "the reset is a plain create: " << operations;
}

}  // namespace
}  // namespace kolva::testing::financesync
