// The monthly figure families synchronised against the loopback synchronisation server: brand rows of
// "SyncGrpPdvDistrDW" and non-beer rows of "SyncGrpPdvVOQDW", with decimal(28,8) figures at full scale, come down and
// are found by the finders and counted by the result sets; the four pull-query rows of the user's parameters go up,
// the widest parameter whole, and no operation-replay row goes with them (the figures have no operations).
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "KolvaTestPackage.h"
#include "objectlayer/query/ZYRQueryResultSet.h"
#include "objectlayer/query/ZYRAttributeTest.h"
#include "objectlayer/query/ZYRQuery.h"
#include "packages/kolva/FiguresBrand.h"
#include "packages/kolva/FiguresDailyBrand.h"
#include "packages/kolva/FiguresDailyCateg.h"
#include "packages/kolva/FiguresDailySku.h"
#include "packages/kolva/FiguresDistributor.h"
#include "packages/kolva/FiguresNonBeerSku.h"
#include "platform/text/Utf.h"
#include "support/syncserver/SyncTestServer.h"

namespace kolva::testing::figuressync {
namespace {

using testsupport::SyncDecimal;

// The figure tables (the point of sale's and the distributor's), their pull queries, the other generated members of the two groups and the system tables that
// every group uploads.
const std::vector<std::string> kTables = {"kolva_1_0_pdv_vtas_marca_dw",
                                          "kolva_1_0_pdv_vtas_accum_agno_marca_dw",
                                          "kolva_1_0_pdv_vtas_sku_nocerv_dw",
                                          "kolva_1_0_pdv_vtas_accum_agno_sku_nocerv_dw",
                                          "kolva_1_0_pdv_vtas_marca_dw_pull_pq",
                                          "kolva_1_0_pdv_vtas_accum_agno_marca_dw_pull_pq",
                                          "kolva_1_0_pdv_vtas_sku_nocerv_dw_pull_pq",
                                          "kolva_1_0_pdv_vtas_accum_agno_sku_nocerv_dw_pull_pq",
                                          "kolva_1_0_pdv_vtas_sku_d_dw",
                                          "kolva_1_0_pdv_vtas_accum_agno_sku_d_dw",
                                          "kolva_1_0_pdv_vtas_sku_nocerv_d_dw",
                                          "kolva_1_0_pdv_vtas_accum_agno_sku_nocerv_d_dw",
                                          "kolva_1_0_pdv_vtas_sku_d_dw_pull_pq",
                                          "kolva_1_0_pdv_vtas_accum_agno_sku_d_dw_pull_pq",
                                          "kolva_1_0_pdv_vtas_sku_nocerv_d_dw_pull_pq",
                                          "kolva_1_0_pdv_vtas_accum_agno_sku_nocerv_d_dw_pull_pq",
                                          "kolva_1_0_pdv_vtas_marca_d_dw",
                                          "kolva_1_0_pdv_vtas_accum_agno_marca_d_dw",
                                          "kolva_1_0_pdv_vtas_categ_nocerv_d_dw",
                                          "kolva_1_0_pdv_vtas_accum_agno_categ_nocerv_d_dw",
                                          "kolva_1_0_pdv_vtas_marca_d_dw_pull_pq",
                                          "kolva_1_0_pdv_vtas_accum_agno_marca_d_dw_pull_pq",
                                          "kolva_1_0_pdv_vtas_categ_nocerv_d_dw_pull_pq",
                                          "kolva_1_0_pdv_vtas_accum_agno_categ_nocerv_d_dw_pull_pq",
                                          "kolva_1_0_dist_cr_dw",
                                          "kolva_1_0_dist_accum_agno_cr_dw",
                                          "kolva_1_0_dist_marca_dw",
                                          "kolva_1_0_dist_accum_agno_marca_dw",
                                          "kolva_1_0_dist_cr_dw_pull_pq",
                                          "kolva_1_0_dist_accum_agno_cr_dw_pull_pq",
                                          "kolva_1_0_dist_marca_dw_pull_pq",
                                          "kolva_1_0_dist_accum_agno_marca_dw_pull_pq",
                                          "kolva_1_0_pdv_cr_voq",
                                          "kolva_1_0_pdv_accum_agno_cr_voq",
                                          "kolva_1_0_pdv_cr_voq_pull_pq",
                                          "kolva_1_0_pdv_accum_agno_cr_voq_pull_pq",
                                          "kolva_1_0_operationreplay",
                                          "kolva_1_0_keygenerator",
                                          "kolva_1_0_logrecordimpl",
                                          "kolva_1_0_changelogimpl",
                                          "kolva_1_0_packageproperties",
                                          "zyr_sis_subscription"};

// 20 integer digits and 8 fractional digits make 28 in all, so the value fills a decimal(28,8)
// completely. A double keeps about 17 significant digits, so a figure that passed through one on
// the way would no longer compare equal.
constexpr const char* kFullScale = "12345678901234567890.12345678";

// Adds row builders for the monthly tables to the base fixture. The tests follow one path: save
// the user's parameters where uploads are checked, stage server rows with download, run
// synchronize, then read through the generated classes and inspect server_->committedUploads().
class KolvaFiguresSyncTest : public KolvaSyncFixture {
  protected:
    // The base fixture gets the whole list, so the tests share one set of tables although each of
    // them stages rows for only a few.
    KolvaFiguresSyncTest() : KolvaSyncFixture(kTables) {}

    // Builds a brand row for the monthly or the year-to-date table, which take the same column
    // letters. The point of sale is fixed at 0000100001, the value the finders are later asked
    // for. The checks below read column b back as CODMARCA, d as DESMARCA, f as LITROS, m as
    // VAR_LITROS and n as the surrogate key.
    testsupport::SyncRow brand(const std::string& table, const char* key, const char* code, const char* month,
                               const char* description, const char* litres) {
        // Figures and keys are given as decimal text, so no floating-point literal can round them
        // before they are sent. Column m always carries -0.00000001, the negative value nearest to
        // zero at scale 8, which a loss of scale would turn into zero.
        return row(table, {{"a", std::string("0000100001")},
                           {"b", std::string(code)},
                           {"c", std::string(month)},
                           {"d", std::string(description)},
                           {"f", SyncDecimal{litres}},
                           {"m", SyncDecimal{"-0.00000001"}},
                           {"n", SyncDecimal{key}}});
    }
    // Not interchangeable with brand: the category takes column b, which moves the article code to
    // c and the month to d. The contribution in p is read back as CONTR_BRUTA, and the key sits in
    // r.
    testsupport::SyncRow nonBeer(const std::string& table, const char* key, const char* category, const char* code,
                                 const char* month, const char* contribution) {
        // Column e is the same text whatever category is passed, so the REF row 9203 also reads
        // back "Aguas" as its DESCATEG.
        return row(table, {{"a", std::string("0000100001")},
                           {"b", std::string(category)},
                           {"c", std::string(code)},
                           {"d", std::string(month)},
                           {"e", std::string("Aguas")},
                           {"p", SyncDecimal{contribution}},
                           {"r", SyncDecimal{key}}});
    }
};

// Compares numeric values rather than printed text. An empty optional gives false, so a figure
// that arrived as null fails the expectation instead of being dereferenced, and an unordered
// comparison counts as different too.
bool sameDecimal(const std::optional<platform::Decimal>& value, const char* text) {
    return value && value->compare(platform::Decimal::fromString(text)) == std::partial_ordering::equivalent;
}

// The staged rows make the month filter, the maximum and the count give different answers. The
// article table holds one row for 202511 and two for 202602, so a lookup for 202602 must give 2
// rows, the latest month must be 202602 and the count must be 3.
TEST_F(KolvaFiguresSyncTest, DownloadedFiguresAreFoundByTheFindersAndCountedByTheResultSets) {
    const std::string monthly = "kolva_1_0_pdv_vtas_marca_dw";
    const std::string ytd = "kolva_1_0_pdv_vtas_accum_agno_marca_dw";
    const std::string sku = "kolva_1_0_pdv_vtas_sku_nocerv_dw";
    const std::string skuYtd = "kolva_1_0_pdv_vtas_accum_agno_sku_nocerv_dw";
    // Rows are nested by synchronisation group, then by table, and have to be staged before
    // synchronize runs. The year-to-date brand figure, 20 nines before the point and 8 after it,
    // is the lowest value a decimal(28,8) can hold, so together with kFullScale both signs are
    // tried at full width.
    download({{"SyncGrpPdvDistrDW",
               {{monthly,
                 {brand(monthly, "9001", "NOR", "202601", "Norte", kFullScale),
                  brand(monthly, "9002", "-", "202601", "Total", "1")}},
                {ytd, {brand(ytd, "9101", "NOR", "202601", "Norte", "-99999999999999999999.99999999")}}}},
              {"SyncGrpPdvVOQDW",
               {{sku,
                 {nonBeer(sku, "9201", "AGU", "SOL", "202511", "1"), nonBeer(sku, "9202", "AGU", "SOL", "202602", "2"),
                  nonBeer(sku, "9203", "REF", "COL", "202602", kFullScale)}},
                {skuYtd, {nonBeer(skuYtd, "9301", "AGU", "SOL", "202602", "0.00000001")}}}}});
    // Both groups go in one call, as a comma-separated list.
    synchronize("SyncGrpPdvDistrDW,SyncGrpPdvVOQDW");

    const auto brands = ZYR_KOLVAPDV_VTAS_MARCA_DW::findByID_PDV_CODIGMES(u"0000100001", u"202601");
    // An assertion that stops the test, because items 0 and 1 are read next and a shorter result
    // would be indexed past its end.
    ASSERT_EQ(brands->size(), 2);
    // The finder's set hands out its items under a more general type, so a cast to the concrete
    // class is needed before its figures can be read.
    const auto mahou = std::dynamic_pointer_cast<ZYR_KOLVAPDV_VTAS_MARCA_DW>(brands->item(0));
    EXPECT_EQ(mahou->DESMARCA(), u"Norte") << "ordered by the description";
    EXPECT_TRUE(sameDecimal(mahou->LITROS(), kFullScale));
    EXPECT_TRUE(sameDecimal(mahou->VAR_LITROS(), "-0.00000001"));
    // The key was staged as the decimal text "9001" and must come back as an integer.
    EXPECT_EQ(mahou->surrogateKey(), 9001);
    EXPECT_EQ(std::dynamic_pointer_cast<ZYR_KOLVAPDV_VTAS_MARCA_DW>(brands->item(1))->CODMARCA(), u"-");
    // The same point of sale and month are asked of the year-to-date table, which has its own
    // class and its own single row, so one row here also shows that the two monthly rows did not
    // land in it.
    const auto accumulated = ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_DW::findByID_PDV_CODIGMES(u"0000100001", u"202601");
    ASSERT_EQ(accumulated->size(), 1);
    EXPECT_TRUE(sameDecimal(
        std::dynamic_pointer_cast<ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_DW>(accumulated->item(0))->LITROS(),
        "-99999999999999999999.99999999"));

    // Row 9201 belongs to 202511 and must be left out, which leaves 9202 and 9203.
    const auto february = ZYR_KOLVAPDV_VTAS_SKU_NOCERV_DW::findByID_PDV_CODIGMES(u"0000100001", u"202602");
    ASSERT_EQ(february->size(), 2);
    // The rows are looked up by surrogate key, so the checks do not depend on the order in which
    // this finder returns them.
    std::map<int64_t, std::shared_ptr<ZYR_KOLVAPDV_VTAS_SKU_NOCERV_DW>> byKey;
    for (int32_t i = 0; i < february->size(); ++i) {
        const auto each = std::dynamic_pointer_cast<ZYR_KOLVAPDV_VTAS_SKU_NOCERV_DW>(february->item(i));
        byKey[each->surrogateKey()] = each;
    }
    // Must come before the lookups below: operator[] on a missing key would insert a null pointer,
    // and the next line would dereference it.
    ASSERT_TRUE(byKey.count(9203));
    EXPECT_TRUE(sameDecimal(byKey[9203]->CONTR_BRUTA(), kFullScale));
    EXPECT_EQ(byKey[9203]->DESCATEG(), u"Aguas");
    // This returns a result set rather than an object, so next() has to move to the first row
    // before column 1 is read; columns count from 1. Months are four-digit year plus two-digit
    // month, so the greatest text is also the latest month: 202602 over 202511.
    const auto latest = ZYR_KOLVAPDV_VTAS_SKU_NOCERV_DW::maxByID_PDV(u"0000100001");
    ASSERT_TRUE(latest->next());
    EXPECT_EQ(latest->getNullableString(1), u"202602");
    // The count is not limited to a month: one row for 202511 plus two for 202602 gives 3.
    const auto counted = ZYR_KOLVAPDV_VTAS_SKU_NOCERV_DW::countByID_PDV(u"0000100001");
    ASSERT_TRUE(counted->next());
    EXPECT_EQ(counted->getInt(1), 3);
    // With the full key of point, category, article and month the finder gives one object, or null
    // when there is no such row, hence the assertion before it is used. The expected 0.00000001 is
    // the smallest positive step at scale 8.
    const auto single = ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DW::findByPDVkey(u"0000100001", u"AGU", u"SOL", u"202602");
    ASSERT_TRUE(single);
    EXPECT_TRUE(sameDecimal(single->CONTR_BRUTA(), "0.00000001"));
}

// Covers the upload direction on its own: parameters are saved locally, nothing is staged to come
// down, and the rows the server committed are compared with what was saved.
TEST_F(KolvaFiguresSyncTest, TheFourPullRowsGoUpWithTheUserAndNoReplayRowGoesWithThem) {
    const std::u16string wide(75, u'W');
    // The auto parameter lets one lambda serve the parameters object of all four classes, whatever
    // its type; it needs only setSyncpUserid and save. Setting the value alone is not enough,
    // since save is what stores it for the upload.
    const auto save = [](const auto& parameters, const std::u16string& value) {
        parameters->setSyncpUserid(value);
        parameters->save();
    };
    save(ZYR_KOLVAPDV_VTAS_MARCA_DW::getSynchronizationParameters(), u"ALICE");
    // One table gets the 75-character value and the other three get ALICE, so a truncated value or
    // one sent to the wrong pull table shows up in the comparison.
    save(ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_DW::getSynchronizationParameters(), wide);
    save(ZYR_KOLVAPDV_VTAS_SKU_NOCERV_DW::getSynchronizationParameters(), u"ALICE");
    save(ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DW::getSynchronizationParameters(), u"ALICE");

    // An empty staging: the synchronisation runs with no figure rows to deliver.
    download({});
    synchronize("SyncGrpPdvDistrDW,SyncGrpPdvVOQDW");
    std::map<std::string, std::string> pulled;  // table -> "user,value"
    int replays = 0;
    for (const testsupport::SyncUploadedRow& each : server_->committedUploads()) {
        if (each.table == "kolva_1_0_operationreplay")
            ++replays;
        // Tests for the suffix "_pull_pq", which is 8 characters long. The length check has to
        // come first, because size() - 8 is unsigned and would wrap round for a shorter name,
        // making compare throw. For zyr_sis_subscription, 20 characters, the part from position 12
        // is "cription", so it is skipped.
        if (each.table.size() > 8 && each.table.compare(each.table.size() - 8, 8, "_pull_pq") == 0)
            pulled[each.table] += valueOf(each, "username") + "," + valueOf(each, "SyncpUseridParam") + ";";
    }
    EXPECT_EQ(replays, 0);
    const std::string wideText = "'" + std::string(75, 'W') + "'";
    // Comparing whole maps makes a missing pull table fail as well as an unexpected one. The
    // lower-case 'alice' is the user name column, which this test does not set, while 'ALICE' or
    // the wide text is the saved parameter; the quotes are part of what valueOf returns.
    EXPECT_EQ(pulled, (std::map<std::string, std::string>{
                          {"kolva_1_0_pdv_vtas_marca_dw_pull_pq", "'alice','ALICE';"},
                          {"kolva_1_0_pdv_vtas_accum_agno_marca_dw_pull_pq", "'alice'," + wideText + ";"},
                          {"kolva_1_0_pdv_vtas_sku_nocerv_dw_pull_pq", "'alice','ALICE';"},
                          {"kolva_1_0_pdv_vtas_accum_agno_sku_nocerv_dw_pull_pq", "'alice','ALICE';"}}));
}

// Runs both directions in one synchronisation: the figures come down while the saved parameters go
// up. It also checks the sort order of two finders and a maximum asked through the query layer.
TEST_F(KolvaFiguresSyncTest, DistributorFiguresComeDownAndTheirPullRowsGoUp) {
    // Builds a distributor line row, with the month fixed at 202601. The code in b is read back as
    // CODCONCEP and the amount in e as EUROS; the key is in p.
    const auto line = [&](const std::string& table, const char* key, const char* concept_, const char* euros) {
        return row(table, {{"a", std::string("0000200001")},
                           {"b", std::string(concept_)},
                           {"c", std::string("202601")},
                           {"d", std::string("Concepto")},
                           {"e", SyncDecimal{euros}},
                           {"p", SyncDecimal{key}}});
    };
    // Shares columns a to e with the line rows but keeps its key in j. The month is a parameter
    // here because the query at the end needs rows from two different months.
    const auto purchase = [&](const std::string& table, const char* key, const char* code, const char* month,
                              const char* volume) {
        return row(table, {{"a", std::string("0000200001")},
                           {"b", std::string(code)},
                           {"c", std::string(month)},
                           {"d", std::string(code)},
                           {"e", SyncDecimal{volume}},
                           {"j", SyncDecimal{key}}});
    };
    const std::string lines = "kolva_1_0_dist_cr_dw";
    const std::string linesYtd = "kolva_1_0_dist_accum_agno_cr_dw";
    const std::string purchases = "kolva_1_0_dist_marca_dw";
    const std::string purchasesYtd = "kolva_1_0_dist_accum_agno_marca_dw";
    const auto save = [](const auto& parameters) {
        parameters->setSyncpUserid(u"ALICE");
        parameters->save();
    };
    // The parameters are saved before synchronize, so they travel in the same run that brings the
    // figures down.
    save(ZYR_KOLVADIST_CR_DW::getSynchronizationParameters());
    save(ZYR_KOLVADIST_ACCUM_AGNO_CR_DW::getSynchronizationParameters());
    save(ZYR_KOLVADIST_MARCA_DW::getSynchronizationParameters());
    save(ZYR_KOLVADIST_ACCUM_AGNO_MARCA_DW::getSynchronizationParameters());
    // The values are picked to make ordering visible. Concepts "2" and "10" sort differently as
    // text and as numbers, and the January volumes 5 and 9 are staged smallest first. Row 9203
    // lies in 202602, so the January finder must leave it out while the maximum month must pick it
    // up.
    download({{"SyncGrpPdvDistrDW",
               {{lines, {line(lines, "9001", "2", kFullScale), line(lines, "9002", "10", "1")}},
                {linesYtd, {line(linesYtd, "9101", "1", "-99999999999999999999.99999999")}},
                {purchases,
                 {purchase(purchases, "9201", "NOR", "202601", "5"), purchase(purchases, "9202", "-", "202601", "9"),
                  purchase(purchases, "9203", "NOR", "202602", "1")}},
                {purchasesYtd, {purchase(purchasesYtd, "9301", "NOR", "202601", kFullScale)}}}}});
    synchronize("SyncGrpPdvDistrDW");

    const auto found = ZYR_KOLVADIST_CR_DW::findByCODDISTRIB_CODIGMES(u"0000200001", u"202601");
    ASSERT_EQ(found->size(), 2);
    // As text "10" comes before "2", because the first characters '1' and '2' decide; a numeric
    // order would swap the two rows. The rows were staged the other way round, so arrival order
    // does not satisfy the check either.
    const auto first = std::dynamic_pointer_cast<ZYR_KOLVADIST_CR_DW>(found->item(0));
    EXPECT_EQ(first->CODCONCEP(), u"10") << "concepts in text order";
    EXPECT_TRUE(sameDecimal(std::dynamic_pointer_cast<ZYR_KOLVADIST_CR_DW>(found->item(1))->EUROS(), kFullScale));
    const auto ytd = ZYR_KOLVADIST_ACCUM_AGNO_CR_DW::findByCODDISTRIB_CODIGMES(u"0000200001", u"202601");
    ASSERT_EQ(ytd->size(), 1);
    EXPECT_TRUE(sameDecimal(std::dynamic_pointer_cast<ZYR_KOLVADIST_ACCUM_AGNO_CR_DW>(ytd->item(0))->EUROS(),
                            "-99999999999999999999.99999999"));
    // Rows 9201 with volume 5 and 9202 with volume 9 match. The second has code "-" and must come
    // first, although it was staged later.
    const auto month = ZYR_KOLVADIST_MARCA_DW::findByCODDISTRIB_CODIGMES(u"0000200001", u"202601");
    ASSERT_EQ(month->size(), 2);
    EXPECT_EQ(std::dynamic_pointer_cast<ZYR_KOLVADIST_MARCA_DW>(month->item(0))->CODMARCA(), u"-")
        << "the largest volume first";
    const auto year = ZYR_KOLVADIST_ACCUM_AGNO_MARCA_DW::findCODDISTRIB_CODIGMES(u"0000200001", u"202601");
    ASSERT_EQ(year->size(), 1);
    EXPECT_TRUE(sameDecimal(std::dynamic_pointer_cast<ZYR_KOLVADIST_ACCUM_AGNO_MARCA_DW>(year->item(0))->VOL(),
                            kFullScale));
    // The purchase report's month, through the query layer.
    auto latest = objectlayer::ZYRQuery::getInstance();
    // The query uses the names of the object layer, DIST_MARCA_DW and CODIGMES, not the physical
    // table name or its column c. The alias p must be the same in the select, from and where
    // parts.
    latest->select(u"MAX(p.CODIGMES)")
        ->from(u"DIST_MARCA_DW", u"p")
        ->where(objectlayer::ZYRAttributeTest::match(u"p.CODDISTRIB", platform::box(u"0000200001")));
    // executeQuery returns a more general result type. The cast gives null if the type differs,
    // and the && keeps next() from being called on that null.
    const auto answer = std::dynamic_pointer_cast<ZYRQueryResultSet>(db_->executeQuery(*latest));
    ASSERT_TRUE(answer && answer->next());
    // Row 9203 supplies this month: the query filters by distributor and not by month, so 202602
    // wins over the 202601 rows.
    EXPECT_EQ(answer->getNullableString(1), u"202602");

    // The user's four pull rows went up with the synchronisation; no replay row went with them.
    std::map<std::string, std::string> pulled;
    for (const testsupport::SyncUploadedRow& each : server_->committedUploads()) {
        EXPECT_NE(each.table, "kolva_1_0_operationreplay");
        // Limits the comparison to the distributor's pull tables; the same group also has brand
        // tables, whose parameters are not saved here.
        if (each.table.starts_with("kolva_1_0_dist_") && each.table.ends_with("_pull_pq"))
            pulled[each.table] += valueOf(each, "username") + "," + valueOf(each, "SyncpUseridParam") + ";";
    }
    EXPECT_EQ(pulled, (std::map<std::string, std::string>{
                          {"kolva_1_0_dist_cr_dw_pull_pq", "'alice','ALICE';"},
                          {"kolva_1_0_dist_accum_agno_cr_dw_pull_pq", "'alice','ALICE';"},
                          {"kolva_1_0_dist_marca_dw_pull_pq", "'alice','ALICE';"},
                          {"kolva_1_0_dist_accum_agno_marca_dw_pull_pq", "'alice','ALICE';"}}));
}

// The daily brand and category tables do not all keep the day and the key in the same columns, so
// the test reads the day code back from both kinds, as well as the figures at both ends of the
// range.
TEST_F(KolvaFiguresSyncTest, DailyFiguresComeDownAndTheirPullRowsGoUp) {
    // The day and key columns are passed in because they move: three of the tables use h and i,
    // the category table i and j. Point, code, month, litres and the day value "05" are placed the
    // same way for all four.
    const auto daily = [&](const std::string& table, const char* dayColumn, const char* keyColumn, const char* key,
                           const char* code, const char* litres) {
        return row(table, {{"a", std::string("0000100001")},
                           {"b", std::string(code)},
                           {"c", std::string("202601")},
                           {"f", SyncDecimal{litres}},
                           {dayColumn, std::string("05")},
                           {keyColumn, SyncDecimal{key}}});
    };
    // These local names hide the fixture's brand builder inside this test, so the rows have to be
    // built with the lambda above.
    const std::string brand = "kolva_1_0_pdv_vtas_marca_d_dw";
    const std::string brandYtd = "kolva_1_0_pdv_vtas_accum_agno_marca_d_dw";
    const std::string categ = "kolva_1_0_pdv_vtas_categ_nocerv_d_dw";
    const std::string categYtd = "kolva_1_0_pdv_vtas_accum_agno_categ_nocerv_d_dw";
    const std::u16string wide(75, u'W');
    const auto save = [](const auto& parameters, const std::u16string& value) {
        parameters->setSyncpUserid(value);
        parameters->save();
    };
    save(ZYR_KOLVAPDV_VTAS_MARCA_D_DW::getSynchronizationParameters(), u"ALICE");
    save(ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_D_DW::getSynchronizationParameters(), u"ALICE");
    save(ZYR_KOLVAPDV_VTAS_CATEG_NOCERV_D_DW::getSynchronizationParameters(), u"ALICE");
    // The wide value goes to the year-to-date category table this time, and the other three get
    // ALICE.
    save(ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_D_DW::getSynchronizationParameters(), wide);
    download({{"SyncGrpPdvVOQDW",
               {{brand, {daily(brand, "h", "i", "9001", "-", kFullScale)}},
                {brandYtd, {daily(brandYtd, "h", "i", "9101", "NOR", "2")}},
                {categ, {daily(categ, "i", "j", "9201", "AGU", "3")}},
                {categYtd, {daily(categYtd, "h", "i", "9301", "-", "-99999999999999999999.99999999")}}}}});
    synchronize("SyncGrpPdvVOQDW");

    // "-" is an ordinary key value to the finder, not a wildcard: it selects the row staged under
    // exactly that code.
    const auto total = ZYR_KOLVAPDV_VTAS_MARCA_D_DW::findByPDVkey(u"0000100001", u"-", u"202601");
    ASSERT_TRUE(total);
    EXPECT_TRUE(sameDecimal(total->LITROS(), kFullScale));
    EXPECT_EQ(total->CODIGDIA(), u"05");
    // This lookup takes point and brand without a month, unlike findByPDVkey. One row is staged
    // for NOR, so the result is unambiguous.
    const auto brandYear = ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_D_DW::findByPrimaryKey(u"0000100001", u"NOR");
    ASSERT_TRUE(brandYear);
    EXPECT_EQ(brandYear->surrogateKey(), 9101);
    const auto water = ZYR_KOLVAPDV_VTAS_CATEG_NOCERV_D_DW::findByPDVkey(u"0000100001", u"AGU", u"202601");
    ASSERT_TRUE(water);
    EXPECT_EQ(water->CODIGDIA(), u"05") << "the day code sits in its own column of the category table";
    const auto categYear = ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_D_DW::findByPDVkey(u"0000100001", u"-", u"202601");
    ASSERT_TRUE(categYear);
    EXPECT_TRUE(sameDecimal(categYear->LITROS(), "-99999999999999999999.99999999"));
    // A key with no row gives a null pointer. Code "-" exists for 202601 only, so this also proves
    // that the month takes part in the lookup.
    EXPECT_EQ(ZYR_KOLVAPDV_VTAS_MARCA_D_DW::findByPDVkey(u"0000100001", u"-", u"202602"), nullptr);

    std::map<std::string, std::string> pulled;
    for (const testsupport::SyncUploadedRow& each : server_->committedUploads()) {
        EXPECT_NE(each.table, "kolva_1_0_operationreplay");
        // The "_d" before "_dw" picks out the daily tables: kolva_1_0_pdv_vtas_marca_d_dw_pull_pq
        // matches, the monthly kolva_1_0_pdv_vtas_marca_dw_pull_pq does not. Daily article tables
        // would match too, so a stray row from one of them would fail the comparison below.
        if (each.table.find("_d_dw_pull_pq") != std::string::npos)
            pulled[each.table] += valueOf(each, "username") + "," + valueOf(each, "SyncpUseridParam") + ";";
    }
    const std::string wideText = "'" + std::string(75, 'W') + "'";
    EXPECT_EQ(pulled, (std::map<std::string, std::string>{
                          {"kolva_1_0_pdv_vtas_marca_d_dw_pull_pq", "'alice','ALICE';"},
                          {"kolva_1_0_pdv_vtas_accum_agno_marca_d_dw_pull_pq", "'alice','ALICE';"},
                          {"kolva_1_0_pdv_vtas_categ_nocerv_d_dw_pull_pq", "'alice','ALICE';"},
                          {"kolva_1_0_pdv_vtas_accum_agno_categ_nocerv_d_dw_pull_pq", "'alice'," + wideText + ";"}}));
}

// Daily article tables, where the latest date is built from two columns, month and day. The staged
// days are chosen so that comparing the day alone would give the wrong answer.
TEST_F(KolvaFiguresSyncTest, DailyArticleFiguresComeDownAndTheirPullRowsGoUp) {
    // Column l changes its role between these tables: it holds the key in three of them and the
    // day in the year-to-date non-beer table, whose key is in m. Swapping the two arguments would
    // therefore put a day where a key belongs. The litres are the full-scale value in every row.
    const auto article = [&](const std::string& table, const char* dayColumn, const char* keyColumn, const char* key,
                             const char* month, const char* day) {
        return row(table, {{"a", std::string("0000100001")},
                           {"b", std::string("NOR")},
                           {"c", std::string("0001")},
                           {"d", std::string(month)},
                           {"h", SyncDecimal{kFullScale}},
                           {dayColumn, std::string(day)},
                           {keyColumn, SyncDecimal{key}}});
    };
    const std::string sku = "kolva_1_0_pdv_vtas_sku_d_dw";
    const std::string skuYtd = "kolva_1_0_pdv_vtas_accum_agno_sku_d_dw";
    // Hides the fixture's nonBeer builder within this test; here the name is a table name.
    const std::string nonBeer = "kolva_1_0_pdv_vtas_sku_nocerv_d_dw";
    const std::string nonBeerYtd = "kolva_1_0_pdv_vtas_accum_agno_sku_nocerv_d_dw";
    const auto save = [](const auto& parameters) {
        parameters->setSyncpUserid(u"ALICE");
        parameters->save();
    };
    save(ZYR_KOLVAPDV_VTAS_SKU_D_DW::getSynchronizationParameters());
    save(ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_D_DW::getSynchronizationParameters());
    save(ZYR_KOLVAPDV_VTAS_SKU_NOCERV_D_DW::getSynchronizationParameters());
    save(ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_D_DW::getSynchronizationParameters());
    download({{"SyncGrpPdvVOQDW",
               {{sku, {article(sku, "j", "l", "9001", "202601", "31"), article(sku, "j", "l", "9002", "202602", "02")}},
                {skuYtd, {article(skuYtd, "j", "l", "9101", "202602", "02")}},
                {nonBeer, {article(nonBeer, "j", "l", "9201", "202602", "07")}},
                {nonBeerYtd, {article(nonBeerYtd, "l", "m", "9301", "202602", "07")}}}}});
    synchronize("SyncGrpPdvVOQDW");

    // The maximum is taken over month and day joined as text. The rows give 20260131 and 20260202,
    // so the second wins although its day, 02, is lower than 31.
    const auto latest = ZYR_KOLVAPDV_VTAS_SKU_D_DW::maxByID_PDV(u"0000100001");
    ASSERT_TRUE(latest && latest->next());
    EXPECT_EQ(latest->getNullableString(1), u"20260202");
    // Despite its name this finder also takes the day. Month 202602 with day 02 leaves row 9002
    // alone.
    const auto day = ZYR_KOLVAPDV_VTAS_SKU_D_DW::findByID_PDV_CODIGMES(u"0000100001", u"202602", u"02");
    ASSERT_EQ(day->size(), 1);
    EXPECT_TRUE(sameDecimal(std::dynamic_pointer_cast<ZYR_KOLVAPDV_VTAS_SKU_D_DW>(day->item(0))->LITROS(), kFullScale));
    // The year-to-date key is point, brand, article and month; the day is stored in the row but is
    // not part of the lookup.
    const auto year = ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_D_DW::findByPDVkey(u"0000100001", u"NOR", u"0001", u"202602");
    ASSERT_TRUE(year);
    EXPECT_EQ(year->surrogateKey(), 9101);
    // One row is staged in this table, so any row misdirected from the other three would raise the
    // count.
    const auto counted = ZYR_KOLVAPDV_VTAS_SKU_NOCERV_D_DW::countByID_PDV(u"0000100001");
    ASSERT_TRUE(counted && counted->next());
    EXPECT_EQ(counted->getInt(1), 1);
    const auto nonBeerYear =
        ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_D_DW::findByPDVkey(u"0000100001", u"NOR", u"0001", u"202602");
    ASSERT_TRUE(nonBeerYear);
    EXPECT_EQ(nonBeerYear->CODIGDIA(), u"07") << "the day code sits in its own column of the year-to-date table";

    std::map<std::string, std::string> pulled;
    for (const testsupport::SyncUploadedRow& each : server_->committedUploads()) {
        EXPECT_NE(each.table, "kolva_1_0_operationreplay");
        // Two patterns are needed because "nocerv" stands between "_sku" and "_d":
        // kolva_1_0_pdv_vtas_sku_nocerv_d_dw_pull_pq does not contain "_sku_d_dw_pull_pq". The
        // year-to-date names contain the same endings, so all four tables are collected, and the
        // monthly ones, without "_d", are not.
        if (each.table.find("_sku_d_dw_pull_pq") != std::string::npos ||
            each.table.find("_sku_nocerv_d_dw_pull_pq") != std::string::npos)
            pulled[each.table] += valueOf(each, "username") + "," + valueOf(each, "SyncpUseridParam") + ";";
    }
    // One entry per saved parameters object, each with a single row; a table left out of the
    // upload or sent twice breaks the equality.
    EXPECT_EQ(pulled, (std::map<std::string, std::string>{
                          {"kolva_1_0_pdv_vtas_sku_d_dw_pull_pq", "'alice','ALICE';"},
                          {"kolva_1_0_pdv_vtas_accum_agno_sku_d_dw_pull_pq", "'alice','ALICE';"},
                          {"kolva_1_0_pdv_vtas_sku_nocerv_d_dw_pull_pq", "'alice','ALICE';"},
                          {"kolva_1_0_pdv_vtas_accum_agno_sku_nocerv_d_dw_pull_pq", "'alice','ALICE';"}}));
}

}  // namespace
}  // namespace kolva::testing::figuressync
