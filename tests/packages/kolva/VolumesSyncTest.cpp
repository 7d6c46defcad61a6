// The volume children of a point of sale and the article and non-beer category figures synchronised against the
// loopback synchronisation server: volume rows of "SyncGrpPdvData", article rows of "SyncGrpPdvDistrDW" and category
// rows of "SyncGrpPdvVOQDW" come down and are found by their finders and through the point of sale's lists; a
// recorded create of an own volume goes up in its point of sale's row with its record, a competitor update as a plain
// update, the load request of a downloaded article row as a plain update of its own, and the four roots' pull-query
// rows with the user.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KolvaTestPackage.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "packages/kolva/FiguresNonBeerCategory.h"
#include "packages/kolva/FiguresSku.h"
#include "packages/kolva/PointsOfSale.h"
#include "packages/kolva/Volumes.h"
#include "platform/text/Utf.h"
#include "support/syncserver/SyncTestServer.h"

namespace kolva::testing::volumes_sync {
namespace {

using testsupport::SyncDecimal;
using testsupport::SyncValue;

// Handed to the sync fixture by the constructor below. Besides the data tables it names the
// pull-query, change log, replay, subscription and key generator tables, so a test that
// synchronises a further table has to add it here.
const std::vector<std::string> kTables = {"kolva_1_0_pdv_head",
                                          "kolva_1_0_segmentation_multiline",
                                          "kolva_1_0_origins",
                                          "kolva_1_0_pdv_vol_pot_comp",
                                          "kolva_1_0_other_data",
                                          "kolva_1_0_pdv_vol_pot_own",
                                          "kolva_1_0_pdv_comm_cond",
                                          "kolva_1_0_status",
                                          "kolva_1_0_pdv_address",
                                          "kolva_1_0_pdv_reseller",
                                          "kolva_1_0_pdv_volcat_acum",
                                          "kolva_1_0_segmentation",
                                          "kolva_1_0_requestor",
                                          "kolva_1_0_pdv",
                                          "kolva_1_0_pdv_comment",
                                          "kolva_1_0_pdv_contact_person",
                                          "kolva_1_0_pdv_pull_pq",
                                          "kolva_1_0_pdv_head_pull_pq",
                                          "kolva_1_0_pdv_vtas_sku_dw",
                                          "kolva_1_0_pdv_vtas_accum_agno_sku_dw",
                                          "kolva_1_0_pdv_vtas_sku_dw_pull_pq",
                                          "kolva_1_0_pdv_vtas_accum_agno_sku_dw_pull_pq",
                                          "kolva_1_0_pdv_vtas_categ_nocerv_dw",
                                          "kolva_1_0_pdv_vtas_accum_agno_categ_nocerv_dw",
                                          "kolva_1_0_pdv_vtas_categ_nocerv_dw_pull_pq",
                                          "kolva_1_0_pdv_vtas_accum_agno_categ_nocerv_dw_pull_pq",
                                          "kolva_1_0_changelogimpl",
                                          "kolva_1_0_logrecordimpl",
                                          "kolva_1_0_operationreplay",
                                          "zyr_sis_subscription",
                                          "kolva_1_0_packageproperties",
                                          "kolva_1_0_keygenerator"};

// 20 digits before the point and 8 after it. A double keeps about 16 significant digits, so a
// value that passed through one on its way would no longer compare equal.
constexpr const char* kFullScale = "12345678901234567890.12345678";

class KolvaVolumesSyncTest : public KolvaSyncFixture {
  protected:
    KolvaVolumesSyncTest() : KolvaSyncFixture(kTables) {}

    // The point of sale 7001 ("0000012345") with two own, one competitor and one accumulated volume line.
    void downloadVolumes() {
        // The same value goes into the parent's column "i" and the children's PDV1FK. That match
        // ties the lines to their point of sale; with different values the lists checked later
        // would not find them.
        const SyncValue parent = SyncDecimal{"7001"};
        const SyncValue key = std::string("0000012345");
        // Serves the own and the competitor table, whose rows are filled through the same column
        // letters. The accumulated table uses its letters differently and so gets its row written
        // out below.
        const auto volume = [&](const std::string& table, const char* b, const char* c, const char* vol,
                                const char* id) {
            return row(table, {{"a", key},
                               {"b", std::string(b)},
                               {"c", std::string(c)},
                               {"d", SyncDecimal{vol}},
                               {"PDV1FK", parent},
                               {"e", SyncDecimal{id}}});
        };
        // The rows have to be in place before the synchronize that fetches them, and the group
        // named here must be the one synchronised.
        download("SyncGrpPdvData",
                 {{"kolva_1_0_pdv", {row("kolva_1_0_pdv", {{"a", key}, {"i", parent}})}},
                  {"kolva_1_0_pdv_vol_pot_own",
                   {volume("kolva_1_0_pdv_vol_pot_own", "1", "CAT1", kFullScale, "7101"),
                    volume("kolva_1_0_pdv_vol_pot_own", "2", "CAT1", "3", "7102")}},
                  {"kolva_1_0_pdv_vol_pot_comp", {volume("kolva_1_0_pdv_vol_pot_comp", "F1", "M1", "4", "7201")}},
                  {"kolva_1_0_pdv_volcat_acum",
                   {row("kolva_1_0_pdv_volcat_acum", {{"a", key},
                                                      {"b", std::string("CAT1")},
                                                      {"c", SyncDecimal{"1.5"}},
                                                      {"o", SyncDecimal{"-0.00000001"}},
                                                      {"PDV1FK", parent},
                                                      {"p", SyncDecimal{"7301"}}})}}});
        synchronize("SyncGrpPdvData");
    }
};

TEST_F(KolvaVolumesSyncTest, DownloadedVolumesAndFiguresAreFoundByTheirFindersAndThroughThePointOfSale) {
    downloadVolumes();
    // The monthly and the year-to-date article tables take the same columns, so one lambda fills
    // both. The arguments are what tells the rows apart: key, article and brand text.
    const auto sku = [&](const std::string& table, const char* id, const char* article, const char* brandText) {
        return row(table, {{"a", std::string("0000012345")},
                           {"b", std::string("B1")},
                           {"c", std::string(article)},
                           {"d", std::string("202602")},
                           {"f", std::string(brandText)},
                           {"h", SyncDecimal{kFullScale}},
                           {"p", SyncDecimal{id}}});
    };
    // The month is an argument because two rows of the monthly table differ in nothing but month
    // and key. The figure is negative with all 28 digits used, which checks sign and full width
    // together.
    const auto categ = [&](const std::string& table, const char* id, const char* month) {
        return row(table, {{"a", std::string("0000012345")},
                           {"b", std::string("AGU")},
                           {"c", std::string(month)},
                           {"n", SyncDecimal{"-99999999999999999999.99999999"}},
                           {"p", SyncDecimal{id}}});
    };
    const std::string monthly = "kolva_1_0_pdv_vtas_sku_dw";
    const std::string ytd = "kolva_1_0_pdv_vtas_accum_agno_sku_dw";
    const std::string category = "kolva_1_0_pdv_vtas_categ_nocerv_dw";
    const std::string categoryYtd = "kolva_1_0_pdv_vtas_accum_agno_categ_nocerv_dw";
    // 8001 is given first but carries A2 and Norte, while 8002 carries A1 and Alba. An order by
    // key or by arrival would therefore differ from the order expected below.
    download({{"SyncGrpPdvDistrDW",
               {{monthly, {sku(monthly, "8001", "A2", "Norte"), sku(monthly, "8002", "A1", "Alba")}},
                {ytd, {sku(ytd, "8101", "A1", "Alba")}}}},
              {"SyncGrpPdvVOQDW",
               {{category, {categ(category, "8201", "202601"), categ(category, "8202", "202602")}},
                {categoryYtd, {categ(categoryYtd, "8301", "202602")}}}}});
    // Two groups in one call, as a comma-separated list without spaces.
    synchronize("SyncGrpPdvDistrDW,SyncGrpPdvVOQDW");

    // The finder takes the category before the type, the reverse of the columns "b" and "c" filled
    // above. Both own lines have CAT1, so the type alone decides between 7101 and 7102.
    const auto line = ZYR_KOLVAPDV_VOL_POT_OWN::findByPdvAndCat(u"0000012345", u"CAT1", u"1");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->surrogateKey(), 7101);
    // The expected value is parsed from the same text that was sent, so the comparison is exact
    // and needs no tolerance.
    EXPECT_EQ(line->VOL(), platform::Decimal::fromString(kFullScale));
    EXPECT_FALSE(line->pending());
    EXPECT_EQ(ZYR_KOLVAPDV_VOL_POT_COMP::find(7201)->CAT_COMP_MAT(), u"M1");
    const auto accumulated = ZYR_KOLVAPDV_VOLCAT_ACUM::find(7301);
    ASSERT_TRUE(accumulated);
    // One step of the eighth decimal below zero: a loss of scale anywhere on the way would turn it
    // into 0, and a lost sign would show too.
    EXPECT_EQ(accumulated->MONTH_VOL_12(), platform::Decimal::fromString("-0.00000001"));
    const auto pdv = ZYR_KOLVAPDV::find(7001);
    ASSERT_TRUE(pdv);
    EXPECT_EQ(pdv->PDVVOLPOTOWNs()->size(), 2);
    EXPECT_EQ(pdv->PDVVOLPOTCOMPs()->size(), 1);
    ASSERT_EQ(pdv->PDVVOLCATACUMs()->size(), 1);
    // Goes down from the parent to the child and back up. Shared pointers compare by address, so
    // the child has to return the very object that find gave and not a second copy of row 7001.
    EXPECT_EQ(std::dynamic_pointer_cast<ZYR_KOLVAPDV_VOLCAT_ACUM>(pdv->PDVVOLCATACUMs()->item(0))->PDV1(), pdv);

    const auto articles = ZYR_KOLVAPDV_VTAS_SKU_DW::findByID_PDV_CODIGMES(u"0000012345", u"202602");
    ASSERT_EQ(articles->size(), 2);
    const auto first = std::dynamic_pointer_cast<ZYR_KOLVAPDV_VTAS_SKU_DW>(articles->item(0));
    // The row sent second comes first, so the finder sorts its result and the index 0 used here
    // can be relied on.
    EXPECT_EQ(first->surrogateKey(), 8002) << "Alba before Norte";
    EXPECT_EQ(first->LITROS(), platform::Decimal::fromString(kFullScale));
    EXPECT_FALSE(first->pending());
    EXPECT_EQ(ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_DW::findByID_PDV_CODIGMES(u"0000012345", u"202602")->size(), 1);
    // January is 8201 and February 8202 under the same point of sale and category, so a finder
    // that ignored the month could return the wrong row.
    const auto february = ZYR_KOLVAPDV_VTAS_CATEG_NOCERV_DW::findByPDVkey(u"0000012345", u"AGU", u"202602");
    ASSERT_TRUE(february);
    EXPECT_EQ(february->surrogateKey(), 8202);
    EXPECT_EQ(february->CONTR_BRUTA(), platform::Decimal::fromString("-99999999999999999999.99999999"));
    // The same three arguments as for the monthly row above, yet the answer is 8301 and not 8202:
    // the accumulated figures are kept and searched apart from the monthly ones.
    EXPECT_EQ(
        ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_DW::findByPDVkey(u"0000012345", u"AGU", u"202602")->surrogateKey(),
        8301);
}

// Works in three stages: change and submit the volumes, download an article row and submit its
// load request, then synchronise everything and read what the server committed. The user has to be
// saved in the parameters before that last synchronize, or the pull rows would lack it.
TEST_F(KolvaVolumesSyncTest, ChangesTravelAsTheirOperationsAndThePullRowsWithTheUser) {
    downloadVolumes();
    const auto pdv = ZYR_KOLVAPDV::find(7001);
    ASSERT_TRUE(pdv);
    // The parent is set before the create, since the line is to travel inside the row of 7001.
    // CAT9 does not occur among the downloaded lines, so the uploaded line can be recognised by
    // it.
    const auto created = ZYR_KOLVAPDV_VOL_POT_OWN::getInstance();
    created->setPDV1(pdv);
    created->setTYPE(u"1");
    created->setCAT_PROP(u"CAT9");
    created->setVOL(platform::Decimal::fromString("25.5"));
    created->CREATE_PDV_VOLPOT_OWN();
    const auto competitor = ZYR_KOLVAPDV_VOL_POT_COMP::find(7201);
    competitor->setVOL(platform::Decimal::fromString("6"));
    competitor->UPDATE_PDV_VOLPOT_COMP();
    // Neither the new line nor the competitor line is submitted by itself; submitting the point of
    // sale covers both, which is why they are expected inside its row.
    pdv->submitPending();

    download("SyncGrpPdvDistrDW", {{"kolva_1_0_pdv_vtas_sku_dw",
                                    {row("kolva_1_0_pdv_vtas_sku_dw", {{"a", std::string("0000012345")},
                                                                       {"b", std::string("B1")},
                                                                       {"c", std::string("A1")},
                                                                       {"d", std::string("202602")},
                                                                       {"p", SyncDecimal{"8001"}}})}}});
    // Names the article group alone although volume changes are already submitted. The group of
    // the point of sale follows in the last synchronize.
    synchronize("SyncGrpPdvDistrDW");
    const auto article = ZYR_KOLVAPDV_VTAS_SKU_DW::find(8001);
    ASSERT_TRUE(article);
    article->setUDS_VENTAS(platform::Decimal::fromString("2"));
    article->LOAD_PDV_VTAS_SKU_DW();
    // The article row is a root of its own, not a child of the point of sale, so it needs its own
    // submit.
    article->submitPending();

    // Generic, because the four classes each supply their own parameters object. The user is
    // written in capitals so that it can be told from the lower-case login name in the uploaded
    // rows.
    const auto save = [](const auto& parameters) {
        parameters->setSyncpUserid(u"ALICE");
        parameters->save();
    };
    save(ZYR_KOLVAPDV_VTAS_SKU_DW::getSynchronizationParameters());
    save(ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_DW::getSynchronizationParameters());
    save(ZYR_KOLVAPDV_VTAS_CATEG_NOCERV_DW::getSynchronizationParameters());
    save(ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_CATEG_NOCERV_DW::getSynchronizationParameters());

    // Nothing new is offered for download, so the synchronize that follows is about what goes up.
    download({});
    synchronize("SyncGrpPdvData,SyncGrpPdvDistrDW,SyncGrpPdvVOQDW");
    const auto replays = packagetest::replayRecords(*db_, server_->committedUploads());
    std::string seen;
    std::shared_ptr<ZYRJsonObject> pdvEntity;
    int articleUpdates = 0;
    for (const packagetest::ReplayRecord& replay : replays) {
        // Collected for the failure messages, so that a missing replay is reported together with
        // those that did arrive.
        seen += replay.component + " " + replay.operation + " " + replay.entityKey + "; ";
        // The cast gives null when the parameters are not a JSON object, so both uses below test
        // it first.
        const auto parameters = std::dynamic_pointer_cast<ZYRJsonObject>(replay.parameters);
        if (replay.entityKey == "7001" && parameters)
            pdvEntity = parameters->getObject(u"entity");
        if (replay.entityKey == "8001") {
            // Counted because the checks in this branch would not run at all if the replay were
            // missing; the count of 1 after the loop catches that, and a duplicate as well.
            ++articleUpdates;
            EXPECT_EQ(replay.operation, "update") << "a plain update, not the operation's name";
            const auto entity = parameters ? parameters->getObject(u"entity") : nullptr;
            ASSERT_TRUE(entity) << replay.parametersText;
            EXPECT_FALSE(entity->getNullableString(u"cvpOperation").has_value());
        }
    }
    EXPECT_EQ(articleUpdates, 1) << seen;
    ASSERT_TRUE(pdvEntity) << seen;

    // The recorded create travels in the point of sale's row with its record; the competitor update as plain.
    const auto owns = pdvEntity->getArray(u"PDVVOLPOTOWNs");
    ASSERT_TRUE(owns);
    // 7101 and 7102 were downloaded and not touched, so of three own lines just the created one is
    // sent.
    ASSERT_EQ(owns->size(), 1) << "unchanged lines stay at home";
    const auto own = owns->getObject(0);
    EXPECT_EQ(own->getNullableString(u"?"), u"PDV_VOL_POT_OWN");
    EXPECT_EQ(own->getNullableString(u"_op"), u"C");
    EXPECT_EQ(own->getNullableString(u"CAT_PROP"), u"CAT9");
    // The record is JSON text held in a string member of the JSON entity, so it has to be parsed a
    // second time before its fields can be read.
    const auto record = std::dynamic_pointer_cast<ZYRJsonObject>(
        ZYRJsonReader::read(own->getNullableString(u"cvpOperation").value_or(u"")));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->getNullableString(u"cvp_name"), u"CREATE_PDV_VOLPOT_OWN");
    const auto parameters = record->getObject(u"cvp_params");
    ASSERT_TRUE(parameters);
    // The create was called without arguments, so its record has an empty parameter object. The
    // values set on the line, such as CAT9, travel as fields of the line itself.
    EXPECT_EQ(parameters->toString(), u"{}");
    const auto comps = pdvEntity->getArray(u"PDVVOLPOTCOMPs");
    ASSERT_TRUE(comps);
    ASSERT_EQ(comps->size(), 1);
    EXPECT_EQ(comps->getObject(0)->getNullableString(u"_op"), u"U");
    EXPECT_EQ(comps->getObject(0)->getLong(u"surrogateKey"), 7201);
    // The operation's name is not sent for the update: the line has "U" and no record, whereas the
    // created line has "C" together with one.
    EXPECT_FALSE(comps->getObject(0)->getNullableString(u"cvpOperation").has_value());

    // Rows of one table are appended to one string, so a table that uploaded its row twice would
    // read 'alice','ALICE'; two times over and fail the comparison.
    std::map<std::string, std::string> pulled;
    for (const testsupport::SyncUploadedRow& each : server_->committedUploads()) {
        // The suffix has 8 characters. The size is tested first because it is unsigned: for a
        // shorter name the subtraction would wrap round to a huge position and compare would
        // throw.
        if (each.table.size() > 8 && each.table.compare(each.table.size() - 8, 8, "_pull_pq") == 0)
            pulled[each.table] += valueOf(each, "username") + "," + valueOf(each, "SyncpUseridParam") + ";";
    }
    // Compares the whole map, so a pull row from a further table fails the test just as a missing
    // one does. The inner quotes belong to the values as valueOf returns them.
    EXPECT_EQ(pulled, (std::map<std::string, std::string>{
                          {"kolva_1_0_pdv_vtas_sku_dw_pull_pq", "'alice','ALICE';"},
                          {"kolva_1_0_pdv_vtas_accum_agno_sku_dw_pull_pq", "'alice','ALICE';"},
                          {"kolva_1_0_pdv_vtas_categ_nocerv_dw_pull_pq", "'alice','ALICE';"},
                          {"kolva_1_0_pdv_vtas_accum_agno_categ_nocerv_dw_pull_pq", "'alice','ALICE';"}}));
}

}  // namespace
}  // namespace kolva::testing::volumes_sync
