// The special-agreement, installed-base, route and commercial-terms customizing families synchronised against the
// loopback synchronisation server: rows of "SyncGrpPdvDistrDW", "SyncGrpPdvVOQDW", "SyncGrpCommTermsThrsh" and
// "SyncGrpCustData" (dates, decimal(28,8), integers) come down and are found by their finders, the conditions also
// through their agreement; the eight pull-query rows of the user's parameters go up, the 20-character ones whole, and
// no operation-replay row goes with them (these entities have no operations).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "KolvaFamilyTestSupport.h"
#include "KolvaTestPackage.h"
#include "packages/kolva/Agreements.h"
#include "packages/kolva/CommTermsCustomizing.h"
#include "packages/kolva/PdvInstalledBase.h"
#include "packages/kolva/Routes.h"
#include "platform/core/Object.h"
#include "platform/text/Utf.h"
#include "support/syncserver/SyncTestServer.h"

namespace kolva::testing::agreementssync {
namespace {

using testsupport::SyncDate;
using testsupport::SyncDecimal;

using Agreement = ZYR_KOLVAPDV_AAEE_DW;
using Condition = ZYR_KOLVAPDV_COMM_TERMS_AAEE_DW;

// Root tables of the families, each with pull-query parameters of its own. tables() and the
// expected upload in the second test both derive names by appending "_pull_pq", so a root added
// here needs a matching save in that test, or the comparison there fails.
const std::vector<std::string> kRoots = {"kolva_1_0_pdv_aaee_dw",        "kolva_1_0_pdv_guarantee_aaee_dw",
                                         "kolva_1_0_pdv_profit_aaee_dw", "kolva_1_0_pdv_asocpdv_aaee_dw",
                                         "kolva_1_0_pdv_ib_dw",          "kolva_1_0_pdv_activos_dw",
                                         "kolva_1_0_pdv_visitas_dw",     "kolva_1_0_routes_voq"};

// The families' tables, the roots' pull queries and the system tables that every group uploads.
std::vector<std::string> tables() {
    // The list grows to 26 names: the eight roots, their eight pull-query tables, and ten others.
    // Of those ten, four hold downloaded data without a pull query in this test and six are system
    // tables.
    std::vector<std::string> out = kRoots;
    for (const std::string& root : kRoots)
        out.push_back(root + "_pull_pq");
    for (const char* other :
         {"kolva_1_0_pdv_comm_terms_aaee_dw", "kolva_1_0_thrsh_comm_terms_cust", "kolva_1_0_commterms_distype_cust",
          "kolva_1_0_payment_form_voq_cust", "kolva_1_0_operationreplay", "kolva_1_0_keygenerator",
          "kolva_1_0_logrecordimpl", "kolva_1_0_changelogimpl", "kolva_1_0_packageproperties", "zyr_sis_subscription"})
        out.emplace_back(other);
    return out;
}

// Twenty digits before the point and eight after fill a decimal(28,8) completely. A double keeps
// about 17 significant digits, so a value that passed through floating point on its way to the
// database or back would no longer compare equal.
constexpr const char* kFullScale = "12345678901234567890.12345678";

// Hands the table list to the sync fixture and builds the two kinds of row that must agree with
// each other. A condition reaches its agreement through the key in PDVAAEEDWFK, while its own
// copies of the point of sale and the number serve the finder by those two values.
class KolvaAgreementsSyncTest : public KolvaSyncFixture {
  protected:
    KolvaAgreementsSyncTest() : KolvaSyncFixture(tables()) {}

    // The key is written to column "w" as a decimal and comes back through surrogateKey(). Every
    // agreement built here belongs to P1 and has the same dates and amount, so the tests tell them
    // apart by key, number and status.
    testsupport::SyncRow agreement(int64_t key, const char* number, const char* status) {
        return row("kolva_1_0_pdv_aaee_dw", {{"a", std::string("P1")},
                                             {"b", std::string(number)},
                                             {"c", SyncDate{2024, 1, 1}},
                                             {"d", SyncDate{2028, 12, 31}},
                                             {"e", int64_t{60}},
                                             {"g", SyncDecimal{kFullScale}},
                                             {"s", std::string(status)},
                                             {"v", int64_t{2}},
                                             {"w", SyncDecimal{std::to_string(key)}}});
    }
    // agreementKey has to be the key given to agreement() for the same number, because the
    // conditions list is found by key and the finder by number. The amount -0.00000001 is the
    // smallest negative step of eight decimals, which rounding or a lost sign would change.
    testsupport::SyncRow condition(int64_t key, const char* number, const char* material, int64_t agreementKey) {
        return row("kolva_1_0_pdv_comm_terms_aaee_dw", {{"a", std::string("P1")},
                                                        {"b", std::string(number)},
                                                        {"c", std::string(material)},
                                                        {"e", SyncDecimal{"-0.00000001"}},
                                                        {"i", std::string("ZK01")},
                                                        {"PDVAAEEDWFK", SyncDecimal{std::to_string(agreementKey)}},
                                                        {"j", SyncDecimal{std::to_string(key)}}});
    }
};

// An empty optional gives false, so a column that arrived as nil fails the expectation instead of
// being dereferenced. The comparison is by numeric value and needs no particular spelling of the
// number.
bool sameDecimal(const std::optional<platform::Decimal>& value, const char* text) {
    return value && value->compare(platform::Decimal::fromString(text)) == std::partial_ordering::equivalent;
}

// One synchronisation brings down the rows of four groups, and the finders then read them from the
// local database. The surrogate keys are grouped by table, 90xx for agreements, 91xx for
// conditions, 92xx for guarantees and so on, so a wrong key in a failure message points to its
// origin.
TEST_F(KolvaAgreementsSyncTest, DownloadedRowsOfTheFourGroupsAreFoundByTheirFinders) {
    const std::string guarantees = "kolva_1_0_pdv_guarantee_aaee_dw";
    const std::string profit = "kolva_1_0_pdv_profit_aaee_dw";
    const std::string visits = "kolva_1_0_pdv_visitas_dw";
    const std::string thresholds = "kolva_1_0_thrsh_comm_terms_cust";
    // The two thresholds differ in format and key alone. With the rest equal, their order in the
    // result can come from nothing but the format.
    auto threshold = [&](int64_t key, const char* format) {
        return row(thresholds, {{"a", std::string("ZD01")},
                                {"b", std::string("AM1")},
                                {"c", std::string("*")},
                                {"d", std::string("C1")},
                                {"e", std::string(format)},
                                {"f", std::string("M1")},
                                {"g", std::string("01")},
                                {"h", SyncDecimal{"5"}},
                                {"i", SyncDecimal{"0.02"}},
                                {"j", std::string("umbral")},
                                {"l", SyncDecimal{std::to_string(key)}}});
    };
    // Rows are nested by group, then by table. Where a finder promises an order, the rows are
    // given in the opposite one: guarantee 9201 ends in 2027 and stands before 9202, which ends in
    // 2026. A finder that returned rows as they arrived would fail. Columns left out of a row,
    // such as "e" of guarantee 9202, have no value set here.
    download(
        {{"SyncGrpPdvDistrDW",
          {{"kolva_1_0_pdv_aaee_dw", {agreement(9001, "A1", "A"), agreement(9002, "A2", "E")}},
           {"kolva_1_0_pdv_comm_terms_aaee_dw",
            {condition(9101, "A1", "M1", 9001), condition(9102, "A1", "M2", 9001), condition(9103, "A2", "M1", 9002)}},
           {guarantees,
            {row(guarantees, {{"a", std::string("A1")},
                              {"b", int64_t{1}},
                              {"d", SyncDate{2027, 6, 30}},
                              {"e", SyncDecimal{kFullScale}},
                              {"f", SyncDecimal{"9201"}}}),
             row(guarantees, {{"a", std::string("A1")},
                              {"b", int64_t{2}},
                              {"d", SyncDate{2026, 6, 30}},
                              {"f", SyncDecimal{"9202"}}})}},
           {profit,
            {row(profit, {{"a", std::string("A1")},
                          {"b", SyncDate{2026, 2, 1}},
                          {"g", SyncDecimal{"-1.5"}},
                          {"h", SyncDecimal{"9301"}}}),
             row(profit, {{"a", std::string("A1")}, {"b", SyncDate{2026, 1, 1}}, {"h", SyncDecimal{"9302"}}})}},
           {"kolva_1_0_pdv_asocpdv_aaee_dw",
            {row("kolva_1_0_pdv_asocpdv_aaee_dw", {{"a", std::string("A1")},
                                                   {"b", std::string("P7")},
                                                   {"c", std::string("Bar Siete")},
                                                   {"d", SyncDecimal{"9401"}}})}},
           {"kolva_1_0_pdv_ib_dw",
            {row("kolva_1_0_pdv_ib_dw", {{"a", std::string("P1")},
                                         {"b", std::string("IB1")},
                                         {"f", SyncDecimal{"3"}},
                                         {"g", SyncDecimal{"9501"}}})}},
           {"kolva_1_0_pdv_activos_dw",
            {row("kolva_1_0_pdv_activos_dw", {{"a", std::string("P1")},
                                              {"b", std::string("Nevera")},
                                              {"c", SyncDecimal{"2"}},
                                              {"d", SyncDecimal{"9601"}}})}},
           {visits,
            {row(visits, {{"a", std::string("P1")},
                          {"b", SyncDate{2026, 1, 10}},
                          {"c", std::string("PREV")},
                          {"e", std::string("E1")},
                          {"g", SyncDecimal{"9701"}}}),
             row(visits, {{"a", std::string("P1")},
                          {"b", SyncDate{2026, 2, 10}},
                          {"c", std::string("PREV")},
                          {"e", std::string("E2")},
                          {"g", SyncDecimal{"9702"}}})}}}},
         {"SyncGrpPdvVOQDW",
          {{"kolva_1_0_routes_voq",
            {row("kolva_1_0_routes_voq",
                 {{"a", std::string("P1")}, {"b", std::string("Ruta Norte")}, {"c", SyncDecimal{"9801"}}})}}}},
         {"SyncGrpCommTermsThrsh", {{thresholds, {threshold(9901, "*"), threshold(9902, "F1")}}}},
         {"SyncGrpCustData",
          {{"kolva_1_0_commterms_distype_cust",
            {row("kolva_1_0_commterms_distype_cust", {{"a", std::string("D1")},
                                                      {"b", std::string("Descuento")},
                                                      {"c", std::string("X")},
                                                      {"d", SyncDate{2026, 1, 1}},
                                                      {"e", std::string("-")},
                                                      {"g", SyncDecimal{"2.5"}},
                                                      {"h", SyncDecimal{"9951"}}})}},
           {"kolva_1_0_payment_form_voq_cust",
            {row("kolva_1_0_payment_form_voq_cust",
                 {{"a", std::string("1")}, {"b", std::string("Contado")}, {"c", SyncDecimal{"9961"}}})}}}}});
    // The names must match the groups used as keys in the download above, since the expectations
    // below need rows from all four.
    synchronize("SyncGrpPdvDistrDW,SyncGrpPdvVOQDW,SyncGrpCommTermsThrsh,SyncGrpCustData");

    // Both agreements belong to P1, but 9002 has status E, so the status condition leaves 9001
    // alone. The size is asserted before item(0) is read, because the rest of the test works on
    // that row.
    const auto live = Agreement::findyByPdvAndStatus(u"P1", u"A");
    ASSERT_EQ(live->size(), 1);
    const auto first = std::dynamic_pointer_cast<Agreement>(live->item(0));
    EXPECT_EQ(first->surrogateKey(), 9001);
    EXPECT_TRUE(sameDecimal(first->IMPACUER(), kFullScale));
    // The month count is returned as an object, not as a plain integer, so it is cast to
    // NumberBox. The assertion stops the test if the value is nil or of another type, before it is
    // dereferenced.
    const auto months = std::dynamic_pointer_cast<platform::NumberBox>(first->NUMMESES());
    ASSERT_TRUE(months);
    EXPECT_EQ(months->int64Value(), 60);
    EXPECT_TRUE(first->FECHAFIN().has_value());
    EXPECT_EQ(Agreement::findByPdvKey(u"P1")->size(), 2);
    // The conditions by their finder and through their agreement.
    EXPECT_EQ(Condition::findByID_PDV_CODACUER(u"P1", u"A1")->size(), 2);
    // Conditions 9101 and 9102 carry the foreign key 9001, while 9103 carries 9002 and must stay
    // out although its material is also M1.
    const auto conditions = first->PDVCOMMTERMSAAEEDWs();
    ASSERT_EQ(conditions->size(), 2);
    // The list promises no order, so the loop checks values that both rows share instead of naming
    // keys. PDVAAEEDW() then goes the other way, from the condition's foreign key back to the
    // agreement.
    for (int32_t i = 0; i < conditions->size(); ++i) {
        const auto each = std::dynamic_pointer_cast<Condition>(conditions->item(i));
        EXPECT_EQ(each->CODACUER(), u"A1");
        EXPECT_TRUE(sameDecimal(each->AMOUNT(), "-0.00000001"));
        const auto back = each->PDVAAEEDW();
        ASSERT_TRUE(back);
        EXPECT_EQ(back->surrogateKey(), 9001);
    }
    // The point of sale and the number together select agreement 9002, whose one condition is
    // 9103.
    EXPECT_EQ(Agreement::findByPrimaryKey(u"P1", u"A2")->PDVCOMMTERMSAAEEDWs()->size(), 1);

    // Key 9202 with code 2 ends on 2026-06-30 and comes ahead of 9201, which ends a year later.
    // The second row is the one that carries the full-scale amount.
    const auto byEnd = ZYR_KOLVAPDV_GUARANTEE_AAEE_DW::findByCodAcuer(u"A1");
    ASSERT_EQ(byEnd->size(), 2);
    const auto earlier = std::dynamic_pointer_cast<ZYR_KOLVAPDV_GUARANTEE_AAEE_DW>(byEnd->item(0));
    EXPECT_EQ(earlier->surrogateKey(), 9202) << "the earlier end date first";
    EXPECT_EQ(earlier->CODGUAR(), 2);
    EXPECT_TRUE(
        sameDecimal(std::dynamic_pointer_cast<ZYR_KOLVAPDV_GUARANTEE_AAEE_DW>(byEnd->item(1))->IMPGUAR(), kFullScale));
    // Sorted by month, 9302 of January precedes 9301 of February. The negative profitability value
    // -1.5 is therefore read from the second item.
    const auto byMonth = ZYR_KOLVAPDV_PROFIT_AAEE_DW::findByCodAcuer(u"A1");
    ASSERT_EQ(byMonth->size(), 2);
    EXPECT_EQ(std::dynamic_pointer_cast<ZYR_KOLVAPDV_PROFIT_AAEE_DW>(byMonth->item(0))->surrogateKey(), 9302);
    EXPECT_TRUE(
        sameDecimal(std::dynamic_pointer_cast<ZYR_KOLVAPDV_PROFIT_AAEE_DW>(byMonth->item(1))->PORDESVTI(), "-1.5"));
    EXPECT_EQ(ZYR_KOLVAPDV_ASOCPDV_AAEE_DW::findByCodAcuer(u"A1")->size(), 1);
    const auto installed = ZYR_KOLVAPDV_IB_DW::findByID_PDV(u"P1");
    ASSERT_EQ(installed->size(), 1);
    EXPECT_TRUE(sameDecimal(std::dynamic_pointer_cast<ZYR_KOLVAPDV_IB_DW>(installed->item(0))->NUM_COLUMNAS(), "3"));
    EXPECT_EQ(ZYR_KOLVAPDV_ACTIVOS_DW::findByID_PDV(u"P1")->size(), 1);
    // Visits run in the other direction: 9702 of February comes before 9701 of January.
    const auto history = ZYR_KOLVAPDV_VISITAS_DW::findByID_PDV_TIPO(u"P1", u"PREV");
    ASSERT_EQ(history->size(), 2);
    EXPECT_EQ(std::dynamic_pointer_cast<ZYR_KOLVAPDV_VISITAS_DW>(history->item(0))->surrogateKey(), 9702)
        << "newest first";
    EXPECT_EQ(ZYR_KOLVAROUTES_VOQ::findByID_PDV(u"P1")->size(), 1);
    // The arguments are manager, container, brand, format and front, so the format is fourth here
    // although it precedes the brand in the table's columns. Both rows match, since the star
    // stands for any manager or format, and 9902 with the exact F1 comes before 9901 with the
    // star.
    const auto most = ZYR_KOLVATHRSH_COMM_TERMS_CUST::getThresholds(u"ALICE", u"C1", u"M1", u"F1", u"01");
    ASSERT_EQ(most->size(), 2);
    EXPECT_EQ(std::dynamic_pointer_cast<ZYR_KOLVATHRSH_COMM_TERMS_CUST>(most->item(0))->surrogateKey(), 9902);
    const auto type = ZYR_KOLVACOMMTERMS_DISTYPE_CUST::findByPrimaryKey(u"D1");
    ASSERT_TRUE(type);
    EXPECT_TRUE(type->DEF_INIT_DATE().has_value());
    EXPECT_EQ(ZYR_KOLVAPAYMENT_FORM_VOQ_CUST::findAll()->size(), 1);
}

// Saves one parameter object per root, synchronises, and compares what the server committed with a
// full expected map. The two wanted results are one pull row per root and no replay row.
TEST_F(KolvaAgreementsSyncTest, TheEightPullRowsGoUpAndNoReplayRowGoesWithThem) {
    // The name stands for the parameter's width, not for the length of this value, which has five
    // characters.
    const std::u16string twelve = u"ALICE";
    // Four letters and sixteen euro signs make 20 characters. A euro sign takes three bytes in
    // UTF-8, so the text needs 4 + 48 = 52 bytes, and a limit counted in bytes instead of
    // characters would cut it.
    const std::u16string twenty = u"ZONA" + std::u16string(16, u'\u20ac');
    // The lambda is generic because the eight roots return parameter objects of their own types,
    // which are used here through the same two calls.
    const auto save = [](const auto& parameters, const std::u16string& value) {
        parameters->setSyncpUserid(value);
        parameters->save();
    };
    save(Agreement::getSynchronizationParameters(), twelve);
    save(ZYR_KOLVAPDV_GUARANTEE_AAEE_DW::getSynchronizationParameters(), twenty);
    save(ZYR_KOLVAPDV_PROFIT_AAEE_DW::getSynchronizationParameters(), twenty);
    save(ZYR_KOLVAPDV_ASOCPDV_AAEE_DW::getSynchronizationParameters(), twenty);
    save(ZYR_KOLVAPDV_IB_DW::getSynchronizationParameters(), twelve);
    save(ZYR_KOLVAPDV_ACTIVOS_DW::getSynchronizationParameters(), twelve);
    save(ZYR_KOLVAPDV_VISITAS_DW::getSynchronizationParameters(), twelve);
    save(ZYR_KOLVAROUTES_VOQ::getSynchronizationParameters(), twelve);

    // Nothing is sent down, so this run is about the upload alone. The two groups named next cover
    // the eight roots; the customizing groups are left out because no parameters were saved for
    // them.
    download({});
    synchronize("SyncGrpPdvDistrDW,SyncGrpPdvVOQDW");
    std::map<std::string, std::string> pulled;  // table -> "user,value;"
    int replays = 0;
    for (const testsupport::SyncUploadedRow& each : server_->committedUploads()) {
        if (each.table == "kolva_1_0_operationreplay")
            ++replays;
        // The length test comes first because size() is unsigned: for a name shorter than eight
        // characters the subtraction would wrap and compare would throw. Appending to the entry
        // instead of assigning makes a second row for the same table visible as a longer text.
        if (each.table.size() > 8 && each.table.compare(each.table.size() - 8, 8, "_pull_pq") == 0)
            pulled[each.table] += valueOf(each, "username") + "," + valueOf(each, "SyncpUseridParam") + ";";
    }
    EXPECT_EQ(replays, 0);
    // Uploaded text values are compared with their quotes, so the expected value has them too. If
    // the conversion to UTF-8 failed, the "?" would make the comparison fail instead of ending the
    // test with an exception.
    const std::string wide = "'ZONA" + platform::utf16ToUtf8(std::u16string(16, u'\u20ac')).value_or("?") + "'";
    std::map<std::string, std::string> expected;
    for (const std::string& root : kRoots) {
        // The three roots saved with the 20-character value are recognised by a part of their
        // names that the other five do not contain. This choice must stay in step with the save
        // calls above.
        const bool isWide = root.find("guarantee") != std::string::npos || root.find("profit") != std::string::npos ||
                            root.find("asocpdv") != std::string::npos;
        expected[root + "_pull_pq"] = "'alice'," + (isWide ? wide : std::string("'ALICE'")) + ";";
    }
    // Comparing whole maps catches a missing root, an unexpected pull table, a doubled row and a
    // shortened value at once. The user name is expected in lower case, while the parameter keeps
    // its capitals.
    EXPECT_EQ(pulled, expected);
}

}  // namespace
}  // namespace kolva::testing::agreementssync
