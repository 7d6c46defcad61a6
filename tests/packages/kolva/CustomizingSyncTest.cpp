// The customizing and segmentation families synchronised against the loopback synchronisation server: rows of
// "SyncGrpCustData" come down into the twelve customizing tables and are found by their finders; rows of
// "SyncGrpPdvData" come down into the two segmentation tables and are found by theirs and through the point of
// sale's lists; the changes go up in their point of sale's replay row: UPDATE_PDV_SEGMENTATION as a plain update,
// CREATE_PDV_SEGM_MULTILINE as a plain create, LOAD_PDV_SEGM_MULTILINE as a create whose record names it with
// empty parameters, and DELETE_PDV_SEGM_MULTILINE as a plain delete.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KolvaTestPackage.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "packages/kolva/PdvCustomizing.h"
#include "packages/kolva/PointsOfSale.h"
#include "packages/kolva/Segmentation.h"
#include "support/syncserver/SyncTestServer.h"

namespace kolva::testing::customizing_sync {
namespace {

using testsupport::SyncDecimal;
using testsupport::SyncValue;

using Segmentation = ZYR_KOLVASEGMENTATION;
using Multiline = ZYR_KOLVASEGMENTATION_MULTILINE;

// download and synchronize are given the same constant in these tests, so the rows staged for a
// group and the synchronisation that fetches them always name the same group.
constexpr const char* kCustomizing = "SyncGrpCustData";
constexpr const char* kPdvData = "SyncGrpPdvData";

// The twelve customizing tables, the tables of the point-of-sale group's publication and the system tables.
const std::vector<std::string> kTables = {
    "kolva_1_0_frente_ventas_cust", "kolva_1_0_horeca_channel_cust", "kolva_1_0_frentes_cust",
    "kolva_1_0_motivos_cust", "kolva_1_0_temporalidad_cust", "kolva_1_0_crm_seg_attrib_cust",
    "kolva_1_0_cathier_own_cust", "kolva_1_0_cathier_comp_format_cust", "kolva_1_0_cathier_comp_mat_cust",
    "kolva_1_0_material_cust", "kolva_1_0_crmdord_auth_cust", "kolva_1_0_seg_attrib_auth_cust",
    "kolva_1_0_pdv_head", "kolva_1_0_segmentation_multiline", "kolva_1_0_origins", "kolva_1_0_pdv_vol_pot_comp",
    "kolva_1_0_other_data", "kolva_1_0_pdv_vol_pot_own", "kolva_1_0_pdv_comm_cond", "kolva_1_0_status",
    "kolva_1_0_pdv_address", "kolva_1_0_pdv_reseller", "kolva_1_0_pdv_volcat_acum", "kolva_1_0_segmentation",
    "kolva_1_0_requestor", "kolva_1_0_pdv", "kolva_1_0_pdv_comment", "kolva_1_0_pdv_contact_person",
    "kolva_1_0_changelogimpl", "kolva_1_0_logrecordimpl", "kolva_1_0_operationreplay", "zyr_sis_subscription",
    "kolva_1_0_packageproperties", "kolva_1_0_pdv_pull_pq", "kolva_1_0_pdv_head_pull_pq", "kolva_1_0_keygenerator"};

// Hands the table list to the base fixture and adds two helpers: texts builds one server row from
// plain strings, and downloadPointOfSale brings down the small tree of rows from which both
// segmentation tests start.
class KolvaCustomizingSyncTest : public KolvaSyncFixture {
  protected:
    KolvaCustomizingSyncTest() : KolvaSyncFixture(kTables) {}

    // A row of texts in column order a, b, c ... with its surrogate key in the column after them.
    testsupport::SyncRow texts(const std::string& table, const std::vector<std::string>& values,
                               const std::string& key) const {
        // Nine letters are enough for eight values and the key behind them, so values may hold at
        // most eight entries. The widest caller is kolva_1_0_cathier_own_cust: its eight texts
        // fill a to h and its key 8007 lands in i. A table with more columns needs more letters
        // here first.
        static const char* const kColumns[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
        std::map<std::string, SyncValue> columns;
        // The position in the list decides the column: {"RC", "Recuperación Cliente"} becomes a =
        // "RC" and b = "Recuperación Cliente". A text left out in the middle would shift all that
        // follow, the key included.
        for (std::size_t i = 0; i < values.size(); ++i)
            columns[kColumns[i]] = values[i];
        // values.size() is the index just past the last text, so two texts put the key in c. It is
        // wrapped as SyncDecimal because surrogate keys travel as numbers, unlike the plain
        // strings before it.
        columns[kColumns[values.size()]] = SyncDecimal{key};
        return row(table, columns);
    }

    // The point of sale 7001 ("0000012345") with its segmentation and two multi-line answers.
    void downloadPointOfSale() {
        // One value in two roles: it is the surrogate key of the point of sale (column i) and the
        // PDV1FK of its three children. The two must stay equal, or the children would not hang
        // from this point of sale.
        const SyncValue parent = SyncDecimal{"7001"};
        const SyncValue key = std::string("0000012345");
        // The children carry the keys 7201 (segmentation), 7301 and 7302 (answers "01" and "02"),
        // which the tests use as literals. The segmentation is given no column b. Its own key is
        // in j, behind the foreign key, so these rows are written out by column instead of going
        // through texts.
        download(kPdvData,
                 {{"kolva_1_0_pdv", {row("kolva_1_0_pdv", {{"a", key}, {"i", parent}})}},
                  {"kolva_1_0_segmentation",
                   {row("kolva_1_0_segmentation", {{"a", key},
                                                   {"c", std::string("A")},
                                                   {"d", std::string("01")},
                                                   {"e", std::string("P")},
                                                   {"f", std::string("Z1")},
                                                   {"g", std::string("Joven")},
                                                   {"h", std::string("Tapas")},
                                                   {"i", std::string("Rock")},
                                                   {"PDV1FK", parent},
                                                   {"j", SyncDecimal{"7201"}}})}},
                  {"kolva_1_0_segmentation_multiline",
                   {row("kolva_1_0_segmentation_multiline", {{"a", key},
                                                             {"b", std::string("ZGC_OCASION")},
                                                             {"c", std::string("01")},
                                                             {"PDV1FK", parent},
                                                             {"d", SyncDecimal{"7301"}}}),
                    row("kolva_1_0_segmentation_multiline", {{"a", key},
                                                             {"b", std::string("ZGC_OCASION")},
                                                             {"c", std::string("02")},
                                                             {"PDV1FK", parent},
                                                             {"d", SyncDecimal{"7302"}}})}}});
        // The rows staged above reach the local tables through this call, so a test may use the
        // finders as soon as the helper returns.
        synchronize(kPdvData);
    }
};

// One row per table, with keys 8001 to 8012 that no two tables share. The finders are then asked
// with the same codes that were sent down.
TEST_F(KolvaCustomizingSyncTest, DownloadedCustomizingRowsAreFoundByTheirFinders) {
    // Rows have from two to eight texts, and texts puts the key behind the last one; a missing
    // text would therefore also move the key to another column.
    download(kCustomizing,
             {{"kolva_1_0_frente_ventas_cust",
               {texts("kolva_1_0_frente_ventas_cust", {"RC", "Recuperación Cliente"}, "8001")}},
              {"kolva_1_0_horeca_channel_cust", {texts("kolva_1_0_horeca_channel_cust", {"03", "Bar"}, "8002")}},
              {"kolva_1_0_frentes_cust", {texts("kolva_1_0_frentes_cust", {"Z01", "RC"}, "8003")}},
              {"kolva_1_0_motivos_cust", {texts("kolva_1_0_motivos_cust", {"Z01", "Cambio de barril", "1"}, "8004")}},
              {"kolva_1_0_temporalidad_cust", {texts("kolva_1_0_temporalidad_cust", {"E", "Estacional"}, "8005")}},
              {"kolva_1_0_crm_seg_attrib_cust",
               {texts("kolva_1_0_crm_seg_attrib_cust", {"ZGC_TIPOESTAB", "01", "Bar"}, "8006")}},
              {"kolva_1_0_cathier_own_cust",
               {texts("kolva_1_0_cathier_own_cust",
                      {"Barril", "Lager", "Aurora", "30 L", "C0002", "CT01", "SG01", "MK01"}, "8007")}},
              {"kolva_1_0_cathier_comp_format_cust",
               {texts("kolva_1_0_cathier_comp_format_cust", {"Competencia A", "Barril 30 L", "K0002"}, "8008")}},
              {"kolva_1_0_cathier_comp_mat_cust",
               {texts("kolva_1_0_cathier_comp_mat_cust", {"Lager", "Competencia A", "M0002"}, "8009")}},
              {"kolva_1_0_material_cust",
               {texts("kolva_1_0_material_cust", {"100001", "Aurora barril", "BAR", "Barril", "C0002"}, "8010")}},
              {"kolva_1_0_crmdord_auth_cust", {texts("kolva_1_0_crmdord_auth_cust", {"ZIB1", "Z01", "02", "01"}, "8011")}},
              {"kolva_1_0_seg_attrib_auth_cust",
               {texts("kolva_1_0_seg_attrib_auth_cust", {"ZGC_TIPOESTAB", "RC", "ZBUP03", "02"}, "8012")}}});
    synchronize(kCustomizing);

    EXPECT_EQ(ZYR_KOLVAFRENTE_VENTAS_CUST::findByPrimaryKey(u"RC")->FRENTE_DESC(), u"Recuperación Cliente");
    EXPECT_EQ(ZYR_KOLVAHORECA_CHANNEL_CUST::findByPrimaryKey(u"03")->HORECA_DESC(), u"Bar");
    // This row consists of its two key parts and nothing else, so there is no description to
    // compare and its surrogate key 8003 identifies it.
    EXPECT_EQ(ZYR_KOLVAFRENTES_CUST::findByPrimaryKey(u"Z01", u"RC")->surrogateKey(), 8003);
    EXPECT_EQ(ZYR_KOLVAMOTIVOS_CUST::findByPrimaryKey(u"Z01")->VALIDACION_BI(), u"1");
    EXPECT_EQ(ZYR_KOLVATEMPORALIDAD_CUST::findByPrimaryKey(u"E")->TEXTO(), u"Estacional");
    EXPECT_EQ(ZYR_KOLVACRM_SEG_ATTRIB_CUST::findByPrimaryKey(u"ZGC_TIPOESTAB", u"01")->SEG_TEXT(), u"Bar");
    // All four texts of the hierarchy are needed to reach the row; the code compared is its fifth
    // column.
    EXPECT_EQ(ZYR_KOLVACATHIER_OWN_CUST::getCategoryId(u"Barril", u"Lager", u"Aurora", u"30 L")->CATEGORY_ID(),
              u"C0002");
    EXPECT_EQ(ZYR_KOLVACATHIER_COMP_FORMAT_CUST::getCategoryId(u"Competencia A", u"Barril 30 L")->CATEGORY_ID(),
              u"K0002");
    EXPECT_EQ(ZYR_KOLVACATHIER_COMP_MAT_CUST::getMarks(u"Lager")->size(), 1);
    // The single material row 8010 is reached in two ways: by its format code as a list of one,
    // and by its product code as a row.
    EXPECT_EQ(ZYR_KOLVAMATERIAL_CUST::findByCategoryId(u"C0002")->size(), 1);
    EXPECT_EQ(ZYR_KOLVAMATERIAL_CUST::findByProductId(u"100001")->UMEASURE_DESC(), u"Barril");
    // The row ends in "02", "01", so expecting "02" also shows that the third column is read and
    // not the fourth.
    EXPECT_EQ(ZYR_KOLVACRMDORD_AUTH_CUST::findByPrimaryKey(u"ZIB1", u"Z01")->GC_AUTH(), u"02");
    EXPECT_EQ(ZYR_KOLVASEG_ATTRIB_AUTH_CUST::findByPrimaryKey(u"ZGC_TIPOESTAB", u"RC", u"ZBUP03")->AUTORIZACION(),
              u"02");
}

// Reads the downloaded tree from both ends: first by the finders of the segmentation classes, then
// from the point of sale down to its lists and from a child back up.
TEST_F(KolvaCustomizingSyncTest, DownloadedSegmentationRowsAreFoundByTheirFindersAndThroughThePointOfSale) {
    downloadPointOfSale();
    const auto pdv = ZYR_KOLVAPDV::findByPrimaryKey(u"0000012345");
    ASSERT_TRUE(pdv);
    const auto segmentation = Segmentation::findByPrimaryKey(u"0000012345");
    ASSERT_TRUE(segmentation);
    EXPECT_EQ(segmentation->ZGC_TIPOESTAB(), u"01");
    // No value was sent for this attribute, and it has to read as absent, not as an empty text.
    EXPECT_EQ(segmentation->STSSERTAN(), std::nullopt);
    // A row that came down from the server does not count as a local change waiting to be sent.
    EXPECT_FALSE(segmentation->pending());
    // Both answers share the point of sale and the attribute name, so the key finder below needs
    // its third part: "02" selects 7302, where "01" would be 7301.
    EXPECT_EQ(Multiline::findByPDV_KEY(u"0000012345")->size(), 2);
    EXPECT_EQ(Multiline::findByPrimaryKey(u"0000012345", u"ZGC_OCASION", u"02")->surrogateKey(), 7302);

    // A fatal check, because the next line takes item(0) of this list.
    ASSERT_EQ(pdv->SEGMENTATIONs()->size(), 1);
    // This compares pointers: the parent reached through the child must be the very object the
    // finder returned, not another object with the same values.
    EXPECT_EQ(std::dynamic_pointer_cast<Segmentation>(pdv->SEGMENTATIONs()->item(0))->PDV1Entity(), pdv);
    EXPECT_EQ(pdv->SEGMENTATIONMULTILINEs()->size(), 2);
    EXPECT_EQ(Multiline::find(7301)->PDV1()->PDV_KEY(), u"0000012345");
}

// Makes one change of each kind under one point of sale, submits it, synchronises and then reads
// the uploaded replay rows back as JSON. Answer 7301 is left untouched, so it must not turn up
// among the changes.
TEST_F(KolvaCustomizingSyncTest, ChangesTravelInThePointOfSalesRowWithTheirChangeAndRecord) {
    downloadPointOfSale();
    const auto pdv = ZYR_KOLVAPDV::find(7001);
    ASSERT_TRUE(pdv);
    const auto segmentation = Segmentation::find(7201);
    segmentation->setZGC_SGNIVELIMG(u"B");
    segmentation->setPDV1(pdv);
    segmentation->UPDATE_PDV_SEGMENTATION();
    // PDV_KEY is not set on the new answers, yet the uploaded children are expected to carry
    // "0000012345"; they get it through their parent. The values "03" and "04" are new next to the
    // downloaded "01" and "02".
    const auto loaded = Multiline::getInstance();
    loaded->setATTRIB_NAME(u"ZGC_OCASION");
    loaded->setATTRIB_VALUE(u"03");
    loaded->setPDV1(pdv);
    loaded->LOAD_PDV_SEGM_MULTILINE();
    const auto created = Multiline::getInstance();
    created->setATTRIB_NAME(u"ZGC_OCASION");
    created->setATTRIB_VALUE(u"04");
    created->setPDV1(pdv);
    created->CREATE_PDV_SEGM_MULTILINE();
    // Needs no setPDV1, since the downloaded row already names its parent in PDV1FK.
    Multiline::find(7302)->DELETE_PDV_SEGM_MULTILINE();
    // Pending children are sent by submitting the point of sale that owns them.
    pdv->submitPending();

    // Nothing is to come down this time; the second synchronisation is run for what it sends up.
    download(kPdvData, {});
    synchronize(kPdvData);
    std::map<int64_t, std::u16string> changes;  // surrogate key -> list, change code and record name
    std::string seen;
    for (const packagetest::ReplayRecord& replay : packagetest::replayRecords(*db_, server_->committedUploads())) {
        // Gathered before the filter below, so a failing comparison prints the replay rows of
        // other entities too.
        seen += replay.operation + " " + replay.entityKey + " " + replay.parametersText + "; ";
        // 7001 is the surrogate key of the point of sale. If no replay row has it, the map stays
        // empty and the final comparison fails.
        if (replay.entityKey != "7001")
            continue;
        const auto parameters = std::dynamic_pointer_cast<ZYRJsonObject>(replay.parameters);
        ASSERT_TRUE(parameters) << replay.parametersText;
        const auto entity = parameters->getObject(u"entity");
        ASSERT_TRUE(entity) << replay.parametersText;
        for (std::u16string_view list : {u"SEGMENTATIONs", u"SEGMENTATIONMULTILINEs"}) {
            const auto children = entity->getArray(list);
            ASSERT_TRUE(children) << replay.parametersText;
            for (int32_t i = 0; i < children->size(); ++i) {
                const auto child = children->getObject(i);
                EXPECT_EQ(child->getNullableString(u"PDV_KEY"), u"0000012345");
                // The first u"?" is the name of a JSON field, the one holding the record name;
                // inside value_or it is the mark for a missing field. Key 7201 thus gives
                // "SEGMENTATIONs SEGMENTATION U".
                std::u16string change = std::u16string(list) + u" " + child->getNullableString(u"?").value_or(u"?") +
                                        u" " + child->getNullableString(u"_op").value_or(u"?");
                // The record is JSON kept as text inside the JSON, hence the second parse. A child
                // without it gets no name appended, which is what tells a plain create from
                // LOAD_PDV_SEGM_MULTILINE: both have the change code C.
                if (const auto text = child->getNullableString(u"cvpOperation")) {
                    const auto record = std::dynamic_pointer_cast<ZYRJsonObject>(ZYRJsonReader::read(*text));
                    ASSERT_TRUE(record) << replay.parametersText;
                    change += u" " + record->getNullableString(u"cvp_name").value_or(u"?");
                    ASSERT_TRUE(record->getObject(u"cvp_params")) << replay.parametersText;
                    EXPECT_EQ(record->getObject(u"cvp_params")->size(), 0) << "empty parameters";
                }
                // Keyed by surrogate key, so the order of the children in the upload does not
                // matter.
                changes[child->getLong(u"surrogateKey")] = change;
            }
        }
    }
    // The whole map is compared, so an extra child fails as much as a missing one. The keys of the
    // two new answers are known only at run time and are read from the objects after the
    // synchronisation.
    EXPECT_EQ(changes, (std::map<int64_t, std::u16string>{
                           {7201, u"SEGMENTATIONs SEGMENTATION U"},
                           {loaded->surrogateKey(),
                            u"SEGMENTATIONMULTILINEs SEGMENTATION_MULTILINE C LOAD_PDV_SEGM_MULTILINE"},
                           {created->surrogateKey(), u"SEGMENTATIONMULTILINEs SEGMENTATION_MULTILINE C"},
                           {7302, u"SEGMENTATIONMULTILINEs SEGMENTATION_MULTILINE D"}}))
        << seen;
}

}  // namespace
}  // namespace kolva::testing::customizing_sync
